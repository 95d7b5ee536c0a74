#include "RowValues.h"

#include "IQVDataElement.h"
#include "IQVDataset.h"
#include "QVDicomDataElement.h"
#include "QVDicomDataset.h"
#include "QVTagAddress.h"
#include "QVTextHelpers.h"

namespace rowvalues {

bool Has(IQVDataset* row, uint16_t group, uint16_t element)
{
    return row != nullptr && row->getElement(QVTagAddress(group, element, 0)) != nullptr;
}

TQVString Text(IQVDataset* row, uint16_t group, uint16_t element)
{
    if (row == nullptr) {
        return TQVString();
    }
    const auto found = row->getElement(QVTagAddress(group, element, 0));
    return found ? found->getString() : TQVString();
}

int32_t Int(IQVDataset* row, uint16_t group, uint16_t element)
{
    return QVAtoi(Text(row, group, element));
}

std::unique_ptr<IQVDataset> Copy(IQVDataset* row)
{
    auto* dicom = dynamic_cast<QVDicomDataset*>(row);
    if (dicom != nullptr && dicom->getDcmDataset() != nullptr) {
        return std::make_unique<QVDicomDataset>(dicom->copyDcmDataset().release(), true);
    }
    return std::make_unique<QVDicomDataset>();
}

void Put(IQVDataset* row, uint16_t group, uint16_t element, const TQVString& text)
{
    if (row == nullptr) {
        return;
    }
    const QVDicomDataElement value(QVTagAddress(group, element, 0), text);
    row->insertElement(&value);
}

} // namespace rowvalues

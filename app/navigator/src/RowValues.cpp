#include "RowValues.h"

#include "IQVDataElement.h"
#include "IQVDataset.h"
#include "QVDicomDataElement.h"
#include "QVDicomDataset.h"
#include "QVTagAddress.h"
#include "QVTextHelpers.h"

namespace rowvalues {

// The records' rows share their DICOM data until one is changed; reading
// through an element handle would give the row a copy of its own. The reads
// name group and element without building an address: a tree of an archive
// reads its rows many times per row.
bool Has(IQVDataset* row, uint16_t group, uint16_t element)
{
    if (auto* dicom = dynamic_cast<QVDicomDataset*>(row)) {
        return dicom->hasElement(group, element);
    }
    return row != nullptr && row->getElement(QVTagAddress(group, element, 0)) != nullptr;
}

std::optional<TQVString> Find(IQVDataset* row, uint16_t group, uint16_t element)
{
    if (auto* dicom = dynamic_cast<QVDicomDataset*>(row)) {
        return dicom->presentElementText(group, element);
    }
    if (row == nullptr) {
        return std::nullopt;
    }
    const auto found = row->getElement(QVTagAddress(group, element, 0));
    if (!found) {
        return std::nullopt;
    }
    return found->getString();
}

TQVString Text(IQVDataset* row, uint16_t group, uint16_t element)
{
    if (row == nullptr) {
        return TQVString();
    }
    if (auto* dicom = dynamic_cast<QVDicomDataset*>(row)) {
        return dicom->elementText(group, element);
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
    // A copy that shares the row's DICOM data until either side changes: the
    // three items a row makes hold one dataset instead of three.
    if (auto* dicom = dynamic_cast<QVDicomDataset*>(row)) {
        return dicom->shareCopy();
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

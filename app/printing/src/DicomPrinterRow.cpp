// The DICOM printer definitions arriving from the server or the local file.

#include "DicomPrinterLookup.h"

#include "IQVDataset.h"
#include "QVLog.h"
#include "QVTagAddress.h"
#include "TImagePrinter.h"
#include "TzComboBox.h"

#include <sstream>

namespace {

constexpr int32_t FallbackPageSize = 600;

// The four printable sizes (portrait width, height, landscape width, height)
// become multiples of 4 towards zero; what is then below 4 (no number,
// negative, too small) becomes 600, so that no page is made of a size the
// print queue's rows or the page allocation cannot take.
void NormalisePageSizes(IQVDataset& record)
{
    for (uint16_t element = 0x101A; element <= 0x101D; ++element) {
        const QVTagAddress address(0x9913, element, 0);
        const std::unique_ptr<IQVDataElement> size = record.getElement(address);
        if (size == nullptr)
            continue;
        int32_t value = size->getSint32();
        value -= value % 4;
        if (value < 4)
            value = FallbackPageSize;
        size->setString(std::to_string(value));
    }
}

TQVString RecordValue(IQVDataset& record, uint16_t element)
{
    return record.getElementValue(QVTagAddress(0x9913, element, 0));
}

} // namespace

void AddDicomPrinterRow(std::unique_ptr<IQVDataset> dataset)
{
    if (dataset == nullptr)
        return;
    const TQVString name = RecordValue(*dataset, 0x1002);
    NormalisePageSizes(*dataset);
    std::ostringstream dump;
    dataset->print(dump);
    QV_LOG(QV_LOG_DEBUG, "after adjusting printable area: " << dump.str());

    // A server answer asked for again brings the same definitions: one equal
    // in number and name replaces the kept one and is not listed twice.
    const TQVString number = RecordValue(*dataset, 0x1001);
    for (auto& kept : DicomPrinterList) {
        if (kept != nullptr && RecordValue(*kept, 0x1001) == number && RecordValue(*kept, 0x1002) == name) {
            kept = std::move(dataset);
            return;
        }
    }
    // The record is kept even without the print window, which lists the
    // entries of the records it finds by their text.
    DicomPrinterList.push_back(std::move(dataset));
    if (ImagePrinter != nullptr && ImagePrinter->PrinterList != nullptr)
        ImagePrinter->PrinterList->AddItem("DP: " + name);
}

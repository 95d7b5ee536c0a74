/*
 * Scans printer datasets in order and hands back a borrowed pointer to the first match. The
 * pointer is good only while the list keeps that dataset: AddDicomPrinterRow destroys a kept one
 * when it replaces it.
 */
#include "DicomPrinterLookup.h"

#include "QVTagAddress.h"

std::vector<std::unique_ptr<IQVDataset>> DicomPrinterList;

IQVDataset* FindDicomPrinter(const std::vector<std::unique_ptr<IQVDataset>>& list, const TQVString& entry)
{
    const QVTagAddress printerName(0x9913, 0x1002, 0);
    for (const auto& dataset : list) {
        if (dataset == nullptr)
            continue;
        const std::unique_ptr<IQVDataElement> element = dataset->getElement(printerName);
        if (element == nullptr)
            continue;
        if ("DP: " + element->getString() == entry)
            return dataset.get();
    }
    return nullptr;
}

IQVDataset* FindDicomPrinter(const TQVString& entry)
{
    return FindDicomPrinter(DicomPrinterList, entry);
}

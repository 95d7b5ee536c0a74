// The DICOM printer definitions arriving from the server or the local file.

#include "TNEWDATAFORM.h"

#include "DicomPrinterLookup.h"
#include "IQVDataset.h"

void TNEWDATAFORM::AddDicomPrinterRow(std::unique_ptr<IQVDataset> dataset)
{
    // The print window lists its entries from this list, so a printer read
    // here is found by its entry whether or not the window exists yet.
    if (dataset != nullptr)
        DicomPrinterList.push_back(std::move(dataset));
}

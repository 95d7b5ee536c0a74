// The controller form's printing members, forwarding to the print window's
// functions.

#include "TNEWDATAFORM.h"

#include "DicomPrinterLookup.h"
#include "PrintGrid.h"

void TNEWDATAFORM::SplitGridForCount(int32_t columns, int32_t index, int32_t& column, int32_t& row)
{
    ::SplitGridForCount(columns, index, column, row);
}

void TNEWDATAFORM::AddDicomPrinterRow(std::unique_ptr<IQVDataset> dataset)
{
    ::AddDicomPrinterRow(std::move(dataset));
}

/*
 * Gives a row's DICOM dataset a copy with a lifetime independent of the row.
 */
#include "RowDatasetCopy.h"

#include "QVDicomDataset.h"

std::unique_ptr<IQVDataset> CopyRowDataset(IQVDataset* row)
{
    // The cast of null is null, so a null row takes the empty-dataset branch too.
    const auto* dicom = dynamic_cast<const QVDicomDataset*>(row);
    if (dicom == nullptr || dicom->getDcmDataset() == nullptr)
        return std::make_unique<QVDicomDataset>();
    std::unique_ptr<DcmDataset> copy = dicom->copyDcmDataset();
    return std::make_unique<QVDicomDataset>(copy.release(), true);
}

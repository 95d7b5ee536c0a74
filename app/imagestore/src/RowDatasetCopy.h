#pragma once
// A row of an image query keeps a dataset of its own.

#include <memory>

class IQVDataset;

// A new DICOM dataset owning a copy of the row dataset (an empty one for
// null or a dataset that is not a DICOM one).
std::unique_ptr<IQVDataset> CopyRowDataset(IQVDataset* row);

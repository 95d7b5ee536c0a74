#pragma once
// The rows of image answers in the controller form's image list.

#include "SeriesImageRow.h"

class IQVDataset;

// An image answer row appended to the list with a copy of the row; the row
// number takes the running ListRowNumber. The caller keeps the row.
void AddImageRow(SeriesImageRows& list, IQVDataset* row);

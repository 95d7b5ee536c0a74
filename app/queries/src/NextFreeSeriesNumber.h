#pragma once
// The series number a series the program makes itself gets.

#include "ControllerGlobals.h"

#include <cstdint>

class IQVDataset;

// 8001 without a study UID in `row`, else the lowest from 8001 that no series
// row of the study in the navigator tree and no visible viewer of `viewers`
// showing one of its series carries.
int32_t NextFreeSeriesNumber(const ViewerTable& viewers, IQVDataset* row);

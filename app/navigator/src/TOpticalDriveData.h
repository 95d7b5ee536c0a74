#pragma once
// The record of a drive or folder whose studies the navigator lists. Built
// with the navigator.

#include "TQVString.h"

class TOpticalDriveData
{
public:
    // The record of a folder scanned on a disc: the three drive flags set,
    // the caption "DL", the captions of the text table and a hidden list
    // with the columns of the import list.
    explicit TOpticalDriveData(const TQVString& folder);
};

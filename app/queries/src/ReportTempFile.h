#pragma once
// Names of the temporary copies of report objects (SR and PDF documents)
// that the report window shows.

#include "TQVString.h"

#include <cstdint>

// The running number of the last name handed out (0 at start).
extern int32_t ReportTempFileCounter;

// A name in TEMP + "/Devodir/" (made 0700 when missing; a symbolic link or a
// folder of another user is refused with an ERROR line) of no existing file:
// "SRDataset" + n + "." + extension with the counter raised once, then while
// the name exists. Empty when the folder is refused or the counter reached
// 65535.
TQVString MakeReportTempFileName(const TQVString& extension);

#pragma once
// The day.month.year form of the dates DICOM files carry.

#include "TQVString.h"

#include <string_view>

// "24.05.1999" of a date as DICOM writes it ("19990524", also at the start
// of a date-time) or as ACR-NEMA files wrote it ("1999.05.24"); empty for any
// other text, which no caller may rearrange into a date it does not say.
TQVString DayMonthYearOfDicomDate(std::string_view text);

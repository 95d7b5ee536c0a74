#pragma once
// The display forms of DICOM dates ("DD.MM.YYYY") and times ("HH:MM:SS")
// shown in lists, trees and overlays.

#include "TQVString.h"

// A date already in display form ("DD." at its start) keeps its first ten
// characters; a DICOM or ACR-NEMA date becomes day.month.year; any other
// text stays as it is.
TQVString FormatDicomDate(const TQVString& text);
TQVString FormatDicomTime(const TQVString& text);

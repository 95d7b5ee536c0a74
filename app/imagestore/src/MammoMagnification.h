#pragma once
// Whether a mammogram is a magnification view, and the header of an object
// printed as text.

#include "ImagingEntries.h"
#include "TQVString.h"

// Whether the object (a block of a DICOM file, whole or its start) is a
// magnification view: a text of MagnificationKeywords in one of three header
// fields, or with CheckMammoEnlargementDump anywhere in the header's dump.
bool IsMammoMagnification(const TImagingEntries& entries, HGLOBAL object);
// The header of the object printed as text (long values shortened); also sent
// to the debugger output. Empty when it does not parse.
TQVString DumpObjectText(HGLOBAL object);

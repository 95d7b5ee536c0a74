#pragma once
// Which breast a mammogram shows, from the header texts that may tell it.
// Image reading and the mammography view reader decide it with the same
// rules; each rule gives "R", "L" or an empty text (no answer).
//
// Patient Orientation names the directions of the image's rows and columns,
// and in a mammogram they point away from the imaged breast: a left
// craniocaudal view is "A\R". So an orientation holding "R" gives the left
// breast and one holding "L" the right one.

#include "TQVString.h"

// Acquisition Device Processing Description (0018,1400): upper-cased, "RE"
// or "RI" gives "R" unless the text holds "PREMIUM" (a product name that
// says nothing about the side); otherwise "LI" or "LE" gives "L".
TQVString LateralityFromProcessingDescription(const TQVString& text);
// A laterality value (Laterality, Image Laterality, Frame Laterality or the
// View Position's first letter): kept only when it starts with R or L.
TQVString LateralityFromValue(const TQVString& text);
// The View Position (0018,5101) as a laterality value: its first letter,
// except for the mammography views lateromedial "LM" and lateromedial
// oblique "LMO", whose L names the direction of the beam, not the breast
// (taking it would hang a right breast as the left one).
TQVString LateralityFromViewPosition(const TQVString& text);
// Protocol Name: upper-cased, " R " gives "R", else " L " gives "L".
TQVString LateralityFromProtocolName(const TQVString& text);
// Patient Orientation: upper-cased, "R" gives "L", else "L" gives "R".
TQVString LateralityFromPatientOrientation(const TQVString& text);
// Series Description: upper-cased, "LI" or "LE" gives "L", else "RI" or "RE"
// "R"; then "LCC" or "LMLO" gives "L", else "RCC" or "RMLO" "R".
TQVString LateralityFromSeriesDescription(const TQVString& text);

// The texts of one image; a text that could not be read stays empty.
struct LateralityTexts
{
    bool HasProcessingDescription = false;   // (0018,1400) could be read
    TQVString ProcessingDescription;
    // The first non-empty of Laterality, Image Laterality, Frame Laterality
    // and View Position (its first character).
    TQVString LateralityValue;
    TQVString ProtocolName;
    TQVString PatientOrientation;
    TQVString SeriesDescription;
};

// The first rule that answers, in the order of the fields above.
TQVString DecideLaterality(const LateralityTexts& texts);

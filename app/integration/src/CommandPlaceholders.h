#pragma once
// The clock reading the placeholders of external program parameters and HL7
// templates are filled from (TNEWDATAFORM::ExpandPlaceholders), and the
// expansion at a given reading.

#include "TQVString.h"

#include <cstdint>

class IQVDataset;
class TElTreeItem;

// One reading of the local date and time.
struct PlaceholderTime
{
    int32_t Year = 0;
    int32_t Month = 0;
    int32_t Day = 0;
    int32_t Hour = 0;
    int32_t Minute = 0;
    int32_t Second = 0;
};

// The local time now.
PlaceholderTime LocalPlaceholderTime();

// TNEWDATAFORM::ExpandPlaceholders with the given clock reading: the
// arguments of one external program share one reading.
TQVString ExpandPlaceholdersAt(IQVDataset* row, const TQVString& text, const PlaceholderTime& now);

// The HL7 template file of the configuration folder (up to its first NUL
// byte, Windows-1252 or UTF-8) with the placeholders of the item's row
// expanded at that time; empty without an item record or a readable file.
TQVString HL7FromTemplateAt(TElTreeItem* item, const TQVString& fileName, const PlaceholderTime& now);

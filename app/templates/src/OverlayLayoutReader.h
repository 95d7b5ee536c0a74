#pragma once
// Reading the text-overlay layouts of IODOverlay.ini into the layout table.
//
// One section per layout; keys Cols, Rows, Font, FontSize, FontEnlarge, and
// per entry n (0..49) "A<n>" with eight comma-separated fields
//   row, column, group, element, number flag, prefix, style, format
// and "A<n>Desc" with the entry's description; blanks around a field do not
// count. Any other key beginning with "A" is skipped with a WARN line. A
// section whose Cols or Rows is 0 (or missing) is no layout.
//
// The table is fixed: 30 layouts of 50 entries with texts of up to 63 bytes.
// What does not fit (a 31st layout, an entry index outside 0..49, a longer
// text) is left out or cut, with a WARN line; an entry whose group or
// element is no number, or lies outside 0..0xFFFF, is left out with a WARN
// line (what an earlier key of the same index stored stays) and the reading
// goes on.

#include "OverlayLayout.h"
#include "TQVString.h"

#include <cstdint>
#include <string_view>

// The class library's string-to-integer conversion: optional blanks, an
// optional sign, then decimal digits, or hexadecimal digits after "0x", "0X"
// or "$"; nothing may follow. False for anything else and for values outside
// the 32-bit range.
bool ClassLibraryStrToInt(std::string_view text, int32_t& value);

// Fills entry fields from an entry value (the eight fields above). Column,
// row, number flag, prefix, styles and format are always set; group and
// element only when both convert. Left and Top follow from the position and
// the layout's Cols and Rows. Returns false (and a reason) when group or
// element does not convert or lies outside 0..0xFFFF.
bool ParseOverlayEntryValue(std::string_view value, int32_t cols, int32_t rows, OverlayLayoutEntry& entry,
                            TQVString* reason = nullptr);

// Clears the whole table and fills it from the file. Fonts: a missing Font
// key gives globalFontName; FontEnlarge, when present, gives
// defaultFontSize + FontEnlarge, else FontSize (14 when missing) is taken.
// Returns 0; -1 when the file cannot be opened as an INI file (the table is
// then left as it was).
int32_t ReadOverlayLayoutFile(const TQVString& path, OverlayLayoutTable& table, const TQVString& globalFontName,
                              int32_t defaultFontSize);

#pragma once
// The display's colour tables (read from crtlutL.dat by P_ReadLUT) and the one
// P_SetLUTIndex selected. A table gives the colour of each display grey level
// 0..255; 8-bit bitmaps rendered while a table is selected carry it in their
// palette entries 0..250 (entry i shows level round(i * 255 / 250)).

#include "GdiTypes.h"

#include <array>
#include <cstdint>
#include <string>
#include <vector>

using DisplayTable = std::array<RGBQUAD, 256>;

// Parses the text of a table file: "#" comment lines, and per table a line
// "LUT <name>" followed by 256 lines of three numbers 0..255 (red, green,
// blue). False (and no tables) when any table is incomplete or a number is
// out of range.
bool ParseDisplayTables(const std::string& text, std::vector<DisplayTable>& tables);

// Puts the selected table into entries 0..250 of the palette; nothing while
// none is selected.
void ApplyDisplayTable(RGBQUAD (&palette)[256]);

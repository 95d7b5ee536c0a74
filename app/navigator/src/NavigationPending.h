#pragma once
// The side bar and the two local lists the navigation window's construction
// makes and reads.

#include "TQVString.h"

#include <cstdint>

class KVSideBar;
class TNavigationForm;
class TVistaOptik;

// Makes the side bar of the window (width `width`, at the right edge,
// collapse widths width and 60, collapsed when HideSideBar is on, skinned)
// and sets up its eight trees.
KVSideBar* CreateNavigationSideBar(TNavigationForm* form, TVistaOptik* skin, int32_t width);

// Reads vwFavoriten.ini into the window's favourites tree (working without
// the database): each section a favourite at position ToolIndex.
void ReadLocalFavourites(TNavigationForm& form);
// Reads vwDcomPrint.ini: each section a DICOM printer definition for
// TNEWDATAFORM::AddDicomPrinterRow.
void ReadLocalDicomPrinters();

#pragma once
// What the navigation window's construction asks of the side bar, the tool
// catalogue and the local favourites and printer files. Built with the side
// bar and the tool dispatch.

#include "TQVString.h"

#include <cstdint>

class KVSideBar;
class TNavigationForm;
class TVistaOptik;

// Makes the side bar of the window (width `width`, aligned right, collapse
// widths width and 60, collapsed when HideSideBar is on, skinned) and sets
// up its eight trees; null while the side bar is not built.
KVSideBar* CreateNavigationSideBar(TNavigationForm* form, TVistaOptik* skin, int32_t width);

// Reads vwFavoriten.ini into the favourites tree and vwDcomPrint.ini into the
// DICOM printer list (working without the database).
void ReadLocalFavourites();
void ReadLocalDicomPrinters();

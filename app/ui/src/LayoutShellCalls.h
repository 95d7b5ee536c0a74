#pragma once
// What the monitor layouts and the viewport selection ask of the viewer
// shell (the loading overlay, the layout buttons, the skin, the side panel
// trees and the menu band's reconstruction link). Built with the viewer shell.

#include <cstdint>

class TFORM_MAIN;
class TImage;

// TTopLoad::SetMonitorLayout: the loading overlay keeps the layout code of
// monitors 0 and 1 and rebuilds its small viewport grid.
void TopLoadSetMonitorLayout(int32_t monitor, int32_t code);
// TVPControls: the layout-button groups on monitor m's page of the layout
// selection form (only while that form is shown) and on page 0 of monitor
// m's side panel show the monitor layout code as pressed.
void MarkMonitorLayoutButtons(int32_t monitor, int32_t code);
// The same for a tile layout code, but for all monitors at once: each
// monitor's page of the selection form and each side panel's first page.
void MarkTileLayoutButtons(int32_t tileCode);
// TVistaOptik: paints the skin's header look onto the picture, and the
// skin's scale factor (1.0 unless the skin sets another).
void PaintSkinHeader(TImage* strip);
double SkinScaleFactor();
// After the selection moved to a viewer, or a gesture moved an MPR control
// in it: TNEWTOPFORM_R::SyncToMprPoint (viewer, 1, 1) of the first
// monitor's band (the reconstruction views follow, the linked viewers scroll
// to the centre of the series' control).
void SyncToMprPoint(TFORM_MAIN* viewer, TImage* tile);

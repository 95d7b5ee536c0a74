#pragma once
// The viewer window: one series as a grid of tiles. Every monitor in use has
// sixteen of them inside its frame window (the viewer table ViewportGrid).
// Until the viewer windows are built it is a hidden, empty form that keeps
// what its constructor and the start-up give it.

#include "TForm.h"

#include <cstdint>

class TFORM_MAIN : public TForm
{
public:
    // owner: the monitor's frame window, also the window's parent; the bounds
    // (left, top, width, height in pixels of the parent) are applied when the
    // window is shown; viewerNumber: the place in the viewer table row + 1
    // (1 to 16); the last value is not used.
    TFORM_MAIN(QWidget* owner, int32_t left, int32_t top, int32_t width, int32_t height, int32_t viewerNumber,
               int32_t unused);
    ~TFORM_MAIN() override;

    TFORM_MAIN(const TFORM_MAIN&) = delete;
    TFORM_MAIN& operator=(const TFORM_MAIN&) = delete;

    // The series shown (its slot in the image store); 999 = none.
    int32_t SeriesSlot = 999;
    int32_t ViewerNumber = 0;
    int32_t BoundsLeft = 0;
    int32_t BoundsTop = 0;
    int32_t BoundsWidth = 0;
    int32_t BoundsHeight = 0;
    // The MonitorID of the window's monitor record; set by the start-up.
    int32_t MonitorIndex = 0;
    // Key presses reach the form before its controls.
    bool KeyPreview = true;

    // Sets the scroll range from the tile grid and the series' image count.
    void UpdateScrollRange();
    // Repaints every tile (black where there is no image).
    void RepaintTiles(int32_t tile, bool all);
};

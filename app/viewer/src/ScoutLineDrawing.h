#pragma once
// One scout line drawn through the imaging library's end points: on a tile
// (scaled by the tile's zoom, moved to the image's origin there) or on the
// scout thumbnail (scaled to the thumbnail, no origin).

#include "DeviceContext.h"
#include "GdiTypes.h"

#include <cstdint>

class TDataMan;
class TFORM_MAIN;

struct ScoutLineArgs {
    bool WithSize = false;
    bool Label = false;
    // The painted image's own line: the active colour, width + 1 and the
    // current-image marks on its label.
    bool Active = false;
    int32_t LabelHeight = 16;
};

// The surface a line goes to and the image it is drawn on.
struct ScoutLineSurface {
    HDC Dc = nullptr;
    int32_t Series = 0;
    int32_t Image = 0;
    int32_t LineWidth = 1;
    // From image pixels to surface pixels, in both directions.
    float Scale = 1.0f;
    // The image's origin on the surface.
    int32_t Left = 0;
    int32_t Top = 0;
};

// The line of image `image` of `series` on the surface's image; a failure of
// any kind ends this line only.
void DrawScoutLineOn(TFORM_MAIN& viewer, const ScoutLineSurface& surface, int32_t series, int32_t image,
                     const ScoutLineArgs& args);

// Hands the text and the two line colours to the imaging library the store
// was given.
void SetScanLineLibraryColours(TDataMan* store, COLORREF text, COLORREF first, COLORREF second);

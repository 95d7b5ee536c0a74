#pragma once
// Grabbing annotations with the select tool: what a hit test leaves for the
// drags that follow it, the one colour of its markers, and where an image
// position lies on the viewer's tile.

#include "GdiTypes.h"

#include <cstdint>

class QObject;

// Grabbing the vertical line of an MPR cross should slide it sideways
// without shifting it up or down, so the drag keeps the centre's y while
// this is set. Set by the hit test, read by MoveBy until the next hit test
// (GUI thread only).
extern bool MprVerticalLineGrabbed;
// Likewise for the horizontal centre line: the drag keeps the centre's x and
// only moves it up or down.
extern bool MprHorizontalLineGrabbed;

// Every marker the hit test draws (handles, bodies, labels, MPR lines) is
// drawn in this colour, pen and fill alike, so that an annotation whose own
// colour is black, or a black colAnnotation, can still be hit.
constexpr COLORREF HitMarkerColor = RGB(255, 255, 255);

// The image position (x, y in hundredths of a pixel) as a position on the
// viewer's tile, as the tile painter maps it. False, with x and y unchanged,
// for a viewer that is no viewer window or an image without records.
bool ImagePositionOnTile(QObject* viewer, int32_t series, int32_t image, int32_t& x, int32_t& y);

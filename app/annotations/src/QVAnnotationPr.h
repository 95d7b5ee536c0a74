#pragma once
// The graphic and text objects of a presentation state as annotations of an
// image frame. Each operation appends its annotations to the frame's list of
// presentation-state graphics and gives their points image positions only
// (input position -1), so the viewer never moves them on a mouse change.
//
// Every annotation made here comes from a presentation state, lies in the
// given layer (UTF-8), and is visible unless hidden is set (the frame already
// held another presentation state's graphics). Coordinates are whole image
// pixels of the stored image; display units are taken as fractions of the
// whole image.

#include "PresentationStateObjects.h"
#include "TQVString.h"

#include <cstdint>

class TDataMan;

// POINT: two crossing lines 3 pixels each way per point.
void ImportPrPoints(TDataMan* store, const PrGraphicObject& object, const TQVString& characterSet,
                    int32_t series, int32_t image, int32_t frame, const TQVString& layer, bool hidden);
// POLYLINE: one closed outline through the points.
void ImportPrPolyline(TDataMan* store, const PrGraphicObject& object, const TQVString& characterSet,
                      int32_t series, int32_t image, int32_t frame, const TQVString& layer, bool hidden);
// INTERPOLATED: as POLYLINE, drawn as a smooth curve.
void ImportPrInterpolated(TDataMan* store, const PrGraphicObject& object, const TQVString& characterSet,
                          int32_t series, int32_t image, int32_t frame, const TQVString& layer, bool hidden);
// CIRCLE: the ellipse in the circle's bounding square.
void ImportPrCircle(TDataMan* store, const PrGraphicObject& object, const TQVString& characterSet,
                    int32_t series, int32_t image, int32_t frame, const TQVString& layer, bool hidden);
// ELLIPSE: the ellipse in the bounding box of the axis end points.
void ImportPrEllipse(TDataMan* store, const PrGraphicObject& object, const TQVString& characterSet,
                     int32_t series, int32_t image, int32_t frame, const TQVString& layer, bool hidden);
// A text object: a text annotation at its anchor point, else at the top
// left-hand corner of its bounding box, else at (0, 0). The text follows the
// character set into UTF-8.
void ImportPrText(TDataMan* store, const PrTextObject& object, const TQVString& characterSet, int32_t series,
                  int32_t image, int32_t frame, const TQVString& layer, bool hidden);

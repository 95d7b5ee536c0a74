#pragma once
// The multi-line text renderer of the annotations: text annotations, the
// label of export regions and the layer names a tile lists beside its
// measurement legend.

#include "GdiTypes.h"
#include "TQVString.h"

#include <cstdint>

class BQVAnnotation;
class QObject;

// Draws the text's lines with the top-left corner at (x, y) in textColour,
// with black shadow copies first unless suppressShadow is set; drawBox fills
// the text's box in textColour over it (the hit-test drawings). The second
// point and the fill colour change nothing. Nothing unless the viewer is a
// viewer window.
void DrawAnnotationTextBox(BQVAnnotation* annotation, QObject* viewer, HDC dc, int32_t x, int32_t y, int32_t x2,
                           int32_t y2, COLORREF textColour, COLORREF fillColour, const TQVString& text, bool drawBox,
                           bool suppressShadow);

// The width of a one-line text as DrawAnnotationTextBox writes it for the
// viewer (its label font); 0 unless the viewer is a viewer window.
int32_t AnnotationTextBoxWidth(QObject* viewer, HDC dc, const TQVString& text);

#pragma once
// The two ways the glyph and skin code stretches pictures, as the drawing
// layer of the original did: a plain copy stretch (each target pixel takes
// the nearest source pixel, so an enlargement by an integer factor repeats
// pixels exactly) and the halftone stretch (smooth scaling, used to reduce a
// picture without losing its detail). Both write into a rectangle of the
// target and leave the rest of it untouched.

#include <QImage>
#include <QRect>

// Stretches the whole source into `target` of the destination by nearest
// neighbour. An empty rectangle or source does nothing.
void StretchCopy(QImage& destination, const QRect& target, const QImage& source);

// Stretches the whole source into `target` of the destination smoothly. An
// empty rectangle or source does nothing.
void StretchHalftone(QImage& destination, const QRect& target, const QImage& source);

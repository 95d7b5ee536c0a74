#pragma once
// The window layer's alpha blending as a pixel loop of its own formula, so
// that a blend gives the same bytes as on the original platform (Qt's
// composition rounds and clamps differently):
//   source colour' = source colour x constant / 255 (the source counts as
//   premultiplied, its colour bytes are used as they stand),
//   source alpha'  = source alpha x constant / 255 (255 without per-pixel
//   alpha),
//   destination    = source' + destination x (255 - source alpha') / 255,
// each channel rounded to the nearest integer and saturated at 255.
// Pictures are 32-bit images whose bytes are read and written raw.

#include <QColor>
#include <QImage>

#include <cstdint>

struct BlendFunction
{
    uint8_t SourceConstantAlpha = 255;
    // Use the source's own alpha byte per pixel (AC_SRC_ALPHA).
    bool PerPixelAlpha = true;
};

// Blends the source rectangle onto the destination rectangle, stretching by
// nearest neighbour when the sizes differ. False, and nothing drawn, when a
// picture is null or not 32-bit, a size is not positive or the source
// rectangle is not wholly inside the source picture; destination pixels
// outside the destination picture are skipped.
bool AlphaBlend(QImage& destination, int32_t dx, int32_t dy, int32_t dw, int32_t dh, const QImage& source,
                int32_t sx, int32_t sy, int32_t sw, int32_t sh, BlendFunction blend);

// The whole source 1:1 at (x, y), source-over with per-pixel alpha and the
// constant alpha.
bool AlphaBlendAt(QImage& destination, int32_t x, int32_t y, const QImage& source, uint8_t constantAlpha);

// The transparent copy: the source rectangle stretched onto the destination
// rectangle by nearest neighbour, every source pixel of the key colour
// (compared on red, green and blue) skipped. False, and nothing drawn, for a
// null picture, a size that is not positive or a source rectangle not wholly
// inside the source; destination pixels outside the picture are skipped.
bool TransparentBlt(QImage& destination, int32_t dx, int32_t dy, int32_t dw, int32_t dh, const QImage& source,
                    int32_t sx, int32_t sy, int32_t sw, int32_t sh, QRgb key);
// The same with the key taken from the source's top-left pixel.
bool TransparentBltTopLeftKey(QImage& destination, int32_t dx, int32_t dy, int32_t dw, int32_t dh,
                              const QImage& source);

// The gradient painter of the component pack: the rectangle in 256
// horizontal bands from `start` at the top to `end` at the bottom; row y of
// h rows takes band b = y x 256 / h and the colour
// start + (end - start) x b / 255 per channel (integer division).
void PaintVerticalGradient(QImage& destination, int32_t x, int32_t y, int32_t width, int32_t height, QColor start,
                           QColor end);

// The picture as its colour bytes stand, alpha ignored (a view sharing the
// bits of a 32-bit picture, which must outlive it; other formats as they
// are). The skin's pictures keep a blend weight in their alpha byte and are
// shown opaque.
QImage OpaqueView(const QImage& picture);

/*
 * Blends, copies and fills rectangles of QImages pixel by pixel. AlphaBlend checks its arguments,
 * clips to the destination and hands the visible part of a row at a time to blendPixelRun, which
 * picks the loop for the alpha handling needed; AlphaBlendAt is its unstretched form.
 * TransparentBlt leaves out pixels of a key colour instead of blending. In these, the source
 * rectangle has to lie wholly inside its picture, while the destination rectangle may reach
 * outside and is cut. A false return means that nothing was painted.
 */
#include "GdiBlend.h"

#include "VectorClones.h"

#include <algorithm>
#include <vector>

namespace {

// The formats whose pixel is one 32-bit word, alpha or filler in the top byte and blue in the
// lowest, so that a scan line can be read as uint32_t.
bool IsRaw32(const QImage& image)
{
    switch (image.format()) {
    case QImage::Format_RGB32:
    case QImage::Format_ARGB32:
    case QImage::Format_ARGB32_Premultiplied:
        return true;
    default:
        return false;
    }
}

// x / 255 rounded to the nearest integer, for 0 <= x <= 255 x 255: with
// y = x + 127 below 65536, (y + 1 + y / 256) / 256 is y / 255, shifts the
// compiler turns into vector code where a division by 255 would not be.
[[gnu::always_inline]] inline uint32_t Div255(uint32_t x)
{
    // For x = 127, y is 254 and the result 255 >> 8 = 0; for x = 128, y is 255 and the result 256
    // >> 8 = 1.
    const uint32_t y = x + 127;
    return (y + 1 + (y >> 8)) >> 8;
}

// Keeps a channel from spilling into its neighbour when the word is put together. A source channel
// of 255 with alpha 128 over a destination of 255 gives 255 + 127 = 382, cut to 255.
[[gnu::always_inline]] inline uint32_t Saturate(uint32_t v)
{
    return v > 255 ? 255 : v;
}

// One run of pixels: the source's pixels already in the order they land.
// A copy of the loop for each of per-pixel alpha or not and the
// destination's alpha kept or blended, with no test inside, so that each
// becomes vector code.
template <bool SourceAlpha, bool KeepDestinationAlpha>
[[gnu::always_inline]] inline void blendPixels(const uint32_t* in, uint32_t* out, int32_t count, uint32_t constant)
{
    for (int32_t i = 0; i < count; ++i) {
        const uint32_t s = in[i];
        const uint32_t d = out[i];
        // The source's colours count as already multiplied by its alpha, so the constant alone
        // scales them below. With constant 255, a red of 128 at alpha 128 over a red of 200 gives
        // 128 + 100 = 228.
        const uint32_t alpha = SourceAlpha ? Div255((s >> 24) * constant) : constant;
        const uint32_t rest = 255 - alpha;
        const uint32_t blue = Saturate(Div255((s & 0xFF) * constant) + Div255((d & 0xFF) * rest));
        const uint32_t green = Saturate(Div255(((s >> 8) & 0xFF) * constant) + Div255(((d >> 8) & 0xFF) * rest));
        const uint32_t red = Saturate(Div255(((s >> 16) & 0xFF) * constant) + Div255(((d >> 16) & 0xFF) * rest));
        const uint32_t outAlpha = KeepDestinationAlpha ? 255 : Saturate(alpha + Div255((d >> 24) * rest));
        out[i] = blue | (green << 8) | (red << 16) | (outAlpha << 24);
    }
}

// Tests the flags once a run rather than once a pixel. The loops are forced inline so that they
// become part of this function, the one that carries DEVODIR_VECTOR_CLONES.
DEVODIR_VECTOR_CLONES void blendPixelRun(const uint32_t* in, uint32_t* out, int32_t count, uint32_t constant,
                                         bool sourceAlpha, bool keepDestinationAlpha)
{
    if (sourceAlpha) {
        if (keepDestinationAlpha)
            blendPixels<true, true>(in, out, count, constant);
        else
            blendPixels<true, false>(in, out, count, constant);
    } else if (keepDestinationAlpha) {
        blendPixels<false, true>(in, out, count, constant);
    } else {
        blendPixels<false, false>(in, out, count, constant);
    }
}

} // namespace

bool AlphaBlend(QImage& destination, int32_t dx, int32_t dy, int32_t dw, int32_t dh, const QImage& source,
                int32_t sx, int32_t sy, int32_t sw, int32_t sh, BlendFunction blend)
{
    if (destination.isNull() || source.isNull() || !IsRaw32(destination) || !IsRaw32(source))
        return false;
    if (dw <= 0 || dh <= 0 || sw <= 0 || sh <= 0)
        return false;
    if (sx < 0 || sy < 0 || sx + sw > source.width() || sy + sh > source.height())
        return false;
    // The top byte of an RGB32 source is no alpha, so such a source is blended by the constant
    // alone.
    const bool sourceHasAlpha = source.format() != QImage::Format_RGB32 && blend.PerPixelAlpha;
    const bool keepDestAlpha = destination.format() == QImage::Format_RGB32;
    // Without per-pixel alpha the source's alpha counts as 255.
    const uint32_t constant = blend.SourceConstantAlpha;
    // The columns that land inside the destination, found once: the skin
    // blends whole pictures at every start.
    const int32_t destinationWidth = destination.width();
    const int32_t destinationHeight = destination.height();
    // Columns count from the rectangle's left edge, not the destination's. With dx = -7, dw = 45
    // and a destination 64 wide, columns 7 to 44 are painted.
    const int32_t firstColumn = std::max(0, -dx);
    const int32_t endColumn = std::min(dw, destinationWidth - dx);
    // A rectangle wholly to one side is no error: there is just nothing to paint.
    if (endColumn <= firstColumn)
        return true;
    const int32_t count = endColumn - firstColumn;
    // A stretched source is picked into one row first (nearest neighbour).
    const bool sameWidth = sw == dw;
    std::vector<uint32_t> picked(sameWidth ? 0 : static_cast<size_t>(count));
    for (int32_t row = 0; row < dh; ++row) {
        const int32_t y = dy + row;
        if (y < 0 || y >= destinationHeight)
            continue;
        // Integer division picks the source row: with sh = 2 and dh = 5, rows 0 to 4 read 0, 0, 0,
        // 1, 1. As row stays below dh, the result stays below sh.
        const auto* in = reinterpret_cast<const uint32_t*>(source.constScanLine(sy + row * sh / dh));
        auto* out = reinterpret_cast<uint32_t*>(destination.scanLine(y)) + dx + firstColumn;
        if (sameWidth) {
            blendPixelRun(in + sx + firstColumn, out, count, constant, sourceHasAlpha, keepDestAlpha);
            continue;
        }
        // The column is still counted from the uncut left edge, so clipping does not shift the
        // stretched picture.
        for (int32_t column = firstColumn; column < endColumn; ++column)
            picked[static_cast<size_t>(column - firstColumn)] = in[sx + column * sw / dw];
        blendPixelRun(picked.data(), out, count, constant, sourceHasAlpha, keepDestAlpha);
    }
    return true;
}

bool AlphaBlendAt(QImage& destination, int32_t x, int32_t y, const QImage& source, uint8_t constantAlpha)
{
    // The constant fades the picture as a whole, on top of the alpha its pixels carry.
    BlendFunction blend;
    blend.SourceConstantAlpha = constantAlpha;
    blend.PerPixelAlpha = true;
    return AlphaBlend(destination, x, y, source.width(), source.height(), source, 0, 0, source.width(),
                      source.height(), blend);
}

bool TransparentBlt(QImage& destination, int32_t dx, int32_t dy, int32_t dw, int32_t dh, const QImage& source,
                    int32_t sx, int32_t sy, int32_t sw, int32_t sh, QRgb key)
{
    if (destination.isNull() || source.isNull() || dw <= 0 || dh <= 0 || sw <= 0 || sh <= 0)
        return false;
    if (sx < 0 || sy < 0 || sx + sw > source.width() || sy + sh > source.height())
        return false;
    const QImage in = IsRaw32(source) ? source : source.convertToFormat(QImage::Format_RGB32);
    const bool raw = IsRaw32(destination);
    // Alpha takes no part in the comparison, neither the key's nor the pixel's.
    const uint32_t keyColour = key & 0x00FFFFFFu;
    for (int32_t row = 0; row < dh; ++row) {
        const int32_t y = dy + row;
        if (y < 0 || y >= destination.height())
            continue;
        const auto* line = reinterpret_cast<const uint32_t*>(in.constScanLine(sy + row * sh / dh));
        for (int32_t column = 0; column < dw; ++column) {
            const int32_t x = dx + column;
            if (x < 0 || x >= destination.width())
                continue;
            const uint32_t s = line[sx + column * sw / dw];
            if ((s & 0x00FFFFFFu) == keyColour)
                continue;
            // Pixels that are copied become opaque, whatever alpha the source had.
            if (raw)
                reinterpret_cast<uint32_t*>(destination.scanLine(y))[x] = s | 0xFF000000u;
            else
                destination.setPixel(x, y, s | 0xFF000000u);
        }
    }
    return true;
}

bool TransparentBltTopLeftKey(QImage& destination, int32_t dx, int32_t dy, int32_t dw, int32_t dh,
                              const QImage& source)
{
    if (source.isNull())
        return false;
    // The corner's colour is left out wherever it occurs in the picture, not just around its edge.
    return TransparentBlt(destination, dx, dy, dw, dh, source, 0, 0, source.width(), source.height(),
                          source.pixel(0, 0));
}

void PaintVerticalGradient(QImage& destination, int32_t x, int32_t y, int32_t width, int32_t height, QColor start,
                           QColor end)
{
    if (destination.isNull() || width <= 0 || height <= 0)
        return;
    const auto channel = [](int from, int to, int band) { return from + (to - from) * band / 255; };
    for (int32_t row = 0; row < height; ++row) {
        const int32_t line = y + row;
        if (line < 0 || line >= destination.height())
            continue;
        // Bands run from 0 up to at most 255: a height of 4 gives 0, 64, 128 and 192. The 64-bit
        // product keeps a large row from overflowing.
        const int band = static_cast<int>(static_cast<int64_t>(row) * 256 / height);
        const QRgb colour = qRgb(channel(start.red(), end.red(), band), channel(start.green(), end.green(), band),
                                 channel(start.blue(), end.blue(), band));
        for (int32_t column = std::max(0, x); column < std::min(x + width, destination.width()); ++column)
            destination.setPixel(column, line, colour);
    }
}

QImage OpaqueView(const QImage& picture)
{
    if (picture.format() != QImage::Format_ARGB32 && picture.format() != QImage::Format_ARGB32_Premultiplied)
        return picture;
    // Shares the picture's memory instead of copying it, so the picture has to outlive the view.
    // Read as RGB32, the same words count as opaque and their colour bytes stay as they are.
    return QImage(picture.constBits(), picture.width(), picture.height(), picture.bytesPerLine(),
                  QImage::Format_RGB32);
}

#include "GdiBlend.h"

#include <algorithm>

namespace {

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

// x / 255 rounded to the nearest integer, for 0 <= x <= 255 x 255 x 2.
uint32_t Div255(uint32_t x)
{
    return (x + 127) / 255;
}

uint32_t Saturate(uint32_t v)
{
    return v > 255 ? 255 : v;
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
    const bool sourceHasAlpha = source.format() != QImage::Format_RGB32 && blend.PerPixelAlpha;
    const bool keepDestAlpha = destination.format() == QImage::Format_RGB32;
    const uint32_t constant = blend.SourceConstantAlpha;
    // The columns that land inside the destination, found once: the skin
    // blends whole pictures at every start.
    const int32_t destinationWidth = destination.width();
    const int32_t destinationHeight = destination.height();
    const int32_t firstColumn = std::max(0, -dx);
    const int32_t endColumn = std::min(dw, destinationWidth - dx);
    const bool sameWidth = sw == dw;
    for (int32_t row = 0; row < dh; ++row) {
        const int32_t y = dy + row;
        if (y < 0 || y >= destinationHeight)
            continue;
        const auto* in = reinterpret_cast<const uint32_t*>(source.constScanLine(sy + row * sh / dh));
        auto* out = reinterpret_cast<uint32_t*>(destination.scanLine(y));
        for (int32_t column = firstColumn; column < endColumn; ++column) {
            const uint32_t s = in[sx + (sameWidth ? column : column * sw / dw)];
            const uint32_t d = out[dx + column];
            const uint32_t sourceAlpha = sourceHasAlpha ? (s >> 24) : 255;
            const uint32_t alpha = Div255(sourceAlpha * constant);
            uint32_t result = 0;
            for (int shift = 0; shift <= 16; shift += 8) {
                const uint32_t sc = Div255(((s >> shift) & 0xFF) * constant);
                const uint32_t dc = (d >> shift) & 0xFF;
                result |= Saturate(sc + Div255(dc * (255 - alpha))) << shift;
            }
            const uint32_t da = d >> 24;
            const uint32_t outAlpha = keepDestAlpha ? 255 : Saturate(alpha + Div255(da * (255 - alpha)));
            out[dx + column] = result | (outAlpha << 24);
        }
    }
    return true;
}

bool AlphaBlendAt(QImage& destination, int32_t x, int32_t y, const QImage& source, uint8_t constantAlpha)
{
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
    return QImage(picture.constBits(), picture.width(), picture.height(), picture.bytesPerLine(),
                  QImage::Format_RGB32);
}

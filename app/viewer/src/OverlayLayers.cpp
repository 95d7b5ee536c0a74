#include "OverlayLayers.h"

#include <QPainter>
#include <QRegion>

#include <algorithm>

namespace {

// Pictures a window keeps at most; the store starts afresh beyond it (a
// window shows a few tiles, each with its text overlay and its icons).
constexpr size_t MaxLayers = 48;
constexpr size_t MaxSeenKeys = 256;

// One 8-bit channel of the tile under a 16-bit premultiplied channel of the
// picture, given 65535 less the picture's 16-bit alpha, rounded once: the
// picture keeps the drawing's blends unrounded, so the result stays within
// a grey level of drawing onto the tile directly. The blended channel times
// 65535 stays below 2^26, where (y + 1 + y / 65536) / 65536 is y / 65535:
// no division, so the compiler makes vector code of the loop.
inline uint32_t blendChannel(uint32_t picture, uint32_t transparency, uint32_t under)
{
    const uint32_t y = picture * 255u + under * transparency + 32767u;
    return (y + 1u + (y >> 16)) >> 16;
}

// The surface's image when a picture can be laid onto its pixels directly:
// a 32-bit image painted without a transform, blending normally, clipped to
// at most one rectangle (returned in `clip`).
QImage* layableImage(HDC dc, QRect& clip)
{
    QImage* image = dc->Image();
    if (image == nullptr || image->isNull())
        return nullptr;
    if (image->format() != QImage::Format_RGB32 && image->format() != QImage::Format_ARGB32_Premultiplied)
        return nullptr;
    QPainter& painter = dc->Painter();
    if (!painter.worldTransform().isIdentity() || painter.compositionMode() != QPainter::CompositionMode_SourceOver ||
        painter.opacity() != 1.0)
        return nullptr;
    // Writing into pixels the image shares with a copy would detach it from
    // the painter's buffer.
    if (!image->isDetached())
        return nullptr;
    clip = image->rect();
    if (painter.hasClipping()) {
        const QRegion region = painter.clipRegion();
        if (region.rectCount() > 1)
            return nullptr;
        clip = clip.intersected(region.boundingRect());
    }
    return image;
}

} // namespace

void OverlayLayers::Draw(HDC dc, const std::string& key, const std::function<void(HDC)>& draw)
{
    if (dc == nullptr || !dc->IsValid())
        return;
    QRect clip;
    QImage* image = layableImage(dc, clip);
    if (image == nullptr) {
        draw(dc);
        return;
    }
    auto found = m_layers.find(key);
    if (found == m_layers.end() || found->second.Size != image->size()) {
        if (m_seen.insert(key).second) {
            if (m_seen.size() > MaxSeenKeys) {
                m_seen.clear();
                m_seen.insert(key);
            }
            draw(dc);
            return;
        }
        if (m_layers.size() >= MaxLayers)
            m_layers.clear();
        found = m_layers.insert_or_assign(key, makeLayer(dc, draw)).first;
        ++m_made;
    }
    const Layer& layer = found->second;
    lay(dc, layer);
    const HPALETTE palette = dc->State.Palette;
    dc->State = layer.After;
    dc->State.Palette = palette;
}

OverlayLayers::Layer OverlayLayers::makeLayer(HDC dc, const std::function<void(HDC)>& draw)
{
    const QImage& target = *dc->Image();
    QImage picture(target.size(), QImage::Format_RGBA64_Premultiplied);
    picture.setDotsPerMeterX(target.dotsPerMeterX());
    picture.setDotsPerMeterY(target.dotsPerMeterY());
    picture.fill(Qt::transparent);
    Layer layer;
    layer.Size = target.size();
    {
        DeviceContext surface(&picture);
        surface.State = dc->State;
        QPainter& from = dc->Painter();
        QPainter& to = surface.Painter();
        to.setFont(from.font());
        to.setPen(from.pen());
        to.setBrush(from.brush());
        to.setBackground(from.background());
        to.setBackgroundMode(from.backgroundMode());
        to.setRenderHints(from.renderHints());
        draw(&surface);
        layer.After = surface.State;
    }
    for (int32_t y = 0; y < picture.height(); ++y) {
        const QRgba64* row = reinterpret_cast<const QRgba64*>(picture.constScanLine(y));
        int32_t x = 0;
        while (x < picture.width()) {
            while (x < picture.width() && row[x].alpha() == 0)
                ++x;
            const int32_t start = x;
            while (x < picture.width() && row[x].alpha() != 0)
                ++x;
            if (x > start) {
                layer.Runs.push_back(Run{start, y, x - start, layer.Pixels.size()});
                layer.Pixels.insert(layer.Pixels.end(), row + start, row + x);
            }
        }
    }
    return layer;
}

void OverlayLayers::lay(HDC dc, const Layer& layer)
{
    QRect clip;
    QImage* image = layableImage(dc, clip);
    if (image == nullptr || clip.isEmpty())
        return;
    // Writing the pixels directly: the painter must not hold any of its own
    // drawing back.
    dc->Painter().beginNativePainting();
    uchar* bits = image->bits();
    const qsizetype stride = image->bytesPerLine();
    for (const Run& run : layer.Runs) {
        if (run.Y < clip.top() || run.Y > clip.bottom())
            continue;
        const int32_t from = std::max(run.X, clip.left());
        const int32_t to = std::min(run.X + run.Length, clip.right() + 1);
        uint32_t* row = reinterpret_cast<uint32_t*>(bits + stride * run.Y);
        const QRgba64* in = layer.Pixels.data() + run.Pixel + (from - run.X);
        uint32_t* out = row + from;
        for (int32_t i = 0; i < to - from; ++i) {
            const QRgba64 p = in[i];
            const uint32_t transparency = 65535u - p.alpha();
            const uint32_t d = out[i];
            // An opaque tile's alpha stays 255.
            out[i] = (blendChannel(p.alpha(), transparency, qAlpha(d)) << 24) | (blendChannel(p.red(), transparency, qRed(d)) << 16) |
                     (blendChannel(p.green(), transparency, qGreen(d)) << 8) |
                     blendChannel(p.blue(), transparency, qBlue(d));
        }
    }
    dc->Painter().endNativePainting();
}

#include "OverlayLayers.h"

#include "VectorClones.h"

#include <QPainter>
#include <QRegion>
#include <QRgba64>

#include <algorithm>
#include <cstring>

namespace {

// Pictures a window keeps at most; the store starts afresh beyond it (a
// window shows a few tiles, each with its text overlay, icons and lines).
constexpr size_t MaxLayers = 32;
// Keys drawn directly that are remembered: a key that comes again within
// them gets its picture. Fewer than the pictures kept, so a cine loop short
// enough to be remembered finds all its pictures kept, and a longer one
// draws directly without making pictures it could not keep.
constexpr size_t RememberedKeys = 24;
// Clear pixels between two drawn ones of a row at most, for both to share
// a run.
constexpr int32_t RunGap = 32;
// Fonts whose key texts are remembered (a tile's overlays use a handful).
constexpr size_t RememberedFonts = 8;
// Pixels the blend of an opaque tile takes at a time. Runs are made whole
// blocks long with clear pixels beside them (which blend to the tile's own
// pixels), so the blend runs without the pixel-by-pixel remainder that cost
// as much as the vector loop on the overlays' many short runs.
constexpr int32_t BlendBlock = 16;
static_assert(BlendBlock <= RunGap, "a run's added clear pixels must not reach another run");

// One 8-bit channel of the tile under a 16-bit channel of the picture,
// with the transparency t (65535 less the picture's alpha).
[[gnu::always_inline]] inline uint32_t blendChannel(uint32_t picture, uint32_t under, uint32_t t)
{
    const uint32_t v = picture * 255u + 32767u + under * t;
    return (v + 1u + (v >> 16)) >> 16;
}

// The tile's 8-bit pixels under a run of the picture, each channel blended
// as channel * 255 + the rounding half + under * transparency (in 65535ths,
// the transparency being 65535 less the picture's alpha) and rounded once:
// the picture keeps the drawing's blends at 16 bits, so the result stays
// within a grey level of drawing onto the tile directly. The blend times
// 65535 stays below 2^26, where (y + 1 + y / 65536) / 65536 is y / 65535: no
// division, and 16-bit arrays per channel (a third of the memory 32-bit
// ones take, which the blend would wait for), so the compiler makes vector
// code of it.
DEVODIR_VECTOR_CLONES void blendRun(const uint16_t* alpha, const uint16_t* red, const uint16_t* green,
                                    const uint16_t* blue, uint32_t* out, int32_t count)
{
    for (int32_t i = 0; i < count; ++i) {
        const uint32_t d = out[i];
        const uint32_t t = 65535u - alpha[i];
        out[i] = (blendChannel(alpha[i], d >> 24, t) << 24) | (blendChannel(red[i], (d >> 16) & 0xffu, t) << 16) |
                 (blendChannel(green[i], (d >> 8) & 0xffu, t) << 8) | blendChannel(blue[i], d & 0xffu, t);
    }
}

// The same blend onto an opaque tile (alpha 255, which the blend keeps), in
// whole blocks of BlendBlock pixels: a loop of fixed length the compiler
// makes into vector code without a remainder.
DEVODIR_VECTOR_CLONES void blendOpaqueBlocks(const uint16_t* alpha, const uint16_t* red, const uint16_t* green,
                                            const uint16_t* blue, uint32_t* out, int32_t blocks)
{
    for (int32_t k = 0; k < blocks; ++k) {
        for (int32_t i = 0; i < BlendBlock; ++i) {
            const uint32_t d = out[i];
            const uint32_t t = 65535u - alpha[i];
            out[i] = 0xff000000u | (blendChannel(red[i], (d >> 16) & 0xffu, t) << 16) |
                     (blendChannel(green[i], (d >> 8) & 0xffu, t) << 8) | blendChannel(blue[i], d & 0xffu, t);
        }
        alpha += BlendBlock;
        red += BlendBlock;
        green += BlendBlock;
        blue += BlendBlock;
        out += BlendBlock;
    }
}

// The blend of a wholly covering pixel: the tile under it counts for
// nothing, so the pixel is the same on every tile.
uint32_t coveringPixel(QRgba64 p)
{
    return (blendChannel(p.alpha(), 0, 0) << 24) | (blendChannel(p.red(), 0, 0) << 16) |
           (blendChannel(p.green(), 0, 0) << 8) | blendChannel(p.blue(), 0, 0);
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
        const size_t hash = std::hash<std::string>()(key);
        if (std::find(m_seen.begin(), m_seen.end(), hash) == m_seen.end()) {
            m_seen.push_back(hash);
            if (m_seen.size() > RememberedKeys)
                m_seen.pop_front();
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
    // What the drawing changed of its state carries over; what it left alone
    // stays as this surface has it. The picture may have been made on a
    // surface of another font (an annotation's redraw on a fresh surface),
    // whose font must not become this paint's for the texts drawn after.
    GdiState& state = dc->State;
    const GdiState& before = layer.Before;
    const GdiState& after = layer.After;
    const auto carry = [](auto& own, const auto& was, const auto& left) {
        if (!(left == was))
            own = left;
    };
    carry(state.TextColor, before.TextColor, after.TextColor);
    carry(state.BkColor, before.BkColor, after.BkColor);
    carry(state.BkMode, before.BkMode, after.BkMode);
    carry(state.TextAlign, before.TextAlign, after.TextAlign);
    carry(state.ArcDirection, before.ArcDirection, after.ArcDirection);
    if (after.CurrentPosition.x != before.CurrentPosition.x || after.CurrentPosition.y != before.CurrentPosition.y)
        state.CurrentPosition = after.CurrentPosition;
    carry(state.Pen, before.Pen, after.Pen);
    carry(state.Brush, before.Brush, after.Brush);
    carry(state.Font, before.Font, after.Font);
}

const std::string& OverlayLayers::FontKey(const QFont& font)
{
    for (const auto& known : m_fontKeys)
        if (known.first == font)
            return known.second;
    if (m_fontKeys.size() >= RememberedFonts)
        m_fontKeys.erase(m_fontKeys.begin());
    m_fontKeys.emplace_back(font, font.key().toStdString());
    return m_fontKeys.back().second;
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
        layer.Before = surface.State;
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
    // Each row's drawn pixels in runs. Drawn pixels a short gap apart share
    // a run (a clear pixel blends to the tile's own), since a run costs more
    // to start than a few pixels to blend; a run the picture covers wholly
    // keeps finished pixels.
    for (int32_t y = 0; y < picture.height(); ++y) {
        const QRgba64* row = reinterpret_cast<const QRgba64*>(picture.constScanLine(y));
        const int32_t width = picture.width();
        int32_t x = 0;
        while (x < width) {
            while (x < width && row[x].alpha() == 0)
                ++x;
            if (x >= width)
                break;
            const int32_t start = x;
            int32_t end = x;   // one past the last drawn pixel of the run
            bool opaque = true;
            while (x < width) {
                if (row[x].alpha() != 0) {
                    opaque = opaque && row[x].isOpaque();
                    end = ++x;
                    continue;
                }
                int32_t gap = x;
                while (gap < width && row[gap].alpha() == 0 && gap - end < RunGap)
                    ++gap;
                if (gap >= width || row[gap].alpha() == 0)
                    break;
                opaque = false;
                x = gap;
            }
            x = end;
            if (opaque) {
                layer.Runs.push_back(Run{start, y, end - start, layer.Covering.size(), true});
                for (int32_t i = start; i < end; ++i)
                    layer.Covering.push_back(coveringPixel(row[i]));
                continue;
            }
            // Whole blocks: the clear pixels added lie within the row and
            // at least RunGap less a block away from any other run's drawn
            // pixels, so no pixel is drawn twice.
            const int32_t blocks = (end - start + BlendBlock - 1) / BlendBlock;
            int32_t from = start;
            int32_t to = end;
            if (blocks * BlendBlock <= width) {
                to = std::min(start + blocks * BlendBlock, width);
                from = to - blocks * BlendBlock;
            }
            layer.Runs.push_back(Run{from, y, to - from, layer.Channels[0].size(), false});
            for (int32_t i = from; i < to; ++i) {
                const QRgba64 p = row[i];
                layer.Channels[0].push_back(p.alpha());
                layer.Channels[1].push_back(p.red());
                layer.Channels[2].push_back(p.green());
                layer.Channels[3].push_back(p.blue());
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
    const bool opaqueTile = image->format() == QImage::Format_RGB32;
    for (const Run& run : layer.Runs) {
        if (run.Y < clip.top() || run.Y > clip.bottom())
            continue;
        const int32_t from = std::max(run.X, clip.left());
        const int32_t to = std::min(run.X + run.Length, clip.right() + 1);
        uint32_t* row = reinterpret_cast<uint32_t*>(bits + stride * run.Y);
        if (from >= to)
            continue;
        const size_t first = run.Pixel + static_cast<size_t>(from - run.X);
        if (run.Opaque) {
            std::memcpy(row + from, layer.Covering.data() + first, sizeof(uint32_t) * static_cast<size_t>(to - from));
            continue;
        }
        const size_t length = static_cast<size_t>(to - from);
        if (opaqueTile && length == static_cast<size_t>(run.Length) && length % BlendBlock == 0) {
            blendOpaqueBlocks(layer.Channels[0].data() + first, layer.Channels[1].data() + first,
                              layer.Channels[2].data() + first, layer.Channels[3].data() + first, row + from,
                              static_cast<int32_t>(length / BlendBlock));
            continue;
        }
        // An opaque tile's alpha stays 255.
        blendRun(layer.Channels[0].data() + first, layer.Channels[1].data() + first,
                 layer.Channels[2].data() + first, layer.Channels[3].data() + first, row + from, to - from);
    }
    dc->Painter().endNativePainting();
}

#pragma once
// Overlays a tile draws the same way on every paint (the text overlay, the
// orientation letters, the corner icons, the scout lines) kept as pictures: what they draw is drawn once onto a clear
// picture of the tile's size and kept, cut into the parts that hold anything,
// under a key that names everything the drawing depends on, once the same
// key comes again within the last few drawn directly (a key seen once, as
// in cine or while a window drag changes the texts, costs no picture). A later
// paint with the same key lays the parts over the tile instead of drawing;
// any change of what the overlay shows changes its key, so a kept picture
// never shows anything stale. The picture keeps 16 bits a channel, so laying
// it over the tile gives each pixel within one grey level of what drawing
// directly gives.

#include "DeviceContext.h"

#include <QFont>
#include <QImage>
#include <QSize>

#include <cstdint>
#include <deque>
#include <functional>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

class OverlayLayers
{
public:
    // Draws on the surface what `draw` draws, through the picture kept for
    // the key (made by `draw` on a clear picture when there is none). The
    // surface's drawing state afterwards is the one `draw` left. Surfaces
    // other than plain images (printers, pictures with a transform) are
    // drawn on directly.
    void Draw(HDC dc, const std::string& key, const std::function<void(HDC)>& draw);

    // The text naming a font in a key (QFont::key), remembered for the last
    // few fonts asked: building it costs more than laying a picture.
    const std::string& FontKey(const QFont& font);

    // Kept pictures (for the tests).
    size_t Count() const { return m_layers.size(); }
    // Pictures made since the window was made (for the tests).
    int64_t Made() const { return m_made; }

private:
    // The drawn pixels of one row: Length pixels at (X, Y) of the tile,
    // from Pixel on in the layer's channel arrays, or, for pixels the
    // picture covers wholly, in its finished pixels (Opaque), which replace
    // the tile's.
    struct Run {
        int32_t X = 0;
        int32_t Y = 0;
        int32_t Length = 0;
        size_t Pixel = 0;
        bool Opaque = false;
    };
    struct Layer {
        QSize Size;
        std::vector<Run> Runs;
        // Per pixel: each 16-bit premultiplied channel of the picture
        // (alpha, red, green, blue).
        std::vector<uint16_t> Channels[4];
        // Per wholly covered pixel: what the blend gives whatever lies under
        // it.
        std::vector<uint32_t> Covering;
        // The drawing state the overlay was drawn from and the one it left
        // behind.
        GdiState Before;
        GdiState After;
    };
    static Layer makeLayer(HDC dc, const std::function<void(HDC)>& draw);
    static void lay(HDC dc, const Layer& layer);

    std::unordered_map<std::string, Layer> m_layers;
    // The hashes of the keys drawn directly last, oldest first.
    std::deque<size_t> m_seen;
    std::vector<std::pair<QFont, std::string>> m_fontKeys;
    int64_t m_made = 0;
};

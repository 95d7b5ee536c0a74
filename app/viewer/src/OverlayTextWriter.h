#pragma once
// Writing the same texts many times, as the text overlay does with its black
// shadow copies: each text is converted, measured and drawn in black once;
// the copies are that picture put at every offset, and the text itself is
// written as TextOut writes it with a transparent background.

#include "DeviceContext.h"
#include "GdiTypes.h"
#include "TQVString.h"

#include <QFont>
#include <QGlyphRun>
#include <QList>
#include <QFontMetrics>
#include <QImage>
#include <QPoint>
#include <QRect>
#include <QString>

#include <cstdint>
#include <string>
#include <unordered_map>
#include <optional>
#include <vector>

// Texts shaped by earlier paints of a window, by font and text: the overlay
// of a tile mostly writes the same texts again.
struct OverlayTextShapes {
    struct Shape {
        QList<QGlyphRun> Glyphs;
        int32_t Width = 0;
    };
    std::unordered_map<std::string, Shape> Shapes;
    // The black copies' pictures of whole sets of texts (see MakeShadows).
    struct Copies {
        QImage Picture;
        std::vector<QRect> Parts;
    };
    std::unordered_map<std::string, Copies> Pictures;
};

class OverlayTextWriter
{
public:
    // A text placed with the surface's font and alignment at the time it
    // was prepared.
    struct Prepared {
        QString Text;
        QFont Font;
        // The text shaped once; its glyphs are drawn at every place.
        QList<QGlyphRun> Glyphs;
        int32_t Left = 0;
        int32_t Baseline = 0;
        int32_t Width = 0;
        int32_t Height = 0;
        int32_t Ascent = 0;
        // Font, resolution and text.
        std::string Key;
        // All black copies of the text: the part ShadowPart of the shared
        // picture Shadow, whose top-left corner lies at ShadowOrigin on the
        // surface.
        QImage Shadow;
        QRect ShadowPart;
        QPoint ShadowOrigin;
    };

    // Keeps the surface's painter state and gives it back at the end.
    // shapes: the window's shaped texts (null: each text is shaped anew).
    OverlayTextWriter(HDC dc, OverlayTextShapes* shapes);
    ~OverlayTextWriter();
    OverlayTextWriter(const OverlayTextWriter&) = delete;
    OverlayTextWriter& operator=(const OverlayTextWriter&) = delete;

    // The text with its reference point at (x, y), in the surface's selected
    // font and text alignment.
    Prepared Prepare(const TQVString& text, int32_t x, int32_t y);
    // Draws the black copies of each text at the first `copies` shadow
    // offsets into one shared picture (kept in the window's store for the
    // same texts). Black copies darken what lies under them the same way
    // whichever order they come in, so one picture of all of them writes
    // what the copies written one by one would.
    void MakeShadows(std::vector<Prepared>& texts, int32_t copies);
    // Writes it in the colour.
    void Write(const Prepared& text, COLORREF colour);
    // Its black copies.
    void WriteShadow(const Prepared& text);

private:
    HDC m_dc;
    OverlayTextShapes* m_shapes;
    bool m_fontSet = false;
    QFont m_font;
    bool m_colourSet = false;
    COLORREF m_colour = 0;
    // The metrics of the last font a text was prepared in.
    QFont m_metricsFont;
    std::optional<QFontMetrics> m_metrics;
    // Its key string (built once per font: building it costs more than
    // writing a short text).
    std::string m_metricsFontKey;
};

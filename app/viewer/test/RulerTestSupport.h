#pragma once
// Reading rulers back from a picture: the rows where ticks of a given length
// start, and the label compared with shadow text written by hand.

#include "GdiText.h"
#include "ShadowText.h"
#include "TFORM_MAIN.h"

#include <QColor>
#include <QImage>

#include <cstdint>
#include <vector>

namespace rulertest {

// The first row of each run of rows whose pixel in the column has the colour.
inline std::vector<int32_t> groupStarts(const QImage& picture, int32_t column, QColor colour)
{
    std::vector<int32_t> starts;
    bool inside = false;
    for (int32_t y = 0; y < picture.height(); ++y) {
        const bool lit = picture.pixelColor(column, y) == colour;
        if (lit && !inside)
            starts.push_back(y);
        inside = lit;
    }
    return starts;
}

// The label as the ruler writes it: shadow text in the label colour with the
// ruler's font, right-aligned at (width - 2, y) or left-aligned at (2, y).
inline QImage expectedLabel(TFORM_MAIN& viewer, int32_t series, int32_t image, bool compact, QSize size,
                            QColor background, bool leftSide, int32_t y, const TQVString& label, COLORREF colour,
                            bool printing)
{
    QImage picture(size, QImage::Format_RGB32);
    picture.fill(background);
    DeviceContext dc(&picture);
    TQVString name;
    int32_t height = 0;
    viewer.RulerFont(&dc, series, image, compact, name, height);
    const std::unique_ptr<GdiFont> font = CreateFont(height, 0, 0, 0, 100, 0, 0, 0, ANSI_CHARSET, OUT_DEFAULT_PRECIS,
                                                     CLIP_DEFAULT_PRECIS, 6, DEFAULT_PITCH, name);
    const FontSelection selection(&dc, font.get());
    dc.State.BkMode = TRANSPARENT;
    dc.State.TextAlign = (leftSide ? TA_LEFT : TA_RIGHT) | TA_TOP;
    ShadowTextOut(&dc, leftSide ? 2 : size.width() - 2, y, label, colour, printing);
    return picture;
}

// Whether the two pictures agree in the rows from `fromRow` on.
inline bool sameBelow(const QImage& a, const QImage& b, int32_t fromRow)
{
    for (int32_t y = fromRow; y < a.height(); ++y)
        for (int32_t x = 0; x < a.width(); ++x)
            if (a.pixel(x, y) != b.pixel(x, y))
                return false;
    return true;
}

} // namespace rulertest

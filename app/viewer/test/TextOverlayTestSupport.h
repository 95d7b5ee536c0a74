#pragma once
// A painted viewer over a store of its own with an overlay layout on image 1,
// and the pictures the text overlay is compared with: texts written by hand
// as shadow text (every black copy first, then the texts in their colours).

#include "PaintTestSupport.h"

#include "ControllerGlobals.h"
#include "GdiText.h"
#include "ShadowOffsets.h"
#include "ShadowText.h"

#include <QColor>
#include <QImage>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

namespace overlaytest {

using viewertest::ScopedGlobal;

const QColor Background(60, 60, 60);
constexpr COLORREF TextColour = RGB(173, 216, 230);

// One text as the overlay should write it.
struct Written {
    int32_t X;
    int32_t Y;
    std::string Text;
    uint32_t Align;
    COLORREF Colour = TextColour;
};

class OverlayFixture : public painttest::PaintFixture
{
protected:
    OverlayFixture()
    {
        makeImages(1, 64, 64);
        auto layout = std::make_unique<OverlayLayout>();
        StoreLayoutText(layout->FontName, "DejaVu Sans");
        layout->FontSize = 9;
        layout->Cols = 30;
        layout->Rows = 30;
        change(1).ScreenOverlay = std::move(layout);
    }

    OverlayLayout& screen() { return *change(1).ScreenOverlay; }

    // Entry `index` at (column, row) with its composed text; the half flags
    // as the layout reader sets them.
    static void entry(OverlayLayout& layout, int32_t index, int32_t column, int32_t row, const std::string& text,
                      int32_t group = 0x0010, int32_t element = 0)
    {
        OverlayLayoutEntry& e = layout.Entries[index];
        e.Column = column;
        e.Row = row;
        e.Left = column < layout.Cols / 2 ? 1 : 0;
        e.Top = row < layout.Rows / 2 ? 1 : 0;
        e.Group = group;
        e.Element = element != 0 ? element : 0x0100 + index;
        StoreLayoutText(e.ValueText, text);
    }

    // The overlay of image 1 drawn onto a grey picture of width x height.
    QImage overlay(int32_t width, int32_t height, bool legendOnly = false)
    {
        QImage picture(width, height, QImage::Format_RGB32);
        picture.fill(Background);
        {
            DeviceContext dc(&picture);
            viewer->DrawTextOverlay(&dc, Slot, legendOnly, height, width, 1);
        }
        return picture;
    }

    // The texts written by hand in a font of the layout's face.
    QImage expected(int32_t width, int32_t height, int32_t fontHeight, const std::vector<Written>& texts,
                    bool printing = false, int32_t weight = 100)
    {
        QImage picture(width, height, QImage::Format_RGB32);
        picture.fill(Background);
        DeviceContext dc(&picture);
        const std::unique_ptr<GdiFont> font =
            CreateFont(fontHeight, 0, 0, 0, weight, 0, 0, 0, ANSI_CHARSET, OUT_DEFAULT_PRECIS, CLIP_DEFAULT_PRECIS,
                       static_cast<uint32_t>(FontQuality), DEFAULT_PITCH, "DejaVu Sans");
        const FontSelection selection(&dc, font.get());
        dc.State.BkMode = TRANSPARENT;
        dc.State.TextColor = RGB(0, 0, 0);
        for (int32_t n = 0; n < ShadowCopyCount(printing); ++n) {
            int32_t dx = 0;
            int32_t dy = 0;
            GetShadowOffset(n, dx, dy);
            for (const Written& w : texts) {
                dc.State.TextAlign = w.Align;
                TextOut(&dc, w.X + dx, w.Y + dy, w.Text);
            }
        }
        for (const Written& w : texts) {
            dc.State.TextAlign = w.Align;
            dc.State.TextColor = w.Colour;
            TextOut(&dc, w.X, w.Y, w.Text);
        }
        return picture;
    }

    // Height of a text in a font of the layout's face.
    int32_t textHeight(const std::string& text, int32_t fontHeight, int32_t weight = 100)
    {
        const std::unique_ptr<GdiFont> font =
            CreateFont(fontHeight, 0, 0, 0, weight, 0, 0, 0, ANSI_CHARSET, OUT_DEFAULT_PRECIS, CLIP_DEFAULT_PRECIS,
                       static_cast<uint32_t>(FontQuality), DEFAULT_PITCH, "DejaVu Sans");
        return viewer->TextHeightInFont(text, font.get());
    }
    int32_t textWidth(const std::string& text, int32_t fontHeight)
    {
        const std::unique_ptr<GdiFont> font =
            CreateFont(fontHeight, 0, 0, 0, 100, 0, 0, 0, ANSI_CHARSET, OUT_DEFAULT_PRECIS, CLIP_DEFAULT_PRECIS,
                       static_cast<uint32_t>(FontQuality), DEFAULT_PITCH, "DejaVu Sans");
        return viewer->TextWidthInFont(text, font.get());
    }

    static int32_t countColour(const QImage& picture, QColor colour, QRect area)
    {
        int32_t count = 0;
        area = area.intersected(picture.rect());
        for (int32_t y = area.top(); y <= area.bottom(); ++y)
            for (int32_t x = area.left(); x <= area.right(); ++x)
                count += picture.pixelColor(x, y) == colour ? 1 : 0;
        return count;
    }

    // The screen font: 9 points at 96 dots per inch.
    static constexpr int32_t ScreenFont = -12;
    ScopedGlobal<int32_t> dpi{ScreenPixelsPerInchY, 96};
    ScopedGlobal<uint32_t> textColour{colTextAnnotation, TextColour};
    ScopedGlobal<int32_t> legendLine{AnnotationLegendStartLine, 7};
    ScopedGlobal<int32_t> legendColumn{AnnotationLegendStartColumn, 4};
    ScopedGlobal<bool> legendColours{LegendAnnotationColor, false};
    ScopedGlobal<bool> onlyDifferent{PrintOnlyDifferentText, false};
};

} // namespace overlaytest

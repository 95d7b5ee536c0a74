#pragma once
// What the drawing tests share: a viewer window over a loaded 512 x 512
// series whose overlay font is 10 points at 96 dpi (13 pixels), the drawing
// settings at their shipped values (shadows on, smoothing off so that pixels
// can be counted), and a grey picture to draw on.

#include "AnnotationTestSupport.h"

#include "AnnotationRenderers.h"
#include "ControllerGlobals.h"
#include "DeviceContext.h"
#include "MouseToolState.h"
#include "OverlayLayout.h"
#include "SettingsGlobals.h"

#include <QColor>
#include <QImage>

#include <cstring>
#include <memory>

namespace drawingtest {

using viewertest::ScopedGlobal;

constexpr COLORREF MovingColour = 0xD7FF;
constexpr COLORREF AnnotationColour = 0x2FFFAD;
constexpr COLORREF ActiveControlsColour = 0x3C3CFF;
const QColor Grey(128, 128, 128);

// The viewer tests' own, so that a file using both names one function.
using coordstest::colourOf;

inline ColorSet screenColours()
{
    ColorSet set{};
    set[3] = MovingColour;
    set[4] = AnnotationColour;
    set[6] = 0xFFFFFF;
    set[8] = 0;
    set[10] = ActiveControlsColour;
    return set;
}

class DrawingFixture : public annotationtest::ViewerWithStore
{
protected:
    DrawingFixture()
    {
        loadSeries(1, 512, 512);
        auto layout = std::make_unique<OverlayLayout>();
        std::strcpy(layout->FontName, "DejaVu Sans");
        layout->FontSize = 10;
        change(1).ScreenOverlay = std::move(layout);
        viewer->CurrentImage = 1;
        tileSize(512, 512);
        picture = canvas(200, 200, Grey);
        open();
    }

    // A surface on the picture as the tile painter leaves it: transparent
    // text background.
    void open()
    {
        dc = std::make_unique<DeviceContext>(&picture);
        dc->State.BkMode = TRANSPARENT;
    }

    // The picture as drawn so far (the surface ends first).
    const QImage& drawn()
    {
        dc.reset();
        return picture;
    }

    // A fresh grey picture to draw on.
    void restart(int32_t w = 200, int32_t h = 200)
    {
        dc.reset();
        picture = canvas(w, h, Grey);
        open();
    }

    static int32_t count(const QImage& image, QColor colour, QRect area)
    {
        int32_t n = 0;
        for (int32_t y = area.top(); y <= area.bottom(); ++y)
            for (int32_t x = area.left(); x <= area.right(); ++x)
                n += image.valid(x, y) && image.pixelColor(x, y) == colour ? 1 : 0;
        return n;
    }

    QImage picture;
    std::unique_ptr<DeviceContext> dc;
    ScopedGlobal<int32_t> dpi{ScreenPixelsPerInchY, 96};
    ScopedGlobal<bool> shadows{AnnotationShadow, true};
    ScopedGlobal<bool> smoothing{AntiAliasedAnnotations, false};
    ScopedGlobal<bool> centres{ShowAnnotationCenter, false};
    ScopedGlobal<int32_t> pen{TFORM_MAIN::ActivePenWidth, 1};
    ScopedGlobal<int32_t> backMode{TFORM_MAIN::ActiveTextBackMode, TRANSPARENT};
    ScopedGlobal<ColorSet> colours{ActiveColorSet, screenColours()};
    ScopedGlobal<int32_t> weight{iAnnotationBoldType, 200};
    ScopedGlobal<int32_t> quality{FontQuality, 3};
    ScopedGlobal<int32_t> arrow{AnnoPfeilBreite, 3};
    ScopedGlobal<uint32_t> control{ControlColor, 0xFFFFFF};
    ScopedGlobal<uint32_t> controlTemp{ControlTempColor, 0xFF};
    ScopedGlobal<bool> mprShadow{MPRShadow, true};
    ScopedGlobal<bool> mprCross{MPRCross, false};
    ScopedGlobal<bool> mprCenter{MPRCenter, false};
    ScopedGlobal<bool> mprSplit{MPRSplitLines, false};
    ScopedGlobal<int32_t> mprPen{MPRPenSize, 1};
    ScopedGlobal<int32_t> mprPart{MprDrawPart, 3};
    ScopedGlobal<bool> hitTest{AnnotationHitTestMode, false};
    ScopedGlobal<bool> legend{AnnoLegend, false};
    ScopedGlobal<decltype(LastMeasurement)> last{LastMeasurement, decltype(LastMeasurement){}};
};

} // namespace drawingtest

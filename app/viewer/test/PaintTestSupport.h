#pragma once
// A viewer window over a store of its own whose images carry a display
// bitmap that the tests draw themselves, with the paint settings fixed, for
// the tile painter tests.

#include "CoordsTestSupport.h"
#include "GlobalMemory.h"
#include "SettingsGlobals.h"
#include "TDataMan.h"
#include "TFORM_MAIN.h"
#include "ViewerTestSupport.h"

#include <QImage>

#include <memory>
#include <vector>

namespace painttest {

using viewertest::ScopedGlobal;

// The settings of one paint, saved and given back.
struct PaintSettings
{
    ScopedGlobal<bool> subPixel{SubPixelGlaettung, false};
    ScopedGlobal<bool> cache{UseScrollCache, true};
    ScopedGlobal<bool> clip{ClipBox, false};
    ScopedGlobal<bool> snap{Setting100PercentPixelMapping, true};
    ScopedGlobal<bool> asym{FixAsymPixelSpacing, true};
    ScopedGlobal<bool> smooth24{Setting24BitSmooth, true};
    ScopedGlobal<bool> original24{Setting24BitOriginalImage, false};
    ScopedGlobal<int32_t> smallFast{SmoothSmallFast, 17};
    ScopedGlobal<int32_t> smallGood{SmoothSmallGood, 17};
    ScopedGlobal<int32_t> bigFast{SmoothBigFast, 0};
    ScopedGlobal<int32_t> bigGood{SmoothBigGood, 17};
    ScopedGlobal<bool> dots{ShowIODStatus, false};
    // Texts without antialiasing: a text drawn again over itself (the
    // overlays of a cache hit) leaves the same pixels.
    ScopedGlobal<int32_t> fontQuality{FontQuality, 3};
};

class PaintFixture : public coordstest::ViewerOverStore
{
protected:
    // A loaded series of `count` images, each with an object handle and an
    // 8-bit frame bitmap of width x height: a grey ramp from left to right
    // with a bright band in the top rows, so that direction and position
    // show in the picture.
    void makeImages(int32_t count, int32_t width, int32_t height, int32_t frames = 1)
    {
        loadSeries(count, width, height);
        for (int32_t i = 1; i <= count; ++i) {
            store.SetHDO(Slot, i, GlobalAlloc(0, 16), false);
            change(i).FrameCount = frames;
            store.GetControlStruct(Slot, i)->Width = width;
            store.GetControlStruct(Slot, i)->Height = height;
            for (int32_t f = 0; f < frames; ++f)
                fillBitmap(*store.GetLeadBitmap(Slot, i, f), width, height, f);
        }
    }

    static void fillBitmap(BITMAPHANDLE& bitmap, int32_t width, int32_t height, int32_t variant)
    {
        L_InitBitmap(&bitmap, sizeof(BITMAPHANDLE), width, height, 8);
        L_AllocateBitmap(&bitmap, 1);
        std::vector<uint8_t> row(static_cast<size_t>(width));
        for (int32_t r = 0; r < height; ++r) {
            for (int32_t x = 0; x < width; ++x) {
                int32_t v = width > 1 ? x * 200 / (width - 1) : 0;
                if (r >= height - height / 8)
                    v = 250;                       // band at the top of the picture
                row[static_cast<size_t>(x)] = static_cast<uint8_t>(variant == 0 ? v : 250 - v);
            }
            L_PutBitmapRow(&bitmap, row.data(), r, width);
        }
    }

    static QImage tile(int32_t width, int32_t height)
    {
        QImage image(width, height, QImage::Format_RGB32);
        image.fill(QColor(1, 2, 3));
        return image;
    }

    // Paints image `image` into the picture and gives it back.
    QImage paintInto(QImage picture, int32_t image, int32_t mode = 0)
    {
        {
            DeviceContext dc(&picture);
            viewer->ShowLeadREP(&dc, image, mode, 0);
        }
        return picture;
    }

    PaintSettings settings;
};

} // namespace painttest

#pragma once
// Helpers of the display-bitmap tests: a store of their own with the imaging
// library's entry points the rendering work is handed, display bitmaps with a
// known picture, and the picture a bitmap shows, painted into a QImage.

#include "DevodirTestSupport.h"
#include "DeviceContext.h"
#include "LeadBitmap.h"
#include "TApplication.h"
#include "TDataMan.h"
#include "ImagingEntries.h"
#include "WinGuiThread.h"

#include <QImage>
#include <QTransform>

#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>
#include <vector>

namespace rendertest {

inline TApplication& application()
{
    if (Application == nullptr) {
        if (std::getenv("QT_QPA_PLATFORM") == nullptr)
            ::setenv("QT_QPA_PLATFORM", "offscreen", 1);
        static int argc = 1;
        static char name[] = "app_render_tests";
        static char* argv[] = {name, nullptr};
        new TApplication(argc, argv);   // lives until the process ends, as the program's does
        AttachGuiThread();
    }
    return *Application;
}

// An 8-bit bitmap of width x height whose displayed pixel (x, y) holds the
// grey value (y * width + x) * 7 % 250 + 1: every pixel of a small bitmap
// different, so any misplaced pixel shows.
inline void fillPattern(BITMAPHANDLE& bitmap, int32_t width, int32_t height)
{
    L_InitBitmap(&bitmap, sizeof(BITMAPHANDLE), width, height, 8);
    L_AllocateBitmap(&bitmap, 1);
    for (int32_t y = 0; y < height; ++y)
        for (int32_t x = 0; x < width; ++x)
            bitmap.Data[size_t(height - 1 - y) * size_t(bitmap.BytesPerLine) + size_t(x)] =
                uint8_t((y * width + x) * 7 % 250 + 1);
}

// The displayed grey value at (x, y).
inline int displayed(const BITMAPHANDLE& bitmap, int32_t x, int32_t y)
{
    return bitmap.Data[size_t(bitmap.Height - 1 - y) * size_t(bitmap.BytesPerLine) + size_t(x) *
                                                                                        size_t(bitmap.BitsPerPixel / 8)];
}

// What the viewer shows of the bitmap: painted 1:1 onto a picture.
inline QImage painted(const BITMAPHANDLE& bitmap)
{
    QImage image(bitmap.Width, bitmap.Height, QImage::Format_RGB32);
    image.fill(Qt::magenta);
    DeviceContext dc(&image);
    RECT target{0, 0, bitmap.Width, bitmap.Height};
    EXPECT_EQ(LEAD_SUCCESS, L_PaintDC(&dc, &bitmap, nullptr, nullptr, &target, nullptr, SRCCOPY));
    return image;
}

// The reference operations on a painted picture.
inline QImage mirrorLeftRight(const QImage& image) { return image.mirrored(true, false); }
inline QImage mirrorTopBottom(const QImage& image) { return image.mirrored(false, true); }
inline QImage turnClockwise(const QImage& image)
{
    return image.transformed(QTransform().rotate(90)).convertToFormat(QImage::Format_RGB32);
}

// A store of its own in folders of its own, and the imaging library's entry
// points as the controller form hands them to the rendering work.
class StoreFixture : public ::testing::Test
{
protected:
    StoreFixture()
    {
        application();
        store.SetImagingEntries(&store_entries);
    }

    // A loaded series of `count` images, each with `frames` frames whose
    // bitmaps hold the pattern in file orientation (width x height), and
    // DisplayWidth x DisplayHeight = width x height.
    void loadSeries(int32_t slot, int32_t count, int32_t frames, int32_t width, int32_t height)
    {
        store.AllocSeries(slot, count);
        store.GetSerieBilder(slot)->ImageCount = count;
        for (int32_t i = 1; i <= count; ++i) {
            DataChange* change = store.GetDataChange(slot, i);
            change->FrameCount = frames;
            change->Columns = width;
            change->Rows = height;
            tagData* header = store.GetDataStruct(slot, i);
            header->DisplayWidth = width;
            header->DisplayHeight = height;
            store.GetControlStruct(slot, i)->BitDepth = 12;
            for (int32_t f = 0; f < frames; ++f)
                fillPattern(*store.GetLeadBitmap(slot, i, f), width, height);
        }
    }

    devodirtest::IsolatedEnvironment environment;
    TImagingEntries store_entries;
    // What the controller form's ImagingEntries hold for the work.
    TImagingEntries entries;
    TDataMan store;
};

} // namespace rendertest

#pragma once
// A viewer window over a store of its own whose images are read from real
// DICOM files through the real imaging library and loader (no controller
// form), for the tests of the display bitmaps and of loading images for
// display. The bitmaps the window builds are compared with what the library
// renders for the same frame directly. Also a single tile over a real file
// painted with its overlays, for the overlay tests.

#include "LeadBitmap.h"
#include "SettingsGlobals.h"
#include "TDataMan.h"
#include "TFORM_MAIN.h"
#include "TImage.h"
#include "ViewerTestSupport.h"
#include "ViewerWorld.h"

#include <dcmtk/dcmdata/dcdeftag.h>
#include <dcmtk/dcmdata/dcfilefo.h>
#include <dcmtk/dcmdata/dcuid.h>

#include <QImage>
#include <QTransform>

#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace bitmapstest {

class BitmapsFixture : public viewertest::RealFiles
{
protected:
    static constexpr int32_t Slot = 2;
    static constexpr int32_t TileSide = 512;

    BitmapsFixture()
    {
        viewer = std::make_unique<TFORM_MAIN>(nullptr, world.context(), 0, 0, 600, 600, 1, 0);
        viewer->SeriesSlot = Slot;
        viewer->PAN_TEMP_1->resize(TileSide, TileSide);
    }
    ~BitmapsFixture() override
    {
        viewer.reset();
        store.UnloadSeries(Slot);
    }

    // Reads image `image` of the test's series from the file (the series has
    // `count` images).
    void read(int32_t image, const std::string& path, int32_t count = 2)
    {
        if (!store.IsSeriesLoaded(Slot))
            allocate(Slot, count);
        ASSERT_EQ(world.loader->BildInSpeicher(path, false, Slot, image, false), 0);
        ASSERT_TRUE(IsRealHdo(store.PeekHDO(Slot, image))) << path;
    }

    DataChange& change(int32_t image) { return *store.GetDataChange(Slot, image); }
    BITMAPHANDLE& bitmap(int32_t image, int32_t frame) { return *store.GetLeadBitmap(Slot, image, frame); }
    tagData& header(int32_t image) { return *store.GetDataStruct(Slot, image); }
    tagCW& window(int32_t image) { return *store.GetCWStruct(Slot, image); }

    // The frame as the library renders it from the image's object with the
    // image's present window record (no window entry): file orientation.
    BITMAPHANDLE direct(int32_t image, int32_t frame)
    {
        tagCtrl ctrl = *store.GetControlStruct(Slot, image);
        ctrl.Frame = frame;
        tagCW cw = window(image);
        BITMAPHANDLE result;
        EXPECT_GE(world.entries.PV_DO2LEAD(store.GetHDO(Slot, image), &result, &ctrl, &cw), 0);
        return result;
    }

    std::unique_ptr<TFORM_MAIN> viewer;
};

// A viewer of one tile of width x height over the slot, with every overlay
// off, made with the context.
inline std::unique_ptr<TFORM_MAIN> viewerWithoutOverlays(int32_t slot, int32_t width, int32_t height,
                                                         ViewerContext context)
{
    auto viewer = std::make_unique<TFORM_MAIN>(nullptr, std::move(context), 0, 0, width, height, 1, 0);
    viewer->SeriesSlot = slot;
    viewer->OrientationLabelsOn = false;
    viewer->ScaleOn = false;
    viewer->OverlayTextOn = false;
    viewer->HistogramOn = false;
    viewer->SwitchButtonsOn = false;
    return viewer;
}

// A 512 x 512 viewer of one tile over slot 0 (one image), with every overlay
// off, light blue for the overlay colour, and the paint settings the overlay
// tests over real files fix. The viewer is made in SetUp, once the settings a
// test's own fixture adds are in place.
class RealFileTile : public viewertest::RealFiles
{
protected:
    static constexpr int32_t Slot = 0;

    void SetUp() override
    {
        allocate(Slot, 1);
        viewer = viewerWithoutOverlays(Slot, 512, 512, world.context());
        ScreenColorSet[6] = RGB(173, 216, 230);
        ScreenColorSet[0] = RGB(255, 255, 255);
        ScreenColorSet[8] = RGB(0, 0, 0);
    }
    ~RealFileTile() override { viewer.reset(); }

    // The tile's paint of image 1 into a picture of w x h.
    QImage paint(int32_t w, int32_t h)
    {
        QImage picture(w, h, QImage::Format_RGB32);
        picture.fill(QColor(1, 2, 3));
        {
            DeviceContext dc(&picture);
            viewer->ShowLeadREP(&dc, 1, 0);
        }
        return picture;
    }

    std::unique_ptr<TFORM_MAIN> viewer;
    viewertest::ScopedGlobal<bool> subPixel{SubPixelGlaettung, false};
    viewertest::ScopedGlobal<bool> asym{FixAsymPixelSpacing, true};
    viewertest::ScopedGlobal<int32_t> smallFast{SmoothSmallFast, 17};
    viewertest::ScopedGlobal<int32_t> smallGood{SmoothSmallGood, 17};
    viewertest::ScopedGlobal<int32_t> backMode{TextBackMode, 1};
    viewertest::ScopedGlobal<ColorSet> colours{ScreenColorSet, ScreenColorSet};
    viewertest::ScopedGlobal<ColorSet> active{ActiveColorSet, ActiveColorSet};
};

// The picture of an 8- or 24-bit display bitmap, top row first.
inline QImage pictureOf(const BITMAPHANDLE& bitmap)
{
    if (!bitmap.IsAllocated())
        return QImage();
    QImage picture(bitmap.Width, bitmap.Height, QImage::Format_RGB32);
    for (int32_t y = 0; y < bitmap.Height; ++y) {
        const uint8_t* row = bitmap.Data.data() + static_cast<size_t>(bitmap.Height - 1 - y) * bitmap.BytesPerLine;
        for (int32_t x = 0; x < bitmap.Width; ++x) {
            if (bitmap.BitsPerPixel == 8) {
                const RGBQUAD& c = bitmap.Palette[row[x]];
                picture.setPixel(x, y, qRgb(c.rgbRed, c.rgbGreen, c.rgbBlue));
            } else {
                const uint8_t* p = row + 3 * x;
                picture.setPixel(x, y, qRgb(p[2], p[1], p[0]));
            }
        }
    }
    return picture;
}

// The picture turned clockwise by a quarter turn, as the screen shows it.
inline QImage turnedClockwise(const QImage& picture)
{
    return picture.transformed(QTransform().rotate(90));
}

// The frame rendered from a copy of the image's bytes in a block of its own
// (nothing the library kept for the image can take part), with the image's
// present window record.
inline BITMAPHANDLE freshRender(const TImagingEntries& entries, TDataMan& store, int32_t slot, int32_t image,
                                int32_t frame)
{
    const HGLOBAL hdo = store.GetHDO(slot, image);
    const size_t size = GlobalSize(hdo);
    HGLOBAL copy = GlobalAlloc(GMEM_MOVEABLE, size);
    std::memcpy(GlobalLock(copy), GlobalLock(hdo), size);
    GlobalUnlock(copy);
    GlobalUnlock(hdo);
    tagCtrl ctrl = *store.GetControlStruct(slot, image);
    ctrl.Frame = frame;
    tagCW cw = *store.GetCWStruct(slot, image);
    BITMAPHANDLE result;
    EXPECT_GE(entries.PV_DO2LEAD(copy, &result, &ctrl, &cw), 0);
    entries.P_FreeOffisDataset(copy);
    GlobalFree(copy);
    return result;
}

inline bool samePixels(const BITMAPHANDLE& a, const BITMAPHANDLE& b)
{
    return a.IsAllocated() && b.IsAllocated() && a.Width == b.Width && a.Height == b.Height &&
           a.BitsPerPixel == b.BitsPerPixel && a.Data == b.Data;
}

// A file of 8-bit greyscale frames of columns x rows pixels with a fixed
// window, each frame's values given.
inline std::string writeFrames(const devodirtest::TempFolder& folder, const std::string& name, int32_t columns,
                               int32_t rows, const std::vector<std::vector<uint8_t>>& frames,
                               const char* modality = "MR")
{
    DcmFileFormat file;
    DcmDataset* d = file.getDataset();
    char uid[100];
    d->putAndInsertString(DCM_SOPClassUID, UID_MRImageStorage);
    d->putAndInsertString(DCM_SOPInstanceUID, dcmGenerateUniqueIdentifier(uid, SITE_INSTANCE_UID_ROOT));
    d->putAndInsertString(DCM_StudyInstanceUID, "1.2.826.0.1.3680043.2.1143.1");
    d->putAndInsertString(DCM_SeriesInstanceUID, "1.2.826.0.1.3680043.2.1143.2");
    d->putAndInsertString(DCM_Modality, modality);
    d->putAndInsertString(DCM_PatientName, "Test^Frames");
    d->putAndInsertUint16(DCM_Rows, static_cast<Uint16>(rows));
    d->putAndInsertUint16(DCM_Columns, static_cast<Uint16>(columns));
    d->putAndInsertString(DCM_NumberOfFrames, std::to_string(frames.size()).c_str());
    d->putAndInsertUint16(DCM_SamplesPerPixel, 1);
    d->putAndInsertString(DCM_PhotometricInterpretation, "MONOCHROME2");
    d->putAndInsertUint16(DCM_BitsAllocated, 8);
    d->putAndInsertUint16(DCM_BitsStored, 8);
    d->putAndInsertUint16(DCM_HighBit, 7);
    d->putAndInsertUint16(DCM_PixelRepresentation, 0);
    d->putAndInsertString(DCM_WindowCenter, "128");
    d->putAndInsertString(DCM_WindowWidth, "256");
    std::vector<uint8_t> pixels;
    for (const auto& frame : frames)
        pixels.insert(pixels.end(), frame.begin(), frame.end());
    if (pixels.size() % 2 != 0)
        pixels.push_back(0);
    d->putAndInsertUint8Array(DCM_PixelData, pixels.data(), static_cast<unsigned long>(pixels.size()));
    const std::string path = folder.file(name);
    EXPECT_TRUE(file.saveFile(path.c_str(), EXS_LittleEndianExplicit).good()) << path;
    return path;
}

// A frame of distinct values (each pixel value from its position and the
// frame's seed) so that any turn or mirror shows.
inline std::vector<uint8_t> distinctFrame(int32_t columns, int32_t rows, int32_t seed)
{
    std::vector<uint8_t> values(static_cast<size_t>(columns * rows));
    for (size_t i = 0; i < values.size(); ++i)
        values[i] = static_cast<uint8_t>((i * 13 + static_cast<size_t>(seed) * 7) % 251);
    return values;
}

} // namespace bitmapstest

// Slab pictures end to end: a generated CT series read through the real
// imaging library and painted into a tile, with only one slice holding a
// bright block; the slab flags of the series decide whether the neighbours'
// block shows in the tile, on the plain and on the sub-pixel paths.

#include "MprTestSupport.h"

#include "../../viewer/test/ViewerTestSupport.h"

#include "DeviceContext.h"
#include "ImageStoreRecords.h"
#include "MenuBandCommandCalls.h"
#include "PendingPainter.h"
#include "SettingsGlobals.h"
#include "TDataMan.h"
#include "TFORM_MAIN.h"
#include "TImage.h"
#include "TNEWTOPFORM_R.h"
#include "ViewerControllerCalls.h"

#include <QImage>

#include <cstdlib>
#include <string>

namespace {

using viewertest::ScopedGlobal;

constexpr int32_t SlabSlot = 5;
constexpr int32_t BlockSlice = 10;

// 30 slices of 64 x 48: soft tissue (0 HU) everywhere, and on slice 10 a
// block of bone (1000 HU) at rows 10..19, columns 20..29.
ctstudy::VolumeSpec blockVolume()
{
    ctstudy::VolumeSpec spec;
    spec.Count = 30;
    spec.Voxel = [](int32_t k, int32_t, int32_t row, int32_t column) -> uint16_t {
        const bool block = k == BlockSlice && row >= 10 && row < 20 && column >= 20 && column < 30;
        return block ? 2024 : 1024;
    };
    return spec;
}

class SlabPaint : public mprtest::MprForm
{
protected:
    SlabPaint()
    {
        viewer = std::make_unique<TFORM_MAIN>(nullptr, NewViewerContext(), 0, 0, 400, 300, 1, 0);
        viewer->OrientationLabelsOn = false;
        viewer->ScaleOn = false;
        viewer->OverlayTextOn = false;
        viewer->SwitchButtonsOn = false;
    }
    ~SlabPaint() override { viewer.reset(); }

    SerieBilder& record() { return *store.GetSerieBilder(SlabSlot); }

    // Image `image` painted into a tile of 64 x 48 times scale.
    QImage paint(int32_t image, int32_t scale)
    {
        viewer->PAN_TEMP_1->resize(64 * scale, 48 * scale);
        QImage picture(64 * scale, 48 * scale, QImage::Format_RGB32);
        picture.fill(QColor(1, 2, 3));
        {
            DeviceContext dc(&picture);
            viewer->ShowLeadREP(&dc, image, 0, 0);
        }
        return picture;
    }

    // The grey in the block's middle less the grey of the tissue beside it.
    static int blockContrast(const QImage& picture)
    {
        const double sx = picture.width() / 64.0;
        const double sy = picture.height() / 48.0;
        const int block = qGray(picture.pixel(int(25 * sx), int(15 * sy)));
        const int tissue = qGray(picture.pixel(int(45 * sx), int(35 * sy)));
        return block - tissue;
    }

    std::unique_ptr<TFORM_MAIN> viewer;
    ScopedGlobal<bool> subPixel{SubPixelGlaettung, false};
    ScopedGlobal<bool> cache{UseScrollCache, false};
    ScopedGlobal<bool> dots{ShowIODStatus, false};
    ScopedGlobal<bool> async{RedrawImagesAsynchrone, false};
};

TEST_F(SlabPaint, TheSlabFlagsDecideWhetherTheNeighboursBlockShows)
{
    ASSERT_TRUE(loadVolume(blockVolume(), SlabSlot));
    viewer->SeriesSlot = SlabSlot;

    struct Case {
        bool SerieBilder::*flag;   // null: the plain picture
        int32_t image;
        int32_t contrast;   // the block's least contrast; 0: no block
    };
    const Case cases[] = {
        {nullptr, 30, 0},
        {nullptr, BlockSlice, 100},
        {&SerieBilder::MprVariant1, 30, 100},   // maximum of 5..30
        {&SerieBilder::MprVariant1, 3, 100},    // maximum of 1..28
        {&SerieBilder::MprVariant2, 3, 0},      // minimum
        {&SerieBilder::MprVariant2, BlockSlice, 0},
        {&SerieBilder::MprVariant3, 20, 0},     // mean of 15..25
        {&SerieBilder::MprVariant3, 12, 8},     // mean of 7..17: a faint block
    };
    for (const bool sub : {false, true}) {
        SubPixelGlaettung = sub;
        for (const int32_t scale : {1, 2}) {
            for (const Case& c : cases) {
                record().MprVariant1 = record().MprVariant2 = record().MprVariant3 = record().MprVariant4 = false;
                if (c.flag != nullptr)
                    record().*c.flag = true;
                const int contrast = blockContrast(paint(c.image, scale));
                const std::string where = "image " + std::to_string(c.image) + ", variant " +
                                          std::to_string(SlabVariant(&record())) + ", sub-pixel " +
                                          std::to_string(sub) + ", scale " + std::to_string(scale);
                if (c.contrast > 0)
                    EXPECT_GT(contrast, c.contrast) << where;
                else
                    EXPECT_LE(std::abs(contrast), 2) << where;
            }
        }
    }

    // Where the sub-pixel paths paint 24-bit copies, the slab picture is the
    // one converted: the display bitmaps stay 8 bits and so stay in the slab.
    ScopedGlobal<bool> original24{Setting24BitOriginalImage, true};
    SubPixelGlaettung = true;
    record().MprVariant3 = false;
    record().MprVariant1 = true;
    for (const int32_t scale : {1, 2}) {
        EXPECT_GT(blockContrast(paint(30, scale)), 100) << "scale " << scale;
        EXPECT_GT(blockContrast(paint(3, scale)), 100) << "scale " << scale;
    }
    for (const int32_t image : {3, BlockSlice, 30})
        EXPECT_EQ(store.GetLeadBitmap(SlabSlot, image, 0)->BitsPerPixel, 8) << image;
}

TEST_F(SlabPaint, TheBandsSlabButtonsSwitchTheTileBetweenPlainAndSlabPictures)
{
    ASSERT_TRUE(loadVolume(blockVolume(), SlabSlot));
    viewer->SeriesSlot = SlabSlot;
    TNEWTOPFORM_R band(nullptr, MenuBandCommandCalls(form->Context.Viewers, form->Context.Store));
    int32_t repaints = 0;
    MenuBandCommandCalls& c = band.Commands;
    c.ActiveViewport = [this] { return viewer.get(); };
    c.ViewerShown = [](TFORM_MAIN*) { return true; };
    c.RequestAllImages = [](TFORM_MAIN*) {};
    c.RepaintTiles = [&repaints](TFORM_MAIN*) { ++repaints; };
    c.IsSeriesLoaded = [this](int32_t s) { return store.HasSerieBilder(s) != nullptr; };
    c.SeriesRecord = [this](int32_t s) { return store.HasSerieBilder(s); };

    // Image 3 holds no block; the maximum (1140) and the mean (1170) of its
    // slab do, the minimum (1150) does not.
    EXPECT_LE(std::abs(blockContrast(paint(3, 2))), 2);
    band.SpeedButton98Click(&band);
    EXPECT_GT(blockContrast(paint(3, 2)), 100) << "maximum";
    band.SpeedButton99Click(&band);
    EXPECT_LE(std::abs(blockContrast(paint(3, 2))), 2) << "minimum";
    band.SpeedButton100Click(&band);
    EXPECT_GT(blockContrast(paint(8, 2)), 8) << "mean";
    band.SpeedButton100Click(&band);
    EXPECT_LE(std::abs(blockContrast(paint(8, 2))), 2) << "plain again";
    EXPECT_EQ(repaints, 4);
}

} // namespace

// The tile paint of real images against the pictures the paint gave before
// its paths were made fast: python3-pydicom's CT and MR files and slices of
// the demo study, on the plain and the sub-pixel path, with and without the
// smoothing filter, in a wide tile (the sub-pixel path then blackens the
// columns beside the image) and in a tall one. Every pixel may differ by one
// grey level at most.
//
// The reference pictures live in paint_references/ beside this file. To make
// them anew from a build whose pictures are known good, run the tests with
// DEVODIR_WRITE_PAINT_REFERENCES set to a folder: each case then writes its
// picture there and passes.

#include "BitmapsTestSupport.h"

#include "DemoStudy.h"
#include "SettingsGlobals.h"
#include "TFORM_MAIN.h"
#include "ViewerTestSupport.h"

#include <QImage>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <string>

namespace {

using viewertest::ScopedGlobal;

struct PathCase {
    const char* name;
    const char* file;     // a pydicom file, or "demo:<n>" for file n of the demo study
    bool subPixel;
    int32_t filter;
    int32_t w, h;
};

std::filesystem::path referenceFolder()
{
    return devodirtest::dataFolder() / ".." / "app" / "viewer" / "test" / "paint_references";
}

class PaintPathReferences : public viewertest::RealFiles, public ::testing::WithParamInterface<PathCase>
{
protected:
    static constexpr int32_t Slot = 0;

    PaintPathReferences() { allocate(Slot, 1); }
    ~PaintPathReferences() override { viewer.reset(); }

    std::string fileOf(const PathCase& c)
    {
        const std::string file = c.file;
        if (file.rfind("demo:", 0) != 0)
            return devodirtest::pydicomFile(file).string();
        const int32_t n = std::stoi(file.substr(5));
        const std::string path = (std::filesystem::path(folder.path()) / ctstudy::DemoFileName(n)).string();
        std::string error;
        EXPECT_TRUE(ctstudy::WriteCtSliceFile(path, ctstudy::DemoSlice(n), error)) << error;
        return path;
    }

    std::unique_ptr<TFORM_MAIN> viewer;
    ScopedGlobal<bool> subPixel{SubPixelGlaettung, false};
    ScopedGlobal<bool> smooth24{Setting24BitSmooth, true};
    ScopedGlobal<bool> original24{Setting24BitOriginalImage, false};
    ScopedGlobal<bool> cache{UseScrollCache, true};
    ScopedGlobal<bool> asym{FixAsymPixelSpacing, true};
    ScopedGlobal<int32_t> smallFast{SmoothSmallFast, 17};
    ScopedGlobal<int32_t> smallGood{SmoothSmallGood, 17};
    ScopedGlobal<int32_t> bigFast{SmoothBigFast, 17};
    ScopedGlobal<int32_t> bigGood{SmoothBigGood, 17};
};

TEST_P(PaintPathReferences, TileEqualsThePictureOfTheEarlierPaintWithinOneGreyLevel)
{
    const PathCase& c = GetParam();
    ASSERT_TRUE(useRealLibrary());
    SubPixelGlaettung = c.subPixel;
    SmoothSmallFast = SmoothSmallGood = SmoothBigFast = SmoothBigGood = c.filter;
    ASSERT_EQ(world.loader->BildInSpeicher(fileOf(c), false, Slot, 1, false), 0);
    viewer = bitmapstest::viewerWithoutOverlays(Slot, c.w, c.h, world.context());

    // Painted twice, the second time over a kept bitmap and the paint's
    // buffers of the first: both must show the reference.
    for (int32_t round = 0; round < 2; ++round) {
        QImage picture(c.w, c.h, QImage::Format_RGB32);
        picture.fill(QColor(1, 2, 3));
        {
            DeviceContext dc(&picture);
            viewer->ShowLeadREP(&dc, 1, 0);
        }
        ASSERT_EQ(viewer->LastPaintOutcome, TFORM_MAIN::PaintOutcome::Painted);
        viewer->FreePaintDC();
        const std::string name = std::string(c.name) + ".png";
        if (const char* out = std::getenv("DEVODIR_WRITE_PAINT_REFERENCES"); out != nullptr && *out != '\0') {
            ASSERT_TRUE(picture.save(QString::fromStdString((std::filesystem::path(out) / name).string())));
            return;
        }
        QImage reference(QString::fromStdString((referenceFolder() / name).string()));
        ASSERT_FALSE(reference.isNull()) << "no reference picture " << name;
        reference = reference.convertToFormat(QImage::Format_RGB32);
        ASSERT_EQ(reference.size(), picture.size());
        int32_t worst = 0;
        int32_t differing = 0;
        for (int32_t y = 0; y < c.h; ++y) {
            for (int32_t x = 0; x < c.w; ++x) {
                const QRgb a = picture.pixel(x, y);
                const QRgb b = reference.pixel(x, y);
                const int32_t d = std::max({std::abs(qRed(a) - qRed(b)), std::abs(qGreen(a) - qGreen(b)),
                                            std::abs(qBlue(a) - qBlue(b))});
                worst = std::max(worst, d);
                differing += d != 0 ? 1 : 0;
            }
        }
        EXPECT_LE(worst, 1) << c.name << " round " << round << ": " << differing << " pixels differ";
    }
}

INSTANTIATE_TEST_SUITE_P(
    Paint, PaintPathReferences,
    ::testing::Values(PathCase{"CtPlainBilinear", "CT_small.dcm", false, 17, 240, 160},
                      PathCase{"CtSubPixelBilinear", "CT_small.dcm", true, 17, 240, 160},
                      PathCase{"CtPlainNone", "CT_small.dcm", false, 0, 240, 160},
                      PathCase{"CtSubPixelNone", "CT_small.dcm", true, 0, 240, 160},
                      PathCase{"CtSubPixelBicubic", "CT_small.dcm", true, 4, 240, 160},
                      PathCase{"CtSubPixelBilinearTall", "CT_small.dcm", true, 17, 150, 220},
                      PathCase{"MrPlainBilinear", "MR_small.dcm", false, 17, 240, 160},
                      PathCase{"MrSubPixelBilinear", "MR_small.dcm", true, 17, 240, 160},
                      PathCase{"MrSubPixelNone", "MR_small.dcm", true, 0, 240, 160},
                      PathCase{"DemoAxialPlainBilinear", "demo:20", false, 17, 240, 160},
                      PathCase{"DemoAxialSubPixelBilinear", "demo:20", true, 17, 240, 160},
                      PathCase{"DemoAxialSubPixelNone", "demo:20", true, 0, 240, 160},
                      PathCase{"DemoTopogramSubPixelBilinear", "demo:1", true, 17, 150, 220},
                      PathCase{"DemoCoronalSubPixelBilinear", "demo:100", true, 17, 240, 160}),
    [](const ::testing::TestParamInfo<PathCase>& info) { return std::string(info.param.name); });

} // namespace

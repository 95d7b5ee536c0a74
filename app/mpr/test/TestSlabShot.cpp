// The maximum slab of the demo study's lung series in a viewer window on an X
// server (Xvfb), saved for review as screenshots/slab-maximum-demo.png in the
// build folder. The nodule in the right lung lies on images 10 to 12 only;
// the maximum of image 3 (images 1 to 28) shows it, that of image 40 (images
// 15 to 40) does not.

#include "../../shell/test/loading/ReadingTestSupport.h"
#include "../../viewer/test/ViewerTestSupport.h"

#include "DemoStudy.h"
#include "DevodirTestSupport.h"
#include "ImageStoreRecords.h"
#include "SettingsGlobals.h"
#include "TElScrollBar.h"
#include "TFORM_MAIN.h"
#include "TImage.h"
#include "TNEWDATAFORM.h"
#include "ViewerControllerCalls.h"

#include <QGuiApplication>
#include <QImage>
#include <QPixmap>
#include <QScreen>
#include <QWidget>

#include <algorithm>
#include <iostream>
#include <filesystem>
#include <string>

namespace {

using viewertest::ScopedGlobal;

constexpr int32_t LungSlot = 3;

// The grey of the tile at a point of the patient (mm, x and y of the axial
// plane), averaged over 3 x 3 pixels.
int slabShotGrey(const QImage& tile, double x, double y)
{
    const double column = (x + 200) / ctstudy::DemoPixelSpacing;
    const double row = (y + 200) / ctstudy::DemoPixelSpacing;
    const int cx = int(column * tile.width() / ctstudy::DemoImageSize);
    const int cy = int(row * tile.height() / ctstudy::DemoImageSize);
    int sum = 0;
    for (int dy = -1; dy <= 1; ++dy)
        for (int dx = -1; dx <= 1; ++dx)
            sum += qGray(tile.pixel(std::clamp(cx + dx, 0, tile.width() - 1), std::clamp(cy + dy, 0, tile.height() - 1)));
    return sum / 9;
}

class SlabShotChild : public readingtest::ReadingForm
{
protected:
    SlabShotChild() : ReadingForm(viewertest::FixtureContext::Own) {}

    ScopedGlobal<bool> cache{UseScrollCache, false};
    ScopedGlobal<bool> dots{ShowIODStatus, false};
    ScopedGlobal<bool> async{RedrawImagesAsynchrone, false};
};

// Runs in the child only, on the X server the parent started.
TEST_F(SlabShotChild, DISABLED_MaximumOfTheLungSeries)
{
    const char* out = std::getenv("DEVODIR_SLAB_SHOT_OUT");
    ASSERT_NE(out, nullptr) << "runs as the child of SlabScreen.MaximumOfTheDemoLungSeriesUnderXvfb";
    ASSERT_TRUE(useRealLibrary());
    std::string error;
    ASSERT_TRUE(ctstudy::WriteDemoStudy(folder.path() + "/demo", error)) << error;
    allocate(LungSlot, ctstudy::DemoSlicesPerSeries);
    int32_t k = 0;
    for (int32_t n = 1; n <= ctstudy::DemoFileCount; ++n) {
        if (ctstudy::DemoSeriesOfFile(n) != 3)
            continue;
        const std::string path = folder.path() + "/demo/" + ctstudy::DemoFileName(n);
        ASSERT_EQ(form->Loader->BildInSpeicher(path, false, LungSlot, ++k, false), 0) << path;
    }
    ASSERT_EQ(k, ctstudy::DemoSlicesPerSeries);

    QWidget frame;
    frame.setGeometry(0, 0, 1280, 1024);
    frame.show();
    auto* viewer = new TFORM_MAIN(&frame, NewViewerContext(), 0, 0, 1000, 1000, 1, 1);
    viewer->SwitchButtonsOn = false;
    viewer->Show();
    viewer->SeriesSlot = LungSlot;
    viewer->UpdateScrollRange();
    const auto tileAt = [viewer](int32_t image) {
        viewer->ScrollBar1->SetPosition(image - 1);
        viewer->RepaintTiles(0, true);
        QCoreApplication::processEvents();
        return viewer->FindTile(1)->Picture();
    };
    // The nodule (x -80, y -20) against the lung 15 mm beside it.
    const auto noduleContrast = [](const QImage& tile) {
        return slabShotGrey(tile, -80, -20) - slabShotGrey(tile, -80, -40);
    };
    EXPECT_LT(noduleContrast(tileAt(30)), 30) << "the plain image 30 shows no nodule";
    EXPECT_GE(noduleContrast(tileAt(11)), 100) << "the plain image 11 shows the nodule";

    store.GetSerieBilder(LungSlot)->MprVariant1 = true;
    EXPECT_LT(noduleContrast(tileAt(40)), 30) << "the maximum of images 15 to 40";
    // Images 38 to 40 lie below the lungs: every slab that reaches them
    // (image 13 on) shows soft tissue over the whole lung, the nodule
    // included, so the nodule stands out on the slabs that end above them.
    const int contrast30 = noduleContrast(tileAt(30));
    std::cout << "nodule contrast of the maximum of image 30: " << contrast30 << std::endl;
    EXPECT_GE(noduleContrast(tileAt(3)), 100) << "the maximum of images 1 to 28";
    EXPECT_GE(noduleContrast(tileAt(12)), 100) << "the maximum of images 1 to 37";

    ASSERT_TRUE(devodirtest::WaitUntilOnScreen());
    const QImage shot = devodirtest::GrabScreen();
    EXPECT_TRUE(shot.save(QString::fromStdString(out), "PNG"));
    const QPoint origin = viewer->FindTile(1)->mapToGlobal(QPoint(0, 0));
    const QImage grabbed = shot.copy(QRect(origin, viewer->FindTile(1)->size()));
    EXPECT_GE(noduleContrast(grabbed), 100) << "on the grab";
}

TEST(SlabScreen, MaximumOfTheDemoLungSeriesUnderXvfb)
{
    ASSERT_TRUE(devodirtest::SetupXvfb());
    const viewertest::ShotRun run = viewertest::runShotChild(
        "DEVODIR_SLAB_SHOT_OUT", "slab-maximum-demo.png", "SlabShotChild.DISABLED_MaximumOfTheLungSeries", "1280x1024");
    EXPECT_EQ(run.status, 0) << run.log;
    EXPECT_TRUE(std::filesystem::exists(run.shot)) << run.log;
}

} // namespace

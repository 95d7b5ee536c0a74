// A viewer window paints from the context it is made with alone: a store of
// its own holding a real CT image read by the imaging library, the library's
// entries and a paint scratch of its own, with no controller form. The fit
// lands in the window's own scratch, and a window made without a context
// paints nothing.

#include "../../render/test/RenderTestSupport.h"
#include "BitmapsTestSupport.h"

#include "DeviceContext.h"
#include "GlobalMemory.h"
#include "ImagingEntries.h"
#include "LeadBitmap.h"
#include "TDataMan.h"
#include "TFORM_MAIN.h"
#include "ViewerContext.h"
#include "ViewerControllerCalls.h"

#include <QImage>

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>

namespace
{

class ViewerContextPaint : public ::testing::Test
{
protected:
    static constexpr int32_t Slot = 0;

    ViewerContextPaint()
    {
        rendertest::application();
        store.SetImagingEntries(&entries);
    }
    ~ViewerContextPaint() override
    {
        // The library's objects go back to it while its table is filled.
        store.UnloadSeries(Slot);
        store.SetImagingEntries(nullptr);
    }

    // The file as the program holds it (its bytes in a block of their own)
    // as image 1 of the slot, with its header and its frame's bitmap as the
    // library makes them.
    void readImage(const std::string& path)
    {
        ASSERT_TRUE(store.AllocSeries(Slot, 1));
        store.GetSerieBilder(Slot)->ImageCount = 1;
        const std::string bytes = devodirtest::readFile(path);
        ASSERT_FALSE(bytes.empty()) << path;
        HGLOBAL hdo = GlobalAlloc(GMEM_MOVEABLE, bytes.size());
        std::memcpy(GlobalLock(hdo), bytes.data(), bytes.size());
        GlobalUnlock(hdo);
        store.SetHDO(Slot, 1, hdo, true);
        tagData* header = store.GetDataStruct(Slot, 1);
        ASSERT_GE(entries.P_GetDOHeaderInfoEx(hdo, header, 0), 0);
        ASSERT_GT(header->DisplayWidth, 0);
        DataChange* change = store.GetDataChange(Slot, 1);
        change->FrameCount = 1;
        change->Columns = header->DisplayWidth;
        change->Rows = header->DisplayHeight;
        ASSERT_GE(entries.PV_DO2LEAD(hdo, store.GetLeadBitmap(Slot, 1, 0), store.GetControlStruct(Slot, 1),
                                     store.GetCWStruct(Slot, 1)),
                  0);
        ASSERT_TRUE(store.GetLeadBitmap(Slot, 1, 0)->IsAllocated());
    }

    static std::unique_ptr<TFORM_MAIN> viewer(const ViewerContext& context, int32_t width, int32_t height)
    {
        return bitmapstest::viewerWithoutOverlays(Slot, width, height, context);
    }

    ViewerContext context(ViewerPaintScratch& scratch)
    {
        ViewerContext made;
        made.Store = &store;
        made.Imaging = &entries;
        made.Scratch = &scratch;
        return made;
    }

    static QImage paint(TFORM_MAIN& window, int32_t width, int32_t height)
    {
        QImage picture(width, height, QImage::Format_RGB32);
        picture.fill(QColor(1, 2, 3));
        DeviceContext dc(&picture);
        window.ShowLeadREP(&dc, 1, 0);
        return picture;
    }

    devodirtest::IsolatedEnvironment environment;
    TImagingEntries entries;
    TDataMan store;
};

TEST_F(ViewerContextPaint, AWindowPaintsARealImageIntoItsOwnScratchWithoutAControllerForm)
{
    ASSERT_EQ(ViewerController(), nullptr) << "the test needs no controller form";
    void* module = readingtest::ImagingModule();
    ASSERT_NE(module, nullptr) << "libZirivavV.so not beside the program";
    ResolveImagingEntries(entries, module, nullptr);
    readImage(devodirtest::pydicomFile("CT_small.dcm").string());

    // Two windows with scratches of their own: each fit lands in its own.
    ViewerPaintScratch wideScratch;
    ViewerPaintScratch tallScratch;
    auto wide = viewer(context(wideScratch), 300, 200);
    auto tall = viewer(context(tallScratch), 200, 300);
    const QImage widePicture = paint(*wide, 300, 200);
    ASSERT_EQ(wide->LastPaintOutcome, TFORM_MAIN::PaintOutcome::Painted);
    // The 128 x 128 image fitted into the middle of the wide tile.
    EXPECT_EQ(wideScratch.PaintRect, (RECT{50, 0, 250, 200}));
    EXPECT_EQ(tallScratch.PaintRect, (RECT{}));
    paint(*tall, 200, 300);
    ASSERT_EQ(tall->LastPaintOutcome, TFORM_MAIN::PaintOutcome::Painted);
    EXPECT_EQ(tallScratch.PaintRect, (RECT{0, 50, 200, 250}));
    EXPECT_EQ(wideScratch.PaintRect, (RECT{50, 0, 250, 200}));

    // The picture: the image inside the rectangle (not a flat field), the
    // black viewport background beside it.
    EXPECT_NE(widePicture.pixel(150, 100), widePicture.pixel(60, 10));
    EXPECT_EQ(widePicture.pixel(20, 100), QColor(Qt::black).rgb());
    EXPECT_EQ(widePicture.pixel(280, 100), QColor(Qt::black).rgb());
}

TEST_F(ViewerContextPaint, AWindowMadeWithoutAContextPaintsNothing)
{
    ResolveImagingEntries(entries, readingtest::ImagingModule(), nullptr);
    readImage(devodirtest::pydicomFile("CT_small.dcm").string());
    auto window = viewer(ViewerContext{}, 300, 200);
    const QImage picture = paint(*window, 300, 200);
    EXPECT_EQ(window->LastPaintOutcome, TFORM_MAIN::PaintOutcome::Nothing);
    EXPECT_EQ(picture.pixel(150, 100), QColor(1, 2, 3).rgb());
}

} // namespace

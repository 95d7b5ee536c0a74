// The calls a viewer window's members make upward (ViewerUpCalls), as the
// program sets them: the controller form while it exists, the density window
// and the print window.

#include "TestShellSupport.h"
#include "ViewportDrops.h"

#include "LayerHooks.h"
#include "TDataMan.h"
#include "TDensityForm.h"
#include "TFORM_MAIN.h"
#include "TImagePrinter.h"
#include "TTimer.h"
#include "ViewerControllerCalls.h"

#include <gtest/gtest.h>

#include <QLabel>

#include <memory>
#include <vector>

using namespace shelltest;

namespace {

class ViewerHooksTest : public ::testing::Test
{
protected:
    IsolatedEnvironment environment;
};

TEST_F(ViewerHooksTest, AViewerReachesTheControllerFormOnlyWhileItExists)
{
    std::shared_ptr<IViewerImageLoading> loader;
    TDataMan store;
    {
        RecordingController controller;
        TNEWDATAFORM& form = *controller.form;
        form.Context.Store = &store;
        IViewerController* reached = ViewerController();
        ASSERT_NE(reached, nullptr);

        // A new window's context is the form's: its store, entries, paint
        // scratch (shared by every window) and text-overlay layouts.
        const ViewerContext context = NewViewerContext();
        EXPECT_EQ(context.Store, &store);
        EXPECT_EQ(context.Imaging, &form.ImagingEntries);
        EXPECT_EQ(context.Scratch, &form.PaintScratch);
        EXPECT_EQ(context.OverlayLayouts, &form.OverlayLayouts());
        ASSERT_NE(context.Loader, nullptr);
        loader = context.Loader;

        // The form's own calls, when it has them; false leaves the viewer
        // to its own way.
        form.ProcessMessagesCall = nullptr;
        EXPECT_FALSE(reached->ProcessMessages());
        int pumped = 0;
        form.ProcessMessagesCall = [&pumped] { ++pumped; };
        EXPECT_TRUE(reached->ProcessMessages());
        EXPECT_EQ(pumped, 1);

        std::vector<TFORM_MAIN*> viewers;
        form.PrintPageViewersCall = nullptr;
        EXPECT_FALSE(reached->PrintPageViewers(true, viewers));
        bool askedActiveOnly = false;
        form.PrintPageViewersCall = [&askedActiveOnly](bool activeOnly) {
            askedActiveOnly = activeOnly;
            return std::vector<TFORM_MAIN*>{nullptr, nullptr};
        };
        EXPECT_TRUE(reached->PrintPageViewers(true, viewers));
        EXPECT_TRUE(askedActiveOnly);
        EXPECT_EQ(viewers.size(), 2u);

        // An offline series starts the form's timer with the series as tag.
        ASSERT_TRUE(form.MakeOfflineTimer);
        EXPECT_TRUE(context.Loader->StartMakeOfflineTimer(7));
        EXPECT_EQ(form.MakeOfflineTimer->Tag, 7);
        EXPECT_TRUE(form.MakeOfflineTimer->Enabled());
        form.MakeOfflineTimer->SetEnabled(false);

        TFORM_MAIN source(nullptr, NewViewerContext(), 0, 0, 100, 100, 1, 1);
        reached->SetViewportDrag(&source, nullptr);
        EXPECT_EQ(form.Drops->DragSourceViewer, &source);
        EXPECT_EQ(form.Drops->DragWindowInUse, nullptr);
        form.Drops->DragSourceViewer = nullptr;
    }
    EXPECT_EQ(NEWDATAFORM, nullptr);
    EXPECT_EQ(ViewerController(), nullptr);
    // Without the form a new window is made with an empty context, and a
    // window made before keeps a loader that does nothing.
    const ViewerContext empty = NewViewerContext();
    EXPECT_EQ(empty.Store, nullptr);
    EXPECT_EQ(empty.Imaging, nullptr);
    EXPECT_EQ(empty.Scratch, nullptr);
    EXPECT_EQ(empty.Loader, nullptr);
    EXPECT_FALSE(loader->StartMakeOfflineTimer(7));
    EXPECT_EQ(loader->BildInSpeicher("missing.dcm", false, 0, 1, true), 0);
}

// The windows above the viewer ask the controller form for its selected
// viewport and its imaging library through the viewer; without the form
// there is neither.
TEST_F(ViewerHooksTest, TheSelectedViewportAndImagingLibraryAreTheControllerFormsWhileItExists)
{
    TFORM_MAIN page(nullptr, NewViewerContext(), 0, 0, 100, 100, 1, 1);
    {
        RecordingController controller;
        TNEWDATAFORM& form = *controller.form;
        form.PrintPageViewersCall = [&page](bool) { return std::vector<TFORM_MAIN*>{&page}; };
        EXPECT_EQ(ControllerActiveViewport(), nullptr);
        page.Selected = true;
        EXPECT_EQ(ControllerActiveViewport(), &page);
        EXPECT_EQ(ControllerActiveViewport(), form.ViewerGrid->GetActiveViewport());
        form.PrintPageViewersCall = nullptr;
        EXPECT_EQ(ControllerImagingEntries(), &form.ImagingEntries);
    }
    EXPECT_EQ(ControllerActiveViewport(), nullptr);
    EXPECT_EQ(ControllerImagingEntries(), nullptr);
}

TEST_F(ViewerHooksTest, TheDensityWindowShowsAViewersReadOutWhileItIsShown)
{
    RecordingController controller;
    TDensityForm density(nullptr);
    TDensityForm* const saved = DensityForm;
    DensityForm = &density;
    TFORM_MAIN viewer(nullptr, NewViewerContext(), 0, 0, 200, 200, 1, 1);
    ASSERT_NE(viewer.PAN_TEMP_1, nullptr);

    density.labViewportX->setText("n/a");
    viewer.UpdateDensityReadout(viewer.PAN_TEMP_1, 10, 20);
    EXPECT_EQ(density.labViewportX->text(), "n/a"); // hidden: nothing read

    density.Show();
    ASSERT_TRUE(ViewerUpCalls.DensityWindowShown && ViewerUpCalls.DensityWindowShown());
    // No image in the tile: the point without a pixel or a density, shown
    // as a dash, not as -1, which reads as a density of -1 HU.
    viewer.UpdateDensityReadout(viewer.PAN_TEMP_1, 10, 20);
    const QString none = QString::fromUtf8("\xe2\x80\x93");
    EXPECT_EQ(density.labViewportX->text(), "10");
    EXPECT_EQ(density.labViewportY->text(), "20");
    EXPECT_EQ(density.labBitmapX->text(), none);
    EXPECT_EQ(density.labBitmapY->text(), none);
    EXPECT_EQ(density.labDensity->text(), none);
    density.Hide();
    DensityForm = saved;
}

TEST_F(ViewerHooksTest, WithoutAPrintWindowTheViewersPrintNoPagesAndKeepTheirTexts)
{
    SetLayerHooks();
    TImagePrinter* const saved = ImagePrinter;
    ImagePrinter = nullptr;
    ASSERT_TRUE(ViewerUpCalls.PrintTemplateLayout && ViewerUpCalls.ShownPrintPageViewers);
    EXPECT_FALSE(ViewerUpCalls.PrintTemplateLayout());
    EXPECT_TRUE(ViewerUpCalls.ShownPrintPageViewers().empty());
    ImagePrinter = saved;
}

} // namespace

// The 3D cursor and the localiser partner: a point pressed in one window
// moves the other windows to their images through that point and marks it
// there; a localiser window follows the selected one into its frame of
// reference. Real series with exact geometry, real windows and mouse events.
// Also the halo strokes the mark is drawn with.

#include "SyncTestSupport.h"

#include "DeviceContext.h"
#include "MouseToolState.h"
#include "QVAnnotationPointList.h"
#include "TItemData.h"

#include <QImage>

#include <cmath>
#include <memory>
#include <tuple>

namespace {

using synctest::AxialPlanes;
using synctest::Planes;
using synctest::SyncFixture;
using viewertest::ScopedGlobal;

constexpr COLORREF MarkColour = RGB(0, 255, 0);

// Axial slices 64 x 64 of 1 mm at z = 0 .. 29 (slot 0), sagittal slices
// 64 (along y) x 30 (down from z = 29) at x = 0 .. 63 (slot 2), and axial
// slices of another study (slot 4); each in its own window, tiles of 256
// pixels (4 tile pixels per image pixel).
class Cursor3D : public SyncFixture
{
protected:
    void SetUp() override
    {
        Planes axial = AxialPlanes(0, 1);
        axial.Columns = axial.Rows = 64;
        readPlanes(0, 30, axial);
        Planes sagittal;
        sagittal.At = [](int32_t k) { return std::array<double, 3>{double(k - 1), 0.0, 29.0}; };
        sagittal.Orientation = {0, 1, 0, 0, 0, -1};
        sagittal.Columns = 64;
        sagittal.Rows = 30;
        readPlanes(2, 64, sagittal);
        Planes other = AxialPlanes(0, 1);
        other.Study = "1.2.826.0.1.3680043.2.1143.91";
        other.Frame = "1.2.826.0.1.3680043.2.1143.91.1";
        readPlanes(4, 5, other);

        a = placeViewer(0, 0, 0);
        v = placeViewer(1, 2, 320);
        w = placeViewer(2, 4, 640);
        a->ScrollBar1->SetPosition(10);   // z = 10
        a->RepaintTiles(0, true);
        w->ScrollBar1->SetPosition(2);
        w->RepaintTiles(0, true);
        for (int32_t k = 1; k <= 5; ++k) {
            DataChange& c = *store.GetDataChange(4, k);
            c.CursorMarkShown = true;
            c.CursorMarkX = 5;
            c.CursorMarkY = 5;
        }
        CurrentMouseTool = MouseTool{0};
        form->ViewerGrid->SelectViewport(a, nullptr, false, false);
    }

    // The middle button held at the tile point of `viewer`, the delayed
    // start run, then the moves.
    void hold(TFORM_MAIN* viewer, QPoint at, const std::vector<QPoint>& moves)
    {
        send(viewer->PAN_TEMP_1, QEvent::MouseButtonPress, Qt::MiddleButton, Qt::MiddleButton, at);
        // A held button is one whose pointer stayed where it went down.
        {
            viewertest::PointerPlaced pointer(viewer->PAN_TEMP_1->mapToGlobal(at));
            viewer->ToolExecutionTimerTimer();
        }
        for (const QPoint& to : moves)
            send(viewer->PAN_TEMP_1, QEvent::MouseMove, Qt::NoButton, Qt::MiddleButton, to);
    }
    void letGo(TFORM_MAIN* viewer, QPoint at)
    {
        send(viewer->PAN_TEMP_1, QEvent::MouseButtonRelease, Qt::MiddleButton, Qt::NoButton, at);
        hover(viewer, at);
    }

    // Pixels of the mark colour (green, antialiased) within 12 pixels of the
    // tile point.
    static int32_t markPixels(TFORM_MAIN* viewer, QPoint at)
    {
        const QImage picture = viewer->PAN_TEMP_1->Picture().convertToFormat(QImage::Format_RGB32);
        int32_t count = 0;
        for (int32_t y = at.y() - 12; y <= at.y() + 12; ++y)
            for (int32_t x = at.x() - 12; x <= at.x() + 12; ++x)
                if (picture.rect().contains(x, y)) {
                    const QRgb c = picture.pixel(x, y);
                    count += qGreen(c) > 150 && qRed(c) < 80 && qBlue(c) < 80 ? 1 : 0;
                }
        return count;
    }

    TFORM_MAIN* a = nullptr;
    TFORM_MAIN* v = nullptr;
    TFORM_MAIN* w = nullptr;
    ScopedGlobal<ColorSet> screen{ScreenColorSet, ScreenColorSet};
    ScopedGlobal<bool> cross{Setting3DCursorCross, false};
    ScopedGlobal<int32_t> diameter{Setting3DCursorCircleDiameter, 12};
    ScopedGlobal<bool> removeOnUp{Setting3DNaviRemoveOnMouseUp, true};
};

TEST_F(Cursor3D, TheHeldPointMovesTheSagittalWindowToItsSliceAndMarksIt)
{
    ScreenColorSet[10] = MarkColour;
    // Column 20, row 30 of the axial slice z = 10: tile point (82, 122).
    const QPoint point(82, 122);
    hold(a, point, {point, point + QPoint(1, 0)});

    EXPECT_TRUE(a->Cursor3DDrag);
    EXPECT_EQ(CurrentMouseMoveAction, MouseMove3dCursor);
    EXPECT_TRUE(Cursor3DShown);
    ASSERT_EQ(shown(v), 21);   // x = 20
    const DataChange& marked = *store.GetDataChange(2, 21);
    EXPECT_TRUE(marked.CursorMarkShown);
    EXPECT_EQ(marked.CursorMarkSeries, 0);
    EXPECT_EQ(marked.CursorMarkImage, 11);
    // The mark stands on y = 30, z = 10: column 30, row 19 of the slice,
    // within one image pixel (4 tile pixels).
    EXPECT_NEAR(marked.CursorMarkX / 4.0 - 0.5, 30.0, 1.0);
    EXPECT_NEAR(marked.CursorMarkY / 4.0 - 0.5, 19.0, 1.0);
    // The slice (120 pixels high) is centred in the tile: the mark is drawn
    // there.
    EXPECT_GT(markPixels(v, QPoint(marked.CursorMarkX, marked.CursorMarkY + 68)), 10);

    // The other study's window keeps its place and loses its marks.
    EXPECT_EQ(w->ScrollBar1->Position(), 2);
    for (int32_t k = 1; k <= 5; ++k) {
        EXPECT_FALSE(store.GetDataChange(4, k)->CursorMarkShown) << k;
        EXPECT_EQ(store.GetDataChange(4, k)->CursorMarkX, -1) << k;
    }

    // Every further move follows: column 40 is x = 40.
    send(a->PAN_TEMP_1, QEvent::MouseMove, Qt::NoButton, Qt::MiddleButton, QPoint(162, 122));
    EXPECT_EQ(shown(v), 41);
    EXPECT_TRUE(store.GetDataChange(2, 41)->CursorMarkShown);

    letGo(a, QPoint(162, 122));
    EXPECT_FALSE(store.GetDataChange(2, 41)->CursorMarkShown);
    EXPECT_FALSE(a->Cursor3DDrag);
}

TEST_F(Cursor3D, AnMprControlOfTheFollowingSeriesIsCentredOnTheMark)
{
    store.GetSerieBilder(2)->SeriesAnnotations.push_back(std::make_unique<QVMPRAnno>(12, 64, 30));
    auto* control = static_cast<QVMPRAnno*>(store.GetSerieBilder(2)->SeriesAnnotations.front().get());
    std::vector<std::tuple<QVMPRAnno*, int32_t, int32_t, TFORM_MAIN*, int32_t>> calls;
    form->ViewerGrid->Calls.MoveMprControlCentre = [&](QVMPRAnno* c, int32_t x, int32_t y, TFORM_MAIN* viewer,
                                                       int32_t series) { calls.emplace_back(c, x, y, viewer, series); };
    hold(a, QPoint(82, 122), {QPoint(82, 122), QPoint(83, 122)});
    ASSERT_EQ(shown(v), 21);
    ASSERT_FALSE(calls.empty());
    const auto& [c, x, y, viewer, series] = calls.back();
    const DataChange& marked = *store.GetDataChange(2, 21);
    EXPECT_EQ(c, control);
    EXPECT_EQ(viewer, v);
    EXPECT_EQ(series, 2);
    // The mark in tile pixels: the slice starts 68 pixels down.
    EXPECT_EQ(x, marked.CursorMarkX);
    EXPECT_EQ(y, marked.CursorMarkY + 68);
    // Every image of the series carries the mark of the source.
    for (int32_t k : {1, 21, 64}) {
        EXPECT_TRUE(store.GetDataChange(2, k)->CursorMarkShown) << k;
        EXPECT_EQ(store.GetDataChange(2, k)->CursorMarkImage, 11) << k;
    }
    letGo(a, QPoint(83, 122));
    store.GetSerieBilder(2)->SeriesAnnotations.clear();
}

TEST_F(Cursor3D, TheMprControlOfTheHeldWindowCrossesAtThePoint)
{
    // The axial window holds the MPR control; the point is placed in it.
    store.GetSerieBilder(0)->SeriesAnnotations.push_back(std::make_unique<QVMPRAnno>(18, 64, 64));
    auto* control = static_cast<QVMPRAnno*>(store.GetSerieBilder(0)->SeriesAnnotations.front().get());
    control->GetCenter()->x = 128;
    control->GetCenter()->y = 128;
    int32_t calls = 0;
    form->ViewerGrid->Calls.MoveMprControlCentre = [&](QVMPRAnno* c, int32_t x, int32_t y, TFORM_MAIN* viewer,
                                                       int32_t series) {
        ++calls;
        EXPECT_EQ(viewer, a);
        EXPECT_EQ(series, 0);
        // As the program's control does: the centre moves, and the other
        // windows follow it.
        c->GetCenter()->x = x;
        c->GetCenter()->y = y;
        form->ViewerGrid->scrollToDot(viewer, x, y, series, shown(viewer), true);
    };
    hold(a, QPoint(82, 122), {QPoint(82, 122)});
    ASSERT_EQ(shown(v), 21);   // the sagittal window follows the point
    EXPECT_EQ(control->GetCenter()->x, 82);
    EXPECT_EQ(control->GetCenter()->y, 122);
    EXPECT_EQ(calls, 1);
    // A further move carries the crossing along; the same point again moves
    // nothing (the views following the control call back with it).
    send(a->PAN_TEMP_1, QEvent::MouseMove, Qt::NoButton, Qt::MiddleButton, QPoint(162, 122));
    send(a->PAN_TEMP_1, QEvent::MouseMove, Qt::NoButton, Qt::MiddleButton, QPoint(162, 122));
    EXPECT_EQ(shown(v), 41);
    EXPECT_EQ(control->GetCenter()->x, 162);
    EXPECT_EQ(control->GetCenter()->y, 122);
    EXPECT_EQ(calls, 2);
    // A point outside the image leaves the control where it is.
    send(a->PAN_TEMP_1, QEvent::MouseMove, Qt::NoButton, Qt::MiddleButton, QPoint(300, 122));
    EXPECT_EQ(control->GetCenter()->x, 162);
    letGo(a, QPoint(300, 122));
    store.GetSerieBilder(0)->SeriesAnnotations.clear();
}

TEST_F(Cursor3D, TheSagittalPointMovesTheAxialWindow)
{
    // Column 10, row 5 of sagittal slice x = 20: y = 10, z = 24; the slice
    // starts 68 pixels down in its tile.
    v->ScrollBar1->SetPosition(20);
    v->RepaintTiles(0, true);
    hold(v, QPoint(42, 68 + 22), {QPoint(42, 90), QPoint(43, 90)});
    EXPECT_EQ(shown(a), 25);   // z = 24
    const DataChange& marked = *store.GetDataChange(0, 25);
    EXPECT_TRUE(marked.CursorMarkShown);
    EXPECT_NEAR(marked.CursorMarkX / 4.0 - 0.5, 20.0, 1.0);
    EXPECT_NEAR(marked.CursorMarkY / 4.0 - 0.5, 10.0, 1.0);
    letGo(v, QPoint(43, 90));
}

TEST_F(Cursor3D, APointOutsideTheImageMovesNothing)
{
    // Above the sagittal slice, which starts 68 pixels down in its tile.
    v->ScrollBar1->SetPosition(20);
    v->RepaintTiles(0, true);
    store.GetDataChange(0, 11)->CursorMarkShown = true;
    hold(v, QPoint(40, 30), {QPoint(40, 30), QPoint(41, 30)});
    EXPECT_EQ(a->ScrollBar1->Position(), 10);
    EXPECT_EQ(shown(a), 11);
    EXPECT_FALSE(store.GetDataChange(0, 11)->CursorMarkShown);
    letGo(v, QPoint(41, 30));
}

// ---- the localiser partner ------------------------------------------------------

class LocaliserPartner : public SyncFixture
{
protected:
    static constexpr const char* F1 = "1.2.826.0.1.3680043.2.1143.92.1";
    static constexpr const char* F2 = "1.2.826.0.1.3680043.2.1143.92.2";

    // Slot 0: axial slices in F1. Slot 2, the localiser: images 1 and 2
    // coronal in F2, 3 axial in F1, 4 coronal in F1, 5 sagittal in F1.
    void SetUp() override
    {
        Planes axial = AxialPlanes(0, 1);
        axial.Study = "1.2.826.0.1.3680043.2.1143.92";
        axial.Frame = F1;
        readPlanes(0, 4, axial);
        Planes localiser = axial;
        localiser.At = [](int32_t) { return std::array<double, 3>{0.0, 10.0, 30.0}; };
        localiser.OrientationAt = [](int32_t k) {
            if (k == 3)
                return std::vector<double>{1, 0, 0, 0, 1, 0};
            if (k == 5)
                return std::vector<double>{0, 1, 0, 0, 0, -1};
            return std::vector<double>{1, 0, 0, 0, 0, -1};
        };
        localiser.FrameAt = [](int32_t k) { return std::string(k <= 2 ? F2 : F1); };
        readPlanes(2, 5, localiser);
        item.SetHasImageRange(1);
        store.GetSerieBilder(2)->ItemData = &item;
        selected = placeViewer(0, 0, 0);
        partner = placeViewer(1, 2, 320);
        form->ViewerGrid->SelectViewport(selected, nullptr, false, false);
    }

    TItemData item{nullptr};
    TFORM_MAIN* selected = nullptr;
    TFORM_MAIN* partner = nullptr;
};

TEST_F(LocaliserPartner, TheLocaliserScrollsToItsFirstImageOfTheFrameInAnotherPlane)
{
    ASSERT_EQ(partner->CurrentImage, 1);
    form->ViewerGrid->SyncPartnerViewport(selected);
    EXPECT_EQ(shown(partner), 4);
    EXPECT_EQ(partner->CurrentImage, 4);
}

TEST_F(LocaliserPartner, NothingMovesWithinOneFrameOrAcrossStudies)
{
    partner->ScrollBar1->SetPosition(4);   // image 5, already in F1
    partner->RepaintTiles(0, true);
    form->ViewerGrid->SyncPartnerViewport(selected);
    EXPECT_EQ(shown(partner), 5);

    partner->ScrollBar1->SetPosition(0);
    partner->RepaintTiles(0, true);
    store.GetDataChange(0, 1)->StudyInstanceUID = "1.2.3";
    form->ViewerGrid->SyncPartnerViewport(selected);
    EXPECT_EQ(shown(partner), 1);

    // A series that is no localiser is never a partner.
    store.GetDataChange(0, 1)->StudyInstanceUID = store.GetDataChange(2, 1)->StudyInstanceUID;
    item.SetHasImageRange(0);
    form->ViewerGrid->SyncPartnerViewport(selected);
    EXPECT_EQ(shown(partner), 1);
}

TEST_F(LocaliserPartner, TheScoutRefreshCallsThePartnerWhenAsked)
{
    AutoScrollMultiPart = true;
    form->ViewerGrid->RefreshScoutLines(-1, nullptr);
    EXPECT_EQ(shown(partner), 4);
}

// ---- halo strokes ---------------------------------------------------------------------

struct HaloCase {
    bool Print;
    int32_t Band;   // dark rows on each side of the stroke
};

class HaloStrokes : public SyncFixture, public ::testing::WithParamInterface<HaloCase> {};

TEST_P(HaloStrokes, TheStrokeLiesOnItsLineInADarkBand)
{
    const HaloCase c = GetParam();
    readPlanes(0, 1, AxialPlanes(0, 1));
    TFORM_MAIN* viewer = placeViewer(0, 0, 0);
    viewer->PrintViewport = c.Print;
    ScopedGlobal<int32_t> pen(TFORM_MAIN::ActivePenWidth, 1);
    QImage picture(60, 60, QImage::Format_RGB32);
    picture.fill(Qt::white);
    {
        DeviceContext canvas(&picture);
        viewer->DrawHaloLine(&canvas, 10, 30, 50, 30, RGB(255, 0, 0));
    }
    viewer->PrintViewport = false;
    const QRgb centre = picture.pixel(30, 30);
    EXPECT_GT(qRed(centre), 230);
    EXPECT_LT(qGreen(centre) + qBlue(centre), 30);
    for (int32_t d = 1; d <= 3; ++d) {
        const bool dark = d <= c.Band;
        for (int32_t y : {30 - d, 30 + d}) {
            const int32_t grey = qGray(picture.pixel(30, y));
            if (dark)
                EXPECT_LT(grey, 40) << "row " << y;
            else
                EXPECT_GT(grey, 215) << "row " << y;
        }
    }
}

INSTANTIATE_TEST_SUITE_P(ScreenAndPrint, HaloStrokes, ::testing::Values(HaloCase{false, 1}, HaloCase{true, 2}));

TEST_F(SyncFixture, TheHaloEllipseIsOutlinedInItsBox)
{
    readPlanes(0, 1, AxialPlanes(0, 1));
    TFORM_MAIN* viewer = placeViewer(0, 0, 0);
    QImage picture(60, 60, QImage::Format_RGB32);
    picture.fill(Qt::white);
    {
        DeviceContext canvas(&picture);
        // Corners given bottom-left and top-right, as the mark gives them.
        viewer->DrawHaloEllipse(&canvas, 20, 40, 40, 20, RGB(0, 0, 255));
    }
    for (const QPoint& on : {QPoint(40, 30), QPoint(30, 20), QPoint(20, 30), QPoint(30, 40)}) {
        const QRgb c = picture.pixel(on);
        EXPECT_GT(qBlue(c), 150) << on.x() << "," << on.y();
        EXPECT_LT(qRed(c) + qGreen(c), 60) << on.x() << "," << on.y();
    }
    // Dark on both sides of the outline, untouched inside and outside.
    EXPECT_LT(qGray(picture.pixel(39, 30)), 60);
    EXPECT_LT(qGray(picture.pixel(41, 30)), 60);
    EXPECT_EQ(picture.pixel(30, 30) & 0xFFFFFF, 0xFFFFFFu);
    EXPECT_EQ(picture.pixel(45, 30) & 0xFFFFFF, 0xFFFFFFu);
}

} // namespace

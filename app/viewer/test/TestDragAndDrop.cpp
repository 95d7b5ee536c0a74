// Dragging viewports and series rows over real viewer windows on two
// monitors: the exchange of a viewport drop, the series row drop through the
// loader, the drops onto print pages, the screen positions and hit tests, and
// the mammography finders.

#include "FloatingTestSupport.h"
#include "ViewportDrops.h"
#include "MammographyFinders.h"

#include "QVDicomDataset.h"
#include "RowValues.h"
#include "TDragForm.h"
#include "TElTree.h"
#include "TItemData.h"
#include "WinCursorPos.h"

#include <algorithm>
#include <stdexcept>

namespace {

using floatingtest::FloatingWindows;
using viewertest::ScopedGlobal;

// Fixture for the drags between viewers. It loads two series of eight slices, and the tests place
// viewers showing slot 0 or slot 2, so the SeriesSlot a viewer holds after a drop tells whether an
// exchange took place.
class ViewportDrag : public FloatingWindows
{
protected:
    ViewportDrag()
    {
        readSlices(8, 0);
        readSlices(8, 2, "1.2.826.0.1.3680043.2.1143.77.2");
    }

    // The inside of a tile's picture, without its frames.
    static QImage inside(TFORM_MAIN* viewer)
    {
        // Cutting 4 pixels from every side takes 8 off the width and the height, so a selection or
        // highlight frame within that border cannot make two otherwise equal pictures differ.
        const QImage& picture = viewer->PAN_TEMP_1->Picture();
        return picture.copy(4, 4, picture.width() - 8, picture.height() - 8);
    }

    // A viewport drag from `from` at `at`, released over `to` at `target`.
    void dragViewport(TFORM_MAIN* from, QPoint at, TFORM_MAIN* to, QPoint target)
    {
        openViewportDrag(from, at);
        // drag and release expect positions in the source's own panel, even when the pointer is
        // over another viewer. The target therefore goes to screen coordinates first and back into
        // the source's panel, where it may lie far outside the panel's bounds.
        const QPoint end = from->PAN_TEMP_1->mapFromGlobal(global(to, target));
        drag(from, end);
        run();
        release(from, end);
        run();
        hover(from, end);
    }
};

TEST_F(ViewportDrag, ADropOnAViewerOfTheOtherMonitorExchangesSeriesAndScrollPositions)
{
    TFORM_MAIN* a = placeViewer(0, 0, 0, QPoint(100, 100));
    TFORM_MAIN* b = placeViewer(1, 0, 2, QPoint(300, 200));
    // The two positions differ so that the test can see each one travel with its series: 3 has to
    // arrive in b and 5 in a.
    a->ScrollBar1->SetPosition(3);
    b->ScrollBar1->SetPosition(5);
    a->RepaintTiles(0, true);
    b->RepaintTiles(0, true);
    const QImage aBefore = inside(a);
    const QImage bBefore = inside(b);
    // Different slices: the exchange shows in the pictures.
    ASSERT_NE(aBefore, bBefore);

    openViewportDrag(a, QPoint(150, 150));
    ASSERT_TRUE(dragPicture->isVisible());
    EXPECT_EQ(dragPicture->size(), QSize(216, 216));
    EXPECT_EQ(dragPicture->Tag, 4);
    EXPECT_EQ(form->Drops->DragSourceViewer, a);
    // The end point is b's (200, 200) expressed in a's panel coordinates, because a goes on
    // receiving the mouse input until the release.
    const QPoint end = a->PAN_TEMP_1->mapFromGlobal(global(b, QPoint(200, 200)));
    drag(a, end);
    run();
    EXPECT_TRUE(b->DropTargetMark);
    // QRect::center rounds down for even sizes: with a width of 216 it gives left + 107, while the
    // middle used for the drop is left + 108. Adding (1, 1) makes up for that.
    EXPECT_EQ(dragPicture->geometry().center() + QPoint(1, 1), global(b, QPoint(200, 200)));
    release(a, end);
    run();
    hover(a, end);

    EXPECT_FALSE(dragPicture->isVisible());
    EXPECT_EQ(a->SeriesSlot, 2);
    EXPECT_EQ(b->SeriesSlot, 0);
    EXPECT_EQ(a->ScrollBar1->Position(), 5);
    EXPECT_EQ(b->ScrollBar1->Position(), 3);
    EXPECT_EQ(form->ViewerGrid->GetActiveViewport(), b);
    // Scroll positions count from 0 and images from 1, so position 3, now in b, shows image 4 of
    // slot 0. That image has to be the active one, since b became the active viewport.
    EXPECT_TRUE(change(4, 0).ActiveImage);
    EXPECT_EQ(inside(b), aBefore);
    EXPECT_EQ(inside(a), bBefore);
    // From here on the drag has to leave nothing behind: a highlight, source viewer, drag window
    // or busy flag that survived would affect the next drag.
    EXPECT_FALSE(a->DropTargetMark);
    EXPECT_FALSE(b->DropTargetMark);
    EXPECT_FALSE(a->ViewportDrag);
    EXPECT_EQ(form->Drops->DragSourceViewer, nullptr);
    EXPECT_EQ(form->Drops->DragWindowInUse, nullptr);
    EXPECT_FALSE(ViewportDrops::DropBusy);
    EXPECT_EQ(codes().back(), 3356);
}

// A quick drag while the program is busy: the hold time passes before the
// moves are read, and they come as one move onto the other viewer.
TEST_F(ViewportDrag, AQuickDragReadLateStillExchangesTheViewports)
{
    TFORM_MAIN* a = placeViewer(0, 0, 0, QPoint(100, 100));
    TFORM_MAIN* b = placeViewer(1, 0, 2, QPoint(300, 200));
    ScopedGlobal<int32_t> thresholdX(MouseMoveMinDistanceX, 4);
    ScopedGlobal<int32_t> thresholdY(MouseMoveMinDistanceY, 4);
    // The pointer already stands over b while the press below is reported at (150, 150) in a. This
    // gap, far above the threshold of 4, is what the timer has to notice although no move has been
    // delivered yet.
    viewertest::PointerPlaced pointer(global(b, QPoint(200, 200)));
    CurrentMouseTool = MouseTool{0};
    const QPoint end = a->PAN_TEMP_1->mapFromGlobal(global(b, QPoint(200, 200)));
    press(a, QPoint(150, 150));
    // The press is handled; the moves still wait when the timer comes.
    run();
    a->ToolExecutionTimerTimer();
    EXPECT_FALSE(ToolHoldPhase) << "the moved pointer was taken for a held button";
    // This single move has to do two things: open the drag and carry it onto b. There is no
    // earlier small move that could have opened it.
    drag(a, end);
    run();
    EXPECT_TRUE(dragPicture->isVisible()) << "the one move did not open the drag";
    release(a, end);
    run();
    hover(a, end);
    EXPECT_EQ(a->SeriesSlot, 2);
    EXPECT_EQ(b->SeriesSlot, 0);
    EXPECT_FALSE(dragPicture->isVisible());
}

// A button held still for the hold time still starts its hold binding.
TEST_F(ViewportDrag, AButtonHeldStillStartsItsHoldBinding)
{
    TFORM_MAIN* a = placeViewer(0, 0, 0, QPoint(100, 100));
    ScopedGlobal<int32_t> thresholdX(MouseMoveMinDistanceX, 4);
    ScopedGlobal<int32_t> thresholdY(MouseMoveMinDistanceY, 4);
    MouseBindings.Set(BindingGroup::Default, BindingSlot::TimerLeft, MouseTool{25});
    // The pointer is 2 pixels right of and 1 below the press at (150, 150). Both distances are
    // under the threshold of 4, so the button counts as held still.
    viewertest::PointerPlaced pointer(global(a, QPoint(152, 151)));
    CurrentMouseTool = MouseTool{0};
    press(a, QPoint(150, 150));
    run();
    a->ToolExecutionTimerTimer();
    // The drag is open straight from the timer, without any move having been sent. That
    // distinguishes the hold binding from a drag opened by moving.
    EXPECT_TRUE(a->ViewportDrag);
    EXPECT_TRUE(dragPicture->isVisible());
    release(a, QPoint(150, 150));
    run();
    hover(a, QPoint(150, 150));
    EXPECT_EQ(a->SeriesSlot, 0);
}

TEST_F(ViewportDrag, ADropOnItselfKeepsEverythingAndSelectsIt)
{
    TFORM_MAIN* a = placeViewer(0, 0, 0, QPoint(100, 100));
    TFORM_MAIN* b = placeViewer(1, 0, 2, QPoint(300, 200));
    a->ScrollBar1->SetPosition(3);
    // b is made the active viewport first; otherwise finding a active at the end would not prove
    // that the drop selected it.
    form->ViewerGrid->SelectViewport(b, nullptr, false, true);
    dragViewport(a, QPoint(150, 150), a, QPoint(300, 300));
    EXPECT_EQ(a->SeriesSlot, 0);
    EXPECT_EQ(a->ScrollBar1->Position(), 3);
    EXPECT_EQ(b->SeriesSlot, 2);
    EXPECT_EQ(form->ViewerGrid->GetActiveViewport(), a);
    EXPECT_FALSE(a->DropTargetMark);
}

TEST_F(ViewportDrag, ADropBetweenViewersOnlyClearsTheHighlights)
{
    TFORM_MAIN* a = placeViewer(0, 0, 0, QPoint(100, 100));
    TFORM_MAIN* b = placeViewer(0, 1, 2, QPoint(1000, 100));
    openViewportDrag(a, QPoint(150, 150));
    drag(a, a->PAN_TEMP_1->mapFromGlobal(global(b, QPoint(100, 100))));
    run();
    // The highlight must really have been set on b, or the check that it is cleared at the end
    // would pass without testing anything.
    ASSERT_TRUE(b->DropTargetMark);
    // Right of a and left of b.
    const QPoint gap = a->PAN_TEMP_1->mapFromGlobal(QPoint(760, 300));
    drag(a, gap);
    run();
    release(a, gap);
    run();
    hover(a, gap);
    EXPECT_EQ(a->SeriesSlot, 0);
    EXPECT_EQ(b->SeriesSlot, 2);
    EXPECT_FALSE(a->DropTargetMark);
    EXPECT_FALSE(b->DropTargetMark);
    EXPECT_FALSE(ViewportDrops::DropBusy);
}

TEST_F(ViewportDrag, ADropWhileAnotherRunsIsIgnored)
{
    TFORM_MAIN* a = placeViewer(0, 0, 0, QPoint(100, 100));
    TFORM_MAIN* b = placeViewer(1, 0, 2, QPoint(300, 200));
    form->Drops->DragSourceViewer = a;
    ViewportDrops::DropBusy = true;
    // This is the top left corner of a 216 pixel drag picture centred on b's (200, 200): half of
    // 216 is 108, which puts the corner at (92, 92) in b.
    const QPoint hit = global(b, QPoint(200, 200)) - QPoint(108, 108);
    form->Drops->DragOverViewports(hit.x(), hit.y(), 3356);
    EXPECT_EQ(a->SeriesSlot, 0);
    EXPECT_EQ(b->SeriesSlot, 2);
    // The ignored call must leave the source viewer and the flag as they were, because both belong
    // to the drop that is still running.
    EXPECT_EQ(form->Drops->DragSourceViewer, a);
    EXPECT_TRUE(ViewportDrops::DropBusy);
    // The same call with the flag cleared now exchanges the series, so the flag alone had held it
    // back. The flag belongs to the class and not to form->Drops, so a value left true would
    // outlive this test.
    ViewportDrops::DropBusy = false;
    form->Drops->DragOverViewports(hit.x(), hit.y(), 3356);
    EXPECT_EQ(a->SeriesSlot, 2);
    EXPECT_EQ(b->SeriesSlot, 0);
}

// ---- series rows --------------------------------------------------------

TEST_F(ViewportDrag, ASeriesRowLandsOnTheViewerRightOfAndBelowThePointer)
{
    TFORM_MAIN* a = placeViewer(0, 0, 0, QPoint(100, 100));
    TFORM_MAIN* b = placeViewer(0, 1, 2, QPoint(560, 100));
    TElTree tree;
    TElTreeItem* row = tree.Items().AddItem(nullptr);
    // A height of 40 puts the hit point 20 pixels below the pointer, half a row. The edge checks
    // at the end of the test depend on this number.
    row->SetHeight(40);
    form->Drops->DraggedTreeItem = row;
    // The pointer over a, 30 pixels left of b; the hit point 125 right of it.
    const QPoint pointer = global(b, QPoint(0, 100)) - QPoint(30, 0);
    // The pointer itself is over a. With the hit point 125 to the right, the drop lands 125 - 30 =
    // 95 pixels inside b, so a highlight on b proves that the hit point decides and not the
    // pointer.
    ASSERT_EQ(form->ViewerGrid->FindViewerAt(pointer.x(), pointer.y()), a);
    form->Drops->DragOverViewports(pointer.x(), pointer.y(), 3344);
    EXPECT_TRUE(b->DropTargetMark);
    EXPECT_FALSE(a->DropTargetMark);
    // Code 3344 only moved the highlight; 3346 at the same place performs the drop and calls the
    // loader with the row and the viewer that was hit.
    form->Drops->DragOverViewports(pointer.x(), pointer.y(), 3346);
    ASSERT_EQ(loads.size(), 1u);
    EXPECT_EQ(loads[0], std::make_tuple(row, b, true));
    EXPECT_FALSE(b->DropTargetMark);
    EXPECT_EQ(form->Drops->DraggedTreeItem, nullptr);

    // Half a row: 19 pixels above b's top edge misses it, 21 hit it.
    const QPoint top = global(b, QPoint(0, 0)) - QPoint(30, 0);
    // The finished drop cleared the dragged row, so it has to be set again before another one.
    form->Drops->DraggedTreeItem = row;
    // The hit point lies 20 below the pointer: 21 above the edge gives -1, just outside b, and the
    // 19 used next gives +1, just inside.
    form->Drops->DragOverViewports(top.x(), top.y() - 21, 3346);
    EXPECT_EQ(loads.size(), 1u);
    form->Drops->DragOverViewports(top.x(), top.y() - 19, 3346);
    EXPECT_EQ(loads.size(), 2u);
}

TEST_F(ViewportDrag, AThrowingLoaderLeavesTheBusyFlagClear)
{
    TFORM_MAIN* a = placeViewer(0, 0, 0, QPoint(100, 100));
    // The exception has to be caught within DragOverViewports: if it escaped, the test would fail
    // before reaching its checks. A busy flag left set would make later drops be ignored.
    form->Drops->DropLoadCall = [](TElTreeItem*, TFORM_MAIN*, bool) { throw std::runtime_error("archive gone"); };
    const QPoint pointer = global(a, QPoint(10, 10));
    form->Drops->DragOverViewports(pointer.x(), pointer.y(), 3346);
    EXPECT_FALSE(ViewportDrops::DropBusy);
    EXPECT_FALSE(a->DropTargetMark);
}

TEST_F(ViewportDrag, TheSeriesDragPicturePostsTheDropOnceWhenHidden)
{
    placeViewer(0, 0, 0, QPoint(100, 100));
    auto picture = std::make_unique<TDragForm>(nullptr);
    picture->SetBounds(200, 200, 250, 40);
    picture->Show();
    run();
    picture->move(240, 260);
    run();
    const auto moves = codes();
    EXPECT_NE(std::count(moves.begin(), moves.end(), 3344), 0);
    // Hiding posts the drop. The focus loss and the destruction that follow are further ways for
    // the drag to end, and neither may post 3346 a second time.
    picture->Hide();
    run();
    QFocusEvent focusOut(QEvent::FocusOut);
    QCoreApplication::sendEvent(picture.get(), &focusOut);
    picture.reset();
    run();
    const auto all = codes();
    EXPECT_EQ(std::count(all.begin(), all.end(), 3346), 1);
}

// ---- positions and hit tests ----------------------------------------------

TEST_F(ViewportDrag, PointsOnTheEdgesAreNotOverTheViewer)
{
    TFORM_MAIN* v = placeViewer(1, 0, 0, QPoint(300, 200));
    const int32_t left = form->ViewerGrid->AbsoluteLeft(v->PAN_TEMP_1);
    const int32_t top = form->ViewerGrid->AbsoluteTop(v->PAN_TEMP_1);
    EXPECT_EQ(left, v->PAN_TEMP_1->mapToGlobal(QPoint(0, 0)).x());
    EXPECT_EQ(top, v->PAN_TEMP_1->mapToGlobal(QPoint(0, 0)).y());
    // A value beyond 1920 shows that the position includes the offset of the second monitor and is
    // not relative to the window.
    EXPECT_GT(left, 1920);
    const int32_t w = v->width();
    const int32_t h = v->height();
    struct Case {
        int32_t x, y;
        bool over;
    };
    // Both borders are excluded: a point is over the viewer when left < x < left + w, and likewise
    // for y. With a width of 400, offsets 1 to 399 hit while 0 and 400 miss.
    const Case cases[] = {
        {left, top + 10, false},         {left + 1, top + 10, true},     {left + 10, top, false},
        {left + 10, top + 1, true},      {left + w, top + 10, false},    {left + w - 1, top + 10, true},
        {left + 10, top + h, false},     {left + 10, top + h - 1, true},
    };
    for (const Case& c : cases)
        EXPECT_EQ(form->ViewerGrid->IsPointOverViewer(v, c.x, c.y), c.over) << c.x - left << "," << c.y - top;
    // The point tested next lies well inside the bounds checked above, so only the hiding turns it
    // into a miss.
    v->Hide();
    EXPECT_FALSE(form->ViewerGrid->IsPointOverViewer(v, left + 10, top + 10));
    EXPECT_FALSE(form->ViewerGrid->IsPointOverViewer(screens[0].get(), left + 10, top + 10));
}

// ---- print pages ----------------------------------------------------------

class PrintPageDrop : public ViewportDrag
{
protected:
    std::vector<std::pair<TQVString, TQVString>> boxes;
    PrintPageDrop()
    {
        // Recording the calls keeps a real message box from opening and waiting for an answer, and
        // lets the tests check both strings.
        form->Drops->DropMessageBoxCall = [this](const TQVString& text, const TQVString& caption) {
            boxes.emplace_back(text, caption);
            return 1;
        };
    }
    // Images are numbered from 1. Comparing file names identifies a slice even after a drop has
    // put it into another slot.
    std::string fileOf(int32_t slot, int32_t image) { return std::string(store.GetDATA(slot, image)->Name()); }
};

TEST_F(PrintPageDrop, ATemplatePageTakesRowsTimesColumnsImagesFromTheDraggedOne)
{
    TFORM_MAIN* a = placeViewer(0, 0, 0, QPoint(100, 100));
    a->ScrollBar1->SetPosition(2);
    a->RepaintTiles(0, true);
    TFORM_MAIN* print = printViewport(QPoint(900, 100), 5, 300);
    pages->templateLayout = true;
    pages->pages = {{print}};
    dragViewport(a, QPoint(150, 150), print, QPoint(100, 100));
    // Slot 999 stands for a viewport without a series. The page must get a slot of its own,
    // neither 999 nor the 0 of the dragged viewer, because a print drop copies images and leaves
    // the source unchanged.
    ASSERT_NE(print->SeriesSlot, 999);
    EXPECT_NE(print->SeriesSlot, 0);
    EXPECT_EQ(store.GetSerieBilder(print->SeriesSlot)->ImageCount, 4);
    // Position 2 shows image 3, and the page takes four images from there: k = 1 to 4 gives slices
    // 3, 4, 5 and 6.
    for (int32_t k = 1; k <= 4; ++k)
        EXPECT_EQ(fileOf(print->SeriesSlot, k), slicePath(2 + k)) << k;
    EXPECT_EQ(a->SeriesSlot, 0);
    EXPECT_FALSE(print->DropTargetMark);
    EXPECT_TRUE(print->Selected);
}

TEST_F(PrintPageDrop, MarkedImagesFillEmptyGridViewportsAndAPageIsAdded)
{
    TFORM_MAIN* a = placeViewer(0, 0, 0, QPoint(100, 100));
    a->ScrollBar1->SetPosition(1);
    a->RepaintTiles(0, true);
    // Three marked images meet two empty viewports, so the third one, image 7, can only be placed
    // after a page has been added.
    for (int32_t k : {2, 5, 7})
        change(k).Marked = true;
    TFORM_MAIN* first = printViewport(QPoint(900, 100));
    TFORM_MAIN* second = printViewport(QPoint(1150, 100));
    TFORM_MAIN* added = printViewport(QPoint(900, 400));
    pages->pages = {{first, second}};
    // The viewport exists already but is in no page until this call hands it over, so image 7 can
    // reach it only through the added page.
    pages->addPage = [added] { return std::vector<TFORM_MAIN*>{added}; };
    dragViewport(a, QPoint(150, 150), first, QPoint(100, 100));
    EXPECT_EQ(pages->pagesAdded, 1);
    EXPECT_EQ(pages->PageCount(), 2);
    const std::vector<std::pair<TFORM_MAIN*, int32_t>> expected = {{first, 2}, {second, 5}, {added, 7}};
    for (const auto& [viewport, image] : expected) {
        ASSERT_NE(viewport->SeriesSlot, 999) << image;
        EXPECT_EQ(fileOf(viewport->SeriesSlot, 1), slicePath(image));
    }
    EXPECT_TRUE(boxes.empty());
}

TEST_F(PrintPageDrop, NoEmptyViewportAfterANewPageGivesTheBox)
{
    TFORM_MAIN* a = placeViewer(0, 0, 0, QPoint(100, 100));
    TFORM_MAIN* full = printViewport(QPoint(900, 100));
    // Giving the only viewport a series makes it count as occupied, so the search for an empty one
    // fails on the existing page.
    full->SeriesSlot = 2;
    full->UpdateScrollRange();
    pages->pages = {{full}};
    pages->addsEmptyPage = true;
    dragViewport(a, QPoint(150, 150), full, QPoint(100, 100));
    // Exactly one page is tried. As it brings no empty viewport either, the search stops with the
    // box instead of adding pages without end.
    EXPECT_EQ(pages->pagesAdded, 1);
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].first, "VP Fehler!");
    EXPECT_EQ(boxes[0].second, "Kein freien VP gefunden!");
    EXPECT_EQ(full->SeriesSlot, 2);
    EXPECT_FALSE(ViewportDrops::DropBusy);
}

// ---- mammography finders ---------------------------------------------------

class MammographyFinders : public dragtest::RealImageDrag
{
protected:
    // The archive's private elements of the rows (side and view).
    MammographyFinders() : RealImageDrag(viewertest::FixtureContext::Own)
    {
        // Group 0x9913 is odd and therefore private in DICOM, so the standard dictionary does not
        // describe its elements. The definitions have to be loaded before fill() creates them.
        QVLoadDataDictionary((devodirtest::dataFolder() / "program" / "private.dic").string());
    }
    ~MammographyFinders() override
    {
        // The order matters: the tree's items hold plain pointers to the records, so the tree goes
        // first. The datasets in rows are destroyed after this body, and so outlive the records
        // built on them.
        tree.reset();
        for (TItemData* data : records)
            delete data;
    }
    TElTreeItem* series(const std::vector<std::pair<uint16_t, TQVString>>& elements, bool isSeries = true)
    {
        TElTreeItem* item = tree->Items().AddItem(study);
        fill(item, elements, isSeries);
        return item;
    }
    // This is separate from series() because ASSERT_NE may only be used in a function returning
    // void. When it fails, only fill() is left, and the item stays without its data.
    void fill(TElTreeItem* item, const std::vector<std::pair<uint16_t, TQVString>>& elements, bool isSeries)
    {
        auto row = std::make_unique<QVDicomDataset>();
        for (const auto& [element, value] : elements) {
            // 0x103E is the series description and belongs to the standard group 0x0008; other
            // numbers go to the private group, so 0x1075 becomes (9913,1075).
            const uint16_t group = element == 0x103E ? 0x0008 : 0x9913;
            std::unique_ptr<IQVDataElement> created = row->createElement(QVTagAddress(group, element, 0));
            ASSERT_NE(created, nullptr);
            created->setString(value);
            row->insertElement(created.get());
        }
        auto* data = new TItemData(row.get());
        data->SetSeries(isSeries ? 1 : 0);
        // Moving the unique_ptr into the vector does not move the dataset itself, so the pointer
        // given to the record above stays valid.
        rows.push_back(std::move(row));
        records.push_back(data);
        item->Data = data;
    }
    TItemData* dataOf(TElTreeItem* item) { return static_cast<TItemData*>(item->Data); }

    // Members are initialised in the order of declaration, and study is created from tree, so tree
    // has to stay in front of it.
    std::unique_ptr<TElTree> tree = std::make_unique<TElTree>();
    TElTreeItem* study = tree->Items().AddItem(nullptr);
    std::vector<std::unique_ptr<QVDicomDataset>> rows;
    std::vector<TItemData*> records;
};

TEST_F(MammographyFinders, SideAndViewDecideWhichRowIsFound)
{
    // It carries the same side and view as rightCc and comes before it in the tree. FindRightCC
    // can reach rightCc only by skipping rows that are not series.
    TElTreeItem* notSeries = series({{0x1075, "r"}, {0x1074, "cc"}}, false);
    TElTreeItem* leftMlo = series({{0x1075, "L"}, {0x1074, "OBL"}});
    TElTreeItem* rightCc = series({{0x1075, "r"}, {0x1074, "cc"}});
    // Without element 0x1074 the view has to come from the description: "LCC" gives CC here and
    // "rmlo" gives MLO below. The mixed case of the values shows that upper and lower case are
    // treated alike.
    TElTreeItem* leftByDescription = series({{0x1075, "l"}, {0x103E, "Mammo LCC"}});
    TElTreeItem* rightMloByDescription = series({{0x1075, "R"}, {0x103E, "rmlo"}});
    (void)notSeries;
    EXPECT_EQ(mammography::FindRightCC(study), rightCc);
    EXPECT_EQ(mammography::FindLeftCC(study), leftByDescription);
    EXPECT_EQ(mammography::FindLeftMLO(study), leftMlo);
    EXPECT_EQ(mammography::FindRightMLO(study), rightMloByDescription);
    EXPECT_EQ(mammography::FindRightCC(nullptr), nullptr);
}

TEST_F(MammographyFinders, AMissingElementMatchesNothing)
{
    TElTreeItem* bare = series({});
    TElTreeItem* viewOnly = series({{0x1074, "CC"}});
    EXPECT_FALSE(mammography::IsRightBreast(dataOf(bare)));
    EXPECT_FALSE(mammography::IsLeftBreast(dataOf(bare)));
    EXPECT_FALSE(mammography::IsCCView(dataOf(bare)));
    EXPECT_FALSE(mammography::IsMLOView(dataOf(bare)));
    EXPECT_TRUE(mammography::IsCCView(dataOf(viewOnly)));
    EXPECT_FALSE(mammography::IsRightBreast(dataOf(viewOnly)));
    EXPECT_FALSE(mammography::IsCCView(nullptr));
    // viewOnly is a CC row, but without a side it is neither left nor right, so the finder returns
    // null rather than guessing.
    EXPECT_EQ(mammography::FindLeftCC(study), nullptr);
    EXPECT_FALSE(mammography::HasChildDatasets(nullptr));
    EXPECT_FALSE(mammography::HasChildDatasets(dataOf(bare)));
}

} // namespace

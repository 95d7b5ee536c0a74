// The resize borders and grips of borderless skinned forms, and the bottom
// grip a form keeps of its own.

#include "SkinTestSupport.h"

#include "SkinPictures.h"
#include "TForm.h"
#include "TImage.h"
#include "TPanel.h"
#include "TVistaOptik.h"
#include "WinCursorPos.h"

#include <QVBoxLayout>

#include <gtest/gtest.h>

#include <memory>

using namespace skintest;

namespace {

// Each test starts with its own borderless form at (200, 150), 400 by 300, so its edges lie at x
// 200 and 600 and y 150 and 450. The skin is built on it and the borders exist before the test
// body runs. The expected rectangles below are worked out from these edges.
class ResizeBordersTest : public ::testing::Test
{
protected:
    ResizeBordersTest()
    {
        application();
        form->setWindowFlag(Qt::FramelessWindowHint);
        form->setGeometry(200, 150, 400, 300);
        skin = new TVistaOptik(form.get(), 600, false, false, false, false, false, 0, 0);
        skin->CreateResizeBorders();
    }
    // The placed pointer position outlives a test, so it is withdrawn here, also when an assertion
    // ended the test early.
    ~ResizeBordersTest() override { PlaceCursorPos(std::nullopt); }

    // Presses the grip, moves the pointer to `to` and lets go there.
    void drag(int32_t kind, QPoint to)
    {
        TImage* grip = skin->Grip(kind);
        grip->OnMouseDown(Qt::LeftButton, {}, 1, 1);
        // The handlers get the same local point (1, 1) throughout, so the new geometry has to come
        // from the placed pointer. It must be placed before the move, which reads it.
        PlaceCursorPos(to);
        grip->OnMouseMove({}, 1, 1);
        grip->OnMouseUp(Qt::LeftButton, {}, 1, 1);
    }

    std::unique_ptr<TForm> form = std::make_unique<TForm>();
    // A plain pointer that the fixture does not delete; the skin is used only while the form
    // lives.
    TVistaOptik* skin = nullptr;
};

// Uses a second form because the fixture's skin has already made its borders, so adding them could
// not be counted there.
TEST_F(ResizeBordersTest, ThreeThemedPanelsWithFiveGripsMadeOnce)
{
    TForm other;
    other.setWindowFlag(Qt::FramelessWindowHint);
    auto* otherSkin = new TVistaOptik(&other, 600, false, false, false, false, false, 0, 0);
    // Counts direct children only, so a panel nested inside another would not blur the count. It
    // counts afresh at each call.
    const auto panels = [&other] { return other.findChildren<TPanel*>(Qt::FindDirectChildrenOnly).size(); };
    const auto before = panels();
    otherSkin->CreateResizeBorders();
    EXPECT_EQ(panels(), before + 3);
    // A repeated call must find the existing panels: the count stays at before + 3 instead of
    // growing to before + 6.
    otherSkin->CreateResizeBorders();
    EXPECT_EQ(panels(), before + 3);
    for (TPanel* panel : {skin->LeftBorder(), skin->RightBorder(), skin->BottomBorder()}) {
        ASSERT_NE(panel, nullptr);
        EXPECT_EQ(panel->Color(), ThemeColor);
    }
    // The kinds 3, 4 and 5 share the bottom border, which is why three panels carry five grips.
    const struct
    {
        int32_t kind;
        TPanel* panel;
        Qt::CursorShape cursor;
    } grips[] = {
        {1, skin->RightBorder(), Qt::SizeHorCursor},  {2, skin->LeftBorder(), Qt::SizeHorCursor},
        {3, skin->BottomBorder(), Qt::SizeVerCursor}, {4, skin->BottomBorder(), Qt::SizeFDiagCursor},
        {5, skin->BottomBorder(), Qt::SizeBDiagCursor},
    };
    for (const auto& g : grips) {
        TImage* grip = skin->Grip(g.kind);
        ASSERT_NE(grip, nullptr) << g.kind;
        EXPECT_EQ(grip->Tag, g.kind);
        EXPECT_EQ(grip->parentWidget(), g.panel) << g.kind;
        EXPECT_EQ(grip->cursor().shape(), g.cursor) << g.kind;
    }
    // The corner grips sit at the ends of the bottom border.
    EXPECT_EQ(skin->Grip(5)->geometry(), QRect(0, 0, 3, 3));
    // Relative to the bottom border, which spans the form's width: 400 - 3 = 397.
    EXPECT_EQ(skin->Grip(4)->geometry(), QRect(397, 0, 3, 3));
}

TEST_F(ResizeBordersTest, EachGripDragsItsEdges)
{
    // The opposite edge stays put and a size below 100 is raised to 100. Right: 250 - 200 = 50
    // becomes 100, while 700 - 200 gives 500. Left: 600 - 120 gives 480. With the pointer at 900
    // the left edge still follows to 900, and the width, 600 - 900, becomes 100. Bottom-right: 520
    // - 200 = 320 wide, and 190 - 150 = 40 becomes 100 high.
    const struct
    {
        const char* name;
        int32_t kind;
        QPoint cursor;
        QRect expected;
    } cases[] = {
        {"right to 50 right of the left edge", 1, {250, 300}, {200, 150, 100, 300}},
        {"right wider", 1, {700, 300}, {200, 150, 500, 300}},
        {"left far right", 2, {900, 300}, {900, 150, 100, 300}},
        {"left wider", 2, {120, 300}, {120, 150, 480, 300}},
        {"bottom", 3, {10, 400}, {200, 150, 400, 250}},
        {"bottom above the top", 3, {10, 100}, {200, 150, 400, 100}},
        {"bottom-right", 4, {520, 190}, {200, 150, 320, 100}},
        {"bottom-left", 5, {150, 500}, {150, 150, 450, 350}},
    };
    for (const auto& c : cases) {
        // Undoes the previous case, since a drag works from the geometry it finds.
        form->setGeometry(200, 150, 400, 300);
        drag(c.kind, c.cursor);
        EXPECT_EQ(form->geometry(), c.expected) << c.name;
        // Kind 0 means that no grip is held; the release has to bring it back.
        EXPECT_EQ(skin->GripKind(), 0) << c.name;
    }
}

TEST_F(ResizeBordersTest, AMoveWithoutAPressOnAGripChangesNothing)
{
    PlaceCursorPos(QPoint(900, 900));
    for (int32_t kind = 1; kind <= 5; ++kind)
        skin->Grip(kind)->OnMouseMove({}, 1, 1);
    EXPECT_EQ(form->geometry(), QRect(200, 150, 400, 300));
    // Nor after a drag has ended.
    drag(1, QPoint(700, 300));
    // Were the drag still running, this pointer would make the form 300 - 200 = 100 wide; it keeps
    // the 500 of the finished drag.
    PlaceCursorPos(QPoint(300, 300));
    skin->Grip(1)->OnMouseMove({}, 1, 1);
    EXPECT_EQ(form->width(), 500);
}

TEST_F(ResizeBordersTest, BordersStayTheOutermostChildrenAboveTheContent)
{
    TForm laid;
    laid.setWindowFlag(Qt::FramelessWindowHint);
    laid.resize(400, 300);
    auto* layout = new QVBoxLayout(&laid);
    layout->setContentsMargins(0, 0, 0, 0);
    auto* face = new QWidget(&laid);
    layout->addWidget(face);
    auto* laidSkin = new TVistaOptik(&laid, 600, false, false, false, false, false, 0, 0);
    laidSkin->CreateResizeBorders();
    laid.show();
    // A child made later is moved where the borders are.
    auto* late = new QWidget(&laid);
    late->setGeometry(0, 0, 400, 300);
    late->show();
    // Runs after the late child is shown: a new child goes to the end of the child list and so
    // above the borders, until they are raised again.
    laidSkin->ResetResizeBorders();
    laid.SetSize(500, 350);
    // Applies the layout now instead of waiting for the event loop, so the geometry can be read at
    // once.
    layout->activate();

    // The side borders run between the caption, 32 high, and the bottom border, 3 high: 350 - 3 -
    // 32 = 315. The bottom border takes the full width, corners included.
    EXPECT_EQ(laidSkin->LeftBorder()->geometry(), QRect(0, 32, 3, 350 - 3 - 32));
    EXPECT_EQ(laidSkin->RightBorder()->geometry(), QRect(497, 32, 3, 350 - 3 - 32));
    EXPECT_EQ(laidSkin->BottomBorder()->geometry(), QRect(0, 347, 500, 3));
    // The laid-out face stays inside them, under the caption.
    EXPECT_EQ(face->geometry(), QRect(3, 32, 494, 350 - 32 - 3));
    // Above every other child.
    const QObjectList children = laid.children();
    // Qt keeps siblings in stacking order, so a higher index in the child list means further to
    // the front.
    for (TPanel* border : {laidSkin->LeftBorder(), laidSkin->RightBorder(), laidSkin->BottomBorder()}) {
        EXPECT_GT(children.indexOf(border), children.indexOf(face));
        EXPECT_GT(children.indexOf(border), children.indexOf(late));
    }
}

// Having no image named borderBottom is an ordinary case: the call leaves the size alone and logs
// neither a warning nor an error.
TEST_F(ResizeBordersTest, AFormWithoutItsOwnBottomImageGetsNoBottomGrip)
{
    devodirtest::LogCapture log(QV_LOG_WARN);
    form->SetSize(420, 320);
    skin->SetupBottomGrip();
    EXPECT_EQ(form->size(), QSize(420, 320));
    EXPECT_EQ(log.count("WARN"), 0u) << log.text();
    EXPECT_EQ(log.count("ERROR"), 0u) << log.text();
}

TEST_F(ResizeBordersTest, TheFormsBottomImageBecomesAGripAtEveryAcceptedSize)
{
    auto* own = new TImage(form.get());
    own->SetName("borderBottom");
    own->setGeometry(0, 290, 400, 10);
    // The new size sets the grip up; the test never calls SetupBottomGrip itself. The picture
    // keeps the image's own width of 400, not the form's 410.
    form->SetSize(410, 300);
    ASSERT_TRUE(own->OnMouseDown);
    ASSERT_EQ(own->Picture().size(), QSize(400, 10));
    // The mark in the middle, its top-left colour left out.
    const QImage& mark = SkinPictures().GripBottom;
    ASSERT_FALSE(mark.isNull());
    const int markLeft = 400 / 2 - mark.width() / 2;
    // The alpha byte is masked off, as only the colours are compared. Pixel (6, 6) belongs to the
    // mark, while (1, 1) has the left-out colour and shows the base (28, 55, 55).
    EXPECT_EQ(own->Picture().pixel(markLeft + 6, 6) & 0xFFFFFFu, mark.pixel(6, 6) & 0xFFFFFFu);
    EXPECT_TRUE(Near(own->Picture().pixelColor(markLeft + 1, 1), 28, 55, 55));
    EXPECT_TRUE(Near(own->Picture().pixelColor(5, 5), 28, 55, 55));

    EXPECT_EQ(own->cursor().shape(), Qt::ArrowCursor);
    own->OnMouseEnter();
    EXPECT_EQ(own->cursor().shape(), Qt::SizeVerCursor);
    own->OnMouseLeave();
}

TEST_F(ResizeBordersTest, DraggingTheBottomImageRunsTheFormsOwnResizeAtItsSize)
{
    TForm own;
    own.setWindowFlag(Qt::FramelessWindowHint);
    own.resize(400, 300);
    int resizes = 0;
    own.OnResize = [&resizes] { ++resizes; };
    auto* ownSkin = new TVistaOptik(&own, 600, false, false, false, false, false, 0, 0);
    auto* bottom = new TImage(&own);
    bottom->SetName("borderBottom");
    bottom->setGeometry(0, 290, 400, 10);
    ownSkin->SetupBottomGrip();
    // Setting up may already have run the handler, so counting starts afresh here.
    resizes = 0;
    // Without the press, a move does nothing.
    bottom->OnMouseMove({}, 1, 1);
    EXPECT_EQ(resizes, 0);
    bottom->OnMouseDown(Qt::LeftButton, {}, 1, 1);
    // The pointer is not placed in this test and the size stays 400 by 300: what a held move does
    // is run the form's OnResize.
    bottom->OnMouseMove({}, 1, 1);
    EXPECT_EQ(resizes, 1);
    bottom->OnMouseUp(Qt::LeftButton, {}, 1, 1);
    bottom->OnMouseMove({}, 1, 1);
    EXPECT_EQ(resizes, 1);
    EXPECT_EQ(own.size(), QSize(400, 300));
}

} // namespace

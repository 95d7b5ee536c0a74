// The in-program drag between two trees: start on the source, over and drop
// on the tree under the pointer in its own coordinates, and the mouse-up and
// context events of the tree.

#include "InProgramDrag.h"
#include "TElTree.h"

#include <QApplication>
#include <QContextMenuEvent>
#include <QMouseEvent>

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// Takes the position in the viewport's coordinates and derives the global one from it. held is the
// state after the event: it includes the button on a press but no longer on a release.
void SendMouse(TElTree& tree, QEvent::Type type, QPoint at, Qt::MouseButton button, Qt::MouseButtons held)
{
    QMouseEvent event(type, QPointF(at), tree.viewport()->mapToGlobal(QPointF(at)), button, held, Qt::NoModifier);
    QCoreApplication::sendEvent(tree.viewport(), &event);
}

// Two trees of two rows each, whose handlers append to log, so a test compares the whole order of
// calls at once.
class DragBetweenTrees : public testing::Test
{
protected:
    DragBetweenTrees()
    {
        source.setGeometry(0, 0, 200, 200);
        target.setGeometry(300, 0, 200, 200);
        for (TElTree* tree : {&source, &target}) {
            tree->Items().AddChild(nullptr, "a");
            tree->Items().AddChild(nullptr, "b");
            tree->show();
        }
        source.DragAllowed = true;
        // The pointer is over the target whenever it is right of x = 250.
        InProgramDrag::WidgetAt = [this](const QPoint& global) -> QWidget* {
            // Replaces the lookup of the widget under the pointer, so the result does not depend
            // on the real cursor or on what covers the windows. A point over neither viewport
            // gives null.
            if (target.viewport()->rect().contains(target.viewport()->mapFromGlobal(global)))
                return target.viewport();
            if (source.viewport()->rect().contains(source.viewport()->mapFromGlobal(global)))
                return source.viewport();
            return nullptr;
        };
        target.OnDragOver = [this](TElTree* sender, QObject* from, int32_t x, int32_t y, bool& accept) {
            log.push_back("over " + std::to_string(x) + "," + std::to_string(y));
            EXPECT_EQ(sender, &target);
            EXPECT_EQ(from, &source);
            // Read at each call, so a test can switch accepts after the constructor has installed
            // the handler.
            accept = accepts;
        };
        target.OnDragDrop = [this](TElTree* sender, QObject* from, int32_t x, int32_t y) {
            log.push_back("drop " + std::to_string(x) + "," + std::to_string(y));
            EXPECT_EQ(sender, &target);
            EXPECT_EQ(from, &source);
        };
        source.OnStartDrag = [this](TElTree* sender) {
            EXPECT_EQ(sender, &source);
            // The pressed row has to be selected before the drag starts, or this would log another
            // row's text.
            log.push_back("start " + sender->Selected()->Text());
        };
        source.OnMouseUp = [this](TElTree*, Qt::MouseButton, Qt::KeyboardModifiers, int32_t, int32_t) {
            log.push_back("up");
        };
    }
    ~DragBetweenTrees() override
    {
        // A drag left over from a failed test is ended while both trees still exist.
        InProgramDrag::Cancel();
        // WidgetAt is shared by all tests and the fixture's lambda holds this, so leaving it in
        // place would make a later lookup use a destroyed fixture.
        InProgramDrag::WidgetAt = [](const QPoint& global) { return QApplication::widgetAt(global); };
    }

    // Presses on row `row` of the source, moves onto the target's rows'
    // area at `onTarget` and releases there.
    void DragOnto(int row, QPoint onTarget)
    {
        const QPoint press = source.ItemRect(source.Items().RootItem(row)).center();
        // Every event goes to the source, as Qt keeps sending moves to the widget that was
        // pressed. The point over the target is therefore expressed in the source's coordinates
        // and lies outside its viewport.
        const QPoint there = source.viewport()->mapFromGlobal(target.viewport()->mapToGlobal(onTarget));
        SendMouse(source, QEvent::MouseButtonPress, press, Qt::LeftButton, Qt::LeftButton);
        // Twice the start distance is clearly past the threshold at which a press turns into a
        // drag.
        SendMouse(source, QEvent::MouseMove, press + QPoint(0, 2 * QApplication::startDragDistance()), Qt::NoButton,
                  Qt::LeftButton);
        SendMouse(source, QEvent::MouseMove, there, Qt::NoButton, Qt::LeftButton);
        SendMouse(source, QEvent::MouseButtonRelease, there, Qt::LeftButton, Qt::NoButton);
    }

    TElTree source;
    TElTree target;
    bool accepts = true;
    std::vector<std::string> log;
};

TEST_F(DragBetweenTrees, StartThenOverThenDropInTheTargetsCoordinates)
{
    // No "up" is expected in the log: the release that ends a drag does not reach OnMouseUp.
    DragOnto(1, QPoint(20, 7));
    // The first move inside the source is over no target; the drop asks
    // once more where the button was let go.
    EXPECT_EQ(log, (std::vector<std::string>{"start b", "over 20,7", "over 20,7", "drop 20,7"}));
    EXPECT_FALSE(InProgramDrag::Active());
}

TEST_F(DragBetweenTrees, ARefusingTargetGetsNoDropAndNoMouseUpRuns)
{
    accepts = false;
    DragOnto(0, QPoint(5, 30));
    EXPECT_EQ(log, (std::vector<std::string>{"start a", "over 5,30", "over 5,30"}));
    EXPECT_FALSE(InProgramDrag::Active());
}

TEST_F(DragBetweenTrees, CanDragRefusedStartsNothingAndAClickIsAMouseUp)
{
    // DragAllowed is still true here; the handler vetoes the drag, and the release then counts as
    // an ordinary mouse-up.
    source.OnCanDrag = [](TElTree*, TElTreeItem*, bool& canDrag) { canDrag = false; };
    DragOnto(0, QPoint(5, 5));
    EXPECT_EQ(log, std::vector<std::string>{"up"});

    log.clear();
    const QPoint p = source.ItemRect(source.Items().RootItem(0)).center();
    SendMouse(source, QEvent::MouseButtonPress, p, Qt::RightButton, Qt::RightButton);
    SendMouse(source, QEvent::MouseButtonRelease, p, Qt::RightButton, Qt::NoButton);
    EXPECT_EQ(log, std::vector<std::string>{"up"});
}

TEST_F(DragBetweenTrees, WithoutDragAllowedTheOleStartRunsInstead)
{
    source.DragAllowed = false;
    int oleStarts = 0;
    // Both moves of DragOnto lie beyond the start distance, yet the start must run only once for
    // the press.
    source.OnOleDragStart = [&](TElTree*) { ++oleStarts; };
    DragOnto(0, QPoint(5, 5));
    EXPECT_EQ(oleStarts, 1);
    EXPECT_EQ(log, std::vector<std::string>{"up"});
}

TEST(TreeContextPopup, AHandlerGetsThePositionInTheRowsArea)
{
    TElTree tree;
    tree.resize(200, 200);
    tree.show();
    // A position the event does not use, so a handler that never ran is noticed.
    QPoint seen(-1, -1);
    tree.OnContextPopup = [&](TElTree* sender, QPoint at, bool& handled) {
        EXPECT_EQ(sender, &tree);
        seen = at;
        handled = true;
    };
    QContextMenuEvent event(QContextMenuEvent::Mouse, QPoint(12, 34), tree.viewport()->mapToGlobal(QPoint(12, 34)));
    QCoreApplication::sendEvent(tree.viewport(), &event);
    EXPECT_EQ(seen, QPoint(12, 34));
}

} // namespace

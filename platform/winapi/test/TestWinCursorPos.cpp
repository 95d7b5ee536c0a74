// GetCursorPos: the placed pointer, and inside a mouse event's handling that
// event's global position.

#include "WinCursorPos.h"
#include "WinWindowTestSupport.h"

#include <QMouseEvent>
#include <QWidget>

#include <gtest/gtest.h>

using namespace winapitest;

namespace {

class PositionProbe : public QWidget
{
public:
    QPoint SeenInHandler;

protected:
    void mousePressEvent(QMouseEvent*) override { SeenInHandler = CursorPos(); }
};

TEST(WinCursorPos, AnswersThePlacedPointerOutsideInputHandlers)
{
    testApplication();
    EXPECT_FALSE(GetCursorPos(nullptr));
    PlaceCursorPos(QPoint(123, 456));
    POINT point;
    ASSERT_TRUE(GetCursorPos(&point));
    EXPECT_EQ(point, (POINT{123, 456}));
    PlaceCursorPos(std::nullopt);
}

TEST(WinCursorPos, InsideAMouseHandlerTheEventsPositionCounts)
{
    testApplication();
    InstallCursorTracker();
    PlaceCursorPos(QPoint(1, 1));
    PositionProbe probe;
    probe.resize(50, 50);
    QMouseEvent press(QEvent::MouseButtonPress, QPointF(5, 6), QPointF(305, 406), Qt::LeftButton, Qt::LeftButton,
                      Qt::NoModifier);
    QCoreApplication::sendEvent(&probe, &press);
    EXPECT_EQ(probe.SeenInHandler, QPoint(305, 406));
    // Once the event loop has moved on, the placed pointer answers again.
    pumpEvents();
    EXPECT_EQ(CursorPos(), QPoint(1, 1));
    PlaceCursorPos(std::nullopt);
}

} // namespace

/*
 * Checks the TShiftState sets that TImage passes to its mouse handlers, the set's own operators,
 * and the numbered screen cursors with the application-wide pointer override. Mouse events are
 * built by hand and sent straight to the control, and the handlers record each set for comparison.
 * The override cursor belongs to the whole application, so the last test removes the one it sets.
 */
#include "ScreenCursors.h"
#include "TImage.h"
#include "TShiftState.h"
#include "VclTestSupport.h"

#include <gtest/gtest.h>

#include <QGuiApplication>
#include <QMouseEvent>
#include <QPixmap>

#include <vector>

namespace {

// The sets the image control hands its handlers for real Qt events.
struct Recorded {
    // Sets are kept in order of arrival per handler, so down[1] belongs to the second press.
    std::vector<TShiftState> down, move, up;
};

// button is the one that changed, buttons those held after the event: a press includes its button,
// a release no longer does. sendEvent delivers before it returns, so the event can live on the
// stack.
void send(TImage& image, QEvent::Type type, Qt::MouseButton button, Qt::MouseButtons buttons,
          Qt::KeyboardModifiers modifiers)
{
    QMouseEvent event(type, QPointF(5, 6), image.mapToGlobal(QPointF(5, 6)), button, buttons, modifiers);
    QCoreApplication::sendEvent(&image, &event);
}

TEST(TShiftState, TheImageControlHandsOverKeysAndButtons)
{
    TImage image;
    image.resize(20, 20);
    image.show();
    Recorded r;
    image.OnMouseDown = [&](Qt::MouseButton, TShiftState s, int32_t, int32_t) { r.down.push_back(s); };
    image.OnMouseMove = [&](TShiftState s, int32_t, int32_t) { r.move.push_back(s); };
    image.OnMouseUp = [&](Qt::MouseButton, TShiftState s, int32_t, int32_t) { r.up.push_back(s); };

    // Ctrl+Shift with the left button; the right one joins and leaves.
    const Qt::KeyboardModifiers keys = Qt::ControlModifier | Qt::ShiftModifier;
    send(image, QEvent::MouseButtonPress, Qt::LeftButton, Qt::LeftButton, keys);
    send(image, QEvent::MouseMove, Qt::NoButton, Qt::LeftButton, keys);
    send(image, QEvent::MouseButtonPress, Qt::RightButton, Qt::LeftButton | Qt::RightButton, keys);
    send(image, QEvent::MouseButtonRelease, Qt::RightButton, Qt::LeftButton, keys);
    // Modifiers travel with the event, so this release without keys or held buttons must give an
    // empty set.
    send(image, QEvent::MouseButtonRelease, Qt::LeftButton, Qt::NoButton, Qt::NoModifier);
    // Meta is not Ctrl; Alt with the middle button.
    send(image, QEvent::MouseButtonPress, Qt::MiddleButton, Qt::MiddleButton, Qt::MetaModifier | Qt::AltModifier);

    // ASSERT ends the test here if a press went missing, before the indexes below run past the
    // vector.
    ASSERT_EQ(r.down.size(), 3u);
    // The outer parentheses keep the commas in the braces from splitting the macro's arguments.
    EXPECT_EQ(r.down[0], (TShiftState{ssCtrl, ssShift, ssLeft}));
    EXPECT_EQ(r.move.at(0), (TShiftState{ssCtrl, ssShift, ssLeft}));
    EXPECT_EQ(r.down[1], (TShiftState{ssCtrl, ssShift, ssLeft, ssRight}));
    ASSERT_EQ(r.up.size(), 2u);
    EXPECT_EQ(r.up[0], (TShiftState{ssCtrl, ssShift, ssLeft}));   // the released button is gone
    EXPECT_TRUE(r.up[1].Empty());
    EXPECT_EQ(r.down[2], (TShiftState{ssAlt, ssMiddle}));
}

TEST(TShiftState, AddsAndRemovesFlags)
{
    TShiftState s;
    s << ssAlt << ssRight;
    EXPECT_TRUE(s.Contains(ssAlt));
    EXPECT_FALSE(s.Contains(ssCtrl));
    s >> ssAlt;
    EXPECT_EQ(s, TShiftState{ssRight});
}

TEST(ScreenCursors, InstalledAndBuiltInNumbers)
{
    QPixmap picture(32, 32);
    picture.fill(Qt::red);
    SetScreenCursor(20, QCursor(picture, 3, 4));
    EXPECT_TRUE(HasScreenCursor(20));
    EXPECT_EQ(ScreenCursor(20).hotSpot(), QPoint(3, 4));
    EXPECT_EQ(ScreenCursor(crNone).shape(), Qt::BlankCursor);
    EXPECT_EQ(ScreenCursor(crHandPoint).shape(), Qt::PointingHandCursor);
    EXPECT_EQ(ScreenCursor(crCross).shape(), Qt::CrossCursor);
    // A number that is neither installed nor built in falls back to the arrow.
    EXPECT_FALSE(HasScreenCursor(77));
    EXPECT_EQ(ScreenCursor(77).shape(), Qt::ArrowCursor);
}

TEST(ScreenCursors, HidesThePointerOnceAndLeavesOtherOverridesAlone)
{
    // Somebody else's busy cursor is set first.
    QGuiApplication::setOverrideCursor(QCursor(Qt::WaitCursor));
    // Qt stacks override cursors. Hiding twice must push only one, or the single crDefault below
    // would uncover another blank cursor instead of the wait cursor.
    SetScreenWideCursor(crNone);
    SetScreenWideCursor(crNone);   // not stacked
    EXPECT_TRUE(ScreenPointerHidden());
    ASSERT_NE(QGuiApplication::overrideCursor(), nullptr);
    EXPECT_EQ(QGuiApplication::overrideCursor()->shape(), Qt::BlankCursor);
    SetScreenWideCursor(crDefault);
    EXPECT_FALSE(ScreenPointerHidden());
    ASSERT_NE(QGuiApplication::overrideCursor(), nullptr);
    EXPECT_EQ(QGuiApplication::overrideCursor()->shape(), Qt::WaitCursor);
    SetScreenWideCursor(crDefault);   // removes nothing it did not set
    ASSERT_NE(QGuiApplication::overrideCursor(), nullptr);
    EXPECT_EQ(QGuiApplication::overrideCursor()->shape(), Qt::WaitCursor);
    // Pops the wait cursor this test pushed; the null that follows shows the stack is empty again.
    QGuiApplication::restoreOverrideCursor();
    EXPECT_EQ(QGuiApplication::overrideCursor(), nullptr);
}

} // namespace

#pragma once
// What the mouse tool tests share: the repaint driver's fixture with the
// process-wide mouse state and the settings the press and release read saved
// and given back, real Qt mouse events sent to a tile, and a capture of the
// debugger output.

#include "DriverTestSupport.h"
#include "MouseToolState.h"
#include "OutputDebugString.h"
#include "ScreenCursors.h"
#include "TFORM_MAIN_Repaint.h"
#include "TImage.h"
#include "TTimer.h"
#include "WinCursorPos.h"

#include <QCoreApplication>
#include <QGuiApplication>
#include <QMouseEvent>

#include <string>
#include <vector>

namespace mousetest {

using viewertest::ScopedGlobal;

// The process-wide mouse and drawing state as at start.
inline void ResetMouseState()
{
    CurrentMouseTool = MouseTool{0};
    SavedMouseTool = MouseTool{0};
    ToolRestorePending = false;
    ToolHoldPhase = false;
    LastMousePress = MousePressRecord{};
    RightPressPoint = RightPressPosition{};
    GrabHandle = -1;
    LastMeasurement.fill(0.0f);
    Cursor3DMarksRemovalPending = false;
    MouseBindings.SetDefaults();
    LastDrawPoint = DrawPoint{};
    CurrentAnnotation = nullptr;
}

class MouseFixture : public drivertest::DriverWithForm
{
protected:
    MouseFixture() : DriverWithForm(viewertest::FixtureContext::Own)
    {
        resetMouseState();
        // The pointer's position during a mouse event is that event's, as in
        // the running program, whichever test of the process asked for it first.
        InstallCursorTracker();
        form->PrintPageViewersCall = [this](bool) { return printViewers; };
    }
    ~MouseFixture() override
    {
        // Every test ends with no grab and no hidden pointer of ours.
        EXPECT_EQ(QWidget::mouseGrabber(), nullptr);
        EXPECT_FALSE(ScreenPointerHidden());
        SetScreenWideCursor(crDefault);
        resetMouseState();
    }

    static void resetMouseState() { ResetMouseState(); }

    // Real mouse events to a tile: the set follows Qt's rules (a press holds
    // its button, a release no longer does).
    static void send(QWidget* tile, QEvent::Type type, Qt::MouseButton button, Qt::MouseButtons buttons,
                     Qt::KeyboardModifiers keys, QPoint at)
    {
        QMouseEvent event(type, QPointF(at), tile->mapToGlobal(QPointF(at)), button, buttons, keys);
        QCoreApplication::sendEvent(tile, &event);
    }
    static void press(QWidget* tile, Qt::MouseButton button, QPoint at, Qt::KeyboardModifiers keys = {},
                      Qt::MouseButtons alsoHeld = {})
    {
        send(tile, QEvent::MouseButtonPress, button, alsoHeld | button, keys, at);
    }
    static void release(QWidget* tile, Qt::MouseButton button, QPoint at, Qt::KeyboardModifiers keys = {},
                        Qt::MouseButtons stillHeld = {})
    {
        send(tile, QEvent::MouseButtonRelease, button, stillHeld, keys, at);
    }

    // A selected viewer showing `count` images of slot 0 in one tile.
    TFORM_MAIN* selectedViewer(int32_t count = 3, int32_t code = 1, int32_t width = 400, int32_t height = 300)
    {
        makeImages(0, count, 64, 64, 1, true);
        TFORM_MAIN* viewer = makeViewer(code, 0, width, height);
        viewer->UpdateScrollRange();
        form->ViewerGrid->SelectViewport(viewer, nullptr, false, false);
        viewer->RepaintTiles(0, true);
        return viewer;
    }

    ScopedGlobal<bool> fast{FastVPChange, true};
    ScopedGlobal<bool> focused{MeasureOnFocusedOnly, true};
    ScopedGlobal<bool> remove3d{Setting3DNaviRemoveOnMouseUp, true};
    ScopedGlobal<bool> syncZoom{SyncZoomMove, false};
    ScopedGlobal<bool> disc{DiscMode, false};
    std::vector<TFORM_MAIN*> printViewers;
};

// The debugger output while it lives.
class DebugCapture
{
public:
    DebugCapture()
    {
        m_previous = SetDebugOutputSink([this](const std::string& text) { texts.push_back(text); });
    }
    ~DebugCapture() { SetDebugOutputSink(std::move(m_previous)); }
    DebugCapture(const DebugCapture&) = delete;
    DebugCapture& operator=(const DebugCapture&) = delete;
    std::vector<std::string> texts;

private:
    DebugOutputSink m_previous;
};

} // namespace mousetest

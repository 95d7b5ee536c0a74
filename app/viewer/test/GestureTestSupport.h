/*
 * Lets a test draw annotations with synthetic input and then read what came of it. openWith comes
 * first: it sets the viewer that the mouse and key helpers dereference without a check. These
 * helpers deliver their events synchronously to the viewer's PAN_TEMP_1, so a test can look at the
 * result right after the call. Results are read from frame 0 of image 1 in the store, from the
 * recorded messages and from the global drawing state.
 */
#pragma once
// What the annotation gesture tests share: python3-pydicom's CT_small in one
// selected tile of 512 pixels at 400 % (image pixel (x, y) at tile pixel
// (4x, 4y)), the mouse state reset around each test, real mouse events with
// modifiers and real key events, and what the file itself says (spacing and
// modality values) read with DCMTK.

#include "GrabTestSupport.h"
#include "MouseTestSupport.h"

#include "MouseToolState.h"
#include "ScreenCursors.h"
#include "SettingsGlobals.h"
#include "TFORM_MAIN_Repaint.h"
#include "WinTime.h"

#include <dcmtk/config/osconfig.h>
#include <dcmtk/dcmdata/dctk.h>

#include <QKeyEvent>

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

namespace gesturetest {

using viewertest::ScopedGlobal;

class GestureTile : public grabtest::CtSmallTile
{
protected:
    GestureTile() { resetMouseState(); }
    ~GestureTile() override
    {
        // Checked before the resets below, which could otherwise hide a pointer that the test left
        // hidden.
        EXPECT_FALSE(ScreenPointerHidden());
        SetScreenWideCursor(crDefault);
        // The viewer stays null in a test that never called openWith.
        if (viewer != nullptr)
            viewer->FreeDrawingBackground();
        resetMouseState();
    }

    static void resetMouseState() { mousetest::ResetMouseState(); }

    // CT_small open in the selected viewer, the tool current.
    TFORM_MAIN* openWith(int32_t tool)
    {
        viewer = open();
        form->ViewerGrid->SelectViewport(viewer, nullptr, false, false);
        viewer->RepaintTiles(0, true);
        // The call captures the fixture, so each message lands in the messages list in the order
        // it is reported.
        viewer->ExportMessageCall = [this](int32_t kind, const TQVString& text, const TQVString& detail) {
            messages.push_back({kind, text, detail});
        };
        // Set last, so the wanted tool stands whatever opening and selecting the viewer did to it.
        CurrentMouseTool = MouseTool{tool};
        return viewer;
    }

    static void sendMouse(QWidget* tile, QEvent::Type type, Qt::MouseButton button, Qt::MouseButtons buttons,
                          QPoint at, Qt::KeyboardModifiers keys)
    {
        // Qt takes the button that changed and, separately, those held after the event: a press
        // names its button in both, a release leaves the second empty.
        QMouseEvent event(type, QPointF(at), tile->mapToGlobal(QPointF(at)), button, buttons, keys);
        QCoreApplication::sendEvent(tile, &event);
    }
    void down(QPoint at, Qt::KeyboardModifiers keys = {}, Qt::MouseButton button = Qt::LeftButton)
    {
        sendMouse(viewer->PAN_TEMP_1, QEvent::MouseButtonPress, button, button, at, keys);
    }
    void move(QPoint at, Qt::KeyboardModifiers keys = {})
    {
        // The left button is reported as held whatever button down() pressed.
        sendMouse(viewer->PAN_TEMP_1, QEvent::MouseMove, Qt::NoButton, Qt::LeftButton, at, keys);
    }
    void up(QPoint at, Qt::KeyboardModifiers keys = {}, Qt::MouseButton button = Qt::LeftButton)
    {
        sendMouse(viewer->PAN_TEMP_1, QEvent::MouseButtonRelease, button, Qt::NoButton, at, keys);
    }
    void over(QPoint at, Qt::KeyboardModifiers keys = {})
    {
        sendMouse(viewer->PAN_TEMP_1, QEvent::MouseMove, Qt::NoButton, Qt::NoButton, at, keys);
    }
    // Press, a drag through the points, release.
    void stroke(QPoint from, const std::vector<QPoint>& through, Qt::KeyboardModifiers keys = {})
    {
        down(from, keys);
        for (const QPoint& at : through)
            move(at, keys);
        // From (40, 40) through (60, 40) and (80, 40) the release comes at (80, 40); with no
        // points it comes at the start, without a move.
        up(through.empty() ? from : through.back(), keys);
    }
    void click(QPoint at) { stroke(at, {}); }
    void key(int code, const QString& text = {}, Qt::KeyboardModifiers keys = {})
    {
        QKeyEvent event(QEvent::KeyPress, code, keys, text);
        // Sent straight to the tile, so keyboard focus plays no part; no key release follows.
        QCoreApplication::sendEvent(viewer->PAN_TEMP_1, &event);
    }

    std::vector<std::unique_ptr<BQVAnnotation>>& annotations()
    {
        return store.GetFrameData(Slot, 1, 0)->Annotations;
    }
    template <class T = QVAnnotationFloat>
    T* last()
    {
        // Only the newest annotation is looked at: null means either none at all or one of another
        // type.
        return annotations().empty() ? nullptr : dynamic_cast<T*>(annotations().back().get());
    }
    // A presentation-state text of the layer at image pixel (x, y).
    QVAnnotationText* addLayerText(const TQVString& layer, int32_t x, int32_t y)
    {
        auto text = std::make_unique<QVAnnotationText>(AnnotationText);
        text->SetText(layer);
        text->SetLayer(layer);
        text->SetFromPresentationState(true);
        QVAnnotationPoint* point = text->AddPoint(std::make_unique<QVAnnotationPoint>(-1, -1));
        QVAnnotationPoint::SetImagePosition(point, x, y);
        QVAnnotationText* raw = text.get();
        // Goes into PRGraphics rather than Annotations, so last() doesn't find it. The store owns
        // the text from here on, which is why the raw pointer is taken before the move.
        store.GetFrameData(Slot, 1, 0)->PRGraphics.push_back(std::move(text));
        return raw;
    }

    static QPoint input(const QVAnnotationPointList* a, int32_t n)
    {
        return QPoint(a->GetPoint(n)->x, a->GetPoint(n)->y);
    }
    bool drawingClosed() const
    {
        // Both coordinates must be -1: a last point of (-1, 5) still counts as open.
        return CurrentAnnotation == nullptr && LastDrawPoint.X == -1 && LastDrawPoint.Y == -1;
    }

    struct Message {
        int32_t kind;
        TQVString text;
        TQVString detail;
    };
    std::vector<Message> messages;
    TFORM_MAIN* viewer = nullptr;
    grabtest::CtSmallValues file = grabtest::CtSmallValues::read(ctSmall());
    // As members, these settings are destroyed only after the destructor's body has run, so they
    // outlast the cleanup there.
    ScopedGlobal<bool> focused{MeasureOnFocusedOnly, true};
    ScopedGlobal<bool> fast{FastVPChange, true};
    ScopedGlobal<bool> autoSelect{AutoChangeSelectTool, true};
    ScopedGlobal<bool> remove3d{Setting3DNaviRemoveOnMouseUp, true};
    ScopedGlobal<TQVString> exportPath{SCExportPath, TQVString()};
};

} // namespace gesturetest

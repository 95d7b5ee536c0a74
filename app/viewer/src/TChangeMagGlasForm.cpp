/*
 * Runs the magnifier as a frameless window that holds one picture and follows the pointer. A mouse
 * move only moves the window; the resulting moveEvent posts the new corner, and a wheel step
 * changes the shared Magnifier.ZoomFactor and posts the same message, so both end in one repaint
 * path. Releasing the button hides the window and resets the drag state of the viewer in
 * SourceViewer.
 */
#include "TChangeMagGlasForm.h"

#include "FloatingWindows.h"
#include "HubMessages.h"
#include "MagnifierState.h"
#include "QVLanguage.h"
#include "SettingsGlobals.h"
#include "TFORM_MAIN.h"
#include "TImage.h"
#include "WinCursorPos.h"

#include <QMoveEvent>
#include <QWheelEvent>

#include <algorithm>

TChangeMagGlasForm* ChangeMagGlasForm = nullptr;

namespace {

constexpr COLORREF MagnifierBackground = 2831159;
constexpr float MagnifierZoomStep = 1.1f;
constexpr float MagnifierZoomMin = 1.3f;
constexpr float MagnifierZoomMax = 17.0f;
constexpr int32_t MagnifierCaptionText = 594;

// The lowest byte of a COLORREF is red: 2831159 is 0x2B3337, so red 55, green 51, blue 43.
QColor colourOf(COLORREF colour)
{
    return QColor(static_cast<int>(colour & 0xFF), static_cast<int>((colour >> 8) & 0xFF),
                  static_cast<int>((colour >> 16) & 0xFF));
}

} // namespace

// The owner is not passed on, so the window is top-level and no parent deletes it.
TChangeMagGlasForm::TChangeMagGlasForm(QWidget*) : TForm(nullptr)
{
    setWindowFlags(Qt::Tool | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint);
    // The picture covers the whole window: no background is erased.
    setAttribute(Qt::WA_OpaquePaintEvent);
    setAutoFillBackground(true);
    QPalette palette = this->palette();
    palette.setColor(QPalette::Window, colourOf(MagnifierBackground));
    setPalette(palette);
    SetCaption(GetUiText(MagnifierCaptionText));
    SetSize(300, 300);

    Image1 = new TImage(this);
    Image1->SetName("Image1");
    Image1->setGeometry(0, 0, 300, 300);
    Image1->OnMouseDown = [this](Qt::MouseButton button, TShiftState shift, int32_t x, int32_t y) {
        Image1MouseDown(button, shift, x, y);
    };
    Image1->OnMouseMove = [this](TShiftState shift, int32_t x, int32_t y) { Image1MouseMove(shift, x, y); };
    Image1->OnMouseUp = [this](Qt::MouseButton button, TShiftState shift, int32_t x, int32_t y) {
        Image1MouseUp(button, shift, x, y);
    };
    OnShow = [this] { FormShow(); };
    m_handle = RegisterFloatingWindow(this, "TChangeMagGlasForm");
}

void TChangeMagGlasForm::Image1MouseDown(Qt::MouseButton, TShiftState, int32_t, int32_t) {}

void TChangeMagGlasForm::Image1MouseMove(TShiftState, int32_t, int32_t)
{
    // The handler's x and y are relative to the picture, which travels with the window, so the
    // screen position is read instead. With a 300 by 300 window and the pointer at (500, 400) the
    // corner goes to (350, 250).
    const QPoint pointer = CursorPos();
    move(pointer.x() - width() / 2, pointer.y() - height() / 2);
    UpdateMonitorFrames();
}

void TChangeMagGlasForm::Image1MouseUp(Qt::MouseButton, TShiftState, int32_t, int32_t)
{
    // Only a grab held by this window or its picture is ended; another widget's grab stays.
    if (QWidget* grabber = QWidget::mouseGrabber(); grabber == this || grabber == Image1)
        grabber->releaseMouse();
    Hide();
    // A null SourceViewer, or an object of another type, gives null here and the magnifier is just
    // hidden.
    if (auto* viewer = dynamic_cast<TFORM_MAIN*>(SourceViewer)) {
        viewer->RestoreSavedTool();
        viewer->MagnifierDrag = false;
        viewer->DragStartX = -1;
        viewer->DragStartY = -1;
        // The drop marks lie on the windows of the source viewer's table.
        ClearViewerDropMarks(viewer->GridViewers());
    }
}

void TChangeMagGlasForm::FormShow()
{
    MakeFloatingWindowTopmost(m_handle);
}

void StepMagnifierZoom(int32_t delta)
{
    const float factor = delta >= 0 ? Magnifier.ZoomFactor * MagnifierZoomStep : Magnifier.ZoomFactor / MagnifierZoomStep;
    // The limits cut the last step short: 16 times 1.1 is 17.6 and becomes 17, and one step back
    // then gives about 15.5, not 16.
    Magnifier.ZoomFactor = std::clamp(factor, MagnifierZoomMin, MagnifierZoomMax);
}

void TChangeMagGlasForm::WheelStep(int32_t delta, QPoint pointer)
{
    if (!isVisible())
        return;
    StepMagnifierZoom(delta);
    // Zooming moves no window, so moveEvent would not report it. The position sent is the corner
    // of a glass centred on the pointer, the same kind of point moveEvent sends.
    PostDragMessage(WM_KV_MAGNIFIER_MOVE, pointer.x() - MagGlasWidth / 2, pointer.y() - MagGlasHeight / 2);
}

void TChangeMagGlasForm::moveEvent(QMoveEvent* event)
{
    TForm::moveEvent(event);
    // Placing the window while it is hidden posts nothing.
    if (isVisible())
        PostDragMessage(WM_KV_MAGNIFIER_MOVE, event->pos().x(), event->pos().y());
}

void TChangeMagGlasForm::wheelEvent(QWheelEvent* event)
{
    WheelStep(event->angleDelta().y(), event->globalPosition().toPoint());
    event->accept();
}

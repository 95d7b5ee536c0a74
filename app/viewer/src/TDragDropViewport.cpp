/*
 * Runs a viewport drag once its picture is on screen. Pointer moves over the image recentre the
 * window, and the resulting move event reports the new corner to the controller form. The button
 * release posts the drop first, then hides the window and resets the source viewer's drag state.
 */
#include "TDragDropViewport.h"

#include "FloatingWindows.h"
#include "HubMessages.h"
#include "TFORM_MAIN.h"
#include "TImage.h"
#include "WinCursorPos.h"

#include <QMoveEvent>

TDragDropViewport* DragDropViewport = nullptr;

TDragDropViewport::TDragDropViewport(QWidget*) : TForm(nullptr)
{
    setWindowFlags(Qt::Tool | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint);
    setAttribute(Qt::WA_OpaquePaintEvent);
    setAutoFillBackground(true);
    QPalette palette = this->palette();
    palette.setColor(QPalette::Window, Qt::black);
    setPalette(palette);
    SetSize(216, 216);

    Image1 = new TImage(this);
    Image1->SetName("Image1");
    Image1->setGeometry(0, 0, 216, 216);
    Image1->OnMouseMove = [this](TShiftState shift, int32_t x, int32_t y) { Image1MouseMove(shift, x, y); };
    Image1->OnMouseUp = [this](Qt::MouseButton button, TShiftState shift, int32_t x, int32_t y) {
        Image1MouseUp(button, shift, x, y);
    };
    OnShow = [this] { FormShow(); };
    m_handle = RegisterFloatingWindow(this, "TDragDropViewport");
}

void TDragDropViewport::Image1MouseMove(TShiftState, int32_t, int32_t)
{
    const QPoint pointer = CursorPos();
    // With a 216 x 216 window and the pointer at (500, 400), the corner goes to (392, 292).
    move(pointer.x() - width() / 2, pointer.y() - height() / 2);
    UpdateMonitorFrames();
}

void TDragDropViewport::Image1MouseUp(Qt::MouseButton, TShiftState, int32_t, int32_t)
{
    // Only a grab held by this window or its image is released; another widget's grab stays.
    if (QWidget* grabber = QWidget::mouseGrabber(); grabber == this || grabber == Image1)
        grabber->releaseMouse();
    const QPoint pointer = CursorPos();
    PostDragMessage(WM_KV_VIEWPORT_DRAG_DROP, pointer.x() - width() / 2, pointer.y() - height() / 2);
    Hide();
    // The cast gives null when no source viewer is set, and the reset is then skipped.
    if (auto* viewer = dynamic_cast<TFORM_MAIN*>(SourceViewer)) {
        viewer->RestoreSavedTool();
        viewer->ViewportDrag = false;
        viewer->DragStartX = -1;
        viewer->DragStartY = -1;
        // The drop marks lie on the windows of the source viewer's table.
        ClearViewerDropMarks(viewer->GridViewers());
    }
}

void TDragDropViewport::FormShow()
{
    MakeFloatingWindowTopmost(m_handle);
}

// Moves made while the window is hidden post nothing.
void TDragDropViewport::moveEvent(QMoveEvent* event)
{
    TForm::moveEvent(event);
    if (isVisible())
        PostDragMessage(WM_KV_VIEWPORT_DRAG_MOVE, event->pos().x(), event->pos().y());
}

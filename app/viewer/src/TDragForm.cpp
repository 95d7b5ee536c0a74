/*
 * Reports a series drag to the controller form from window events alone. Each move while shown
 * posts the pointer position until the drop goes out; focus loss, hiding or destruction posts that
 * drop, whichever comes first. Showing the form again arms it for another drop.
 */
#include "TDragForm.h"

#include "FloatingWindows.h"
#include "HubMessages.h"
#include "TImage.h"
#include "WinCursorPos.h"

#include <QMoveEvent>
#include <QResizeEvent>

TDragForm::TDragForm(QWidget*) : TForm(nullptr)
{
    setWindowFlags(Qt::Tool | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint);
    setAttribute(Qt::WA_OpaquePaintEvent);
    setAutoFillBackground(true);
    QPalette palette = this->palette();
    palette.setColor(QPalette::Window, Qt::black);
    setPalette(palette);
    setFocusPolicy(Qt::StrongFocus);

    Image1 = new TImage(this);
    Image1->SetName("Image1");
    Image1->setGeometry(0, 0, width(), height());
    // Its moves do nothing: the window's own move reports the position.
    Image1->OnMouseMove = [](TShiftState, int32_t, int32_t) {};
    OnShow = [this] { FormShow(); };
    m_handle = RegisterFloatingWindow(this, "TDragForm");
}

// Base destructors no longer reach this class's hideEvent, so a form destroyed while shown must
// post here.
TDragForm::~TDragForm()
{
    // Freed while shown: the drop still comes once.
    if (isVisible())
        postDrop();
}

void TDragForm::FormShow()
{
    m_dropPosted = false;
    MakeFloatingWindowTopmost(m_handle);
}

void TDragForm::postDrop()
{
    // Losing focus and then hiding both end here; the flag lets just the first through.
    if (m_dropPosted)
        return;
    m_dropPosted = true;
    const QPoint pointer = CursorPos();
    PostDragMessage(WM_KV_DRAG_DROP, pointer.x(), pointer.y());
}

void TDragForm::moveEvent(QMoveEvent* event)
{
    TForm::moveEvent(event);
    if (isVisible() && !m_dropPosted) {
        // The pointer position is sent, not the window's corner from the event.
        const QPoint pointer = CursorPos();
        PostDragMessage(WM_KV_DRAG_MOVE, pointer.x(), pointer.y());
    }
}

void TDragForm::resizeEvent(QResizeEvent* event)
{
    TForm::resizeEvent(event);
    if (Image1 != nullptr)
        Image1->setGeometry(0, 0, width(), height());
}

void TDragForm::focusOutEvent(QFocusEvent* event)
{
    TForm::focusOutEvent(event);
    postDrop();
}

void TDragForm::hideEvent(QHideEvent* event)
{
    TForm::hideEvent(event);
    postDrop();
}

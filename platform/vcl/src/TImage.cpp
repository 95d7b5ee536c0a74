#include "TImage.h"

#include "GdiBlend.h"

#include <QMouseEvent>
#include <QPainter>

namespace {

template <class Handler, class... Args>
void run(const Handler& handler, Args... args)
{
    if (handler) {
        const Handler copy = handler;
        copy(args...);
    }
}

int32_t eventX(const QMouseEvent* event) { return static_cast<int32_t>(event->position().x()); }
int32_t eventY(const QMouseEvent* event) { return static_cast<int32_t>(event->position().y()); }
// Qt's button set of a press already holds its button and that of a release
// no longer does, as the class library's sets do.
TShiftState eventShift(const QMouseEvent* event) { return TShiftState::FromQt(event->modifiers(), event->buttons()); }

} // namespace

TImage::TImage(QWidget* parent) : QWidget(parent)
{
    setMouseTracking(true);
    // The picture covers the control: nothing below it needs painting.
    setAttribute(Qt::WA_OpaquePaintEvent);
}

void TImage::SetPicture(QImage picture)
{
    m_picture = std::move(picture);
    update();
}

void TImage::Repaint()
{
    repaint();
}

void TImage::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    if (m_picture.isNull()) {
        painter.fillRect(rect(), Qt::black);
        return;
    }
    // The alpha byte of a 32-bit picture is the skin's blend weight, not a
    // transparency: the picture is shown as its colour bytes stand.
    const QImage opaque = OpaqueView(m_picture);
    if (Stretch)
        painter.drawImage(rect(), opaque);
    else if (Center)
        painter.drawImage((width() - opaque.width()) / 2, (height() - opaque.height()) / 2, opaque);
    else
        painter.drawImage(0, 0, opaque);
}

void TImage::mousePressEvent(QMouseEvent* event)
{
    if (event->button() == Qt::LeftButton)
        m_leftPressed = true;
    run(OnMouseDown, event->button(), eventShift(event), eventX(event), eventY(event));
}

void TImage::mouseMoveEvent(QMouseEvent* event)
{
    run(OnMouseMove, eventShift(event), eventX(event), eventY(event));
}

void TImage::mouseReleaseEvent(QMouseEvent* event)
{
    const bool click = event->button() == Qt::LeftButton && m_leftPressed && rect().contains(event->position().toPoint());
    if (event->button() == Qt::LeftButton)
        m_leftPressed = false;
    if (click)
        run(OnClick);
    run(OnMouseUp, event->button(), eventShift(event), eventX(event), eventY(event));
}

void TImage::mouseDoubleClickEvent(QMouseEvent* event)
{
    // The second press of a double click is a press as well.
    if (event->button() == Qt::LeftButton)
        m_leftPressed = true;
    run(OnMouseDown, event->button(), eventShift(event), eventX(event), eventY(event));
    if (DoubleClicks && event->button() == Qt::LeftButton)
        run(OnDblClick);
}

void TImage::enterEvent(QEnterEvent*)
{
    run(OnMouseEnter);
}

void TImage::leaveEvent(QEvent*)
{
    run(OnMouseLeave);
}

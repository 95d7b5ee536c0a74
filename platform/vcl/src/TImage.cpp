#include "TImage.h"

#include "GdiBlend.h"

#include <QContextMenuEvent>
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

// The picture with every pixel of its bottom-left colour made fully
// transparent (colour bytes compared, the alpha byte ignored).
QImage keyedOnBottomLeft(const QImage& opaque)
{
    QImage keyed = opaque.convertToFormat(QImage::Format_ARGB32);
    const QRgb key = keyed.pixel(0, keyed.height() - 1) & 0x00FFFFFFu;
    for (int y = 0; y < keyed.height(); ++y) {
        auto* row = reinterpret_cast<QRgb*>(keyed.scanLine(y));
        for (int x = 0; x < keyed.width(); ++x) {
            if ((row[x] & 0x00FFFFFFu) == key)
                row[x] = 0;
        }
    }
    return keyed;
}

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

void TImage::SetPictureLater(std::function<QImage()> make)
{
    m_picture.Later(std::move(make));
    update();
}

void TImage::SetTransparent(bool transparent)
{
    m_transparent = transparent;
    // A transparent picture leaves pixels undrawn: what lies below must paint first.
    setAttribute(Qt::WA_OpaquePaintEvent, !transparent);
    update();
}

void TImage::SetHint(const TQVString& hint)
{
    m_hint = hint;
    applyHint();
}

void TImage::SetShowHint(bool show)
{
    m_showHint = show;
    applyHint();
}

void TImage::applyHint()
{
    setToolTip(m_showHint ? QString::fromStdString(m_hint) : QString());
}

void TImage::Repaint()
{
    repaint();
}

void TImage::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    const QImage& picture = m_picture.Get();
    if (picture.isNull()) {
        if (!m_transparent)
            painter.fillRect(rect(), Qt::black);
        return;
    }
    // The alpha byte of a 32-bit picture is the skin's blend weight, not a
    // transparency: the picture is shown as its colour bytes stand.
    const QImage opaque = m_transparent ? keyedOnBottomLeft(OpaqueView(picture)) : OpaqueView(picture);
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
    // With double clicks the second press is an OnDblClick and its release no
    // click; without, it is a plain press whose release clicks again.
    const bool left = event->button() == Qt::LeftButton;
    if (left && !DoubleClicks)
        m_leftPressed = true;
    run(OnMouseDown, event->button(), eventShift(event), eventX(event), eventY(event));
    if (left && DoubleClicks)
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

void TImage::contextMenuEvent(QContextMenuEvent* event)
{
    bool handled = false;
    if (OnContextPopup) {
        const auto handler = OnContextPopup;
        handler(event->pos(), handled);
    }
    if (handled)
        event->accept();
    else
        event->ignore();
}

/*
 * Provides the caption of a popup window: a bar painted with a vertical gradient, white bold
 * labels to lie on it, and the dragging of the window. Label and bar pass a left press to
 * OnMouseDown as a global position, the form in which RunCaptionDrag takes it.
 */
#include "PopupControls.h"

#include "GdiBlend.h"
#include "WindowMoveLoop.h"

#include <QMouseEvent>
#include <QPainter>

namespace {

constexpr COLORREF CaptionGradientTop = 3618588;
constexpr COLORREF CaptionGradientBottom = 7434553;

} // namespace

QColor ColourOfRef(COLORREF colour)
{
    // A COLORREF holds red in its lowest byte: 3618588 gives red 28, green 55, blue 55.
    return QColor(static_cast<int>(colour & 0xFF), static_cast<int>((colour >> 8) & 0xFF),
                  static_cast<int>((colour >> 16) & 0xFF));
}

PopupLabel::PopupLabel(const TQVString& caption, QWidget* parent) : QLabel(QString::fromStdString(caption), parent) {}

void PopupLabel::mousePressEvent(QMouseEvent* event)
{
    if (event->button() == Qt::LeftButton && OnMouseDown)
        OnMouseDown(event->globalPosition().toPoint());
    QLabel::mousePressEvent(event);
}

void PopupLabel::mouseReleaseEvent(QMouseEvent* event)
{
    QLabel::mouseReleaseEvent(event);
    // Releasing the button outside the label cancels the click.
    if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()) && OnClick)
        OnClick();
}

PopupCaptionBar::PopupCaptionBar(QWidget* parent) : QWidget(parent)
{
    // Qt need not clear the background first, because paintEvent covers the whole bar.
    setAttribute(Qt::WA_OpaquePaintEvent);
}

void PopupCaptionBar::paintEvent(QPaintEvent*)
{
    QImage picture(size(), QImage::Format_RGB32);
    PaintVerticalGradient(picture, 0, 0, width(), height(), ColourOfRef(CaptionGradientTop),
                          ColourOfRef(CaptionGradientBottom));
    QPainter painter(this);
    painter.drawImage(0, 0, picture);
}

void PopupCaptionBar::mousePressEvent(QMouseEvent* event)
{
    if (event->button() == Qt::LeftButton && OnMouseDown)
        OnMouseDown(event->globalPosition().toPoint());
    QWidget::mousePressEvent(event);
}

PopupLabel* MakeCaptionLabel(const TQVString& caption, QWidget* parent, int32_t x, int32_t y)
{
    auto* label = new PopupLabel(caption, parent);
    QFont font("MS Sans Serif");
    font.setPixelSize(11);
    font.setBold(true);
    label->setFont(font);
    QPalette palette = label->palette();
    palette.setColor(QPalette::WindowText, Qt::white);
    label->setPalette(palette);
    label->move(x, y);
    // Comes after setFont, since the size is measured from the caption in that font.
    label->adjustSize();
    return label;
}

void RunCaptionDrag(QWidget* popup, QPoint globalPosition)
{
    if (popup == nullptr)
        return;
    // A widget holding the mouse grab must let go before the move loop starts.
    if (QWidget* grabber = QWidget::mouseGrabber())
        grabber->releaseMouse();
    RunWindowMoveLoop(popup, globalPosition);
    popup->raise();
}

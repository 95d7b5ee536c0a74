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
    if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()) && OnClick)
        OnClick();
}

PopupCaptionBar::PopupCaptionBar(QWidget* parent) : QWidget(parent)
{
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

TzcColorComboBox::TzcColorComboBox(QWidget* parent) : QComboBox(parent)
{
    const COLORREF standard[] = {0x000000, 0x000080, 0x008000, 0x008080, 0x800000, 0x800080, 0x808000, 0x808080,
                                 0xC0C0C0, 0x0000FF, 0x00FF00, 0x00FFFF, 0xFF0000, 0xFF00FF, 0xFFFF00, 0xFFFFFF};
    for (COLORREF colour : standard)
        SetSelected(colour);
    setCurrentIndex(0);
    connect(this, &QComboBox::currentIndexChanged, this, [this](int) {
        if (OnChange)
            OnChange();
    });
}

COLORREF TzcColorComboBox::Selected() const
{
    return static_cast<COLORREF>(currentData().toUInt());
}

void TzcColorComboBox::SetSelected(COLORREF colour)
{
    int index = findData(static_cast<uint32_t>(colour));
    if (index < 0) {
        QPixmap swatch(12, 12);
        swatch.fill(ColourOfRef(colour));
        addItem(QIcon(swatch), QString::number(colour), static_cast<uint32_t>(colour));
        index = count() - 1;
    }
    setCurrentIndex(index);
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
    label->adjustSize();
    return label;
}

void RunCaptionDrag(QWidget* popup, QPoint globalPosition)
{
    if (popup == nullptr)
        return;
    if (QWidget* grabber = QWidget::mouseGrabber())
        grabber->releaseMouse();
    RunWindowMoveLoop(popup, globalPosition);
    popup->raise();
}

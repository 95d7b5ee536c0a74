/*
 * Measures, places and draws a popup holding one hint. CalcHintRect and Paint use the same inset
 * and CanvasFont, so a rectangle of the measured size leaves the text the room it was measured
 * for. ActivateHint stores the text that paintEvent later draws.
 */
#include "THintWindow.h"

#include <QFontMetrics>
#include <QPainter>

namespace {

// Room between the frame and the text of the base window.
constexpr int32_t HintTextMargin = 2;

} // namespace

THintWindow::THintWindow(QWidget* owner)
    : QWidget(owner, Qt::ToolTip | Qt::FramelessWindowHint | Qt::WindowDoesNotAcceptFocus)
{
    setAttribute(Qt::WA_ShowWithoutActivating);
    setAttribute(Qt::WA_TransparentForMouseEvents);
    CanvasFont = font();
}

THintWindow::~THintWindow() = default;

QRect THintWindow::CalcHintRect(int32_t maxWidth, const TQVString& hint, void*)
{
    const QFontMetrics metrics(CanvasFont);
    const int flags = maxWidth > 0 ? Qt::TextWordWrap : 0;
    const int width = maxWidth > 0 ? maxWidth : 100000;
    const QRect text = metrics.boundingRect(QRect(0, 0, width, 100000), flags, QString::fromStdString(hint));
    // Both sides count: with BorderWidth 1 this is 2 * (1 + 2) = 6, so a 100 by 15 text gives 106
    // by 21.
    const int32_t frame = 2 * (BorderWidth + HintTextMargin);
    return QRect(0, 0, text.width() + frame, text.height() + frame);
}

void THintWindow::ActivateHint(const QRect& rect, const TQVString& hint)
{
    m_caption = hint;
    setGeometry(rect);
    show();
    raise();
    // A visible window given the same rectangle again would otherwise keep showing the old text.
    update();
}

void THintWindow::NCPaint(QPainter& canvas)
{
    canvas.save();
    canvas.setPen(FontColor);
    canvas.setBrush(Qt::NoBrush);
    int32_t inset = 0;
    for (const bool bevel : {BevelOuter, BevelInner}) {
        if (!bevel)
            continue;
        // The one-pixel pen draws one pixel past the given size, hence the - 1; the second bevel
        // lies one pixel further in.
        canvas.drawRect(inset, inset, width() - 1 - 2 * inset, height() - 1 - 2 * inset);
        ++inset;
    }
    canvas.restore();
}

void THintWindow::Paint(QPainter& canvas)
{
    canvas.setFont(CanvasFont);
    canvas.setPen(FontColor);
    const int32_t inset = BorderWidth + HintTextMargin;
    canvas.drawText(rect().adjusted(inset, inset, -inset, -inset), Qt::AlignLeft | Qt::AlignTop | Qt::TextWordWrap,
                    QString::fromStdString(m_caption));
}

void THintWindow::paintEvent(QPaintEvent*)
{
    QPainter canvas(this);
    canvas.fillRect(rect(), Color);
    NCPaint(canvas);
    Paint(canvas);
}

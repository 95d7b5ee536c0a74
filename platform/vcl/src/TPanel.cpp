/*
 * Paints a panel from the outside in: the face colour, an optional border line, the outer and
 * inner bevel, and the caption centred in the room that is left. The setters store their value and
 * ask for an update, so the painting follows from the event loop and several changes in a row can
 * share one paint.
 */
#include "TPanel.h"

#include <QPainter>

namespace {

const QColor PanelShadowColor(128, 128, 128);
const QColor PanelHighlightColor(255, 255, 255);

// One bevel line around `frame` (its right and bottom edge excluded); the
// frame one pixel smaller afterwards.
void DrawBevel(QPainter& painter, QRect& frame, TBevelCut cut, const QColor& face)
{
    if (cut == bvNone || frame.width() <= 0 || frame.height() <= 0)
        return;
    // A cut that is neither none, lowered nor raised keeps the face colour on both sides: no line
    // shows, but the frame still shrinks by a pixel.
    QColor topLeft = face;
    QColor bottomRight = face;
    if (cut == bvLowered) {
        topLeft = PanelShadowColor;
        bottomRight = PanelHighlightColor;
    } else if (cut == bvRaised) {
        topLeft = PanelHighlightColor;
        bottomRight = PanelShadowColor;
    }
    const int left = frame.left();
    const int top = frame.top();
    // The last pixel inside the frame: a width of 10 starting at 0 ends at 9.
    const int right = frame.left() + frame.width() - 1;
    const int bottom = frame.top() + frame.height() - 1;
    painter.setPen(topLeft);
    painter.drawLine(left, top, right, top);
    painter.drawLine(left, top, left, bottom);
    // Drawn second, so this colour takes the two corners the sides share, top right and bottom
    // left.
    painter.setPen(bottomRight);
    painter.drawLine(left, bottom, right, bottom);
    painter.drawLine(right, top, right, bottom);
    frame.adjust(1, 1, -1, -1);
}

} // namespace

TPanel::TPanel(QWidget* parent) : QWidget(parent) {}

void TPanel::SetColor(const QColor& color)
{
    m_color = color;
    update();
}

void TPanel::SetSingleBorder(bool border)
{
    m_border = border;
    update();
}

void TPanel::SetBevelOuter(TBevelCut cut)
{
    m_bevelOuter = cut;
    update();
}

void TPanel::SetBevelInner(TBevelCut cut)
{
    m_bevelInner = cut;
    update();
}

void TPanel::SetCaption(const TQVString& caption)
{
    m_caption = caption;
    update();
}

void TPanel::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.fillRect(rect(), m_color);
    if (m_border && width() > 0 && height() > 0) {
        painter.setPen(QColor(64, 64, 64));
        // The outline of drawRect reaches one pixel beyond the width and height given, so the full
        // size would put the right and bottom lines outside the panel.
        painter.drawRect(0, 0, width() - 1, height() - 1);
    }
    QRect frame = rect();
    // The frame starts at the full panel, so an outer bevel covers the border line. Each bevel
    // drawn takes a pixel from every side: a width of 100 leaves 98 for the inner one and 96 for
    // the caption.
    DrawBevel(painter, frame, m_bevelOuter, m_color);
    DrawBevel(painter, frame, m_bevelInner, m_color);
    if (!m_caption.empty() && frame.width() > 0 && frame.height() > 0) {
        painter.setPen(palette().color(QPalette::WindowText));
        painter.setFont(font());
        painter.drawText(frame, Qt::AlignCenter | Qt::TextSingleLine, QString::fromStdString(m_caption));
    }
}

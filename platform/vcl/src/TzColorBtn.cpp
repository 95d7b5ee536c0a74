/*
 * Paints a caption on a coloured rectangle and turns a left press and release into a call of
 * OnClick. The setters store a value and ask for a repaint with update(); paintEvent alone draws.
 * m_pressed joins the mouse handlers to the painting: the press sets it, the release clears it,
 * and the frame swaps its colours while it is set.
 */
#include "TzColorBtn.h"

#include <QMouseEvent>
#include <QPainter>

TzColorBtn::TzColorBtn(QWidget* parent) : QWidget(parent)
{
    setFocusPolicy(Qt::NoFocus);
}

void TzColorBtn::SetCaption(const TQVString& caption)
{
    m_caption = caption;
    update();
}

void TzColorBtn::SetColor(const QColor& color)
{
    m_color = color;
    update();
}

void TzColorBtn::SetHighlightColor(const QColor& color)
{
    m_highlight = color;
    update();
}

void TzColorBtn::SetShadowColor(const QColor& color)
{
    m_shadow = color;
    update();
}

void TzColorBtn::SetFontColor(const QColor& color)
{
    m_fontColor = color;
    update();
}

void TzColorBtn::SetFlat(bool flat)
{
    m_flat = flat;
    update();
}

void TzColorBtn::Click()
{
    if (OnClick)
        OnClick();
}

void TzColorBtn::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.fillRect(rect(), m_color);
    if (!m_flat) {
        // Pressed, the frame turns round.
        const QColor topLeft = m_pressed ? m_shadow : m_highlight;
        const QColor bottomRight = m_pressed ? m_highlight : m_shadow;
        // The last column and row: a 60 x 20 button has its right line at x = 59 and its bottom
        // line at y = 19.
        const int r = width() - 1;
        const int b = height() - 1;
        painter.setPen(topLeft);
        painter.drawLine(0, 0, r, 0);
        painter.drawLine(0, 0, 0, b);
        painter.setPen(bottomRight);
        painter.drawLine(0, b, r, b);
        painter.drawLine(r, 0, r, b);
    }
    painter.setPen(m_fontColor);
    painter.drawText(rect(), Qt::AlignCenter, QString::fromStdString(m_caption));
}

void TzColorBtn::mousePressEvent(QMouseEvent* event)
{
    if (event->button() == Qt::LeftButton) {
        m_pressed = true;
        update();
    }
}

void TzColorBtn::mouseReleaseEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton || !m_pressed)
        return;
    m_pressed = false;
    update();
    // Qt sends the release to the widget that got the press, even with the pointer outside by
    // then, so leaving the button before letting go cancels the click.
    if (rect().contains(event->position().toPoint()))
        Click();
}

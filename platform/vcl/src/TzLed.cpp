/*
 * Paints a lamp from a set state, a colour and a blink phase. The timer only flips m_blinkPhase
 * and asks for a repaint; LitShown combines the phase with m_lit, and ShownColor and paintEvent
 * both go by it, so that the colour and the highlight agree. The setters return early when nothing
 * changes, which saves a repaint.
 */
#include "TzLed.h"

#include <QPainter>

TzLed::TzLed(QWidget* parent) : QWidget(parent)
{
    m_blink.setInterval(BlinkInterval);
    QObject::connect(&m_blink, &QTimer::timeout, this, [this] {
        m_blinkPhase = !m_blinkPhase;
        update();
    });
}

void TzLed::SetLit(bool lit)
{
    if (m_lit == lit)
        return;
    m_lit = lit;
    update();
}

void TzLed::SetLedColor(TLedColor color)
{
    if (m_color == color)
        return;
    m_color = color;
    update();
}

void TzLed::SetBlinking(bool blinking)
{
    // The timer itself is the record of blinking. Asking for it again leaves a running timer
    // alone, so the rhythm isn't restarted.
    if (blinking == m_blink.isActive())
        return;
    // Blinking starts from the state set, and a LED stopped in its turned phase goes back to
    // showing m_lit.
    m_blinkPhase = false;
    if (blinking)
        m_blink.start();
    else
        m_blink.stop();
    update();
}

void TzLed::SetSquare(bool square)
{
    if (m_square == square)
        return;
    m_square = square;
    update();
}

QColor TzLed::ShownColor() const
{
    const bool lit = LitShown();
    switch (m_color) {
    case TLedColor::Red:
        return lit ? QColor(255, 40, 40) : QColor(110, 20, 20);
    case TLedColor::Yellow:
        return lit ? QColor(255, 230, 40) : QColor(120, 105, 20);
    case TLedColor::Green:
        return lit ? QColor(40, 240, 60) : QColor(20, 100, 30);
    }
    return Qt::black;
}

void TzLed::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    // Leaves a pixel free all round, as the outline reaches one pixel beyond the rectangle's size:
    // a 20 x 20 LED gives 17 x 17 at (1, 1), drawn from 1 to 18.
    const QRect area = rect().adjusted(1, 1, -2, -2);
    painter.setPen(QColor(30, 30, 30));
    painter.setBrush(ShownColor());
    if (m_square) {
        painter.drawRect(area);
    } else {
        painter.setRenderHint(QPainter::Antialiasing);
        painter.drawEllipse(area);
    }
    if (LitShown()) {
        // A small highlight, as on a lit lamp.
        painter.setPen(Qt::NoPen);
        painter.setBrush(QColor(255, 255, 255, 120));
        // For an area of 17 x 17 at (1, 1) this is a 5 x 5 spot at (4, 4), up and left of the
        // middle.
        painter.drawEllipse(QRect(area.x() + area.width() / 5, area.y() + area.height() / 5, area.width() / 3,
                                  area.height() / 3));
    }
}

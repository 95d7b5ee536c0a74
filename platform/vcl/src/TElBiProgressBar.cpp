/*
 * Paints a percentage bar in layers: background, filled part, then caption. The setters store
 * their value and call update(), so several changes in a row can share one repaint.
 */
#include "TElBiProgressBar.h"

#include <QPainter>

#include <algorithm>

TElBiProgressBar::TElBiProgressBar(QWidget* parent) : QWidget(parent) {}

void TElBiProgressBar::SetPosition(int32_t position)
{
    m_position = std::clamp(position, 0, 100);
    update();
}

void TElBiProgressBar::SetCaption(const TQVString& caption)
{
    m_caption = caption;
    update();
}

void TElBiProgressBar::SetColor(const QColor& color)
{
    m_color = color;
    update();
}

void TElBiProgressBar::SetDarkColor(const QColor& color)
{
    m_darkColor = color;
    update();
}

void TElBiProgressBar::SetCaptionColor(const QColor& color)
{
    m_captionColor = color;
    update();
}

void TElBiProgressBar::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.fillRect(rect(), m_color);
    // Multiplied before dividing, as 33 / 100 would be 0 in integers: a width of 250 at position
    // 33 fills 82 pixels.
    painter.fillRect(QRect(0, 0, width() * m_position / 100, height()), m_darkColor);
    painter.setPen(m_captionColor);
    painter.drawText(rect(), Qt::AlignCenter, QString::fromStdString(m_caption));
}

/*
 * Draws a bar whose length follows the position within a range, with a caption over it. The
 * setters store a value and call update(); paintEvent then asks Percent for the bar's length and
 * ShownCaption for the text. SetPosition and SetRange together keep m_min <= m_position <= m_max,
 * on which Percent relies for a result from 0 to 100.
 */
#include "TzGauge.h"

#include <QMouseEvent>
#include <QPainter>

#include <algorithm>

TzGauge::TzGauge(QWidget* parent) : QWidget(parent) {}

void TzGauge::SetCaption(const TQVString& caption)
{
    m_caption = caption;
    update();
}

// Copies the caption and skips the second sign of each "%%" pair: "50%%" gives "50%", "%%%" gives
// "%%". A single "%" stays.
TQVString TzGauge::ShownCaption() const
{
    TQVString shown;
    for (size_t i = 0; i < m_caption.size(); ++i) {
        shown += m_caption[i];
        if (m_caption[i] == '%' && i + 1 < m_caption.size() && m_caption[i + 1] == '%')
            ++i;
    }
    return shown;
}

void TzGauge::SetPosition(int32_t position)
{
    m_position = std::clamp(position, m_min, m_max);
    update();
}

void TzGauge::SetRange(int32_t minValue, int32_t maxValue)
{
    m_min = minValue;
    m_max = std::max(minValue, maxValue);
    m_position = std::clamp(m_position, m_min, m_max);
    update();
}

int32_t TzGauge::Percent() const
{
    // Reckoned in 64 bits, as the full int32_t range and the product with 100 would overflow 32.
    // For -50 to 150 at position 0: 50 * 100 / 200 = 25.
    const int64_t range = int64_t(m_max) - m_min;
    return range <= 0 ? 0 : static_cast<int32_t>((int64_t(m_position) - m_min) * 100 / range);
}

void TzGauge::SetBarColor(const QColor& color)
{
    m_barColor = color;
    update();
}

void TzGauge::SetColor(const QColor& color)
{
    m_color = color;
    update();
}

void TzGauge::SetFontColor(const QColor& color)
{
    m_fontColor = color;
    update();
}

void TzGauge::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.fillRect(rect(), m_color);
    // Two pixels on each side belong to the frame: 104 pixels wide leave 100, and 25 percent fill
    // 25 of them.
    const int inner = std::max(0, width() - 4);
    painter.fillRect(2, 2, inner * Percent() / 100, std::max(0, height() - 4), m_barColor);
    // Raised inside, lowered outside.
    painter.setPen(m_color.darker(150));
    painter.drawRect(0, 0, width() - 1, height() - 1);
    painter.setPen(m_color.lighter(150));
    painter.drawRect(1, 1, width() - 3, height() - 3);
    painter.setPen(m_fontColor);
    painter.drawText(rect(), Qt::AlignCenter, QString::fromStdString(ShownCaption()));
}

void TzGauge::mouseReleaseEvent(QMouseEvent* event)
{
    if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()) && OnClick)
        OnClick();
}

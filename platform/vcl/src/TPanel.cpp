#include "TPanel.h"

#include <QPainter>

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

void TPanel::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.fillRect(rect(), m_color);
    if (m_border && width() > 0 && height() > 0) {
        painter.setPen(QColor(64, 64, 64));
        painter.drawRect(0, 0, width() - 1, height() - 1);
    }
}

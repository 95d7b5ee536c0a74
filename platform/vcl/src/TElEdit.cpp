/*
 * Adds a change callback, a background colour and a picture for the empty state to QLineEdit.
 */
#include "TElEdit.h"

#include <QPainter>

TElEdit::TElEdit(QWidget* parent) : QLineEdit(parent)
{
    connect(this, &QLineEdit::textChanged, this, [this] {
        // Repaints the whole field, as the picture comes or goes with the text.
        update();
        if (OnChange)
            OnChange();
    });
}

void TElEdit::SetColor(const QColor& color)
{
    m_color = color;
    QPalette colours = palette();
    colours.setColor(QPalette::Base, color);
    setPalette(colours);
}

void TElEdit::SetBackgroundPicture(const QPixmap& picture)
{
    m_picture = picture;
    update();
}

void TElEdit::paintEvent(QPaintEvent* event)
{
    QLineEdit::paintEvent(event);
    if (!ShowsBackgroundPicture())
        return;
    QPainter painter(this);
    // Centred vertically: a 16-pixel picture in a height of 24 starts at 4.
    painter.drawPixmap(4, (height() - m_picture.height()) / 2, m_picture);
}

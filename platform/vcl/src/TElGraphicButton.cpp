/*
 * Draws a flat button and turns a left press and release into OnClick. The mouse handlers share
 * m_pressed, which paintEvent also reads to darken the colour. The glyph sits in a
 * DeferredPicture, so it may be made as late as the first paint.
 */
#include "TElGraphicButton.h"

#include <QMouseEvent>
#include <QPainter>

TElGraphicButton::TElGraphicButton(QWidget* parent) : QWidget(parent)
{
    // A click leaves the keyboard focus where it was.
    setFocusPolicy(Qt::NoFocus);
}

void TElGraphicButton::SetGlyph(QImage glyph)
{
    m_glyph = std::move(glyph);
    update();
}

void TElGraphicButton::SetGlyphLater(std::function<QImage()> make)
{
    m_glyph.Later(std::move(make));
    update();
}

void TElGraphicButton::SetColor(const QColor& color)
{
    m_color = color;
    update();
}

void TElGraphicButton::SetCaption(const TQVString& caption)
{
    m_caption = caption;
    update();
}

void TElGraphicButton::SetFontColor(const QColor& color)
{
    m_fontColor = color;
    update();
}

void TElGraphicButton::Click()
{
    if (OnClick)
        OnClick();
}

void TElGraphicButton::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.fillRect(rect(), m_pressed ? m_color.darker(130) : m_color);
    if (m_caption.empty()) {
        if (!m_glyph.isNull())
            painter.drawImage((width() - m_glyph.width()) / 2, (height() - m_glyph.height()) / 2, m_glyph);
        return;
    }
    const QString text = QString::fromStdString(m_caption);
    const int textWidth = painter.fontMetrics().horizontalAdvance(text);
    const int glyphWidth = m_glyph.isNull() ? 0 : m_glyph.width();
    // Glyph and caption are centred as one block: in a width of 100, a glyph of 16 and a text of
    // 40 start at 22, the text at 38.
    int x = (width() - glyphWidth - textWidth) / 2;
    if (!m_glyph.isNull()) {
        painter.drawImage(x, (height() - m_glyph.height()) / 2, m_glyph);
        x += glyphWidth;
    }
    painter.setPen(m_fontColor);
    painter.drawText(QRect(x, 0, textWidth + 1, height()), Qt::AlignVCenter | Qt::AlignLeft, text);
}

void TElGraphicButton::mousePressEvent(QMouseEvent* event)
{
    if (event->button() == Qt::LeftButton) {
        m_pressed = true;
        update();
    }
}

void TElGraphicButton::mouseReleaseEvent(QMouseEvent* event)
{
    // A release counts only after a left press that began on this button.
    if (event->button() != Qt::LeftButton || !m_pressed)
        return;
    m_pressed = false;
    update();
    // Qt sends the release to the widget that was pressed, even if the mouse has left it; letting
    // go outside cancels the click. m_pressed is already false when the handler runs.
    if (rect().contains(event->position().toPoint()))
        Click();
}

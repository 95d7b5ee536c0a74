/*
 * Paints the memo's face by hand and leaves the text to QPlainTextEdit: a paint event fills the
 * viewport with the colour, draws the picture over it, then lets the base class draw on top.
 * Setters for the face store their value and ask for a repaint, while text, selection and scroll
 * bar colours travel through the palettes that ApplyColors builds.
 */
#include "TElMemo.h"

#include "GdiBlend.h"

#include <QPainter>
#include <QScrollBar>

TElMemo::TElMemo(QWidget* parent) : QPlainTextEdit(parent)
{
    setLineWrapMode(QPlainTextEdit::WidgetWidth);
    setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    // The face is painted here: colour, then the picture.
    viewport()->setAutoFillBackground(false);
    ApplyColors();
}

void TElMemo::SetColor(const QColor& color)
{
    m_color = color;
    viewport()->update();
}

void TElMemo::SetFontColor(const QColor& color)
{
    m_fontColor = color;
    ApplyColors();
}

void TElMemo::SetBackground(const QImage& picture)
{
    m_background = picture;
    viewport()->update();
}

void TElMemo::SetBackgroundLater(std::function<QImage()> make)
{
    m_background.Later(std::move(make));
    viewport()->update();
}

void TElMemo::SetUseBackground(bool use)
{
    m_useBackground = use;
    viewport()->update();
}

void TElMemo::ApplyColors()
{
    // The selection and scroll bar colours are plain public fields, so a new value shows only once
    // this has run.
    QPalette palette = this->palette();
    palette.setColor(QPalette::Text, m_fontColor);
    palette.setColor(QPalette::Active, QPalette::Highlight, FocusedSelectColor);
    palette.setColor(QPalette::Active, QPalette::HighlightedText, FocusedSelectTextColor);
    palette.setColor(QPalette::Inactive, QPalette::Highlight, HideSelectColor);
    palette.setColor(QPalette::Inactive, QPalette::HighlightedText, HideSelectTextColor);
    setPalette(palette);
    for (QScrollBar* bar : {verticalScrollBar(), horizontalScrollBar()}) {
        QPalette barPalette = bar->palette();
        barPalette.setColor(QPalette::Window, ScrollBarColor);
        barPalette.setColor(QPalette::Button, ScrollBarColor);
        bar->setPalette(barPalette);
    }
}

void TElMemo::paintEvent(QPaintEvent* event)
{
    {
        // The inner block ends this painter before the base class opens its own: a widget may have
        // only one active painter at a time.
        QPainter painter(viewport());
        painter.fillRect(viewport()->rect(), m_color);
        // The switch is tested first, so painting does not ask for a deferred picture while it is
        // off.
        if (m_useBackground && !m_background.isNull()) {
            // The skin's pictures carry a blend weight in their alpha byte:
            // shown as their colour bytes stand.
            painter.drawImage(0, 0, OpaqueView(m_background.Get()));
        }
    }
    QPlainTextEdit::paintEvent(event);
}

#pragma once
// The colour button: a caption on a plain colour, framed by a highlight
// (top, left) and a shadow colour (bottom, right) unless it is flat; it never
// takes the focus, so no focus frame is drawn. OnClick after a press and
// release of the left button inside; Click from code.

#include "TQVString.h"

#include <QColor>
#include <QWidget>

#include <cstdint>
#include <functional>

class TzColorBtn : public QWidget
{
public:
    explicit TzColorBtn(QWidget* parent = nullptr);

    TQVString Caption() const { return m_caption; }
    void SetCaption(const TQVString& caption);
    QColor Color() const { return m_color; }
    void SetColor(const QColor& color);
    QColor HighlightColor() const { return m_highlight; }
    void SetHighlightColor(const QColor& color);
    QColor ShadowColor() const { return m_shadow; }
    void SetShadowColor(const QColor& color);
    QColor FontColor() const { return m_fontColor; }
    void SetFontColor(const QColor& color);
    bool Flat() const { return m_flat; }
    void SetFlat(bool flat);
    // The font is QWidget's (setFont).

    void Click();

    std::function<void()> OnClick;
    intptr_t Tag = 0;

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    TQVString m_caption;
    QColor m_color{Qt::lightGray};
    QColor m_highlight{Qt::white};
    QColor m_shadow{Qt::darkGray};
    QColor m_fontColor{Qt::black};
    bool m_flat = false;
    bool m_pressed = false;
};

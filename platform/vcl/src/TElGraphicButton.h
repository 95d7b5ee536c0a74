#pragma once
// The graphic button: a flat button showing its glyph centred on its colour.
// Hidden buttons of a form serve as carriers of pictures that other code
// draws (Glyph()). OnClick runs after a press and release of the left button
// inside the button; Click runs it from code.

#include "TQVString.h"

#include <QColor>
#include <QImage>
#include <QWidget>

#include <cstdint>
#include <functional>

class TElGraphicButton : public QWidget
{
public:
    explicit TElGraphicButton(QWidget* parent = nullptr);

    const QImage& Glyph() const { return m_glyph; }
    void SetGlyph(QImage glyph);
    QColor Color() const { return m_color; }
    void SetColor(const QColor& color);
    TQVString Hint() const { return toolTip().toStdString(); }
    void SetHint(const TQVString& hint) { setToolTip(QString::fromStdString(hint)); }

    void Click();

    std::function<void()> OnClick;
    intptr_t Tag = 0;

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    QImage m_glyph;
    QColor m_color{75, 147, 167};
    bool m_pressed = false;
};

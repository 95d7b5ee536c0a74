#pragma once
// The graphic button: a flat button showing its glyph centred on its colour;
// with a caption, glyph and caption stand side by side in the middle, the
// caption in the font colour (its blanks count).
// Hidden buttons of a form serve as carriers of pictures that other code
// draws (Glyph()). OnClick runs after a press and release of the left button
// inside the button; Click runs it from code.

#include "DeferredPicture.h"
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

    const QImage& Glyph() const { return m_glyph.Get(); }
    void SetGlyph(QImage glyph);
    // The glyph made by `make` when it is first drawn or looked at (a
    // carrier nobody reads decodes nothing).
    void SetGlyphLater(std::function<QImage()> make);
    QColor Color() const { return m_color; }
    void SetColor(const QColor& color);
    TQVString Caption() const { return m_caption; }
    void SetCaption(const TQVString& caption);
    QColor FontColor() const { return m_fontColor; }
    void SetFontColor(const QColor& color);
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
    DeferredPicture m_glyph;
    QColor m_color{75, 147, 167};
    QColor m_fontColor{Qt::white};
    TQVString m_caption;
    bool m_pressed = false;
};

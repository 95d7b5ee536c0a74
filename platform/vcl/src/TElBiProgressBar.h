#pragma once
// A smooth bar: Position (0 to 100, clamped) of the width in the dark colour
// over the background colour, the caption centred on it in its own font
// colour.

#include "TQVString.h"

#include <QColor>
#include <QWidget>

#include <cstdint>

class TElBiProgressBar : public QWidget
{
public:
    explicit TElBiProgressBar(QWidget* parent = nullptr);

    int32_t Position() const { return m_position; }
    void SetPosition(int32_t position);
    TQVString Caption() const { return m_caption; }
    void SetCaption(const TQVString& caption);
    QColor Color() const { return m_color; }
    void SetColor(const QColor& color);
    QColor DarkColor() const { return m_darkColor; }
    void SetDarkColor(const QColor& color);
    QColor CaptionColor() const { return m_captionColor; }
    void SetCaptionColor(const QColor& color);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    int32_t m_position = 0;
    TQVString m_caption;
    QColor m_color{Qt::white};
    QColor m_darkColor{Qt::blue};
    QColor m_captionColor{Qt::black};
};

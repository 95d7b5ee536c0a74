#pragma once
// The gauge: a bar of Percent of the width in the bar colour over the
// background colour, the caption centred on it. Position lies between
// MinValue and MaxValue (0 and 100 unless set; clamped), Percent is its share
// of that range.
// OnClick after a left click. The caption is a format pattern: "%%" shows
// one "%".

#include "TQVString.h"

#include <QColor>
#include <QWidget>

#include <cstdint>
#include <functional>

class TzGauge : public QWidget
{
public:
    explicit TzGauge(QWidget* parent = nullptr);

    TQVString Caption() const { return m_caption; }
    // The caption as shown.
    TQVString ShownCaption() const;
    void SetCaption(const TQVString& caption);
    int32_t Position() const { return m_position; }
    void SetPosition(int32_t position);
    int32_t MinValue() const { return m_min; }
    int32_t MaxValue() const { return m_max; }
    // The range; a maximum below the minimum is taken as the minimum. The
    // position is clamped into the new range.
    void SetRange(int32_t minValue, int32_t maxValue);
    // 0 to 100, the fraction cut off; 0 for an empty range.
    int32_t Percent() const;
    QColor BarColor() const { return m_barColor; }
    void SetBarColor(const QColor& color);
    QColor Color() const { return m_color; }
    void SetColor(const QColor& color);
    QColor FontColor() const { return m_fontColor; }
    void SetFontColor(const QColor& color);

    std::function<void()> OnClick;
    intptr_t Tag = 0;

protected:
    void paintEvent(QPaintEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    TQVString m_caption;
    int32_t m_position = 0;
    int32_t m_min = 0;
    int32_t m_max = 100;
    QColor m_barColor{Qt::white};
    QColor m_color{75, 147, 167};
    QColor m_fontColor{Qt::black};
};

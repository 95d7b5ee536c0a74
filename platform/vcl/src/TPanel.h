#pragma once
// The class library's panel: a plain child window filled with its colour,
// optionally with a one-pixel border. Children are placed by their owner.

#include <QColor>
#include <QWidget>

#include <cstdint>

class TPanel : public QWidget
{
public:
    explicit TPanel(QWidget* parent = nullptr);

    QColor Color() const { return m_color; }
    void SetColor(const QColor& color);
    // A one-pixel border in the shadow colour around the panel.
    bool SingleBorder() const { return m_border; }
    void SetSingleBorder(bool border);

    intptr_t Tag = 0;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QColor m_color{Qt::lightGray};
    bool m_border = false;
};

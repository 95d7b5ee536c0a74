#pragma once
// The one-pixel bars at the left and top edge of a monitor's frame window:
// moving the mouse onto one shows the auto-hidden side panel or menu band of
// that monitor. A bar is a plain coloured panel; one aligned to the top
// follows the width of its parent.

#include <QWidget>

#include <cstdint>
#include <functional>

class EdgeBar : public QWidget
{
public:
    EdgeBar(QWidget* parent, const QColor& colour);

    // Keeps the bar at the top of its parent, as wide as the parent.
    void AlignToTop();
    bool AlignedToTop() const { return m_alignTop; }

    // The monitor (its place in the monitor table).
    intptr_t Tag = 0;
    std::function<void()> OnMouseMove;

protected:
    void mouseMoveEvent(QMouseEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void followParent();

    bool m_alignTop = false;
};

#pragma once
// The menu band and the side panel of each monitor as the pointer and the
// settings move them (MonitorBands.cpp). Works on the monitor windows the
// program keeps (MenuBands, SidePanels, MonitorFrames); made by the
// controller form; GUI thread only.

#include <QPoint>

#include <cstdint>

class QObject;

class MonitorBands
{
public:
    // Mouse on a monitor's top edge bar (its Tag is the monitor) or on the
    // menu band itself: the band slides in at the top of the frame.
    void TopBottomMove(QObject* sender);
    // The side edge bars: no effect.
    void SideEdgeMouseMove(QObject* sender);
    // Mouse on a monitor's left edge bar: with auto-hiding side panels that
    // monitor's side panel comes to the front and its menu band narrows to
    // the room beside it.
    void ShowSidePanelAtEdge(QObject* sender);
    // With auto-hiding side panels: every menu band across the whole frame,
    // the side panels hidden. With HideTopMenu: every menu band hidden.
    void HideSidePanels();
    void HideTopForms();
    // Called a few times a second: with HideTopMenu and the slide-in, the
    // band of a monitor comes while the pointer rests, no button held, in
    // the top rows of the monitor's frame (where the frame takes the
    // pointer) or above the frame on its screen (on a desktop panel along
    // the screen's top, against which people push the pointer), as long as
    // the program is the one the person works in. The frame's one-row edge
    // bar alone left a single pixel row under a panel.
    void WatchTopEdge();

private:
    // The pointer where the last watch found it in a monitor's top strip,
    // and that monitor; -1 while it is nowhere there.
    QPoint m_restingAt;
    int32_t m_restingMonitor = -1;
};

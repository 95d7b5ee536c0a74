#pragma once
// The menu band and the side panel of each monitor as the pointer and the
// settings move them (MonitorBands.cpp). Works on the monitor windows the
// program keeps (MenuBands, SidePanels, MonitorFrames); made by the
// controller form; GUI thread only.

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
};

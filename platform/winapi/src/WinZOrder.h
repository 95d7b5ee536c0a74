#pragma once
// The stacking order of this process's top-level windows, as the window
// walks read it. Windows are kept in two bands: the top-most windows above
// all others, the normal windows below them; within a band the window moved
// or activated last is on top. The model is kept by the window table; it does
// not touch Qt (the table maps its changes to Qt's stay-on-top and raise), so
// it holds under the offscreen platform as under a window manager.

#include "WinMessages.h"

#include <vector>

class ZOrderModel
{
public:
    // A new window enters at the top of the normal band. Adding a window that
    // is already there changes nothing.
    void add(HWND window);
    void remove(HWND window);

    bool contains(HWND window) const;
    bool isTopmost(HWND window) const;

    // The stacking part of SetWindowPos. insertAfter is HWND_TOP (top of the
    // window's band), HWND_BOTTOM (bottom of all; the window stops being
    // top-most), HWND_TOPMOST (top-most, top of that band), HWND_NOTOPMOST
    // (a top-most window becomes normal at the top of the normal band; a
    // normal window is left alone) or another window of the model (the window
    // goes right below it and takes its band). False, and nothing changed,
    // for a window or an insert-after window the model does not hold.
    bool place(HWND window, HWND insertAfter);

    // Top of the window's own band (BringWindowToTop, activation).
    bool bringToTop(HWND window);

    // The windows from the top down.
    std::vector<HWND> order() const;

private:
    struct Entry {
        HWND window;
        bool topmost;
    };
    // Index of the window, or -1.
    long find(HWND window) const;
    // Puts the entry at the top of its band.
    void insertAtTopOfBand(Entry entry);

    // Top first; every top-most entry precedes every normal entry.
    std::vector<Entry> m_entries;
};

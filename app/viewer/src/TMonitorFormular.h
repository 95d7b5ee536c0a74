#pragma once
// The frame window of one viewer monitor. It covers the monitor (or, with
// movable monitors, is an ordinary sizeable window) and carries everything of
// that monitor: the menu band, the side panel, two one-pixel edge bars and the
// sixteen viewer windows. The start-up fills it and wires its events; the
// frame itself only refuses to be minimised.
//
// Its window is registered in the window table with the class name
// "TMonitorFormular", which the keep-on-top logic of the tool windows looks
// for in the stacking order.

#include "TForm.h"
#include "WinMessages.h"

#include <functional>

class QResizeEvent;

class TMonitorFormular : public TForm
{
public:
    // Frames have no owner; the argument is the class library's.
    explicit TMonitorFormular(QWidget* owner = nullptr);
    ~TMonitorFormular() override;

    TMonitorFormular(const TMonitorFormular&) = delete;
    TMonitorFormular& operator=(const TMonitorFormular&) = delete;

    HWND Handle() const { return m_handle; }

    // The window procedure: a system command SC_MINIMIZE is answered with 1
    // and goes no further; SC_MOVE | HTCAPTION starts moving the window as a
    // drag on its caption does. Everything else answers 0.
    LRESULT WndProc(UINT message, WPARAM wParam, LPARAM lParam);
    // The activation handler; it does nothing.
    void FormActivate() {}

    // Key presses reach the form before its controls.
    bool KeyPreview = false;
    // Monitor layout state besides the code in Tag: the swap pair of a single
    // view entered while another viewer than the first was selected (both
    // null otherwise), and the last non-zero layout code (the target of the
    // single-view toggle).
    class TFORM_MAIN* SwapFirst = nullptr;
    class TFORM_MAIN* SwapSecond = nullptr;
    int32_t LastLayoutCode = 0;
    // Runs after every change of the frame's size.
    std::function<void()> OnResize;
    // Starts the window system's interactive move of the window; the window
    // procedure runs it for SC_MOVE | HTCAPTION. False when the window system
    // cannot move it.
    std::function<bool()> StartSystemMove;

protected:
    void resizeEvent(QResizeEvent* event) override;
    // A minimise from the window manager or the task bar is undone at once;
    // only the application's own Minimize (window button 2) minimises a
    // frame.
    void changeEvent(QEvent* event) override;

private:
    HWND m_handle = nullptr;
};

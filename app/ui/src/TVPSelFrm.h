#pragma once
// The viewport selection popup lets the user pick a layout for the monitor
// the button was pressed on, so it has a page of layout buttons per monitor
// (borderless, skinned). The start-up sequence makes the one instance,
// hidden; the menu band's viewport button
// sets Tag to the monitor under the mouse, places the popup and shows it. Its
// pages are built again at every show, so a change of the monitor count
// reaches it at its next show. GUI thread only.

#include "TForm.h"
#include "WinWindows.h"

class TElPageControl;

class TVPSelFrm : public TForm
{
public:
    explicit TVPSelFrm(QWidget* owner);

    // One page per monitor, " Monitor 1" ... (fills the form under the
    // skin's caption).
    TElPageControl* VPPage = nullptr;

    // Rebuilds the pages, marks every monitor's current layout and selects
    // the page of Tag (none when Tag is out of range).
    void FormShow();

    HWND Handle() const { return m_handle; }

private:
    HWND m_handle = nullptr;
};

// The instance; null until the start-up sequence makes it.
extern TVPSelFrm* VPSelFrm;

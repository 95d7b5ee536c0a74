#pragma once
// The web portal window "KV Browser": the web portal and the further pages a
// site configures, each in a tab of its own with a browser control of its
// own. Tabs are added (AddTab) by the server settings reader and the hub's
// portal call, before or after the window is first shown; a page is loaded
// when the window is shown (StartTimer), once: a page that has a document
// is not loaded again, a tab added meanwhile is loaded at the next showing.
// With BrowserZoomPortal every page gets the zoom of DefaultFontSize once
// it has loaded, and again when its tab is chosen. A tab's close button
// deletes the tab with its address and browser.
//
// The start-up makes the one window, hidden; it lives until the process
// ends. GUI thread only.

#include "TForm.h"
#include "TQVString.h"
#include "WinWindows.h"

#include <cstdint>

class TCppWebBrowser;
class TElPageControl;
class TElTabSheet;
class TTimer;
class TVistaOptik;

class TWebportal : public TForm
{
public:
    // The designed client size and the skin's glyph.
    static constexpr int32_t DesignWidth = 917;
    static constexpr int32_t DesignHeight = 944;
    static constexpr int32_t SkinGlyph = 960;

    // The owner is ignored: the window is a top-level window of its own.
    explicit TWebportal(QWidget* owner);
    ~TWebportal() override;

    TWebportal(const TWebportal&) = delete;
    TWebportal& operator=(const TWebportal&) = delete;

    // The window in the window table (class "TWebportal").
    HWND Handle() const { return m_handle; }

    // A new tab " name " holding the address and a browser control filling
    // it; the page is loaded when the window is next shown.
    void AddTab(const TQVString& name, const TQVString& address);
    // Writes the window's size to zuvor.ini [ViewerSettings] frmWPWidth and
    // frmWPHeight.
    void SaveSize();

    // The address a sheet holds; empty for a sheet that is no browser tab.
    static TQVString SheetAddress(const TElTabSheet* sheet);
    // The first browser control on a sheet, null for none.
    static TCppWebBrowser* SheetBrowser(const TElTabSheet* sheet);

    // Shortens a window taller than the first monitor (less 30), starts
    // StartTimer.
    void FormShow();
    void FormResize();
    // Sees every key typed in the window before the control with the focus.
    // Enter stays with the page: the browser submits the form that holds
    // the focus itself, once.
    void FormKeyPress(char16_t& key);
    // Loads the pages without a document, zooming each.
    void StartTimerTimer();
    // The caption for the chosen tab, and the size stored.
    void ElPageControl1Changing(TElTabSheet* newPage);
    // The zoom of the chosen tab's page.
    void ElPageControl1Change();

    TElPageControl* ElPageControl1 = nullptr;
    TTimer* StartTimer = nullptr;
    TVistaOptik* Skin = nullptr;

private:
    // Waits (while the window is shown) until the page has a document and
    // is not busy, then applies the zoom of DefaultFontSize.
    void waitAndZoom(TCppWebBrowser* browser);

    HWND m_handle = nullptr;
    bool m_loadingPages = false;
};

// The instance; null until the start-up sequence makes it.
extern TWebportal* Webportal;

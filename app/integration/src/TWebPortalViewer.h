#pragma once
// The embedded web portal viewer: an empty, borderless form that lives in the
// first monitor's frame window (which owns it); the start-up makes it hidden.
// Its window passes the tool windows' four messages to the keep-on-top hook
// like every tool form. The web engine needs no preparation of the GUI
// thread, so the form holds nothing more.

#include "TForm.h"
#include "WinWindows.h"

#include <cstdint>

class TWebPortalViewer : public TForm
{
public:
    // The designed client size.
    static constexpr int32_t DesignWidth = 642;
    static constexpr int32_t DesignHeight = 542;

    explicit TWebPortalViewer(QWidget* owner);
    ~TWebPortalViewer() override;

    TWebPortalViewer(const TWebPortalViewer&) = delete;
    TWebPortalViewer& operator=(const TWebPortalViewer&) = delete;

    // The window in the window table (class "TWebPortalViewer").
    HWND Handle() const { return m_handle; }

private:
    HWND m_handle = nullptr;
};

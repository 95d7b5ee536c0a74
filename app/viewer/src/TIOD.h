#pragma once
// The ZAZ form of the viewer windows. The process entry makes the one
// instance into ZAZ at start-up, hidden; it is an empty borderless tool
// window (nothing of the program fills it), kept above the viewers as every
// tool window.

#include "TForm.h"
#include "WinWindows.h"

class TIOD : public TForm
{
public:
    explicit TIOD(QWidget* parent = nullptr);
    ~TIOD() override;

    TIOD(const TIOD&) = delete;
    TIOD& operator=(const TIOD&) = delete;

    HWND Handle() const { return m_handle; }

private:
    HWND m_handle = nullptr;
};

extern TIOD* ZAZ;

#pragma once
// The export form of the viewer shell: an empty borderless form the process
// entry makes at start-up into Export. Nothing shows or reads it; it wears
// the skin (no caption glyph) and stays above the viewer frames like every
// tool form.

#include "TForm.h"
#include "WinWindows.h"

class TExport : public TForm
{
public:
    explicit TExport(QWidget* parent = nullptr);
    ~TExport() override;

    TExport(const TExport&) = delete;
    TExport& operator=(const TExport&) = delete;

    // The window of the form in the window table (class "TExport").
    HWND Handle() const { return m_handle; }

private:
    HWND m_handle = nullptr;
};

extern TExport* Export;

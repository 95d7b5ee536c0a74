#pragma once
// The form that sends originals. The start-up sequence makes the one
// instance, hidden; it is an empty borderless tool window (nothing of the
// program fills it), kept above the viewers as every tool window.

#include "TForm.h"
#include "WinWindows.h"

class TOriginalSenden : public TForm
{
public:
    explicit TOriginalSenden(QWidget* owner);
    ~TOriginalSenden() override;

    TOriginalSenden(const TOriginalSenden&) = delete;
    TOriginalSenden& operator=(const TOriginalSenden&) = delete;

    HWND Handle() const { return m_handle; }

private:
    HWND m_handle = nullptr;
};

// The instance; null until the start-up sequence makes it.
extern TOriginalSenden* OriginalSenden;

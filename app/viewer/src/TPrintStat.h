#pragma once
// The print status window that the print loop shows, writes and closes. One
// instance for the process, made hidden by the start-up. GUI thread only.

#include "TForm.h"
#include "WinMessages.h"

class QLabel;
class TVistaOptik;
class TzGauge;

class TPrintStat : public TForm
{
public:
    explicit TPrintStat(QWidget* owner);

    QLabel* lbPrintStatus = nullptr;
    TzGauge* GAU_COMPL = nullptr;
    // The skin (owned by the form).
    TVistaOptik* Skin = nullptr;

    HWND Handle() const { return m_handle; }

private:
    HWND m_handle = nullptr;
};

// The instance; null until the start-up sequence makes it.
extern TPrintStat* PrintStat;

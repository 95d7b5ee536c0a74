#pragma once
// The log window of one transfer job: a borderless skinned window with the
// job's log text and "Ausblenden". The transfer monitor makes one per double
// click on a job row and owns it; "Ausblenden" hides it.

#include "TForm.h"
#include "WinWindows.h"

class TElMemo;
class TzColorBtn;

class TMoveLogger : public TForm
{
public:
    explicit TMoveLogger(QWidget* owner = nullptr);
    ~TMoveLogger() override;

    TMoveLogger(const TMoveLogger&) = delete;
    TMoveLogger& operator=(const TMoveLogger&) = delete;

    // The window of the form in the window table (class "TMoveLogger").
    HWND Handle() const { return m_handle; }

    // "Ausblenden": closes (hides) the window.
    void btnHideClick(QObject* sender);

    TElMemo* ElMemo1 = nullptr;
    TzColorBtn* btnHide = nullptr;

private:
    HWND m_handle = nullptr;
};

#pragma once
// The update progress window: which file of a release is being fetched, from
// where and to where, and a bar for the whole release. It holds no update
// logic; the installation of a release fills and shows it, and closes it.

#include "TForm.h"
#include "TQVString.h"
#include "WinWindows.h"

#include <QLabel>

class TVistaOptik;
class TzGauge;

class TUpdateForm_ : public TForm
{
public:
    // No owner: a top-level window of its own.
    TUpdateForm_();
    ~TUpdateForm_() override;

    TUpdateForm_(const TUpdateForm_&) = delete;
    TUpdateForm_& operator=(const TUpdateForm_&) = delete;

    HWND Handle() const { return m_handle; }

    QLabel* Label1 = nullptr;
    // The whole release; its caption is a format pattern ("%%" shows "%").
    TzGauge* gau_Update = nullptr;
    QLabel* Label2 = nullptr;
    // The file's id on the server.
    QLabel* Label3 = nullptr;
    QLabel* Label4 = nullptr;
    // The file's place in the update folder.
    QLabel* Label5 = nullptr;
    TVistaOptik* Skin = nullptr;

private:
    HWND m_handle = nullptr;
};

// Sets a label's text and, as its hint, the same text: the file labels have a
// fixed width that may cut a long path.
void SetUpdateLabel(QLabel* label, const TQVString& text);

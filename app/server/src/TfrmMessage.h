#pragma once
// The message window ("Meldung vom Server"): a picture by kind, the text and,
// on request, the details. It shows the servers' messages (one a second, from
// ServerMessageList) and the program's own notices. A message equal to an
// open window's (same text and details) opens no second window but brings
// that one to the front; two texts are never shown. A closed window is
// deleted once its close has completed. GUI thread only.

#include "TForm.h"
#include "TQVString.h"
#include "WinMessages.h"

#include <cstdint>
#include <vector>

class IQVDataset;
class QLabel;
class TElMemo;
class TImage;
class TVistaOptik;
class TzColorBtn;

class TfrmMessage : public TForm
{
public:
    // Callers pass no owner.
    explicit TfrmMessage(QWidget* owner = nullptr);
    ~TfrmMessage() override;

    TfrmMessage(const TfrmMessage&) = delete;
    TfrmMessage& operator=(const TfrmMessage&) = delete;

    // Kind, text and details of a server message dataset, given to SetMessage.
    bool SetServerMessage(IQVDataset* message);
    // False for a suppressed text, and for a message an open window shows
    // already (that window comes to the front); otherwise sets the caption
    // by kind, stores the three and answers true. The caller shows the
    // window on true and deletes it on false.
    bool SetMessage(int32_t kind, const TQVString& text, const TQVString& details);

    void FormShow();
    void FormClose(TCloseAction& action);
    void btnCloseClick();
    // "Details": the window grows and shows the details.
    void Label1Click();
    LRESULT WndProc(UINT message, WPARAM wParam, LPARAM lParam);

    TImage* Im_Error = nullptr;
    TImage* Im_Warn = nullptr;
    TImage* Im_Info = nullptr;
    TElMemo* ElMemo1 = nullptr;
    QLabel* Label1 = nullptr;
    QLabel* Label13 = nullptr;
    TElMemo* ElMemo2 = nullptr;
    TzColorBtn* btnClose = nullptr;
    // The window owns it.
    TVistaOptik* Skin = nullptr;

    // 0 information, 1 system error, 2 database error, 3 warning.
    int32_t kind = 0;
    TQVString text;
    TQVString details;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void forget();
};

// The message windows that exist and are not closed, oldest first.
extern std::vector<TfrmMessage*> MessageWindowList;

// The first open window with exactly this text and these details, or null.
TfrmMessage* FindServerMessage(const TQVString& text, const TQVString& details);
// Whether a server message should get a window of its own: not for a
// suppressed text, nor for one an open window shows (which comes to the
// front).
bool ShouldShowServerMessage(IQVDataset* message);
// Closes every open message window, the newest first.
void CloseAllServerMessages();

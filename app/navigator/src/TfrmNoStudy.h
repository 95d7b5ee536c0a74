#pragma once
// The study-not-found dialog: an external call asked for a study the archive
// does not hold for the patient. It offers the patient's newest study or the
// patient's study tree, and can make the choice the rule for later calls
// (MessageStudyNotFound). Non-modal; several may be open at once, each in
// OpenDialogs from its construction until its close. A closed dialog is
// deleted once its close has completed. GUI thread only.

#include "TForm.h"
#include "TQVString.h"
#include "WinMessages.h"

#include <cstdint>
#include <functional>
#include <vector>

class QLabel;
class TCheckBox;
class TElMemo;
class TImage;
class TRadioButton;
class TVistaOptik;
class TzColorBtn;

class TfrmNoStudy : public TForm
{
public:
    // The caller passes no owner.
    explicit TfrmNoStudy(QWidget* owner = nullptr);
    ~TfrmNoStudy() override;

    TfrmNoStudy(const TfrmNoStudy&) = delete;
    TfrmNoStudy& operator=(const TfrmNoStudy&) = delete;

    // The message and the details shown when the dialog is shown; true.
    bool SetMessage(const TQVString& message, const TQVString& details);
    // Closes every open dialog; the list is empty afterwards.
    static void CloseAll();
    // The dialogs constructed and not yet closed.
    static std::vector<TfrmNoStudy*> OpenDialogs;

    void FormShow();
    void FormClose(TCloseAction& action);
    // OK: opens what the chosen option says, stores it as the rule when
    // ticked, mirrors the rule into the settings dialog, closes.
    void btnCloseClick();
    // Cancel: closes; nothing is opened or stored.
    void btnAbbrechenClick();
    // Opens the details (for Label1 and Label2).
    void Label1Click();
    // The tool-window messages go to the keep-on-top hook first.
    LRESULT WndProc(UINT message, WPARAM wParam, LPARAM lParam);
    HWND Handle() const { return m_handle; }

    TImage* Im_Warn = nullptr;
    TElMemo* ElMemo1 = nullptr;
    QLabel* Label2 = nullptr;
    TRadioButton* radAktuell = nullptr;
    TRadioButton* radBaum = nullptr;
    TCheckBox* cbAuto = nullptr;
    TzColorBtn* btnClose = nullptr;
    TzColorBtn* btnAbbrechen = nullptr;
    QLabel* Label1 = nullptr;
    QLabel* Label13 = nullptr;
    TElMemo* ElMemo2 = nullptr;
    // The dialog owns it.
    TVistaOptik* Skin = nullptr;

    // Calls into other subsystems (tests replace them): opening the first
    // item of the patient tree (TNEWDATAFORM::OpenFirstTreeItem), running a
    // tool id (TNavigationForm::ExecuteTool), and selecting an entry of the
    // settings dialog's study-not-found choice (-1: none).
    std::function<void()> OpenFirstTreeItemCall;
    std::function<void(int32_t tool)> ExecuteToolCall;
    std::function<void(int32_t entry)> SelectSettingsEntryCall;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void forget();

    TQVString m_message;
    TQVString m_details;
    HWND m_handle = nullptr;
};

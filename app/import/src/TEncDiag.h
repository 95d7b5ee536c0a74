#pragma once
// The image password dialog: asked for when the image key does not open the
// encrypted files of a medium. Confirming stores the key made from the typed
// pass phrase (32 upper-case hexadecimal digits of its MD5) in the main
// settings file and in the running program and leaves Tag 0; cancelling
// leaves the key and sets Tag 1. Closing the dialog any other way leaves Tag
// 0: the caller goes on as confirmed, with the key unchanged. The caller
// creates it, places it, shows it modally, reads Tag and destroys it.

#include "TForm.h"
#include "TQVString.h"
#include "WinMessages.h"

#include <cstdint>

class QLabel;
class QPushButton;
class TCheckBox;
class TEdit;
class TPanel;

class TEncDiag : public TForm
{
public:
    explicit TEncDiag(QWidget* parent = nullptr);
    ~TEncDiag() override;

    // The window procedure: the tool-window messages go to the controller
    // form's keep-on-top hook first.
    LRESULT WndProc(UINT message, WPARAM wParam, LPARAM lParam);
    HWND Handle() const { return m_handle; }

    // Shows the dialog and returns when it is hidden again.
    void ShowModal();

    // Confirm: the key of the pass phrase to the settings and the program,
    // Tag 0, close.
    void zColorBtn1Click();
    // Cancel: Tag 1, close.
    void zColorBtn2Click();
    // Shows the pass phrase in plain text while Klartext is ticked, behind
    // "*" otherwise.
    void edKeyChange();
    // Enter (13) confirms.
    void edKeyKeyDown(uint16_t key);
    void KlartextClick();
    void KlartextKeyDown(uint16_t key);

    // The key of a pass phrase: the MD5 of its Windows-1252 bytes as 32
    // upper-case hexadecimal digits.
    static TQVString KeyOfPassPhrase(const TQVString& passPhrase);

    TPanel* BACKGROUND = nullptr;
    QLabel* Label2 = nullptr;
    QLabel* Label3 = nullptr;
    TEdit* edKey = nullptr;
    TCheckBox* Klartext = nullptr;
    QPushButton* zColorBtn1 = nullptr;
    QPushButton* zColorBtn2 = nullptr;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;
    void moveEvent(QMoveEvent* event) override;

private:
    HWND m_handle = nullptr;
    class QEventLoop* m_modalLoop = nullptr;
};

extern TEncDiag* EncDiag;

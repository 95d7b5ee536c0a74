#pragma once
// The folder entry dialog "Scan", for editing one entry (name and path) of
// the settings dialog's scan folder list. "Speichern" changes the row it was
// given, or appends a new row and takes it as its row; "Abbrechen" leaves
// the list as it was. The settings dialog makes one per "Hinzufügen" or
// "Ändern" and shows it modally; the process entry also makes one at start
// into DirChange, before the skin and the monitors are read. GUI thread
// only.

#include "TForm.h"
#include "WinWindows.h"

class TEdit;
class TElTree;
class TElTreeItem;
class TVistaOptik;
class TzColorBtn;

class TDirChange : public TForm
{
public:
    explicit TDirChange(QWidget* parent = nullptr);
    ~TDirChange() override;

    // OnShow: the fields from the row, or empty without one.
    void FormShow();
    // "Speichern".
    void zColorBtn18Click();
    // "Abbrechen".
    void zColorBtn16Click();
    // Shows the dialog and returns when it is hidden again.
    void ShowModal();

    // The row being edited; none for a new folder.
    TElTreeItem* EditItem = nullptr;
    // The list a new row is appended to.
    TElTree* List = nullptr;

    TEdit* edName = nullptr;
    TEdit* edPath = nullptr;
    TzColorBtn* zColorBtn18 = nullptr;
    TzColorBtn* zColorBtn16 = nullptr;
    TVistaOptik* Skin = nullptr;

    HWND Handle() const { return m_handle; }

private:
    HWND m_handle = nullptr;
};

extern TDirChange* DirChange;

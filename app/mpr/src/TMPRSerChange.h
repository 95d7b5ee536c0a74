#pragma once
// The small dialog "Serienbeschreibung" of the export dialog: the new series
// description of one row of its reconstruction list. The export dialog makes
// one for a double click, shows it modally and frees it; "Speichern" gives
// the row the edited text, "Abbrechen" keeps the old one. (The process entry
// makes one at start-up into MPRSerChange, which is never shown.) GUI thread
// only.

#include "TForm.h"

class QLabel;
class TEdit;
class TElTreeItem;
class TVistaOptik;
class TzColorBtn;

class TMPRSerChange : public TForm
{
public:
    explicit TMPRSerChange(QWidget* parent = nullptr);
    ~TMPRSerChange() override;

    // The row whose text is edited (not owned); set before the dialog shows.
    TElTreeItem* Row = nullptr;

    QLabel* Label1 = nullptr;   // "Neue Serienbeschreibung:"
    TEdit* edDesc = nullptr;
    TzColorBtn* zColorBtn18 = nullptr;   // "Speichern"
    TzColorBtn* zColorBtn16 = nullptr;   // "Abbrechen"
    TVistaOptik* Skin = nullptr;

    // edDesc shows the row's text.
    void FormShow();
    void zColorBtn18Click();
    void zColorBtn16Click();
};

extern TMPRSerChange* MPRSerChange;

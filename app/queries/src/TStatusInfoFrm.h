#pragma once
// The keywords form ("Schlagwörter"): the keywords the server knows, ticked
// when the study shown carries them, a new keyword, and the study's
// protection against deletion. What it shows comes from the controller
// form's RefreshKeywordForm and the keyword queries; what the user changes
// goes to the server through the controller form's status writers. The
// start-up sequence makes the one instance, hidden; closing hides it.
// GUI thread only.

#include "TForm.h"
#include "TQVString.h"

#include <memory>

class IQVDataset;
class QCheckBox;
class QLabel;
class TEdit;
class TElTree;
class TElTreeItem;
class TVistaOptik;
class TzColorBtn;

class TStatusInfoFrm : public TForm
{
public:
    explicit TStatusInfoFrm(QWidget* owner);
    ~TStatusInfoFrm() override;

    TStatusInfoFrm(const TStatusInfoFrm&) = delete;
    TStatusInfoFrm& operator=(const TStatusInfoFrm&) = delete;

    // One top-level item per keyword: its text, the value in column 0
    // ("gesetzt": "Nein" or who set it), the check box telling whether the
    // study carries it; its Data is the keyword's row (an IQVDataset), owned
    // by the item.
    TElTree* ElTree1 = nullptr;
    // The study's deletion lock; set from code without running its click.
    QCheckBox* DeleteBox = nullptr;
    QLabel* Label27 = nullptr;
    QLabel* LAB_NAME = nullptr;
    QLabel* Label28 = nullptr;
    QLabel* LAB_STUDY = nullptr;
    QLabel* Label3 = nullptr;
    TEdit* Edit3 = nullptr;
    TzColorBtn* zColorBtn3 = nullptr;
    TzColorBtn* zColorBtn2 = nullptr;
    TzColorBtn* zColorBtn6 = nullptr;
    // The form owns it.
    TVistaOptik* Skin = nullptr;

    void FormShow();
    // "anlegen": a new keyword of Edit3's text (not trimmed).
    void zColorBtn3Click();
    // The user ticked or unticked a keyword.
    void ElTree1ItemChecked(TElTreeItem* item);
    static void ElTree1ItemDeletion(TElTreeItem* item);
    // The user clicked the protection box.
    void DeleteBoxClick();
    void zColorBtn2Click();
    void zColorBtn6Click();

    // The first top-level keyword whose lower-case text is `lowerName`.
    TElTreeItem* FindKeyword(const TQVString& lowerName) const;

    // The row of the study shown: a copy the form keeps (the tree item
    // whose row it is may go while the form is open); null before the
    // first refresh.
    IQVDataset* RowDataset() const { return m_row.get(); }
    void SetRowDataset(std::unique_ptr<IQVDataset> row);

private:
    std::unique_ptr<IQVDataset> m_row;
};

// The instance; null until the start-up sequence makes it.
extern TStatusInfoFrm* StatusInfoFrm;

// The form's message when a change could not be sent.
inline constexpr const char* KeywordChangeNotSentText =
    "Keine Verbindung zum Server. Die Änderung wurde nicht gespeichert.";

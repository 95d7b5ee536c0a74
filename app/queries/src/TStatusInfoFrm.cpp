/*
 * Lets the user set and remove a study's keywords, create new ones and lock the study against
 * deletion. The keyword and lock handlers queue SQL through studystatus and then pause under a
 * busy cursor; after a keyword change they also have StudyQueryCalls refresh the form, as they do
 * not edit the tree themselves. Each tree item owns the row in its Data, while the form owns the
 * study row given to SetRowDataset. Without a controller form these handlers queue nothing.
 */
#include "TStatusInfoFrm.h"

#include "EscapeAction.h"
#include "IQVDataset.h"
#include "QVLanguage.h"
#include "QueryFormLabels.h"
#include "QVTextHelpers.h"
#include "RowValues.h"
#include "StatusMarkCalls.h"
#include "StudyQueryCalls.h"
#include "StudyStatusStatements.h"
#include "TApplication.h"
#include "TElTree.h"
#include "TVistaOptik.h"
#include "ToolFormWindow.h"
#include "TzColorBtn.h"
#include "VclControls.h"

#include <QCheckBox>
#include <QHeaderView>
#include <QLabel>

// Neither the constructor nor the destructor touches this pointer: whoever makes or deletes the
// form has to keep it right.
TStatusInfoFrm* StatusInfoFrm = nullptr;

namespace {

constexpr int32_t KeywordFormWidth = 550;
constexpr int32_t KeywordFormHeight = 533;
constexpr int32_t KeywordWaitMs = 500;
constexpr const char* NewKeywordCaption = "Neues Schlagwort anlegen";

void keywordFormMessage(const TQVString& text, const TQVString& caption)
{
    if (Application != nullptr)
        Application->MessageBox(text, caption, MB_OK);
}

// The numbered text, or the form's own when no text table is loaded.
QString keywordFormText(int32_t number, const char* designed)
{
    if (TextTable == nullptr)
        return QString::fromUtf8(designed);
    return QString::fromStdString(TextTable->GetText(number));
}

// The busy cursor, the wait that gives the server time to store a change,
// the default cursor again.
void waitForServer()
{
    // Asked here as well as in the handlers, so that no caller blocks the GUI thread when there is
    // no controller form.
    if (!studyquery::ControllerPresent())
        return;
    statusmarks::SetBusyCursor(true);
    // A fixed grace period of 500 ms, not a confirmation: nothing here learns whether the server
    // has run the statement.
    statusmarks::Wait(KeywordWaitMs);
    statusmarks::SetBusyCursor(false);
}

// The keyword form brought up to date with the chosen viewport's study.
void refreshKeywordForm()
{
    if (StudyQueryCalls.RefreshKeywordForm)
        StudyQueryCalls.RefreshKeywordForm();
}

} // namespace

// The owner argument is ignored and TForm gets null, so no parent widget deletes this form. The
// controls are made with the form as their parent and go with it.
TStatusInfoFrm::TStatusInfoFrm(QWidget*) : TForm(nullptr)
{
    setWindowFlags(Qt::Tool | Qt::FramelessWindowHint);
    resize(KeywordFormWidth, KeywordFormHeight);
    SetCaption("Schlagwörter");
    OnShow = [this] { FormShow(); };

    Label27 = MakeQueryFormLabel(this, "Label27", "Patient:", QRect(16, 40, 80, 16), true);
    LAB_NAME = MakeQueryFormLabel(this, "LAB_NAME", "NoName", QRect(100, 40, 434, 16), true);
    Label28 = MakeQueryFormLabel(this, "Label28", "Studie:", QRect(16, 62, 80, 16), true);
    LAB_STUDY = MakeQueryFormLabel(this, "LAB_STUDY", "NoStudy", QRect(100, 62, 434, 16), true);
    DeleteBox = new QCheckBox(QString::fromUtf8("Untersuchung gegen Löschen sperren"), this);
    DeleteBox->setObjectName("DeleteBox");
    DeleteBox->setGeometry(16, 88, 518, 20);
    // Font and colours are copied from Label27, which therefore has to be made before the box.
    DeleteBox->setFont(Label27->font());
    DeleteBox->setPalette(Label27->palette());

    ElTree1 = new TElTree(this);
    ElTree1->setObjectName("ElTree1");
    ElTree1->setGeometry(16, 116, 518, 300);
    ElTree1->SetHeaderSectionCount(2);
    ElTree1->SetShowColumns(true);
    ElTree1->SetHeaderSectionText(0, "Schlagwort");
    ElTree1->SetHeaderSectionText(1, "gesetzt");
    ElTree1->header()->setStretchLastSection(false);
    ElTree1->SetHeaderSectionWidth(0, 253);
    ElTree1->SetHeaderSectionWidth(1, 241);
    // Also run while the tree goes with the form: it needs nothing of the form.
    ElTree1->OnItemDeletion = [](TElTree*, TElTreeItem* item) { ElTree1ItemDeletion(item); };
    ElTree1->OnItemChecked = [this](TElTree*, TElTreeItem* item) { ElTree1ItemChecked(item); };

    Label3 = MakeQueryFormLabel(this, "Label3", "Neues Schlagwort anlegen:", QRect(16, 428, 300, 16), true);
    Edit3 = new TEdit(this);
    Edit3->setObjectName("Edit3");
    Edit3->setGeometry(16, 450, 356, 24);
    QPalette editColours = Edit3->palette();
    editColours.setColor(QPalette::Base, ThemeColor);
    editColours.setColor(QPalette::Text, Qt::white);
    Edit3->setPalette(editColours);
    zColorBtn3 = MakeQueryFormButton(this, "zColorBtn3", "anlegen", QRect(389, 444, 145, 36));
    zColorBtn2 = MakeQueryFormButton(this, "zColorBtn2", "Speichern", QRect(234, 486, 145, 36));
    zColorBtn6 = MakeQueryFormButton(this, "zColorBtn6", "Abbrechen", QRect(389, 486, 145, 36));
    zColorBtn2->hide();
    zColorBtn6->hide();
    zColorBtn3->OnClick = [this] { zColorBtn3Click(); };
    zColorBtn2->OnClick = [this] { zColorBtn2Click(); };
    zColorBtn6->OnClick = [this] { zColorBtn6Click(); };
    // QCheckBox emits clicked for the user's action but not for setChecked, so putting the box
    // back in DeleteBoxClick does not queue a second statement.
    QObject::connect(DeleteBox, &QCheckBox::clicked, this, [this] { DeleteBoxClick(); });

    Skin = new TVistaOptik(this, 720, false, false, false, false, false, 0, 0);
    Skin->ThemeColorButton(zColorBtn2);
    Skin->ThemeColorButton(zColorBtn3);
    Skin->ThemeColorButton(zColorBtn6);
    Skin->ThemeTree(ElTree1, false);

    // From here the numbered texts replace the designed ones set above. Without a text table each
    // call answers the same German text again.
    const QString caption = keywordFormText(562, "Schlagwörter");
    Skin->SetCaption(caption.toStdString());
    Label27->setText(keywordFormText(630, "Patient:"));
    Label28->setText(keywordFormText(631, "Studie:"));
    ElTree1->SetHeaderSectionText(0, keywordFormText(820, "Schlagwort").toStdString());
    ElTree1->SetHeaderSectionText(1, keywordFormText(821, "gesetzt").toStdString());
    Label3->setText(keywordFormText(822, "Neues Schlagwort anlegen:"));
    zColorBtn3->SetCaption(keywordFormText(823, "anlegen").toStdString());

    // Esc closes the form as every window of the program; a keyword not yet
    // saved stays typed until the form opens again.
    SetEscapeAction(this, [this] { Close(); });
    RegisterToolFormWindow(this, "TStatusInfoFrm", nullptr);
}

TStatusInfoFrm::~TStatusInfoFrm()
{
    // Undoes the constructor's registration, so that no entry for a destroyed form stays behind.
    ForgetToolFormWindow(this);
}

void TStatusInfoFrm::FormShow()
{
    refreshKeywordForm();
}

// Compares the root items only. The caller must pass the name already in lower case, because only
// the item's text is converted here; null means the name is still free.
TElTreeItem* TStatusInfoFrm::FindKeyword(const TQVString& lowerName) const
{
    for (int32_t i = 0; i < ElTree1->Items().RootCount(); ++i) {
        TElTreeItem* item = ElTree1->Items().RootItem(i);
        if (AnsiLowerCase(item->Text()) == lowerName)
            return item;
    }
    return nullptr;
}

void TStatusInfoFrm::zColorBtn3Click()
{
    const TQVString name = Edit3->Text();
    if (name.empty()) {
        keywordFormMessage("Bitte geben Sie einen Namen für das Schlagwort ein.", NewKeywordCaption);
        return;
    }
    // A second keyword of the same name would only confuse the list.
    if (FindKeyword(AnsiLowerCase(name)) != nullptr) {
        keywordFormMessage("Dieses Schlagwort ist bereits angelegt.", NewKeywordCaption);
        return;
    }
    // The order counts: without a controller form the right side is not evaluated, so nothing is
    // queued and the user gets the same message as for a refused statement.
    if (!studyquery::ControllerPresent() || !studystatus::AddKeyword(name)) {
        keywordFormMessage(KeywordChangeNotSentText, NewKeywordCaption);
        return;
    }
    // Emptied only once the statement is queued, so a name that was refused stays in the field for
    // another try.
    Edit3->SetText("");
    waitForServer();
    refreshKeywordForm();
}

void TStatusInfoFrm::ElTree1ItemChecked(TElTreeItem* item)
{
    if (item == nullptr || !studyquery::ControllerPresent())
        return;
    // The keyword "befundet" is special only when it gets checked: it then queues no insert here,
    // and MarkStudyReported runs later instead. Checking "Thorax" gives reported = false and
    // queues an insert; unchecking either of them queues a delete.
    const bool reported = item->Checked() && AnsiLowerCase(item->Text()) == "befundet";
    if (item->Checked() && !reported)
        studystatus::SetStudyKeyword(item);
    else if (!item->Checked())
        studystatus::RemoveStudyKeyword(item);
    // The rest rebuilds the tree, whose item is still in its check
    // notification here: it runs once that has returned.
    QMetaObject::invokeMethod(
        this,
        [reported] {
            // Asked again because the controller form may have gone before the queued call runs.
            // The lambda holds only the flag, not the item, which a rebuild of the tree may have
            // deleted; with the form as context, Qt drops the call if the form is destroyed first.
            if (!studyquery::ControllerPresent())
                return;
            if (reported && StudyQueryCalls.MarkStudyReported)
                StudyQueryCalls.MarkStudyReported();
            waitForServer();
            refreshKeywordForm();
        },
        Qt::QueuedConnection);
}

void TStatusInfoFrm::ElTree1ItemDeletion(TElTreeItem* item)
{
    // Data must be null or a heap-allocated IQVDataset that nobody else owns. It is cleared
    // afterwards so that no dangling pointer stays on the item.
    delete static_cast<IQVDataset*>(item->Data);
    item->Data = nullptr;
}

void TStatusInfoFrm::DeleteBoxClick()
{
    // The row is null until SetRowDataset has supplied one; there is then no study to lock.
    if (m_row == nullptr || !studyquery::ControllerPresent())
        return;
    const std::optional<TQVString> key = rowvalues::Find(m_row.get(), 0x9913, 0x1032);
    if (key) {
        const int32_t studyId = QVAtoi(*key);
        // A key that reads as 0 is taken as no study, and no statement is queued.
        if (studyId == 0)
            return;
        // The box has already changed when clicked arrives, so this is the wanted state. Ticking
        // it gives locked = true and queues PreventDelete = '1'; if that is refused, the box goes
        // back to unticked.
        const bool locked = DeleteBox->isChecked();
        const bool sent = locked ? studystatus::SetPreventDelete(studyId) : studystatus::ClearPreventDelete(studyId);
        if (!sent) {
            // The box shows what the server holds, not what was refused.
            DeleteBox->setChecked(!locked);
            keywordFormMessage(KeywordChangeNotSentText, Caption());
            return;
        }
    }
    waitForServer();
}

void TStatusInfoFrm::zColorBtn2Click()
{
    if (StudyQueryCalls.SaveKeywordForm)
        StudyQueryCalls.SaveKeywordForm();
    // Closes whether or not a save call is set.
    Close();
}

void TStatusInfoFrm::zColorBtn6Click()
{
    Close();
}

// Takes ownership and deletes the row held before. Null is allowed and makes DeleteBoxClick do
// nothing. The labels and the box are not changed here.
void TStatusInfoFrm::SetRowDataset(std::unique_ptr<IQVDataset> row)
{
    m_row = std::move(row);
}

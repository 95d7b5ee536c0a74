// The user's window presets: "Neu", "Ändern" and "Löschen" of the global
// presets form, the popup that edits one preset, storing on the server or in
// vwCWPresets.ini, and the merge of a stored preset into the standard list.

#include "CWPresetRowCalls.h"
#include "TChangeCWForm.h"

#include "QVControlConnection.h"
#include "QVEnvironment.h"
#include "QVLanguage.h"
#include "QVLog.h"
#include "RisUser.h"
#include "RowValues.h"
#include "SettingsGlobals.h"
#include "SettingsStore.h"
#include "SqlText.h"
#include "TApplication.h"
#include "TElTree.h"
#include "TIniFile.h"
#include "TVistaOptik.h"
#include "ToolFormWindow.h"
#include "TzColorBtn.h"
#include "VclControls.h"

#include <QLabel>

#include <exception>
#include <memory>

namespace {

// Lets the user add, change and delete window presets in the tree of TChangeCWForm and stores them
// by description. New and change share one popup, TChangeCWFormSave, whose Row says which is
// meant: null adds a preset, otherwise that tree row is changed. The popup checks the numbers,
// updates the tree and then calls its owner's SaveServerPreset or SaveLocalPreset, as NoDatabase
// decides. A deletion is stored as a preset of width 0, and AddCWPresetRow takes the matching row
// out of the tree when it meets that mark.
constexpr int32_t PresetPopupWidth = 267;
constexpr int32_t PresetPopupHeight = 294;
constexpr int32_t PresetPopupGlyph = 250;

// The text that marks a stored preset as deleted.
constexpr const char* DeletedPresetWidth = "0";

// The fallback keeps a caption readable when GetUiText has no text for the number.
TQVString popupText(int32_t number, const TQVString& fallback)
{
    const TQVString text = GetUiText(number);
    return text.empty() ? fallback : text;
}

QLabel* popupLabel(QWidget* parent, const TQVString& text, int32_t y)
{
    auto* label = new QLabel(QString::fromStdString(text), parent);
    label->setTextFormat(Qt::PlainText);
    label->setAttribute(Qt::WA_TranslucentBackground);
    QPalette colours = label->palette();
    colours.setColor(QPalette::WindowText, Qt::white);
    label->setPalette(colours);
    label->move(16, y);
    // The constructor of the popup places the edit by this label's height, so the size must be
    // settled before returning.
    label->adjustSize();
    return label;
}

TEdit* popupEdit(QWidget* parent, const char* name, int32_t y)
{
    auto* edit = new TEdit(parent);
    edit->setObjectName(QString::fromLatin1(name));
    // Leaves 16 pixels free on both sides: 267 - 32 gives a width of 235, from 16 to 251.
    edit->setGeometry(16, y, PresetPopupWidth - 32, 24);
    QPalette colours = edit->palette();
    colours.setColor(QPalette::Base, ThemeColor);
    colours.setColor(QPalette::Text, Qt::white);
    edit->setPalette(colours);
    return edit;
}

// A whole signed number that fits 32 bits, as its decimal text.
bool wholeNumberText(const TQVString& typed, TQVString& number)
{
    int32_t value = 0;
    if (!TIniFile::ParseWholeInteger(typed, value))
        return false;
    // The text is built again from the parsed value, so whatever spelling was accepted, the result
    // holds only digits and perhaps a leading minus. SaveServerPreset relies on this.
    number = std::to_string(value);
    return true;
}

} // namespace

// ---- storing ------------------------------------------------------------------

bool TChangeCWForm::SaveServerPreset(const TQVString& description, const TQVString& width, const TQVString& centre)
{
    QVControlConnection* control = SettingsStatementConnection();
    // Without a connection nothing is queued, and the caller learns it from the false.
    if (control == nullptr)
        return false;
    const TQVString user = std::to_string(CurrentRisUserID);
    const TQVString quoted = QuoteSqlText(description);
    // Delete before insert replaces an earlier entry of this user with the same description; the
    // other way round the delete would take the new row too.
    control->addSQLStatement("delete from ViewerCWPresets where RisUserID = " + user + " and Description = " + quoted);
    // Width and centre stand unquoted in the statement, so callers must pass plain numbers: the
    // results of wholeNumberText or the constants of a deletion. The true below says only that
    // both statements were handed to the connection.
    control->addSQLStatement("insert into ViewerCWPresets (RisUserID, Description, WindowWidth, WindowCenter)  values (" +
                             user + ", " + quoted + ", " + width + ", " + centre + ")");
    return true;
}

// The description is the section name, so storing it again overwrites the values of that preset.
// An exception from the file is logged and becomes false, which lets the callers show their
// message.
bool TChangeCWForm::SaveLocalPreset(const TQVString& description, const TQVString& width, const TQVString& centre)
{
    const TQVString file = GetConfigDir() + "vwCWPresets.ini";
    try {
        TIniFile ini(file);
        ini.WriteString(description, "Center", centre);
        ini.WriteString(description, "Window", width);
        return true;
    } catch (const std::exception& e) {
        QV_LOG(QV_LOG_ERROR, "Window preset \"" << description << "\" not stored in " << file << ": " << e.what());
        return false;
    }
}

// ---- the buttons ----------------------------------------------------------------

void TChangeCWForm::showSavePopup(TElTreeItem* row)
{
    // One popup per click, gone when its modal show returns.
    auto popup = std::make_unique<TChangeCWFormSave>(this);
    // Must be set before the popup is shown, because FormShow fills the fields from it.
    popup->Row = row;
    // Centres the popup on this form. With the form at x 100 and 467 wide, the popup of 267 goes
    // to 100 + 233 - 133 = 200.
    popup->move(x() + width() / 2 - popup->width() / 2, y() + height() / 2 - popup->height() / 2);
    if (ShowSavePopupCall)
        ShowSavePopupCall(*popup);
}

void TChangeCWForm::btnNewCWClick()
{
    showSavePopup(nullptr);
}

void TChangeCWForm::btnChangeCWClick()
{
    if (TElTreeItem* row = ElTree1->Selected())
        showSavePopup(row);
}

void TChangeCWForm::btnDeleteCWClick()
{
    TElTreeItem* row = ElTree1->Selected();
    if (row == nullptr)
        return;
    const TQVString description = row->Text();
    if (NoDatabase) {
        // A mark is stored instead of just dropping the entry: when stored presets are merged, it
        // also removes a row of that description that came from elsewhere.
        if (!SaveLocalPreset(description, DeletedPresetWidth, "0")) {
            ShowSettingsMessage("Die Fensterung \"" + description + "\" konnte nicht gel\xc3\xb6scht werden.");
            return;
        }
    } else if (!SaveServerPreset(description, DeletedPresetWidth, "0")) {
        return;
    }
    // Reached only after the store call returned true, so a refused deletion leaves the row in the
    // list.
    ElTree1->Items().DeleteItem(row);
}

// ---- the popup ---------------------------------------------------------------------

TChangeCWFormSave::TChangeCWFormSave(TChangeCWForm* owner) : TForm(nullptr), m_owner(owner)
{
    setWindowFlags(Qt::Tool | Qt::FramelessWindowHint);
    resize(PresetPopupWidth, PresetPopupHeight);
    SetCaption(popupText(711, "Neue Fensterung"));
    // The fields are filled on show, not here, since Row is assigned only after construction.
    OnShow = [this] { FormShow(); };
    Skin = new TVistaOptik(this, PresetPopupGlyph, false, false, false, false, false, 0, 0);

    // Each edit under its label, in the skin's font.
    int32_t y = 44;
    // Captures y by reference, so each call moves the next field down. With a label 15 high, the
    // first label is at 44, its edit at 62 and the next label at 62 + 24 + 12 = 98.
    const auto field = [this, &y](const TQVString& caption, const char* name) {
        QLabel* label = popupLabel(this, caption, y);
        TEdit* edit = popupEdit(this, name, label->y() + label->height() + 3);
        y = edit->y() + edit->height() + 12;
        return edit;
    };
    edDesc = field(popupText(22, "Beschreibung") + ":", "edDesc");
    edWW = field(popupText(709, "Window Width:"), "edWW");
    edWL = field(popupText(710, "Window Level:"), "edWL");

    zColorBtn18 = new TzColorBtn(this);
    zColorBtn18->setObjectName("zColorBtn18");
    zColorBtn18->SetCaption(popupText(26, "Speichern"));
    // Both buttons sit at y 294 - 41 - 16 = 237; this one ends at x 126, the other starts at 141.
    zColorBtn18->setGeometry(16, PresetPopupHeight - 41 - 16, 110, 41);
    zColorBtn16 = new TzColorBtn(this);
    zColorBtn16->setObjectName("zColorBtn16");
    zColorBtn16->SetCaption(popupText(27, "Abbrechen"));
    zColorBtn16->setGeometry(PresetPopupWidth - 16 - 110, PresetPopupHeight - 41 - 16, 110, 41);
    Skin->ThemeColorButton(zColorBtn18);
    Skin->ThemeColorButton(zColorBtn16);
    zColorBtn18->OnClick = [this] { zColorBtn18Click(); };
    zColorBtn16->OnClick = [this] { zColorBtn16Click(); };

    m_handle = RegisterToolFormWindow(this, "TChangeCWFormSave", nullptr);
}

TChangeCWFormSave::~TChangeCWFormSave()
{
    // Every click makes a new popup that registers itself, so each has to be taken out again.
    ForgetToolFormWindow(this);
}

void TChangeCWFormSave::FormShow()
{
    const TQVString caption = Row != nullptr ? popupText(707, "\xc3\x84ndern") : popupText(711, "Neue Fensterung");
    SetCaption(caption);
    Skin->SetCaption(caption);
    // A copy of the text, because Row itself may no longer be read once the list has changed.
    m_rowText = Row != nullptr ? Row->Text() : TQVString();
    // Belongs to the Row pointer: zColorBtn18Click uses that pointer only while the version is
    // still the same.
    m_rowsVersion = m_owner != nullptr ? m_owner->ElTree1->Items().RootsVersion() : 0;
    edDesc->SetText(Row != nullptr ? Row->Text() : TQVString());
    edWW->SetText(Row != nullptr ? Row->ColumnText(0) : TQVString());
    edWL->SetText(Row != nullptr ? Row->ColumnText(1) : TQVString());
}

void TChangeCWFormSave::zColorBtn18Click()
{
    const TQVString description = edDesc->Text();
    TQVString width;
    TQVString centre;
    // The numbers go into the statement and the file as they stand: only
    // whole numbers are taken, and nothing changes until they are.
    if (!wholeNumberText(edWW->Text(), width) || !wholeNumberText(edWL->Text(), centre)) {
        if (Application != nullptr)
            Application->MessageBox("Window Width und Window Level m\xc3\xbcssen ganze Zahlen sein.", "Fensterung",
                                    MB_OK);
        // The popup stays open with the typed values, so the user can correct them.
        return;
    }
    // Rows may have gone while the popup waited (a user switch refills the
    // list meanwhile): the row is then looked for again by its description.
    if (Row != nullptr && m_owner != nullptr && m_owner->ElTree1->Items().RootsVersion() != m_rowsVersion) {
        const TElTreeItems& items = m_owner->ElTree1->Items();
        // The old pointer is dropped without being read. The first row with the remembered text
        // replaces it; if there is none, Row stays null and the input is added as a new preset.
        Row = nullptr;
        for (int32_t i = 0; i < items.RootCount() && Row == nullptr; ++i) {
            if (items.RootItem(i)->Text() == m_rowText)
                Row = items.RootItem(i);
        }
    }
    // Must be read before SetText below, or a renaming could not be noticed.
    const TQVString former = Row != nullptr ? Row->Text() : TQVString();
    if (Row != nullptr) {
        Row->SetText(description);
        Row->SetColumnText(0, width);
        Row->SetColumnText(1, centre);
    } else if (m_owner != nullptr) {
        TElTreeItem* row = m_owner->ElTree1->Items().AddChild(nullptr, description);
        row->SetColumnText(0, width);
        row->SetColumnText(1, centre);
    }
    // A renamed preset: the new description first, then the former one
    // marked deleted, so an interruption between the two loses neither.
    const bool renamed = Row != nullptr && former != description;
    bool stored = true;
    if (m_owner != nullptr) {
        if (NoDatabase) {
            // Renaming "Lung" to "Thorax" stores "Thorax" with its values, then "Lung" with width
            // 0. If the first store fails, the && keeps "Lung" from being marked deleted.
            stored = m_owner->SaveLocalPreset(description, width, centre) &&
                     (!renamed || m_owner->SaveLocalPreset(former, DeletedPresetWidth, "0"));
            if (!stored)
                ShowSettingsMessage("Die Fensterung \"" + description + "\" konnte nicht gespeichert werden.");
        } else {
            stored = m_owner->SaveServerPreset(description, width, centre) &&
                     (!renamed || m_owner->SaveServerPreset(former, DeletedPresetWidth, "0"));
            if (!stored)
                ShowSettingsNotStored();
        }
    }
    Row = nullptr;
    Close();
}

void TChangeCWFormSave::zColorBtn16Click()
{
    Row = nullptr;
    Close();
}

// ---- a stored preset --------------------------------------------------------------------

void AddCWPresetRow(IQVDataset* row)
{
    if (row == nullptr || ChangeCWForm == nullptr)
        return;
    // A row lacking one of the three values is ignored whole, so the list never gets a half-filled
    // preset from it.
    if (!rowvalues::Has(row, 0x9913, 0x1045) || !rowvalues::Has(row, 0x9913, 0x1046) ||
        !rowvalues::Has(row, 0x9913, 0x1047))
        return;
    const TQVString description = rowvalues::Text(row, 0x9913, 0x1045);
    const TQVString width = rowvalues::Text(row, 0x9913, 0x1046);
    const TQVString centre = rowvalues::Text(row, 0x9913, 0x1047);
    // Only a width of 0 marks a deleted preset: a centre of 0 is a window.
    const bool deleting = width == DeletedPresetWidth;
    TElTreeItems& items = ChangeCWForm->ElTree1->Items();
    bool found = false;
    // With "Lung" 1500 / -600 in the list, a stored "Lung" 1600 / -500 overwrites its columns,
    // "Lung" 0 / 0 removes it, and an unknown "Bone" 2000 / 500 is added at the end of the loop.
    for (int32_t i = 0; i < items.RootCount(); ++i) {
        TElTreeItem* item = items.RootItem(i);
        if (item->Text() != description)
            continue;
        if (deleting) {
            items.DeleteItem(item);
            // Leaves at once, as the deletion shifts the indexes the loop runs on; only the first
            // match goes.
            return;
        }
        item->SetColumnText(0, width);
        item->SetColumnText(1, centre);
        // The loop runs on, so further rows of the same description get the new values too.
        found = true;
    }
    // A deletion mark without a matching row must not create one.
    if (!found && !deleting) {
        TElTreeItem* added = items.AddChild(nullptr, description);
        added->SetColumnText(0, width);
        added->SetColumnText(1, centre);
    }
}

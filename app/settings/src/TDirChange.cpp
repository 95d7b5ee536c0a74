/*
 * Builds a small frameless form with a name and a path field, fills them from a list row each time
 * it is shown, and writes them back on saving. The caller sets EditItem or List after construction
 * and before ShowModal, because FormShow reads EditItem only then. Both buttons end in Close,
 * which lets ShowModal return; only the save handler touches the list.
 */
#include "TDirChange.h"

#include "MessageBoxFlags.h"
#include "ModalShow.h"
#include "TApplication.h"
#include "TElTree.h"
#include "TVistaOptik.h"
#include "ToolFormWindow.h"
#include "TzColorBtn.h"
#include "VclControls.h"

#include <QLabel>

#include <filesystem>
#include <system_error>

TDirChange* DirChange = nullptr;

namespace {

constexpr int32_t DirChangeWidth = 459;
constexpr int32_t DirChangeHeight = 245;

QLabel* dirChangeLabel(QWidget* parent, const char* name, const char* text, int32_t y)
{
    auto* label = new QLabel(QString::fromUtf8(text), parent);
    label->setObjectName(QString::fromLatin1(name));
    QFont font("MS Sans Serif");
    // A pixel size, unlike a point size, does not scale with the screen's DPI, so the text keeps
    // to the fixed 18 pixel height below.
    font.setPixelSize(16);
    font.setBold(true);
    label->setFont(font);
    QPalette colours = label->palette();
    colours.setColor(QPalette::WindowText, Qt::white);
    label->setPalette(colours);
    label->setGeometry(8, y, 200, 18);
    return label;
}

} // namespace

// The parent argument is ignored: the form has no Qt parent that would delete it.
TDirChange::TDirChange(QWidget* /*parent*/) : TForm(nullptr)
{
    setWindowFlags(Qt::Tool | Qt::FramelessWindowHint);
    resize(DirChangeWidth, DirChangeHeight);
    SetCaption("Scan");
    OnShow = [this] { FormShow(); };
    Skin = new TVistaOptik(this, 0, false, false, false, false, false, 0, 0);

    dirChangeLabel(this, "Label6", "Name:", 45);
    dirChangeLabel(this, "Label1", "Pfad:", 99);
    edName = new TEdit(this);
    edName->setObjectName("edName");
    edName->setGeometry(8, 64, 433, 21);
    edPath = new TEdit(this);
    edPath->setObjectName("edPath");
    edPath->setGeometry(8, 119, 433, 21);
    for (TEdit* edit : {edName, edPath}) {
        QPalette colours = edit->palette();
        colours.setColor(QPalette::Base, ThemeColor);
        colours.setColor(QPalette::Text, Qt::white);
        edit->setPalette(colours);
    }
    zColorBtn18 = new TzColorBtn(this);
    zColorBtn18->setObjectName("zColorBtn18");
    zColorBtn18->SetCaption("Speichern");
    zColorBtn18->setGeometry(214, 168, 105, 41);
    zColorBtn16 = new TzColorBtn(this);
    zColorBtn16->setObjectName("zColorBtn16");
    zColorBtn16->SetCaption("Abbrechen");
    // Ends at 337 + 104 = 441, flush with the edits' right edge (8 + 433).
    zColorBtn16->setGeometry(337, 168, 104, 41);
    Skin->ThemeColorButton(zColorBtn16);
    Skin->ThemeColorButton(zColorBtn18);
    zColorBtn18->OnClick = [this] { zColorBtn18Click(); };
    zColorBtn16->OnClick = [this] { zColorBtn16Click(); };

    m_handle = RegisterToolFormWindow(this, "TDirChange", nullptr);
}

TDirChange::~TDirChange()
{
    ForgetToolFormWindow(this);
    // Other instances can exist beside the global one; destroying one of those must leave the
    // pointer alone.
    if (DirChange == this)
        DirChange = nullptr;
}

void TDirChange::FormShow()
{
    edName->SetText(EditItem != nullptr ? EditItem->Text() : TQVString());
    edPath->SetText(EditItem != nullptr ? EditItem->ColumnText(0) : TQVString());
}

void TDirChange::zColorBtn18Click()
{
    // A folder that is not there is taken as typed (it may be a medium or
    // share not mounted yet), but not without a word: its page would only
    // say that it cannot be read.
    const TQVString path = edPath->Text();
    // With an error code, is_directory returns false on a failed lookup instead of throwing, so
    // that case gets the same warning. The code itself is not read.
    std::error_code error;
    if (!path.empty() && !std::filesystem::is_directory(std::string(path), error) && Application != nullptr)
        Application->MessageBox("Das Verzeichnis " + path + " wurde nicht gefunden.\n\nEs wird trotzdem eingetragen.",
                                "Scan", MB_OK | MB_ICONWARNING);
    // An existing row takes precedence over List. With neither set, nothing is stored and the form
    // still closes.
    if (EditItem != nullptr) {
        EditItem->SetText(edName->Text());
        EditItem->SetColumnText(0, edPath->Text());
    } else if (List != nullptr) {
        EditItem = List->Items().AddChild(nullptr, edName->Text());
        EditItem->SetColumnText(0, edPath->Text());
    }
    Close();
}

void TDirChange::zColorBtn16Click()
{
    // Typed text stays in the fields, but the next FormShow overwrites it.
    Close();
}

void TDirChange::ShowModal()
{
    ShowModalUntilHidden(this);
}

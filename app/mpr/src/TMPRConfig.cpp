/*
 * Couples two text fields to the global slice count and spacing of the oblique views. Showing the
 * dialog copies the globals into the fields, and the default button changes the fields alone. A
 * save that passes the range check sets the globals, writes the settings and then schedules new
 * oblique views for the visible source viewers. The window is registered as a tool form at the end
 * of its constructor and taken off that register in its destructor.
 */
#include "TMPRConfig.h"

#include "ConnectionStatus.h"
#include "IMprController.h"
#include "ImageStoreRecords.h"
#include "MprSettingsFile.h"
#include "ProgramContext.h"
#include "QVLanguage.h"
#include "QVNumberText.h"
#include "QVTextHelpers.h"
#include "SettingsGlobals.h"
#include "TDataMan.h"
#include "TFORM_MAIN.h"
#include "ToolFormWindow.h"
#include "TVistaOptik.h"
#include "TzColorBtn.h"
#include "VclControls.h"
#include "WindowPlacement.h"

#include <QLabel>

#include <algorithm>

TMPRConfig* frmMPRConfig = nullptr;

namespace {

// Wide enough for three buttons of 150 with gaps of 21 and margins of 16: they start at 16, 187
// and 358, and the last ends at 508, 16 short of the edge.
constexpr int32_t MprConfigWidth = 524;
constexpr int32_t MprConfigHeight = 256;

QLabel* mprConfigLabel(QWidget* parent, const char* name, const TQVString& text, int32_t y)
{
    auto* label = new QLabel(QString::fromStdString(text), parent);
    label->setObjectName(QString::fromLatin1(name));
    QFont font("MS Sans Serif");
    font.setPixelSize(16);
    font.setBold(true);
    label->setFont(font);
    QPalette colours = label->palette();
    colours.setColor(QPalette::WindowText, Qt::white);
    label->setPalette(colours);
    label->setGeometry(16, y, 492, 20);
    return label;
}

TzColorBtn* mprConfigButton(QWidget* parent, const char* name, const TQVString& caption, int32_t x)
{
    auto* button = new TzColorBtn(parent);
    button->setObjectName(QString::fromLatin1(name));
    button->SetCaption(caption);
    button->setGeometry(x, 192, 150, 41);
    return button;
}

// The spacing as typed: "," is a decimal point as well; not a number reads 0.
double mprSpacingOf(TQVString text)
{
    // The text came by value, so the caller's string keeps its comma: "2,5" is parsed as 2.5.
    std::replace(text.begin(), text.end(), ',', '.');
    // The flag goes no further: the caller judges the number by its range, and the 0 of unreadable
    // text lies below the minimum of 0.5.
    bool rangeError = false;
    return qvnum::strtodC(text.c_str(), rangeError);
}

} // namespace

// The parent argument is ignored: the form gets none, so no parent widget deletes it.
TMPRConfig::TMPRConfig(ProgramContext& program, QWidget* /*parent*/) : TForm(nullptr), m_program(program)
{
    setWindowFlags(Qt::Tool | Qt::FramelessWindowHint);
    resize(MprConfigWidth, MprConfigHeight);
    SetCaption(GetUiText(603));
    OnShow = [this] { FormShow(); };
    // The skin has to exist before the buttons below are handed to it for colouring.
    Skin = new TVistaOptik(this, 0, false, false, false, false, false, 0, 0);

    mprConfigLabel(this, "Label1", GetUiText(1006), 24);
    mprConfigLabel(this, "Label2", GetUiText(1007), 100);
    ed_Count = new TEdit(this);
    ed_Count->setObjectName("ed_Count");
    ed_Count->setGeometry(16, 48, 120, 21);
    ed_Thickness = new TEdit(this);
    ed_Thickness->setObjectName("ed_Thickness");
    ed_Thickness->setGeometry(16, 124, 120, 21);
    for (TEdit* edit : {ed_Count, ed_Thickness}) {
        QPalette colours = edit->palette();
        colours.setColor(QPalette::Base, ThemeColor);
        colours.setColor(QPalette::Text, Qt::white);
        edit->setPalette(colours);
    }
    btnDefault = mprConfigButton(this, "btnDefault", GetUiText(49), 16);
    btnSave = mprConfigButton(this, "btnSave", GetUiText(26), 187);
    btnCancel = mprConfigButton(this, "btnCancel", GetUiText(91), 358);
    for (TzColorBtn* button : {btnDefault, btnSave, btnCancel})
        Skin->ThemeColorButton(button);
    btnDefault->OnClick = [this] { btnDefaultClick(); };
    btnSave->OnClick = [this] { btnSaveClick(); };
    btnCancel->OnClick = [this] { btnCancelClick(); };

    m_handle = RegisterToolFormWindow(this, "TMPRConfig", nullptr);
}

TMPRConfig::~TMPRConfig()
{
    ForgetToolFormWindow(this);
    // Cleared only when it points here, so that deleting another instance leaves the shared
    // pointer intact.
    if (frmMPRConfig == this)
        frmMPRConfig = nullptr;
}

void TMPRConfig::FormShow()
{
    // Each show overwrites what was typed before, which is why cancelling has nothing to restore.
    ed_Count->SetText(std::to_string(MPRSliceCount));
    ed_Thickness->SetText(MprSettingDecimalText(MPRSliceThickness));
}

void TMPRConfig::btnDefaultClick()
{
    ed_Count->SetText("21");
    ed_Thickness->SetText("5.0");
}

void TMPRConfig::btnSaveClick()
{
    int32_t count = QVAtoi(ed_Count->Text());
    const double spacing = mprSpacingOf(ed_Thickness->Text());
    // The spacing test is written as a negated range so that a NaN, for which both comparisons are
    // false, is refused too. The return comes before either global changes.
    if (count < 3 || count > 1000 || !(spacing >= 0.5 && spacing <= 50.0)) {
        ShowProgramMessage(MonitorIndexAtCursor(), 3, GetUiText(1008), GetUiText(1009),
                           GetUiText(1010) + "\n" + GetUiText(1011));
        return;
    }
    // An odd count has a middle image on the cut line.
    if (count % 2 == 0)
        ++count;
    // Both globals are set before the settings are written and before updates are scheduled, as
    // neither call is passed the values. The count is raised after its check: 20 is stored as 21,
    // and 1000 as 1001.
    MPRSliceCount = count;
    MPRSliceThickness = static_cast<float>(spacing);
    WriteMprSettings();

    // Sources shown in an MPR layout get their oblique views with the new values.
    const TDataMan* store = m_program.Store;
    // Without the callback or a store the loop does not run; the second bound keeps the index
    // inside the viewer list when there are more monitors than entries.
    for (int32_t m = 0; MprCalls.ScheduleObliqueUpdate && store != nullptr && m < MonitorCount &&
                        m < static_cast<int32_t>(m_program.Viewers.size());
         ++m) {
        for (TFORM_MAIN* viewer : m_program.Viewers[static_cast<size_t>(m)]) {
            if (viewer == nullptr || viewer->isHidden() || !store->IsSeriesLoaded(viewer->SeriesSlot))
                continue;
            const SerieBilder* record = store->HasSerieBilder(viewer->SeriesSlot);
            // A source in an MPR layout names its own slot as source. Slot 4 with source 4 is
            // scheduled, while a reconstruction in slot 7 made from slot 4 is passed over.
            if (record != nullptr && record->IsReconstructed && record->SourceSeries == viewer->SeriesSlot)
                MprCalls.ScheduleObliqueUpdate(viewer);
        }
    }
    Close();
}

void TMPRConfig::btnCancelClick()
{
    Close();
}

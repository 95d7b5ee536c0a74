#include "THangingsSave.h"

#include "ControllerGlobals.h"
#include "GuardedCall.h"
#include "HangingCalls.h"
#include "HangingRecord.h"
#include "ImageStoreRecords.h"
#include "MonitorLayouts.h"
#include "QVIODServer.h"
#include "QVLanguage.h"
#include "QVLog.h"
#include "SqlText.h"
#include "TApplication.h"
#include "TDataMan.h"
#include "TElPageControl.h"
#include "TElTree.h"
#include "TFORM_MAIN.h"
#include "THangings.h"
#include "TItemData.h"
#include "ToolFormWindow.h"
#include "TPanel.h"
#include "TVistaOptik.h"
#include "TzColorBtn.h"
#include "VclControls.h"
#include "ViewerControllerCalls.h"
#include "ViewerTableWalk.h"

#include <QLabel>
#include <QVBoxLayout>

#include <algorithm>
#include <functional>
#include <string>

THangingsSave* HangingsSave = nullptr;

namespace {

// The designed client size and the strips on it.
constexpr int32_t SaveFormWidth = 509;
constexpr int32_t SaveFormHeight = 324;
constexpr int32_t SaveTopStripHeight = 60;
constexpr int32_t SaveBottomStripHeight = 60;
constexpr int32_t SeparatorHeight = 2;
constexpr int32_t SaveButtonWidth = 145;
constexpr int32_t SaveButtonHeight = 36;
constexpr int32_t SaveCaptionGlyph = 1050;
// The navigator's tool that shows the hanging manager.
constexpr int32_t ShowHangingManagerTool = 1060;

// The numbered texts.
constexpr int32_t SaveCaptionText = 585;
constexpr int32_t DeleteExistingText = 850;
constexpr int32_t NameLabelText = 851;
constexpr int32_t SuffixLabelText = 852;
constexpr int32_t UseNumberText = 853;
constexpr int32_t UseDescriptionText = 854;
constexpr int32_t OwnDeviceText = 855;
constexpr int32_t ShowButtonText = 936;
constexpr int32_t SaveButtonText = 26;
constexpr int32_t CancelButtonText = 27;
constexpr const char* NotSavedText = "Die Hängung wurde nicht gespeichert: ";
constexpr const char* NoServerText =
    "Hängungen werden auf dem Bildserver gespeichert, und es ist keiner eingerichtet.";
constexpr const char* NotConnectedText =
    "Hängungen werden auf dem Bildserver gespeichert, und er ist nicht verbunden.";
constexpr const char* SavedText = "Die Hängung wurde gespeichert.";

// The device of a protocol that holds for every device.
const char* const EveryDevice = "Alle Geräte";

// The Options of image 1's orientation, by the slot that holds the value 1
// (first to fourth) and whether its variant is 2 (first column) or not. The
// hanging applies the turn first, then the mirror: 12 is -90 degrees then
// top to bottom (the transposition), 10 is +90 degrees then top to bottom;
// the second slot's other variant is the left-right mirror (16), the
// fourth's the top-bottom one (8).
constexpr int32_t SlotOptions[4][2] = {{0, 12}, {2, 16}, {24, 10}, {4, 8}};
constexpr int32_t SyncOption = 1;
constexpr int32_t InvertOption = 32;

// A window the save reads: it exists, is shown and shows a series.
bool ShowsSeries(const TFORM_MAIN* viewer)
{
    return viewer != nullptr && ViewerVisible(viewer) && viewer->SeriesSlot != NO_SERIES_SLOT;
}

SerieBilder* SeriesOf(const TFORM_MAIN* viewer)
{
    TDataMan* store = ShowsSeries(viewer) ? viewer->Store() : nullptr;
    if (store == nullptr || viewer->SeriesSlot < 0)
        return nullptr;
    return store->HasSerieBilder(viewer->SeriesSlot);
}

QLabel* MakeSaveLabel(QWidget* parent, const char* name, const char* text, const QRect& place)
{
    auto* label = new QLabel(QString::fromUtf8(text), parent);
    label->setObjectName(QString::fromLatin1(name));
    label->setGeometry(place);
    return label;
}

template <class Control>
Control* MakeSaveControl(QWidget* parent, const char* name, const char* text, const QRect& place)
{
    auto* control = new Control(parent);
    control->setObjectName(QString::fromLatin1(name));
    control->setText(QString::fromUtf8(text));
    control->setGeometry(place);
    // Tab walks from the suffix through the choices, as in any form.
    control->setFocusPolicy(Qt::StrongFocus);
    return control;
}

TzColorBtn* MakeSaveButton(QWidget* parent, const char* name, const char* caption, int32_t left)
{
    auto* button = new TzColorBtn(parent);
    button->setObjectName(QString::fromLatin1(name));
    button->SetCaption(caption);
    button->setGeometry(left, (SaveBottomStripHeight - SaveButtonHeight) / 2, SaveButtonWidth, SaveButtonHeight);
    return button;
}

TPanel* MakeStrip(QWidget* parent, QVBoxLayout* column, const char* name, int32_t height, int32_t stretch = 0)
{
    auto* panel = new TPanel(parent);
    panel->setObjectName(QString::fromLatin1(name));
    if (stretch == 0)
        panel->setFixedHeight(height);
    panel->resize(SaveFormWidth, height);
    column->addWidget(panel, stretch);
    return panel;
}

} // namespace

THangingsSave::THangingsSave(QWidget*, const ViewerTable& viewers) : TForm(nullptr), m_viewers(viewers)
{
    setWindowFlags(Qt::Tool | Qt::FramelessWindowHint);
    resize(SaveFormWidth, SaveFormHeight);
    SetCaption("Hängung speichern");
    QFont font(QStringLiteral("Tahoma"));
    font.setPixelSize(16);
    setFont(font);
    QPalette white = palette();
    white.setColor(QPalette::WindowText, Qt::white);
    setPalette(white);

    auto* face = new QVBoxLayout(this);
    face->setContentsMargins(0, 0, 0, 0);
    face->setSpacing(0);
    const int32_t middle = SaveFormHeight - SaveTopStripHeight - SaveBottomStripHeight - 2 * SeparatorHeight;
    Panel1 = MakeStrip(this, face, "Panel1", SaveTopStripHeight);
    Panel14 = MakeStrip(this, face, "Panel14", SeparatorHeight);
    Panel2 = MakeStrip(this, face, "Panel2", middle, 1);
    Panel4 = MakeStrip(this, face, "Panel4", SeparatorHeight);
    Panel3 = MakeStrip(this, face, "Panel3", SaveBottomStripHeight);
    for (TPanel* line : {Panel14, Panel4})
        line->SetColor(QColor(90, 90, 90));

    ElCheckBox2 = MakeSaveControl<TCheckBox>(Panel1, "ElCheckBox2", "Bestehende Layouts löschen",
                                             QRect(20, 17, 300, 26));
    ElCheckBox2->SetChecked(true);
    btnShow = MakeSaveButton(Panel1, "btnShow", "Anzeigen", SaveFormWidth - SaveButtonWidth - 20);
    btnShow->OnClick = [this] { btnShowClick(btnShow); };

    Label1 = MakeSaveLabel(Panel2, "Label1", "Name der Hängung:", QRect(20, 16, 170, 24));
    Label2 = MakeSaveLabel(Panel2, "Label2", "->", QRect(200, 16, 290, 24));
    Label3 = MakeSaveLabel(Panel2, "Label3", "Suffix der Hängung:", QRect(20, 54, 170, 24));
    edSuffix = new TEdit(Panel2);
    edSuffix->setObjectName("edSuffix");
    edSuffix->setGeometry(200, 51, 289, 28);
    // Dark text on the field's white: the form's white text would not show
    // what the user types.
    QPalette field = edSuffix->palette();
    field.setColor(QPalette::Base, Qt::white);
    field.setColor(QPalette::Text, Qt::black);
    edSuffix->setPalette(field);
    ElRadioButton2 = MakeSaveControl<TRadioButton>(Panel2, "ElRadioButton2", "Serien Nummer verwenden",
                                                   QRect(20, 96, 400, 26));
    ElRadioButton3 = MakeSaveControl<TRadioButton>(Panel2, "ElRadioButton3", "Serien Beschreibung verwenden",
                                                   QRect(20, 126, 400, 26));
    ElRadioButton3->SetChecked(true);
    ElCheckBox1 = MakeSaveControl<TCheckBox>(Panel2, "ElCheckBox1", "Nur für aktuelles Gerät speichern",
                                             QRect(20, 164, 400, 26));
    ElCheckBox1->SetChecked(true);

    btnSave = MakeSaveButton(Panel3, "btnSave", "Speichern", SaveFormWidth - 2 * SaveButtonWidth - 30);
    btnSave->OnClick = [this] { btnSaveClick(btnSave); };
    btnCancel = MakeSaveButton(Panel3, "btnCancel", "Abbrechen", SaveFormWidth - SaveButtonWidth - 20);
    btnCancel->OnClick = [this] { btnCancelClick(btnCancel); };

    OnShow = [this] { FormShow(); };
    ExecuteToolCall = [](int32_t tool) {
        if (HangingCalls.ExecuteTool)
            HangingCalls.ExecuteTool(tool);
    };

    Skin = new TVistaOptik(this, SaveCaptionGlyph, false, false, false, false, false, 0, 0);
    // The designed size is the client's, inside the skin's caption and
    // borders; the backgrounds are cut to the controls' sizes there.
    const QMargins frame = face->contentsMargins();
    resize(SaveFormWidth + frame.left() + frame.right(), SaveFormHeight + frame.top() + frame.bottom());
    AlignControls();
    for (TPanel* panel : {Panel1, Panel2, Panel3})
        Skin->ThemePanel(panel);
    for (TzColorBtn* button : {btnShow, btnSave, btnCancel})
        Skin->ThemeColorButton(button);

    Skin->SetCaption(GetUiText(SaveCaptionText));
    ElCheckBox2->setText(QString::fromStdString(GetUiText(DeleteExistingText)));
    Label1->setText(QString::fromStdString(GetUiText(NameLabelText)));
    Label3->setText(QString::fromStdString(GetUiText(SuffixLabelText)));
    ElRadioButton2->setText(QString::fromStdString(GetUiText(UseNumberText)));
    ElRadioButton3->setText(QString::fromStdString(GetUiText(UseDescriptionText)));
    ElCheckBox1->setText(QString::fromStdString(GetUiText(OwnDeviceText)));
    btnShow->SetCaption(GetUiText(ShowButtonText));
    btnSave->SetCaption(GetUiText(SaveButtonText));
    btnCancel->SetCaption(GetUiText(CancelButtonText));

    m_handle = RegisterToolFormWindow(this, "THangingsSave", nullptr);
}

THangingsSave::~THangingsSave()
{
    ForgetToolFormWindow(this);
}

TFORM_MAIN* THangingsSave::SavedViewer()
{
    TFORM_MAIN* active = ControllerActiveViewport();
    if (ShowsSeries(active))
        return active;
    for (TFORM_MAIN* viewer : ViewersInUse(m_viewers))
        if (ShowsSeries(viewer))
            return viewer;
    return nullptr;
}

TElTreeItem* THangingsSave::StudyItemOf(TFORM_MAIN* viewer)
{
    if (viewer == nullptr || !HangingCalls.SeriesItemOfSlot)
        return nullptr;
    TElTreeItem* series = HangingCalls.SeriesItemOfSlot(viewer->SeriesSlot);
    return series != nullptr ? series->Parent() : nullptr;
}

void THangingsSave::FormShow()
{
    ElCheckBox2->setEnabled(true);
    ElCheckBox2->SetChecked(true);
    Label2->clear();
    edSuffix->SetText(TQVString());
    // The keyboard starts in the suffix, the one field to type into.
    edSuffix->setFocus();
    TElTreeItem* study = StudyItemOf(SavedViewer());
    auto* data = study != nullptr ? static_cast<TItemData*>(study->Data) : nullptr;
    if (data != nullptr && HangingCalls.StudyDescription)
        Label2->setText(QString::fromStdString(HangingCalls.StudyDescription(data)));
}

void THangingsSave::btnShowClick(QObject*)
{
    if (ExecuteToolCall)
        ExecuteToolCall(ShowHangingManagerTool);
}

void THangingsSave::btnCancelClick(QObject*)
{
    Close();
}

TQVString THangingsSave::ViewportLayoutText(TFORM_MAIN* viewer)
{
    return ShowsSeries(viewer) ? std::to_string(viewer->TileLayoutCode) : TQVString("0");
}

TQVString THangingsSave::ViewportOptionsText(TFORM_MAIN* viewer)
{
    const SerieBilder* series = SeriesOf(viewer);
    if (series == nullptr)
        return "0";
    int32_t options = series->SyncScroll ? SyncOption : 0;
    if (const DataChange* first = viewer->Store()->GetDataChange(viewer->SeriesSlot, 1)) {
        if (first->Inverted)
            options += InvertOption;
        // Four (use, variant) pairs: slot k is in use when o(2k - 1) is 1.
        for (int32_t k = 1; k <= 4; ++k)
            if (first->Orientation[2 * k - 1] == 1)
                options += SlotOptions[k - 1][first->Orientation[2 * k] == 2 ? 0 : 1];
    }
    return std::to_string(options);
}

TQVString THangingsSave::ViewportValueText(TFORM_MAIN* viewer, bool useDescription)
{
    const SerieBilder* series = SeriesOf(viewer);
    if (series == nullptr || !HangingCalls.SeriesCaption)
        return "''";
    TItemData* data = series->ItemData;
    if (data == nullptr)
        return "''";
    // The scout part of a study, whatever its description or number, as the
    // matcher finds it again.
    if (data->HasImageRange())
        return QuoteSqlText("Scout");
    return QuoteSqlText(useDescription ? HangingCalls.SeriesCaption(data) : data->GetSeriesNumber());
}

void THangingsSave::btnSaveClick(QObject*)
{
    QVIODServer* server = GetIODServer("DEFAULT", "");
    if (server == nullptr || !server->controlConnection || !server->dataConnection ||
        !server->controlConnection->isConnected()) {
        // Hangings live on the image server only: the user learns that the
        // click stored nothing, and why; the form stays open for a retry.
        const TQVString why = server == nullptr ? NoServerText : NotConnectedText;
        QV_LOG(QV_LOG_WARN, "Hanging not saved: " << why);
        if (Application != nullptr)
            Application->MessageBox(TQVString(NotSavedText) + why, Caption(), MB_ICONWARNING | MB_OK);
        return;
    }
    TFORM_MAIN* viewer = SavedViewer();
    TElTreeItem* study = StudyItemOf(viewer);
    auto* data = study != nullptr ? static_cast<TItemData*>(study->Data) : nullptr;
    if (data == nullptr) {
        Close();
        return;
    }
    // The connection is held while the statements are sent, even if the
    // connection check replaces the record's pair meanwhile.
    const std::shared_ptr<QVControlConnection> control = server->controlConnection;

    const auto itemText = [data](const std::function<TQVString(TItemData*)>& text) {
        return text ? text(data) : TQVString();
    };
    const TQVString modality = QuoteSqlText(itemText(HangingCalls.Modality));
    TQVString description = itemText(HangingCalls.StudyDescription);
    if (!edSuffix->Text().empty())
        description += " " + edSuffix->Text();
    description = QuoteSqlText(description);
    TQVString deviceName =
        ElCheckBox1->Checked() ? itemText(HangingCalls.DeviceName) : TQVString(EveryDevice);
    // A row under an empty device is never found when a study opens: the
    // study's lists name no empty device.
    if (deviceName.empty())
        deviceName = EveryDevice;
    const TQVString device = QuoteSqlText(deviceName);
    const TQVString user = HangingUserKey();

    if (ElCheckBox2->Checked())
        control->addSQLStatement("delete from ViewerStudyHangings where UserID = " + user + " and Modality = " +
                                 modality + " and StudyDescription = " + description + " and Device = " + device);

    const bool useDescription = ElRadioButton3->Checked();
    TQVString columns = "insert into ViewerStudyHangings (UserID, Modality, StudyDescription, Device, Layout, "
                        "UseDesc, UseNumber";
    TQVString values = ") values (" + user + ", " + modality + ", " + description + ", " + device + ", 1, " +
                       (useDescription ? "1" : "0") + ", " + (ElRadioButton2->Checked() ? "1" : "0");
    // A record holds four monitors: a fifth is left out, not all of them.
    const int32_t monitors = std::clamp(MonitorCount, 0, HangingMonitorCount);
    for (int32_t n = monitors; n >= 1; --n) {
        const TQVString s = "S" + std::to_string(n);
        columns += ", " + s;
        const int64_t layoutCode = HangingCalls.MonitorLayoutCode ? HangingCalls.MonitorLayoutCode(n - 1) : 0;
        values += ", " + std::to_string(layoutCode);
        auto viewerAt = [this, n](int32_t m) {
            return m_viewers[static_cast<size_t>(n - 1)][static_cast<size_t>(m - 1)];
        };
        for (int32_t m = 1; m <= HangingViewportCount; ++m) {
            columns += ", " + s + "_VP" + std::to_string(m);
            values += ", " + ViewportLayoutText(viewerAt(m));
        }
        for (int32_t m = 1; m <= HangingViewportCount; ++m) {
            columns += ", " + s + "_VP" + std::to_string(m) + "_Options";
            values += ", " + ViewportOptionsText(viewerAt(m));
        }
        for (int32_t m = 1; m <= HangingViewportCount; ++m) {
            columns += ", " + s + "_VP" + std::to_string(m) + "_Value";
            values += ", " + ViewportValueText(viewerAt(m), useDescription);
        }
    }

    if (HangingCalls.SetBusyCursor)
        HangingCalls.SetBusyCursor(true);
    bool saved = false;
    GuardedCall(GuardTexts::Standard("btnSaveClick"), [&] {
        control->addSQLStatement(columns + values + ")");
        // The connection sends queued queries before statements: the
        // re-reading waits until both statements are out.
        const bool sent =
            HangingCalls.AwaitStatementsSent && HangingCalls.AwaitStatementsSent(*control, StatementSendLimit);
        if (!sent)
            QV_LOG(QV_LOG_WARN, "btnSaveClick -> the statements were not sent in time, the hangings are read anyway");
        QV_LOG(QV_LOG_INFO, "Hanging saved: " << modality << " " << description << ", device " << device);
        saved = true;
        if (HangingCalls.ReadStudyHangings)
            HangingCalls.ReadStudyHangings(study);
        if (Hangings != nullptr && Hangings->ElPageControl1->PageCount() > 0)
            Hangings->ElPageControl1->SetActivePage(
                Hangings->ElPageControl1->Pages(Hangings->ElPageControl1->PageCount() - 1));
    });
    Close();
    if (HangingCalls.SetBusyCursor)
        HangingCalls.SetBusyCursor(false);
    // The save shows nothing else on the screen: the user learns that the
    // click stored the hanging, as a saved template says so.
    if (saved && Application != nullptr)
        Application->MessageBox(SavedText, Caption(), MB_ICONINFORMATION | MB_OK);
}

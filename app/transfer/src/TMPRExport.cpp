/*
 * Fills the export dialog, runs the send and closes it again. FormShow turns each usable viewer
 * window into a row whose Tag holds the window; btnSendClick passes the ticked rows to
 * ExportSeries one after another, then may reload the source patient's series and closes. Sending
 * lets messages run, so the list and the viewers can change meanwhile; the clear generation and
 * isTableViewer exist to notice that.
 */
#include "TMPRExport.h"

#include "ConnectionStatus.h"
#include "ControllerGlobals.h"
#include "DicomNodeList.h"
#include "IMprController.h"
#include "ImageStoreRecords.h"
#include "ModalShow.h"
#include "MprSettingsFile.h"
#include "QVLanguage.h"
#include "RowValues.h"
#include "SeriesQueries.h"
#include "SettingsGlobals.h"
#include "SlicePlaneKey.h"
#include "TApplication.h"
#include "TDataMan.h"
#include "TElTree.h"
#include "TFORM_MAIN.h"
#include "TMPRSerChange.h"
#include "ToolFormWindow.h"
#include "TSCSendStatus.h"
#include "TTimer.h"
#include "TVistaOptik.h"
#include "TzColorBtn.h"
#include "ViewerTableWalk.h"
#include "WindowPlacement.h"

#include <QElapsedTimer>
#include <QLabel>
#include <QThread>

#include <algorithm>
#include <array>

namespace {

constexpr int32_t MprExportWidth = 655;
constexpr int32_t MprExportHeight = 611;
// The SeriesKind whose rows FormShow ticks from the start; other reconstructions are listed
// unticked.
constexpr int32_t ObliqueKind = 12;

QLabel* mprExportLabel(QWidget* parent, const char* name, int32_t number, int32_t top)
{
    auto* label = new QLabel(QString::fromStdString(GetUiText(number)), parent);
    label->setObjectName(QString::fromLatin1(name));
    QPalette colours = label->palette();
    colours.setColor(QPalette::WindowText, Qt::white);
    label->setPalette(colours);
    label->setGeometry(24, top, 400, 18);
    return label;
}

// Section 0 shows the row's own text, so section i + 1 shows what SetColumnText(i) stores.
void captionColumns(TElTree* tree, const std::array<int32_t, 4>& texts, const std::array<int32_t, 4>& widths)
{
    tree->SetHeaderSectionCount(4);
    tree->SetShowColumns(true);
    for (int32_t i = 0; i < 4; ++i) {
        tree->SetHeaderSectionText(i, GetUiText(texts[size_t(i)]));
        tree->SetHeaderSectionWidth(i, widths[size_t(i)]);
    }
}

// Right edges: 405 + 110 = 515 and 521 + 110 = 631, the latter flush with the trees (24 + 607).
TzColorBtn* mprExportButton(QWidget* parent, const char* name, int32_t number, int32_t left)
{
    auto* button = new TzColorBtn(parent);
    button->setObjectName(QString::fromLatin1(name));
    button->SetCaption(GetUiText(number));
    button->setGeometry(left, 560, 110, 30);
    return button;
}

// The plane a slice sort key names.
TQVString planeName(int32_t key)
{
    // For display only: the initial tick goes by SeriesKind, so a row can read "oblique" and still
    // start unticked.
    switch (key) {
    case 61:
        return "coronal";
    case 62:
        return "sagittal";
    case 60:
        return "transversal";
    default:
        return "oblique";
    }
}

} // namespace

// The parent is ignored, so no parent widget deletes the dialog. The viewer table is held by
// reference and must outlive it.
TMPRExport::TMPRExport(QWidget* /*parent*/, const ViewerTable& viewers) : TForm(nullptr), m_viewers(viewers)
{
    setWindowFlags(Qt::Tool | Qt::FramelessWindowHint);
    resize(MprExportWidth, MprExportHeight);
    QFont font(QStringLiteral("Tahoma"));
    font.setPixelSize(11);
    setFont(font);
    SetCaption(GetUiText(604));

    Label1 = mprExportLabel(this, "Label1", 990, 40);
    ElTree2 = new TElTree(this);
    ElTree2->setObjectName(QStringLiteral("ElTree2"));
    ElTree2->setGeometry(24, 60, 607, 250);
    // The widths add up to 217 + 130 + 140 + 120 = 607, the whole width of the tree.
    captionColumns(ElTree2, {992, 993, 994, 995}, {217, 130, 140, 120});
    ElTree2->SetCanEdit(true);
    ElTree2->OnDblClick = [this](TElTree*) { ElTree2DblClick(); };

    Label2 = mprExportLabel(this, "Label2", 991, 326);
    ElTree1 = MakeDestinationTree(this, false);
    ElTree1->setObjectName(QStringLiteral("ElTree1"));
    ElTree1->setGeometry(24, 346, 607, 196);
    captionColumns(ElTree1, {992, 789, 790, 791}, {231, 130, 150, 90});

    btnSend = mprExportButton(this, "btnSend", 933, 405);
    btnCancel = mprExportButton(this, "btnCancel", 91, 521);
    btnSend->OnClick = [this] { btnSendClick(); };
    btnCancel->OnClick = [this] { btnCancelClick(); };

    CloseTimer = new TTimer(this);
    CloseTimer->SetEnabled(false);
    CloseTimer->SetInterval(100);
    CloseTimer->OnTimer = [this] { CloseTimerTimer(); };

    Skin = new TVistaOptik(this, 0, false, false, false, false, false, 0, 0);
    Skin->SetCaption(GetUiText(604));
    Skin->ThemeTree(ElTree2, false);
    Skin->ThemeTree(ElTree1, false);
    Skin->ThemeColorButton(btnSend);
    Skin->ThemeColorButton(btnCancel);

    OnShow = [this] { FormShow(); };
    // A default that can be replaced; when it is emptied, btnSendClick closes the status window
    // without waiting.
    WaitBeforeClosing = [this](int32_t milliseconds) {
        // The interface stays live while the finished status shows.
        QElapsedTimer clock;
        clock.start();
        while (clock.elapsed() < milliseconds) {
            processMessages();
            // The pause keeps the loop from occupying a processor core; a wait of 1000 ms makes at
            // most about 100 rounds.
            QThread::msleep(10);
        }
    };
    RegisterToolFormWindow(this, "TMPRExport", nullptr);
}

TMPRExport::~TMPRExport()
{
    ForgetToolFormWindow(this);
}

// Compares addresses without dereferencing the viewer, so it can be asked about a window that may
// be gone. The list is built anew on each call to reflect the current table.
bool TMPRExport::isTableViewer(const TFORM_MAIN* viewer) const
{
    if (viewer == nullptr)
        return false;
    const std::vector<TFORM_MAIN*> shown = ViewersInUse(m_viewers);
    return std::find(shown.begin(), shown.end(), viewer) != shown.end();
}

// A replacement function takes precedence over the application; with neither present nothing
// happens.
void TMPRExport::processMessages()
{
    if (ProcessMessages)
        ProcessMessages();
    else if (Application != nullptr)
        Application->ProcessMessages();
}

void TMPRExport::FormShow()
{
    // Rows are rebuilt on every show, so ticks and edited descriptions of an earlier show are
    // lost. A send still running recognises the refill by the clear generation.
    ElTree2->Items().Clear();
    IMprController* form = MprController();
    const MprLoading below = ProgramMprLoading();
    for (TFORM_MAIN* viewer : ViewersInUse(m_viewers)) {
        // Without an MPR controller no viewer yields a store, so the list stays empty and the
        // dialog closes itself.
        TDataMan* store = form != nullptr && !viewer->isHidden() ? viewer->Store() : nullptr;
        if (store == nullptr)
            continue;
        const int32_t series = viewer->SeriesSlot;
        if (!below.IsSeriesLoaded(series))
            continue;
        // A reconstruction, not a source shown in the MPR layout (its own source).
        const SerieBilder* record = store->HasSerieBilder(series);
        if (record == nullptr || !record->IsReconstructed || record->SourceSeries == series)
            continue;
        // Image 1 stands for the whole series: description, number and plane come from its
        // dataset, and without one the viewer gets no row.
        const DataChange* first = store->HasDataChange(series, 1);
        IQVDataset* dataset = first != nullptr ? first->ServerDataset.get() : nullptr;
        if (dataset == nullptr)
            continue;
        const int32_t key = SlicePlaneKeyOf(dataset);

        TElTreeItem* row = ElTree2->Items().AddItem(nullptr);
        // In DICOM, 0008,103E is the Series Description and, below, 0020,0011 the Series Number.
        row->SetText(rowvalues::Text(dataset, 0x0008, 0x103E));
        row->SetColumnText(0, std::to_string(record->ImageCount));
        row->SetColumnText(1, rowvalues::Text(dataset, 0x0020, 0x0011));
        row->SetColumnText(2, planeName(key));
        // A plain address that does not keep the window alive; isTableViewer tells whether it is
        // still a current one.
        row->Tag = reinterpret_cast<intptr_t>(viewer);
        row->SetShowCheckBox(true);
        row->SetChecked(record->SeriesKind == ObliqueKind);
    }
    if (ElTree2->Items().Count() == 0) {
        ShowProgramMessage(MonitorIndexAtCursor(), 0, GetUiText(998), GetUiText(1003),
                           GetUiText(1004) + "\n" + GetUiText(1005));
        // Closing is left to the timer so that FormShow can return first instead of closing the
        // dialog from within its own show event.
        CloseTimer->SetEnabled(true);
    }
    SelectStoredNode();
}

TElTreeItem* TMPRExport::ChosenNode() const
{
    return ElTree1->Selected();
}

void TMPRExport::SelectStoredNode()
{
    const TQVString name = ReadMprNodeSelection();
    for (int32_t i = 0; i < ElTree1->Items().RootCount(); ++i) {
        TElTreeItem* row = ElTree1->Items().RootItem(i);
        if (row->Text() == name) {
            ElTree1->SetItemFocused(row);
            ElTree1->SetSelected(row);
            return;
        }
    }
    // Without a match an earlier selection is dropped, so btnSendClick asks for a node instead of
    // using a leftover one.
    ElTree1->SetSelected(nullptr);
}

void TMPRExport::StoreNodeSelection()
{
    const TElTreeItem* node = ChosenNode();
    StoreMprNodeSelection(node != nullptr ? node->Text() : TQVString());
}

void TMPRExport::btnSendClick()
{
    // Runs before the check, so pressing the button without a node passes on an empty name as the
    // stored selection.
    StoreNodeSelection();
    if (ChosenNode() == nullptr) {
        ShowProgramMessage(MonitorIndexAtCursor(), 3, GetUiText(998), GetUiText(996), GetUiText(997));
        return;
    }

    TFORM_MAIN* firstViewer = nullptr;
    bool anyTicked = false;
    bool failed = false;
    // The rows stay while the send runs; a list filled anew meanwhile (the
    // dialog shown again) ends the walk.
    const uint64_t generation = ElTree2->Items().ClearGeneration();
    for (int32_t i = 0; !failed && i < ElTree2->Items().RootCount(); ++i) {
        TElTreeItem* row = ElTree2->Items().RootItem(i);
        if (!row->Checked())
            continue;
        auto* viewer = reinterpret_cast<TFORM_MAIN*>(row->Tag);
        // Only the first ticked row's viewer is remembered; it alone decides which patient is
        // reloaded after the send.
        if (!anyTicked)
            firstViewer = viewer;
        anyTicked = true;
        // True means failure. With rows 0, 1 and 2 ticked and row 1 failing, row 2 is not sent.
        failed = ExportSeries(viewer, row);
        if (ElTree2->Items().ClearGeneration() != generation)
            break;
    }

    // After a failure the status window stays open with its reason, although this dialog still
    // closes below.
    if (!failed && SCSendStatus != nullptr && SCSendStatus->isVisible()) {
        if (WaitBeforeClosing)
            WaitBeforeClosing(1000);
        SCSendStatus->Close();
    }
    if (ReloadTreeAfterSend && anyTicked)
        reloadSourcePatient(firstViewer);
    Close();
}

// Goes from the viewer's reconstruction to its source series, and from that series' first image to
// the archive patient number. If a link is missing, it returns without a query or a message.
void TMPRExport::reloadSourcePatient(TFORM_MAIN* viewer)
{
    IMprController* form = MprController();
    const MprLoading below = ProgramMprLoading();
    // The viewer is checked before its first use, because the send let messages run in which the
    // window may have gone.
    TDataMan* store = isTableViewer(viewer) ? viewer->Store() : nullptr;
    if (store == nullptr || form == nullptr || !below.IsSeriesLoaded(viewer->SeriesSlot))
        return;
    const SerieBilder* record = store->HasSerieBilder(viewer->SeriesSlot);
    if (record == nullptr || !below.IsSeriesLoaded(record->SourceSeries))
        return;
    const DataChange* first = store->HasDataChange(record->SourceSeries, 1);
    int32_t patient = 0;
    if (first == nullptr || !ArchivePatientNumber(first->ServerDataset.get(), patient))
        return;
    if (QuerySeriesOfPatient)
        QuerySeriesOfPatient(patient);
    else
        queryIODSeriesfromDcmPatientID(patient);
}

void TMPRExport::btnCancelClick()
{
    Close();
}

void TMPRExport::CloseTimerTimer()
{
    // Switched off first so that it fires once per empty list; the next FormShow that finds
    // nothing arms it again.
    CloseTimer->SetEnabled(false);
    Close();
}

void TMPRExport::ElTree2DblClick()
{
    TElTreeItem* row = ElTree2->Selected();
    if (row == nullptr)
        return;
    TMPRSerChange dialog(nullptr);
    // The dialog works on the row itself, so the row must exist until the modal call returns.
    dialog.Row = row;
    const QRect frame = geometry();
    // Centres the dialog on this window: with a width of 655 here and 355 there, it starts (655 -
    // 355) / 2 = 150 pixels from the left edge.
    dialog.move(frame.left() + (frame.width() - dialog.width()) / 2,
                frame.top() + (frame.height() - dialog.height()) / 2);
    ShowModalUntilHidden(&dialog);
}

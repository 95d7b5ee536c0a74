/*
 * Paints chosen images of the active viewport off-screen, turns each into a secondary capture
 * object and sends it to the chosen node with the store tool. btnSendClick saves the settings,
 * asks CaptureList what to send and calls captureAndSend for one entry after the other, so a
 * capture is stored before the next is painted. Progress and errors go to the shared SCSendStatus
 * window, which must exist before a send can start. The whole send runs inside the click, with
 * messages processed in between to keep the windows painted.
 */
#include "TSecCapture.h"

#include "DeviceContext.h"
#include "DicomNodeList.h"
#include "GlobalMemory.h"
#include "ImageStoreRecords.h"
#include "ImagingEntries.h"
#include "PrivateFolder.h"
#include "QVEnvironment.h"
#include "QVLanguage.h"
#include "QVLog.h"
#include "QVTextHelpers.h"
#include "ReportTempFile.h"
#include "SeriesQueries.h"
#include "SettingsGlobals.h"
#include "StoreToolRun.h"
#include "StudyTreeInternal.h"
#include "TApplication.h"
#include "TDataMan.h"
#include "TElTree.h"
#include "TFORM_MAIN.h"
#include "TIniFile.h"
#include "TItemData.h"
#include "ToolFormWindow.h"
#include "TPanel.h"
#include "TransferProgramCalls.h"
#include "TSCSendStatus.h"
#include "TVistaOptik.h"
#include "ViewerControllerCalls.h"
#include "TzColorBtn.h"
#include "WindowPlacement.h"

#include <QCheckBox>
#include <QImage>
#include <QLabel>
#include <QRadioButton>

#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <string_view>

TSecCapture* SecCapture = nullptr;
int32_t SecCaptureFileCounter = 0;

namespace {

constexpr const char* CaptureSection = "ViewerSettings";
constexpr int32_t CaptureSkin = 710;

// The numbered text, or the form's own caption without a text table or
// without the number in it.
QString captionText(int32_t number, const char* fallback)
{
    const TQVString text = GetUiText(number);
    return QString::fromStdString(text.empty() || text == "???" ? TQVString(fallback) : text);
}

// A white-texted label, radio button or check box.
template <class Button>
Button* captureControl(QWidget* parent, const char* name, int32_t number, const char* fallback, QRect place)
{
    auto* button = new Button(captionText(number, fallback), parent);
    button->setObjectName(name);
    button->setGeometry(place);
    QPalette palette = button->palette();
    palette.setColor(QPalette::WindowText, Qt::white);
    button->setPalette(palette);
    return button;
}

// The display state a capture paint overrides, restored afterwards.
class SavedPaintState
{
public:
    // The state is read in the initialiser list, so the object has to be made before the first
    // override. It keeps references, so viewport and change must outlive it.
    SavedPaintState(TFORM_MAIN& viewport, DataChange& change)
        : m_viewport(viewport), m_change(change), m_active(change.ActiveImage), m_marked(change.Marked),
          m_buttons(viewport.SwitchButtonsOn), m_text(viewport.OverlayTextOn), m_frame(change.CurrentFrame.load()),
          m_panX(change.PanX), m_panY(change.PanY)
    {
    }
    // Restoring in the destructor also covers a paint that leaves by an exception. A field newly
    // overridden for the capture must be saved above and restored here too.
    ~SavedPaintState()
    {
        m_change.ActiveImage = m_active;
        m_change.Marked = m_marked;
        m_viewport.SwitchButtonsOn = m_buttons;
        m_viewport.OverlayTextOn = m_text;
        m_change.CurrentFrame = m_frame;
        m_change.PanX = m_panX;
        m_change.PanY = m_panY;
    }
    SavedPaintState(const SavedPaintState&) = delete;
    SavedPaintState& operator=(const SavedPaintState&) = delete;

private:
    TFORM_MAIN& m_viewport;
    DataChange& m_change;
    bool m_active;
    bool m_marked;
    bool m_buttons;
    bool m_text;
    int32_t m_frame;
    int32_t m_panX;
    int32_t m_panY;
};

// Rounds an odd size up to the next even one: 511 becomes 512, 512 stays.
int32_t evenSize(int32_t size)
{
    return size % 2 != 0 ? size + 1 : size;
}

} // namespace

TSecCapture::TSecCapture(QWidget*) : TForm(nullptr)
{
    setWindowFlags(Qt::Tool | Qt::FramelessWindowHint);
    resize(639, 597);
    QFont font(QStringLiteral("Tahoma"));
    font.setPointSize(8);
    setFont(font);
    SetCaption(captionText(792, "Secondary Capture").toStdString());

    Label13 = captureControl<QLabel>(this, "Label13", 780, "Bild Größe:", QRect(24, 40, 200, 16));
    // Qt makes radio buttons exclusive among the children of one parent. The two panels therefore
    // keep the size choice and the image choice apart; with the form as common parent, picking a
    // size would clear the image choice.
    panBack1 = new TPanel(this);
    panBack1->setObjectName("panBack1");
    panBack1->setGeometry(24, 60, 591, 56);
    ElRadioButton1 = captureControl<QRadioButton>(panBack1, "ElRadioButton1", 782, "Viewport Größe",
                                                 QRect(12, 6, 560, 20));
    ElRadioButton2 = captureControl<QRadioButton>(panBack1, "ElRadioButton2", 783, "Original Bild Größe",
                                                 QRect(12, 30, 560, 20));
    ElRadioButton1->setChecked(true);

    Label2 = captureControl<QLabel>(this, "Label2", 781, "Bild Auswahl:", QRect(24, 126, 200, 16));
    panBack2 = new TPanel(this);
    panBack2->setObjectName("panBack2");
    panBack2->setGeometry(24, 146, 591, 104);
    ElRadioButton3 = captureControl<QRadioButton>(panBack2, "ElRadioButton3", 784, "Aktives Bild",
                                                 QRect(12, 6, 560, 20));
    ElRadioButton4 = captureControl<QRadioButton>(panBack2, "ElRadioButton4", 785, "Alle markierten Bilder",
                                                 QRect(12, 30, 560, 20));
    // Shown above ElRadioButton5, but stored with the higher number: this button is saved as 3,
    // ElRadioButton5 as 2. The settings follow the stored numbers, not the order on screen.
    ElRadioButton6 = captureControl<QRadioButton>(panBack2, "ElRadioButton6", 932, "Alle annotierten Bilder",
                                                 QRect(12, 54, 560, 20));
    ElRadioButton5 = captureControl<QRadioButton>(panBack2, "ElRadioButton5", 786, "Aktive Serie",
                                                 QRect(12, 78, 560, 20));
    ElRadioButton3->setChecked(true);

    zcCheckBox1 = captureControl<QCheckBox>(this, "zcCheckBox1", 787, "Text Overlay exportieren",
                                           QRect(24, 262, 591, 20));

    Label1 = captureControl<QLabel>(this, "Label1", 788, "Ziel Knoten:", QRect(24, 294, 200, 16));
    ElTree1 = MakeDestinationTree(this, true);
    ElTree1->setGeometry(24, 314, 591, 220);

    btnSend = new TzColorBtn(this);
    btnSend->setObjectName("btnSend");
    btnSend->setGeometry(389, 550, 110, 30);
    btnSend->SetCaption(captionText(933, "Senden").toStdString());
    btnSend->OnClick = [this] { btnSendClick(); };
    btnCancel = new TzColorBtn(this);
    btnCancel->setObjectName("btnCancel");
    btnCancel->setGeometry(505, 550, 110, 30);
    btnCancel->SetCaption(captionText(27, "Abbrechen").toStdString());
    btnCancel->OnClick = [this] { btnCancelClick(); };

    Skin = new TVistaOptik(this, CaptureSkin, false, false, false, false, false, 0, 0);
    Skin->SetCaption(captionText(792, "Secondary Capture").toStdString());
    Skin->ThemeTree(ElTree1, false);
    FitDestinationHeadings(ElTree1);
    Skin->ThemeColorButton(btnSend);
    Skin->ThemeColorButton(btnCancel);
    Skin->ThemePanel(panBack1);
    Skin->ThemePanel(panBack2);
    OnShow = [this] { FormShow(); };
    RegisterToolFormWindow(this, "TSecCapture", nullptr);
}

TSecCapture::~TSecCapture()
{
    ForgetToolFormWindow(this);
}

// The settings are read again at each showing, so options changed before "Abbrechen" are dropped:
// btnCancelClick hides the form without saving.
void TSecCapture::FormShow()
{
    LoadSettings();
}

void TSecCapture::btnCancelClick()
{
    Hide();
}

void TSecCapture::LoadSettings()
{
    // Missing entries fall back to viewport size, no text overlay, the active image and the node
    // "Archiv".
    TIniFile ini(GetConfigDir() + "zuvor.ini");
    (ini.ReadInteger(CaptureSection, "SCViewportSize", 1) != 0 ? ElRadioButton1 : ElRadioButton2)->setChecked(true);
    zcCheckBox1->setChecked(ini.ReadInteger(CaptureSection, "SCTextOverlayExport", 0) != 0);
    // The numbers must match those SaveSettings writes; 0 and unknown values choose the active
    // image.
    switch (ini.ReadInteger(CaptureSection, "SCImageSelection", 0)) {
    case 1:
        ElRadioButton4->setChecked(true);
        break;
    case 2:
        ElRadioButton5->setChecked(true);
        break;
    case 3:
        ElRadioButton6->setChecked(true);
        break;
    default:
        ElRadioButton3->setChecked(true);
        break;
    }
    // Exactly the remembered description (case counts); none keeps the selection.
    const TQVString node = ini.ReadString(CaptureSection, "SCNodeSelection", "Archiv");
    for (int32_t i = 0; i < ElTree1->Items().Count(); ++i) {
        TElTreeItem* row = ElTree1->Items().Item(i);
        if (row != nullptr && row->Text() == node) {
            // Focus and selection are both set because they are read in different places:
            // btnSendClick sends to the focused row, while SaveSettings stores the selected one.
            ElTree1->SetItemFocused(row);
            ElTree1->SetSelected(row);
            break;
        }
    }
}

void TSecCapture::SaveSettings()
{
    TIniFile ini(GetConfigDir() + "zuvor.ini");
    ini.WriteInteger(CaptureSection, "SCViewportSize", ElRadioButton1->isChecked() ? 1 : 0);
    // 0 stands for the active image (ElRadioButton3), which needs no test of its own.
    int32_t selection = 0;
    if (ElRadioButton4->isChecked())
        selection = 1;
    else if (ElRadioButton5->isChecked())
        selection = 2;
    else if (ElRadioButton6->isChecked())
        selection = 3;
    ini.WriteInteger(CaptureSection, "SCImageSelection", selection);
    ini.WriteInteger(CaptureSection, "SCTextOverlayExport", zcCheckBox1->isChecked() ? 1 : 0);
    // Without a selected row the node remembered earlier stays in the file.
    if (TElTreeItem* row = ElTree1->Selected())
        ini.WriteString(CaptureSection, "SCNodeSelection", row->Text());
}

// The name is empty when no work file name could be had; captureAndSend then writes no file.
TQVString TSecCapture::NextCaptureFileName()
{
    const TQVString name = NextWorkFileName(SecCaptureFileCounter, "Secondary", ".dcm", TQVString(), false);
    if (!name.empty())
        QV_LOG(QV_LOG_INFO, "Filename for MPR Dataset: " << name);
    return name;
}

// captureAndSend takes a result of 0 as stored and anything else as a failure, whose output goes
// to the status window's memo.
int32_t TSecCapture::RunStoreTool(const TQVString& host, int32_t port, const TQVString& calledAETitle,
                                  const TQVString& callingAETitle, const TQVString& file, TQVString& output)
{
    return RunStoreToolOnFile(host, port, calledAETitle, callingAETitle, file, output);
}

// Lets the status window repaint while the send occupies the GUI thread. User input is handled
// here too, so other handlers can run in the middle of a send.
void TSecCapture::processMessages()
{
    if (Application != nullptr)
        Application->ProcessMessages();
}

// Builds the work list as pairs of image and frame, images counted from 1 and frames from 0. The
// annotated choice gives one entry per annotated frame: image 2 with annotations on frames 0 and 3
// yields (2, 0) and (2, 3). The other choices give one entry per image, with frame 0.
std::vector<std::pair<int32_t, int32_t>> TSecCapture::CaptureList(TFORM_MAIN* viewport, int32_t series)
{
    std::vector<std::pair<int32_t, int32_t>> list;
    if (ElRadioButton3->isChecked()) {
        list.emplace_back(viewport->GetActiveImageIndex(), 0);
        return list;
    }
    TDataMan& store = *viewport->Store();
    // A series without a record counts as having no images, so the list stays empty.
    const SerieBilder* record = store.HasSerieBilder(series);
    const int32_t count = record != nullptr ? record->ImageCount : 0;
    for (int32_t i = 1; i <= count; ++i) {
        // May be null. The whole series takes such an image all the same; the marked and annotated
        // choices skip it.
        const DataChange* change = store.HasDataChange(series, i);
        if (ElRadioButton5->isChecked()) {
            list.emplace_back(i, 0);
        } else if (ElRadioButton4->isChecked()) {
            if (change != nullptr && change->Marked)
                list.emplace_back(i, 0);
        } else if (ElRadioButton6->isChecked() && change != nullptr) {
            for (int32_t f = 0; f < change->FrameCount; ++f) {
                const tagFrameDataEx* frame = store.GetFrameData(series, i, f);
                if (frame != nullptr && !frame->Annotations.empty())
                    list.emplace_back(i, f);
            }
        }
    }
    return list;
}

void TSecCapture::btnSendClick()
{
    // Saved before the checks below, so the choices are remembered even when nothing can be sent.
    SaveSettings();
    TElTreeItem* row = ElTree1->ItemFocused();
    TFORM_MAIN* viewport = ControllerActiveViewport();
    // A hidden viewport is treated like none, and the click then ends without a message while the
    // dialog stays open.
    TDataMan* store = viewport != nullptr && !viewport->isHidden() ? viewport->Store() : nullptr;
    if (row == nullptr || store == nullptr || !store->IsSeriesLoaded(viewport->SeriesSlot) ||
        SCSendStatus == nullptr)
        return;
    // Taken once, because messages are processed during the send and the viewport's slot could
    // change meanwhile; the steps below keep to this series.
    const int32_t series = viewport->SeriesSlot;

    TSCSendStatus& status = *SCSendStatus;
    // With a monitor index beyond the known monitors the window stays where it was.
    if (viewport->MonitorIndex < MonitorCount)
        PlaceOnMonitorFrame(&status, viewport->MonitorIndex);
    status.SetProgress(0, "0 %%");
    status.SetStatusText("Erzeuge Secondary Capture ...");
    status.SetHeight(TSCSendStatus::ShortHeight);
    status.SetErrorText(TQVString());
    Hide();
    status.Show();
    processMessages();

    // The dialog is hidden by now, but its buttons keep their state, so CaptureList and
    // captureAndSend still read the user's choice from them.
    const std::vector<std::pair<int32_t, int32_t>> list = CaptureList(viewport, series);

    // The number the new captures continue from. It stays 0, and numbering starts at 1, when the
    // series has no navigator record or no query is set. With a base of 7, three captures get 8, 9
    // and 10.
    int32_t base = 0;
    TElTreeItem* item =
        TransferCalls.FindSeriesItemInNavigator ? TransferCalls.FindSeriesItemInNavigator(series) : nullptr;
    if (TItemData* record = studytree::RecordOf(item)) {
        // The form's own call takes precedence; the program-wide one is used when it is not set.
        if (QuerySecCaptureImageId)
            QuerySecCaptureImageId(record->GetDataset(), base);
        else if (TransferCalls.QuerySecCaptureImageId)
            TransferCalls.QuerySecCaptureImageId(record->GetDataset(), base);
    }

    const int32_t total = static_cast<int32_t>(list.size());
    int32_t done = 0;
    bool anyFailed = false;
    for (const auto& [image, frame] : list) {
        // Raised before the call, so done counts from 1 and equals total at the last entry, which
        // is how captureAndSend recognises the end.
        ++done;
        status.SetStatusText("Erzeuge Secondary Capture ...");
        processMessages();
        if (!captureAndSend(row, viewport, series, image, frame, base + 1, done, total, anyFailed)) {
            // Ended early: the close button stays within reach.
            status.SetHeight(TSCSendStatus::FullHeight);
            return;
        }
        // Also counts on after a failed store, so the failed capture's number is not given to the
        // next one.
        ++base;
    }
    if (anyFailed) {
        // A later success does not hide a failed store: the send ends failed.
        status.SetStatusText("Fehler bei der Übertragung!");
        status.SetHeight(TSCSendStatus::FullHeight);
    }

    if (ReloadTreeAfterSend)
        reloadSeries(*store, series);
    // With nothing to send captureAndSend never ran, and it is what closes the window after a
    // successful send.
    if (list.empty())
        status.Close();
}

// Handles one entry from paint to store. False ends the whole send: the image is not loaded or no
// capture could be made. A failed store returns true and sets anyFailed, so the remaining entries
// are still tried.
bool TSecCapture::captureAndSend(TElTreeItem* row, TFORM_MAIN* viewport, int32_t series, int32_t image, int32_t frame,
                                 int32_t instanceNumber, int32_t done, int32_t total, bool& anyFailed)
{
    TSCSendStatus& status = *SCSendStatus;
    TDataMan& store = *viewport->Store();
    if (!store.IsImageLoaded(series, image))
        return false;
    DataChange* change = store.GetDataChange(series, image);
    const bool ownSize = ElRadioButton2->isChecked();
    int32_t width = viewport->width();
    int32_t height = viewport->height();
    if (ownSize) {
        const tagData* header = store.GetDataStruct(series, image);
        width = header != nullptr ? header->DisplayWidth : 0;
        height = header != nullptr ? header->DisplayHeight : 0;
    }
    // The lower bound of 1 comes before the rounding, so a missing header (0 x 0) gives a 2 x 2
    // surface and never an empty one. An image of 511 x 400 is painted at 512 x 400.
    width = evenSize(std::max(width, 1));
    height = evenSize(std::max(height, 1));

    const uint8_t* bytes = nullptr;
    // Starts negative so that a missing library or entry point, which leaves it untouched, ends in
    // the same error message as a failed call.
    int32_t size = -1;
    {
        // The surface lives for this capture only.
        QImage surface(width, height, QImage::Format_RGB888);
        surface.fill(Qt::black);
        DeviceContext dc(&surface);
        {
            // The block ends right after the paint, so the viewport's own state is back before the
            // library call, the message box or processMessages can lead to a repaint on screen.
            SavedPaintState saved(*viewport, *change);
            // Activation, marking and switch buttons belong to the screen and are turned off for
            // the capture; the overlay text follows the check box.
            change->ActiveImage = false;
            change->Marked = false;
            viewport->SwitchButtonsOn = false;
            viewport->OverlayTextOn = zcCheckBox1->isChecked();
            change->CurrentFrame = frame;
            if (ownSize) {
                // The surface has the image's own size here, so an offset panned in the viewport
                // would shift the picture on it. At viewport size the pan is kept, to match what
                // the user sees.
                change->PanX = 0;
                change->PanY = 0;
            }
            viewport->FreePaintDC();
            viewport->ShowLeadREP(&dc, image, 1, 0);
            viewport->FreePaintDC();
        }
        const TImagingEntries* entries = ControllerImagingEntries();
        const auto make = entries != nullptr ? entries->P_MakeSecondaryCapture : nullptr;
        HGLOBAL fileHandle = nullptr;
        if (make != nullptr)
            make(&dc, store.GetHDO(series, image), instanceNumber, &bytes, &size, &fileHandle);
        // Not used here; a library that hands one out anyway gets it back.
        GlobalFree(fileHandle);
    }
    if (size < 0 || (size > 0 && bytes == nullptr)) {
        Application->MessageBox("Secondary Capture konnte nicht erzeugt werden", "Fehler", MB_OK);
        return false;
    }

    // The library keeps its bytes; they go to the new file at once.
    const TQVString file = NextCaptureFileName();
    if (!file.empty()) {
        std::string error;
        // Mode 0600 lets only the file's owner read and write the patient image.
        if (!MakePrivateFile(file, std::string_view(reinterpret_cast<const char*>(bytes), size_t(size)), 0600,
                             error))
            QV_LOG(QV_LOG_ERROR, error);
    }

    status.SetStatusText("Dicom send ...");
    processMessages();
    TQVString output;
    // The node row holds the called AE title in column 0, the host in column 1 and the port in
    // column 2.
    const int32_t result = RunStoreTool(row->ColumnText(1), QVAtoi(row->ColumnText(2)), row->ColumnText(0),
                                        "DEVODIR", file, output);
    if (result != 0) {
        // Every failed store's output stays, each followed by an empty line.
        anyFailed = true;
        status.SetStatusText("Fehler bei der Übertragung!");
        status.SetHeight(TSCSendStatus::FullHeight);
        // SetErrorText replaces the memo, so the output of earlier failures is put in front of the
        // new one.
        status.SetErrorText(status.ErrorText() + output);
        processMessages();
        status.AppendErrorLine(TQVString());
        return true;
    }
    // Truncated, not rounded: 2 of 3 gives 66. A failed store leaves the gauge alone, and the next
    // success catches up: when the second of four fails, the third moves it from 25 to 75. The
    // total is at least 1, since the call comes from the loop over the list.
    const int32_t percent =
        std::min(100, static_cast<int32_t>(std::trunc(static_cast<double>(done) / total * 100.0)));
    status.SetProgress(percent, std::to_string(percent) + " %%");
    // Reached with the last entry stored and no earlier failure. Otherwise btnSendClick sets the
    // failure text and leaves the window open at full height.
    if (done == total && !anyFailed) {
        status.SetProgress(100, "100 %%");
        status.SetStatusText("Übertragung abgeschlossen!");
        processMessages();
        // Keeps the finished state on view for a moment. The wait blocks the GUI thread, so the
        // processMessages call before it is needed to get the last text painted. A steady clock is
        // used because changes of the system time do not affect it.
        const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(CloseDelayMilliseconds);
        while (std::chrono::steady_clock::now() < end)
            ::usleep(10 * 1000);
        status.Close();
    }
    return true;
}

// Queries the patient's series again after a send. For a reconstructed series the patient number
// is taken from its source series, provided that one is loaded; otherwise from the series itself.
void TSecCapture::reloadSeries(TDataMan& store, int32_t series)
{
    int32_t source = series;
    if (const SerieBilder* record = store.HasSerieBilder(series)) {
        if (record->IsReconstructed && record->SourceSeries != series &&
            store.IsSeriesLoaded(record->SourceSeries))
            source = record->SourceSeries;
    }
    if (!store.IsSeriesLoaded(source))
        return;
    // Images count from 1, so this is the first image of the series. Its server dataset supplies
    // the patient number; without a record or a number nothing is queried.
    const DataChange* change = store.HasDataChange(source, 1);
    int32_t patient = 0;
    if (change == nullptr || !ArchivePatientNumber(change->ServerDataset.get(), patient))
        return;
    // As with the image number, the form's own call comes first and the program's query is the
    // fallback.
    if (QuerySeriesOfPatient)
        QuerySeriesOfPatient(patient);
    else
        queryIODSeriesfromDcmPatientID(patient);
}

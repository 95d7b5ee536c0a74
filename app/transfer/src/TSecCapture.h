#pragma once
// The secondary capture window: what the active viewport shows, painted as
// the viewport paints its tile into a picture of its own, becomes a new DICOM
// image of the source image's patient and study (series 9999), which the
// store tool sends to the chosen node. The active image, the marked images,
// the annotated frames or the whole series; the viewport's size or the
// image's own; with or without the text overlay. The start-up sequence makes
// the one instance, hidden; it lives until the process ends. GUI thread only.

#include "TForm.h"
#include "TQVString.h"

#include <cstdint>
#include <functional>
#include <utility>
#include <vector>

class IQVDataset;
class QLabel;
class QRadioButton;
class QCheckBox;
class TElTree;
class TPanel;
class TVistaOptik;
class TzColorBtn;

class TSecCapture : public TForm
{
public:
    explicit TSecCapture(QWidget* owner);
    ~TSecCapture() override;

    QLabel* Label13 = nullptr;
    QLabel* Label2 = nullptr;
    QLabel* Label1 = nullptr;
    TPanel* panBack1 = nullptr;
    TPanel* panBack2 = nullptr;
    QRadioButton* ElRadioButton1 = nullptr;   // "Viewport Größe"
    QRadioButton* ElRadioButton2 = nullptr;   // "Original Bild Größe"
    QRadioButton* ElRadioButton3 = nullptr;   // "Aktives Bild"
    QRadioButton* ElRadioButton4 = nullptr;   // "Alle markierten Bilder"
    QRadioButton* ElRadioButton6 = nullptr;   // "Alle annotierten Bilder"
    QRadioButton* ElRadioButton5 = nullptr;   // "Aktive Serie"
    QCheckBox* zcCheckBox1 = nullptr;         // "Text Overlay exportieren"
    // The destination tree: the DICOM nodes (DicomNodeList.h).
    TElTree* ElTree1 = nullptr;
    TzColorBtn* btnSend = nullptr;
    TzColorBtn* btnCancel = nullptr;
    TVistaOptik* Skin = nullptr;

    void FormShow();
    // "Senden": saves the choices, then captures and sends.
    void btnSendClick();
    // "Abbrechen": hides the window.
    void btnCancelClick();
    // The four zuvor.ini [ViewerSettings] keys SCViewportSize,
    // SCTextOverlayExport, SCImageSelection and SCNodeSelection.
    void LoadSettings();
    void SaveSettings();
    // TMPDIR/Devodir/Secondary<n>.dcm, made there and then as an empty file of
    // mode 0600, n raised from the last number handed out; empty when the
    // folder is refused or no number below 65535 is free.
    TQVString NextCaptureFileName();
    // Stores one file on the node (RunStoreToolOnFile): 0 or -1, the tool's
    // output with its exit line; the file is deleted.
    int32_t RunStoreTool(const TQVString& host, int32_t port, const TQVString& calledAETitle,
                         const TQVString& callingAETitle, const TQVString& file, TQVString& output);

    // (image from 1, frame from 0) of what the chosen image selection takes
    // from the viewport's series.
    std::vector<std::pair<int32_t, int32_t>> CaptureList(class TFORM_MAIN* viewport, int32_t series);

    // The queries the send calls (empty: the real ones): the highest instance
    // number of series 9999 of the row's study raises the base; the patient's
    // series are reloaded into the navigator.
    std::function<void(IQVDataset* row, int32_t& base)> QuerySecCaptureImageId;
    std::function<void(int32_t patientNumber)> QuerySeriesOfPatient;
    // The wait before the status window closes after the last capture went
    // out (1000 ms; tests shorten it).
    int32_t CloseDelayMilliseconds = 1000;

private:
    void processMessages();
    // Paints one capture and stores it; false when the send ends here.
    bool captureAndSend(class TElTreeItem* row, TFORM_MAIN* viewport, int32_t series, int32_t image, int32_t frame, int32_t instanceNumber,
                        int32_t done, int32_t total, bool& anyFailed);
    void reloadSeries(class TDataMan& store, int32_t series);
};

// The number of the last capture file name handed out (0 at start, never reset).
extern int32_t SecCaptureFileCounter;

// The instance; null until the start-up sequence makes it.
extern TSecCapture* SecCapture;

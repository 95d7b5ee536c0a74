#pragma once
// The export dialog "MPR Export": the reconstructed series shown in the viewer
// windows, one ticked row each (oblique ones ticked at the start, the caption
// the series description they get, editable in place or in TMPRSerChange),
// and the DICOM nodes. "Senden" writes each image of each ticked series into
// a private work file, sets its description with the header modify tool and
// stores it on the chosen node with the store tool, with progress and errors
// in the send status window. The start-up sequence makes the one instance
// (frmMPRExport); the menu band shows it without modality on the active
// viewport's monitor. GUI thread only.

#include "ControllerGlobals.h"
#include "TForm.h"
#include "TQVString.h"

#include <cstdint>
#include <functional>

class QLabel;
class TDataMan;
class TElTree;
class TElTreeItem;
class TFORM_MAIN;
class TTimer;
class TVistaOptik;
class TzColorBtn;

class TMPRExport : public TForm
{
public:
    // viewers: the viewer windows of every monitor whose reconstructions
    // the dialog lists and sends.
    TMPRExport(QWidget* parent, const ViewerTable& viewers);
    ~TMPRExport() override;

    QLabel* Label1 = nullptr;   // "MPR Serien"
    QLabel* Label2 = nullptr;   // "Ziel Knoten:"
    // The reconstructions: caption the description, columns the image count,
    // the series number and the plane; Tag the viewer window.
    TElTree* ElTree2 = nullptr;
    // The destination tree: the DICOM nodes (DicomNodeList.h).
    TElTree* ElTree1 = nullptr;
    TzColorBtn* btnSend = nullptr;
    TzColorBtn* btnCancel = nullptr;
    // 100 ms, off at the start: closes the dialog once nothing was found.
    TTimer* CloseTimer = nullptr;
    TVistaOptik* Skin = nullptr;

    // Lists the reconstructions of the viewer windows and chooses the stored
    // node; with none found, an information window and CloseTimer.
    void FormShow();
    // Sends every ticked series; stops at the first that fails.
    void btnSendClick();
    void btnCancelClick();
    void CloseTimerTimer();
    // The selected row's description in TMPRSerChange, shown modally.
    void ElTree2DblClick();

    // Sends every image of the viewer window's series; true when the series
    // failed (the status window then shows why).
    bool ExportSeries(TFORM_MAIN* viewer, TElTreeItem* row);
    // Stores one file on the node (RunStoreToolOnFile): 0 or -1, the tool's
    // output with its exit line in `output`; the file is deleted.
    int32_t RunStoreTool(const TQVString& host, int32_t port, TQVString& output, const TQVString& file,
                         const TQVString& callingAETitle, const TQVString& calledAETitle);
    // TMPDIR/Devodir/MprDataset<n>.dcm of no file (nor its ".dcm.bak"), n
    // raised from the last number handed out; empty, with an ERROR line,
    // when the folder is refused or no number below 65535 is free.
    TQVString NextDatasetPath();
    // Focuses and selects the first node named exactly MPRNodeSelection.
    void SelectStoredNode();
    // MPRImageSelection = 0 and the chosen node's name.
    void StoreNodeSelection();

    // The chosen node row, or null.
    TElTreeItem* ChosenNode() const;

    // What the send calls outside the dialog (tests replace them): the
    // series query of the patient after a send (empty: the real one), the
    // wait before the status window closes, and the message processing
    // between the steps of a series.
    std::function<void(int32_t patientNumber)> QuerySeriesOfPatient;
    std::function<void(int32_t milliseconds)> WaitBeforeClosing;
    std::function<void()> ProcessMessages;

private:
    // Writes one image into a new work file, sets its description and
    // stores it; false with the reason in `output` when that fails.
    bool sendImage(TDataMan& store, int32_t series, int32_t image, const TQVString& description,
                   TElTreeItem& node, TQVString& output);
    // dcmodify on the file: false with its output when it fails.
    bool modifyDescription(const TQVString& file, const TQVString& description, TQVString& output);
    void processMessages();
    // Whether the viewer window is one of the viewer window table's now (a
    // row keeps its window across the messages a send lets run).
    bool isTableViewer(const TFORM_MAIN* viewer) const;
    void reloadSourcePatient(TFORM_MAIN* viewer);

    const ViewerTable& m_viewers;
};

// The number of the last work file name handed out (0 at start, never reset).
extern int32_t MprDatasetFileCounter;

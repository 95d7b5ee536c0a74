#pragma once
// The transfer monitor: one row per transfer job (patient, study, progress,
// destination, status), newest at the top. Its starter timer resumes the
// oldest unfinished job whenever no job runs, so all store and move jobs run
// one at a time in the order they were made. From here the user can stop a
// job, read its log or tidy away what is done. The rows are written by
// TNEWDATAFORM::UpdateMoveMonitorRow; a row's tag is its job's number, the
// job itself lives in MoveJobTable. GUI thread only.
//
// The process entry makes one into MoveMonitor, the start-up sequence
// another into frmMoveMonitor; the rows and every "show the monitor" use
// frmMoveMonitor.

#include "TForm.h"
#include "WinWindows.h"

class TElTree;
class TElTreeItem;
struct TElRowCanvas;
class TMoveLogger;
class TTimer;
class TzColorBtn;

class TMoveMonitor : public TForm
{
public:
    explicit TMoveMonitor(QWidget* parent = nullptr);
    ~TMoveMonitor() override;

    TMoveMonitor(const TMoveMonitor&) = delete;
    TMoveMonitor& operator=(const TMoveMonitor&) = delete;

    HWND Handle() const { return m_handle; }

    // Every 100 ms: starts the next job when none runs.
    void ThreadStarterTimer(QObject* sender);
    // Whether a row's job runs.
    bool AnyJobRunning();
    // Resumes the job of the lowest (oldest) row whose job has not finished.
    void StartNextJob();
    // Cancels the row's job, waits for it (serving what jobs send meanwhile),
    // deletes it and the row; a row without a job is only deleted.
    void CancelJob(TElTreeItem* row);

    void btnCancelClick(QObject* sender);
    // Removes the rows of finished jobs ("Fertig" or "Fehler") with their jobs.
    void btnClearClick(QObject* sender);
    // A log window with the selected row's job output.
    void ElTree1DblClick(QObject* sender);
    // The same text in a message box "Dicom Move".
    void btnLogClick(QObject* sender);
    // Hides the window.
    void btnHideClick(QObject* sender);
    // Frames the focused row in white.
    // Widens the columns whose rows' texts are cut (the progress, the status
    // with its reason) as far as the tree's width allows, taking the room
    // from the columns whose texts are shorter than their width; no column
    // goes below its designed width unless another's text needs it.
    void FitColumnsToRows();
    void ElTree1ItemPostDraw(TElTree* sender, TElRowCanvas& canvas, const QRect& rect, TElTreeItem* item);

    // The log text of a row: its job's output, or "DICOM Move ist schon
    // beendet." when it has no job.
    TQVString LogTextOf(TElTreeItem* row);
    // The two buttons as wide and high as their captions need in their font
    // (at a large text size), never smaller than designed, right-aligned.
    void FitButtonsToCaptions();

    TElTree* ElTree1 = nullptr;
    TzColorBtn* btnClear = nullptr;
    TzColorBtn* btnCancel = nullptr;
    TTimer* ThreadStarter = nullptr;

protected:
    void showEvent(QShowEvent* event) override;

private:
    HWND m_handle = nullptr;
};

extern TMoveMonitor* MoveMonitor;

// A job's status record (QVSingleMoveData's text) into the transfer monitor
// of the start-up (frmMoveMonitor): the row of the job's number updated, or a
// new row at the top; nothing without the monitor.
void ShowMoveStatusRow(const TQVString& record);

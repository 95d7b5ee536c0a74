#pragma once
// The window "DICOM DUMP": the whole DICOM header of the image active in the
// viewer, as the outside dump tool (DumpTool with DumpParams) prints it.
// Right after it shows, the window writes the image's object from the store
// into a file of its own in the work folder, runs the tool on that file and
// shows what it wrote. "Kopieren" puts the text on the clipboard;
// "Ausblenden" hides the window, which deletes the file and ends a tool that
// still runs (so does destroying the window). The menu band makes a new
// window per click. GUI thread only.

#include "TForm.h"
#include "TQVString.h"
#include "WinWindows.h"

#include <cstdint>
#include <functional>
#include <memory>

class QHideEvent;
class QVToolRunner;
class TElMemo;
class TFORM_MAIN;
class TTimer;
class TzColorBtn;

class TDicomDump : public TForm
{
public:
    explicit TDicomDump(QWidget* owner = nullptr);
    ~TDicomDump() override;

    TDicomDump(const TDicomDump&) = delete;
    TDicomDump& operator=(const TDicomDump&) = delete;

    // The window of the form in the window table (class "TDicomDump").
    HWND Handle() const { return m_handle; }

    // Starts the dump once the window is on the screen.
    void FormShow();
    void ExecuteTimerTimer(QObject* sender);
    // Writes the active image's object to a new file, runs the tool on it and
    // shows its output (or why it could not start). Without an active image
    // the memo stays empty and no file is written.
    void RunDump();
    // A free name "DumpDataset<n>.dcm" in the work folder; `counter` receives
    // n. Empty when the folder is refused or no number below 65535 is free.
    static TQVString MakeDumpFileName(int32_t& counter);
    // "Kopieren": the memo's whole text to the clipboard.
    void btnCopyClick(QObject* sender);
    // "Ausblenden": closes (hides) the window.
    void btnHideClick(QObject* sender);
    // Deletes the dump file and ends a tool that still runs.
    void FormHide();

    TElMemo* ElMemo1 = nullptr;
    TzColorBtn* btnCopy = nullptr;
    TzColorBtn* btnHide = nullptr;
    TTimer* ExecuteTimer = nullptr;
    // The file this window wrote; empty until then and after it is deleted.
    TQVString DumpFileName;

    // The viewer whose active image is dumped; the controller form's active
    // viewport by default.
    std::function<TFORM_MAIN*()> CurrentViewport;
    // Runs between the reads of the tool's output; the application's message
    // processing by default.
    std::function<void()> ProcessMessages;
    // The runner of the tool while the window lives.
    QVToolRunner& Runner() { return *m_runner; }

protected:
    void hideEvent(QHideEvent* event) override;

private:
    HWND m_handle = nullptr;
    std::shared_ptr<QVToolRunner> m_runner;
};

// The running number of the last dump file name handed out (0 at start),
// shared by every dump window.
extern int32_t DumpFileCounter;

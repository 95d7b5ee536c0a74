#pragma once
// A transfer job: one run of an outside DICOM tool in a thread of its own. A
// store job sends the files its list names (dcmsend), a move job asks a
// node to move what its identifier file describes (movescu), and a job with a
// given command runs that command as it stands. The job reads the tool's
// output line by line as it comes (ToolOutputReader), takes its progress from
// it (the C-MOVE counts, or the files a store tool reports sent), decides
// success and the reason of a failure, and reports each change of its row
// texts to the controller form's window with a synchronous WM_COPYDATA (the
// transfer monitor's row is updated before the job goes on).
//
// Monitor jobs are made on the GUI thread with an empty command and entered
// into MoveJobTable; the monitor resumes, cancels and deletes them. A job
// with a command never reports; RunToolCommand runs one to its end.
//
// A store job given a decoder sends a decoded copy of each file the store
// tool cannot decode and the peer does not take in the file's syntax
// (StoreListDecoding.h); the row counts them and the output names them.
//
// The job's tool runner lives on the job's thread only. Cancel may be called
// from any thread: the run notices it within one read step (100 ms), also
// while the tool is silent, and ends the tool's process group.

#include "QVSingleMoveData.h"
#include "StoreListDecoding.h"
#include "TQVString.h"
#include "TThread.h"
#include "ToolOutputReader.h"

#include <atomic>
#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

// A command given whole: the program's arguments (no shell) and the text
// that stands for them in the log.
struct QVToolCommand
{
    std::vector<std::string> Arguments;
    TQVString Text;
    bool empty() const { return Arguments.empty(); }
};

// The line that ends a tool's output: "\r\nExit Code returned: 0x0" + code +
// "    (   FAILED   )" or "    ( SUCCESSFUL )".
std::string ToolExitLine(uint32_t code);

class QVSingleMoveHandler : public TThread
{
public:
    // Made suspended; the record starts as "0%", the move destination (the
    // called AE title when that is empty) and "Warten...", and is reported
    // once before the constructor returns. `decoder` makes the decoded
    // copies of a store job; without it every file goes as it is.
    QVSingleMoveHandler(const TQVString& host, int32_t port, const TQVString& calledAETitle,
                        const TQVString& callingAETitle, const TQVString& moveDestination, const TQVString& jobFile,
                        int32_t jobNumber, const TQVString& patientText, const TQVString& studyText,
                        bool removeFolderWhenDone, const TQVString& cleanupFolder,
                        const QVToolCommand& commandLine = QVToolCommand(),
                        StoreFileDecoder decoder = StoreFileDecoder());
    // Ends the thread (a job never resumed is freed without running its tool
    // or waiting), then empties and removes the clean-up folder when asked
    // and deletes the job file and the folder of decoded copies.
    ~QVSingleMoveHandler() override;

    // Asks the run to end: the tool is ended, the clean-up done, and the row
    // keeps its last texts. The caller then waits for the thread (WaitFor).
    void Cancel() { m_cancelRequested.store(true); }
    // Resumed (not suspended) and not finished.
    bool IsRunning() const { return !Suspended() && !m_finished.load(); }
    bool IsFinished() const { return m_finished.load(); }
    // A copy of everything the tool wrote so far (with the exit line once it
    // has ended).
    TQVString GetOutput() const;
    // The row texts (read them once the job has ended, or on the job's thread).
    const QVSingleMoveData& GetRecord() const { return *m_record; }

    // Sends the record's text form to the controller form's window; nothing
    // for a job with a command, without that window or without a record.
    void PostStatus();
    // Reads C-MOVE progress from the text's complete lines; when both counts
    // are there the record shows "<completed> von <total> Bildern" and
    // "Senden...", is reported, and the result is true. A run reads its
    // output the same way, piece by piece, with the counts of all the lines
    // so far; a store job shows "<sent> von <listed> Bildern" instead.
    bool ParseProgress(const std::string& text);

    // The program and arguments of this job, and the text logged for them.
    QVToolCommand BuildCommand() const;
    // Whether a job file of this name makes a store job (".txt" in any case).
    static bool IsStoreJobFile(const TQVString& jobFile);

protected:
    void Execute() override;

private:
    void appendOutput(std::string_view text);
    // The end of a run (completed or not started): the status, with a
    // failure its reason, the report, the clean-up.
    void finish(bool success, const std::string& reason);
    static TQVString moveProgressText(const ToolOutputReader& reader);
    // The record's progress and "Senden...", reported.
    void showProgress(const TQVString& progress);
    void cleanUp();
    // Where a store job's decoded copies go: beside its list.
    TQVString decodedCopyFolder() const { return jobFile + ".decoded"; }

    TQVString host;
    int32_t port;
    TQVString calledAETitle;
    TQVString callingAETitle;
    TQVString moveDestination;
    TQVString jobFile;
    int32_t jobNumber;
    TQVString patientText;
    TQVString studyText;
    bool removeFolderWhenDone;
    TQVString cleanupFolder;
    QVToolCommand commandLine;
    StoreFileDecoder m_decoder;

    // The tool's output for the monitor's log window: its beginning and its
    // latest part. A tool may print without end (DCMTK warns once per
    // element of a damaged file), so what lies between is counted, not kept.
    mutable std::mutex m_outputLock;
    std::string m_output;
    std::string m_outputTail;
    uint64_t m_outputLeftOut = 0;
    std::atomic<bool> m_cancelRequested{false};
    std::atomic<bool> m_finished{false};
    std::unique_ptr<QVSingleMoveData> m_record;
};

// The process-wide table of monitor jobs by number: the creating dialog
// enters a job, the transfer monitor starts, cancels and deletes it (an entry
// is set to null, not erased). Looking up a missing number adds a null entry.
// The table owns its jobs; GUI thread only. When the process ends, the jobs
// still in it are cancelled before they are freed, so no tool outlives the
// program and no end waits for a transfer.
class MoveJobMap : public std::map<int32_t, std::unique_ptr<QVSingleMoveHandler>>
{
public:
    MoveJobMap() = default;
    ~MoveJobMap();
    MoveJobMap(const MoveJobMap&) = delete;
    MoveJobMap& operator=(const MoveJobMap&) = delete;
};
extern MoveJobMap MoveJobTable;

// Runs a job with a command to its end: resumes it, then sleeps 100 ms at a
// time with the GUI's messages processed until it no longer runs, then
// deletes it. Its output, status and whether it finished go to the given
// places when they are not null.
void RunToolCommand(std::unique_ptr<QVSingleMoveHandler> job, TQVString* output = nullptr,
                    TQVString* status = nullptr, bool* finished = nullptr);

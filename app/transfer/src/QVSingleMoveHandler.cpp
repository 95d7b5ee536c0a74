/*
 * Runs one outside tool per job on the job's own thread and turns its output into row texts.
 * Execute builds the command, decodes files first where a store job has a decoder, and passes each
 * piece of output both to the kept log text and to a line reader. The reader's counts become the
 * progress shown, and its verdict with the exit code decides the end in finish. The output is
 * shared between threads under a lock, and cancelling is an atomic flag that Execute polls. The
 * record has no lock, so other threads should read it only after the thread has ended.
 */
#include "QVSingleMoveHandler.h"

#include "ControllerGlobals.h"
#include "Cp1252.h"
#include "HubMessages.h"
#include "QVLog.h"
#include "QVOutputLines.h"
#include "QVSpawn.h"
#include "QVTextHelpers.h"
#include "QVToolRunner.h"
#include "SettingsGlobals.h"
#include "TApplication.h"
#include "TNewSeriesMove.h"
#include "WinGuiThread.h"
#include "WinWindows.h"

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <string_view>
#include <system_error>
#include <unistd.h>
#include <utility>
#include <vector>

MoveJobMap MoveJobTable;

MoveJobMap::~MoveJobMap()
{
    // Each job is cancelled before it is freed because its destructor ends the thread first.
    // Entries can be null, since the monitor empties them without erasing them.
    for (auto& entry : *this) {
        if (entry.second)
            entry.second->Cancel();
        entry.second.reset();
    }
}

namespace {

// What the monitor's log window keeps of a tool's output: its first and its
// latest bytes, enough for the tool's start and its closing summary.
constexpr size_t KeptOutputHead = 1 << 20;
constexpr size_t KeptOutputTail = 1 << 20;

void removeFile(const TQVString& path)
{
    if (!path.empty())
        (void)::unlink(path.c_str());
}

// The entries of a store job's list: its lines that are not blank.
int32_t countListedFiles(const TQVString& listFile)
{
    // A list that cannot be opened counts as 0 entries; the progress text then takes the number of
    // files sent as its total.
    std::ifstream list(listFile);
    int32_t count = 0;
    std::string line;
    while (std::getline(list, line)) {
        // The "\r" is among the blanks so that an empty line ending in CR LF is not counted as a
        // file.
        if (line.find_first_not_of(" \t\r") != std::string::npos)
            ++count;
    }
    return count;
}

} // namespace

std::string ToolExitLine(uint32_t code)
{
    // The leading line break sets this line apart from output that ends without one. Execute cuts
    // exactly these two characters off when it uses the line as a failure reason.
    return "\r\nExit Code returned: 0x0" + std::to_string(code) +
           (code != 0 ? "    (   FAILED   )" : "    ( SUCCESSFUL )");
}

QVSingleMoveHandler::QVSingleMoveHandler(const TQVString& host, int32_t port, const TQVString& calledAETitle,
                                         const TQVString& callingAETitle, const TQVString& moveDestination,
                                         const TQVString& jobFile, int32_t jobNumber, const TQVString& patientText,
                                         const TQVString& studyText, bool removeFolderWhenDone,
                                         const TQVString& cleanupFolder, const QVToolCommand& commandLine,
                                         StoreFileDecoder decoder)
    : host(host), port(port), calledAETitle(calledAETitle), callingAETitle(callingAETitle),
      moveDestination(moveDestination), jobFile(jobFile), jobNumber(jobNumber), patientText(patientText),
      studyText(studyText), removeFolderWhenDone(removeFolderWhenDone), cleanupFolder(cleanupFolder),
      commandLine(commandLine), m_decoder(std::move(decoder))
{
    // The record has to exist before the first report, because PostStatus returns without sending
    // when there is none.
    m_record = std::make_unique<QVSingleMoveData>(patientText, studyText, "0%",
                                                  moveDestination.empty() ? calledAETitle : moveDestination,
                                                  "Warten...", jobNumber);
    PostStatus();
}

QVSingleMoveHandler::~QVSingleMoveHandler()
{
    // The thread must be over before anything else goes: Execute uses the job file, the folders
    // and the record. The clean-up after it repeats the one a run does at its end, and is the only
    // one for a job that never ran.
    EndThread();
    cleanUp();
    m_record.reset();
}

void QVSingleMoveHandler::cleanUp()
{
    if (removeFolderWhenDone && !cleanupFolder.empty())
        TNewSeriesMove::DeleteFolder(cleanupFolder);
    if (m_decoder)
        TNewSeriesMove::DeleteFolder(decodedCopyFolder());
    removeFile(jobFile);
}

TQVString QVSingleMoveHandler::GetOutput() const
{
    // The monitor may ask for the output while the job's thread is still appending to it.
    std::lock_guard<std::mutex> hold(m_outputLock);
    // The tail gets bytes only once the head is full, so an empty tail means that the head is the
    // whole output.
    if (m_outputTail.empty())
        return m_output;
    std::string tail = m_outputTail.size() > KeptOutputTail ? m_outputTail.substr(m_outputTail.size() - KeptOutputTail)
                                                            : m_outputTail;
    // The tail buffer may hold up to twice what is kept, so the surplus is dropped from the copy
    // and added to the bytes cut earlier. With 1572864 bytes in the tail and none cut before, the
    // last 1048576 are returned and the marker says 524288.
    const uint64_t leftOut = m_outputLeftOut + (m_outputTail.size() - tail.size());
    if (leftOut == 0)
        return m_output + tail;
    return m_output + "\r\n[... " + std::to_string(leftOut) + " Bytes der Ausgabe ausgelassen ...]\r\n" + tail;
}

void QVSingleMoveHandler::appendOutput(std::string_view text)
{
    std::lock_guard<std::mutex> hold(m_outputLock);
    // The head is filled to its exact limit before the tail starts. With 10 bytes of room, a piece
    // of 25 gives 10 to the head and 15 to the tail.
    if (m_outputTail.empty() && m_output.size() < KeptOutputHead) {
        const size_t room = KeptOutputHead - m_output.size();
        m_output += text.substr(0, room);
        // The smaller of the two is taken because removing more than the view holds is undefined.
        text.remove_prefix(std::min(room, text.size()));
    }
    if (text.empty())
        return;
    m_outputTail += text;
    // Cut only once the tail holds twice what is kept, so each byte is moved
    // a bounded number of times.
    if (m_outputTail.size() > 2 * KeptOutputTail) {
        const size_t cut = m_outputTail.size() - KeptOutputTail;
        // Head, tail and this count together always equal the bytes appended so far; the marker in
        // GetOutput depends on that.
        m_outputLeftOut += cut;
        m_outputTail.erase(0, cut);
    }
}

bool QVSingleMoveHandler::IsStoreJobFile(const TQVString& jobFile)
{
    // The length is tested first: for a shorter name size() - 4 would wrap round and substr would
    // throw.
    return jobFile.size() >= 4 && AnsiLowerCase(std::string_view(jobFile).substr(jobFile.size() - 4)) == ".txt";
}

QVToolCommand QVSingleMoveHandler::BuildCommand() const
{
    if (!commandLine.empty())
        return commandLine;
    QVToolCommand command;
    const std::string portText = std::to_string(port);
    std::vector<std::string>& args = command.Arguments;
    if (IsStoreJobFile(jobFile)) {
        args.push_back(StoreTool);
        // No shell splits the configured parameters, so they are cut into separate arguments here;
        // pushed as one string they would reach the tool as a single argument.
        for (std::string& word : SplitWindowsArguments(StoreParams))
            args.push_back(std::move(word));
        // The store tools (dcmsend, storescu) read a list of files only as a
        // command file.
        args.insert(args.end(), {host, portText, "+v", "-v", "-aet", callingAETitle, "-aec", calledAETitle,
                                 "@" + jobFile});
        // This text is only for the log. The tool gets the argument list, where a path with spaces
        // is one element and needs no quotes.
        command.Text = StoreTool + " " + StoreParams + " " + host + " " + portText + " +v -v -aet " + callingAETitle +
                       " -aec " + calledAETitle + " \"" + jobFile + "\"";
    } else {
        args.push_back(MoveTool);
        for (std::string& word : SplitWindowsArguments(MoveParams))
            args.push_back(std::move(word));
        args.insert(args.end(), {host, portText, "-aet", callingAETitle, "-aec", calledAETitle, "-aem",
                                 moveDestination, jobFile});
        command.Text = MoveTool + " " + MoveParams + " " + host + " " + portText + " -aet " + callingAETitle +
                       " -aec " + calledAETitle + " -aem " + moveDestination + " \"" + jobFile + "\"";
    }
    return command;
}

void QVSingleMoveHandler::PostStatus()
{
    if (!commandLine.empty() || DataFormHandle == nullptr || !m_record)
        return;
    // The hub reads the text as Windows-1252, as every copy-data text.
    const std::string text = Utf8ToCp1252(m_record->ToText());
    // One byte more than the text, so that the receiver finds a terminating zero; cbData counts it
    // too.
    std::vector<char> buffer(text.size() + 1, '\0');
    std::copy(text.begin(), text.end(), buffer.begin());
    COPYDATASTRUCT record;
    record.dwData = COPYDATA_TRANSFER_STATUS;
    record.cbData = static_cast<uint32_t>(buffer.size());
    record.lpData = buffer.data();
    // The call returns only after the window has handled the message, which is why the buffer and
    // the structure can be locals.
    SendMessageA(DataFormHandle, WM_COPYDATA, 0, reinterpret_cast<LPARAM>(&record));
}

bool QVSingleMoveHandler::ParseProgress(const std::string& text)
{
    // A fresh reader for each call, so the counts come from this text alone and do not mix with
    // those of a run.
    ToolOutputReader reader(true);
    QVOutputLines lines;
    // Only complete lines: what follows the last line feed is still coming.
    lines.Add(text, [&reader](std::string_view line) { reader.Line(line); });
    if (!reader.HasMoveProgress())
        return false;
    // The counts can be present with a total of 0. The row then stays as it is, but the result is
    // still true.
    const TQVString progress = moveProgressText(reader);
    if (!progress.empty())
        showProgress(progress);
    return true;
}

TQVString QVSingleMoveHandler::moveProgressText(const ToolOutputReader& reader)
{
    // An archive that refused the move before it counted any image (an
    // unknown destination) gives no count to show.
    const int64_t total = reader.MoveTotal();
    if (total <= 0)
        return TQVString();
    return std::to_string(reader.Completed()) + " von " + std::to_string(total) + " Bildern";
}

void QVSingleMoveHandler::showProgress(const TQVString& progress)
{
    m_record->SetProgress(progress);
    m_record->SetStatus("Senden...");
    PostStatus();
}

void QVSingleMoveHandler::Execute()
{
    const QVToolCommand command = BuildCommand();
    QV_LOG(QV_LOG_TRACE, "MoveCmd: " << command.Text);
    // A job cancelled before its tool starts ends here without finish, so it does not count as
    // finished and its status text stays.
    if (m_cancelRequested.load()) {
        cleanUp();
        return;
    }
    // A store job counts the files the peer stored against those its list
    // names, and says how many it refused; a move job takes the C-MOVE
    // counts.
    const bool storeJob = commandLine.empty() && IsStoreJobFile(jobFile);
    size_t decodedFiles = 0;
    if (storeJob && m_decoder) {
        const StoreListDecoding decoding = DecodeFilesThePeerRefuses(
            jobFile, StorePeerAddress{host, port, calledAETitle, callingAETitle}, decodedCopyFolder(), m_decoder);
        decodedFiles = decoding.DecodedFiles.size();
        appendOutput(decoding.Output);
        // Tested again because a cancel may have come during the decoding, and the tool must not
        // start after it.
        if (m_cancelRequested.load()) {
            cleanUp();
            return;
        }
    }
    const int32_t listed = storeJob ? countListedFiles(jobFile) : 0;
    ToolOutputReader reader(true);
    QVOutputLines lines;
    // The text last reported. Each report waits for the receiving window, so pieces of output that
    // change nothing in the row send nothing.
    TQVString shown = m_record->GetProgress();
    const auto report = [&] {
        TQVString progress;
        if (storeJob && reader.FilesSent() > 0) {
            // With 40 files listed, 12 stored, 2 refused and 1 decoded, the row reads "12 von 40
            // Bildern, 2 abgelehnt, 1 dekomprimiert". The larger of listed and sent is the total,
            // so it never falls below the number sent.
            progress = std::to_string(reader.FilesStored()) + " von " +
                       std::to_string(std::max(listed, reader.FilesSent())) + " Bildern";
            if (reader.FilesRefused() > 0)
                progress += ", " + std::to_string(reader.FilesRefused()) + " abgelehnt";
            if (decodedFiles > 0)
                progress += ", " + std::to_string(decodedFiles) + " dekomprimiert";
        }
        else if (!storeJob && reader.HasMoveProgress())
            progress = moveProgressText(reader);
        if (!progress.empty() && progress != shown) {
            shown = progress;
            showProgress(progress);
        }
    };
    QVToolRunner runner;
    // Each piece is read once for the lines it completes; only the
    // unfinished last line waits for the next piece.
    runner.OnOutput = [&](std::string_view piece) {
        appendOutput(piece);
        lines.Add(piece, [&reader](std::string_view line) { reader.Line(line); });
        report();
    };
    // Cancel only sets the job's flag; the runner belongs to this thread and is told from here.
    const bool ran = runner.Run(command.Arguments, [&] {
        if (m_cancelRequested.load())
            runner.Cancel();
    });
    // Tested before the result of the run, so that a cancelled job is not reported as a failed
    // one.
    if (runner.Cancelled()) {
        cleanUp();
        return;
    }
    if (!ran) {
        const std::string reason = runner.ErrorText();
        const std::string text = reason.empty() ? std::string("Failed to start process. Unknown reason.") : reason;
        appendOutput("\r\n" + text);
        finish(false, text);
        return;
    }
    // A last line without its line feed still tells whether the tool failed.
    reader.Line(lines.Pending());
    report();

    uint32_t code = static_cast<uint32_t>(runner.ExitCode());
    // A tool may exit with 0 although its output tells of a failure. The code is then replaced,
    // the exit line reads "0x09" with FAILED, and finish gets false.
    if (code == 0 && reader.TellsFailure())
        code = 9;
    const std::string exitLine = ToolExitLine(code);
    appendOutput(exitLine);
    const std::string reason = storeJob ? reader.Reason() : MoveFailureReason(reader, m_record->GetDestination());
    // Without a reason from the output, the exit line serves as one, less its leading line break.
    // After a success finish ignores it.
    finish(code == 0, reason.empty() ? exitLine.substr(2) : reason);
}

void QVSingleMoveHandler::finish(bool success, const std::string& reason)
{
    m_finished.store(true);
    m_record->SetStatus(success ? "Fertig" : "Fehler");
    // An empty reason also keeps the seventh field out of the record's text form.
    m_record->SetReason(success ? TQVString() : TQVString(reason));
    // The monitor's row goes when the monitor is closed; the log keeps what
    // failed, where to and why.
    if (!success)
        QV_LOG(QV_LOG_WARN, "Transfer " << m_record->GetNumber() << " to " << m_record->GetDestination()
                                        << " failed: " << reason);
    PostStatus();
    cleanUp();
}

void RunToolCommand(std::unique_ptr<QVSingleMoveHandler> job, TQVString* output, TQVString* status, bool* finished)
{
    if (!job)
        return;
    job->Resume();
    // A cancelled run never sets the job's own finished flag, so the thread's Finished is needed
    // as the second way out of this loop.
    while (job->IsRunning() && !job->Finished()) {
        ::usleep(100 * 1000);
        ServeSentMessages();
        if (Application != nullptr)
            Application->ProcessMessages();
    }
    // The finished flag is set before the final status is, so the loop can end too early to read
    // the record; waiting for the thread closes that gap. A job with a command sends no reports,
    // so this wait does not depend on messages being handled.
    job->WaitFor();
    if (output != nullptr)
        *output = job->GetOutput();
    if (status != nullptr)
        *status = job->GetRecord().GetStatus();
    // False after a cancelled run, true after a failed one: the status text tells success from
    // failure.
    if (finished != nullptr)
        *finished = job->IsFinished();
}

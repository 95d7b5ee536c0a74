#include "QVSingleMoveHandler.h"

#include "ControllerGlobals.h"
#include "Cp1252.h"
#include "HubMessages.h"
#include "QVLog.h"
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
#include <string_view>
#include <system_error>
#include <unistd.h>
#include <vector>

MoveJobMap MoveJobTable;

MoveJobMap::~MoveJobMap()
{
    for (auto& entry : *this) {
        if (entry.second)
            entry.second->Cancel();
        entry.second.reset();
    }
}

namespace {

// The value after a progress key in one line: the C-MOVE response's
// "NumberOfCompletedSubOperations: 5", or DCMTK's debug dump of it,
// "Completed Suboperations       : 5" ("none" reads 0). -1 without the key.
int32_t progressValue(std::string_view line, std::string_view responseKey, std::string_view dumpKey)
{
    size_t at = line.find(responseKey);
    if (at != std::string_view::npos)
        return QVAtoi(line.substr(at + responseKey.size()));
    at = line.find(dumpKey);
    if (at == std::string_view::npos)
        return -1;
    std::string_view rest = line.substr(at + dumpKey.size());
    const size_t colon = rest.find_first_not_of(' ');
    if (colon == std::string_view::npos || rest.substr(colon, 2) != ": ")
        return -1;
    rest = rest.substr(colon + 2);
    if (rest.substr(0, 4) == "none")
        return 0;
    return QVAtoi(rest);
}

// dcmsend goes on past a file it could not store (-nh) and ends with exit
// code 0 all the same; its closing summary counts such files in lines
// "- NOT sent to the peer   : 1", "  * with status ERROR    : 1" and
// "  * with status REFUSED  : 1" (lower-cased here). Whether a line of the
// lower-cased output counts any.
bool summaryCountsUnstoredFiles(std::string_view line)
{
    for (const std::string_view key : {"not sent to the peer", "with status error", "with status refused"}) {
        const size_t at = line.find(key);
        if (at == std::string_view::npos)
            continue;
        const size_t colon = line.find(':', at + key.size());
        if (colon != std::string_view::npos && QVAtoi(line.substr(colon + 1)) > 0)
            return true;
    }
    return false;
}

void removeFile(const TQVString& path)
{
    if (!path.empty())
        (void)::unlink(path.c_str());
}

} // namespace

bool ToolOutputTellsFailure(const std::string& output, bool unableToProcessCounts)
{
    const std::string lower = AnsiLowerCase(output);
    size_t start = 0;
    while (start < lower.size()) {
        size_t end = lower.find('\n', start);
        if (end == std::string::npos)
            end = lower.size();
        const std::string_view line(lower.data() + start, end - start);
        if (line.find("failed suboperations") == std::string_view::npos &&
            (line.find(" failed") != std::string_view::npos ||
             (unableToProcessCounts && line.find("failed: unabletoprocess") != std::string_view::npos)))
            return true;
        if (summaryCountsUnstoredFiles(line))
            return true;
        start = end + 1;
    }
    return false;
}

std::string ToolExitLine(uint32_t code)
{
    return "\r\nExit Code returned: 0x0" + std::to_string(code) +
           (code != 0 ? "    (   FAILED   )" : "    ( SUCCESSFUL )");
}

QVSingleMoveHandler::QVSingleMoveHandler(const TQVString& host, int32_t port, const TQVString& calledAETitle,
                                         const TQVString& callingAETitle, const TQVString& moveDestination,
                                         const TQVString& jobFile, int32_t jobNumber, const TQVString& patientText,
                                         const TQVString& studyText, bool removeFolderWhenDone,
                                         const TQVString& cleanupFolder, const QVToolCommand& commandLine)
    : host(host), port(port), calledAETitle(calledAETitle), callingAETitle(callingAETitle),
      moveDestination(moveDestination), jobFile(jobFile), jobNumber(jobNumber), patientText(patientText),
      studyText(studyText), removeFolderWhenDone(removeFolderWhenDone), cleanupFolder(cleanupFolder),
      commandLine(commandLine)
{
    m_record = std::make_unique<QVSingleMoveData>(patientText, studyText, "0%",
                                                  moveDestination.empty() ? calledAETitle : moveDestination,
                                                  "Warten...", jobNumber);
    PostStatus();
}

QVSingleMoveHandler::~QVSingleMoveHandler()
{
    EndThread();
    cleanUp();
    m_record.reset();
}

void QVSingleMoveHandler::cleanUp()
{
    if (removeFolderWhenDone && !cleanupFolder.empty())
        TNewSeriesMove::DeleteFolder(cleanupFolder);
    removeFile(jobFile);
}

TQVString QVSingleMoveHandler::GetOutput() const
{
    std::lock_guard<std::mutex> hold(m_outputLock);
    return m_output;
}

void QVSingleMoveHandler::appendOutput(const std::string& text)
{
    std::lock_guard<std::mutex> hold(m_outputLock);
    m_output += text;
}

bool QVSingleMoveHandler::IsStoreJobFile(const TQVString& jobFile)
{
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
        for (std::string& word : SplitWindowsArguments(StoreParams))
            args.push_back(std::move(word));
        // The store tools (dcmsend, storescu) read a list of files only as a
        // command file.
        args.insert(args.end(), {host, portText, "+v", "-v", "-aet", callingAETitle, "-aec", calledAETitle,
                                 "@" + jobFile});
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
    std::vector<char> buffer(text.size() + 1, '\0');
    std::copy(text.begin(), text.end(), buffer.begin());
    COPYDATASTRUCT record;
    record.dwData = COPYDATA_TRANSFER_STATUS;
    record.cbData = static_cast<uint32_t>(buffer.size());
    record.lpData = buffer.data();
    SendMessageA(DataFormHandle, WM_COPYDATA, 0, reinterpret_cast<LPARAM>(&record));
}

bool QVSingleMoveHandler::ParseProgress(const std::string& text)
{
    int32_t completed = -1;
    int32_t remaining = -1;
    size_t start = 0;
    // Only complete lines: what follows the last line feed is still coming.
    for (size_t end = text.find('\n'); end != std::string::npos; end = text.find('\n', start)) {
        const std::string_view line(text.data() + start, end + 1 - start);
        const int32_t done = progressValue(line, "NumberOfCompletedSubOperations: ", "Completed Suboperations");
        if (done >= 0)
            completed = std::max(completed, done);
        const int32_t left = progressValue(line, "NumberOfRemainingSubOperations: ", "Remaining Suboperations");
        if (left >= 0)
            remaining = left;
        start = end + 1;
    }
    if (completed < 0 || remaining < 0)
        return false;
    m_record->SetProgress(std::to_string(completed) + " von " + std::to_string(int64_t(completed) + remaining) +
                          " Bildern");
    m_record->SetStatus("Senden...");
    PostStatus();
    return true;
}

void QVSingleMoveHandler::Execute()
{
    const QVToolCommand command = BuildCommand();
    QV_LOG(QV_LOG_TRACE, "MoveCmd: " << command.Text);
    if (m_cancelRequested.load()) {
        cleanUp();
        return;
    }
    QVToolRunner runner;
    std::string pending;
    size_t taken = 0;
    // New output goes to the job's output and to the text not yet parsed,
    // which is dropped whole once progress was found in it.
    const auto takeNewOutput = [&]() -> std::string {
        const std::string& all = runner.Output();
        if (all.size() <= taken)
            return std::string();
        std::string fresh = all.substr(taken);
        taken = all.size();
        appendOutput(fresh);
        return fresh;
    };
    const bool ran = runner.Run(command.Arguments, [&] {
        const std::string fresh = takeNewOutput();
        if (!fresh.empty()) {
            pending += fresh;
            if (ParseProgress(pending))
                pending.clear();
        }
        if (m_cancelRequested.load())
            runner.Cancel();
    });
    if (runner.Cancelled()) {
        cleanUp();
        return;
    }
    if (!ran) {
        const std::string reason = runner.ErrorText();
        appendOutput("\r\n" + (reason.empty() ? std::string("Failed to start process. Unknown reason.") : reason));
        finish(false);
        return;
    }
    // The last pieces, read after the tool ended; then the whole output once.
    (void)takeNewOutput();
    ParseProgress(GetOutput());

    uint32_t code = static_cast<uint32_t>(runner.ExitCode());
    if (code == 0 && ToolOutputTellsFailure(GetOutput(), true))
        code = 9;
    appendOutput(ToolExitLine(code));
    finish(code == 0);
}

void QVSingleMoveHandler::finish(bool success)
{
    m_finished.store(true);
    m_record->SetStatus(success ? "Fertig" : "Fehler");
    PostStatus();
    cleanUp();
}

void RunToolCommand(std::unique_ptr<QVSingleMoveHandler> job, TQVString* output, TQVString* status, bool* finished)
{
    if (!job)
        return;
    job->Resume();
    while (job->IsRunning() && !job->Finished()) {
        ::usleep(100 * 1000);
        ServeSentMessages();
        if (Application != nullptr)
            Application->ProcessMessages();
    }
    job->WaitFor();
    if (output != nullptr)
        *output = job->GetOutput();
    if (status != nullptr)
        *status = job->GetRecord().GetStatus();
    if (finished != nullptr)
        *finished = job->IsFinished();
}

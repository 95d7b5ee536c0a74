// The send dialog's anonymised send: the ticked files are copied into a work
// folder of their own, anonymised there by the anonymise window, and stored
// from it by one job that removes the folder when it ends.

#include "TNewSeriesMove.h"

#include "ConnectionStatus.h"
#include "QVEnvironment.h"
#include "QVLog.h"
#include "ReportTempFile.h"
#include "TApplication.h"
#include "TNewEnhancedMove.h"
#include "WindowPlacement.h"

#include <QComboBox>

#include <sys/stat.h>

#include <cerrno>
#include <cstring>
#include <memory>

namespace {

// At most the plain name and the name followed by 0 to 98 are tried.
constexpr int32_t AnonymiseFolderCandidates = 100;

void anonymisedSendMessages()
{
    if (Application != nullptr)
        Application->ProcessMessages();
}

// A new folder below the program's work folder for the copies of one send:
// "<work>/<name>/", else "<work>/<name><k>/" for k = 0, 1, ...; made
// exclusively with mode 0700, so a name that stands there already (a folder,
// a file, a link, another user's) is never used. Empty, with `reason`, when
// none of the candidates could be made.
TQVString makeAnonymiseFolder(const TQVString& name, TQVString& reason)
{
    const std::string work = MakeWorkFolder();
    if (work.empty()) {
        reason = "The work folder " + GetTempDir() + "/Devodir cannot be used.";
        return TQVString();
    }
    reason = "Every candidate folder exists already.";
    for (int32_t k = -1; k < AnonymiseFolderCandidates - 1; ++k) {
        const TQVString candidate = work + "/" + name + (k < 0 ? std::string() : std::to_string(k));
        if (::mkdir(candidate.c_str(), 0700) == 0)
            return candidate + "/";
        if (errno != EEXIST) {
            reason = candidate + ": " + std::strerror(errno);
            QV_LOG(QV_LOG_WARN, "Cannot create the anonymisation folder " << reason);
        }
    }
    return TQVString();
}

} // namespace

void TNewSeriesMove::StartAnonymisedSend()
{
    const int32_t monitor = WorkingMonitor();
    // 1. The files, the patient and the source.
    TQVString patientName;
    TQVString studyText;
    const TQVString files = CollectCheckedFiles(patientName, studyText);
    TQVString name = CleanSendPatientName(patientName);
    const bool archiveSource = TreeSelection->currentIndex() == 0;
    // 2. The work folder, named after the patient.
    for (char& c : name) {
        if (c == '\\' || c == '/' || c == '>' || c == '<')
            c = '_';
    }
    TQVString reason;
    const TQVString folder = makeAnonymiseFolder(name, reason);
    if (folder.empty()) {
        QV_LOG(QV_LOG_ERROR, "Anonymised send stopped, no work folder: " << reason);
        ShowServerMessage(MonitorIndexAtCursor(), 0, "Das Verzeichnis kann nicht angelegt werden.\n",
                          "Exception Meldung:\n " + reason);
        return;
    }
    // 3. The copies, as they are.
    ExportOptions asTheyAre;
    asTheyAre.createIndex = false;
    asTheyAre.outputFormat = 0;
    asTheyAre.withAnnotations = false;
    // The send tells its own end in the transfer monitor.
    RunCopyWindow(files, folder, archiveSource, asTheyAre, monitor, CopyEnd::Silent);
    // 4. The anonymisation.
    TNewEnhancedMove* window = NewEnhancedMove;
    if (window == nullptr) {
        QV_LOG(QV_LOG_ERROR, "Anonymised send stopped: there is no anonymise window.");
        DeleteFolder(folder);
        return;
    }
    window->fileList = files;
    window->workFolder = folder;
    if (!window->isVisible())
        PlaceOnMonitorFrame(window, monitor);
    hide();
    anonymisedSendMessages();
    if (RunAnonymiseWindowCall)
        RunAnonymiseWindowCall(*window);
    else
        window->ShowModal();
    // 5. Cancelled (or failed): the copies go, nothing is sent.
    if (window->cancelled) {
        DeleteFolder(folder);
        return;
    }
    // 6. One store job of the anonymised files; it removes the folder.
    ShowTransferMonitor(monitor);
    anonymisedSendMessages();
    if (!StartStoreJob(ListFolderFiles(folder), window->newPatientName, folder, true, studyText))
        DeleteFolder(folder);
}

TQVString TNewSeriesMove::ListFolderFiles(const TQVString& folder)
{
    const TQVString prefix = (!folder.empty() && folder.back() == '/') ? folder : folder + "/";
    TQVString list;
    for (const std::string& name : TNewEnhancedMove::FolderFiles(folder, true))
        list += prefix + name + "\n";
    return list;
}

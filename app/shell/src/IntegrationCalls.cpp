#include "IntegrationCalls.h"

#include "CallStudyHandling.h"
#include "ConnectionStatus.h"
#include "ControllerGlobals.h"
#include "Cp1252.h"
#include "DownloadPanel.h"
#include "HubMessages.h"
#include "IODServerSources.h"
#include "PathParts.h"
#include "PatientTreeCompletion.h"
#include "QVException.h"
#include "QVIODServer.h"
#include "QVLog.h"
#include "QVTextHelpers.h"
#include "RisUser.h"
#include "SeriesQueries.h"
#include "ServerSettingsQueries.h"
#include "ServerUserCalls.h"
#include "SettingsGlobals.h"
#include "StartupGlobals.h"
#include "StudyTreeGlobals.h"
#include "TApplication.h"
#include "TDcmDownLoadThread.h"
#include "TElPageControl.h"
#include "TElTree.h"
#include "TfrmMessage.h"
#include "TfrmNoStudy.h"
#include "TIODConStatus.h"
#include "TIODStatusForm.h"
#include "TNavigationForm.h"
#include "TNEWDATAFORM.h"
#include "TREPORT_FORM.h"
#include "TWebportal.h"
#include "TzComboBox.h"
#include "UserSwitchCalls.h"
#include "WindowPlacement.h"
#include "WinTime.h"
#include "WinWindows.h"
#include "WorklistQueries.h"
#include "WriteFileSafely.h"

#include <chrono>
#include <filesystem>
#include <stdexcept>
#include <system_error>
#include <thread>
#include <vector>

bool InsideWebFolder(const TQVString& folder)
{
    if (BaseDir.empty())
        return false;
    std::error_code error;
    const std::filesystem::path base = std::filesystem::weakly_canonical(std::string(BaseDir), error);
    if (error)
        return false;
    const std::filesystem::path path = std::filesystem::weakly_canonical(std::string(folder), error);
    if (error)
        return false;
    auto b = base.begin();
    auto p = path.begin();
    for (; b != base.end() && !b->empty(); ++b, ++p)
        if (p == path.end() || *p != *b)
            return false;
    return p != path.end() && !p->empty();
}

namespace {

void PauseForItemOpening()
{
    if (AddNewDirectoryPause) {
        AddNewDirectoryPause();
        return;
    }
    if (Application != nullptr)
        Application->ProcessMessages();
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
}

} // namespace

void AddNewDirectory(const TQVString& folder)
{
    QV_LOG(QV_LOG_INFO, "AddNewDirectory: " << folder);
    TNEWDATAFORM* form = NEWDATAFORM;
    if (form == nullptr)
        return;
    // Only the downloads' own folders are ever deleted: a folder from
    // elsewhere (a second start's path command, the user's own folder) is
    // imported and left alone.
    if (InsideWebFolder(folder))
        form->WebPortalDirList.push_back(folder);
    else
        QV_LOG(QV_LOG_INFO, "AddNewDirectory: outside the web folder, never deleted: " << folder);
    if (MaxDownloads != 0 && form->WebPortalDirList.size() > static_cast<size_t>(MaxDownloads)) {
        while (ItemOpening && !StopFlag)
            PauseForItemOpening();
        const TQVString oldest = form->WebPortalDirList.front();
        form->DeleteDownloadFolder(oldest, true);
        form->WebPortalDirList.erase(form->WebPortalDirList.begin());
    }
    ImportFolder = folder;
    form->ScanImportFolder();
    std::error_code error;
    form->FileListBox1.Directory =
        !BaseDir.empty() && std::filesystem::is_directory(std::string(BaseDir), error) ? BaseDir : TQVString("/");
}

void AddWebportalTab(const TQVString& caption, const TQVString& address)
{
    if (Webportal == nullptr)
        throw std::runtime_error("the web portal window does not exist");
    Webportal->AddTab(caption, address);
}

TQVString TNEWDATAFORM::ExtractLastPathPart(const TQVString& path)
{
    return ::ExtractLastPathPart(path);
}

TQVString TNEWDATAFORM::ExtractParentPath(const TQVString& path)
{
    return ::ExtractParentPath(path);
}

// ---- portal calls: the call address's file (a call file or a study index)
// downloaded into the web folder, the call file's study or worklist opened
// from its server as its user, a study index cut to what is left to download
// and queued for the download thread.

namespace {

// How long a call waits for its servers' connections (a new portal server's
// first connect, a reconnect) before it is given up.
constexpr int64_t PortalCallConnectWaitMs = 20000;

void portalCallMessages(TNEWDATAFORM& form)
{
    if (form.ProcessMessagesCall)
        form.ProcessMessagesCall();
    else if (Application != nullptr)
        Application->ProcessMessages();
}

// The download panel centred on the first monitor when hidden; shown in
// web-portal mode; its status text set.
void showPortalStatus(TNEWDATAFORM& form, const TQVString& status)
{
    if (DOWNPANELFORM != nullptr) {
        if (!DownloadPanelVisible())
            CentreDownloadPanel();
        if (!UseDatabase)
            ShowDownloadPanel();
    }
    SetDownloadPanelLabel(DownloadPanelLabel::DOWNLOAD_STATUS, status);
    portalCallMessages(form);
}

bool serversConnected(TNEWDATAFORM& form)
{
    QVIODServer* data = form.GetIODServer("DATA", "");
    QVIODServer* control = form.GetIODServer("DEFAULT", "");
    return data != nullptr && control != nullptr && data->bothConnected() && control->bothConnected();
}

// Whether both servers of the call are connected, waiting up to 20 s with
// messages running while the supervisor connects them.
bool awaitPortalServers(TNEWDATAFORM& form)
{
    if (serversConnected(form))
        return true;
    // Sent, not posted: the call may itself run from a posted message, and
    // the connection check must start while the call waits.
    SendMessageA(DataFormHandle, WM_KV_CONNECTION_LOST, 0, 0);
    // The check runs from a timer, and a call worked inside a timer's event
    // (the start-up's last step works the command line's call) waits where
    // no timer fires: the check runs here once as well.
    if (!serversConnected(form) && frmConnectionStatus != nullptr)
        frmConnectionStatus->onCheckConnection(false);
    const auto now = [&form]() -> int64_t {
        return form.PortalCallClock ? form.PortalCallClock() : static_cast<int64_t>(GetTickCount());
    };
    const int64_t start = now();
    while (!StopFlag && now() - start < PortalCallConnectWaitMs) {
        portalCallMessages(form);
        if (serversConnected(form))
            return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    return serversConnected(form);
}

// The study branch of a call: the server's series of the study, then the
// study opened, or the user told what was not found.
void openCalledStudyFromPortal(TNEWDATAFORM& form, const TQVString& studyId, const TQVString& details)
{
    if (!DicomPrintersLoaded)
        queryIODDcmPrinter();
    if (!RemoteNodesLoaded)
        queryIODRemoteDicom();
    TElTree* tree = form.NavigatorTreeCall ? form.NavigatorTreeCall() : nullptr;
    StartPatientTree(form, tree);
    // A server that did not answer has not said that it holds nothing.
    const bool unanswered = queryIODSeries(studyId) == IODQueryEnd::TimedOut;
    CompletePatientTree(form, tree);

    bool handled = false;
    if (tree != nullptr && tree->Items().GetFirstNode() != nullptr) {
        if (!form.IsCalledStudyInTree())
            handled = !TellCalledStudyNotFound(
                "Es konnte keine passende Untersuchung mit der übergebenen StudyID gefunden werden.",
                "Nachricht vom Webportal: \n" + details);
    } else {
        const TQVString text =
            unanswered ? UnansweredQueryText() : TQVString("Es konnten keine Bilder im PACS gefunden werden.");
        ShowServerMessage(MonitorIndexAtCursor(), 0, text,
                          "Nachricht vom Webportal: \n" + details);
    }
    if (handled)
        ExpandFirstPatient(tree);
    else
        form.OpenCalledStudy();
}

// The worklist branch: the list "#id name" chosen and its first entry opened.
void openCalledWorklist(TNEWDATAFORM& form, const TQVString& listId, const TQVString& listName)
{
    TNavigationForm* navigator = NavigationForm;
    if (navigator == nullptr || navigator->zcWPList == nullptr)
        return;
    const TQVString entry = "#" + listId + " " + listName;
    if (navigator->zcWPList->IndexOf(entry) < 0)
        queryIODWPLists();
    const int32_t index = navigator->zcWPList->IndexOf(entry);
    if (index < 0) {
        if (Application != nullptr)
            Application->MessageBox("Angeforderte Liste kann nicht gefunden werden. (" + entry + ")", "", MB_OK);
        return;
    }
    navigator->zcWPList->SetItemIndex(index);
    form.zcWPListChange();
    portalCallMessages(form);
    navigator->btnFirstPatientClick(nullptr);
}

} // namespace

void TNEWDATAFORM::DownloadStudyIndex(const TQVString& call)
{
    const TQVString fileName = ExtractLastPathPart(call);
    TQVString server;
    AddIODServerFromUrl(call, server);
    if (server.empty())
        server = "Default";
    const TQVString localName = server + "__" + fileName;
    CurrentDataServerName = server;
    std::error_code error;
    std::filesystem::create_directories(std::string(BaseDir), error);
    if (error)
        QV_LOG(QV_LOG_ERROR, "Portal call: cannot create the web folder " << BaseDir << ": " << error.message());
    showPortalStatus(*this, "Download: Index Datei...");
    // On the download thread: a portal that sends slowly or never ends must
    // not stop the window; the file's arrival comes back as WEBF.
    StartPortalDownloadThread()->QueueIndexDownload(call, BaseDir + "/" + localName, BaseDir);
}

void TNEWDATAFORM::ProcessCallFile(const TQVString& callFileName)
{
    if (PortalCallBusy)
        return;
    if (AutoCloseMessageBoxOnLoad) {
        CloseAllServerMessages();
        TfrmNoStudy::CloseAll();
        if (ReportForm != nullptr)
            ReportForm->hide();
    }
    const size_t split = callFileName.find("__");
    const TQVString server = split == TQVString::npos ? TQVString() : TQVString(callFileName.substr(0, split));
    CurrentDataServerName = server.empty() ? TQVString("Default") : server;
    if (NavigationForm != nullptr)
        NavigationForm->SetCaption(ServerUserCaption(CurrentDataServerName, CurrentUserName));

    if (!awaitPortalServers(*this)) {
        QV_LOG(QV_LOG_ERROR, "Call: Pralune dropped, no connection to the servers of " << callFileName);
        ::ShowServerMessage(MonitorIndexAtCursor(), 0,
                            "Der Aufruf vom Webportal konnte nicht ausgeführt werden: keine Verbindung zum Server.",
                            "Nachricht vom Webportal: \n" + callFileName);
        return;
    }

    struct ClearBusy {
        bool& flag;
        ~ClearBusy() { flag = false; }
    };
    try {
        if (NavigationForm != nullptr && NavigationForm->ElPageControl1 != nullptr)
            NavigationForm->ElPageControl1->SetActivePage(NavigationForm->_Page1);
        FetchClientSettingsOnce();
        PortalCallBusy = true;
        ClearBusy clear{PortalCallBusy};

        const TQVString path = BaseDir + "/" + callFileName;
        const TQVString accession = TrimCallValue(ReadCallAccessionNumber(path));
        const TQVString studyId = TrimCallValue(ReadCallStudyId(path));
        const TQVString userId = TrimCallValue(ReadCallUserId(path));
        const TQVString userName = TrimCallValue(ReadCallUserName(path));
        const TQVString listId = TrimCallValue(ReadCallListId(path));
        const TQVString listName = TrimCallValue(ReadCallListName(path));

        const TQVString details = "Accession Number\t" + accession + "\n" + "Study ID\t\t\t" + studyId + "\n" +
                                  "User ID\t\t\t" + userId + "\n" + "User Name\t\t" + userName + "\n" +
                                  "List ID\t\t\t" + listId + "\n" + "List Name\t\t" + listName + "\n";
        if (IODStatusForm != nullptr && IODStatusForm->isVisible())
            IODStatusForm->AddCallEntry("Aufruf: Pralune", details);
        QV_LOG(QV_LOG_INFO, "Call: Pralune (Accession Number:" << accession << ", Study ID:" << studyId
                                                             << ", User ID:" << userId << ", User Name:" << userName
                                                             << ", List ID:" << listId << ", List Name:" << listName
                                                             << ")");
        CalledAccessionNumber = accession;
        CalledStudyId = studyId;

        int32_t risUserId = -1;
        queryIODInternalRisUserID(risUserId, userName);
        CurrentUserName = AnsiLowerCase(userName);
        if (NavigationForm != nullptr)
            NavigationForm->SetCaption(ServerUserCaption(CurrentDataServerName, CurrentUserName));
        if (risUserId != CurrentRisUserID) {
            CurrentRisUserID = risUserId;
            SetCurrentUser(risUserId);
        }

        if (!studyId.empty())
            openCalledStudyFromPortal(*this, studyId, details);
        else if (!listName.empty() && !listId.empty())
            openCalledWorklist(*this, listId, listName);
    } catch (const QVException& e) {
        QV_LOG(QV_LOG_ERROR, "Add browser page exception: " << e.what());
    } catch (const std::exception& e) {
        QV_LOG(QV_LOG_ERROR, "Add browser page exception: " << e.what());
    } catch (...) {
        QV_LOG(QV_LOG_ERROR, "Add browser page exception");
    }
}

void TNEWDATAFORM::ReadStudyIndex(const TQVString& callFile)
{
    // Only an index the download thread put into the web folder: a command
    // from another process must not make this rewrite or delete other files.
    if (!InsideWebFolder(callFile)) {
        QV_LOG(QV_LOG_WARN, "Study index not read: " << callFile << " is not in the web folder " << BaseDir);
        return;
    }
    showPortalStatus(*this, "Lese Index Datei...");
    if (FilterStudyIndex(callFile) <= 0) {
        std::error_code error;
        std::filesystem::remove(std::string(callFile), error);
        AddDownloadPanelLine("");
        HideDownloadPanel();
        OpenDownloadedStudy(IndexFolder);
        return;
    }
    StartPortalDownloadThread()->QueueStudyIndex(callFile);
}

int32_t TNEWDATAFORM::FilterStudyIndex(const TQVString& path)
{
    std::vector<TQVString> lines;
    TDcmDownLoadThread::ReadIndexLines(path, lines);
    IndexFolder.clear();
    for (size_t i = lines.size(); i-- > 0;) {
        portalCallMessages(*this);
        const TQVString& line = lines[i];
        if (CompareTextNoCase(std::string_view(line).substr(0, 4), "http") != 0) {
            lines.erase(lines.begin() + static_cast<std::ptrdiff_t>(i));
            continue;
        }
        const TQVString name = ExtractLastPathPart(line);
        for (const TQVString& folder : WebPortalDirList) {
            std::error_code error;
            if (!name.empty() && std::filesystem::exists(std::string(folder + "/" + name), error)) {
                lines.erase(lines.begin() + static_cast<std::ptrdiff_t>(i));
                IndexFolder = folder;
                break;
            }
        }
    }
    // An index of report files only downloads nothing.
    bool images = false;
    for (size_t i = lines.size(); i-- > 0 && !images;) {
        const TQVString name = ExtractLastPathPart(lines[i]);
        const TQVString ending = AnsiLowerCase(name.size() >= 3 ? std::string_view(name).substr(name.size() - 3) : name);
        images = ending != "bdt" && ending != "rtf";
    }
    if (!images)
        lines.clear();
    TQVString text;
    for (const TQVString& line : lines)
        text += line + "\r\n";
    std::string error;
    if (WriteFileSafely(path, Utf8ToCp1252(text), 0600, error) != FileWriteEnd::Written)
        QV_LOG(QV_LOG_ERROR, "Study index not written: " << error);
    return static_cast<int32_t>(lines.size());
}

// The start-up sequence, second half: from the imaging defaults to the queued
// study calls.

#include "StartScreen.h"

#include "ControllerGlobals.h"
#include "GuardedCall.h"
#include "HubMessages.h"
#include "MenuBandButtons.h"
#include "QVConfigVariable.h"
#include "QVException.h"
#include "QVFindFile.h"
#include "QVIODServer.h"
#include "QVLanguage.h"
#include "QVLog.h"
#include "ScanListRows.h"
#include "SettingsGlobals.h"
#include "SidePanelTreeCalls.h"
#include "StartupGlobals.h"
#include "TApplication.h"
#include "TChangeCWForm.h"
#include "TElTree.h"
#include "TMonitorFormular.h"
#include "TNEWDATAFORM.h"
#include "TNavigationForm.h"
#include "TOpticalDriveData.h"
#include "TfrmScan.h"
#include "WindowPlacement.h"

#include <QLabel>

#include <exception>

namespace {

// A value of the NETWORK configuration; a value that is no number in range
// keeps the default.
int32_t readNetworkInt(const char* path, int32_t defaultValue)
{
    try {
        return QVConfigInt("NETWORK", QVTagAddress(TQVString(path), 0), defaultValue).get();
    } catch (const QVException& e) {
        QV_LOG(QV_LOG_ERROR, "NETWORK " << path << ": " << e.what() << "; " << defaultValue << " is used");
        return defaultValue;
    }
}

} // namespace

// 14. The menu bands, the imaging library's colours and the workstation name.
void TStartScreen::readImagingDefaults()
{
    NEWDATAFORM->SetHideTopMenu(HideTopMenu);
    raise();
    const TImagingEntries& entries = NEWDATAFORM->ImagingEntries;
    if (entries.P_ReadLUT != nullptr)
        entries.P_ReadLUT(1, "crtlutL.dat");
    else
        QV_LOG(QV_LOG_ERROR, ImagingLibraryName << " lacks P_ReadLUT");
    if (entries.P_SetDefaultColors != nullptr)
        entries.P_SetDefaultColors(colTextAnnotation, colAktiveScanline, colScanline);
    else
        QV_LOG(QV_LOG_ERROR, ImagingLibraryName << " lacks P_SetDefaultColors");
    WorkstationName = QVConfigString("REREV", QVTagAddress(TQVString("Name"), 0), "NoName").get();
    QV_LOG(QV_LOG_INFO, "Workstation name: " << WorkstationName);
}

// 15. The socket buffers of the ZAZ connections.
void TStartScreen::readNetworkBuffers()
{
    QV_LOG(QV_LOG_TRACE, "ZAZ TCP Settings: ");
    DataSendBuffer = readNetworkInt("DataSendBuffer", 32768);
    QV_LOG(QV_LOG_TRACE, "DataSendBuffer " << DataSendBuffer);
    DataReceiveBuffer = readNetworkInt("DataReceiveBuffer", 4194304);
    QV_LOG(QV_LOG_TRACE, "DataReceiveBuffer " << DataReceiveBuffer);
    DataSoftwareBuffer = readNetworkInt("DataSoftwareBuffer", 32768);
    QV_LOG(QV_LOG_TRACE, "DataSoftwareBuffer " << DataSoftwareBuffer);
    CtrlSendBuffer = readNetworkInt("CtrlSendBuffer", 32768);
    QV_LOG(QV_LOG_TRACE, "CtrlSendBuffer " << CtrlSendBuffer);
    CtrlReceiveBuffer = readNetworkInt("CtrlReceiveBuffer", 32768);
    QV_LOG(QV_LOG_TRACE, "CtrlReceiveBuffer " << CtrlReceiveBuffer);
    CtrlSoftwareBuffer = readNetworkInt("CtrlSoftwareBuffer", 32768);
    QV_LOG(QV_LOG_TRACE, "CtrlSoftwareBuffer " << CtrlSoftwareBuffer);
    KeepAlive = QVConfigBool("NETWORK", QVTagAddress(TQVString("KeepAlive"), 0), true).get();
    QV_LOG(QV_LOG_TRACE, "KeepAlive " << (KeepAlive ? 1 : 0));
}

// 18 and 19. Removable drives and the configured scan folders.
void TStartScreen::scanDrivesAndFolders()
{
    status("Suche nach CD Laufwerken...");
    if (EnableDevScan && frmScan != nullptr) {
        try {
            frmScan->CheckDiscsAndDrives();
        } catch (...) {
        }
    }
    const std::pair<const TQVString*, const TQVString*> folders[] = {
        {&DirectoryScan, &DirectoryScanName},   {&DirectoryScan2, &DirectoryScan2Name},
        {&DirectoryScan3, &DirectoryScan3Name}, {&DirectoryScan4, &DirectoryScan4Name},
        {&DirectoryScan5, &DirectoryScan5Name},
    };
    for (const auto& [path, caption] : folders) {
        if (path->empty() || NavigationForm == nullptr)
            continue;
        try {
            NavigationForm->AddDirectoryTab(*path, *caption);
        } catch (...) {
        }
    }
}

// 20. The start screen closes; the server "Default".
void TStartScreen::closeAndRegisterDefaultServer()
{
    status("Initialisierung abgesschlossen...");
    APP_STATUS->hide();
    processMessages();
    Application->Restore();
    Hide();
    Close();

    // Lives until the process ends, as every server record does.
    auto* server = new QVIODServer;
    server->name = "Default";
    server->host = IODServer;
    server->controlPort = IODControlPort;
    server->dataPort = IODDataPort;
    AddIODServer(server);
    CurrentDataServerName = "Default";

    if (DiscMode || NoDatabase) {
        // The connections exist, so that series can be loaded through them,
        // but they are not started.
        const std::vector<QVIODServer*> servers = ListIODServers();
        if (!servers.empty()) {
            QVIODServer* first = servers.front();
            first->controlConnection =
                std::make_shared<QVControlConnection>(first->host, first->controlPort, &first->reconnect);
            first->dataConnection =
                std::make_shared<QVDataConnection>(first->host, first->dataPort, &first->reconnect,
                                                   first->controlConnection);
            first->reconnect = false;
        }
    }
    NEWDATAFORM->FetchServerSettings();

    if (MenuBands[0] != nullptr && UseDatabase) {
        SpeedButton81Click(MenuBands[0]);
        processMessages();
    }
}

// 21. Without the database: the local presets and server settings, then the
// downloaded folders (or, on a disc, the disc's folders).
void TStartScreen::openWebPortalOrDisc()
{
    if (ChangeCWForm != nullptr)
        ChangeCWForm->LoadLocalPresets();
    NEWDATAFORM->ReadClientSettings();

    if (!DiscMode) {
        if (NavigationForm != nullptr) {
            // A size chosen for a large text can exceed a small monitor; the
            // window then takes the monitor less the band's edge.
            PlaceOnMonitorFrame(NavigationForm, 0);
            NavigationForm->Show();
            processMessages();
            NavigationForm->SetCaption(TextTable != nullptr ? TextTable->GetText(988) : TQVString());
        }
        DownloadFoldersLoaded = false;
        try {
            ReloadDownloadFolders();
        } catch (...) {
        }
        DownloadFoldersLoaded = true;
        if (NavigationForm != nullptr)
            NavigationForm->SetCaption("Downloads");
        return;
    }

    // The parent of the program folder: the disc's root when the program lies
    // one level below it.
    TQVString parent = ProgramFolder;
    while (parent.size() > 1 && parent.back() == '/')
        parent.pop_back();
    const size_t slash = parent.rfind('/');
    parent = slash == std::string::npos ? TQVString("/") : TQVString(parent.substr(0, slash + 1));
    ScanDiscFolders(parent);
    ItemOpening = true;
    try {
        if (TElTreeItem* item = SelectFirstPatientTreeItem(0))
            NEWDATAFORM->ImageLoadHandler(item, nullptr, true);
    } catch (...) {
    }
    ItemOpening = false;
}

bool TStartScreen::ReloadDownloadFolders()
{
    QVFindFile find;
    for (bool found = find.find(TQVFilename(BaseDir + "/*.*")); found; found = find.next()) {
        const TQVString name = find.getName();
        if (name == "." || name == ".." || !find.isDirectory())
            continue;
        PostCommandText("zuvor:\\\\PATH:" + BaseDir + "/" + name);
        processMessages();
    }
    return true;
}

void TStartScreen::ScanDiscFolders(const TQVString& folder)
{
    TQVString base = folder;
    if (base.empty() || base.back() != '/')
        base += "/";
    // The disc's studies are listed in the first monitor's patient tree, the
    // only monitor disc mode uses; the start then opens the first of them.
    TElTree* tree = PatientTree(0);
    if (tree == nullptr) {
        QV_LOG(QV_LOG_ERROR, "ScanDiscFolders: no patient tree to list the studies of " << base << " in");
        return;
    }
    // The program's own folder on the disc holds the viewer, not a medium.
    const TQVString programFolder = FolderWithoutSeparator(ProgramFolder);
    QVFindFile find;
    for (bool found = find.find(TQVFilename(base + "*.*")); found; found = find.next()) {
        const TQVString name = find.getName();
        if (name == "." || name == ".." || !find.isDirectory() || frmScan == nullptr)
            continue;
        const TQVString subFolder = base + name;
        if (FolderWithoutSeparator(subFolder) == programFolder)
            continue;
        QVFindFile index;
        const bool hasIndex = index.find(TQVFilename(subFolder + "/content.inv"));
        TQVString lowered = name;
        lowered.toLower();
        if (!hasIndex && lowered == "dcmview")
            continue;
        auto drive = std::make_unique<TOpticalDriveData>(subFolder);
        drive->Tree = tree;
        try {
            if (hasIndex)
                frmScan->ReadContentInv(drive.get(), subFolder);
            else
                frmScan->ScanFolder(drive.get(), subFolder, 0);
        } catch (const std::exception& e) {
            QV_LOG(QV_LOG_ERROR, "ScanDiscFolders: " << subFolder << " not read: " << e.what());
        } catch (...) {
            // One unreadable medium must not keep the others from the list.
            QV_LOG(QV_LOG_ERROR, "ScanDiscFolders: " << subFolder << " not read");
        }
        tree->Items().BeginUpdate();
        try {
            frmScan->InsertScanResults(drive.get());
        } catch (const std::exception& e) {
            QV_LOG(QV_LOG_ERROR, "ScanDiscFolders: studies of " << subFolder << " not listed: " << e.what());
        } catch (...) {
            // The studies listed so far stay; the next medium is read.
            QV_LOG(QV_LOG_ERROR, "ScanDiscFolders: studies of " << subFolder << " not listed");
        }
        tree->Items().EndUpdate();
        m_discDrives.push_back(std::move(drive));
    }
}

// 22. The command line (or, on a disc, the navigator's disc tool).
void TStartScreen::runCommandLineOrDiscTool()
{
    if (DiscMode) {
        if (NavigationForm != nullptr)
            NavigationForm->ExecuteTool(1540);
        return;
    }
    try {
        HandleCommandLine();
    } catch (...) {
        QV_LOG(QV_LOG_ERROR, "Unknown exception in HandleParameter");
    }
}

// 23. The study calls that arrived during the start; each is opened on its
// own, so that one that fails neither stops the others nor keeps later calls
// from being opened at once.
void TStartScreen::workOffStudyCalls()
{
    static const GuardTexts texts{"Startup download exception: ", "Startup download exception: ",
                                  "Startup download exception"};
    while (!TextCommandQueue.empty() && !StopFlag) {
        processMessages();
        if (TextCommandQueue.empty() || StopFlag)
            break;
        const TQVString call = TextCommandQueue.front();
        TextCommandQueue.pop_front();
        GuardedCall(texts, [&] { NEWDATAFORM->Calls.DownloadStudyIndex(call); });
    }
    TextQueueReady = true;
}

// The update check over the "DEFAULT" server: its release manifests fetched
// over the server connections after its version answer, one row of the
// versions window each, compared with the installed manifest by creation
// time; a newer one is announced (or asked about) and installed.

#include "ServerUpdate.h"

#include "ControllerGlobals.h"
#include "GlobalMemory.h"
#include "QVIODServer.h"
#include "QVLog.h"
#include "QVSystemTool_Win32.h"
#include "QVTagAddress.h"
#include "QVTextHelpers.h"
#include "QVXMLDataset.h"
#include "ScanListRows.h"
#include "ServerGlobals.h"
#include "StartupGlobals.h"
#include "TApplication.h"
#include "TElTree.h"
#include "TNEWDATAFORM.h"
#include "TQVGuard.h"
#include "TVersions.h"
#include "UpdateCheck.h"

#include <atomic>
#include <cstring>
#include <exception>
#include <memory>
#include <vector>

TQVString LocalVersionStamp;
bool UpdateAvailable = false;

namespace
{

constexpr int32_t VersionToolNumber = 910;

bool hasBothConnections(const QVIODServer* server)
{
    return server != nullptr && server->controlConnection != nullptr && server->dataConnection != nullptr;
}

TQVString manifestValue(QVXMLDataset& manifest, const char* path)
{
    return manifest.getElementValue(QVTagAddress(TQVString(path), 0));
}

// The stamp of an installed manifest that cannot be read: older than any
// release.
constexpr const char* UnknownVersionStamp = "01.01.1900 12:00:00";

// Whether the data connection's receive loop has failed: a lost connection
// brings no more files, and the supervisor that would replace it may be the
// very caller waiting for one.
bool connectionLost(QVDataConnection& data)
{
    const std::atomic<bool>* lost = data.reconnectFlag();
    return data.hasFailed() || (lost != nullptr && lost->load());
}

// The ids of the server's releases as they stand: the data connection's
// thread may append to the list while the comparison walks it.
std::vector<TQVString> versionIds()
{
    CreateServerGlobals();
    TQVGuard<IQVCriticalSection> guard(ServerDataLock.get(), false, true);
    return ServerVersionList;
}

} // namespace

void TNEWDATAFORM::UpdateTimerTimer()
{
    UpdateTimer->SetEnabled(false);
    // A version answer that comes while a comparison (or the installation
    // after it) waits for the server runs its own comparison afterwards,
    // not inside the running one.
    static bool running = false;
    if (running) {
        UpdateTimer->SetEnabled(true);
        return;
    }
    running = true;
    struct Done {
        ~Done() { running = false; }
    } done;
    CompareServerVersions();
    if (!UpdateAvailable)
        return;
    if (ConfirmUpdate()) {
        if (Versions != nullptr)
            Versions->InstallVersion(Versions->ElTree2->Items().RootItem(0));
    } else if (Calls.ExecuteTool) {
        Calls.ExecuteTool(VersionToolNumber);
    }
}

void TNEWDATAFORM::CompareServerVersions()
{
    try {
        const TQVString programDir = GetProgramDir();
        TQVString text;
        const TQVString path = programDir + FindNameNoCase(programDir, "KV_Version.xml");
        if (!QVSystemToolHolder::Instance().readFile(path, text) || text.empty()) {
            // Nothing to parse: every release on the server counts as newer.
            QV_LOG(QV_LOG_INFO, "No installed manifest " << path << "; every server release counts as newer");
            LocalVersionStamp = UnknownVersionStamp;
        } else {
            QVXMLDataset installed;
            installed.memoryParse(text, "");
            LocalVersionStamp =
                manifestValue(installed, "CREATED/DATE") + " " + manifestValue(installed, "CREATED/TIME");
        }
    } catch (...) {
        LocalVersionStamp = UnknownVersionStamp;
    }

    QVIODServer* server = GetIODServer("DEFAULT", "");
    if (!hasBothConnections(server))
        return;
    UpdateAvailable = false;
    const std::vector<TQVString> ids = versionIds();
    const IODServerConnections pair = GetIODServerConnections(server);
    for (const TQVString& id : ids)
        pair.control->addFile(id);
    if (Versions == nullptr)
        return;
    TElTreeItems& rows = Versions->ElTree2->Items();
    rows.BeginUpdate();
    for (const TQVString& id : ids)
        AddVersionRow(id);
    rows.EndUpdate();
    Versions->ElTree2->Sort(false);
}

void TNEWDATAFORM::AddVersionRow(const TQVString& id)
{
    QVIODServer* server = GetIODServer("DEFAULT", "");
    if (!hasBothConnections(server))
        return;
    std::shared_ptr<QVDataConnection> data;
    while (true) {
        if (StopFlag.load())
            return;
        data = GetIODServerConnections(server).data;
        if (data == nullptr)
            return;
        if (data->getFile(id, false) != nullptr)
            break;
        if (connectionLost(*data)) {
            QV_LOG(QV_LOG_WARN, "Release manifest " << id << " did not come from the server: the connection was lost");
            return;
        }
        data.reset();
        if (ResultEvent == nullptr || ResultEvent->wait(100) != WAIT_OBJECT_0) {
            if (ProcessMessagesCall)
                ProcessMessagesCall();
            else if (Application != nullptr)
                Application->ProcessMessages();
        }
    }
    std::string text;
    {
        const TakenFile block(data->getFile(id, true));
        if (block.get() == nullptr || FileNotComing(block.get()))
            return;
        // The manifest is the whole block; a copy one byte longer ends it,
        // so its last byte (often the closing ">") stays.
        text.assign(GlobalSize(block.get()), '\0');
        if (const void* bytes = GlobalLock(block.get())) {
            std::memcpy(text.data(), bytes, text.size());
            GlobalUnlock(block.get());
        }
    }
    text.resize(std::strlen(text.c_str()));

    // An empty answer is no document: its row has empty texts, as a broken
    // one's, without a parse that can only fail.
    auto manifest = std::make_unique<QVXMLDataset>();
    if (text.empty())
        QV_LOG(QV_LOG_WARN, "Release manifest " << id << " is empty");
    else
        manifest->memoryParse(text, "");
    const TQVString date = manifestValue(*manifest, "CREATED/DATE");
    const TQVString time = manifestValue(*manifest, "CREATED/TIME");
    const TQVString stampDate = LocalVersionStamp.substr(0, std::min<size_t>(LocalVersionStamp.size(), 10));
    const TQVString stampTime =
        LocalVersionStamp.size() > 11 ? TQVString(LocalVersionStamp.substr(11, 8)) : TQVString();
    const bool newer = CompareTextNoCase(CreationKey(date, time), CreationKey(stampDate, stampTime)) > 0;
    if (newer)
        UpdateAvailable = true;
    const TQVString version = manifestValue(*manifest, "VERSION/DEVODIR");
    const TQVString changes = manifestValue(*manifest, "CHANGES");
    if (Versions != nullptr)
        Versions->AddVersionRow(date + " " + time, version, changes, id, newer, std::move(manifest));
}

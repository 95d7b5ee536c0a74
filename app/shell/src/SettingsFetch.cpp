#include "SettingsFetch.h"

#include "ConnectionLogCalls.h"
#include "ControllerGlobals.h"
#include "FileBytes.h"
#include "MenuBandRefreshCalls.h"
#include "OverlayLayoutCalls.h"
#include "QVIODServer.h"
#include "ServerGlobals.h"
#include "ServerSettingsQueryCalls.h"
#include "SettingsGlobals.h"
#include "SettingsServerFile.h"
#include "TNEWDATAFORM.h"
#include "ToolTreeCalls.h"

#include "GlobalMemory.h"
#include "QVEnvironment.h"
#include "QVLog.h"
#include "TApplication.h"

#include <array>
#include <cerrno>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <memory>
#include <thread>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

struct ServerFile
{
    const char* name;
    const char* statusLine;
};

constexpr std::array<ServerFile, 4> ServerFiles{{
    {"RAZUzoruv.ini", "Client Einstellungen ..."},
    {"IODOverlay.ini", "Overlay Einstellungen ..."},
    {"IODHL7Template.ini", "Templates ..."},
    {"IODReportedHL7Template.ini", "Templates 2 ..."},
}};

// Writes the block byte for byte into a new file beside the target, then puts
// it in the target's place in one step, so the old copy stays whole until the
// new one is complete.
bool ReplaceWithBlock(const TQVString& target, HGLOBAL block)
{
    TQVString temporary = target + ".XXXXXX";
    const int fd = ::mkstemp(temporary.data());
    if (fd < 0) {
        QV_LOG(QV_LOG_ERROR, "Cannot create " << temporary << ": " << std::strerror(errno));
        return false;
    }
    const size_t size = GlobalSize(block);
    const char* data = static_cast<const char*>(GlobalLock(block));
    bool ok = data != nullptr || size == 0;
    if (ok)
        ok = WriteAllBytes(fd, data, size);
    const int writeError = errno;
    if (data != nullptr)
        GlobalUnlock(block);
    ok = ok && ::fchmod(fd, 0644) == 0 && ::fsync(fd) == 0;
    if (::close(fd) != 0)
        ok = false;
    if (ok && ::rename(temporary.c_str(), target.c_str()) == 0)
        return true;
    QV_LOG(QV_LOG_ERROR, "Cannot write " << target << ": " << std::strerror(ok ? errno : writeError));
    ::unlink(temporary.c_str());
    return false;
}

void WaitForResult()
{
    if (ResultEvent != nullptr)
        ResultEvent->wait(100);
    else
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
}

// Fetches one file from the record's data connection as it stands each turn:
// the connection supervisor may replace the pair while the GUI waits here,
// and the new connection then answers the request the old one took over. A
// record without a data connection ends the file as not come. False when
// StopFlag ended the wait or the connection was lost. `delivered` tells
// whether the server's copy came at all.
bool FetchFile(const ServerFile& file, QVIODServer& server, const SettingsFetchCalls& calls, bool& readClientSettings,
               bool& delivered)
{
    while (!StopFlag.load()) {
        // Held for the call, so a replacement cannot free it under the call.
        std::shared_ptr<QVDataConnection> data = server.dataConnection;
        if (data == nullptr) {
            QV_LOG(QV_LOG_DEBUG, file.name << " did not come from the server; the local copy stays");
            return true;
        }
        if (data->getFile(file.name, false) == nullptr) {
            // A lost connection answers nothing more, and the supervisor that
            // would replace it may be the very caller waiting here (a check
            // that connected and switched the user): the fetch ends, and the
            // local copies stay.
            const std::atomic<bool>* lost = data->reconnectFlag();
            if (data->hasFailed() || (lost != nullptr && lost->load())) {
                QV_LOG(QV_LOG_WARN, file.name << " did not come from the server: the connection was lost; the "
                                                 "local copy stays");
                return false;
            }
            // Not held while the messages run: a replaced one goes at once.
            data.reset();
            WaitForResult();
            if (calls.ProcessMessages)
                calls.ProcessMessages();
            continue;
        }
        const TakenFile block(data->getFile(file.name, true));
        if (block.get() == nullptr)
            continue;
        if (FileNotComing(block.get())) {
            QV_LOG(QV_LOG_DEBUG, file.name << " did not come from the server; the local copy stays");
            return true;
        }
        delivered = true;
        const TQVString path = GetConfigDir() + file.name;
        if (!ReplaceWithBlock(path, block.get())) {
            // A home that cannot take the server's layouts keeps the texts
            // of the local copy, or of the program's where it has none.
            if (&file == &ServerFiles[1] && calls.ReadOverlayLayouts)
                calls.ReadOverlayLayouts(path);
            return true;
        }
        if (calls.AddConnectionLog)
            calls.AddConnectionLog(file.statusLine);
        if (&file == &ServerFiles[0] && calls.ReadClientSettings) {
            calls.ReadClientSettings();
            readClientSettings = true;
        } else if (&file == &ServerFiles[1] && calls.ReadOverlayLayouts)
            calls.ReadOverlayLayouts(path);
        return true;
    }
    return false;
}

} // namespace

SettingsFetchCalls::SettingsFetchCalls()
    : GetIODServer(::GetIODServer),
      ReadClientSettings([] { ReadClientSettingsFile(ClientSettingsCalls()); }),
      ReadOverlayLayouts(::ReadOverlayLayouts),
      AddConnectionLog(::AddConnectionLog),
      ProcessMessages([] {
          if (Application != nullptr)
              Application->ProcessMessages();
      }),
      RefreshMenuBand([](int32_t monitor) {
          if (monitor >= 0 && static_cast<size_t>(monitor) < MenuBands.size())
              RefreshMenuBandSections(MenuBands[static_cast<size_t>(monitor)]);
      }),
      RefillToolTrees(::RefillNavigationToolTrees),
      QueryOtherServers(::queryIODOtherServers),
      LoadTestImages([] {
          if (NEWDATAFORM != nullptr)
              NEWDATAFORM->LoadTestImages();
      })
{
}

void FetchServerSettingsFiles(const SettingsFetchCalls& calls)
{
    QVIODServer* server = calls.GetIODServer ? calls.GetIODServer("DEFAULT", "") : nullptr;
    if (server == nullptr || server->controlConnection == nullptr || server->dataConnection == nullptr)
        return;
    if (NoDatabase) {
        if (calls.ReadOverlayLayouts)
            calls.ReadOverlayLayouts(GetConfigDir() + "IODOverlay.ini");
        return;
    }

    bool overlayDelivered = false;
    // A server need not hold the site's settings files (the bundled test
    // server holds none): one line names those it did not serve.
    TQVString notServed;
    for (const ServerFile& file : ServerFiles) {
        bool readClientSettings = false;
        bool delivered = false;
        const bool goOn = FetchFile(file, *server, calls, readClientSettings, delivered);
        if (goOn && !delivered)
            notServed += TQVString(notServed.empty() ? "" : ", ") + file.name;
        // A process that has not read its client settings yet would go on
        // with the compiled-in starting values (a header read size of 0 cuts
        // every fetched image short): without the server's copy, the local
        // copy, or the file's defaults where it is missing, is read instead.
        if (&file == &ServerFiles[0] && !readClientSettings && !ClientSettingsRead && !StopFlag.load() &&
            calls.ReadClientSettings) {
            QV_LOG(QV_LOG_DEBUG, "The client settings are read from the local " << file.name);
            calls.ReadClientSettings();
        }
        if (&file == &ServerFiles[1])
            overlayDelivered = delivered;
        if (!goOn)
            break;
    }
    if (!notServed.empty())
        QV_LOG(QV_LOG_INFO,
               "Settings files the image server does not hold, the local copies are used: " << notServed);
    // The local overlay layouts stay when the server's copy did not come:
    // they are read, or no series would show its text overlay.
    if (!overlayDelivered && !StopFlag.load() && calls.ReadOverlayLayouts) {
        QV_LOG(QV_LOG_DEBUG, "The text-overlay layouts are read from the local " << ServerFiles[1].name);
        calls.ReadOverlayLayouts(GetConfigDir() + ServerFiles[1].name);
    }

    for (int32_t monitor = 0; monitor < MonitorCount; ++monitor) {
        if (calls.RefreshMenuBand)
            calls.RefreshMenuBand(monitor);
    }
    if (calls.RefillToolTrees)
        calls.RefillToolTrees();
    if (calls.QueryOtherServers)
        calls.QueryOtherServers();
    if (AutoLoadTestImages && calls.LoadTestImages)
        calls.LoadTestImages();
}

/*
 * Keeps the process-wide table of server records, keyed by lower-cased name, and guards the table
 * and the records' connection pairs with one mutex. Records are handed out as plain pointers, so
 * an entry dropped by name moves its record to a side list rather than freeing it. Work that could
 * run foreign code, namely releasing a replaced connection or posting to the controller form,
 * waits until the lock is let go.
 */
#include "QVIODServer.h"

#include "ControllerGlobals.h"
#include "HubMessages.h"
#include "WinWindows.h"

#include <map>
#include <mutex>
#include <vector>

namespace {

struct ServerTable {
    std::mutex lock;
    std::map<TQVString, QVIODServer*> entries;
    // Records taken out of the table: the threads of their connections may
    // still reach them, so they live on until the process ends, as every
    // record does.
    std::vector<QVIODServer*> removed;
};

// Lives until the process ends, as the records do.
ServerTable& table()
{
    // Allocated and not deleted, so no static destructor takes the table away while a connection
    // thread could still lock it at exit.
    static ServerTable* t = new ServerTable;
    return *t;
}

TQVString lowered(const TQVString& name)
{
    TQVString key = name;
    key.toLower();
    return key;
}

// The caller holds the table's lock, so that several lookups, as in GetIODServer, see one and the
// same state.
QVIODServer* findServer(ServerTable& t, const TQVString& name)
{
    auto it = t.entries.find(lowered(name));
    return it == t.entries.end() ? nullptr : it->second;
}

} // namespace

bool FileNotComing(HGLOBAL answer)
{
    const intptr_t value = reinterpret_cast<intptr_t>(answer);
    return value == -1 || value == -4;
}

// Reads the pair without the table's lock, so it belongs on the GUI thread, the one that replaces
// the pair.
bool QVIODServer::bothConnected() const
{
    return controlConnection != nullptr && dataConnection != nullptr && controlConnection->isConnected()
        && dataConnection->isConnected();
}

TQVString CurrentDataServerName = "Default";

void AddIODServer(QVIODServer* server)
{
    if (server == nullptr)
        return;
    ServerTable& t = table();
    std::lock_guard<std::mutex> guard(t.lock);
    t.entries[lowered(server->name)] = server;
}

void RemoveIODServer(const TQVString& name)
{
    ServerTable& t = table();
    std::lock_guard<std::mutex> guard(t.lock);
    auto it = t.entries.find(lowered(name));
    if (it == t.entries.end())
        return;
    t.removed.push_back(it->second);
    t.entries.erase(it);
}

IODServerConnections GetIODServerConnections(const QVIODServer* server)
{
    if (server == nullptr)
        return {};
    ServerTable& t = table();
    std::lock_guard<std::mutex> guard(t.lock);
    return {server->controlConnection, server->dataConnection};
}

void SetIODServerConnections(QVIODServer* server, std::shared_ptr<QVControlConnection> control,
                             std::shared_ptr<QVDataConnection> data)
{
    if (server == nullptr)
        return;
    ServerTable& t = table();
    {
        std::lock_guard<std::mutex> guard(t.lock);
        // The swap moves the old pair into the parameters, which outlive the guard's block; a
        // plain assignment could destroy the old objects under the lock.
        server->controlConnection.swap(control);
        server->dataConnection.swap(data);
    }
    // control and data now hold the old pair, released here.
}

std::vector<QVIODServer*> ListIODServers()
{
    ServerTable& t = table();
    std::lock_guard<std::mutex> guard(t.lock);
    std::vector<QVIODServer*> servers;
    for (const auto& [key, server] : t.entries)
        servers.push_back(server);
    return servers;
}

QVIODServer* GetIODServer(const TQVString& kind, const TQVString& name)
{
    ServerTable& t = table();
    bool askReconnect = false;
    QVIODServer* server = nullptr;
    {
        std::lock_guard<std::mutex> guard(t.lock);
        if (kind == "DATA" && !name.empty()) {
            server = findServer(t, name);
        } else if (kind == "DATA") {
            server = findServer(t, CurrentDataServerName);
            if (server == nullptr) {
                server = findServer(t, "default");
            } else if (server->reconnect) {
                // The "default" entry stands in only for a missing current server, not for one
                // that waits for reconnection.
                askReconnect = true;
                server = nullptr;
            }
        } else {
            server = findServer(t, "default");
        }
    }
    if (askReconnect && DataFormHandle != nullptr)
        PostMessageA(DataFormHandle, WM_KV_CONNECTION_LOST, 0, 0);
    return server;
}

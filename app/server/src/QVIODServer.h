#pragma once
// The record of one ZAZ server with its two connections, and the
// process-wide table of records.
//
// The record holds its connections by shared pointer: whoever works with one
// (a query collecting its answer, a file fetch) keeps it alive while the
// connection supervisor replaces the record's pair. The data connection holds
// its control connection the same way.
//
// Records live until the process ends: the table holds plain pointers and
// dropping an entry leaves the record alone. Only the GUI thread changes the
// table; lookups may come from any thread.

#include "GlobalMemory.h"
#include "IQVThread.h"
#include "QVControlConnection.h"
#include "QVDataConnection.h"
#include "TQVString.h"

#include <atomic>
#include <cstdint>
#include <memory>
#include <vector>

// Whether a getFile answer says that the file will not come (-1 or -4).
bool FileNotComing(HGLOBAL answer);

// A getFile answer taken from a data connection (take set), freed when it
// goes; null and the markers are left alone.
class TakenFile
{
public:
    explicit TakenFile(HGLOBAL block) : m_block(block) {}
    ~TakenFile()
    {
        if (!IsGlobalMarker(m_block))
            GlobalFree(m_block);
    }
    TakenFile(const TakenFile&) = delete;
    TakenFile& operator=(const TakenFile&) = delete;

    HGLOBAL get() const { return m_block; }

private:
    HGLOBAL m_block;
};

// One ZAZ server.
struct QVIODServer
{
    std::shared_ptr<QVControlConnection> controlConnection;
    std::shared_ptr<QVDataConnection> dataConnection;
    // The threads that run them; only the GUI thread touches these.
    std::unique_ptr<IQVThread> controlThread;
    std::unique_ptr<IQVThread> dataThread;
    TQVString name;
    TQVString host;
    int32_t controlPort = 0;
    int32_t dataPort = 0;
    // The server has to be (re)connected; the connection threads set it.
    std::atomic<bool> reconnect{true};
    // Per-server patient-matching flags of its RAZUzoruv.ini section.
    bool findSameFamilyName = false;
    bool findSameGivenName = false;
    bool findSameMiddleName = false;
    bool findSameNamePrefix = false;
    bool findSameNameSuffix = false;
    bool findSameBirthDate = false;
    bool findSameSex = false;
    bool findSamePatientId = false;
    // The record came from an RAZUzoruv.ini server section.
    bool configured = false;

    // Both connections exist and report connected.
    bool bothConnected() const;
};

// The name of the server that answers "DATA" lookups without a name; "Default"
// until something else is chosen. GUI thread only.
extern TQVString CurrentDataServerName;

// Puts a record into the table under its lower-cased name (an entry of that
// name is replaced; its record stays allocated). A null record does nothing.
void AddIODServer(QVIODServer* server);

// Drops the table's entry of that name (any case); the record stays allocated
// (and reachable) until the process ends.
void RemoveIODServer(const TQVString& name);

// A record's two connections as they stand, copied under the table's lock:
// what threads other than the GUI thread read of a record (the call-in
// bridge), while the connection supervisor may be replacing the pair.
struct IODServerConnections
{
    std::shared_ptr<QVControlConnection> control;
    std::shared_ptr<QVDataConnection> data;
};
IODServerConnections GetIODServerConnections(const QVIODServer* server);

// Sets a record's two connections under the table's lock (GUI thread only,
// which may then read them without it). The old objects are released after
// the lock is let go, so a last owner's destructor never runs under it.
void SetIODServerConnections(QVIODServer* server, std::shared_ptr<QVControlConnection> control,
                             std::shared_ptr<QVDataConnection> data);

// The records in the table, in ascending order of their lower-cased names.
std::vector<QVIODServer*> ListIODServers();

// The server for a kind:
// - "DATA" with a name: the entry of that name;
// - "DATA" without a name: the entry of CurrentDataServerName, except that a
//   record waiting for reconnection gives null (and asks the controller form
//   to reconnect with WM_KV_CONNECTION_LOST); without such an entry, the
//   entry "default";
// - "DEFAULT" or any other kind: the entry "default", whatever its state.
// Kinds compare exactly, names without regard to case. Null when there is no
// such entry.
QVIODServer* GetIODServer(const TQVString& kind, const TQVString& name);

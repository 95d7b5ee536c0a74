#pragma once
// The record of one ZAZ server, its two connections as the rest of the program
// sees them, and the process-wide table of records.
//
// The connections come with the server connections; what is declared here is
// the part other units rely on already: whether a connection is up, asking the
// control connection for a file and taking the file from the data connection
// once it has arrived. Their operations are virtual, so a test can put a fake
// server of its own into the table.
//
// Records live until the process ends: the table holds plain pointers and
// dropping an entry leaves the record alone. Only the GUI thread changes the
// table; lookups may come from any thread.

#include "GlobalMemory.h"
#include "TQVString.h"

#include <cstdint>
#include <vector>

class IQVThread;

// The sending side of one server.
class QVControlConnection
{
public:
    QVControlConnection() = default;
    // A connection to the host's control port that is made but not started;
    // `reconnect` is the server record's flag (it must outlive the connection).
    QVControlConnection(const TQVString& host, int32_t port, bool* reconnect);
    virtual ~QVControlConnection() = default;
    QVControlConnection(const QVControlConnection&) = delete;
    QVControlConnection& operator=(const QVControlConnection&) = delete;

    // True while the connection is established.
    virtual bool isConnected();
    // Queues a request for the file and wakes the connection's thread; nothing
    // for an empty id or one already pending or queued.
    virtual void addFile(const TQVString& fileId);
    // Queues an SQL statement for the server; its result is not awaited.
    virtual void addSQLStatement(const TQVString& statement);

    const TQVString& host() const { return m_host; }
    int32_t port() const { return m_port; }
    bool* reconnectFlag() const { return m_reconnect; }

private:
    TQVString m_host;
    int32_t m_port = 0;
    bool* m_reconnect = nullptr;
};

// The receiving side of one server.
class QVDataConnection
{
public:
    QVDataConnection() = default;
    // A connection to the host's data port that is made but not started; it
    // asks for files through `control`. `reconnect` is the server record's
    // flag; both must outlive the connection.
    QVDataConnection(const TQVString& host, int32_t port, bool* reconnect, QVControlConnection* control);
    virtual ~QVDataConnection() = default;
    QVDataConnection(const QVDataConnection&) = delete;
    QVDataConnection& operator=(const QVDataConnection&) = delete;

    // True while the connection is established.
    virtual bool isConnected();
    // The file received under the id:
    // - null while it has not arrived (the request is then queued again);
    // - the markers -1 or -4 (see FileNotComing) when no file will come;
    // - otherwise a global memory block whose whole size is the file. With
    //   `take` the block then belongs to the caller, who frees it.
    // The result event (ResultEvent, ServerGlobals.h) is set after each result.
    virtual HGLOBAL getFile(const TQVString& fileId, bool take);

    const TQVString& host() const { return m_host; }
    int32_t port() const { return m_port; }
    bool* reconnectFlag() const { return m_reconnect; }
    QVControlConnection* controlConnection() const { return m_control; }

private:
    TQVString m_host;
    int32_t m_port = 0;
    bool* m_reconnect = nullptr;
    QVControlConnection* m_control = nullptr;
};

// Whether a getFile answer says that the file will not come (-1 or -4).
bool FileNotComing(HGLOBAL answer);

// One ZAZ server.
struct QVIODServer
{
    QVControlConnection* controlConnection = nullptr;
    QVDataConnection* dataConnection = nullptr;
    IQVThread* controlThread = nullptr;
    IQVThread* dataThread = nullptr;
    TQVString name;
    TQVString host;
    int32_t controlPort = 0;
    int32_t dataPort = 0;
    // The server has to be (re)connected.
    bool reconnect = true;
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

// Drops the table's entry of that name (any case); the record stays allocated.
void RemoveIODServer(const TQVString& name);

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

#pragma once
// What we send to an image server goes out here, from a thread of its own
// that owns the control port. After introducing the client it keeps emptying
// the queues; any thread may add to them (under the lock) and wake it. It
// never waits for replies: those come in on the data connection.
//
// An item leaves its queue only after its frame went out without error, so a
// connection that fails keeps what it had not sent, and its replacement takes
// it over (takeOverQueues). Operations callers use are virtual, so a test can
// put a fake connection into the server table.

#include "BQVRunnable.h"
#include "ConnectFailure.h"
#include "IQVCriticalSection.h"
#include "TQVString.h"
#include "WinEvent.h"

#include <atomic>
#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <mutex>

class IQVDataset;
class IQVIODClassHandler;
class IQVSocket;
class QVIODResultData;
class QVSocketStream;

class QVControlConnection : public BQVRunnable
{
public:
    QVControlConnection();
    // A connection to the host's control port that is made but not started;
    // `reconnect` is the server record's flag (it must outlive the connection).
    QVControlConnection(const TQVString& host, int32_t port, std::atomic<bool>* reconnect);
    ~QVControlConnection() override;

    // Set when the handshake succeeded; cleared when a pass fails.
    virtual bool isConnected();
    // Set when connecting failed.
    virtual bool hasFailed();

    // Queues a copy of a DICOM query (class 3) or report query (class 21) once
    // the query slot (QuerySlotEvent) is free; waits for it in steps of 100 ms
    // with the GUI's messages processed, and gives up, slot untouched, when the
    // program stops. A dataset that is not DICOM queues nothing and gives the
    // slot back.
    virtual void addQuery(IQVDataset* query);
    virtual void addReportQuery(IQVDataset* query);
    // Queues an SQL statement for the server; its result is not awaited.
    virtual void addSQLStatement(const TQVString& statement);
    // Queues an HL7 request; a request with the same text is replaced.
    virtual void addHL7Request(const TQVString& text, std::unique_ptr<IQVDataset> request);
    // Queues a request for the file and wakes the connection's thread; nothing
    // for an empty id or one already pending or queued.
    virtual void addFile(const TQVString& fileId);
    // The file arrived: the first equal pending entry goes.
    virtual void removeFile(const TQVString& fileId);
    // The study on screen; a new key goes out in the next pass.
    virtual void setShownStudy(const TQVString& patientName, const TQVString& studyKey);
    // Asks the thread to send a version query.
    virtual void requestVersions();
    // Drops every queued request and every pending file; the number of
    // queries and report queries dropped before they were sent.
    virtual size_t cleaerAll();
    // SQL statements not yet sent.
    virtual size_t queuedStatementCount();

    // Moves what a stopped connection had not sent into this one: queries,
    // report queries, SQL statements, HL7 requests, file requests (the pending
    // ones queued again), a pending version request and the shown study (sent
    // again). Call it before this connection's thread starts.
    void takeOverQueues(QVControlConnection& previous);

    // The data connection's store; every frame carries its client id, and the
    // handshake writes the id the server assigned into it.
    void setResultData(std::shared_ptr<QVIODResultData> resultData);
    // -1 until the handshake.
    int clientId() const { return m_clientId.load(); }

    // Also shuts the socket down, so a blocked read or write ends at once.
    void requestStop() override;
    bool isStopRequested() override;

    // A status line for the connection status window (ConnectionStatusLine).
    void logStatus(const TQVString& text);

    const TQVString& host() const { return m_host; }
    int32_t port() const { return m_port; }
    std::atomic<bool>* reconnectFlag() const { return m_reconnect; }
    // Why the last connect failed; empty while none failed.
    TQVString connectFailure() const { return m_connectFailure.reason(); }

    // Where status lines and the connection-lost notice go, and how the GUI's
    // messages are processed while a query waits for its slot; by default the
    // controller form's window (DataFormHandle) and the application.
    std::function<void(const TQVString& line)> sendStatusLine;
    std::function<void()> postConnectionLost;
    std::function<void()> processMessages;

protected:
    int32_t doRun() override;

private:
    // The socket step both connections share (ConnectionSocket.h).
    template <class Connection>
    friend int32_t OpenConnectionSocket(Connection& connection, int32_t sendBuffer, int32_t receiveBuffer);

    // 0 connected, 1 stopped on purpose, negative failures.
    int32_t connect();
    // A stop was asked for: whatever fails from now on is its doing.
    bool stoppedOnPurpose() { return isStopRequested(); }
    void requestFeatures();
    // Sends everything queued; false when the socket has failed.
    void sendPass();
    bool socketReadable();
    bool hasWork() const;
    void send(IQVIODClassHandler& handler);
    void sendMessage(const TQVString& text);
    void addQueryTo(std::deque<std::unique_ptr<IQVDataset>>& queue, IQVDataset* query, const char* name);
    void markLost();

    int32_t m_port = 0;
    TQVString m_host;
    std::atomic<int> m_clientId{-1};
    std::shared_ptr<QVIODResultData> m_resultData;
    std::mutex m_socketLock; // guards the socket's presence against requestStop
    std::unique_ptr<IQVSocket> m_socket;
    std::unique_ptr<QVSocketStream> m_stream;
    std::atomic<bool> m_connected{false};
    std::atomic<bool> m_failed{false};
    std::atomic<bool> m_versionRequest{false};
    std::atomic<bool> m_stopRequested{false};
    std::atomic<bool>* m_reconnect = nullptr;
    ConnectFailure m_connectFailure;
    bool m_lostPosted = false;
    bool m_shownStudyChanged = false;
    TQVString m_shownPatientName;
    TQVString m_shownStudyKey;
    std::unique_ptr<IQVCriticalSection> m_lock;
    std::deque<TQVString> m_fileSendQueue;
    std::deque<TQVString> m_pendingFiles;
    std::deque<TQVString> m_statements;
    std::map<TQVString, std::unique_ptr<IQVDataset>> m_hl7Requests;
    std::deque<std::unique_ptr<IQVDataset>> m_queries;
    std::deque<std::unique_ptr<IQVDataset>> m_reportQueries;
    std::unique_ptr<WinEvent> m_wakeUp;
};

// The status line as the connection status window shows it: the local date
// and time, two blanks, the text.
TQVString ConnectionStatusLine(const TQVString& text);
// Sends a status line to the controller form's window.
void SendConnectionStatusLine(const TQVString& line);
// Posts WM_KV_CONNECTION_LOST to the controller form's window.
void PostConnectionLost();

#pragma once
// Everything an image server sends us arrives here, on a thread of its own so
// a slow transfer never blocks the GUI. The data port only accepts a client
// the control connection has already introduced, so this side waits for that
// client id before it dials. Received files and result datasets are parked in
// the result store for the GUI thread; anything the GUI must do in reply is
// posted, never done here. A broken connection flags its server for a
// reconnect and tells the controller form, once, so the user sees one error.

#include "BQVRunnable.h"
#include "ConnectFailure.h"
#include "GlobalMemory.h"
#include "TQVString.h"

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>

class IQVDataset;
class IQVSocket;
class QVControlConnection;
class QVIODResultData;
class QVSocketStream;

// What the program does on the GUI thread after a data connection's
// handshake (asks the server for the program versions it offers) and after
// a version answer (arms the update check's timer). The program's shell sets
// them when it makes its controller form; one not set does nothing.
using DataConnectionGuiCall = std::function<void()>;
struct DataConnectionProgramCalls
{
    DataConnectionGuiCall QueryVersions;
    DataConnectionGuiCall VersionsReceived;
};
extern DataConnectionProgramCalls DataConnectionCalls;

class QVDataConnection : public BQVRunnable
{
public:
    QVDataConnection();
    // A connection to the host's data port that is made but not started; it
    // asks for files through `control`. `reconnect` is the server record's
    // flag, which must outlive the connection.
    QVDataConnection(const TQVString& host, int32_t port, std::atomic<bool>* reconnect,
                     std::shared_ptr<QVControlConnection> control);
    ~QVDataConnection() override;

    // Set after the handshake; cleared when the receive loop fails.
    virtual bool isConnected();
    // Set when connecting failed.
    virtual bool hasFailed();
    // Set when the receive loop failed after connecting (not when it was
    // stopped): no answer comes on this connection any more.
    virtual bool isLost() { return m_lost.load(); }

    // The client id the control connection got; the thread connects once it is set.
    void setClientId(int clientId);
    // The result store, shared with the control connection.
    std::shared_ptr<QVIODResultData> getResultData() const { return m_resultData; }

    // The file received under the id:
    // - null while it has not arrived (the request is then queued again);
    // - the markers -1 or -4 (see FileNotComing) when no file will come; with
    //   `take`, -4 is answered once and the file is asked for again later;
    // - otherwise a global memory block whose whole size is the file. With
    //   `take` the block then belongs to the caller, who frees it.
    // The result event (ResultEvent, ServerGlobals.h) is set after each result.
    virtual HGLOBAL getFile(const TQVString& fileId, bool take);
    // The oldest result dataset, null when none waits. With `take` it leaves
    // the store and the caller owns it; without, it stays the store's.
    virtual IQVDataset* nextResult(bool take);
    // The same for the process-wide server messages (any connection answers).
    static IQVDataset* nextServerMessage(bool take);
    // Frees every received file and result.
    virtual void clearResults();

    // Also shuts the socket down, so a blocked read ends at once.
    void requestStop() override;
    bool isStopRequested() override;

    void logStatus(const TQVString& text);

    const TQVString& host() const { return m_host; }
    int32_t port() const { return m_port; }
    std::atomic<bool>* reconnectFlag() const { return m_reconnect; }
    // Why the last connect failed; empty while none failed.
    TQVString connectFailure() const { return m_connectFailure.reason(); }
    const std::shared_ptr<QVControlConnection>& controlConnection() const { return m_control; }

    // How long the body of an answer may bring nothing before the answer
    // counts as not delivered and the connection is made anew (a sender
    // stuck in the middle of a file would otherwise hold every later answer
    // behind it). The wait for the next answer has no bound.
    static constexpr int32_t DefaultAnswerStallLimitMs = 20000;
    std::atomic<int32_t> AnswerStallLimitMs{DefaultAnswerStallLimitMs};

    // Where status lines and the connection-lost notice go, and what the GUI
    // thread is asked to do after the handshake (the version query) and after
    // a version answer (the update check's timer).
    std::function<void(const TQVString& line)> sendStatusLine;
    std::function<void()> postConnectionLost;
    std::function<void()> postConnected;
    std::function<void()> postVersionsReceived;

protected:
    int32_t doRun() override;

private:
    // The socket step both connections share (ConnectionSocket.h).
    template <class Connection>
    friend int32_t OpenConnectionSocket(Connection& connection, int32_t sendBuffer, int32_t receiveBuffer);

    // 0 connected, 1 stopped on purpose (also while waiting for the client id),
    // negative failures.
    int32_t connect();
    // A stop was asked for this connection or for its control connection: the
    // server ends the data connection as soon as the control connection goes,
    // so an end seen after either stop is no lost server.
    bool stoppedOnPurpose();
    void sendHandshake();
    void markLost();

    std::mutex m_socketLock;
    std::unique_ptr<IQVSocket> m_socket;
    std::unique_ptr<QVSocketStream> m_stream;
    int32_t m_port = 0;
    TQVString m_host;
    std::atomic<bool> m_connected{false};
    std::atomic<bool> m_failed{false};
    std::atomic<bool> m_lost{false};
    std::atomic<bool> m_stopRequested{false};
    std::atomic<bool>* m_reconnect = nullptr;
    ConnectFailure m_connectFailure;
    bool m_lostPosted = false;
    std::shared_ptr<QVIODResultData> m_resultData;
    std::shared_ptr<QVControlConnection> m_control;
};

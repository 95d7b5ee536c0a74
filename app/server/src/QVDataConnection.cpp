/*
 * Receives what a server sends and hands it to the rest of the program through a result store. The
 * thread waits until the control connection has written the client id into that store, opens its
 * own socket, announces itself with the id and then reads frame after frame into the store.
 * Callers fetch files and results from there under the store's lock; a file not yet present is
 * requested through the control connection. A failed read sets the reconnect flag, posts the loss
 * and ends the thread.
 */
#include "QVDataConnection.h"

#include "ConnectionSocket.h"
#include "IQVDataset.h"
#include "IQVSocket.h"
#include "QVControlConnection.h"
#include "QVException.h"
#include "QVIODFrame.h"
#include "QVIODHandlerFactory.h"
#include "QVIODReceive.h"
#include "QVIODResultData.h"
#include "QVLog.h"
#include "QVSocketStream.h"
#include "QVSystemFactory_Win32.h"
#include "ServerGlobals.h"
#include "StartupGlobals.h"
#include "TQVGuard.h"
#include "WinGuiThread.h"
#include "WinTime.h"

#include <loki/Singleton.h>

DataConnectionProgramCalls DataConnectionCalls;

namespace {

void postVersionQuery()
{
    // DataConnectionCalls is read when the posted function runs on the GUI thread, not when it is
    // posted, so an entry still empty at that moment is skipped.
    guithread::post([] {
        if (DataConnectionCalls.QueryVersions)
            DataConnectionCalls.QueryVersions();
    });
}

void postUpdateTimer()
{
    guithread::post([] {
        if (DataConnectionCalls.VersionsReceived)
            DataConnectionCalls.VersionsReceived();
    });
}

} // namespace

QVDataConnection::QVDataConnection() : QVDataConnection("", 0, nullptr, nullptr) {}

// Construct this before the control connection's thread starts: the store is handed over without a
// lock, and the handshake writes the id into it. Both connections share ownership of the store.
QVDataConnection::QVDataConnection(const TQVString& host, int32_t port, std::atomic<bool>* reconnect,
                                   std::shared_ptr<QVControlConnection> control)
    : sendStatusLine(SendConnectionStatusLine), postConnectionLost(PostConnectionLost),
      postConnected(postVersionQuery), postVersionsReceived(postUpdateTimer), m_port(port), m_host(host),
      m_reconnect(reconnect), m_resultData(std::make_shared<QVIODResultData>()), m_control(std::move(control))
{
    registerClientClassHandlers();
    // The control connection writes the client id it gets into this store
    // and puts it into every frame it sends.
    if (m_control)
        m_control->setResultData(m_resultData);
}

QVDataConnection::~QVDataConnection()
{
    m_stream.reset();
}

bool QVDataConnection::isConnected()
{
    return m_connected.load();
}

bool QVDataConnection::hasFailed()
{
    return m_failed.load();
}

// Any id other than -1 ends the wait at the start of connect().
void QVDataConnection::setClientId(int clientId)
{
    m_resultData->setClientId(clientId);
}

void QVDataConnection::requestStop()
{
    m_stopRequested.store(true);
    BQVRunnable::requestStop();
    std::lock_guard<std::mutex> hold(m_socketLock);
    if (m_socket)
        m_socket->shutdown();
}

bool QVDataConnection::isStopRequested()
{
    return m_stopRequested.load() || BQVRunnable::isStopRequested();
}

// A stop of the control connection counts as well, since without its handshake connect() would
// wait for an id that does not come.
bool QVDataConnection::stoppedOnPurpose()
{
    return isStopRequested() || (m_control && m_control->isStopRequested());
}

void QVDataConnection::logStatus(const TQVString& text)
{
    if (sendStatusLine)
        sendStatusLine(ConnectionStatusLine(text));
}

void QVDataConnection::markLost()
{
    if (m_lostPosted)
        return;
    m_lostPosted = true;
    if (postConnectionLost)
        postConnectionLost();
}

// The lookup creates a null entry for an unknown id. The first call thus returns null and queues a
// request, later calls return null and addFile ignores the repeat, and once a value is there it is
// returned and the pending entry removed. With take the handle passes to the caller and the entry
// becomes null again, so another call requests the file anew. The marker for -1 is returned but
// stays in the store even with take.
HGLOBAL QVDataConnection::getFile(const TQVString& fileId, bool take)
{
    // The store's lock first, then the control connection's (inside its calls).
    QVGuard guard(&m_resultData->lock(), false, true);
    HGLOBAL& entry = m_resultData->files()[fileId];
    const HGLOBAL value = entry;
    if (take && value != nullptr && value != QVIODResultData::marker(-1))
        entry = nullptr;
    if (m_control) {
        if (value == nullptr)
            m_control->addFile(fileId);
        else
            m_control->removeFile(fileId);
    }
    return value;
}

// With take the caller owns the dataset and must delete it. Without it the pointer still belongs
// to the queue and is valid until that entry is taken or cleared.
IQVDataset* QVDataConnection::nextResult(bool take)
{
    QVGuard guard(&m_resultData->lock(), false, true);
    auto& results = m_resultData->results();
    if (results.empty())
        return nullptr;
    if (!take)
        return results.front().get();
    IQVDataset* dataset = results.front().release();
    results.pop_front();
    return dataset;
}

// Ownership works as in nextResult, but the list is global and not part of this connection's
// store, hence ServerDataLock.
IQVDataset* QVDataConnection::nextServerMessage(bool take)
{
    CreateServerGlobals();
    QVGuard guard(ServerDataLock.get(), false, true);
    if (ServerMessageList.empty())
        return nullptr;
    if (!take)
        return ServerMessageList.front().get();
    IQVDataset* dataset = ServerMessageList.front().release();
    ServerMessageList.pop_front();
    return dataset;
}

void QVDataConnection::clearResults()
{
    QVGuard guard(&m_resultData->lock(), false, true);
    m_resultData->clear();
}

// Polls every 100 ms for the client id; if none arrives, a stop is what ends the wait.
int32_t QVDataConnection::connect()
{
    while (m_resultData->clientId() == -1) {
        if (stoppedOnPurpose())
            return 1;
        Sleep(100);
    }
    if (const int32_t opened = OpenConnectionSocket(*this, DataSendBuffer, DataReceiveBuffer); opened != 0)
        return opened;
    try {
        sendHandshake();
    } catch (const std::exception& e) {
        if (stoppedOnPurpose())
            return 1;
        QV_LOG(QV_LOG_ERROR, "ZAZ Data verify failed");
        if (m_reconnect != nullptr)
            m_reconnect->store(true);
        m_failed.store(true);
        markLost();
        return -3;
    }
    logStatus("Verbunden");
    // Set before postConnected, so the version query it triggers finds the connection marked as
    // connected.
    m_connected.store(true);
    if (postConnected)
        postConnected();
    return 0;
}

// Sends a frame of class 32 with the assigned client id and two zero words. No reply is read here;
// the next bytes are left to receiveFrame.
void QVDataConnection::sendHandshake()
{
    m_stream = std::make_unique<QVSocketStream>(m_socket.get(), DataSoftwareBuffer, false);
    qviod::writeHeader(*m_stream, qviod::FrameVersion, qviod::wireClientId(m_resultData->clientId()), 32);
    qviod::writeU32(*m_stream, 0);
    qviod::writeU32(*m_stream, 0);
    m_stream->flush();
    m_stream->reset();
}

int32_t QVDataConnection::doRun()
{
    QV_LOG(QV_LOG_TRACE, "QVDataConnection::doRun");
    const int32_t connected = connect();
    if (connected == 1)
        return 0;
    if (connected < 0)
        return -3;
    // receiveFrame blocks until data arrives. The shutdown in requestStop makes it fail, and the
    // handler then returns 0 without reporting a loss.
    while (!isStopRequested()) {
        try {
            const uint16_t messageClass = qviod::receiveFrame(*m_stream, m_resultData.get());
            if (messageClass == 24 && postVersionsReceived)
                postVersionsReceived();
        } catch (const std::exception& e) {
            m_connected.store(false);
            if (stoppedOnPurpose())
                return 0;
            // A server that stops closes the connection between frames: the
            // connection check tells that the server is gone; an error here
            // is kept for a frame that broke off or broke the protocol.
            const auto* frameError = dynamic_cast<const qviod::QVIODFrameError*>(&e);
            if (frameError != nullptr && frameError->EndedBetweenFrames)
                QV_LOG(QV_LOG_DEBUG, "ZAZ data connection closed by the server");
            else
                QV_LOG(QV_LOG_ERROR, "ZAZ data connection lost: " << e.what());
            if (m_reconnect != nullptr)
                m_reconnect->store(true);
            markLost();
            return -4;
        }
    }
    m_connected.store(false);
    return 0;
}

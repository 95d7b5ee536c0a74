/*
 * Sends the client's requests to a server from a thread of its own. Callers on other threads put
 * queries, file ids, statements and the rest into queues under m_lock; doRun connects, introduces
 * the client in requestFeatures and then lets sendPass empty the queues. Answers to those requests
 * are not read here, but the client id from the handshake goes into the shared result store, where
 * the data connection waits for it. A failed pass leaves the unsent entries in place, sets the
 * reconnect flag and posts the loss; takeOverQueues moves the leftovers into a successor.
 */
#include "QVControlConnection.h"

#include "ConnectionSocket.h"
#include "ControllerGlobals.h"
#include "Cp1252.h"
#include "HubMessages.h"
#include "IQVSocket.h"
#include "OutputDebugString.h"
#include "QVDicomDataset.h"
#include "QVException.h"
#include "QVIODFeature.h"
#include "QVIODFrame.h"
#include "QVIODHandlerFactory.h"
#include "QVIODReceive.h"
#include "QVIODResultData.h"
#include "QVIODSendHandlers.h"
#include "QVLog.h"
#include "QVSocketStream.h"
#include "QVSystemFactory_Win32.h"
#include "QVTextHelpers.h"
#include "ServerGlobals.h"
#include "StartupGlobals.h"
#include "TApplication.h"
#include "TQVGuard.h"
#include "WinWindows.h"

#include <loki/Singleton.h>
#include <poll.h>

#include <algorithm>
#include <ctime>

namespace {

// The server closed the control connection it never writes on after the
// handshake: a server that stopped, no failure of what is being sent, nor of
// the socket, whose own failures are network exceptions.
class ServerClosedConnection : public QVException
{
public:
    using QVException::QVException;
};

// The identification text of the handshake is cut to this many bytes.
const size_t MaxIdentificationLength = 254;

// A handler of the expected class for a registered class, or null.
template <class Handler>
std::unique_ptr<Handler> sendHandler(uint16_t registeredClass)
{
    std::unique_ptr<IQVIODClassHandler> made =
        QVIODHandlerFactory::instance().createClassHandler(qviod::ident(qviod::FrameVersion, registeredClass));
    // After a failed cast the object stays with made, which deletes it on return. On success
    // release() comes before the new unique_ptr is built, so two owners never hold the same
    // handler.
    auto* handler = dynamic_cast<Handler*>(made.get());
    if (handler == nullptr)
        return nullptr;
    made.release();
    return std::unique_ptr<Handler>(handler);
}

} // namespace

// Uses localtime_r with a tm of its own because the control and data threads both build status
// lines, and the shared buffer of localtime could be overwritten in between.
TQVString ConnectionStatusLine(const TQVString& text)
{
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    return DefaultDateTimeText(local) + "  " + text;
}

void SendConnectionStatusLine(const TQVString& statusLine)
{
    if (DataFormHandle == nullptr)
        return;
    const std::string line = Utf8ToCp1252(statusLine);
    COPYDATASTRUCT record;
    record.dwData = COPYDATA_STATUS_LINE;
    // The terminating zero is counted: a line of 20 bytes goes out with cbData 21.
    record.cbData = uint32_t(line.size() + 1);
    record.lpData = line.c_str();
    // The record points into the local string, so this has to be the waiting SendMessageA; a
    // posted message would be read after the string is gone.
    SendMessageA(DataFormHandle, WM_COPYDATA, 0, reinterpret_cast<LPARAM>(&record));
}

void PostConnectionLost()
{
    if (DataFormHandle != nullptr)
        PostMessageA(DataFormHandle, WM_KV_CONNECTION_LOST, 0, 0);
}

QVControlConnection::QVControlConnection() : QVControlConnection("", 0, nullptr) {}

// The object is idle after construction: the socket is opened when the thread calls connect(). The
// handlers are registered here because sendHandler looks them up in the factory by class number.
// Replace the callbacks before the thread starts, since they are read without a lock.
QVControlConnection::QVControlConnection(const TQVString& host, int32_t port, std::atomic<bool>* reconnect)
    : sendStatusLine(SendConnectionStatusLine), postConnectionLost(PostConnectionLost),
      processMessages([] {
          if (Application != nullptr)
              Application->ProcessMessages();
      }),
      m_port(port), m_host(host), m_reconnect(reconnect),
      m_lock(Loki::SingletonHolder<QVSystemFactory_Win32>::Instance().createCriticalSection()),
      m_wakeUp(WinEvent::create(false))
{
    registerClientClassHandlers();
}

QVControlConnection::~QVControlConnection()
{
    // The stream is made over the socket and goes first.
    m_stream.reset();
}

bool QVControlConnection::isConnected()
{
    return m_connected.load();
}

bool QVControlConnection::hasFailed()
{
    return m_failed.load();
}

// Call it before the thread starts: requestFeatures and send read the pointer without a lock.
// QVDataConnection does so in its constructor.
void QVControlConnection::setResultData(std::shared_ptr<QVIODResultData> resultData)
{
    m_resultData = std::move(resultData);
}

// The stop flag is set before the socket is shut down, so that when a blocked call in the thread
// fails, stoppedOnPurpose() already answers true and the failure is not reported as a lost
// connection. Setting m_wakeUp cuts the 500 ms wait of doRun short.
void QVControlConnection::requestStop()
{
    m_stopRequested.store(true);
    BQVRunnable::requestStop();
    m_wakeUp->set();
    std::lock_guard<std::mutex> hold(m_socketLock);
    if (m_socket)
        m_socket->shutdown();
}

bool QVControlConnection::isStopRequested()
{
    return m_stopRequested.load() || BQVRunnable::isStopRequested();
}

void QVControlConnection::logStatus(const TQVString& text)
{
    if (sendStatusLine)
        sendStatusLine(ConnectionStatusLine(text));
}

// Takes the query slot first and m_lock afterwards, so a caller waiting for the slot does not hold
// up sendPass. Once the query is queued the slot stays taken; it is not given back here. The stop
// and reconnect flags are looked at only after a 100 ms wait has failed: with a free slot the
// query is queued even on a lost connection, and takeOverQueues can carry it to the next one.
void QVControlConnection::addQueryTo(std::deque<std::unique_ptr<IQVDataset>>& queue, IQVDataset* query,
                                     const char* name)
{
    QV_LOG(QV_LOG_TRACE, name);
    CreateServerGlobals();
    while (QuerySlotEvent->wait(100) != WAIT_OBJECT_0) {
        if (StopFlag.load()) {
            QV_LOG(QV_LOG_WARN, name << ": the program stops, the query is not queued");
            return;
        }
        // The slot's holder waits for an answer a lost connection never
        // brings, and the supervisor that frees the slot may be the caller
        // waiting here (a check that connected and switched the user): the
        // query ends as lost instead.
        if (m_reconnect != nullptr && m_reconnect->load()) {
            QV_LOG(QV_LOG_WARN, name << ": the connection is lost, the query is not queued");
            return;
        }
        // Runs on the calling thread, so message handlers can execute in the middle of addQuery.
        // Without it a GUI caller would stand still for as long as the slot is taken.
        if (processMessages)
            processMessages();
    }
    // A null query also gives null here and ends in the same branch.
    auto* dicom = dynamic_cast<QVDicomDataset*>(query);
    if (dicom == nullptr) {
        // Nothing will answer this query, so nothing may hold the slot for it.
        QV_LOG(QV_LOG_WARN, name << ": the query is no DICOM dataset and is not queued");
        QuerySlotEvent->set();
        return;
    }
    {
        QVGuard guard(m_lock.get(), false, true);
        queue.push_back(dicom->shareCopy());
    }
    m_wakeUp->set();
}

void QVControlConnection::addQuery(IQVDataset* query)
{
    addQueryTo(m_queries, query, "addQuery");
}

void QVControlConnection::addReportQuery(IQVDataset* query)
{
    addQueryTo(m_reportQueries, query, "addReportQuery");
}

void QVControlConnection::addSQLStatement(const TQVString& statement)
{
    OutputDebugStringA("addSQLStatement");
    {
        QVGuard guard(m_lock.get(), false, true);
        m_statements.push_back(statement);
    }
    m_wakeUp->set();
}

// Takes ownership of the request. The text is the map key, so sendPass sends these in text order,
// not in order of arrival.
void QVControlConnection::addHL7Request(const TQVString& text, std::unique_ptr<IQVDataset> request)
{
    OutputDebugStringA("addHL7Request");
    {
        QVGuard guard(m_lock.get(), false, true);
        m_hl7Requests[text] = std::move(request);
    }
    m_wakeUp->set();
}

// An id goes into two lists: m_fileSendQueue until its frame is out, m_pendingFiles until
// removeFile is called for it. An id sent a second ago is therefore still pending, and asking
// again sends nothing, which lets callers poll for a file.
void QVControlConnection::addFile(const TQVString& fileId)
{
    if (fileId.empty())
        return;
    {
        QVGuard guard(m_lock.get(), false, true);
        const auto has = [&](const std::deque<TQVString>& list) {
            return std::find(list.begin(), list.end(), fileId) != list.end();
        };
        if (has(m_pendingFiles) || has(m_fileSendQueue))
            return;
        QV_LOG(QV_LOG_TRACE, "addFile " << fileId);
        m_fileSendQueue.push_back(fileId);
        m_pendingFiles.push_back(fileId);
    }
    m_wakeUp->set();
}

// The send queue is left alone, so a request not yet sent still goes out. That is why addFile
// looks through both lists: after this call an id can be in the send queue alone.
void QVControlConnection::removeFile(const TQVString& fileId)
{
    QVGuard guard(m_lock.get(), false, true);
    const auto it = std::find(m_pendingFiles.begin(), m_pendingFiles.end(), fileId);
    if (it != m_pendingFiles.end())
        m_pendingFiles.erase(it);
}

// The key alone decides: a new patient name with the same key is ignored. The thread is not woken,
// so the change goes out when its 500 ms wait ends or something else wakes it.
void QVControlConnection::setShownStudy(const TQVString& patientName, const TQVString& studyKey)
{
    QVGuard guard(m_lock.get(), false, true);
    if (studyKey == m_shownStudyKey)
        return;
    m_shownPatientName = patientName;
    m_shownStudyKey = studyKey;
    m_shownStudyChanged = true;
}

void QVControlConnection::requestVersions()
{
    m_versionRequest.store(true);
    m_wakeUp->set();
}

// A version request and the shown study survive this call. The queries counted in the result took
// the query slot when they were queued, and it is not set free here.
size_t QVControlConnection::cleaerAll()
{
    OutputDebugStringA("cleaerAll");
    QVGuard guard(m_lock.get(), false, true);
    const size_t dropped = m_queries.size() + m_reportQueries.size();
    m_fileSendQueue.clear();
    m_pendingFiles.clear();
    m_statements.clear();
    m_hl7Requests.clear();
    m_queries.clear();
    m_reportQueries.clear();
    return dropped;
}

size_t QVControlConnection::queuedStatementCount()
{
    QVGuard guard(m_lock.get(), false, true);
    return m_statements.size();
}

// File requests are rebuilt from the pending list, not from the old send queue: with A sent but
// unanswered and B still queued, both are pending, and both are queued here once. The shown study
// is marked as changed even if the old connection had sent it, because the new one has not. For an
// HL7 text present on both sides the previous connection's request wins.
void QVControlConnection::takeOverQueues(QVControlConnection& previous)
{
    if (&previous == this)
        return;
    // The previous connection is stopped; its lock first, then ours.
    QVGuard theirs(previous.m_lock.get(), false, true);
    QVGuard ours(m_lock.get(), false, true);
    for (auto& query : previous.m_queries)
        m_queries.push_back(std::move(query));
    previous.m_queries.clear();
    for (auto& query : previous.m_reportQueries)
        m_reportQueries.push_back(std::move(query));
    previous.m_reportQueries.clear();
    for (auto& statement : previous.m_statements)
        m_statements.push_back(std::move(statement));
    previous.m_statements.clear();
    for (auto& [text, request] : previous.m_hl7Requests)
        m_hl7Requests[text] = std::move(request);
    previous.m_hl7Requests.clear();
    // Every file still pending was never answered on the old connection.
    for (const TQVString& id : previous.m_pendingFiles) {
        if (std::find(m_pendingFiles.begin(), m_pendingFiles.end(), id) == m_pendingFiles.end()) {
            m_pendingFiles.push_back(id);
            m_fileSendQueue.push_back(id);
        }
    }
    previous.m_pendingFiles.clear();
    previous.m_fileSendQueue.clear();
    if (previous.m_versionRequest.exchange(false))
        m_versionRequest.store(true);
    if (!previous.m_shownStudyKey.empty() || previous.m_shownStudyChanged) {
        m_shownPatientName = previous.m_shownPatientName;
        m_shownStudyKey = previous.m_shownStudyKey;
        m_shownStudyChanged = true;
    }
    m_wakeUp->set();
}

// A stop during the handshake returns 1 and leaves m_failed and the reconnect flag alone. A real
// failure sets the reconnect flag before markLost posts, so whoever handles the notice finds it
// set.
int32_t QVControlConnection::connect()
{
    QV_LOG(QV_LOG_TRACE, "connect iod");
    m_failed.store(false);
    if (const int32_t opened = OpenConnectionSocket(*this, CtrlSendBuffer, CtrlReceiveBuffer); opened != 0)
        return opened;
    try {
        requestFeatures();
    } catch (const std::exception& e) {
        if (stoppedOnPurpose())
            return 1;
        QV_LOG(QV_LOG_ERROR, "ZAZ feature request failed");
        QV_LOG(QV_LOG_ERROR, "ZAZ handshake: " << e.what());
        if (m_reconnect != nullptr)
            m_reconnect->store(true);
        m_failed.store(true);
        markLost();
        return -3;
    }
    QV_LOG(QV_LOG_INFO, "Connected to ZAZ Server");
    logStatus("Verbunden");
    m_connected.store(true);
    return 0;
}

// The frame goes out with client id 0, as the server assigns the id in its reply. Needs an open
// socket, over which the stream is made.
void QVControlConnection::requestFeatures()
{
    const TQVString name = WorkstationName.empty() ? TQVString("NoName") : WorkstationName;
    std::string identification = qviod::wireText("KV: " + FileVersion + " " + name);
    // The cut counts encoded bytes, after wireText: 300 bytes become 254, and a shorter text stays
    // whole.
    if (identification.size() > MaxIdentificationLength)
        identification.resize(MaxIdentificationLength);
    m_stream = std::make_unique<QVSocketStream>(m_socket.get(), CtrlSoftwareBuffer, false);
    qviod::writeHeader(*m_stream, qviod::FrameVersion, 0, 0);
    ClientFeatures.writeToStream(*m_stream);
    qviod::writeBlock(*m_stream, identification);
    m_stream->flush();
    const uint16_t id = qviod::readHandshakeReply(*m_stream);
    m_clientId.store(id);
    // Writing the id into the store ends the wait in QVDataConnection::connect, so the data
    // connection opens its socket after this handshake.
    if (m_resultData)
        m_resultData->setClientId(id);
    m_stream->reset();
}

// Posts at most one notice in the life of the object. The flag is a plain bool and belongs to the
// connection's thread.
void QVControlConnection::markLost()
{
    if (m_lostPosted)
        return;
    m_lostPosted = true;
    if (postConnectionLost)
        postConnectionLost();
}

// Polls with a timeout of 0, so it does not block. Testing revents against 0 instead of POLLIN
// also catches a hang-up or socket error, which poll reports unasked.
bool QVControlConnection::socketReadable()
{
    const int handle = m_socket ? m_socket->getSocketHandle() : -1;
    if (handle < 0)
        return false;
    pollfd entry{handle, POLLIN, 0};
    return ::poll(&entry, 1, 0) > 0 && entry.revents != 0;
}

// Reads the queues without locking; the caller holds m_lock. A new kind of request has to be added
// here too, or sendPass returns before reaching it.
bool QVControlConnection::hasWork() const
{
    return m_versionRequest.load() || m_shownStudyChanged || !m_queries.empty() || !m_reportQueries.empty() ||
           !m_fileSendQueue.empty() || !m_statements.empty() || !m_hl7Requests.empty();
}

void QVControlConnection::send(IQVIODClassHandler& handler)
{
    handler.setOutputStream(m_stream.get());
    handler.setResultData(m_resultData.get());
    handler.process();
}

// Writes a frame of class 1 with the text as a block and a closing zero; sendPass uses it for file
// ids.
void QVControlConnection::sendMessage(const TQVString& text)
{
    const int id = m_clientId.load();
    qviod::writeHeader(*m_stream, qviod::FrameVersion, qviod::wireClientId(id), 1);
    qviod::writeBlock(*m_stream, qviod::wireText(text));
    qviod::writeU32(*m_stream, 0);
    m_stream->flush();
}

// Holds m_lock for the whole pass, so callers that add a request wait while frames are being
// written. An exception leaves the current entry and those behind it queued, because entries are
// removed after their send. The closed-socket test comes after hasWork(), so an idle connection
// does not notice here that the server has gone.
void QVControlConnection::sendPass()
{
    QVGuard guard(m_lock.get(), false, true);
    if (!hasWork())
        return;
    // The server never writes here after the handshake: a readable socket is
    // a closed one, and what would be sent now would be lost.
    if (socketReadable())
        throw ServerClosedConnection("the server closed the control connection", __FILE__, __LINE__);

    if (m_versionRequest.load()) {
        {
            // The list is emptied before the query is sent; done afterwards, it could wipe out
            // versions the data connection had already received. ServerDataLock is taken inside
            // m_lock, so other code must not nest them the other way round.
            CreateServerGlobals();
            QVGuard versions(ServerDataLock.get(), false, true);
            ServerVersionList.clear();
        }
        if (auto handler = sendHandler<QVIODVersionQueryRequestHandler>(8))
            send(*handler);
        m_versionRequest.store(false);
    }
    if (m_shownStudyChanged) {
        if (auto handler = sendHandler<QVIODLoadedPatientDataSendHandler>(34)) {
            handler->setShownStudy(m_shownPatientName, m_shownStudyKey);
            send(*handler);
        }
        m_shownStudyChanged = false;
    }
    while (!m_queries.empty()) {
        if (auto handler = sendHandler<QVIODSQLQueryRequestSendHandler>(3)) {
            handler->setQuery(m_queries.front().get());
            send(*handler);
        }
        // The entry goes even when sendHandler returned null; otherwise this loop would not end.
        // The loops below work the same way.
        m_queries.pop_front();
    }
    while (!m_reportQueries.empty()) {
        if (auto handler = sendHandler<QVIODQueryReportRequestSendHandler>(21)) {
            handler->setQuery(m_reportQueries.front().get());
            send(*handler);
        }
        m_reportQueries.pop_front();
    }
    while (!m_fileSendQueue.empty()) {
        sendMessage(m_fileSendQueue.front());
        m_fileSendQueue.pop_front();
    }
    while (!m_statements.empty()) {
        if (auto handler = sendHandler<QVIODSQLStatementRequestSendHandler>(4)) {
            handler->setStatement(m_statements.front());
            send(*handler);
        }
        m_statements.pop_front();
    }
    while (!m_hl7Requests.empty()) {
        auto first = m_hl7Requests.begin();
        if (auto handler = sendHandler<QVIODHL7RequestSendHandler>(9)) {
            handler->setText(first->first);
            // The handler gets a bare pointer while the map keeps ownership, so the erase has to
            // follow the send.
            handler->setRequest(first->second.get());
            send(*handler);
        }
        m_hl7Requests.erase(first);
    }
}

// Returns 0 after a stop, -3 for any failed connect and -4 when a pass fails. The thread does not
// reconnect by itself: it raises the flag, posts the loss and ends.
int32_t QVControlConnection::doRun()
{
    QV_LOG(QV_LOG_TRACE, "QVControlConnection::doRun");
    const int32_t connected = connect();
    if (connected == 1)
        return 0;
    if (connected < 0)
        return -3;
    while (!isStopRequested()) {
        // The time limit lets changes that do not set the event, such as setShownStudy, go out
        // after about half a second at the latest when the thread is idle.
        m_wakeUp->wait(500);
        if (isStopRequested())
            break;
        try {
            sendPass();
        } catch (const std::exception& e) {
            if (stoppedOnPurpose())
                break;
            // Nothing queued would ever go out again on this connection. A
            // server that stops closes it: the connection check tells that
            // the server is gone, so that is no error of the send.
            if (dynamic_cast<const ServerClosedConnection*>(&e) != nullptr)
                QV_LOG(QV_LOG_DEBUG, "ZAZ send ended: " << e.what());
            else
                QV_LOG(QV_LOG_ERROR, "ZAZ send failed: " << e.what());
            m_connected.store(false);
            if (m_reconnect != nullptr)
                m_reconnect->store(true);
            markLost();
            return -4;
        }
    }
    return 0;
}

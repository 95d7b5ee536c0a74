/*
 * Carries a query from its request to its last answer row. RunIODQuery prepares and logs the
 * request, SendIODQuery queues it and registers a collector, and collect loops until the answer
 * ends. The collectors stand in one process-wide list in sending order; RouteResults shares out
 * arriving results by that order, so a loop may fill the queue of another query while it waits for
 * its own. A collector leaves the list once its stop marker was routed and its query ended, or
 * when its connection is gone or its answers were discarded.
 */
#include "IODQueryFrame.h"

#include "IQVDataset.h"
#include "QVControlConnection.h"
#include "QVDataConnection.h"
#include "QVIODServer.h"
#include "QVLog.h"
#include "QVTagAddress.h"
#include "ServerGlobals.h"
#include "SettingsGlobals.h"
#include "TApplication.h"
#include "TIODStatusForm.h"

#include <algorithm>
#include <chrono>
#include <deque>
#include <vector>

int32_t QueryNumber = 0;

IODQueryFrameSettings& QueryFrameSettings()
{
    // One shared object handed out by reference: collect reads the time-out again in every turn,
    // so a change also affects a wait already under way.
    static IODQueryFrameSettings settings;
    return settings;
}

TQVString UnansweredQueryText()
{
    // Rounds up to whole seconds: 30000 ms gives 30999 / 1000 = 30, and 1 ms gives 1 and the
    // singular "Sekunde". A negative time-out counts as 0.
    const int32_t seconds = (std::max(QueryFrameSettings().resultTimeoutMs, 0) + 999) / 1000;
    return "Das PACS hat innerhalb von " + TQVString(seconds) + " Sekunde" + (seconds != 1 ? "n" : "") +
           " nicht geantwortet.";
}

// One sent query waiting for its answer on a data connection.
struct IODAnswerCollector
{
    QVIODServer* server = nullptr;
    // Shared, so the connection object outlives its replacement in the server record and can still
    // be compared with the new one.
    std::shared_ptr<QVDataConnection> connection;
    // Results handed to this query and not handled yet, in arrival order.
    std::deque<std::unique_ptr<IQVDataset>> results;
    // Its stop marker has been handed to it: nothing more comes for it.
    bool complete = false;
    // The query ended early: what still comes of its answer is dropped.
    bool discard = false;
    // The status log entry its rows are appended to (0: none).
    QueryEntryHandle entry = 0;
};

namespace {

using Collector = IODAnswerCollector;

const QVTagAddress MarkerKey(0x9913, 0x1030, 0);
const QVTagAddress ServerNameKey(0x9917, 0x1052, 0);

// Every collector in the order the queries were sent.
std::vector<std::shared_ptr<Collector>>& Collectors()
{
    static std::vector<std::shared_ptr<Collector>> collectors;
    return collectors;
}

// Whether the dataset is a marker, with its value.
bool MarkerValue(IQVDataset& result, TQVString& value)
{
    // The mere presence of the key tells a marker from a row; the value may be one that no caller
    // knows.
    const auto element = result.getElement(MarkerKey);
    if (!element)
        return false;
    value = element->getString();
    return true;
}

void Forget(const Collector* collector)
{
    auto& all = Collectors();
    all.erase(std::remove_if(all.begin(), all.end(), [&](const auto& c) { return c.get() == collector; }),
              all.end());
}

// The record no longer uses the connection, or the connection failed.
bool ConnectionGone(const Collector& collector)
{
    // Compared by identity: after a reconnect the record holds another connection, on which the
    // answer to the old request is not awaited.
    if (collector.server->dataConnection != collector.connection)
        return true;
    // The flag the connection's thread sets when it fails (the record's).
    const std::atomic<bool>* failed = collector.connection->reconnectFlag();
    // The flag alone is not enough: a connection that still reports itself connected keeps its
    // queries waiting.
    return failed != nullptr && failed->load() && !collector.connection->isConnected();
}

// Collectors that drop the rest of an answer which can no longer come.
void ForgetDeadDiscards()
{
    auto& all = Collectors();
    all.erase(std::remove_if(all.begin(), all.end(),
                             [](const auto& c) { return c->discard && ConnectionGone(*c); }),
              all.end());
}

// Takes every result the connection holds and hands each to the oldest
// query of the connection that still waits for results; true when any came.
bool RouteResults(QVDataConnection* connection)
{
    bool any = false;
    while (IQVDataset* taken = connection->nextResult(true)) {
        std::unique_ptr<IQVDataset> result(taken);
        any = true;
        auto& all = Collectors();
        // With A and B sent in that order, all results go to A until its stop marker sets
        // complete; the next result then falls to B. Results that arrive out of sending order
        // would end up with the wrong query.
        const auto oldest = std::find_if(all.begin(), all.end(), [&](const auto& c) {
            return c->connection.get() == connection && !c->complete;
        });
        if (oldest == all.end()) {
            QV_LOG(QV_LOG_WARN, "a server result that no query waits for is discarded");
            continue;
        }
        // An own reference, because Forget below erases the list entry, which may be the last
        // other owner.
        const std::shared_ptr<Collector> collector = *oldest;
        TQVString marker;
        const bool stop = MarkerValue(*result, marker) && marker == "IOD_STOP";
        if (stop)
            collector->complete = true;
        // A discarding query must still consume its results up to the stop marker; if it left the
        // list earlier, the rest of its answer would be taken for the next query's.
        if (collector->discard) {
            if (stop)
                Forget(collector.get());
            continue;
        }
        // Markers are queued like rows, so collect runs the start, row and stop handlers in the
        // order of arrival.
        collector->results.push_back(std::move(result));
    }
    return any;
}

void FrameProcessMessages()
{
    if (QueryFrameSettings().processMessages)
        QueryFrameSettings().processMessages();
    else if (Application != nullptr)
        Application->ProcessMessages();
}

bool DumpsInLog(const IODQuerySetup& setup)
{
    return !setup.dumpOnlyWithDatasetLogging || IsDatasetLogEnabled();
}

} // namespace

IODSentQuery::IODSentQuery(std::shared_ptr<IODAnswerCollector> collector) : m_collector(std::move(collector)) {}

// A finished query's collector goes; an unfinished one drops the rest of its
// answer.
IODSentQuery::~IODSentQuery()
{
    m_collector->results.clear();
    // Complete means the stop marker was routed, even if collect never handled it. Otherwise the
    // list keeps the collector alive after this object is gone.
    if (m_collector->complete)
        Forget(m_collector.get());
    else
        m_collector->discard = true;
    ForgetDeadDiscards();
}

std::unique_ptr<IODSentQuery> SendIODQuery(const IODQuerySetup& setup, IQVDataset& request, uint64_t entry)
{
    // A record given in the setup takes precedence over the lookup by kind and name.
    QVIODServer* server = setup.server != nullptr ? setup.server : GetIODServer(setup.kind, setup.serverName);
    if (server == nullptr || !server->controlConnection || !server->dataConnection)
        return nullptr;
    const std::shared_ptr<QVControlConnection> control = server->controlConnection;
    auto collector = std::make_shared<Collector>();
    collector->server = server;
    collector->connection = server->dataConnection;
    collector->entry = entry;
    if (setup.reportQuery)
        control->addReportQuery(&request);
    else
        control->addQuery(&request);
    // Registered right after queuing, before any message runs: the order of
    // the collectors is the order in which the requests went out.
    Collectors().push_back(collector);
    return std::make_unique<IODSentQuery>(std::move(collector));
}

IODQueryEnd IODSentQuery::collect(const IODQuerySetup& setup)
{
    Collector* const collector = m_collector.get();
    CreateServerGlobals();
    using Clock = std::chrono::steady_clock;
    auto lastResult = Clock::now();
    while (true) {
        // Tested before anything is handled, so results already queued are dropped when the caller
        // ends the wait.
        if (setup.stopWaiting && setup.stopWaiting())
            return IODQueryEnd::Lost;
        // Any result on the connection restarts the silence, also one for another query: while an
        // earlier query's long answer still arrives, this one does not time out.
        if (RouteResults(collector->connection.get()))
            lastResult = Clock::now();
        // One result per turn, and before the connection test below, so rows that arrived before a
        // connection was lost still reach the handlers.
        if (!collector->results.empty()) {
            std::unique_ptr<IQVDataset> result = std::move(collector->results.front());
            collector->results.pop_front();
            lastResult = Clock::now();
            TQVString marker;
            if (MarkerValue(*result, marker)) {
                if (marker == "IOD_START") {
                    QV_LOG(QV_LOG_DEBUG, setup.logName << setup.arrow << "result start");
                    if (setup.onStart)
                        setup.onStart();
                } else if (marker == "IOD_STOP") {
                    QV_LOG(QV_LOG_DEBUG, setup.logName << setup.arrow << "result stop");
                    if (setup.onStop)
                        setup.onStop();
                    return IODQueryEnd::Stopped;
                } else {
                    QV_LOG(setup.invalidMarkerLevel, "invalid value for PT_IODDATASETTYPE");
                }
                // No marker reaches the row handlers; one with an unknown value is logged and the
                // wait goes on.
                continue;
            }
            const TQVString rowDump = PrintedDataset(result.get());
            QV_LOG(QV_LOG_DEBUG,
                   setup.logName << setup.arrow << "result: \n" << (DumpsInLog(setup) ? rowDump : TQVString()) << "\n");
            if (collector->entry != 0 && IODStatusForm != nullptr)
                IODStatusForm->AppendQueryResult(collector->entry, rowDump);
            // takeRow wins when both handlers are set. A row given to onRow is deleted at the end
            // of this turn, so the handler must copy what it keeps.
            if (setup.takeRow)
                setup.takeRow(std::move(result));
            else if (setup.onRow)
                setup.onRow(result.get());
            continue;
        }
        // Message processing or a handler may have discarded the answers or replaced the
        // connection since the last turn.
        if (collector->discard || ConnectionGone(*collector))
            return IODQueryEnd::Lost;
        const auto waited = std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - lastResult);
        if (waited.count() >= QueryFrameSettings().resultTimeoutMs) {
            QV_LOG(QV_LOG_ERROR, setup.logName << " -> result timeout");
            const TQVString said = UnansweredQueryText();
            collector->connection->logStatus(setup.logName + ": " + said);
            if (collector->entry != 0 && IODStatusForm != nullptr)
                IODStatusForm->AppendQueryResult(collector->entry, said);
            collector->server->reconnect = true;
            PostConnectionLost();
            return IODQueryEnd::TimedOut;
        }
        // Waits at most 100 ms, so that window messages and the end conditions get their turn even
        // when no result comes. The messages may start another query, which runs to its end inside
        // this call.
        ResultEvent->wait(100);
        FrameProcessMessages();
    }
}

IODQueryEnd RunIODQuery(const IODQuerySetup& setup, IQVDataset& request)
{
    if (!setup.calledName.empty())
        QV_LOG(QV_LOG_TRACE, setup.calledName << " called");
    // Raised even when the query then ends for want of a database or a usable request.
    if (setup.raisesQueryNumber)
        ++QueryNumber;
    if (setup.checksNoDatabase && NoDatabase)
        return IODQueryEnd::NoDatabase;
    if (setup.buildRequest && !setup.buildRequest(request))
        return IODQueryEnd::NotSent;

    // Dumped before the server key is removed, so the log and the status entry still show it.
    const TQVString requestDump = PrintedDataset(&request);
    QV_LOG(QV_LOG_DEBUG, setup.logName << setup.arrow << "query: \n" << (DumpsInLog(setup) ? requestDump : TQVString()) << "\n");
    QueryEntryHandle entry = 0;
    if (!setup.statusCaption.empty() && IODStatusForm != nullptr)
        entry = IODStatusForm->AddQueryEntry(setup.statusCaption, requestDump);
    if (setup.removeServerKey)
        request.removeElement(ServerNameKey);

    // The block destroys the sent query before the follow-up runs, so its collector is already off
    // the list when the follow-up starts queries of its own.
    IODQueryEnd end = IODQueryEnd::NotSent;
    {
        const std::unique_ptr<IODSentQuery> sent = SendIODQuery(setup, request, entry);
        if (!sent)
            return IODQueryEnd::NotSent;
        if (setup.onSent)
            setup.onSent();
        end = sent->collect(setup);
    }
    if (end == IODQueryEnd::Stopped && setup.followUp)
        setup.followUp();
    return end;
}

void DiscardIODQueryAnswers(QVDataConnection* connection)
{
    if (connection == nullptr)
        return;
    // Routing first lets stop markers that have already arrived complete their collectors; these
    // can be forgotten at once instead of waiting for a marker that will not come again.
    RouteResults(connection);
    // Copies: forgetting a collector changes the list.
    const std::vector<std::shared_ptr<Collector>> all = Collectors();
    for (const auto& collector : all) {
        if (collector->connection.get() != connection)
            continue;
        collector->results.clear();
        // A collect under way sees this in its next turn and returns Lost; its IODSentQuery still
        // holds the collector, so forgetting it here does not pull it away.
        collector->discard = true;
        if (collector->complete)
            Forget(collector.get());
    }
}

void EndDiscardedIODQueries(bool queuedRequestDropped)
{
    CreateServerGlobals();
    // A wait of 0 only polls; the set() below leaves the slot free whether or not the poll took
    // it.
    const bool slotFree = QuerySlotEvent->wait(0) == WAIT_OBJECT_0;
    if (!slotFree && !queuedRequestDropped)
        return;
    QuerySlotEvent->set();
    auto& all = Collectors();
    all.erase(std::remove_if(all.begin(), all.end(), [](const auto& c) { return c->discard; }), all.end());
}

#pragma once
// The one frame every server query of the controller form runs: the request
// logged and shown in the ZAZ status log, the server found by kind, the query
// slot taken, the request queued on the control connection, and the answer
// collected from the data connection (start marker, rows, stop marker) and
// handed to the query's handlers. GUI thread only.
//
// Answers carry no query identity. Per data connection the frame keeps the
// unfinished queries in the order they were sent and hands every result to
// the oldest; its stop marker finishes it. So a query started inside another
// query's wait (window messages are processed there) never reads the other's
// answer: the results it collects meanwhile wait for the outer query, which
// handles them when it resumes.
//
// A query ends without its stop handler when its server's data connection is
// gone, replaced or lost (the query holds the connection it sent on), when
// its answers were discarded (DiscardIODQueryAnswers), and when no result
// came for the frame's time-out; the time-out logs an ERROR, says so in the
// connection status window and in the query's status log entry, and marks
// the server for reconnection, and the rest of that answer is discarded.

#include "QVLog.h"
#include "TQVString.h"

#include <cstdint>
#include <functional>
#include <memory>

class IQVDataset;
class QVDataConnection;

// The query number: raised by every series query that inserts rows and by
// the secondary capture number query; the series rows carry it.
extern int32_t QueryNumber;

// The longest silence of a server within a query's answer: no result for
// this long ends the query as unanswered (docs/setup.md lists the bounds).
// Rows come in far shorter steps; a server that stalls is told to the user
// instead of leaving an empty window for minutes.
constexpr int32_t QueryAnswerTimeoutMs = 30000;

// How the frame waits; tests shorten the time-out.
struct IODQueryFrameSettings
{
    // Without any result for this long the query ends.
    int32_t resultTimeoutMs = QueryAnswerTimeoutMs;
    // Processes window messages between the waits; empty: the application's.
    std::function<void()> processMessages;
};
IODQueryFrameSettings& QueryFrameSettings();

// What the user is told of a query that timed out: "Das PACS hat innerhalb
// von 30 Sekunden nicht geantwortet." (the frame's time-out in seconds).
TQVString UnansweredQueryText();

// One query's set-up (the table of the query operations).
struct IODQuerySetup
{
    // "DATA" or "DEFAULT", and a server name (empty: the current data server).
    TQVString kind = "DATA";
    TQVString serverName;
    // The start of the frame's log lines, and the operation's own name for
    // its "<name> called" line.
    TQVString logName;
    TQVString calledName;
    // What joins logName and "query: ", "result start" ... in the log lines.
    TQVString arrow = " -> ";
    // Caption of the status log entry; empty: the query makes none.
    TQVString statusCaption;
    // The level of "invalid value for PT_IODDATASETTYPE".
    int32_t invalidMarkerLevel = QV_LOG_WARN;
    // Dumps in the log lines only with dataset logging (KV_LOGDATASET);
    // otherwise they are written whatever it says.
    bool dumpOnlyWithDatasetLogging = false;
    // Raises QueryNumber before the no-database test.
    bool raisesQueryNumber = false;
    // Takes (9917,1052) out of the request after it was logged.
    bool removeServerKey = false;
    // Queued as a report query.
    bool reportQuery = false;
    // Fills the request once the query is to be sent; false: no query.
    std::function<bool(IQVDataset& request)> buildRequest;
    // Right after the request was queued, before any result is read.
    std::function<void()> onSent;
    std::function<void()> onStart;
    // A row, which stays the frame's.
    std::function<void(IQVDataset* row)> onRow;
    // A row that the handler takes over (instead of onRow).
    std::function<void(std::unique_ptr<IQVDataset> row)> takeRow;
    std::function<void()> onStop;
    // After the stop marker ended the answer.
    std::function<void()> followUp;

    // For a query sent to every server in turn (the user's name): the record
    // to use instead of the lookup by kind, no "called" line when calledName
    // is empty, no no-database test, and a test run in every turn of the wait
    // that ends the query as lost when it says so.
    struct QVIODServer* server = nullptr;
    bool checksNoDatabase = true;
    std::function<bool()> stopWaiting;
};

enum class IODQueryEnd
{
    NoDatabase,  // returned before anything was logged beyond "called"
    NotSent,     // no request (unusable input), no server or no connections
    Stopped,     // the stop marker arrived
    Lost,        // the data connection went, was replaced or discarded the answer
    TimedOut,    // no result for the frame's time-out
};

// Runs the frame with the request (the caller keeps it; it holds what the
// caller put in before buildRequest adds its keys).
IODQueryEnd RunIODQuery(const IODQuerySetup& setup, IQVDataset& request);

struct IODAnswerCollector;

// A request that went out and whose answer the frame routes to it. Queries
// that send several requests before they read the answers (the study's image
// pre-query) hold one per request: the answers reach them in the order they
// were sent, also when another query runs inside a wait. Ended before its
// stop marker, the rest of its answer is discarded.
class IODSentQuery
{
public:
    explicit IODSentQuery(std::shared_ptr<IODAnswerCollector> collector);
    ~IODSentQuery();
    IODSentQuery(const IODSentQuery&) = delete;
    IODSentQuery& operator=(const IODSentQuery&) = delete;

    // The result loop of the frame: the answer to the setup's handlers, up
    // to its stop marker (Stopped) or until it is lost or timed out. Runs no
    // follow-up; the status log entry is the one given to SendIODQuery.
    IODQueryEnd collect(const IODQuerySetup& setup);

private:
    std::shared_ptr<IODAnswerCollector> m_collector;
};

// Queues the request on the setup's server without a log line or status
// entry; null when there is no server or it lacks a connection. `entry` is
// the status log entry the rows are appended to (0: none).
std::unique_ptr<IODSentQuery> SendIODQuery(const IODQuerySetup& setup, IQVDataset& request, uint64_t entry = 0);

// Ends the queries that collect from the connection as lost: what waits for
// them and what the server still sends of their answers, up to each one's
// stop marker, is discarded. The queue clearing (ClearServerQueues) calls it
// for each server before it empties the connection's results.
void DiscardIODQueryAnswers(QVDataConnection* connection);

// After the queue clearing discarded every server's answers: when no answer
// can come any more, because the query slot is free (the last request's stop
// marker has arrived, and may have been thrown away with the results) or
// because the request that holds the slot was dropped unsent, the slot is
// free again and no discarding query waits for a stop marker; otherwise the
// one request under way still gets its answer, which its query drops up to
// the stop marker that frees the slot.
void EndDiscardedIODQueries(bool queuedRequestDropped);

// The level of "invalid value for PT_IODDATASETTYPE" in the hanging queries.
constexpr int32_t HangingInvalidMarkerLevel = QV_LOG_ERROR;

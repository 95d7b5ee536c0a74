/*
 * Tells every listed server the user's name, and finds the number the "DEFAULT" server keeps for
 * that name. Both paths send the same two request keys through RunIODQuery; they differ in the
 * set-up and in what becomes of the rows. The id search may insert the user and then call itself
 * once more, so it runs at most twice.
 */
#include "ServerUserCalls.h"

#include "IQVDataset.h"
#include "QVControlConnection.h"
#include "QVDicomDataset.h"
#include "QVIODServer.h"
#include "QVLog.h"
#include "RowValues.h"
#include "ServerSettingsQueries.h"
#include "SqlText.h"
#include "StatementWait.h"
#include "TApplication.h"

#include <chrono>

namespace {

// How long the insert of a new user may take to leave before the id is asked
// again.
constexpr std::chrono::seconds StatementSendLimit(5);

// The first key goes out empty and asks for the id, the second carries the name to look for.
void PutUserKeys(IQVDataset& request, const TQVString& userName)
{
    PutSettingsKey(request, 0x9913, 0x1040);
    PutSettingsKey(request, 0x9913, 0x1048, userName);
}

} // namespace

void sendUsernameToIODServer(const TQVString& userName)
{
    if (userName.empty())
        return;
    for (QVIODServer* server : ListIODServers()) {
        IODQuerySetup setup;
        setup.server = server;
        setup.logName = "sendUsernameToIODServer";
        setup.invalidMarkerLevel = QV_LOG_WARN;
        setup.dumpOnlyWithDatasetLogging = true;
        setup.checksNoDatabase = false;
        // The rows are not read.
        setup.onRow = [](IQVDataset*) {};
        // The server pointer is captured by value; the check runs while the answer is awaited and
        // reads the connections afresh each time.
        setup.stopWaiting = [server] {
            return server->reconnect.load() || !server->controlConnection || !server->dataConnection;
        };
        QVDicomDataset request;
        PutUserKeys(request, userName);
        RunIODQuery(setup, request);
    }
}

void queryIODInternalRisUserID(int32_t& id, const TQVString& userName, bool secondAttempt)
{
    IODQuerySetup setup = ServerSettingsSetup("queryIODInternalRisUserID", "Query User ID", QV_LOG_WARN);
    setup.buildRequest = [&](IQVDataset& request) {
        if (userName.empty())
            return false;
        PutUserKeys(request, userName);
        return true;
    };
    // The first row that carries an id decides.
    setup.onRow = [&](IQVDataset* row) {
        // Later rows find the id already set and change nothing, and so does an id the caller
        // passed in other than -1.
        if (id == -1 && rowvalues::Has(row, 0x9913, 0x1040))
            id = rowvalues::Int(row, 0x9913, 0x1040);
    };
    QVDicomDataset request;
    // Only a query that ended as Stopped, on the first attempt and with the id still -1, goes on
    // to the insert; any other end leaves the id as it is.
    if (RunIODQuery(setup, request) != IODQueryEnd::Stopped || id != -1 || secondAttempt)
        return;

    // The server computes the new id within the insert: with 7 as the highest id the user gets 8,
    // and in an empty table MAX is null, COALESCE makes it 0 and the user gets 1.
    const TQVString statement =
        "insert into ViewerRisUser (RisUserID, RisUserName) select COALESCE(MAX(RisUserID),0)+1," +
        QuoteSqlText(userName) + " from ViewerRisUser";
    QVIODServer* server = GetIODServer("DEFAULT", "");
    if (server == nullptr || !server->controlConnection || !server->dataConnection)
        return;
    // The own shared pointer keeps the connection alive during the wait, even if the server entry
    // lets go of it.
    const std::shared_ptr<QVControlConnection> control = server->controlConnection;
    control->addSQLStatement(statement);
    // The connection sends queued queries ahead of queued statements: the
    // second query waits until the insert has gone out.
    if (!AwaitStatementsSent(*control, StatementSendLimit)) {
        QV_LOG(QV_LOG_ERROR, "queryIODInternalRisUserID: the new user was not sent to the server in time");
        return;
    }
    // Passing true ends the recursion: a name still unknown after the insert leaves the id at -1
    // instead of inserting again.
    queryIODInternalRisUserID(id, userName, true);
}

// Emptying the server queues before a new study replaces the shown one.

#include "TNEWDATAFORM.h"

#include "IODQueryFrame.h"
#include "QVControlConnection.h"
#include "QVDataConnection.h"
#include "QVIODServer.h"

void TNEWDATAFORM::ClearServerQueues()
{
    bool queuedRequestDropped = false;
    for (QVIODServer* server : ListIODServers()) {
        if (server == nullptr)
            continue;
        // The GUI thread reads the record's connections without the lock.
        if (server->controlConnection)
            queuedRequestDropped = server->controlConnection->cleaerAll() > 0 || queuedRequestDropped;
        if (server->dataConnection) {
            // The queries waiting on the connection end as lost first, taking
            // the results that arrived so far (a stop marker among them ends
            // its answer); what is left is thrown away.
            DiscardIODQueryAnswers(server->dataConnection.get());
            server->dataConnection->clearResults();
        }
    }
    // A stop marker thrown away, or never to come for a request that was not
    // sent, leaves no query waiting for it and gives the query slot back.
    EndDiscardedIODQueries(queuedRequestDropped);
}

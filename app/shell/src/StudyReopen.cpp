// A study opened while the image server's connection broke: the queries and
// file requests made without a connection come back empty, so the viewers
// would stay black and the study's images would never be asked for again.
// Once the server is connected the study opens again, once.

#include "TNEWDATAFORM.h"

#include "GuardedCall.h"
#include "ImageReadingSupport.h"
#include "QVDataConnection.h"
#include "QVIODServer.h"
#include "QVLog.h"
#include "SettingsGlobals.h"
#include "StartupGlobals.h"
#include "TElTree.h"
#include "TItemData.h"

#include <QMetaObject>

namespace {

// The log's name of a patient or study item: its study UID, or for a
// patient its ID.
TQVString ItemName(const TElTreeItem* item)
{
    auto* data = static_cast<TItemData*>(item->Data);
    if (data == nullptr)
        return "an item";
    if (data->IsPatient() != 0)
        return "patient " + imagereading::DatasetText(data->GetDataset(), 0x0010, 0x0020);
    return "study " + imagereading::DatasetText(data->GetDataset(), 0x0020, 0x000D);
}

} // namespace

void TNEWDATAFORM::noteConnectionLossDuring(TElTreeItem* item, const std::shared_ptr<QVDataConnection>& before)
{
    if (!UseDatabase || item == nullptr)
        return;
    QVIODServer* server = GetIODServer("DEFAULT", "");
    const std::shared_ptr<QVDataConnection> now =
        server != nullptr ? GetIODServerConnections(server).data : std::shared_ptr<QVDataConnection>();
    if (before != nullptr && now == before && before->isConnected())
        return;
    if (m_reopening) {
        // The server broke off again on the same study: it is not asked
        // for it a third time, which could go on for as long as it breaks.
        QV_LOG(QV_LOG_WARN, "The image server's connection was lost again while " << ItemName(item)
                                                                                 << " opened; it is not opened again");
        return;
    }
    StudyToReopen = item;
    QV_LOG(QV_LOG_WARN, "The image server's connection was lost while "
                            << ItemName(item) << " opened; it opens again once the server is connected");
    // The connection may be back already: the check runs while an open waits.
    QMetaObject::invokeMethod(this, [this] { ReopenAfterReconnect(); }, Qt::QueuedConnection);
}

void TNEWDATAFORM::ReopenAfterReconnect()
{
    TElTreeItem* item = StudyToReopen;
    // An open under way keeps its viewers; its own end asks again.
    if (item == nullptr || ItemOpening)
        return;
    QVIODServer* server = GetIODServer("DEFAULT", "");
    if (server == nullptr || server->reconnect || !server->bothConnected())
        return;
    StudyToReopen = nullptr;
    QV_LOG(QV_LOG_INFO, "The image server is connected again: " << ItemName(item) << " opens again");
    m_reopening = true;
    ItemOpening = true;
    GuardedCall("ImageLoadHandler", [&] { ImageLoadHandler(item, nullptr, true); });
    ItemOpening = false;
    m_reopening = false;
}

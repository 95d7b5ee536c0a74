#include "StudyStatusStatements.h"

#include "IQVDataset.h"
#include "QVControlConnection.h"
#include "QVIODServer.h"
#include "QVLog.h"
#include "QVTextHelpers.h"
#include "RowValues.h"
#include "SettingsGlobals.h"
#include "SqlText.h"
#include "StartupGlobals.h"
#include "TElTree.h"

#include <algorithm>
#include <optional>
#include <string>

namespace studystatus {

namespace {

// Queues the statement on the "DEFAULT" server; false without that server
// or either of its connections.
bool queueStatusStatement(const TQVString& statement)
{
    QVIODServer* server = GetIODServer("DEFAULT", "");
    if (server == nullptr || !server->controlConnection || !server->dataConnection)
        return false;
    server->controlConnection->addSQLStatement(statement);
    return true;
}

// A database id as the statements take it: decimal digits only.
bool studyIdIsDecimal(const TQVString& text)
{
    return !text.empty() && std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; });
}

// The keyword id and the study id of a keyword item; false (logged when the
// study id is unusable) when either is missing.
bool keywordItemIds(TElTreeItem* item, int32_t& statusId, TQVString& object)
{
    auto* row = item != nullptr ? static_cast<IQVDataset*>(item->Data) : nullptr;
    if (row == nullptr)
        return false;
    const std::optional<TQVString> status = rowvalues::Find(row, 0x9913, 0x1060);
    const std::optional<TQVString> study = rowvalues::Find(row, 0x9913, 0x1032);
    if (!status || !study)
        return false;
    if (!studyIdIsDecimal(*study)) {
        QV_LOG(QV_LOG_WARN, "Keyword not changed: study id '" << *study << "' is not a number");
        return false;
    }
    statusId = QVAtoi(*status);
    object = *study;
    return true;
}

} // namespace

bool AddKeyword(const TQVString& name)
{
    return queueStatusStatement(" insert into StatusTypes (StatusID, StatusName, CategoryID)  (select "
                                "COALESCE(MAX(StatusID),0)+1, " +
                                QuoteSqlText(name) + ", 2 from StatusTypes) ");
}

bool SetPreventDelete(int32_t studyId)
{
    return queueStatusStatement("Update DcmStudy set PreventDelete = '1' where DcmStudy.ID = " +
                                std::to_string(studyId));
}

bool ClearPreventDelete(int32_t studyId)
{
    return queueStatusStatement("Update DcmStudy set PreventDelete = '0' where DcmStudy.ID = " +
                                std::to_string(studyId));
}

bool SetStudyKeyword(TElTreeItem* item)
{
    int32_t statusId = 0;
    TQVString object;
    if (!keywordItemIds(item, statusId, object))
        return false;
    // The workstation name is the site's text: quoted like any other.
    return queueStatusStatement("insert into StudystatusInfo (Object, Category, Status, UserID)  (select " + object +
                                ", 2, " + std::to_string(statusId) + ", " + QuoteSqlText(WorkstationName) + ")");
}

bool RemoveStudyKeyword(TElTreeItem* item)
{
    int32_t statusId = 0;
    TQVString object;
    if (!keywordItemIds(item, statusId, object))
        return false;
    return queueStatusStatement("delete from StudystatusInfo where Object = " + object +
                                " and Category = 2 and Status = " + std::to_string(statusId));
}

} // namespace studystatus

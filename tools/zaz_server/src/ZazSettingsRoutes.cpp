/*
 * Gives the viewer's settings requests something to read by running a fixed series of SQL
 * statements against the database. Requested keys serve as column names, written as
 * "group,element" in hexadecimal, so a row can be selected without translating names. Two tables
 * are generated from key ranges, seven views rename columns of other tables, and route rows
 * inserted last tie one key to each table or view. Every statement goes through one helper that
 * turns an error into an exception, so the first failure stops the rest.
 */
#include "ZazSettingsRoutes.h"

#include "ZazDatabase.h"

#include <cstdio>
#include <stdexcept>
#include <string>

namespace zaz {

namespace {

void mustRun(ZazDatabase& database, const std::string& statement)
{
    // An empty string from run means success. The exception text keeps at most 120 characters of
    // the statement, enough to tell which one failed.
    const std::string error = database.run(statement, {});
    if (!error.empty())
        throw std::runtime_error(error + " in: " + statement.substr(0, 120));
}

// A table with one text column per key of the group from `first` to `last`.
std::string keyTable(const char* name, unsigned group, unsigned first, unsigned last)
{
    // Both ends of the range are included: 10D6 to 10DC gives seven columns. The names need their
    // double quotes because they hold a comma.
    std::string sql = std::string("CREATE TABLE IF NOT EXISTS ") + name + " (";
    for (unsigned element = first; element <= last; ++element) {
        char column[16];
        std::snprintf(column, sizeof column, "%04X,%04X", group, element);
        sql += std::string(element == first ? "" : ", ") + "\"" + column + "\" TEXT";
    }
    return sql + ")";
}

// A REAL column as the viewer stores it: whole numbers without ".0".
std::string wholeNumber(const char* column)
{
    // 400.0 equals its integer cast and comes out as the text 400, while 37.5 differs from 37 and
    // stays as it is. NULL fails the comparison and passes through ELSE as NULL.
    return std::string("CASE WHEN ") + column + " = CAST(" + column + " AS INTEGER) THEN CAST(CAST(" + column +
           " AS INTEGER) AS TEXT) ELSE " + column + " END";
}

} // namespace

void CreateSettingsRoutes(ZazDatabase& database)
{
    mustRun(database, keyTable("RemoteAET", 0x9911, 0x10D6, 0x10DC));
    mustRun(database, keyTable("DicomPrinter", 0x9913, 0x1001, 0x101E));
    const char* const views[] = {"ZazRisUserRows", "ZazShortcutRows", "ZazCWPresetRows",       "ZazToolRows",
                                 "ZazKeywordRows", "ZazKeywordValueRows", "ZazDeleteLockRows"};
    // Views hold no rows, so they are dropped and made anew at each call and take on the
    // definitions below. The two tables above are kept with their contents. The drop must come
    // first, since the plain CREATE VIEW fails on an existing name.
    for (const char* view : views)
        mustRun(database, std::string("DROP VIEW IF EXISTS ") + view);
    mustRun(database, "CREATE VIEW ZazRisUserRows AS SELECT RisUserID AS \"9913,1040\", RisUserName AS \"9913,1048\" "
                      "FROM ViewerRisUser");
    mustRun(database, "CREATE VIEW ZazShortcutRows AS SELECT RisUserID AS \"9913,1040\", ShortcutName AS "
                      "\"9913,1056\", ShortcutValue AS \"9913,1057\" FROM ViewerShortcuts ORDER BY rowid");
    mustRun(database, "CREATE VIEW ZazCWPresetRows AS SELECT RisUserID AS \"9913,1040\", Description AS "
                      "\"9913,1045\", " +
                          wholeNumber("WindowWidth") + " AS \"9913,1046\", " + wholeNumber("WindowCenter") +
                          " AS \"9913,1047\" FROM ViewerCWPresets ORDER BY rowid");
    mustRun(database, "CREATE VIEW ZazToolRows AS SELECT RisUserID AS \"9913,1040\", SectionID AS \"9913,1041\", "
                      "ToolID AS \"9913,1043\", SortPosition AS \"9913,1049\", ToolDescription AS \"9913,1044\" "
                      "FROM ViewerTools ORDER BY rowid");
    mustRun(database, "CREATE VIEW ZazKeywordRows AS SELECT StatusID AS \"9913,1060\", StatusName AS "
                      "\"9913,1061\", CategoryID AS \"9913,1062\" FROM StatusTypes ORDER BY rowid");
    mustRun(database, "CREATE VIEW ZazKeywordValueRows AS SELECT Object AS \"9913,1063\", Category AS "
                      "\"9913,1064\", Status AS \"9913,1065\", UserID AS \"9913,1066\" FROM StudystatusInfo "
                      "ORDER BY rowid");
    mustRun(database, "CREATE VIEW ZazDeleteLockRows AS SELECT ID AS \"9913,1032\", PreventDelete AS "
                      "\"9913,101F\" FROM DcmStudy");
    // After the series and image routes: none of these keys is in their requests.
    mustRun(database, "INSERT OR REPLACE INTO ZazQueryRoute (Priority, Tags, View) VALUES "
                      "(1100, '9911,10D6', 'RemoteAET'), "
                      "(1110, '9913,1001', 'DicomPrinter'), "
                      "(1120, '9913,1048', 'ZazRisUserRows'), "
                      "(1130, '9913,1056', 'ZazShortcutRows'), "
                      "(1140, '9913,1045', 'ZazCWPresetRows'), "
                      "(1150, '9913,1043', 'ZazToolRows'), "
                      "(1160, '9913,1061', 'ZazKeywordRows'), "
                      "(1170, '9913,1065', 'ZazKeywordValueRows'), "
                      "(1180, '9913,101F', 'ZazDeleteLockRows')");
}

} // namespace zaz

/*
 * Wraps one SQLite connection that creates its tables on opening, runs statements and keeps a
 * journal of frames. The public calls take m_lock, so threads can share the object, while
 * executeLocked expects the lock to be held already. Text passed to execute first goes through
 * AdaptInsertSelect, which rewrites one form of insert that SQLite does not parse; run takes its
 * statement as it is. Both return an empty string for success and the error text otherwise.
 */
#include "ZazDatabase.h"

#include "Cp1252.h"
#include "ZazQuery.h"

#include <sqlite3.h>

#include <cctype>
#include <chrono>
#include <ctime>
#include <stdexcept>

namespace zaz {

namespace {

// The hanging table: key columns, then per monitor its layout code and nine
// viewports with their options and values.
std::string hangingsTable()
{
    // Builds 8 leading columns and 28 for each of the 4 monitors, 120 in all. A monitor's columns
    // are grouped by suffix: S1, then S1_VP1 to S1_VP9, then the nine _Options and the nine _Value
    // columns.
    std::string sql = "CREATE TABLE IF NOT EXISTS ViewerStudyHangings (ID INTEGER PRIMARY KEY AUTOINCREMENT, "
                      "UserID INTEGER, Modality TEXT COLLATE ZAZFOLD, StudyDescription TEXT COLLATE ZAZFOLD, "
                      "Device TEXT COLLATE ZAZFOLD, Layout INTEGER, "
                      "UseDesc INTEGER, UseNumber INTEGER";
    for (int monitor = 1; monitor <= 4; ++monitor) {
        const std::string s = "S" + std::to_string(monitor);
        sql += ", " + s + " INTEGER";
        for (const char* suffix : {"", "_Options", "_Value"})
            for (int vp = 1; vp <= 9; ++vp)
                sql += ", " + s + "_VP" + std::to_string(vp) + suffix + " TEXT";
    }
    return sql + ")";
}

// IF NOT EXISTS leaves a table that is already there untouched, so a column added here does not
// reach existing databases.
const char* const kTables[] = {
    "CREATE TABLE IF NOT EXISTS StatusTypes (StatusID INTEGER, StatusName TEXT, CategoryID INTEGER)",
    "CREATE TABLE IF NOT EXISTS StudystatusInfo (Object INTEGER, Category INTEGER, Status INTEGER, UserID TEXT)",
    "CREATE TABLE IF NOT EXISTS DcmStudy (ID INTEGER PRIMARY KEY, PreventDelete TEXT DEFAULT '0')",
    "CREATE TABLE IF NOT EXISTS ViewerTools (RisUserID INTEGER, ToolID INTEGER, SortPosition INTEGER, "
    "SectionID INTEGER, ToolDescription TEXT)",
    "CREATE TABLE IF NOT EXISTS ViewerRisUser (RisUserID INTEGER, RisUserName TEXT)",
    "CREATE TABLE IF NOT EXISTS ViewerShortcuts (RisUserID INTEGER, ShortcutName TEXT, ShortcutValue TEXT)",
    "CREATE TABLE IF NOT EXISTS ViewerCWPresets (RisUserID INTEGER, Description TEXT, WindowWidth REAL, "
    "WindowCenter REAL)",
    "CREATE TABLE IF NOT EXISTS ZazJournal (ID INTEGER PRIMARY KEY AUTOINCREMENT, Time TEXT, Client INTEGER, "
    "Channel TEXT, Class INTEGER, Version INTEGER, Length1 INTEGER, Length2 INTEGER, Text TEXT, Dataset TEXT, "
    "Features TEXT, Error TEXT)",
};

// The word must be given in lower case; the text may use either. It has to end at a word boundary:
// "INSERT(" matches insert, "inserted" does not.
bool startsWithWord(const std::string& text, size_t pos, const char* word)
{
    for (size_t i = 0; word[i] != '\0'; ++i, ++pos) {
        if (pos >= text.size() || std::tolower(static_cast<unsigned char>(text[pos])) != word[i])
            return false;
    }
    return pos >= text.size() || !(std::isalnum(static_cast<unsigned char>(text[pos])) || text[pos] == '_');
}

size_t skipBlanks(const std::string& text, size_t pos)
{
    while (pos < text.size() && std::isspace(static_cast<unsigned char>(text[pos])))
        ++pos;
    return pos;
}

// The index of the parenthesis that closes the one at `open`, quotes skipped;
// npos when there is none.
size_t matchingParenthesis(const std::string& text, size_t open)
{
    // In "(a, ')')" the quoted parenthesis is passed over and the result is 7. A doubled quote
    // inside a literal closes and at once reopens it, which comes to the same.
    int depth = 0;
    char quote = 0;
    for (size_t i = open; i < text.size(); ++i) {
        const char c = text[i];
        if (quote != 0) {
            if (c == quote)
                quote = 0;
        } else if (c == '\'' || c == '"') {
            quote = c;
        } else if (c == '(') {
            ++depth;
        } else if (c == ')' && --depth == 0) {
            return i;
        }
    }
    return std::string::npos;
}

// UTC with milliseconds, padded with zeros so that sorting the text sorts by time.
std::string nowText()
{
    const auto now = std::chrono::system_clock::now();
    const std::time_t seconds = std::chrono::system_clock::to_time_t(now);
    const auto millis =
        std::chrono::duration_cast<std::chrono::milliseconds>(now.time_since_epoch()).count() % 1000;
    std::tm utc{};
    gmtime_r(&seconds, &utc);
    char text[80];
    std::snprintf(text, sizeof text, "%04d-%02d-%02d %02d:%02d:%02d.%03d", utc.tm_year + 1900, utc.tm_mon + 1,
                  utc.tm_mday, utc.tm_hour, utc.tm_min, utc.tm_sec, int(millis));
    return text;
}

void bindText(sqlite3_stmt* statement, int index, const std::string& text)
{
    // SQLITE_TRANSIENT makes SQLite copy the bytes during the call, so temporaries such as the
    // result of nowText() may be passed.
    sqlite3_bind_text(statement, index, text.c_str(), int(text.size()), SQLITE_TRANSIENT);
}

// A negative number stands for an absent value and is stored as NULL.
void bindNumber(sqlite3_stmt* statement, int index, int64_t value)
{
    if (value < 0)
        sqlite3_bind_null(statement, index);
    else
        sqlite3_bind_int64(statement, index, value);
}

} // namespace

// SQLite rejects a parenthesised select after the column list, so "INSERT INTO T (A) (SELECT B
// FROM C)" becomes "INSERT INTO T (A) SELECT B FROM C". A statement that departs from this shape
// at any step is returned unchanged, for SQLite to judge.
std::string AdaptInsertSelect(const std::string& statement)
{
    size_t pos = skipBlanks(statement, 0);
    if (!startsWithWord(statement, pos, "insert"))
        return statement;
    pos = skipBlanks(statement, pos + 6);
    if (!startsWithWord(statement, pos, "into"))
        return statement;
    pos = skipBlanks(statement, pos + 4);
    while (pos < statement.size() && statement[pos] != '(' && !std::isspace(static_cast<unsigned char>(statement[pos])))
        ++pos; // the table name
    pos = skipBlanks(statement, pos);
    if (pos >= statement.size() || statement[pos] != '(')
        return statement;
    const size_t columnsEnd = matchingParenthesis(statement, pos);
    if (columnsEnd == std::string::npos)
        return statement;
    const size_t open = skipBlanks(statement, columnsEnd + 1);
    if (open >= statement.size() || statement[open] != '(' ||
        !startsWithWord(statement, skipBlanks(statement, open + 1), "select"))
        return statement;
    const size_t close = matchingParenthesis(statement, open);
    if (close == std::string::npos)
        return statement;
    // Only a select that is the whole rest of the statement.
    size_t rest = skipBlanks(statement, close + 1);
    if (rest < statement.size() && statement[rest] == ';')
        rest = skipBlanks(statement, rest + 1);
    // Anything after the closing parenthesis but blanks and one semicolon, such as a UNION, means
    // that the parentheses may not simply be dropped.
    if (rest != statement.size())
        return statement;
    std::string adapted = statement;
    // The later parenthesis goes first; erasing the opening one would shift the index of the
    // closing one.
    adapted.erase(close, 1);
    adapted.erase(open, 1);
    return adapted;
}

namespace {

// Orders two UTF-8 texts by their folded Cp1252 bytes. When one is the start of the other, the
// shorter comes first. SQLite passes lengths because the texts need not end in a zero byte.
int CompareFolded(void*, int lengthA, const void* a, int lengthB, const void* b)
{
    const std::string left = Utf8ToCp1252(std::string_view(static_cast<const char*>(a), size_t(lengthA)));
    const std::string right = Utf8ToCp1252(std::string_view(static_cast<const char*>(b), size_t(lengthB)));
    for (size_t i = 0; i < left.size() && i < right.size(); ++i) {
        const unsigned char l = FoldCp1252(static_cast<unsigned char>(left[i]));
        const unsigned char r = FoldCp1252(static_cast<unsigned char>(right[i]));
        if (l != r)
            return l < r ? -1 : 1;
    }
    return left.size() == right.size() ? 0 : (left.size() < right.size() ? -1 : 1);
}

} // namespace

bool RegisterFoldCollation(sqlite3* db)
{
    return sqlite3_create_collation_v2(db, "ZAZFOLD", SQLITE_UTF8, nullptr, CompareFolded, nullptr) == SQLITE_OK;
}

ZazDatabase::ZazDatabase(const std::string& fileName)
{
    // NOMUTEX turns off SQLite's own locking of the connection, so every use after construction
    // has to hold m_lock.
    if (sqlite3_open_v2(fileName.c_str(), &m_db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_NOMUTEX,
                        nullptr) != SQLITE_OK) {
        // SQLite usually leaves a handle even when opening fails; it carries the message, which
        // must be copied before the close. The destructor does not run after a throw from here, so
        // each failing path closes the handle itself.
        const std::string message = m_db ? sqlite3_errmsg(m_db) : "out of memory";
        sqlite3_close(m_db);
        throw std::runtime_error("cannot open database " + fileName + ": " + message);
    }
    // Waits up to ten seconds for a lock held by another connection before a statement fails as
    // busy.
    sqlite3_busy_timeout(m_db, 10000);
    // Collations belong to a connection and are not stored in the file. This one must be
    // registered before the table that hangingsTable() describes is created, because its columns
    // name ZAZFOLD.
    RegisterFoldCollation(m_db);
    for (const std::string& setup :
         {std::string("PRAGMA journal_mode=WAL"), std::string("PRAGMA synchronous=NORMAL"), hangingsTable()}) {
        const std::string error = executeLocked(setup);
        if (!error.empty()) {
            sqlite3_close(m_db);
            throw std::runtime_error("cannot set up database " + fileName + ": " + error);
        }
    }
    for (const char* table : kTables) {
        const std::string error = executeLocked(table);
        if (!error.empty()) {
            sqlite3_close(m_db);
            throw std::runtime_error("cannot set up database " + fileName + ": " + error);
        }
    }
}

// sqlite3_close refuses while a prepared statement is still open, so journal and run must finalize
// theirs.
ZazDatabase::~ZazDatabase() { sqlite3_close(m_db); }

// Callers hold m_lock, except the constructor, when no other thread can know the object yet.
// sqlite3_exec runs all statements in the text, and rows they yield are dropped.
std::string ZazDatabase::executeLocked(const std::string& statement)
{
    char* message = nullptr;
    if (sqlite3_exec(m_db, statement.c_str(), nullptr, nullptr, &message) == SQLITE_OK)
        return {};
    std::string error = message ? message : sqlite3_errmsg(m_db);
    sqlite3_free(message);
    // An empty result means success, so a failure must never return one.
    if (error.empty())
        error = "statement failed";
    return error;
}

// Goes through executeLocked because m_lock is not recursive: a second locking call from here
// would block.
std::string ZazDatabase::execute(const std::string& statement)
{
    std::lock_guard<std::mutex> lock(m_lock);
    return executeLocked(AdaptInsertSelect(statement));
}

// The row's ID is left out and assigned by SQLite. A write that fails is not reported to the
// caller.
void ZazDatabase::journal(const ZazJournalEntry& entry)
{
    std::lock_guard<std::mutex> lock(m_lock);
    sqlite3_stmt* statement = nullptr;
    if (sqlite3_prepare_v2(m_db,
                           "INSERT INTO ZazJournal (Time, Client, Channel, Class, Version, Length1, Length2, Text, "
                           "Dataset, Features, Error) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)",
                           -1, &statement, nullptr) != SQLITE_OK)
        return;
    bindText(statement, 1, nowText());
    sqlite3_bind_int(statement, 2, entry.client);
    bindText(statement, 3, entry.channel);
    bindNumber(statement, 4, entry.frameClass);
    bindNumber(statement, 5, entry.version);
    bindNumber(statement, 6, entry.length1);
    bindNumber(statement, 7, entry.length2);
    bindText(statement, 8, entry.text);
    bindText(statement, 9, entry.dataset);
    bindText(statement, 10, entry.features);
    bindText(statement, 11, entry.error);
    sqlite3_step(statement);
    sqlite3_finalize(statement);
}

// Binds the parameters as text in order, the first to the first placeholder. Rows are appended to
// what the caller's vector already holds, while columns is cleared first.
std::string ZazDatabase::run(const std::string& statement, const std::vector<std::string>& parameters,
                             std::vector<std::vector<std::string>>* rows, std::vector<std::string>* columns)
{
    std::lock_guard<std::mutex> lock(m_lock);
    sqlite3_stmt* prepared = nullptr;
    // Only the first statement in the text is compiled, unlike in execute.
    if (sqlite3_prepare_v2(m_db, statement.c_str(), int(statement.size()), &prepared, nullptr) != SQLITE_OK)
        return sqlite3_errmsg(m_db);
    for (size_t i = 0; i < parameters.size(); ++i)
        bindText(prepared, int(i + 1), parameters[i]);
    // The column count and names are known before the first step, so columns is filled even when
    // no row comes back.
    const int count = sqlite3_column_count(prepared);
    if (columns != nullptr) {
        columns->clear();
        for (int i = 0; i < count; ++i)
            columns->push_back(sqlite3_column_name(prepared, i));
    }
    int status = SQLITE_OK;
    // Steps to the end even when no rows are wanted, since the statement does its work only while
    // being stepped.
    while ((status = sqlite3_step(prepared)) == SQLITE_ROW) {
        if (rows == nullptr)
            continue;
        std::vector<std::string> row(static_cast<size_t>(count));
        for (int i = 0; i < count; ++i) {
            // The text is fetched before its byte count, so that the count refers to the UTF-8
            // form. A NULL leaves the cell an empty string, the same as an empty text.
            const auto* text = sqlite3_column_text(prepared, i);
            if (text != nullptr)
                row[size_t(i)].assign(reinterpret_cast<const char*>(text), size_t(sqlite3_column_bytes(prepared, i)));
        }
        rows->push_back(std::move(row));
    }
    // The message is copied before the statement is finalized, as later SQLite calls may overwrite
    // it.
    std::string error = status == SQLITE_DONE ? std::string() : std::string(sqlite3_errmsg(m_db));
    sqlite3_finalize(prepared);
    return error;
}

} // namespace zaz

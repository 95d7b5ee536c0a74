#pragma once
// The server's SQLite database: the tables the program's statements name, and
// the journal of everything the server took in. One connection, one writer:
// every statement runs and commits before the next one starts.

#include <cstdint>
#include <mutex>
#include <string>
#include <vector>

struct sqlite3;

namespace zaz {

struct ZazJournalEntry {
    int client = 0;
    std::string channel; // "control" or "data"
    int frameClass = -1;
    int version = -1;
    int64_t length1 = -1;
    int64_t length2 = -1;
    std::string text;     // UTF-8
    std::string dataset;  // dump, UTF-8
    std::string features; // "version.class" pairs, blank-separated
    std::string error;
};

// SQLite refuses "insert into T (columns)  (select ...)": the parentheses
// around a select that is the whole source of an INSERT are taken away; every
// other text comes back unchanged.
std::string AdaptInsertSelect(const std::string& statement);

// The collation ZAZFOLD: texts compared as Windows-1252 without regard to
// letter case, umlauts included, as the query engine compares the hanging
// keys. Every connection that reads or changes ViewerStudyHangings needs it.
bool RegisterFoldCollation(sqlite3* db);

class ZazDatabase
{
public:
    // Opens (creating when needed) the file in WAL mode and makes the tables.
    // Throws std::runtime_error when it cannot.
    explicit ZazDatabase(const std::string& fileName);
    ~ZazDatabase();
    ZazDatabase(const ZazDatabase&) = delete;
    ZazDatabase& operator=(const ZazDatabase&) = delete;

    // Runs a statement (UTF-8); returns SQLite's message, empty on success.
    std::string execute(const std::string& statement);
    void journal(const ZazJournalEntry& entry);
    // Runs one statement with its "?" parameters bound as texts; its rows
    // (NULL read as empty text) and column names go to `rows` and `columns`
    // when given. Returns SQLite's message, empty on success.
    std::string run(const std::string& statement, const std::vector<std::string>& parameters = {},
                    std::vector<std::vector<std::string>>* rows = nullptr, std::vector<std::string>* columns = nullptr);

private:
    std::string executeLocked(const std::string& statement);

    std::mutex m_lock;
    sqlite3* m_db = nullptr;
};

} // namespace zaz

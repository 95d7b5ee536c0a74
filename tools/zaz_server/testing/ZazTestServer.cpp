/*
 * Runs one server process in a temporary folder of its own and inspects that server's SQLite file
 * from outside. The constructor makes the folders, start() launches the binary with paths and
 * ports and takes the real ports from its ready line, and the destructor ends the process before
 * it deletes the folder. journal(), waitForJournal(), query() and execute() bypass the process:
 * they open short connections of their own to the database file, which must exist by then.
 * command() instead goes through the process's pipes.
 */
#include "ZazTestServer.h"

#include "ZazDatabase.h"

#include <sqlite3.h>

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <thread>

namespace zaztest {

namespace fs = std::filesystem;

std::string ZazServerBinary()
{
    // An empty variable counts as unset. The environment wins over the compiled-in path, so
    // another binary can be tested without a rebuild.
    if (const char* path = std::getenv("ZAZ_SERVER_BINARY"); path != nullptr && *path != '\0')
        return path;
#ifdef ZAZ_SERVER_BINARY
    return ZAZ_SERVER_BINARY;
#else
    throw std::runtime_error("ZAZ_SERVER_BINARY is not set");
#endif
}

namespace {

// A read-only connection to the server's database for the extent of a read.
class ReadConnection
{
public:
    // Neither mode includes SQLITE_OPEN_CREATE, so a database that does not exist yet is an error
    // and not a new empty file.
    explicit ReadConnection(const fs::path& file, bool write = false)
    {
        if (sqlite3_open_v2(file.c_str(), &m_db, write ? SQLITE_OPEN_READWRITE : SQLITE_OPEN_READONLY, nullptr) !=
            SQLITE_OK) {
            // The handle can exist even after a failed open, and the destructor does not run when
            // the constructor throws, so it is closed here.
            sqlite3_close(m_db);
            throw std::runtime_error("cannot open " + file.string());
        }
        // The server may hold a lock while it writes; SQLite then retries for up to ten seconds
        // before it reports busy.
        sqlite3_busy_timeout(m_db, 10000);
        // A collation belongs to one connection, and SQL that uses an unregistered one fails.
        zaz::RegisterFoldCollation(m_db);
    }
    ~ReadConnection() { sqlite3_close(m_db); }
    ReadConnection(const ReadConnection&) = delete;
    ReadConnection& operator=(const ReadConnection&) = delete;

    // Only the first statement in `sql` is compiled. The caller owns the result and has to
    // finalize it before the connection closes, as sqlite3_close refuses while statements are
    // left.
    sqlite3_stmt* prepare(const std::string& sql)
    {
        sqlite3_stmt* statement = nullptr;
        if (sqlite3_prepare_v2(m_db, sql.c_str(), -1, &statement, nullptr) != SQLITE_OK)
            throw std::runtime_error(std::string("cannot prepare ") + sql + ": " + sqlite3_errmsg(m_db));
        return statement;
    }

private:
    sqlite3* m_db = nullptr;
};

std::string columnText(sqlite3_stmt* statement, int column)
{
    // The text is fetched before its byte count because the fetch may convert the value. The count
    // keeps embedded zero bytes; NULL becomes an empty string.
    const auto* text = sqlite3_column_text(statement, column);
    return text ? std::string(reinterpret_cast<const char*>(text), size_t(sqlite3_column_bytes(statement, column)))
                : std::string();
}

template <typename T>
std::optional<T> columnNumber(sqlite3_stmt* statement, int column)
{
    // Without this test NULL would read as 0 and could not be told from a stored zero.
    if (sqlite3_column_type(statement, column) == SQLITE_NULL)
        return std::nullopt;
    return T(sqlite3_column_int64(statement, column));
}

} // namespace

ZazTestServer::ZazTestServer()
{
    std::string pattern = (fs::temp_directory_path() / "zaz-test-XXXXXX").string();
    // mkdtemp replaces the X's in place, so it needs a writable buffer, and `pattern` then holds
    // the real name.
    if (::mkdtemp(pattern.data()) == nullptr)
        throw std::runtime_error("mkdtemp failed");
    m_folder = pattern;
    m_root = m_folder / "root";
    m_config = m_folder / "config";
    m_database = m_folder / "zaz.db";
    fs::create_directories(m_root);
    fs::create_directories(m_config);
}

ZazTestServer::~ZazTestServer()
{
    // The process has to end first, or it could still write into the folder while it is being
    // removed. The error_code form keeps a failed removal from throwing out of the destructor.
    m_process.stop();
    std::error_code ec;
    fs::remove_all(m_folder, ec);
}

void ZazTestServer::start(uint16_t controlPort, uint16_t dataPort, const std::vector<std::string>& extra)
{
    std::vector<std::string> arguments{"--root",         m_root.string(),
                                       "--config",       m_config.string(),
                                       "--db",           m_database.string(),
                                       "--control-port", std::to_string(controlPort),
                                       "--data-port",    std::to_string(dataPort)};
    arguments.insert(arguments.end(), extra.begin(), extra.end());
    const std::string ready =
        m_process.start(ZazServerBinary(), arguments, "ZAZ ready ", (m_folder / "stderr.txt").string());
    unsigned control = 0, data = 0;
    // Port 0 in the arguments leaves the choice to the server, so the real numbers come from this
    // line. "ZAZ ready control=40001 data=40002" fills both and gives 2; a line with fewer matches
    // throws.
    if (std::sscanf(ready.c_str(), "ZAZ ready control=%u data=%u", &control, &data) != 2)
        throw std::runtime_error("unexpected ready line: " + ready);
    m_controlPort = uint16_t(control);
    m_dataPort = uint16_t(data);
}

std::string ZazTestServer::command(const std::string& line) { return m_process.command(line); }

std::vector<ZazJournalRow> ZazTestServer::journal() const
{
    ReadConnection db(m_database);
    sqlite3_stmt* statement = db.prepare("SELECT ID, Client, Channel, Class, Version, Length1, Length2, Text, "
                                         "Dataset, Features, Error FROM ZazJournal ORDER BY ID");
    std::vector<ZazJournalRow> rows;
    while (sqlite3_step(statement) == SQLITE_ROW) {
        ZazJournalRow row;
        row.id = sqlite3_column_int64(statement, 0);
        row.client = sqlite3_column_int(statement, 1);
        row.channel = columnText(statement, 2);
        row.frameClass = columnNumber<int>(statement, 3);
        row.version = columnNumber<int>(statement, 4);
        row.length1 = columnNumber<int64_t>(statement, 5);
        row.length2 = columnNumber<int64_t>(statement, 6);
        row.text = columnText(statement, 7);
        row.dataset = columnText(statement, 8);
        row.features = columnText(statement, 9);
        row.error = columnText(statement, 10);
        rows.push_back(std::move(row));
    }
    sqlite3_finalize(statement);
    return rows;
}

bool ZazTestServer::waitForJournal(const std::function<bool(const std::vector<ZazJournalRow>&)>& accept,
                                   std::chrono::milliseconds deadline) const
{
    const auto end = std::chrono::steady_clock::now() + deadline;
    while (true) {
        // The check comes before the time test, so even a deadline of 0 reads the journal once.
        if (accept(journal()))
            return true;
        if (std::chrono::steady_clock::now() >= end)
            return false;
        // The journal has no change notice; read it again after a short pause.
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
}

std::vector<std::string> ZazTestServer::query(const std::string& sql) const
{
    // Writable: tests also fill the tables the index leaves empty.
    ReadConnection db(m_database, true);
    sqlite3_stmt* statement = db.prepare(sql);
    std::vector<std::string> rows;
    while (sqlite3_step(statement) == SQLITE_ROW) {
        std::string row;
        for (int column = 0; column < sqlite3_column_count(statement); ++column) {
            if (column > 0)
                row += "|";
            // NULL and empty text both leave nothing between the bars: the values 1, NULL and x
            // give "1||x".
            row += columnText(statement, column);
        }
        rows.push_back(std::move(row));
    }
    sqlite3_finalize(statement);
    return rows;
}

std::string ZazTestServer::execute(const std::string& sql) const
{
    sqlite3* db = nullptr;
    if (sqlite3_open_v2(m_database.c_str(), &db, SQLITE_OPEN_READWRITE, nullptr) != SQLITE_OK) {
        sqlite3_close(db);
        return "cannot open " + m_database.string();
    }
    sqlite3_busy_timeout(db, 10000);
    char* message = nullptr;
    std::string error;
    // sqlite3_exec runs the statements of the string one after another and stops at the first
    // error, so those before it may already have taken effect.
    if (sqlite3_exec(db, sql.c_str(), nullptr, nullptr, &message) != SQLITE_OK)
        error = message != nullptr ? message : "failed";
    // SQLite allocated the message and it was copied above; freeing null does nothing.
    sqlite3_free(message);
    sqlite3_close(db);
    return error;
}

std::string ZazTestServer::stderrText() const
{
    std::ifstream in(m_folder / "stderr.txt");
    std::ostringstream text;
    // A missing or empty file adds nothing, so the result is then an empty string.
    text << in.rdbuf();
    return text.str();
}

} // namespace zaztest

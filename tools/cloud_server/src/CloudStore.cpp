/*
 * Keeps accounts, mappings and file records in SQLite and the uploaded bytes as files under one
 * folder. Each public operation takes m_lock and then sends its SQL through run(), which takes no
 * lock itself and relies on its caller holding it. An upload passes through in two steps:
 * openIncoming creates a file for the caller to fill, and storeUpload later records it and renames
 * it to its final place. Ids start at 1, so the lookups can use 0 for "not found".
 */
#include "CloudStore.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <stdexcept>

namespace cloudserver {
namespace {

// Only Mappings.Key is unique. Names and addresses in Accounts may repeat as far as the database
// is concerned, so the methods below must deal with that themselves.
const char* const kSchema =
    "CREATE TABLE IF NOT EXISTS Accounts (Id INTEGER PRIMARY KEY AUTOINCREMENT, Name TEXT, Email TEXT, "
    "Puk TEXT, Creator INTEGER, Activated INTEGER NOT NULL DEFAULT 0);"
    "CREATE TABLE IF NOT EXISTS Mappings (Id INTEGER PRIMARY KEY AUTOINCREMENT, Key TEXT UNIQUE NOT NULL, "
    "Account INTEGER NOT NULL);"
    "CREATE TABLE IF NOT EXISTS Files (Id INTEGER PRIMARY KEY AUTOINCREMENT, Account INTEGER NOT NULL, "
    "Mapping INTEGER NOT NULL, Name TEXT, Dicom TEXT, Quality TEXT, Size TEXT, Multiple TEXT, "
    "Bytes INTEGER NOT NULL, Path TEXT NOT NULL);";

// Creates one level only, so a parent must be made before its child. A folder that already exists
// is accepted.
void makeFolder(const std::string& path)
{
    if (::mkdir(path.c_str(), 0700) != 0 && errno != EEXIST)
        throw std::runtime_error("cannot create " + path + ": " + std::strerror(errno));
}

struct Statement
{
    sqlite3_stmt* handle = nullptr;
    // Finalizes on every way out of run(), exceptions included; after a failed prepare the handle
    // is null, which SQLite ignores.
    ~Statement() { sqlite3_finalize(handle); }
};

} // namespace

CloudStore::CloudStore(const std::string& folder, const std::string& databaseFile)
    : m_folder(folder)
{
    makeFolder(m_folder);
    if (sqlite3_open(databaseFile.c_str(), &m_db) != SQLITE_OK)
        throw std::runtime_error("cannot open database " + databaseFile);
    // Waits up to 5000 ms when another connection holds the database, instead of failing at once.
    sqlite3_busy_timeout(m_db, 5000);
    char* error = nullptr;
    const std::string setup = std::string("PRAGMA journal_mode=WAL;") + kSchema;
    if (sqlite3_exec(m_db, setup.c_str(), nullptr, nullptr, &error) != SQLITE_OK) {
        const std::string text = error ? error : "unknown";
        // The message was allocated by SQLite, so it is copied before being freed.
        sqlite3_free(error);
        throw std::runtime_error("database set-up failed: " + text);
    }
}

CloudStore::~CloudStore()
{
    sqlite3_close(m_db);
}

// Runs one statement and returns the first column of its first row, the new row's id for an
// insert, or 0. A SELECT that finds nothing thus gives 0, and so does a NULL column.
int64_t CloudStore::run(const char* sql, const std::vector<Value>& values, bool insert)
{
    Statement statement;
    if (sqlite3_prepare_v2(m_db, sql, -1, &statement.handle, nullptr) != SQLITE_OK)
        throw std::runtime_error(std::string("SQL failed: ") + sqlite3_errmsg(m_db));
    // SQLite numbers its parameters from 1.
    int index = 1;
    for (const Value& value : values) {
        if (const int64_t* number = std::get_if<int64_t>(&value))
            sqlite3_bind_int64(statement.handle, index++, *number);
        else {
            const std::string& text = std::get<std::string>(value);
            sqlite3_bind_text(statement.handle, index++, text.data(), int(text.size()), SQLITE_TRANSIENT);
        }
    }
    const int step = sqlite3_step(statement.handle);
    if (step == SQLITE_ROW)
        return sqlite3_column_int64(statement.handle, 0);
    if (step != SQLITE_DONE)
        throw std::runtime_error(std::string("SQL failed: ") + sqlite3_errmsg(m_db));
    // The last row id belongs to the connection, not the statement; the caller's lock keeps
    // another thread's insert from changing it first.
    return insert ? sqlite3_last_insert_rowid(m_db) : 0;
}

int64_t CloudStore::creatorAccount(const std::string& name)
{
    std::lock_guard lock(m_lock);
    // Name has no unique constraint, so look-up and insert must share one lock, or two callers
    // could both add the name.
    const int64_t existing = run("SELECT Id FROM Accounts WHERE Name = ?", {name}, false);
    if (existing > 0)
        return existing;
    return run("INSERT INTO Accounts (Name) VALUES (?)", {name}, true);
}

bool CloudStore::activate(const std::string& email)
{
    std::lock_guard lock(m_lock);
    run("UPDATE Accounts SET Activated = 1 WHERE Email = ?", {email}, false);
    // Counts the rows the UPDATE matched, so activating an account twice still gives true. It must
    // be read under the same lock.
    return sqlite3_changes(m_db) > 0;
}

int64_t CloudStore::findAccount(const std::string& nameOrEmail)
{
    std::lock_guard lock(m_lock);
    // ?1 binds one value to both comparisons; if several accounts match, the lowest id wins.
    return run("SELECT Id FROM Accounts WHERE Name = ?1 OR Email = ?1 ORDER BY Id LIMIT 1", {nameOrEmail}, false);
}

int64_t CloudStore::createAccount(const std::string& email, const std::string& puk, int64_t creator)
{
    std::lock_guard lock(m_lock);
    // Does not look for an existing address: a second call with the same one adds another account.
    return run("INSERT INTO Accounts (Email, Puk, Creator) VALUES (?, ?, ?)", {email, puk, creator}, true);
}

bool CloudStore::accountExists(int64_t id)
{
    std::lock_guard lock(m_lock);
    return run("SELECT COUNT(*) FROM Accounts WHERE Id = ?", {id}, false) > 0;
}

int64_t CloudStore::activated(const std::string& email)
{
    std::lock_guard lock(m_lock);
    // With several accounts of one address, one activated is enough. With none, MAX gives NULL,
    // read as 0.
    return run("SELECT MAX(Activated) FROM Accounts WHERE Email = ?", {email}, false) > 0 ? 1 : 0;
}

int64_t CloudStore::findMapping(const std::string& key)
{
    std::lock_guard lock(m_lock);
    return run("SELECT Id FROM Mappings WHERE Key = ?", {key}, false);
}

int64_t CloudStore::createMapping(const std::string& key, int64_t account)
{
    std::lock_guard lock(m_lock);
    const int64_t existing = run("SELECT Id FROM Mappings WHERE Key = ?", {key}, false);
    // A known key keeps its id and its account; the account passed in is not compared.
    if (existing > 0)
        return existing;
    return run("INSERT INTO Mappings (Key, Account) VALUES (?, ?)", {key, account}, true);
}

bool CloudStore::mappingOf(int64_t mapping, int64_t account)
{
    std::lock_guard lock(m_lock);
    return run("SELECT COUNT(*) FROM Mappings WHERE Id = ? AND Account = ?", {mapping, account}, false) > 0;
}

int CloudStore::openIncoming(std::string& path)
{
    std::lock_guard lock(m_lock);
    for (int tries = 0; tries < 1000; ++tries) {
        path = m_folder + "/incoming-" + std::to_string(::getpid()) + "-" + std::to_string(++m_incomingNumber);
        // O_EXCL refuses a name already there, such as one left by an earlier process with the
        // same pid; the loop then tries the next number. Other errors return -1 at once.
        const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
        if (fd >= 0 || errno != EEXIST)
            return fd;
    }
    return -1;
}

int64_t CloudStore::storeUpload(const std::string& incoming, int64_t account, int64_t mapping,
                                const UploadOptions& options, int64_t bytes)
{
    std::lock_guard lock(m_lock);
    const std::string accountFolder = m_folder + "/" + std::to_string(account);
    const std::string mappingFolder = accountFolder + "/" + std::to_string(mapping);
    makeFolder(accountFolder);
    makeFolder(mappingFolder);
    run("BEGIN", {}, false);
    try {
        // The file is named after the row's id, known only after the insert, so Path starts empty
        // and is set below. Account 3, mapping 7 and id 12 give "3/7/12", relative to the store
        // folder.
        const int64_t id = run("INSERT INTO Files (Account, Mapping, Name, Dicom, Quality, Size, Multiple, Bytes, Path) "
                               "VALUES (?, ?, ?, ?, ?, ?, ?, ?, '')",
                               {account, mapping, options.name, options.dicom, options.quality, options.size,
                                options.multiple, bytes},
                               true);
        const std::string relative = std::to_string(account) + "/" + std::to_string(mapping) + "/" + std::to_string(id);
        // A failed rename throws, and the rollback removes the row, so no record is left without
        // its file.
        if (::rename(incoming.c_str(), (m_folder + "/" + relative).c_str()) != 0)
            throw std::runtime_error(std::string("cannot file the upload: ") + std::strerror(errno));
        run("UPDATE Files SET Path = ? WHERE Id = ?", {relative, id}, false);
        run("COMMIT", {}, false);
        return id;
    } catch (...) {
        run("ROLLBACK", {}, false);
        throw;
    }
}

} // namespace cloudserver

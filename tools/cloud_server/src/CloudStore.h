#pragma once
// The cloud test service's records (SQLite: Accounts, Mappings, Files) and
// its upload folder. Uploaded files are named after row ids only; the client's
// file name is a column and never part of a path. One lock serialises every
// use of the database connection.

#include <sqlite3.h>

#include <cstdint>
#include <mutex>
#include <string>
#include <variant>
#include <vector>

namespace cloudserver {

struct UploadOptions
{
    std::string name;
    std::string dicom;
    std::string quality;
    std::string size;
    std::string multiple;
};

class CloudStore
{
public:
    // Opens (or creates) the database in WAL mode and the store folder;
    // throws std::runtime_error when either fails.
    CloudStore(const std::string& folder, const std::string& databaseFile);
    ~CloudStore();
    CloudStore(const CloudStore&) = delete;
    CloudStore& operator=(const CloudStore&) = delete;

    // A creator account of that name; the existing one when it is there.
    int64_t creatorAccount(const std::string& name);
    // Marks the accounts of that address activated; false when there is none.
    bool activate(const std::string& email);

    // The account whose name or address this is, 0 when none.
    int64_t findAccount(const std::string& nameOrEmail);
    int64_t createAccount(const std::string& email, const std::string& puk, int64_t creator);
    bool accountExists(int64_t id);
    // 1 when the account of that address has been activated, else 0.
    int64_t activated(const std::string& email);

    int64_t findMapping(const std::string& key);
    int64_t createMapping(const std::string& key, int64_t account);
    // True when the mapping exists and belongs to the account.
    bool mappingOf(int64_t mapping, int64_t account);

    // A fresh file in the store folder for an upload's bytes, opened 0600.
    int openIncoming(std::string& path);
    // Files the received bytes under account and mapping; the row's id.
    // Throws std::runtime_error when it cannot be stored.
    int64_t storeUpload(const std::string& incoming, int64_t account, int64_t mapping, const UploadOptions& options,
                        int64_t bytes);

private:
    using Value = std::variant<int64_t, std::string>;
    // Runs one statement with its values bound; the first column of the
    // first row (0 when none), or the new row id for inserts.
    int64_t run(const char* sql, const std::vector<Value>& values, bool insert);

    std::mutex m_lock;
    sqlite3* m_db = nullptr;
    std::string m_folder;
    int64_t m_incomingNumber = 0;
};

} // namespace cloudserver

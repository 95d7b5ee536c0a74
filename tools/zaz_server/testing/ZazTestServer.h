#pragma once
// The image server of a test: its own temporary root, settings folder and
// database, started on free (or given) ports through TestPeerProcess, with
// its test commands and the journal it keeps in the database.

#include "TestPeerProcess.h"

#include <cstdint>
#include <chrono>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace zaztest {

// The server binary: $ZAZ_SERVER_BINARY (CTest sets it), else the path the
// build compiled in.
std::string ZazServerBinary();

struct ZazJournalRow {
    int64_t id = 0;
    int client = 0;
    std::string channel;
    std::optional<int> frameClass;
    std::optional<int> version;
    std::optional<int64_t> length1;
    std::optional<int64_t> length2;
    std::string text;
    std::string dataset;
    std::string features;
    std::string error;
};

class ZazTestServer
{
public:
    // Makes a fresh temporary folder with root/ and config/ below it.
    ZazTestServer();
    ~ZazTestServer();
    ZazTestServer(const ZazTestServer&) = delete;
    ZazTestServer& operator=(const ZazTestServer&) = delete;

    // Starts the server (ports 0: free ones; after a kill, the ports of the
    // last run can be given again).
    void start(uint16_t controlPort = 0, uint16_t dataPort = 0, const std::vector<std::string>& extra = {});
    std::string command(const std::string& line);
    // The journal rows in order, read while the server runs.
    std::vector<ZazJournalRow> journal() const;
    // Reads the journal again until `accept` takes it; false when the deadline
    // passed first (generous: it only keeps a broken run from hanging).
    bool waitForJournal(const std::function<bool(const std::vector<ZazJournalRow>&)>& accept,
                        std::chrono::milliseconds deadline = std::chrono::seconds(60)) const;
    // Runs a statement on the database file (queries, and inserts into the
    // tables the index does not fill) and returns the rows, fields joined by "|".
    std::vector<std::string> query(const std::string& sql) const;
    // Runs SQL that changes the database file (seeding rows, triggers); the
    // error text, empty on success.
    std::string execute(const std::string& sql) const;
    void kill() { m_process.kill(); }
    int stop() { return m_process.stop(); }

    uint16_t controlPort() const { return m_controlPort; }
    uint16_t dataPort() const { return m_dataPort; }
    const std::filesystem::path& root() const { return m_root; }
    const std::filesystem::path& config() const { return m_config; }
    const std::filesystem::path& database() const { return m_database; }
    std::string stderrText() const;
    TestPeerProcess& process() { return m_process; }

private:
    std::filesystem::path m_folder;
    std::filesystem::path m_root;
    std::filesystem::path m_config;
    std::filesystem::path m_database;
    uint16_t m_controlPort = 0;
    uint16_t m_dataPort = 0;
    TestPeerProcess m_process;
};

} // namespace zaztest

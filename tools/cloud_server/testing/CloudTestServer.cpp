/*
 * Runs the cloud service as a child process for a test and looks at its traces from outside. The
 * constructor starts the process and takes the port from its ready line, which url() then builds
 * on. Requests are read back from the log file and records through a separate read-only database
 * connection, so both reflect what the service has written so far.
 */
#include "CloudTestServer.h"

#include <sqlite3.h>

#include <fstream>
#include <stdexcept>

namespace cloudtest {

CloudTestServer::CloudTestServer(const std::string& folder, const std::string& user, const std::string& password)
    : m_store(folder + "/store")
    , m_database(folder + "/cloud.sqlite")
    , m_log(folder + "/cloud-requests.log")
{
    // Port 0 lets the system pick a free port, so the real one is known only from the ready line:
    // "CLOUD ready port=40123" gives 40123.
    const std::string ready = m_process.start(CLOUD_SERVER_BINARY,
                                              {"--port", "0", "--store", m_store, "--database", m_database, "--user",
                                               user, "--pass", password, "--log", m_log},
                                              "CLOUD ready port=", folder + "/cloud-server.err");
    m_port = std::stoi(ready.substr(ready.find('=') + 1));
}

CloudTestServer::~CloudTestServer()
{
    stop();
}

std::string CloudTestServer::url(const std::string& path) const
{
    return "http://127.0.0.1:" + std::to_string(m_port) + path;
}

std::string CloudTestServer::command(const std::string& line)
{
    return m_process.command(line);
}

std::vector<std::string> CloudTestServer::requests() const
{
    std::vector<std::string> lines;
    std::ifstream log(m_log);
    std::string line;
    while (std::getline(log, line))
        lines.push_back(line);
    return lines;
}

std::string CloudTestServer::query(const std::string& sql) const
{
    sqlite3* db = nullptr;
    if (sqlite3_open_v2(m_database.c_str(), &db, SQLITE_OPEN_READONLY, nullptr) != SQLITE_OK) {
        // SQLite usually hands out a handle even when opening fails, and it has to be closed as
        // well.
        sqlite3_close(db);
        throw std::runtime_error("cannot open " + m_database);
    }
    // Waits up to five seconds for a lock held by the running service before giving up.
    sqlite3_busy_timeout(db, 5000);
    sqlite3_stmt* statement = nullptr;
    std::string result;
    if (sqlite3_prepare_v2(db, sql.c_str(), -1, &statement, nullptr) != SQLITE_OK) {
        const std::string error = sqlite3_errmsg(db);
        sqlite3_close(db);
        throw std::runtime_error("query failed: " + error);
    }
    if (sqlite3_step(statement) == SQLITE_ROW) {
        // Null for an SQL NULL, which becomes "". The text belongs to the statement, so it is
        // copied before the statement is finalized.
        const unsigned char* text = sqlite3_column_text(statement, 0);
        result = text ? reinterpret_cast<const char*>(text) : "";
    }
    sqlite3_finalize(statement);
    sqlite3_close(db);
    return result;
}

void CloudTestServer::stop()
{
    // Lets the destructor follow an earlier stop() or kill() without signalling a process that has
    // ended.
    if (m_process.running())
        m_process.stop();
}

void CloudTestServer::kill()
{
    if (m_process.running())
        m_process.kill();
}

} // namespace cloudtest

#pragma once
// The cloud test service as tests use it: started through the general test
// peer process on 127.0.0.1 and a free port with a store folder, a database
// and a request log of its own, driven by its commands, stopped with SIGTERM.

#include "TestPeerProcess.h"

#include <cstdint>
#include <string>
#include <vector>

namespace cloudtest {

class CloudTestServer
{
public:
    // Starts the service with its store under `folder` + "/store".
    CloudTestServer(const std::string& folder, const std::string& user, const std::string& password);
    ~CloudTestServer();
    CloudTestServer(const CloudTestServer&) = delete;
    CloudTestServer& operator=(const CloudTestServer&) = delete;

    int port() const { return m_port; }
    // "http://127.0.0.1:<port>" + path.
    std::string url(const std::string& path = {}) const;
    const std::string& storeFolder() const { return m_store; }
    const std::string& databaseFile() const { return m_database; }

    // One command line; its answer.
    std::string command(const std::string& line);
    // The request log so far, "<method> <path> <status>" a line.
    std::vector<std::string> requests() const;
    // The first column of the first row of a query on the service's
    // database, as text ("" when no row).
    std::string query(const std::string& sql) const;
    // Ends the service with SIGTERM.
    void stop();
    // Kills it at once, as a crash would.
    void kill();

private:
    zaztest::TestPeerProcess m_process;
    std::string m_store;
    std::string m_database;
    std::string m_log;
    int m_port = 0;
};

} // namespace cloudtest

/*
 * Drives a scripted HTTP server in a child process: the constructor learns the port from the
 * server's ready line, reply() hands over script lines one by one, and requests() reads the log
 * file named at the start. Closing the server's input ends it, so replies have to be queued before
 * finish().
 */
#include "HttpScriptPeer.h"

#include <atomic>
#include <chrono>
#include <fstream>
#include <stdexcept>

namespace httppeers {
namespace {
// Several peers of one test share its folder; each keeps a log of its own.
std::atomic<int> g_peerNumber{0};
} // namespace

HttpScriptPeer::HttpScriptPeer(const std::string& folder, const std::string& host)
    : m_host(host)
    , m_log(folder + "/script-" + std::to_string(++g_peerNumber) + ".log")
{
    const std::string ready = m_process.start(HTTP_SCRIPT_SERVER_BINARY, {"--host", host, "--log", m_log},
                                              "HTTP ready port=", m_log + ".err");
    // The port is the text behind the first equals sign: "HTTP ready port=8081" gives 8081.
    m_port = std::stoi(ready.substr(ready.find('=') + 1));
}

HttpScriptPeer::~HttpScriptPeer()
{
    finish();
}

std::string HttpScriptPeer::url(const std::string& path) const
{
    return "http://" + m_host + ":" + std::to_string(m_port) + path;
}

void HttpScriptPeer::reply(const std::vector<std::string>& lines)
{
    for (const std::string& line : lines) {
        const std::string answer = m_process.command(line);
        if (answer != "ok")
            throw std::runtime_error("script line refused: " + line);
    }
    m_process.command("SEND");
}

std::vector<std::string> HttpScriptPeer::requests() const
{
    std::vector<std::string> lines;
    std::ifstream log(m_log);
    std::string line;
    while (std::getline(log, line))
        lines.push_back(line);
    return lines;
}

void HttpScriptPeer::finish()
{
    if (!m_process.running())
        return;
    m_process.closeInput();
    // A server still running after ten seconds is killed, so the destructor, which also comes
    // here, does not wait on.
    if (!m_process.waitForExit(std::chrono::seconds(10)))
        m_process.kill();
}

} // namespace httppeers

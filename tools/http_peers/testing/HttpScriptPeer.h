#pragma once
// The scripted HTTP peer as tests use it: started through the general test
// peer process on 127.0.0.1 (or 127.0.0.2) and a free port, fed with replies,
// read through its request log, ended by closing its input.

#include "ScriptBody.h"
#include "TestPeerProcess.h"

#include <string>
#include <vector>

namespace httppeers {

class HttpScriptPeer
{
public:
    // Starts the peer; its request log goes to a file of its own in `folder`.
    HttpScriptPeer(const std::string& folder, const std::string& host = "127.0.0.1");
    ~HttpScriptPeer();
    HttpScriptPeer(const HttpScriptPeer&) = delete;
    HttpScriptPeer& operator=(const HttpScriptPeer&) = delete;

    int port() const { return m_port; }
    std::string url(const std::string& path) const;
    // Queues one reply given as script lines (without the closing SEND).
    void reply(const std::vector<std::string>& lines);
    // The logged requests so far, one line each:
    // "<request line> | Range=<v> | If-Range=<v> | Authorization=<v>" ("-" when absent).
    std::vector<std::string> requests() const;
    // Ends the peer (its input closes) and waits for it.
    void finish();

private:
    zaztest::TestPeerProcess m_process;
    std::string m_host;
    std::string m_log;
    int m_port = 0;
};

} // namespace httppeers

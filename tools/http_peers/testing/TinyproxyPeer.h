#pragma once
// Debian's tinyproxy as a test peer: run in the foreground from a generated
// configuration on 127.0.0.1 and a free port, optionally asking for basic
// authentication. It names itself in the Via header it adds, which the web
// server's access log shows.

#include "TestPeerProcess.h"

#include <string>

namespace httppeers {

class TinyproxyPeer
{
public:
    // With a user the proxy asks for basic authentication.
    explicit TinyproxyPeer(const std::string& folder, const std::string& user = {}, const std::string& password = {});
    ~TinyproxyPeer();
    TinyproxyPeer(const TinyproxyPeer&) = delete;
    TinyproxyPeer& operator=(const TinyproxyPeer&) = delete;

    int port() const { return m_port; }
    void stop();

private:
    zaztest::TestPeerProcess m_process;
    int m_port = 0;
};

} // namespace httppeers

#pragma once
// Debian's lighttpd as a test peer: run from a generated configuration on
// 127.0.0.1 and a free port, with its access log (client, user, request line,
// status, bytes, Via header), ".html" files served as text/html, basic authentication for "/auth/", a permanent
// redirect from "/old/<x>" to "/<x>" and a throttled "/slow/" area; plain HTTP,
// or HTTPS with a certificate the test makes. Started and stopped through the
// general test peer process.

#include "TestPeerProcess.h"

#include <string>
#include <vector>

namespace httppeers {

struct LighttpdOptions
{
    std::string user = "user10char";
    std::string password = "pass5";
    int slowKbytesPerSecond = 1500;
    // With a certificate (PEM holding key and certificate) the peer speaks HTTPS.
    std::string certificatePem;
};

class LighttpdPeer
{
public:
    // The document root is `folder`/htdocs (created); logs lie in `folder`.
    explicit LighttpdPeer(const std::string& folder, const LighttpdOptions& options = {});
    ~LighttpdPeer();
    LighttpdPeer(const LighttpdPeer&) = delete;
    LighttpdPeer& operator=(const LighttpdPeer&) = delete;

    int port() const { return m_port; }
    std::string url(const std::string& path) const;
    const std::string& documentRoot() const { return m_root; }
    // Writes a file below the document root (folders created).
    void putFile(const std::string& path, const std::string& bytes) const;
    // The access log's lines; the peer is asked to write them out first.
    std::vector<std::string> accessLog();
    // How many lines of the access log hold `text`, once at least `count`
    // do: lighttpd writes its lines a while after the answers, later still
    // on a busy machine. The number found when 60 s passed first.
    size_t waitForRequests(const std::string& text, size_t count = 1);
    void kill() { m_process.kill(); }
    void stop();

private:
    // Writes the configuration for the port and starts lighttpd.
    void startOnPort(const LighttpdOptions& options, uint16_t port);

    zaztest::TestPeerProcess m_process;
    std::string m_folder;
    std::string m_root;
    std::string m_scheme = "http";
    int m_port = 0;
};

// Makes a self-signed certificate for 127.0.0.1 with openssl; returns the
// path of a PEM file holding key and certificate.
std::string makeSelfSignedCertificate(const std::string& folder);

} // namespace httppeers

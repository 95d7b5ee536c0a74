#include "TinyproxyPeer.h"

#include "LighttpdPeer.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <fstream>
#include <stdexcept>
#include <thread>

namespace httppeers {
namespace {

bool proxyPortAccepts(int port)
{
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(static_cast<uint16_t>(port));
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    const bool ok = ::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0;
    ::close(fd);
    return ok;
}

} // namespace

TinyproxyPeer::TinyproxyPeer(const std::string& folder, const std::string& user, const std::string& password)
{
    m_port = freeLoopbackPort();
    const std::string configFile = folder + "/tinyproxy-" + std::to_string(m_port) + ".conf";
    {
        std::ofstream config(configFile, std::ios::trunc);
        config << "Port " << m_port << "\nListen 127.0.0.1\nTimeout 30\nMaxClients 10\n"
               << "LogFile \"" << folder << "/tinyproxy-" << m_port << ".log\"\nLogLevel Info\n"
               << "Allow 127.0.0.1\nViaProxyName \"tinyproxy\"\n";
        if (!user.empty())
            config << "BasicAuth " << user << " " << password << "\n";
        if (!config)
            throw std::runtime_error("cannot write " + configFile);
    }
    m_process.start("/bin/sh", {"-c", "echo started; exec /usr/bin/tinyproxy -d -c \"$0\"", configFile}, "started",
                    configFile + ".stderr");
    // Generous: tinyproxy starts slowly on a busy machine; the bound only
    // keeps a broken start from hanging the test.
    const auto giveUp = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (!proxyPortAccepts(m_port)) {
        if (m_process.waitForExit(std::chrono::milliseconds(0)))
            throw std::runtime_error("tinyproxy ended without listening on port " + std::to_string(m_port));
        if (std::chrono::steady_clock::now() > giveUp)
            throw std::runtime_error("tinyproxy did not listen on port " + std::to_string(m_port) + " within 60 s");
        std::this_thread::sleep_for(std::chrono::milliseconds(25));
    }
}

TinyproxyPeer::~TinyproxyPeer()
{
    stop();
}

void TinyproxyPeer::stop()
{
    if (m_process.running())
        m_process.stop(std::chrono::seconds(10));
}

} // namespace httppeers

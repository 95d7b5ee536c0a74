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
    for (int i = 0; i < 200 && !proxyPortAccepts(m_port); ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(25));
    if (!proxyPortAccepts(m_port))
        throw std::runtime_error("tinyproxy did not listen on port " + std::to_string(m_port));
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

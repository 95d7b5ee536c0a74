#include "TinyproxyPeer.h"

#include <fstream>
#include <stdexcept>

namespace httppeers {

TinyproxyPeer::TinyproxyPeer(const std::string& folder, const std::string& user, const std::string& password)
{
    // The port is free when picked but bound only as tinyproxy starts, which
    // is slow on a busy machine; when another program took it meanwhile,
    // tinyproxy ends and another port is picked.
    std::string stderrFile;
    m_port = m_process.startOnFreePort("tinyproxy", [&](uint16_t port) {
        const std::string configFile = folder + "/tinyproxy-" + std::to_string(port) + ".conf";
        {
            std::ofstream config(configFile, std::ios::trunc);
            config << "Port " << port << "\nListen 127.0.0.1\nTimeout 30\nMaxClients 10\n"
                   << "LogFile \"" << folder << "/tinyproxy-" << port << ".log\"\nLogLevel Info\n"
                   << "Allow 127.0.0.1\nViaProxyName \"tinyproxy\"\n";
            if (!user.empty())
                config << "BasicAuth " << user << " " << password << "\n";
            if (!config)
                throw std::runtime_error("cannot write " + configFile);
        }
        stderrFile = configFile + ".stderr";
        m_process.start("/bin/sh", {"-c", "echo started; exec /usr/bin/tinyproxy -d -c \"$0\"", configFile}, "started",
                        stderrFile);
    }, [&] {
        std::ifstream in(stderrFile, std::ios::binary);
        return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    });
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

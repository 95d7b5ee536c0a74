/*
 * Runs omniNames as a child process for tests and asks it and its IORs questions through the
 * command line tools nameclt and catior. The constructor fixes the folder and the port, start
 * launches the service and returns once its log names the root context, and stop or the destructor
 * ends it. Port and data folder stay the same for the object's life, so a later start serves the
 * same address from the same data. resolve needs a started service, while the two free functions
 * work without one.
 */
#include "NamingServicePeer.h"

#include "PeerPorts.h"

#include <signal.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <thread>

namespace corbatest {

NamingServicePeer::NamingServicePeer(const std::string& folder, int port)
    : m_folder(folder), m_port(port == 0 ? zaztest::FreeLoopbackPort() : port)
{
    std::filesystem::create_directories(m_folder + "/data");
}

NamingServicePeer::~NamingServicePeer()
{
    stop();
}

void NamingServicePeer::start()
{
    const std::string log = m_folder + "/err";
    // A file that does not exist yet reads as an empty text, so the log can be polled before
    // omniNames has created it.
    const auto text = [](const std::string& path) {
        std::ifstream file(path);
        std::stringstream all;
        all << file.rdbuf();
        return all.str();
    };
    // The port was picked free, and the tests tell it before the naming
    // service starts: another program may hold it meanwhile, and then the
    // naming service is started again once the port is free.
    zaztest::StartOnPort(
        zaztest::PeerOnPort{"omniNames",
                            [&](uint16_t port) {
                                // A log left by an earlier run already names a root context and
                                // would end the wait below too early, so each launch begins
                                // without one.
                                std::filesystem::remove(log);
                                m_process.start("/usr/bin/omniNames",
                                                {"-start", std::to_string(port), "-always", "-datadir",
                                                 m_folder + "/data", "-errlog", log, "-ORBendPoint",
                                                 "giop:tcp:127.0.0.1:" + std::to_string(port)},
                                                orbEnvironment(m_folder), m_folder + "/stderr", false);
                            },
                            [this] { return m_process.alive() ? m_process.pid() : -1; },
                            [this] { m_process.kill(); },
                            [&] { return text(log) + text(m_folder + "/stderr"); }},
        static_cast<uint16_t>(m_port));
    // It listens once its root context is there; the log names it.
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (text(log).find("Root context is") == std::string::npos) {
        if (!m_process.alive() || std::chrono::steady_clock::now() > end) {
            // Killing also reaps the child, so a failed start leaves no process behind when the
            // exception leaves.
            m_process.kill();
            throw std::runtime_error("omniNames listens on port " + std::to_string(m_port) +
                                     " but named no root context: " + text(log));
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
}

void NamingServicePeer::stop()
{
    // The destructor comes through here too, also after an earlier stop or kill. With no running
    // process there is nothing to send SIGTERM to, and kill only clears up.
    if (!m_process.alive()) {
        m_process.kill();
        return;
    }
    m_process.signal(SIGTERM);
    int exitCode = 0;
    if (!m_process.wait(std::chrono::seconds(10), exitCode))
        m_process.kill();
}

void NamingServicePeer::kill()
{
    m_process.kill();
}

std::string NamingServicePeer::resolve(const std::string& name) const
{
    std::string output;
    const int code = runProgram("/usr/bin/nameclt",
                                {"-ORBInitRef", "NameService=corbaloc::" + address() + "/NameService", "resolve", name},
                                orbEnvironment(m_folder), &output, "");
    if (code != 0)
        return "";
    while (!output.empty() && std::isspace(static_cast<unsigned char>(output.back())))
        output.pop_back();
    // rfind with position 0 tests the prefix only. Output that is not an IOR counts as not bound
    // even when nameclt exits with 0.
    return output.rfind("IOR:", 0) == 0 ? output : "";
}

std::vector<std::string> orbEnvironment(const std::string& folder)
{
    // The file is created on the first call for a folder and left alone afterwards. The endpoint
    // names no port, so the ORB picks one; omniNames gets its fixed port on the command line.
    const std::string config = folder + "/omniORB-empty.cfg";
    if (!std::filesystem::exists(config))
        std::ofstream{config};
    return {"ORBendPoint=giop:tcp:127.0.0.1:", "OMNIORB_CONFIG=" + config};
}

std::string iiopProfile(const std::string& ior)
{
    std::string output;
    if (runProgram("/usr/bin/catior", {ior}, {}, &output, "") != 0)
        return "";
    const size_t start = output.find("IIOP 1.2 ");
    if (start == std::string::npos)
        return "";
    // "IIOP 1.2 <host> <port>" without the object key that follows.
    std::istringstream words(output.substr(start));
    std::string iiop, version, host, port;
    words >> iiop >> version >> host >> port;
    return iiop + " " + version + " " + host + " " + port;
}

} // namespace corbatest

#pragma once
// What the event link's tests share: a test folder with its own naming
// service, a program folder holding a copy of the built library and its
// CORBA.xml, test hosts that load the library from there, and the RIS peer.

#include "CorbaChildProcess.h"
#include "DevodirTestSupport.h"
#include "NamingServicePeer.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <deque>
#include <filesystem>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

namespace linktest {

using namespace std::chrono_literals;

// What CORBA.xml says; the port defaults to the test's naming service.
struct LinkSettings
{
    std::string host = "127.0.0.1";
    std::string port;
    std::string name = "DevodirEvents";
    std::string traceLevel = "0";
    std::string maxMessageSize = "2097152";
};

inline std::string corbaXml(const LinkSettings& s)
{
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<CORBA><EventLink><Host>" + s.host + "</Host><Port>" + s.port +
           "</Port><Name>" + s.name + "</Name><TraceLevel>" + s.traceLevel + "</TraceLevel><MaxMessageSize>" +
           s.maxMessageSize + "</MaxMessageSize></EventLink></CORBA>\n";
}

inline uint64_t fnv1a(const std::string& text)
{
    uint64_t hash = 14695981039346656037ull;
    for (unsigned char c : text) {
        hash ^= c;
        hash *= 1099511628211ull;
    }
    return hash;
}

inline std::string hexOf(const std::string& text)
{
    static const char digits[] = "0123456789abcdef";
    std::string hex;
    for (unsigned char c : text) {
        hex += digits[c >> 4];
        hex += digits[c & 0xF];
    }
    return hex;
}

// One delivery as the host reports it.
struct Delivery
{
    int callback = 0;
    int key = 0;
    size_t length = 0;
    uint64_t hash = 0;
    std::string hex;

    bool carries(const std::string& text) const { return length == text.size() && hash == fnv1a(text); }
};

// A test host process: the library loaded from a program folder.
class Host
{
public:
    // The environment: the tests' omniORB settings (orbEnvironment), each
    // replaced or removed by an entry of `environment` (ChildProcess::start).
    Host(const std::string& programFolder, const std::string& scratch, const std::vector<std::string>& environment = {})
        : m_stderr(scratch + "/host-" + std::to_string(++counter()) + ".err")
    {
        std::vector<std::string> all;
        for (const std::string& setting : corbatest::orbEnvironment(scratch)) {
            const std::string name = setting.substr(0, setting.find('='));
            bool replaced = false;
            for (const std::string& entry : environment)
                replaced = replaced || entry.substr(0, entry.find('=')) == name;
            if (!replaced)
                all.push_back(setting);
        }
        all.insert(all.end(), environment.begin(), environment.end());
        m_process.start(CORBA_TEST_HOST, {programFolder + "/libqv_corba.so"}, all, m_stderr, true);
        std::string line;
        if (!m_process.readLine(line, devodirtest::WaitBound) || line != "ready")
            throw std::runtime_error("the test host did not start: " + devodirtest::readFile(m_stderr));
    }
    ~Host() { m_process.kill(); }

    // Sends a command and answers its reply line (the line that begins with
    // the command's first word); deliveries read meanwhile are kept.
    std::string command(const std::string& line, std::chrono::milliseconds deadline = 60s)
    {
        m_process.writeLine(line);
        const std::string word = line.substr(0, line.find(' '));
        const auto end = std::chrono::steady_clock::now() + deadline;
        std::string reply;
        while (nextLine(reply, end)) {
            if (reply.rfind(word + " ", 0) == 0 || reply == word)
                return reply;
            keep(reply);
        }
        return "(no reply to " + line + ")";
    }

    // The next delivery, or false within the deadline.
    bool nextDelivery(Delivery& delivery, std::chrono::milliseconds deadline = 60s)
    {
        const auto end = std::chrono::steady_clock::now() + deadline;
        while (m_deliveries.empty()) {
            std::string line;
            if (!nextLine(line, end))
                return false;
            keep(line);
        }
        delivery = m_deliveries.front();
        m_deliveries.pop_front();
        return true;
    }

    // Waits for a held delivery's "begin <key>" line.
    bool waitBegin(int key, std::chrono::milliseconds deadline = 60s)
    {
        const auto end = std::chrono::steady_clock::now() + deadline;
        std::string line;
        while (nextLine(line, end)) {
            if (line == "begin " + std::to_string(key))
                return true;
            keep(line);
        }
        return false;
    }

    // The lines the library wrote into the host's log so far, as
    // "<level> <text>" (QV_LOG_WARN is 30000).
    std::vector<std::string> logLines()
    {
        std::string line;
        while (nextLine(line, std::chrono::steady_clock::now()))
            keep(line);
        return m_logLines;
    }

    // Waits until a log line holds `text`.
    bool waitLogLine(const std::string& text, std::chrono::milliseconds deadline = devodirtest::WaitBound)
    {
        const auto end = std::chrono::steady_clock::now() + deadline;
        const auto holds = [&] {
            for (const std::string& line : m_logLines)
                if (line.find(text) != std::string::npos)
                    return true;
            return false;
        };
        std::string line;
        while (!holds() && nextLine(line, end))
            keep(line);
        return holds();
    }

    std::string errors() const { return devodirtest::readFile(m_stderr); }
    std::vector<std::string> errorLines() const
    {
        std::vector<std::string> lines;
        for (const std::string& line : devodirtest::splitLines(errors())) {
            if (!line.empty())
                lines.push_back(line);
        }
        return lines;
    }
    bool alive() { return m_process.alive(); }
    pid_t pid() const { return m_process.pid(); }
    // Ends the process as a crash would: no shutdown, no unbinding.
    void kill() { m_process.kill(); }

private:
    static int& counter()
    {
        static int count = 0;
        return count;
    }

    bool nextLine(std::string& line, std::chrono::steady_clock::time_point end)
    {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(end - std::chrono::steady_clock::now());
        return m_process.readLine(line, left.count() > 0 ? left : 0ms);
    }

    void keep(const std::string& line)
    {
        if (line.rfind("log ", 0) == 0)
            m_logLines.push_back(line.substr(4));
        if (line.rfind("event ", 0) != 0)
            return;
        std::istringstream words(line.substr(6));
        Delivery delivery;
        words >> delivery.callback >> delivery.key >> delivery.length >> std::hex >> delivery.hash >> delivery.hex;
        m_deliveries.push_back(delivery);
    }

    std::string m_stderr;
    corbatest::ChildProcess m_process;
    std::deque<Delivery> m_deliveries;
    std::vector<std::string> m_logLines;
};

// A naming service, a program folder and the peer; one per test.
class EventLinkTest : public ::testing::Test
{
protected:
    EventLinkTest() : m_naming(m_folder.path() + "/naming") { m_settings.port = std::to_string(m_naming.port()); }

    std::string scratch() const { return m_folder.path(); }

    // A program folder with a copy of the library and a CORBA.xml.
    std::string programFolder(const LinkSettings& settings, const std::string& name = "program")
    {
        const std::string folder = scratch() + "/" + name;
        std::filesystem::create_directories(folder);
        std::filesystem::copy_file(QV_CORBA_LIBRARY, folder + "/libqv_corba.so",
                                   std::filesystem::copy_options::overwrite_existing);
        devodirtest::writeFile(folder + "/CORBA.xml", corbaXml(settings));
        return folder;
    }

    std::unique_ptr<Host> startHost(const LinkSettings& settings, const std::string& name = "program",
                                    const std::vector<std::string>& environment = {})
    {
        return std::make_unique<Host>(programFolder(settings, name), scratch(), environment);
    }

    // The peer's arguments to reach the consumer by its name.
    std::vector<std::string> byName(const std::string& name = "DevodirEvents") const
    {
        return {"--naming", m_naming.address(), "--name", name};
    }

    // Runs the peer to its end; its exit code (its standard output in `output`).
    int peer(std::vector<std::string> arguments, std::string* output = nullptr)
    {
        return corbatest::runProgram(RIS_PEER, arguments, corbatest::orbEnvironment(scratch()), output,
                                     scratch() + "/peer.err", 60s);
    }

    // Starts the peer without waiting for it.
    void startPeer(corbatest::ChildProcess& process, const std::vector<std::string>& arguments)
    {
        process.start(RIS_PEER, arguments, corbatest::orbEnvironment(scratch()), scratch() + "/peer.err", false);
    }

    std::string fixture(const std::string& name, const std::string& bytes)
    {
        const std::string path = scratch() + "/" + name;
        devodirtest::writeFile(path, bytes);
        return path;
    }

    static std::vector<std::string> join(std::vector<std::string> a, const std::vector<std::string>& b)
    {
        a.insert(a.end(), b.begin(), b.end());
        return a;
    }

    devodirtest::TempFolder m_folder{"corba-link"};
    corbatest::NamingServicePeer m_naming;
    LinkSettings m_settings;
};

} // namespace linktest

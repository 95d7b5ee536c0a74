/*
 * Runs lighttpd as a child process for tests, from files it writes into the test's folder. The
 * constructor prepares the document root and the user list, then lets the process helper try
 * ports; startOnPort() writes the configuration anew for each attempt. After that the tests put
 * files below the document root and read back what was requested through the access log, which the
 * running server must first be signalled to write out. The certificate has to exist before the
 * peer is built, because its path goes into the configuration.
 */
#include "LighttpdPeer.h"

#include <signal.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <stdexcept>
#include <thread>

namespace httppeers {
namespace {

std::string readText(const std::string& path)
{
    // A file that cannot be opened reads as empty text, so a missing error log is no failure.
    std::ifstream in(path, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

void writeText(const std::string& path, const std::string& text)
{
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << text;
    if (!out)
        throw std::runtime_error("cannot write " + path);
}

} // namespace

std::string makeSelfSignedCertificate(const std::string& folder)
{
    const std::string key = folder + "/peer.key";
    const std::string crt = folder + "/peer.crt";
    const std::string command = "openssl req -x509 -newkey rsa:2048 -nodes -days 2 -subj /CN=127.0.0.1 -keyout '" + key
                                + "' -out '" + crt + "' >/dev/null 2>&1";
    if (std::system(command.c_str()) != 0)
        throw std::runtime_error("openssl could not make a certificate");
    const std::string pem = folder + "/peer.pem";
    std::ifstream k(key), c(crt);
    std::string text((std::istreambuf_iterator<char>(k)), std::istreambuf_iterator<char>());
    // The key and the certificate come from openssl as two files; they are joined, key first,
    // because the peer's configuration names a single ssl.pemfile for both.
    text.append((std::istreambuf_iterator<char>(c)), std::istreambuf_iterator<char>());
    writeText(pem, text);
    return pem;
}

LighttpdPeer::LighttpdPeer(const std::string& folder, const LighttpdOptions& options)
    : m_folder(folder)
    , m_root(folder + "/htdocs")
{
    std::filesystem::create_directories(m_root);
    // The plain backend of mod_auth reads one "user:password" pair per line.
    writeText(folder + "/users", options.user + ":" + options.password + "\n");
    // The port is free when picked but bound only as lighttpd starts; when
    // another program took it meanwhile, lighttpd ends and another port is
    // picked.
    m_port = m_process.startOnFreePort("lighttpd", [&](uint16_t port) { startOnPort(options, port); },
                                       [&] { return readText(folder + "/lighttpd-error.log"); });
}

void LighttpdPeer::startOnPort(const LighttpdOptions& options, uint16_t port)
{
    const std::string& folder = m_folder;
    std::string config;
    config += "server.document-root = \"" + m_root + "\"\n";
    config += "server.bind = \"127.0.0.1\"\nserver.port = " + std::to_string(port) + "\n";
    config += "server.errorlog = \"" + folder + "/lighttpd-error.log\"\n";
    // Tests rewrite files between requests, often within one second; lighttpd's
    // stat cache would then serve the new bytes cut to the old file's size.
    config += "server.stat-cache-engine = \"disable\"\n";
    config += "server.modules = (\"mod_access\", \"mod_auth\", \"mod_authn_file\", \"mod_redirect\", \"mod_accesslog\"";
    // The ssl settings further down belong to this module, so both depend on the same condition.
    if (!options.certificatePem.empty())
        config += ", \"mod_openssl\"";
    config += ")\n";
    // Web pages as such, for the browser's tests (anything else is served
    // as application/octet-stream, which a browser takes as a download).
    config += "mimetype.assign = ( \".html\" => \"text/html\" )\n";
    config += "accesslog.filename = \"" + folder + "/access.log\"\n";
    config += "accesslog.format = \"%h %u \\\"%r\\\" %>s %b \\\"%{Via}i\\\"\"\n";
    config += "auth.backend = \"plain\"\nauth.backend.plain.userfile = \"" + folder + "/users\"\n";
    config += "auth.require = ( \"/auth/\" => ( \"method\" => \"basic\", \"realm\" => \"portal\", \"require\" => \"valid-user\" ) )\n";
    // The group keeps everything behind "/old/", so "/old/a/b.txt" is sent on to "/a/b.txt".
    config += "url.redirect = ( \"^/old/(.*)$\" => \"/$1\" )\nurl.redirect-code = 301\n";
    config += "$HTTP[\"url\"] =~ \"^/slow/\" { connection.kbytes-per-second = " + std::to_string(options.slowKbytesPerSecond) + " }\n";
    if (!options.certificatePem.empty()) {
        config += "ssl.engine = \"enable\"\nssl.pemfile = \"" + options.certificatePem + "\"\n";
        m_scheme = "https";
    }
    const std::string configFile = folder + "/lighttpd.conf";
    writeText(configFile, config);
    // A log left by an earlier attempt would be read as the reason why this one ended. Removing a
    // file that does not exist is no error here.
    std::filesystem::remove(folder + "/lighttpd-error.log");
    // The shell's "started" only tells that the process runs, not that the port is bound. Through
    // exec lighttpd takes over the shell's process id, so the SIGHUP in accessLog() reaches
    // lighttpd itself, and -D keeps it in the foreground. The configuration path arrives as $0,
    // which spares quoting it inside the command.
    m_process.start("/bin/sh", {"-c", "echo started; exec /usr/sbin/lighttpd -D -f \"$0\"", configFile}, "started",
                    folder + "/lighttpd-stderr.log");
}

LighttpdPeer::~LighttpdPeer()
{
    stop();
}

std::string LighttpdPeer::url(const std::string& path) const
{
    return m_scheme + "://127.0.0.1:" + std::to_string(m_port) + path;
}

void LighttpdPeer::putFile(const std::string& path, const std::string& bytes) const
{
    // The path is appended as it is and so needs its leading slash: "/a/b.html" becomes
    // htdocs/a/b.html in the test's folder.
    const std::filesystem::path file = m_root + path;
    std::filesystem::create_directories(file.parent_path());
    writeText(file.string(), bytes);
}

std::vector<std::string> LighttpdPeer::accessLog()
{
    const std::string logFile = m_folder + "/access.log";
    if (m_process.running()) {
        // lighttpd keeps its access log in memory for a while; SIGHUP writes
        // it out (and reopens it).
        const auto before = std::filesystem::exists(logFile) ? std::filesystem::file_size(logFile) : 0;
        ::kill(m_process.pid(), SIGHUP);
        // Waits at most 40 times 25 ms, about one second, for the file to grow. When nothing new
        // was pending the whole second passes, and the log is then read as it stands.
        for (int i = 0; i < 40; ++i) {
            std::this_thread::sleep_for(std::chrono::milliseconds(25));
            if (std::filesystem::exists(logFile) && std::filesystem::file_size(logFile) > before)
                break;
        }
    }
    std::vector<std::string> lines;
    std::ifstream in(logFile);
    std::string line;
    while (std::getline(in, line))
        lines.push_back(line);
    return lines;
}

size_t LighttpdPeer::waitForRequests(const std::string& text, size_t count)
{
    const auto giveUp = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (true) {
        const std::vector<std::string> lines = accessLog();
        const auto found = static_cast<size_t>(std::count_if(
            lines.begin(), lines.end(), [&](const std::string& line) { return line.find(text) != std::string::npos; }));
        // The deadline is looked at only after a count, so the log is read at least once, and the
        // last round may end a little after the 60 seconds.
        if (found >= count || std::chrono::steady_clock::now() > giveUp)
            return found;
        std::this_thread::sleep_for(std::chrono::milliseconds(25));
    }
}

void LighttpdPeer::stop()
{
    // The destructor calls this too, so a peer that was already stopped or killed is left alone.
    if (m_process.running())
        m_process.stop(std::chrono::seconds(10));
}

} // namespace httppeers

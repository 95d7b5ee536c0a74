// http_script_server: an HTTP peer for the faults no real server makes on
// demand. It answers each request with the next reply scripted on its standard
// input, logs every request line with its Range, If-Range and Authorization
// headers to the log file, and ends at the end of its standard input.
//
//   http_script_server --log <file> [--host 127.0.0.1|127.0.0.2]
//
// Script lines (each answered with "ok" on standard output):
//   STATUS <code> <reason>     HEADER <name: value>
//   BODY <length> [from] [seed]   TEXT <text>
//   CHUNKED   NOLASTCHUNK   CUT <bytes>   STALL
//   ENDLESS                    (after the body, zeros until the client goes)
//   TRICKLE <ms>               (the body one byte every <ms> milliseconds)
//   SEND                       (queues the reply built so far)

#include "ScriptBody.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <signal.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstring>
#include <deque>
#include <iostream>
#include <mutex>
#include <optional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

namespace {

// One reply as the script builds it up, from its status line to the ways its delivery is broken
// off. The defaults alone make a complete 200 answer with an empty body, so a script names only
// what differs.
struct ScriptedReply
{
    int status = 200;
    std::string reason = "OK";
    std::vector<std::string> headers;
    std::string body;
    bool chunked = false;
    bool lastChunk = true;
    // Counts bytes of the body as framed for the wire, chunk size lines included but not the
    // headers; -1 sends it whole and 0 sends headers only.
    long cutAfter = -1;
    bool stall = false;
    bool endless = false;
    int trickleMs = 0;
};

// Guards the reply queue and g_inputEnded, and keeps the log lines of concurrent connections
// whole.
std::mutex g_lock;
std::condition_variable g_changed;
std::deque<ScriptedReply> g_replies;
bool g_inputEnded = false;
FILE* g_log = nullptr;

// Blocks until a reply is queued, so a request may arrive before its answer is scripted. Replies
// go out in script order to whichever connection asks first, whatever it requested.
std::optional<ScriptedReply> nextReply()
{
    std::unique_lock lock(g_lock);
    g_changed.wait(lock, [] { return !g_replies.empty() || g_inputEnded; });
    // Replies still queued when the input ends are handed out first; only an empty queue gives
    // nullopt.
    if (g_replies.empty())
        return std::nullopt;
    ScriptedReply reply = std::move(g_replies.front());
    g_replies.pop_front();
    return reply;
}

void waitForInputEnd()
{
    std::unique_lock lock(g_lock);
    g_changed.wait(lock, [] { return g_inputEnded; });
}

// Repeats send because one call may take only part of the data. MSG_NOSIGNAL turns a client that
// has gone into a false result instead of a SIGPIPE that would end the process.
bool sendAll(int fd, const std::string& data)
{
    std::size_t sent = 0;
    while (sent < data.size()) {
        const ssize_t n = ::send(fd, data.data() + sent, data.size() - sent, MSG_NOSIGNAL);
        if (n <= 0)
            return false;
        sent += static_cast<std::size_t>(n);
    }
    return true;
}

std::string headerValue(const std::string& head, const std::string& name)
{
    std::istringstream lines(head);
    std::string line;
    while (std::getline(lines, line)) {
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        // The colon must follow the name directly, so a longer header name that merely begins the
        // same way does not match. The first match wins.
        if (line.size() > name.size() && strncasecmp(line.c_str(), name.c_str(), name.size()) == 0
            && line[name.size()] == ':') {
            std::string value = line.substr(name.size() + 1);
            while (!value.empty() && value.front() == ' ')
                value.erase(0, 1);
            return value;
        }
    }
    return "-";
}

// Owns fd and closes it on every way out. It serves one request per connection and adds no
// Content-Length; a script that wants one, right or wrong, gives it with HEADER.
void serveConnection(int fd)
{
    std::string head;
    char buffer[4096];
    // Reads up to the blank line that ends the headers, or until 64 KiB have come without one.
    while (head.find("\r\n\r\n") == std::string::npos && head.size() < 65536) {
        const ssize_t n = ::recv(fd, buffer, sizeof buffer, 0);
        if (n <= 0) {
            ::close(fd);
            return;
        }
        head.append(buffer, static_cast<std::size_t>(n));
    }
    const std::string requestLine = head.substr(0, head.find("\r\n"));
    {
        std::lock_guard lock(g_lock);
        std::fprintf(g_log, "%s | Range=%s | If-Range=%s | Authorization=%s\n", requestLine.c_str(),
                     headerValue(head, "Range").c_str(), headerValue(head, "If-Range").c_str(),
                     headerValue(head, "Authorization").c_str());
        // Flushed before the reply is fetched, so a client that has its answer can already find
        // its request in the log.
        std::fflush(g_log);
    }
    const std::optional<ScriptedReply> reply = nextReply();
    if (!reply) {
        ::close(fd);
        return;
    }
    // A stalled reply is used up like the others, but the client gets no byte, not even a status
    // line, until the input ends.
    if (reply->stall) {
        waitForInputEnd();
        ::close(fd);
        return;
    }
    std::string wire = "HTTP/1.1 " + std::to_string(reply->status) + " " + reply->reason + "\r\n";
    for (const std::string& header : reply->headers)
        wire += header + "\r\n";
    if (reply->chunked)
        wire += "Transfer-Encoding: chunked\r\n";
    wire += "Connection: close\r\n\r\n";
    std::string body;
    if (reply->chunked) {
        // Splits the body into chunks of at most 100 bytes, each size in hex. A body of 250 bytes
        // becomes chunks headed 64, 64 and 32, which take 106, 106 and 56 bytes on the wire.
        for (std::size_t at = 0; at < reply->body.size(); at += 100) {
            const std::string piece = reply->body.substr(at, 100);
            char size[32];
            std::snprintf(size, sizeof size, "%zx\r\n", piece.size());
            body += size + piece + "\r\n";
        }
        // An endless reply goes on with more chunks below, so the closing zero chunk must not come
        // before them.
        if (reply->lastChunk && !reply->endless)
            body += "0\r\n\r\n";
    } else {
        body = reply->body;
    }
    // Cutting after the framing can end a reply inside a chunk: with a 250 byte chunked body, CUT
    // 110 leaves the first chunk and the size line of the second.
    if (reply->cutAfter >= 0 && static_cast<std::size_t>(reply->cutAfter) < body.size())
        body.resize(static_cast<std::size_t>(reply->cutAfter));
    bool going = sendAll(fd, wire);
    for (std::size_t at = 0; going && at < body.size();) {
        // A trickle sends a byte at a time; the input's end stops it.
        const std::size_t piece = reply->trickleMs > 0 ? 1 : body.size();
        going = sendAll(fd, body.substr(at, piece));
        at += piece;
        if (going && reply->trickleMs > 0 && at < body.size()) {
            std::unique_lock lock(g_lock);
            // Waits between bytes only, so 5 bytes at 100 ms take about 400 ms. A wake-up for a
            // newly queued reply does not shorten the pause, since the predicate looks at
            // g_inputEnded alone.
            going = !g_changed.wait_for(lock, std::chrono::milliseconds(reply->trickleMs), [] { return g_inputEnded; });
        }
    }
    if (reply->endless) {
        // Until the client closes (the send fails) or the input ends.
        const std::string zeros(65536, '\0');
        // 10000 is hex for the 65536 zeros; the two must change together.
        const std::string piece = reply->chunked ? "10000\r\n" + zeros + "\r\n" : zeros;
        while (going) {
            going = sendAll(fd, piece);
            std::lock_guard lock(g_lock);
            going = going && !g_inputEnded;
        }
    }
    ::shutdown(fd, SHUT_WR);
    // Drain what the client still sends, so that the close is orderly.
    while (::recv(fd, buffer, sizeof buffer, 0) > 0) {
    }
    ::close(fd);
}

// Runs on its own thread. The answer is written after the line has taken effect, so once SEND is
// answered its reply is in the queue.
void readScript()
{
    ScriptedReply building;
    std::string line;
    while (std::getline(std::cin, line)) {
        std::istringstream words(line);
        std::string word;
        words >> word;
        std::string rest;
        std::getline(words, rest);
        // Drops only the one separating space, so TEXT keeps further leading spaces.
        if (!rest.empty() && rest.front() == ' ')
            rest.erase(0, 1);
        bool ok = true;
        if (word == "STATUS") {
            std::istringstream parts(rest);
            parts >> building.status;
            std::getline(parts, building.reason);
            if (!building.reason.empty() && building.reason.front() == ' ')
                building.reason.erase(0, 1);
        } else if (word == "HEADER") {
            building.headers.push_back(rest);
        } else if (word == "BODY") {
            std::istringstream parts(rest);
            std::size_t length = 0, from = 0;
            unsigned seed = 0;
            parts >> length >> from >> seed;
            // BODY and TEXT append, so several of them make one body in script order.
            building.body += httppeers::scriptBody(length, from, seed);
        } else if (word == "TEXT") {
            building.body += rest;
        } else if (word == "CHUNKED") {
            building.chunked = true;
        } else if (word == "NOLASTCHUNK") {
            building.lastChunk = false;
        } else if (word == "CUT") {
            building.cutAfter = std::stol(rest);
        } else if (word == "STALL") {
            building.stall = true;
        } else if (word == "ENDLESS") {
            building.endless = true;
        } else if (word == "TRICKLE") {
            building.trickleMs = std::stoi(rest);
        } else if (word == "SEND") {
            std::lock_guard lock(g_lock);
            g_replies.push_back(std::move(building));
            // Starts afresh, as the move would leave flags and numbers such as chunked or cutAfter
            // set for the next reply.
            building = ScriptedReply();
            // Wakes all, because stalled and trickling connections wait on the same condition and
            // could swallow a single notification.
            g_changed.notify_all();
        } else {
            ok = false;
        }
        std::cout << (ok ? "ok" : "error unknown line") << std::endl;
    }
    std::lock_guard lock(g_lock);
    g_inputEnded = true;
    g_changed.notify_all();
}

} // namespace

int main(int argc, char** argv)
{
    std::string host = "127.0.0.1";
    std::string logPath;
    // Takes options in pairs; an unknown option is skipped together with its value.
    for (int i = 1; i + 1 < argc; i += 2) {
        const std::string option = argv[i];
        if (option == "--host")
            host = argv[i + 1];
        else if (option == "--log")
            logPath = argv[i + 1];
    }
    if (logPath.empty()) {
        std::cerr << "usage: http_script_server --log <file> [--host <address>]" << std::endl;
        return 2;
    }
    g_log = std::fopen(logPath.c_str(), "a");
    if (!g_log) {
        std::cerr << "cannot open the log " << logPath << std::endl;
        return 2;
    }
    const int listener = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    const int yes = 1;
    ::setsockopt(listener, SOL_SOCKET, SO_REUSEADDR, &yes, sizeof yes);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    // Port 0 lets the system pick a free port, which getsockname then reads back for the ready
    // line.
    address.sin_port = 0;
    if (::inet_pton(AF_INET, host.c_str(), &address.sin_addr) != 1
        || ::bind(listener, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0
        || ::listen(listener, 16) != 0) {
        std::cerr << "cannot listen on " << host << ": " << std::strerror(errno) << std::endl;
        return 1;
    }
    socklen_t length = sizeof address;
    ::getsockname(listener, reinterpret_cast<sockaddr*>(&address), &length);
    std::cout << "HTTP ready port=" << ntohs(address.sin_port) << std::endl;

    // Started after the ready line, so that line comes before any answer to the script.
    std::thread scriptReader(readScript);
    std::vector<std::thread> connections;
    for (;;) {
        {
            std::lock_guard lock(g_lock);
            if (g_inputEnded)
                break;
        }
        pollfd waiting{listener, POLLIN, 0};
        // The 100 ms limit brings the loop back to check g_inputEnded even when no client
        // connects.
        if (::poll(&waiting, 1, 100) <= 0)
            continue;
        const int fd = ::accept4(listener, nullptr, nullptr, SOCK_CLOEXEC);
        if (fd >= 0)
            connections.emplace_back(serveConnection, fd);
    }
    ::close(listener);
    scriptReader.join();
    // Flushed by hand, as _Exit need not do it. A normal return would destroy connection threads
    // that were never joined, which ends in std::terminate.
    std::fflush(g_log);
    // Connections still waiting for a client end with the process.
    std::_Exit(0);
}

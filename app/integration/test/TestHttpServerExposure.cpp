// What the HTTP call server shows to the network and how it stands load: it
// listens on 127.0.0.1 unless clients are listed, a flood of connections that
// never send a request shuts out no real call (not while they stay, not after
// they close), and a connection without a request is dropped within seconds.

#include "HttpServerTestSupport.h"

#include <arpa/inet.h>
#include <curl/curl.h>
#include <netinet/in.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/time.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <string>
#include <thread>
#include <vector>

namespace {

// More connections than the library's own default limit (FD_SETSIZE - 4).
constexpr int FloodConnections = 1100;

// A connection from the local address `source` to `target`:port; -1 when
// it was refused.
int connectFromTo(const char* source, const char* target, uint16_t port)
{
    const int socket = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in local{};
    local.sin_family = AF_INET;
    ::inet_pton(AF_INET, source, &local.sin_addr);
    sockaddr_in remote{};
    remote.sin_family = AF_INET;
    remote.sin_port = htons(port);
    ::inet_pton(AF_INET, target, &remote.sin_addr);
    if (::bind(socket, reinterpret_cast<sockaddr*>(&local), sizeof(local)) != 0 ||
        ::connect(socket, reinterpret_cast<sockaddr*>(&remote), sizeof(remote)) != 0) {
        ::close(socket);
        return -1;
    }
    return socket;
}

// The status of GET /loadstudy from the local address `source` (0 when no
// answer came within the limit).
long callFrom(const char* source, uint16_t port)
{
    CURL* curl = curl_easy_init();
    const std::string url = "http://127.0.0.1:" + std::to_string(port) + "/loadstudy?ai_id=R";
    curl_easy_setopt(curl, CURLOPT_URL, url.c_str());
    curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, +[](char*, size_t size, size_t count, void*) { return size * count; });
    curl_easy_setopt(curl, CURLOPT_INTERFACE, source);
    curl_easy_setopt(curl, CURLOPT_TIMEOUT, 60L);
    long status = 0;
    if (curl_easy_perform(curl) == CURLE_OK)
        curl_easy_getinfo(curl, CURLINFO_RESPONSE_CODE, &status);
    curl_easy_cleanup(curl);
    return status;
}

class HttpServerExposure : public httptest::HttpServerFixture
{
};

TEST_F(HttpServerExposure, ListensOnLoopbackUnlessClientsAreListed)
{
    start();
    // 127.0.0.2 is this computer too, but not the address the server took.
    EXPECT_EQ(connectFromTo("127.0.0.1", "127.0.0.2", port), -1);
    EXPECT_EQ(callFrom("127.0.0.1", port), 200);

    StopHttpServer();
    KVHttpAllowedClients = "127.0.0.2";
    port = 0;
    start();
    const int socket = connectFromTo("127.0.0.2", "127.0.0.2", port);
    EXPECT_GE(socket, 0) << "a listed client reaches the server on every interface";
    if (socket >= 0)
        ::close(socket);
}

TEST_F(HttpServerExposure, ConnectionsThatNeverSendARequestShutOutNoCall)
{
    // The flood's client ends live in this process beside the server's: a
    // machine whose soft limit of descriptors is the common 1024 would run
    // out before the server's own limit is reached.
    rlimit files{};
    ASSERT_EQ(::getrlimit(RLIMIT_NOFILE, &files), 0);
    if (files.rlim_cur < rlim_t(2 * FloodConnections + 256) && files.rlim_max > files.rlim_cur) {
        files.rlim_cur = std::min<rlim_t>(files.rlim_max, rlim_t(2 * FloodConnections + 256));
        ::setrlimit(RLIMIT_NOFILE, &files);
    }
    start();
    std::vector<int> silent;
    for (int i = 0; i < FloodConnections; ++i) {
        const int socket = connectFromTo("127.0.0.2", "127.0.0.1", port);
        if (socket >= 0)
            silent.push_back(socket);
    }
    EXPECT_EQ(callFrom("127.0.0.1", port), 200) << "while " << silent.size() << " connections wait";
    for (const int socket : silent)
        ::close(socket);
    // The address that flooded is served again at once.
    EXPECT_EQ(callFrom("127.0.0.2", port), 200);
    EXPECT_EQ(takenCalls().size(), 2u);
}

TEST_F(HttpServerExposure, AConnectionWithoutARequestIsDroppedWithinSeconds)
{
    start();
    const int socket = httptest::connectTo(port);
    ASSERT_GE(socket, 0);
    // Far less than the two minutes a connection with a request may wait.
    timeval limit{60, 0};
    ::setsockopt(socket, SOL_SOCKET, SO_RCVTIMEO, &limit, sizeof(limit));
    char byte = 0;
    EXPECT_EQ(::recv(socket, &byte, 1, 0), 0) << "the server closed the connection";
    ::close(socket);
    EXPECT_EQ(callFrom("127.0.0.1", port), 200);
}

// A request whose hand-over waits longer than a request may take to arrive
// (the GUI thread busy) still gets its page.
TEST_F(HttpServerExposure, ARequestUnderWayMayWaitLongerThanOneMayTakeToArrive)
{
    start();
    duringCall = [] { std::this_thread::sleep_for(std::chrono::seconds(12)); };
    EXPECT_EQ(callFrom("127.0.0.1", port), 200);
}

} // namespace

/*
 * Gives a test a running call server and a record of what it hands over. start() finds a port and
 * starts the server there; each call the server takes in then reaches the hook HttpServerCallIn,
 * which the fixture's constructor has pointed at itself. The hook stores the key and text,
 * rebuilds the event from them and answers with the value of taken. Tests read the decoded pairs
 * through takenCalls(), under the same lock the hook writes with.
 */
#pragma once
// What the HTTP call server's tests share: a free port held until released,
// and a fixture whose way into the program records the events the server
// hands over, read back as the controller form reads them.

#include "TestApplication.h"

#include "BQVEventFactory.h"
#include "CallInBridge.h"
#include "HttpServer.h"
#include "QVCallStudyEvent.h"
#include "QVEventPrototypes.h"
#include "SettingsGlobals.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <atomic>
#include <functional>
#include <memory>
#include <mutex>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

namespace httptest {

using Pairs = std::vector<std::pair<std::string, std::string>>;

// A connected socket to the port of 127.0.0.1; -1 when nothing listens.
inline int connectTo(uint16_t port)
{
    // The caller owns the returned socket and has to close it.
    const int socket = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(port);
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (::connect(socket, reinterpret_cast<sockaddr*>(&address), sizeof(address)) != 0) {
        ::close(socket);
        return -1;
    }
    return socket;
}

// A free TCP port of every interface, held until released.
class HeldPort
{
public:
    HeldPort()
    {
        m_socket = ::socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_ANY);
        ::bind(m_socket, reinterpret_cast<sockaddr*>(&address), sizeof(address));
        ::listen(m_socket, 1);
        // Bound with port 0, the socket got its number from the system; it is read back here.
        socklen_t length = sizeof(address);
        ::getsockname(m_socket, reinterpret_cast<sockaddr*>(&address), &length);
        port = ntohs(address.sin_port);
    }
    ~HeldPort() { release(); }
    HeldPort(const HeldPort&) = delete;
    HeldPort& operator=(const HeldPort&) = delete;
    void release()
    {
        if (m_socket >= 0)
            ::close(m_socket);
        // Marks the socket as closed, so the destructor after an explicit release() does not close
        // a number that may by then belong to another socket.
        m_socket = -1;
    }
    // The listening socket, -1 once released.
    int socket() const { return m_socket; }

    uint16_t port = 0;

private:
    int m_socket = -1;
};

class HttpServerFixture : public ::testing::Test
{
protected:
    HttpServerFixture()
    {
        integrationtest::application();
        RegisterEventPrototypes();
        URLEncodingUTF8 = true;
        KVHttpAllowedClients = "";
        HttpServerCallIn = [this](uint16_t key, const char* text) {
            // Runs before the lock is taken, so duringCall may wait or call takenCalls() without
            // blocking on the mutex.
            if (duringCall)
                duringCall();
            std::lock_guard<std::mutex> guard(lock);
            keys.push_back(key);
            texts.emplace_back(text);
            std::unique_ptr<IQVEvent> event = BQVEventFactory::instance().createEvent(QVEventType(key));
            auto* call = dynamic_cast<QVCallStudyEvent*>(event.get());
            // Key and text are already stored here, so keys and texts can hold more entries than
            // calls, and their indexes need not match.
            if (call == nullptr)
                return CallInAnswer::Dropped;
            std::stringstream stream(text, std::ios::in | std::ios::out);
            call->readFromStream(stream);
            // The pairs are copied because the event ends with this call. They are kept even when
            // taken makes the answer Dropped.
            calls.emplace_back(call->getValuePairs().begin(), call->getValuePairs().end());
            return taken.load() ? CallInAnswer::Taken : CallInAnswer::Dropped;
        };
    }
    ~HttpServerFixture() override
    {
        // The server stops before the hook is replaced, as the hook uses this fixture's members.
        StopHttpServer();
        HttpServerCallIn = [](uint16_t key, const char* text) { return CallInEvent(key, text); };
        KVHttpAllowedClients = "";
    }

    // The server on a free port of every interface.
    void start()
    {
        // The port has to be released before the server can bind it, and another process may grab
        // it in between; hence up to five tries, each with a new port.
        for (int attempt = 0; attempt < 5 && port == 0; ++attempt) {
            HeldPort free;
            const uint16_t candidate = free.port;
            free.release();
            if (StartHttpServer(candidate))
                port = candidate;
        }
        ASSERT_NE(port, 0);
    }
    std::vector<Pairs> takenCalls()
    {
        // Returns a copy, so the test can look through it while further calls arrive.
        std::lock_guard<std::mutex> guard(lock);
        return calls;
    }
    // 0 until start() has succeeded.
    uint16_t port = 0;
    std::mutex lock;
    std::vector<uint16_t> keys;
    std::vector<Pairs> calls;
    std::vector<std::string> texts;
    std::atomic<bool> taken{true};
    std::function<void()> duringCall;
};

} // namespace httptest

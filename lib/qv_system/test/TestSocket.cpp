// Client sockets, server sockets and socket sets against real peers on 127.0.0.1.

#include "ClosedPort.h"
#include "QVException.h"
#include "QVLastError.h"
#include "QVMultiSocket_Win32.h"
#include "QVServerSocket_Win32.h"
#include "QVSocketStream.h"
#include "QVSocket_Win32.h"
#include "SocketsTestSupport.h"

#include <gtest/gtest.h>

#include <atomic>
#include <csignal>
#include <memory>
#include <netdb.h>
#include <netinet/tcp.h>
#include <sys/time.h>
#include <thread>

using namespace socketstest;

namespace {

// A client connected to a plain peer.
struct Connection
{
    // Declared first because the client needs its port. Members are destroyed in reverse order, so
    // the listener outlives both ends of the connection.
    Listener listener;
    std::unique_ptr<QVSocket_Win32> client;
    Fd peer;

    Connection()
    {
        client = std::make_unique<QVSocket_Win32>("127.0.0.1", listener.port());
        // Connecting before the accept on the same thread does not block: the kernel completes the
        // handshake and keeps the connection in the listener's queue until accept takes it.
        client->connect();
        peer = listener.accept();
    }
};

// Receives until something comes or the call throws; at most 10 s.
int32_t receiveSome(IQVSocket& socket, char* buffer, int32_t size)
{
    int32_t received = 0;
    // A receive with nothing waiting sets the count to 0 and returns, so it is repeated. If the
    // time runs out the result is 0, which callers notice by asserting the number of bytes.
    eventually([&] {
        socket.receive(100, buffer, size, &received);
        return received > 0;
    });
    return received;
}

std::string networkErrorOfReceiveUntilFailure(IQVSocket& socket)
{
    char buffer[16];
    int32_t received = 0;
    // Bytes that still arrive are thrown away. The bounded count ends the loop when the connection
    // stays up, and the returned text then shows up in the failed comparison.
    for (int i = 0; i < 100; ++i) {
        try {
            socket.receive(100, buffer, sizeof(buffer), &received);
        } catch (const QVNetworkException& e) {
            return e.what();
        }
    }
    return "no failure";
}

std::string networkErrorOfSendUntilFailure(IQVSocket& socket)
{
    // The first sends can succeed, because they just fill the local buffer before the reset is
    // noticed. 200 rounds with a pause of 5 ms give it at least a second to show.
    for (int i = 0; i < 200; ++i) {
        try {
            socket.send("x", 1);
        } catch (const QVNetworkException& e) {
            return e.what();
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return "no failure";
}

int intOption(int fd, int option)
{
    // -1 is none of the values the tests expect, so a getsockopt that fails shows up as a
    // mismatch.
    int value = -1;
    socklen_t length = sizeof(value);
    ::getsockopt(fd, SOL_SOCKET, option, &value, &length);
    return value;
}

// A socket of another class, for the socket set.
class ForeignSocket : public IQVSocket
{
public:
    const TQVString& getHost() const override { return m_host; }
    // No real descriptor: the socket set has to refuse this object by its class, before a handle
    // matters.
    int getSocketHandle() const override { return -1; }
    int32_t getPort() const override { return 0; }
    int32_t connect() override { return 0; }
    QVSocketStream* receive(int32_t, char*, int32_t, int32_t*) override { return nullptr; }
    int32_t send(const char*, int32_t) override { return 0; }
    const TQVString& getLocalAddress() override { return m_host; }
    const TQVString& getPeerAddress() override { return m_host; }

private:
    TQVString m_host;
};

} // namespace

TEST(Socket, SendOfZeroBytesReturnsZeroSendsNothingAndWarns)
{
    OpenedLog log;
    Connection c;
    EXPECT_EQ(0, c.client->send("abc", 0));
    EXPECT_TRUE(log.has("[WARN ]", "I am asked to send 0 bytes...  But no problem!"));
    // Checks that no byte got through. A closed connection would count as readable too, so this
    // also shows that the socket was left open.
    EXPECT_FALSE(readableWithin(c.peer.get(), 50));
}

TEST(Socket, HundredThousandBytesReachASlowReaderCompleteAndInOrder)
{
    Listener listener(4096);
    QVSocket_Win32 client("127.0.0.1", listener.port());
    client.connect();
    // With 4096 asked for, the socket's buffers are far smaller than the data, and the socket does
    // not block. One system call cannot take all 100000 bytes, so send has to wait and go on where
    // it stopped.
    client.setOptions(4096, 4096, true);
    Fd peer = listener.accept();

    std::string data(100000, '\0');
    // The i / 251 term keeps the pattern from repeating after 256 bytes: byte 0 is 0, while byte
    // 256 is (1792 + 1) % 256 = 1. A lost or swapped block of 256 bytes is therefore noticed.
    for (size_t i = 0; i < data.size(); ++i)
        data[i] = static_cast<char>((i * 7 + i / 251) % 256);

    std::string arrived;
    // A send that stops short fails the test instead of leaving the reader
    // waiting for bytes that never come.
    const timeval bound{static_cast<time_t>(devodirtest::WaitBound.count()), 0};
    ASSERT_EQ(0, ::setsockopt(peer.get(), SOL_SOCKET, SO_RCVTIMEO, &bound, sizeof(bound)));
    // The thread fills arrived without a lock, so the main thread may read it only after the join.
    // It has to run before the send starts, or nobody would drain the connection.
    std::thread reader([&] {
        char block[1000];
        while (arrived.size() < data.size()) {
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
            const ssize_t n = ::recv(peer.get(), block, sizeof(block), 0);
            // 0 means the connection was closed, and a negative value an error or the receive
            // timeout set above. Leaving the loop in both cases lets the join return.
            if (n <= 0)
                break;
            arrived.append(block, static_cast<size_t>(n));
        }
    });
    client.send(data.data(), static_cast<int32_t>(data.size()));
    reader.join();
    EXPECT_EQ(data.size(), arrived.size());
    // Compared inside EXPECT_TRUE so that a mismatch does not print 100000 bytes twice.
    EXPECT_TRUE(arrived == data);
}

TEST(Socket, ReceiveTakesWhatIsWaitingWithoutFillingTheBuffer)
{
    Connection c;
    ASSERT_EQ(4, ::send(c.peer.get(), "wxyz", 4, 0));
    char buffer[10] = {};
    // Four bytes for a buffer of ten: receive must return with what is there and not wait for the
    // other six.
    ASSERT_EQ(4, receiveSome(*c.client, buffer, sizeof(buffer)));
    EXPECT_EQ("wxyz", std::string(buffer, 4));
}

TEST(Socket, ReceiveWithNothingWaitingReturnsNoBytes)
{
    Connection c;
    char buffer[10];
    // Starts at -1 to show that receive itself writes the 0.
    int32_t received = -1;
    EXPECT_EQ(nullptr, c.client->receive(100, buffer, sizeof(buffer), &received));
    EXPECT_EQ(0, received);
}

TEST(Socket, ReceiveAfterThePeerClosedThrowsSocketClosed)
{
    Connection c;
    // An orderly close. It is reported by an exception, since a count of 0 already means that
    // nothing has arrived yet.
    c.peer.reset();
    EXPECT_EQ("Socket Closed.", networkErrorOfReceiveUntilFailure(*c.client));
}

TEST(Socket, ReceiveAfterThePeerResetThrowsConnectionReset)
{
    Connection c;
    resetConnection(c.peer);
    EXPECT_EQ("Connection Reset!", networkErrorOfReceiveUntilFailure(*c.client));
}

// Any failure other than "would block" is reported, never taken for "no data".
TEST(Socket, ReceiveOnASocketThatIsNotConnectedFails)
{
    QVSocket_Win32 never("127.0.0.1", unusedPort());
    char buffer[8];
    int32_t received = 0;
    try {
        never.receive(100, buffer, sizeof(buffer), &received);
        FAIL() << "no exception";
    } catch (const QVNetworkException& e) {
        // ENOTCONN has no text of its own, so the general message carries the error number.
        EXPECT_EQ(TQVString("Unknown Socket Error: (WSA)") + TQVString(ENOTCONN), e.what());
    }
}

TEST(Socket, SendAfterThePeerResetThrowsConnectionResetAndTheProcessLives)
{
    // A send on a broken connection must not raise SIGPIPE.
    ASSERT_EQ(SIG_DFL, std::signal(SIGPIPE, SIG_DFL));
    // The signal was put back to its default action, which ends the process, so an ignored SIGPIPE
    // cannot hide a mistake here. signal() returns the earlier setting, so the assertion also
    // fails if something had already changed it.
    Connection c;
    resetConnection(c.peer);
    EXPECT_EQ("Connection Reset!", networkErrorOfSendUntilFailure(*c.client));
    // Later sends see EPIPE, which reads the same.
    EXPECT_EQ("Connection Reset!", networkErrorOfSendUntilFailure(*c.client));
}

TEST(Socket, ConnectWhereNothingListensSaysThatNothingAnswersThere)
{
    // Kept for the whole test, so that the port stays closed until the connect has been refused.
    const devodirtest::ClosedPort closed;
    const int32_t port = closed.port();
    QVSocket_Win32 client("127.0.0.1", port);
    try {
        client.connect();
        FAIL() << "no exception";
    } catch (const QVException& e) {
        EXPECT_EQ("Keine Antwort von 127.0.0.1 Port: " + std::to_string(port) + " (Verbindung abgelehnt)",
                  std::string(e.what()));
        // The caller reads the reason as the thread's last error.
        EXPECT_EQ(ECONNREFUSED, static_cast<int>(GetLastError()));
    }
}

TEST(Socket, ConnectToAHostNameFailsBecauseNamesAreNotResolved)
{
    // A peer does listen on this port, so the failure can only come from the host being given as a
    // name.
    Listener listener;
    QVSocket_Win32 client("localhost", listener.port());
    try {
        client.connect();
        FAIL() << "no exception";
    } catch (const QVException& e) {
        EXPECT_STREQ("Keine Verbindung zum Server", e.what());
    }
}

class SocketOptions : public ::testing::TestWithParam<bool>
{
};

TEST_P(SocketOptions, ReadBackAsSet)
{
    Connection c;
    c.client->setOptions(16384, 65536, GetParam());
    const int fd = c.client->getSocketHandle();
    EXPECT_EQ(GetParam() ? 1 : 0, intOption(fd, SO_KEEPALIVE));
    // Linux reports twice the size asked for.
    EXPECT_EQ(2 * 16384, intOption(fd, SO_SNDBUF));
    // Linux caps the request at net.core.rmem_max before doubling it, so on a machine with a limit
    // below 65536 this reads back less.
    EXPECT_EQ(2 * 65536, intOption(fd, SO_RCVBUF));
    linger lingering{};
    socklen_t length = sizeof(lingering);
    ::getsockopt(fd, SOL_SOCKET, SO_LINGER, &lingering, &length);
    // Lingering switched on with a time of 0 makes close drop unsent data and send a reset, which
    // is what the peer sees when a socket is destroyed.
    EXPECT_EQ(1, lingering.l_onoff);
    EXPECT_EQ(0, lingering.l_linger);
    timeval timeout{};
    length = sizeof(timeout);
    ::getsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &timeout, &length);
    EXPECT_EQ(0, timeout.tv_sec);
    // A timeout of zero would mean waiting without limit, so the value has to be above it. A range
    // is checked because the kernel rounds the time to its own ticks.
    EXPECT_GT(timeout.tv_usec, 0);
    EXPECT_LE(timeout.tv_usec, 4000);
    EXPECT_NE(0, ::fcntl(fd, F_GETFL) & O_NONBLOCK);
}

INSTANTIATE_TEST_SUITE_P(KeepAlive, SocketOptions, ::testing::Bool());

TEST(Socket, PeerAddressOfAConnectedSocketAndOfOneNeverConnected)
{
    Connection c;
    EXPECT_EQ("127.0.0.1", c.client->getPeerAddress());
    QVSocket_Win32 never("127.0.0.1", unusedPort());
    // A socket without a peer gives the zero address and does not throw.
    EXPECT_EQ("0.0.0.0", never.getPeerAddress());
}

// The first IPv4 address the resolver gives for this machine's name, empty
// when it gives none.
std::string resolvedHostAddress()
{
    char name[128] = {};
    // One byte less than the array, so that a name cut off at the end still has its closing zero.
    if (::gethostname(name, sizeof(name) - 1) != 0)
        return {};
    addrinfo hints{};
    hints.ai_family = AF_INET;
    // Without a socket type the resolver would list an address once for each type it supports.
    hints.ai_socktype = SOCK_STREAM;
    addrinfo* result = nullptr;
    if (::getaddrinfo(name, nullptr, &hints, &result) != 0 || result == nullptr)
        return {};
    char text[INET_ADDRSTRLEN] = {};
    ::inet_ntop(AF_INET, &reinterpret_cast<const sockaddr_in*>(result->ai_addr)->sin_addr, text, sizeof(text));
    ::freeaddrinfo(result);
    return text;
}

// Which of the two outcomes is due depends on whether the resolver knows this
// machine's name; the test asks the resolver itself and expects that one.
TEST(Socket, LocalAddressIsADottedAddressOrAClearFailure)
{
    // Not connected at all: the local address is found from the machine's name, not from a
    // connection.
    QVSocket_Win32 socket("127.0.0.1", 1);
    const std::string expected = resolvedHostAddress();
    if (expected.empty()) {
        EXPECT_EQ(devodirtest::messageOf<QVSystemException>([&] { socket.getLocalAddress(); }),
                  "Failed to resolve host to IP address");
        return;
    }
    // Held by reference so that the last check can compare addresses: the second call must return
    // the very same string object.
    const TQVString& address = socket.getLocalAddress();
    EXPECT_EQ(address, expected);
    in_addr parsed{};
    EXPECT_EQ(1, ::inet_pton(AF_INET, address.c_str(), &parsed)) << address;
    // Asked again, the same text, kept from the first time.
    EXPECT_EQ(&socket.getLocalAddress(), &address);
}

TEST(Socket, DestroyingASocketResetsTheConnection)
{
    DebugCapture debug;
    Connection c;
    c.client.reset();
    // Exactly one message shows that the socket was destroyed once.
    EXPECT_EQ(1u, debug.count("«» ~QVSocket_Win32 called\n"));
    // A reset makes the peer readable, so waiting here keeps the recv below from blocking. After
    // an orderly close that recv would return 0 instead of -1.
    ASSERT_TRUE(readableWithin(c.peer.get()));
    char byte = 0;
    EXPECT_EQ(-1, ::recv(c.peer.get(), &byte, 1, 0));
    EXPECT_EQ(ECONNRESET, errno);
}

// The stream a receive without a buffer returns does not own the socket, so
// the socket is deleted once, by its owner.
TEST(Socket, ReceiveWithoutBufferGivesAStreamThatLeavesTheSocketToItsOwner)
{
    Connection c;
    ASSERT_EQ(5, ::send(c.peer.get(), "hello", 5, 0));
    std::unique_ptr<QVSocketStream> stream;
    ASSERT_TRUE(eventually([&] {
        // Without a buffer the bytes come back in a new stream that the caller owns. Null means
        // nothing has arrived yet, so the call is repeated.
        stream.reset(c.client->receive(100, nullptr, 0, nullptr));
        return stream != nullptr;
    }));
    EXPECT_EQ(5, stream->tellp());
    EXPECT_EQ("hello", std::string(stream->getData(), 5));
    // The stream goes before the socket is used again; had it closed the socket, the send below
    // would fail.
    stream.reset();
    // The socket is still whole and usable.
    EXPECT_EQ(2, c.client->send("ok", 2));
    EXPECT_EQ("ok", readExactly(c.peer.get(), 2));
}

TEST(ServerSocket, ListensAcceptsAndCarriesData)
{
    // Port 0 lets the system choose a free one. The number is known after connect(), which on a
    // server socket binds and listens.
    QVServerSocket_Win32 server(0);
    ASSERT_EQ(1, server.connect());
    ASSERT_NE(0, server.getPort());
    EXPECT_EQ("localhost", server.getHost());

    QVSocket_Win32 client("127.0.0.1", server.getPort());
    client.connect();
    // The caller owns the accepted socket. The client is already waiting in the queue, so the
    // limit of 5000 matters only when something goes wrong.
    std::unique_ptr<IQVSocket> accepted(server.accept(5000));
    ASSERT_NE(nullptr, accepted);
    // An accepted socket reports the server's port, not the one the client sends from.
    EXPECT_EQ(server.getPort(), accepted->getPort());
    EXPECT_EQ("127.0.0.1", accepted->getPeerAddress());
    EXPECT_NE(nullptr, dynamic_cast<IQVServerSocket*>(accepted.get()));

    client.send("ping", 4);
    char buffer[8] = {};
    ASSERT_EQ(4, receiveSome(*accepted, buffer, sizeof(buffer)));
    EXPECT_EQ("ping", std::string(buffer, 4));
}

TEST(ServerSocket, AcceptWithoutAClientGivesNull)
{
    QVServerSocket_Win32 server(0);
    server.connect();
    EXPECT_EQ(nullptr, server.accept(50));
}

TEST(ServerSocket, BindingATakenPortFailsAndClosesTheSocket)
{
    OpenedLog log;
    QVServerSocket_Win32 first(0);
    first.connect();
    // The first server still holds the port while the second tries to bind it.
    QVServerSocket_Win32 second(first.getPort());
    try {
        second.connect();
        FAIL() << "no exception";
    } catch (const QVSystemException& e) {
        EXPECT_STREQ("Bind failed", e.what());
        EXPECT_EQ("", e.getInfo());
    }
    // The handle is -1 again after the failure, so the object does not keep a descriptor it cannot
    // use.
    EXPECT_EQ(-1, second.getSocketHandle());
    EXPECT_TRUE(log.has("[ERROR]", "socket call failed"));
}

TEST(MultiSocket, AddingASocketOfAnotherClassThrows)
{
    QVMultiSocket_Win32 set;
    ForeignSocket foreign;
    try {
        set.add(&foreign);
        FAIL() << "no exception";
    } catch (const QVSystemException& e) {
        EXPECT_STREQ("Attempt to add inappropriate socket type to list", e.what());
        EXPECT_EQ("IQVSocket *", e.getInfo());
    }
}

TEST(MultiSocket, SelectWithNoReadableMemberGivesAnEmptyList)
{
    Connection c;
    QVMultiSocket_Win32 set;
    // The set gets a plain pointer; the Connection still owns the client and has to outlive the
    // use of the set.
    set.add(c.client.get());
    EXPECT_TRUE(set.select(150).empty());
}

TEST(MultiSocket, SelectGivesTheReadableMembersInMemberOrder)
{
    Connection a;
    Connection b;
    Connection quiet;
    QVMultiSocket_Win32 set;
    set.add(b.client.get());
    set.add(quiet.client.get());
    set.add(a.client.get());
    // Added a second time on purpose: a member is listed as often as it was added.
    set.add(b.client.get());
    ::send(a.peer.get(), "1", 1, 0);
    ::send(b.peer.get(), "2", 1, 0);
    std::list<IQVSocket*> ready;
    // The two bytes need not arrive together, so select is repeated until all three entries show.
    // Nothing reads the bytes, so a member once readable stays so.
    ASSERT_TRUE(eventually([&] {
        ready = set.select(100);
        return ready.size() == 3;
    }));
    // The order is that of adding, not of sending: b, a, b, with the quiet one left out.
    const std::list<IQVSocket*> expected{b.client.get(), a.client.get(), b.client.get()};
    EXPECT_EQ(expected, ready);

    // Removes the first entry of b and leaves the later one, so the members are now quiet, a, b
    // and the readable ones a, b.
    set.remove(b.client.get());
    ready = set.select(100);
    const std::list<IQVSocket*> afterRemove{a.client.get(), b.client.get()};
    EXPECT_EQ(afterRemove, ready);
}

TEST(MultiSocket, SelectOnAnEmptySetFailsInsteadOfWaitingForever)
{
    QVMultiSocket_Win32 set;
    try {
        // With no members there is nothing that could become readable, so the call has to end in
        // an exception and not in a wait.
        set.select(0);
        FAIL() << "no exception";
    } catch (const QVSystemException& e) {
        EXPECT_STREQ("Select call failed", e.what());
    }
}

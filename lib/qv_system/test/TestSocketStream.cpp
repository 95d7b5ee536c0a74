// The socket stream over a recording socket and over real connections.

#include "QVException.h"
#include "QVSocketStream.h"
#include "QVSocket_Win32.h"
#include "SocketsTestSupport.h"

#include <gtest/gtest.h>

#include <atomic>
#include <deque>
#include <memory>
#include <thread>

using namespace socketstest;

namespace {

// Records what is sent and hands out scripted receives.
class RecordingSocket : public IQVSocket
{
public:
    // The flag is optional and not owned; the destructor writes true through it, so it must
    // outlive the socket.
    explicit RecordingSocket(bool* deleted = nullptr) : m_deleted(deleted) {}
    ~RecordingSocket() override
    {
        if (m_deleted != nullptr)
            *m_deleted = true;
    }

    const TQVString& getHost() const override { return m_text; }
    int getSocketHandle() const override { return -1; }
    int32_t getPort() const override { return 0; }
    int32_t connect() override { return 0; }
    QVSocketStream* receive(int32_t, char* buffer, int32_t size, int32_t* received) override
    {
        ++receiveCalls;
        *received = 0;
        if (failReceive)
            throw QVNetworkException("Socket Closed.", __FILE__, __LINE__);
        // With nothing scripted, a receive gives zero bytes and no error, and the stream polls
        // again on that. A test must therefore script at least as many bytes as it reads, or make
        // the receive fail.
        if (incoming.empty())
            return nullptr;
        const std::string chunk = incoming.front();
        incoming.pop_front();
        // A chunk longer than the room offered is cut, and its rest is lost because the chunk has
        // already left the queue.
        const size_t n = std::min(chunk.size(), static_cast<size_t>(size));
        std::copy(chunk.begin(), chunk.begin() + static_cast<long>(n), buffer);
        *received = static_cast<int32_t>(n);
        return nullptr;
    }
    int32_t send(const char* data, int32_t length) override
    {
        if (failSend)
            throw QVNetworkException("Connection Reset!", __FILE__, __LINE__);
        sent.emplace_back(data, static_cast<size_t>(length));
        return length;
    }
    const TQVString& getLocalAddress() override { return m_text; }
    const TQVString& getPeerAddress() override { return m_text; }

    std::vector<std::string> sent;
    std::deque<std::string> incoming;
    int receiveCalls = 0;
    bool failSend = false;
    bool failReceive = false;

private:
    bool* m_deleted;
    TQVString m_text;
};

// The stream deletes the socket, so the raw pointer is good just as long as the stream lives. The
// order of the fields matters: the socket has to exist before the stream is built from it.
struct RecordingStream
{
    RecordingSocket* socket = new RecordingSocket();
    QVSocketStream stream{socket, 8};
};

// A stream over a real connection and the peer's end.
struct LiveStream
{
    Listener listener;
    std::unique_ptr<QVSocketStream> stream;
    Fd peer;
    QVSocket_Win32* socket = nullptr; // owned by the stream

    LiveStream()
    {
        socket = new QVSocket_Win32("127.0.0.1", listener.port());
        // From here the stream owns the socket, so it is deleted even if the connect below throws.
        stream = std::make_unique<QVSocketStream>(socket, 64);
        // Connecting first works in one thread: the system completes the connection for the
        // listening port, and accept then picks it up. An accept placed first would find no
        // connection.
        socket->connect();
        peer = listener.accept();
    }
};

} // namespace

TEST(SocketStream, WritingExactlyTheSizeAndFlushingSendsOneBlock)
{
    RecordingStream s;
    s.stream.write("ABCDEFGH", 8);
    EXPECT_TRUE(s.socket->sent.empty());
    s.stream.flush();
    ASSERT_EQ(1u, s.socket->sent.size());
    EXPECT_EQ("ABCDEFGH", s.socket->sent[0]);
}

TEST(SocketStream, OneByteMoreThanTheSizeGoesOutWhenTheAreaFillsAndAtFlush)
{
    RecordingStream s;
    s.stream.write("ABCDEFGHI", 9);
    // The ninth byte finds the area full, so the first eight go out at once and "I" is left in the
    // area.
    ASSERT_EQ(1u, s.socket->sent.size());
    EXPECT_EQ("ABCDEFGH", s.socket->sent[0]);
    s.stream.flush();
    ASSERT_EQ(2u, s.socket->sent.size());
    EXPECT_EQ("I", s.socket->sent[1]);
}

TEST(SocketStream, FlushWithNothingWrittenSendsZeroBytes)
{
    RecordingStream s;
    s.stream.flush();
    // The flush calls the socket even with nothing waiting, which is why one empty entry appears
    // rather than none.
    ASSERT_EQ(1u, s.socket->sent.size());
    EXPECT_EQ("", s.socket->sent[0]);
}

TEST(SocketStream, FlushWithNothingWrittenOnARealSocketWarnsAndSendsNothing)
{
    OpenedLog log;
    LiveStream s;
    s.stream->flush();
    EXPECT_TRUE(log.has("[WARN ]", "I am asked to send 0 bytes...  But no problem!"));
    // A closed connection would also count as readable, so this shows that the peer got neither
    // bytes nor an end.
    EXPECT_FALSE(readableWithin(s.peer.get(), 50));
}

TEST(SocketStream, ReadFullyAssemblesTwoPiecesThatArriveApart)
{
    LiveStream s;
    std::thread peer([&] {
        ::send(s.peer.get(), "ab", 2, 0);
        // The pause makes it likely that the first receive returns "ab" alone, so that the read
        // has to go on for the other two bytes.
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
        ::send(s.peer.get(), "cd", 2, 0);
    });
    char buffer[4] = {};
    s.stream->readFully(buffer, 4);
    peer.join();
    EXPECT_EQ("abcd", std::string(buffer, 4));
}

TEST(SocketStream, ShutdownFromAnotherThreadEndsABlockedReadAsConnectionDown)
{
    LiveStream s;
    std::string reason;
    std::atomic<pid_t> readerId{0};
    std::thread reader([&] {
        readerId = ::gettid();
        char buffer[4] = {};
        try {
            s.stream->readFully(buffer, 4);
        } catch (const QVNetworkException& e) {
            reason = e.what();
        }
    });
    // The reader is waiting for bytes that never come.
    const bool blocked =
        devodirtest::WaitUntil([&] { return readerId != 0 && devodirtest::ThreadAsleep(readerId); });
    // Shutting down even when the reader was not seen to block lets the join end. Asserting before
    // the join would leave a joinable thread behind, and its destructor ends the program.
    s.socket->shutdown();
    reader.join();
    ASSERT_TRUE(blocked) << "the reader never blocked in its read";
    EXPECT_EQ("Connection down", reason);
    // The peer sees the end of the connection.
    char byte = 0;
    EXPECT_TRUE(readableWithin(s.peer.get()));
    EXPECT_EQ(0, ::recv(s.peer.get(), &byte, 1, 0));
}

TEST(SocketStream, ReadFullyAfterThePeerClosedThrowsConnectionDown)
{
    LiveStream s;
    ::send(s.peer.get(), "xy", 2, 0);
    s.peer.reset();
    char buffer[4] = {};
    try {
        // Two bytes arrive and then the end, so a read of four cannot be completed; it throws
        // instead of returning with less.
        s.stream->readFully(buffer, 4);
        FAIL() << "no exception";
    } catch (const QVNetworkException& e) {
        EXPECT_STREQ("Connection down", e.what());
    }
    // What came before the end stays.
    EXPECT_EQ("xy", std::string(buffer, 2));
}

// One lost connection is one receive failure: the stream does not ask the
// closed socket again at every read, each failure writing its warning.
TEST(SocketStream, AClosedConnectionIsReceivedFromOnce)
{
    RecordingStream s;
    s.socket->incoming.push_back("ab");
    char two[2];
    s.stream.readFully(two, 2);
    s.socket->failReceive = true;
    devodirtest::LogCapture log(QV_LOG_WARN);
    char more[4];
    EXPECT_THROW(s.stream.readFully(more, 4), QVNetworkException);
    // The reset clears the error state but not the fact that the connection has ended, so the next
    // read throws without a third receive.
    s.stream.reset();
    EXPECT_THROW(s.stream.readFully(more, 4), QVNetworkException);
    EXPECT_EQ(2, s.socket->receiveCalls);
    // The socket's "Socket Closed." once, and each read's "Connection down".
    EXPECT_EQ(3u, log.count("NetworkException: Client Disconnected.")) << log.text();
}

// A receive failure other than "would block" ends the stream at once
// instead of leaving the read polling a dead socket for good.
TEST(SocketStream, ReadFullyOnASocketThatNeverConnectedThrowsConnectionDown)
{
    QVSocketStream stream(new QVSocket_Win32("127.0.0.1", unusedPort()), 16);
    char buffer[4];
    EXPECT_THROW(stream.readFully(buffer, 4), QVNetworkException);
}

TEST(SocketStream, ReadFullyOfZeroBytesDoesNotTouchTheSocket)
{
    RecordingStream s;
    char buffer[1] = {'q'};
    s.stream.readFully(buffer, 0);
    s.stream.readFully(buffer, -3);
    EXPECT_EQ(0, s.socket->receiveCalls);
    EXPECT_EQ('q', buffer[0]);
}

TEST(SocketStream, DeletingTheStreamDeletesItsSocket)
{
    DebugCapture debug;
    bool deleted = false;
    {
        QVSocketStream stream(new RecordingSocket(&deleted), 8);
    }
    // The inner block has ended the stream by now. The flag lies outside it because the socket
    // sets it while being deleted.
    EXPECT_TRUE(deleted);
    EXPECT_EQ(1u, debug.count("«» ~QVSocketStream called\n"));
    EXPECT_EQ(1u, debug.count("«» ~QVSocketStreamBuffer called\n"));
}

// One data area serves both directions: output written after a partial
// read overwrites the input not yet read.
TEST(SocketStream, OutputAfterAPartialReadOverwritesTheUnreadInput)
{
    RecordingStream s;
    s.socket->incoming.push_back("ABCDEFGH");
    char two[2];
    s.stream.readFully(two, 2);
    EXPECT_EQ("AB", std::string(two, 2));
    EXPECT_EQ(s.stream.getData(), s.stream.getBuffer()->getData());
    s.stream.write("wxyz", 4);
    char six[6];
    // The two bytes read leave the position at 2. Writing starts at the front, which turns
    // "ABCDEFGH" into "wxyzEFGH", and the six bytes from position 2 are "yzEFGH".
    s.stream.readFully(six, 6);
    EXPECT_EQ("yzEFGH", std::string(six, 6));
}

TEST(SocketStream, ResetDropsUnsentOutput)
{
    RecordingStream s;
    s.stream.write("zz", 2);
    s.stream.reset();
    s.stream.flush();
    ASSERT_EQ(1u, s.socket->sent.size());
    EXPECT_EQ("", s.socket->sent[0]);
}

TEST(SocketStream, ResetKeepsBufferedInputAndClearsTheState)
{
    RecordingStream s;
    s.socket->incoming.push_back("1234");
    char one[1];
    s.stream.readFully(one, 1);
    s.stream.setstate(std::ios_base::failbit);
    s.stream.reset();
    EXPECT_TRUE(s.stream.good());
    char rest[3];
    s.stream.readFully(rest, 3);
    EXPECT_EQ("234", std::string(rest, 3));
    // Still one receive, so "234" came from the area and not from the socket.
    EXPECT_EQ(1, s.socket->receiveCalls);
}

TEST(SocketStream, ReadsPollUntilDataComes)
{
    RecordingStream s;
    // An empty chunk is a receive that brings nothing and does not fail. The read goes round twice
    // on these and gets "k" at the third call.
    s.socket->incoming = {"", "", "k"};
    char byte = 0;
    s.stream.readFully(&byte, 1);
    EXPECT_EQ('k', byte);
    EXPECT_EQ(3, s.socket->receiveCalls);
}

TEST(SocketStream, SendFailuresLeaveFlushAndWriteAsTheSocketsException)
{
    RecordingStream s;
    s.socket->failSend = true;
    // Three bytes fit into the area of eight, so the write succeeds and the failure shows first at
    // the flush.
    s.stream.write("abc", 3);
    try {
        s.stream.flush();
        FAIL() << "no exception";
    } catch (const QVNetworkException& e) {
        EXPECT_STREQ("Connection Reset!", e.what());
    }
    s.stream.reset();
    // Ten bytes do not fit into eight, so here the write itself has to send and throws.
    EXPECT_THROW(s.stream.write("0123456789", 10), QVNetworkException);
}

TEST(SocketStream, AMessageWrittenAndFlushedArrivesAtThePeer)
{
    LiveStream s;
    const std::string message(150, 'm');
    s.stream->write(message.data(), static_cast<std::streamsize>(message.size()));
    // With an area of 64, the 150 bytes make two full blocks and 22 bytes over, and those 22 need
    // this flush to go out.
    s.stream->flush();
    EXPECT_EQ(message, readExactly(s.peer.get(), message.size()));
}

// Named pipes as local sockets in a runtime folder of the test's own.

#include "QVException.h"
#include "QVNamedPipe_Win32.h"
#include "SocketsTestSupport.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <sys/stat.h>
#include <thread>

using namespace socketstest;
namespace fs = std::filesystem;

namespace {

// Exercises local named pipes end to end: a server object creates a pipe and reads from it, while
// client objects send their messages from a second thread. The fixture points XDG_RUNTIME_DIR at a
// temporary folder, so a local pipe "p" lies at pipe/p below it and no test meets the pipes of a
// real session. A server must have run create before a client calls, because a call without a
// server fails at once. Failures arrive as system exceptions, and the tests compare their reason
// and, in places, the path given as info.
class NamedPipe : public ::testing::Test
{
protected:
    TempFolder m_runtime;
    // Takes its value from m_runtime, so the folder has to be declared first; destruction in
    // reverse order then ends the override before the folder object.
    ScopedEnv m_env{"XDG_RUNTIME_DIR", m_runtime.path()};
};

// The client object lives for this one message only. The text is a std::string, so zero bytes
// inside it are sent too.
void callWith(const TQVString& host, const TQVString& name, const std::string& text)
{
    QVNamedPipe_Win32 client(host, name);
    std::stringstream message;
    message << text;
    client.call(message);
}

} // namespace

TEST_F(NamedPipe, LocalHostsShareOnePathInTheRuntimeFolder)
{
    for (const char* host : {"", "localhost", "127.0.0.1"}) {
        QVNamedPipe_Win32 pipe(host, "p");
        EXPECT_EQ(m_runtime / "pipe/p", pipe.getPipePath()) << host;
    }
}

TEST_F(NamedPipe, AnotherHostFailsInsteadOfReachingALocalPipe)
{
    // A live local pipe of the same name is there on purpose: if the host were ignored, the calls
    // below would succeed instead of failing.
    QVNamedPipe_Win32 server("", "p");
    server.create();
    QVNamedPipe_Win32 remote("srv", "p");
    EXPECT_EQ("//srv/pipe/p", remote.getPipePath());
    std::string info;
    EXPECT_EQ("Failed to create named pipe", systemReason([&] { remote.create(); }, &info));
    EXPECT_EQ("//srv/pipe/p", info);
    std::stringstream message("hello");
    EXPECT_EQ("Failed to create Handle to pipe", systemReason([&] { remote.call(message); }));
    // read hands its stream to the caller; the delete matters only if it returns instead of
    // throwing.
    EXPECT_EQ("Failed to create Handle to pipe", systemReason([&] { delete remote.read(); }));
}

TEST_F(NamedPipe, TheServerHoldsExactlyTheBytesTheClientSent)
{
    QVNamedPipe_Win32 server("", "ten");
    server.create();
    // The literal is cut after \0 because the digits behind it would otherwise join the octal
    // escape. The length 10 is 4 digits, the zero byte, 4 digits and the line feed; without it the
    // string would end at the zero byte.
    std::thread client([] { callWith("", "ten", std::string("0123\0" "5678\n", 10)); });
    std::unique_ptr<std::stringstream> message(server.read());
    client.join();
    EXPECT_EQ(std::string("0123\0" "5678\n", 10), message->str());
}

TEST_F(NamedPipe, EachReadTakesTheMessageOfTheNextClient)
{
    QVNamedPipe_Win32 server("localhost", "two");
    server.create();
    // One thread makes both calls in turn, so the order of the two messages is fixed.
    std::thread clients([] {
        callWith("", "two", "first");
        callWith("127.0.0.1", "two", std::string(10000, 's'));
    });
    std::unique_ptr<std::stringstream> first(server.read());
    std::unique_ptr<std::stringstream> second(server.read());
    clients.join();
    EXPECT_EQ("first", first->str());
    EXPECT_EQ(std::string(10000, 's'), second->str());
}

TEST_F(NamedPipe, ACallWithoutAServerFails)
{
    QVNamedPipe_Win32 client("", "nobody");
    std::stringstream message("x");
    std::string info;
    EXPECT_EQ("Failed to create Handle to pipe", systemReason([&] { client.call(message); }, &info));
    EXPECT_EQ(m_runtime / "pipe/nobody", info);
}

TEST_F(NamedPipe, ReadOnAnObjectWithoutAServerEndFails)
{
    QVNamedPipe_Win32 lonely("", "none");
    EXPECT_EQ("Failed to create Handle to pipe", systemReason([&] { delete lonely.read(); }));

    // With a server elsewhere the object connects as a client, which cannot
    // wait for clients.
    QVNamedPipe_Win32 server("", "elsewhere");
    server.create();
    QVNamedPipe_Win32 other("", "elsewhere");
    EXPECT_EQ("Failed to open named pipe", systemReason([&] { delete other.read(); }));
}

TEST_F(NamedPipe, ASecondLiveServerIsRefusedAndALeftOverSocketIsReplaced)
{
    {
        QVNamedPipe_Win32 server("", "once");
        server.create();
        QVNamedPipe_Win32 second("", "once");
        EXPECT_EQ("Failed to create named pipe", systemReason([&] { second.create(); }));
    }
    // Both objects are gone here, and the socket file has to be gone with them.
    EXPECT_FALSE(fs::exists(m_runtime / "pipe/once"));

    // A socket file nobody listens on, as a crashed server leaves it.
    {
        const devodirtest::SocketFile stale(m_runtime / "pipe/once");
        // Without a bound socket file the create below would meet an empty place and prove nothing
        // about replacing.
        ASSERT_TRUE(stale.bound());
    }
    QVNamedPipe_Win32 server("", "once");
    server.create();
    std::thread client([] { callWith("", "once", "again"); });
    std::unique_ptr<std::stringstream> message(server.read());
    client.join();
    EXPECT_EQ("again", message->str());
}

TEST_F(NamedPipe, ThePipeFolderIsPrivate)
{
    QVNamedPipe_Win32 server("", "private");
    server.create();
    struct stat st {};
    ASSERT_EQ(0, ::stat((m_runtime / "pipe").c_str(), &st));
    // The mask drops the file type bits of st_mode; 0700 leaves access to the owner alone.
    EXPECT_EQ(0700u, st.st_mode & 0777u);
}

TEST_F(NamedPipe, NamesThatLeaveThePipeFolderAreRefused)
{
    // As path parts, "" and "." mean the pipe folder itself, ".." its parent and "a/b" a folder
    // further down.
    for (const char* name : {"", "a/b", "..", "."}) {
        QVNamedPipe_Win32 pipe("", name);
        EXPECT_EQ("Failed to create named pipe", systemReason([&] { pipe.create(); })) << name;
    }
    // A local socket address on Linux holds a path of about 108 bytes, so 200 characters are too
    // many whatever the folder.
    QVNamedPipe_Win32 tooLong("", std::string(200, 'n'));
    EXPECT_EQ("Failed to create named pipe", systemReason([&] { tooLong.create(); }));
}

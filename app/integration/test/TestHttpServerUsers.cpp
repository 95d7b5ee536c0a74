// Several users of one machine with the same call port: a call reaches only
// the program of the user who made it (another user's call is refused with
// a page that says why, told once in the log), also where the kernel's
// socket diagnostics cannot be asked, and a program whose port is taken says
// so in its log, once.

#include "HttpServerTestSupport.h"

#include "DevodirTestSupport.h"
#include "LocalSocketOwner.h"
#include "QVLog.h"

#include <arpa/inet.h>
#include <linux/audit.h>
#include <linux/filter.h>
#include <linux/netlink.h>
#include <linux/seccomp.h>
#include <netinet/in.h>
#include <sys/prctl.h>
#include <sys/socket.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstddef>

#include <gtest/gtest.h>

#include <string>

namespace {

// A user other than the test's (the system's "nobody").
constexpr uid_t OtherUser = 65534;

// The whole answer to one request sent to 127.0.0.1:port from a child
// process running as `user`; empty when it got none.
std::string AnswerToCallAs(uid_t user, uint16_t port, const std::string& request)
{
    int ends[2];
    if (::pipe(ends) != 0)
        return {};
    const pid_t child = ::fork();
    if (child == 0) {
        // Only system calls from here: the parent has threads.
        ::close(ends[0]);
        if (::setgid(user) != 0 || ::setuid(user) != 0)
            ::_exit(2);
        const int socket = ::socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_port = htons(port);
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        if (::connect(socket, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0)
            ::_exit(3);
        if (::write(socket, request.data(), request.size()) != static_cast<ssize_t>(request.size()))
            ::_exit(4);
        char buffer[4096];
        ssize_t got = 0;
        while ((got = ::read(socket, buffer, sizeof buffer)) > 0)
            if (::write(ends[1], buffer, static_cast<size_t>(got)) != got)
                ::_exit(5);
        ::_exit(0);
    }
    ::close(ends[1]);
    std::string answer;
    char buffer[4096];
    ssize_t got = 0;
    while ((got = ::read(ends[0], buffer, sizeof buffer)) > 0)
        answer.append(buffer, static_cast<size_t>(got));
    ::close(ends[0]);
    int status = 0;
    ::waitpid(child, &status, 0);
    return answer;
}

const std::string Call = "GET /loadstudy?pa_id=P1&ai_id=A1 HTTP/1.0\r\n\r\n";

class HttpServerUsers : public httptest::HttpServerFixture
{
protected:
    void SetUp() override
    {
        if (::geteuid() != 0)
            GTEST_SKIP() << "a caller of another user needs root to be made";
    }
};

TEST_F(HttpServerUsers, AnotherUsersCallIsRefusedAndTheUsersOwnCallTaken)
{
    start();
    devodirtest::LogCapture log(QV_LOG_WARN);
    for (int call = 0; call < 2; ++call) {
        const std::string answer = AnswerToCallAs(OtherUser, port, Call);
        EXPECT_EQ(answer.substr(0, answer.find("\r\n")).substr(8), " 403 Forbidden") << answer;
        EXPECT_NE(answer.find("anderen Benutzer"), std::string::npos) << answer;
        EXPECT_NE(answer.find("KVHttpPort"), std::string::npos) << answer;
    }
    EXPECT_TRUE(takenCalls().empty()) << "another user's call reached the program";
    // Told once for the user, however often it calls.
    EXPECT_EQ(log.count("HTTP call of user 65534 refused"), 1u);

    const std::string own = AnswerToCallAs(::geteuid(), port, Call);
    EXPECT_EQ(own.substr(0, own.find("\r\n")).substr(8), " 200 OK") << own;
    ASSERT_EQ(takenCalls().size(), 1u);
    EXPECT_EQ(takenCalls()[0], (httptest::Pairs{{"pa_id", "P1"}, {"ai_id", "A1"}}));
}

// What the look-ups say of the caller of a connection this process made to
// a free port of 127.0.0.1.
struct CallerLookUp
{
    PeerUser peer;
    std::optional<uid_t> fromTables;
    bool loopback = false;
};

CallerLookUp LookUpACaller()
{
    httptest::HeldPort held;
    CallerLookUp found;
    const int caller = httptest::connectTo(held.port);
    const int accepted = caller >= 0 ? ::accept(held.socket(), nullptr, nullptr) : -1;
    EXPECT_GE(accepted, 0) << "no connection to 127.0.0.1:" << held.port;
    if (accepted >= 0) {
        found = CallerLookUp{ConnectionPeerUser(accepted), ConnectionPeerUserFromTables(accepted),
                             PeerIsLoopback(accepted)};
        ::close(accepted);
    }
    if (caller >= 0)
        ::close(caller);
    return found;
}

#if defined(__x86_64__)
constexpr uint32_t ThisArchitecture = AUDIT_ARCH_X86_64;
#elif defined(__aarch64__)
constexpr uint32_t ThisArchitecture = AUDIT_ARCH_AARCH64;
#endif

// Forbids this process (and the threads it starts from now on) sockets of
// the kernel's socket diagnostics, as a sandbox or a kernel without them
// does; every other socket stays allowed.
bool ForbidSocketDiagnostics()
{
    sock_filter filter[] = {
        BPF_STMT(BPF_LD | BPF_W | BPF_ABS, offsetof(seccomp_data, arch)),
        BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, ThisArchitecture, 1, 0),
        BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ALLOW),
        BPF_STMT(BPF_LD | BPF_W | BPF_ABS, offsetof(seccomp_data, nr)),
        BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, __NR_socket, 0, 5),
        BPF_STMT(BPF_LD | BPF_W | BPF_ABS, offsetof(seccomp_data, args[0])),
        BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, AF_NETLINK, 0, 3),
        BPF_STMT(BPF_LD | BPF_W | BPF_ABS, offsetof(seccomp_data, args[2])),
        BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, NETLINK_SOCK_DIAG, 0, 1),
        BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ERRNO | EAFNOSUPPORT),
        BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ALLOW),
    };
    sock_fprog program{static_cast<unsigned short>(sizeof filter / sizeof filter[0]), filter};
    return ::prctl(PR_SET_NO_NEW_PRIVS, 1, 0, 0, 0) == 0 && ::prctl(PR_SET_SECCOMP, SECCOMP_MODE_FILTER, &program) == 0;
}

// The child half: the diagnostics forbidden for good, so in a process of its
// own. The socket tables still tell each caller's user; the log says once
// that they are read instead.
TEST_F(HttpServerUsers, DISABLED_WithoutSocketDiagnosticsTheTablesTellTheCaller)
{
    ASSERT_TRUE(ForbidSocketDiagnostics());
    devodirtest::LogCapture log(QV_LOG_WARN);
    start();
    for (int call = 0; call < 2; ++call) {
        const std::string answer = AnswerToCallAs(OtherUser, port, Call);
        EXPECT_EQ(answer.substr(0, answer.find("\r\n")).substr(8), " 403 Forbidden") << answer;
    }
    const std::string own = AnswerToCallAs(::geteuid(), port, Call);
    EXPECT_EQ(own.substr(0, own.find("\r\n")).substr(8), " 200 OK") << own;
    EXPECT_EQ(takenCalls().size(), 1u);
    EXPECT_EQ(log.count("socket diagnostics cannot be asked"), 1u);

    const CallerLookUp found = LookUpACaller();
    EXPECT_EQ(found.peer.user, std::optional<uid_t>(::geteuid()));
    EXPECT_FALSE(found.peer.diagnosed);
}

TEST_F(HttpServerUsers, WithoutSocketDiagnosticsAnotherUsersCallIsStillRefused)
{
    std::string output;
    const int status = devodirtest::RunTestsInChild(
        "HttpServerUsers.DISABLED_WithoutSocketDiagnosticsTheTablesTellTheCaller", {}, output);
    EXPECT_EQ(status, 0) << output;
    EXPECT_NE(output.find("[  PASSED  ] 1 test"), std::string::npos) << output;
}

// The socket tables name the caller of each end and the holder of a port.
TEST_F(HttpServerUsers, TheSocketTablesNameTheCallerAndTheHolder)
{
    httptest::HeldPort held;
    EXPECT_EQ(ListeningPortUser(held.port), std::optional<uid_t>(::geteuid()));
    const CallerLookUp found = LookUpACaller();
    EXPECT_EQ(found.peer.user, std::optional<uid_t>(::geteuid()));
    EXPECT_TRUE(found.peer.diagnosed);
    EXPECT_EQ(found.fromTables, std::optional<uid_t>(::geteuid()));
    EXPECT_TRUE(found.loopback);
}

class HttpServerPorts : public httptest::HttpServerFixture
{
};

// Not for root alone: a port another program holds is told once in the log.
TEST_F(HttpServerPorts, ATakenPortIsToldInTheLogOnce)
{
    httptest::HeldPort held;
    devodirtest::LogCapture log(QV_LOG_WARN);
    EXPECT_FALSE(StartHttpServer(held.port));
    EXPECT_FALSE(StartHttpServer(held.port));
    EXPECT_EQ(log.count("HTTP call server: port " + std::to_string(held.port) + " cannot be used"), 1u);
    EXPECT_EQ(log.count("it is held by user " + std::to_string(::geteuid())), 1u);
}

} // namespace

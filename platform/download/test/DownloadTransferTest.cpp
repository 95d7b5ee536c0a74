/*
 * Runs downloadFile against servers on the local machine and checks the file, the status lines,
 * the progress and the requests that arrived. HttpScriptPeer plays scripted answers, cut and
 * endless ones among them, while lighttpd and tinyproxy stand for real servers. The fixture puts
 * settings back before each test and installs callbacks that record into globals under
 * g_recordLock. Most tests go through download(), which also checks that result and file agree;
 * tests that step in during a transfer call downloadFile on a thread of their own. The last test
 * loads the built library and looks at its exports.
 */
#include "DownloadTransfer.h"
#include "HttpScriptPeer.h"
#include "LighttpdPeer.h"
#include "TinyproxyPeer.h"

#include "ClosedPort.h"
#include "DevodirTestSupport.h"

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <dlfcn.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <algorithm>
#include <filesystem>
#include <thread>
#include <mutex>
#include <optional>
#include <string>
#include <utility>
#include <vector>

using httppeers::HttpScriptPeer;
using httppeers::scriptBody;

namespace {

// Guards the three records below, as some tests run the transfer on a second thread. It must not
// be held while downloading on the same thread: the callbacks take it too and would block for
// good.
std::mutex g_recordLock;
std::vector<std::string> g_statusLines;
std::vector<DownloadProgressRecord> g_progress;
// Filled together with g_progress, so the same index in both means the same report.
std::vector<std::chrono::steady_clock::time_point> g_progressTimes;

// Runs on the thread of the transfer and keeps a copy of the text.
void recordStatus(const char* text)
{
    std::lock_guard lock(g_recordLock);
    g_statusLines.emplace_back(text);
}

// Copies the record, so the test does not depend on the pointer after the callback has returned.
void recordProgress(const DownloadProgressRecord* record)
{
    std::lock_guard lock(g_recordLock);
    g_progress.push_back(*record);
    g_progressTimes.push_back(std::chrono::steady_clock::now());
}

// Looks at the entry itself and not at a link's target, so a dangling link left at the path would
// count as present too.
bool exists(const std::string& path)
{
    return std::filesystem::exists(std::filesystem::symlink_status(path));
}

class DownloadTransferTest : public ::testing::Test
{
protected:
    // The transfer settings outlive a test because they are process-wide, so each test starts by
    // setting them again. The file size limit is not among them; the test that changes it puts it
    // back.
    void SetUp() override
    {
        qvdownload::initializeTransfers();
        qvdownload::setStatusCallback(recordStatus);
        qvdownload::setProgressCallback(recordProgress);
        qvdownload::setProxy("", 0, "", "");
        qvdownload::setConnectionTimeout(4000);
        // Without retries a failing test asks once; tests about repeating set their own count.
        qvdownload::setRetryCount(0);
        qvdownload::setAuthentication("", "");
        // Taken after the callbacks are set, then the records of the test before are dropped.
        std::lock_guard lock(g_recordLock);
        g_statusLines.clear();
        g_progress.clear();
        g_progressTimes.clear();
    }

    std::string target() const { return m_folder.path() + "/file.bin"; }

    // Downloads into target() and checks that a failure leaves neither the
    // file nor its ".part".
    // The status lines since the last call.
    static std::vector<std::string> takeStatusLines()
    {
        std::lock_guard lock(g_recordLock);
        // Hands the lines over and leaves an empty list in one step under the lock, so no line is
        // lost or seen twice.
        return std::exchange(g_statusLines, {});
    }
    // Ties the result to the disk: true needs the file, false needs its absence, and neither may
    // leave the part file. A file kept from an earlier round would thus fail a later round that is
    // meant to fail, which is why loops remove target() in between.
    bool download(const std::string& url, int flag = 0)
    {
        const bool ok = qvdownload::downloadFile(url, target(), flag);
        EXPECT_EQ(ok, exists(target())) << url;
        EXPECT_FALSE(exists(target() + ".part")) << url;
        return ok;
    }

    devodirtest::TempFolder m_folder{"download-test"};
};

// Script lines for a body with its length declared. The numbers after BODY stand in the order of
// scriptBody's arguments: fullBody(500) gives "HEADER Content-Length: 500" and "BODY 500 0 0".
std::vector<std::string> fullBody(std::size_t length, unsigned seed = 0)
{
    return {"HEADER Content-Length: " + std::to_string(length), "BODY " + std::to_string(length) + " 0 " + std::to_string(seed)};
}

// The status lines must open with the address and close with the byte count, and the last progress
// report must say 100 percent, however many reports came before.
TEST_F(DownloadTransferTest, CompleteBodyArrivesWithStatusLinesAndFinalProgress)
{
    HttpScriptPeer peer(m_folder.path());
    std::vector<std::string> reply = {"STATUS 200 OK"};
    for (const std::string& line : fullBody(300000))
        reply.push_back(line);
    peer.reply(reply);
    ASSERT_TRUE(download(peer.url("/data/a.bin")));
    EXPECT_EQ(devodirtest::readFile(target()), scriptBody(300000));
    std::lock_guard lock(g_recordLock);
    ASSERT_GE(g_statusLines.size(), 2u);
    EXPECT_EQ(g_statusLines.front(), peer.url("/data/a.bin"));
    EXPECT_EQ(g_statusLines.back(), "Download beendet: 300000 Bytes");
    ASSERT_FALSE(g_progress.empty());
    EXPECT_EQ(g_progress.back().percent, 100.0f);
    EXPECT_GT(g_progress.back().speedKbs, 0.0f);
}

// No length is declared here; the last chunk is what marks the body as whole. The same body
// without that chunk fails in the next test.
TEST_F(DownloadTransferTest, CompleteChunkedBodyArrives)
{
    HttpScriptPeer peer(m_folder.path());
    peer.reply({"STATUS 200 OK", "CHUNKED", "BODY 1000"});
    ASSERT_TRUE(download(peer.url("/c.bin")));
    EXPECT_EQ(devodirtest::readFile(target()), scriptBody(1000));
}

TEST_F(DownloadTransferTest, FailedAnswersLeaveNoFile)
{
    struct Case
    {
        const char* name;
        std::vector<std::string> reply;
        // Null where the exact text is left open; the common start of the line is checked in every
        // case.
        const char* lastLine;
    };
    // The three 200 answers fail because nothing proves the body whole: one falls short of its
    // declared length, one lacks the last chunk, and one has neither a length nor chunks, so its
    // end looks the same as a broken connection.
    const std::vector<Case> cases = {
        {"not found", {"STATUS 404 Not Found", "HEADER Content-Length: 9", "TEXT not found"}, "Download fehlgeschlagen: HTTP 404"},
        {"cut body", {"STATUS 200 OK", "HEADER Content-Length: 1000", "BODY 1000", "CUT 10"}, nullptr},
        {"chunked without last chunk", {"STATUS 200 OK", "CHUNKED", "NOLASTCHUNK", "BODY 1000"}, nullptr},
        {"no length, ended by close", {"STATUS 200 OK", "BODY 1000"}, nullptr},
        {"forbidden", {"STATUS 403 Forbidden", "HEADER Content-Length: 0"}, "Download fehlgeschlagen: HTTP 403"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        HttpScriptPeer peer(m_folder.path());
        peer.reply(c.reply);
        // An older file of the same name is not what a failed transfer leaves.
        EXPECT_FALSE(download(peer.url("/f.bin")));
        std::lock_guard lock(g_recordLock);
        ASSERT_FALSE(g_statusLines.empty());
        // rfind with position 0 tests for a prefix without searching the rest of the line.
        EXPECT_EQ(g_statusLines.back().rfind("Download fehlgeschlagen: ", 0), 0u) << g_statusLines.back();
        if (c.lastLine) {
            EXPECT_EQ(g_statusLines.back(), c.lastLine);
        }
        // Leaves the next case with its own lines only. The lock ends with this round, before the
        // next download needs it.
        g_statusLines.clear();
    }
}

// A call file or study index is a small text: an answer that passes the
// limit (one that never ends would fill the disk) fails at the limit, is not
// asked again and leaves nothing; a text within the limit arrives.
TEST_F(DownloadTransferTest, ASmallTextLongerThanItsLimitFailsAtTheLimit)
{
    // Retries are allowed here on purpose, as otherwise a single request would prove nothing about
    // not asking again.
    qvdownload::setRetryCount(2);
    const std::string over = std::to_string(DownloadSmallTextLimit + 1024 * 1024);
    const std::string within = std::to_string(DownloadSmallTextLimit);
    struct Case
    {
        const char* name;
        std::vector<std::string> reply;
        bool arrives;
    };
    // An answer too long must fail whether or not its length is declared. The last case sits
    // exactly on the limit and must still arrive.
    const std::vector<Case> cases = {
        {"chunked past the limit", {"STATUS 200 OK", "CHUNKED", "NOLASTCHUNK", "BODY " + over}, false},
        {"declared past the limit", {"STATUS 200 OK", "HEADER Content-Length: " + over, "BODY " + over}, false},
        {"up to the limit", {"STATUS 200 OK", "HEADER Content-Length: " + within, "BODY " + within}, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        HttpScriptPeer peer(m_folder.path());
        peer.reply(c.reply);
        {
            // The inner block gives the lock back before download(), whose callbacks need it.
            std::lock_guard lock(g_recordLock);
            g_statusLines.clear();
        }
        EXPECT_EQ(download(peer.url("/index.txt"), DownloadSmallText), c.arrives);
        std::lock_guard lock(g_recordLock);
        if (!c.arrives) {
            ASSERT_FALSE(g_statusLines.empty());
            EXPECT_EQ(g_statusLines.back(),
                      "Download fehlgeschlagen: Antwort länger als " + std::to_string(DownloadSmallTextLimit) + " Bytes");
            // Not asked again.
            EXPECT_EQ(std::count_if(g_statusLines.begin(), g_statusLines.end(),
                                    [](const std::string& line) { return line.rfind("Neuer Versuch", 0) == 0; }),
                      0);
        }
    }
}

// Bytes from an earlier run must not be continued. Were they kept, the file would hold 11 + 500
// bytes instead of the 500 scripted ones.
TEST_F(DownloadTransferTest, LeftoverPartIsRemovedBeforeTheTransfer)
{
    devodirtest::writeFile(target() + ".part", "stale bytes");
    HttpScriptPeer peer(m_folder.path());
    std::vector<std::string> reply = {"STATUS 200 OK"};
    for (const std::string& line : fullBody(500))
        reply.push_back(line);
    peer.reply(reply);
    ASSERT_TRUE(download(peer.url("/x")));
    EXPECT_EQ(devodirtest::readFile(target()), scriptBody(500));
}

// Covers another scheme, an address without a scheme and a local file. The ftp address names the
// peer's own port, so an attempt to connect would go to the peer, whose request list must stay
// empty.
TEST_F(DownloadTransferTest, OnlyHttpAddressesAreAsked)
{
    HttpScriptPeer peer(m_folder.path());
    for (const std::string& url : {std::string("ftp://127.0.0.1:") + std::to_string(peer.port()) + "/x",
                                   std::string("inc/delList.asp?textfile=a"), std::string("file:///etc/passwd")}) {
        SCOPED_TRACE(url);
        EXPECT_FALSE(download(url));
    }
    peer.finish();
    EXPECT_TRUE(peer.requests().empty());
}

TEST_F(DownloadTransferTest, SchemeIsMatchedInAnyCase)
{
    HttpScriptPeer peer(m_folder.path());
    std::vector<std::string> reply = {"STATUS 200 OK"};
    for (const std::string& line : fullBody(10))
        reply.push_back(line);
    peer.reply(reply);
    std::string url = peer.url("/x");
    url.replace(0, 4, "HTTP");
    EXPECT_TRUE(download(url));
}

TEST_F(DownloadTransferTest, ClosedPortFails)
{
    // Provides a port on which nobody listens, so the connection itself fails and
    // TransferErrorText's wording for that must reach the status line.
    const devodirtest::ClosedPort closed;
    EXPECT_FALSE(download("http://127.0.0.1:" + std::to_string(closed.port()) + "/x"));
    // Said in German, as every status line of the download.
    std::lock_guard lock(g_recordLock);
    ASSERT_FALSE(g_statusLines.empty());
    EXPECT_EQ(g_statusLines.back(), "Download fehlgeschlagen: Server nicht erreichbar");
}

// A host name that names no host (".invalid" never does) fails in German,
// not in libcurl's English ("Couldn't resolve host name").
TEST_F(DownloadTransferTest, AnUnknownHostFailsInGerman)
{
    EXPECT_FALSE(download("http://kein-server.invalid/x"));
    std::lock_guard lock(g_recordLock);
    ASSERT_FALSE(g_statusLines.empty());
    EXPECT_EQ(g_statusLines.back(), "Download fehlgeschlagen: Servername nicht gefunden");
}

// One answer that breaks off and the answer to the retry after it.
struct ResumeCase
{
    const char* name;
    std::vector<std::string> first;
    std::vector<std::string> second;
    // "-" stands for a request without that header.
    const char* secondRange;      // the Range of the retry
    std::optional<std::string> expectedFile; // nullopt: no file
};

// The first answer breaks off after 400 of 1000 bytes, so a retry that may resume asks for
// "bytes=400-". What it does with the kept 400 bytes then depends on the second answer.
TEST_F(DownloadTransferTest, RetryResumesOnlyWhatTheAnswerAllows)
{
    // Offers both things a resume needs: byte ranges, and an ETag by which the server can tell
    // that the file is still the same.
    const std::vector<std::string> cutWithEtag = {"STATUS 200 OK", "HEADER Content-Length: 1000", "HEADER Accept-Ranges: bytes",
                                                  "HEADER ETag: \"e1\"", "BODY 1000", "CUT 400"};
    // A 206 from byte 400 adds 600 bytes to the kept 400. The full 200 uses another seed, so old
    // bytes left in the file would show. A 206 from byte 300 does not fit the kept bytes and
    // fails. The empty 200 expects an empty file, which is not the same as nullopt. Without an
    // ETag the retry must ask for the whole file.
    const std::vector<ResumeCase> cases = {
        {"206 continues the file", cutWithEtag,
         {"STATUS 206 Partial Content", "HEADER Content-Range: bytes 400-999/1000", "HEADER Content-Length: 600",
          "BODY 600 400"},
         "bytes=400-", scriptBody(1000)},
        {"full 200 starts over", cutWithEtag,
         {"STATUS 200 OK", "HEADER Content-Length: 1000", "BODY 1000 0 1"}, "bytes=400-", scriptBody(1000, 0, 1)},
        {"206 at another offset fails", cutWithEtag,
         {"STATUS 206 Partial Content", "HEADER Content-Range: bytes 300-999/1000", "HEADER Content-Length: 700",
          "BODY 700 300"},
         "bytes=400-", std::nullopt},
        {"empty full answer replaces the kept bytes", cutWithEtag, {"STATUS 200 OK", "HEADER Content-Length: 0"}, "bytes=400-",
         std::string()},
        {"no validator, no range",
         {"STATUS 200 OK", "HEADER Content-Length: 1000", "HEADER Accept-Ranges: bytes", "BODY 1000", "CUT 400"},
         {"STATUS 200 OK", "HEADER Content-Length: 1000", "BODY 1000"}, "-", scriptBody(1000)},
    };
    // One retry, so that each case comes to exactly two requests.
    qvdownload::setRetryCount(1);
    for (const ResumeCase& c : cases) {
        SCOPED_TRACE(c.name);
        HttpScriptPeer peer(m_folder.path());
        peer.reply(c.first);
        peer.reply(c.second);
        const bool ok = download(peer.url("/r.bin"));
        EXPECT_EQ(ok, c.expectedFile.has_value());
        if (ok && c.expectedFile) {
            EXPECT_EQ(devodirtest::readFile(target()), *c.expectedFile);
        }
        peer.finish();
        const std::vector<std::string> requests = peer.requests();
        ASSERT_EQ(requests.size(), 2u);
        // The first request has nothing to resume and must carry neither header.
        EXPECT_NE(requests[0].find("Range=- | If-Range=-"), std::string::npos) << requests[0];
        EXPECT_NE(requests[1].find(std::string("Range=") + c.secondRange + " |"), std::string::npos) << requests[1];
        // If-Range goes with a range: it makes the server send the whole file when the ETag no
        // longer matches.
        if (std::string(c.secondRange) != "-") {
            EXPECT_NE(requests[1].find("If-Range=\"e1\""), std::string::npos) << requests[1];
        }
        // The next case may expect a failure, and download() then demands that no file is there.
        std::filesystem::remove(target());
    }
}

// The peer offers a 503 and then a good answer, so the number of requests shows whether the
// transfer was repeated.
TEST_F(DownloadTransferTest, RetriesAndTheirLimits)
{
    struct Case
    {
        const char* name;
        int retryCount;
        int flag;
        std::size_t expectedRequests;
        bool arrives;
    };
    // The values are retry count, flag, expected requests and result. In the last case three
    // retries are allowed, yet the flag for a delete request holds it to one request.
    const std::vector<Case> cases = {
        {"503 then 200 with one retry", 1, 0, 2, true},
        {"no retries", 0, 0, 1, false},
        {"delete request is asked once", 3, 1, 1, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        qvdownload::setRetryCount(c.retryCount);
        HttpScriptPeer peer(m_folder.path());
        peer.reply({"STATUS 503 Service Unavailable", "HEADER Content-Length: 0"});
        peer.reply({"STATUS 200 OK", "HEADER Content-Length: 5", "TEXT hello"});
        EXPECT_EQ(download(peer.url("/t"), c.flag), c.arrives);
        peer.finish();
        EXPECT_EQ(peer.requests().size(), c.expectedRequests);
        // The case that arrives has a retry count of 1, hence "1 von 1".
        if (c.arrives) {
            std::lock_guard lock(g_recordLock);
            EXPECT_NE(std::find(g_statusLines.begin(), g_statusLines.end(), "Neuer Versuch 1 von 1"), g_statusLines.end());
        }
        std::filesystem::remove(target());
    }
}

// Tries both sides of the limit: five redirects reach the file, while the sixth must fail although
// a good answer would follow it.
TEST_F(DownloadTransferTest, RedirectChainsUpToFive)
{
    for (const int hops : {5, 6}) {
        SCOPED_TRACE(hops);
        HttpScriptPeer peer(m_folder.path());
        for (int i = 0; i < hops; ++i)
            peer.reply({"STATUS 302 Found", "HEADER Location: /hop" + std::to_string(i + 1), "HEADER Content-Length: 0"});
        peer.reply({"STATUS 200 OK", "HEADER Content-Length: 5", "TEXT hello"});
        EXPECT_EQ(download(peer.url("/start")), hops == 5);
        if (hops == 5) {
            EXPECT_EQ(devodirtest::readFile(target()), "hello");
        }
        std::filesystem::remove(target());
    }
}

// The ftp target names the same peer, which must see no more than the first request.
TEST_F(DownloadTransferTest, RedirectToAnotherSchemeFailsWithoutConnecting)
{
    HttpScriptPeer peer(m_folder.path());
    peer.reply({"STATUS 302 Found", "HEADER Location: ftp://127.0.0.1:" + std::to_string(peer.port()) + "/x",
                "HEADER Content-Length: 0"});
    EXPECT_FALSE(download(peer.url("/start")));
    peer.finish();
    EXPECT_EQ(peer.requests().size(), 1u);
}

TEST_F(DownloadTransferTest, CredentialsAnswerTheChallengeAndStayOnTheirHost)
{
    HttpScriptPeer other(m_folder.path(), "127.0.0.2");
    other.reply({"STATUS 200 OK", "HEADER Content-Length: 5", "TEXT hello"});
    HttpScriptPeer peer(m_folder.path());
    peer.reply({"STATUS 401 Unauthorized", "HEADER WWW-Authenticate: Basic realm=\"portal\"", "HEADER Content-Length: 0"});
    peer.reply({"STATUS 302 Found", "HEADER Location: " + other.url("/elsewhere"), "HEADER Content-Length: 0"});
    qvdownload::setAuthentication("user10char", "pass5");
    ASSERT_TRUE(download(peer.url("/auth/x")));
    // Both peers are finished before their request lists are read.
    peer.finish();
    other.finish();
    const std::vector<std::string> asked = peer.requests();
    ASSERT_EQ(asked.size(), 2u);
    EXPECT_NE(asked[0].find("Authorization=-"), std::string::npos) << asked[0]; // only on the challenge
    EXPECT_NE(asked[1].find("Authorization=Basic "), std::string::npos) << asked[1];
    const std::vector<std::string> redirected = other.requests();
    ASSERT_EQ(redirected.size(), 1u);
    EXPECT_NE(redirected[0].find("Authorization=-"), std::string::npos) << redirected[0];
}

// The connection succeeds but no answer comes, so the silence limit has to end it: 15 times 300
// ms, or 4.5 s.
TEST_F(DownloadTransferTest, PeerThatSendsNothingFailsAfterItsSilence)
{
    qvdownload::setConnectionTimeout(300);
    HttpScriptPeer peer(m_folder.path());
    peer.reply({"STALL"});
    EXPECT_FALSE(download(peer.url("/quiet")));
}

// Here the connection itself must run into the timeout, unlike the closed port, which refuses at
// once.
TEST_F(DownloadTransferTest, ListenerThatNeverAcceptsFailsTheConnect)
{
    qvdownload::setConnectionTimeout(300);
    const int listener = ::socket(AF_INET, SOCK_STREAM, 0);
    // The port stays 0, so the system picks a free one; getsockname below reads back which.
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ASSERT_EQ(::bind(listener, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
    ASSERT_EQ(::listen(listener, 0), 0);
    socklen_t length = sizeof address;
    ::getsockname(listener, reinterpret_cast<sockaddr*>(&address), &length);
    // Fill the accept queue so that further handshakes are not answered.
    std::vector<int> fillers;
    for (int i = 0; i < 4; ++i) {
        // Non-blocking, as a connect to the full queue would otherwise hold up the test.
        const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK, 0);
        ::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address);
        // Kept open until the download has failed, so that their places in the queue stay taken.
        fillers.push_back(fd);
    }
    EXPECT_FALSE(download("http://127.0.0.1:" + std::to_string(ntohs(address.sin_port)) + "/x"));
    for (const int fd : fillers)
        ::close(fd);
    ::close(listener);
}

using httppeers::LighttpdOptions;
using httppeers::LighttpdPeer;

// Searches for a part of a line, since an access log line holds more than the test can foresee.
bool logHas(const std::vector<std::string>& log, const std::string& part)
{
    return std::any_of(log.begin(), log.end(), [&](const std::string& line) { return line.find(part) != std::string::npos; });
}

// Repeats the check of the complete body with a real server and a larger file.
TEST_F(DownloadTransferTest, ThreeMegabytesFromLighttpdArriveByteForByte)
{
    LighttpdPeer server(m_folder.path());
    const std::string body = scriptBody(3000000, 0, 7);
    server.putFile("/big.bin", body);
    ASSERT_TRUE(download(server.url("/big.bin")));
    EXPECT_EQ(devodirtest::readFile(target()), body);
    std::lock_guard lock(g_recordLock);
    EXPECT_EQ(g_statusLines.front(), server.url("/big.bin"));
    EXPECT_EQ(g_statusLines.back(), "Download beendet: 3000000 Bytes");
    ASSERT_FALSE(g_progress.empty());
    EXPECT_EQ(g_progress.back().percent, 100.0f);
    EXPECT_GT(g_progress.back().speedKbs, 0.0f);
}

// The file is large and its folder throttled, so the transfer lasts long enough for several
// reports.
TEST_F(DownloadTransferTest, ProgressOfAThrottledFileComesAtMostEveryQuarterSecond)
{
    LighttpdPeer server(m_folder.path());
    server.putFile("/slow/s.bin", scriptBody(3000000));
    ASSERT_TRUE(download(server.url("/slow/s.bin")));
    std::lock_guard lock(g_recordLock);
    // With three reports the loop below compares one pair; with fewer it would pass without
    // checking anything.
    ASSERT_GE(g_progressTimes.size(), 3u);
    // Every report but the last comes at least 250 ms after the one before.
    for (std::size_t i = 1; i + 1 < g_progressTimes.size(); ++i)
        EXPECT_GE(g_progressTimes[i] - g_progressTimes[i - 1], std::chrono::milliseconds(250)) << i;
    // Includes the last report, which may come early but must not fall behind the one before.
    for (std::size_t i = 1; i < g_progress.size(); ++i)
        EXPECT_GE(g_progress[i].percent, g_progress[i - 1].percent);
}

// Covers a missing file, a moved one and one behind a login. The access log then confirms that the
// server gave the 404, the 301 and, under the user's name, the 200.
TEST_F(DownloadTransferTest, LighttpdAnswers)
{
    LighttpdPeer server(m_folder.path());
    server.putFile("/x", "moved file");
    server.putFile("/auth/x", "secret file");
    EXPECT_FALSE(download(server.url("/missing")));
    ASSERT_TRUE(download(server.url("/old/x")));
    EXPECT_EQ(devodirtest::readFile(target()), "moved file");
    // The next download is meant to fail, and the file from the redirect would break the check in
    // download().
    std::filesystem::remove(target());
    EXPECT_FALSE(download(server.url("/auth/x")));
    qvdownload::setAuthentication("user10char", "pass5");
    ASSERT_TRUE(download(server.url("/auth/x")));
    EXPECT_EQ(devodirtest::readFile(target()), "secret file");
    const std::vector<std::string> log = server.accessLog();
    EXPECT_TRUE(logHas(log, "\"GET /missing HTTP/1.1\" 404")) << log.size();
    EXPECT_TRUE(logHas(log, "\"GET /old/x HTTP/1.1\" 301"));
    EXPECT_TRUE(logHas(log, " user10char \"GET /auth/x HTTP/1.1\" 200"));
}

// Kills the server during the transfer, once without and once with a retry. The retry finds no
// server, and the bytes kept for resuming must be gone after it as well.
TEST_F(DownloadTransferTest, ServerKilledInTheMiddleLeavesNoFile)
{
    for (const int retries : {0, 1}) {
        SCOPED_TRACE(retries);
        qvdownload::setRetryCount(retries);
        qvdownload::setConnectionTimeout(300);
        LighttpdOptions options;
        // At 200 kB per second the 2000000 bytes take about ten seconds, which leaves time to kill
        // the server after the first 50000.
        options.slowKbytesPerSecond = 200;
        // Each round gets a folder of its own for its server.
        LighttpdPeer server(m_folder.path() + "/" + std::to_string(retries), options);
        server.putFile("/slow/s.bin", scriptBody(2000000));
        bool ok = true;
        // Runs beside the test, which has to watch the part file and kill the server meanwhile.
        std::thread transfer([&] { ok = qvdownload::downloadFile(server.url("/slow/s.bin"), target(), 0); });
        const std::string part = target() + ".part";
        const bool started = devodirtest::WaitUntil([&] {
            std::error_code error;
            return std::filesystem::exists(part) && std::filesystem::file_size(part, error) > 50000;
        });
        server.kill();
        // Does not leave the test on failure, because the thread has to be joined first;
        // destroying it unjoined would end the program.
        EXPECT_TRUE(started) << "the download never had 50 kB in its part file";
        transfer.join();
        EXPECT_FALSE(ok);
        EXPECT_FALSE(exists(target()));
        EXPECT_FALSE(exists(part));
    }
}

// The file is there and the server answers, so the certificate is the one thing that can make this
// fail.
TEST_F(DownloadTransferTest, SelfSignedCertificateIsRefused)
{
    LighttpdOptions options;
    options.certificatePem = httppeers::makeSelfSignedCertificate(m_folder.path());
    LighttpdPeer server(m_folder.path(), options);
    server.putFile("/x", "not to be taken");
    // Makes sure the server really speaks TLS; over plain http the test would say nothing about
    // certificates.
    EXPECT_EQ(server.url("/x").rfind("https://", 0), 0u);
    EXPECT_FALSE(download(server.url("/x")));
}

// Downloads the same file twice, with the proxy and without it. The server's log tells the two
// ways apart, as only the first request may mention tinyproxy.
TEST_F(DownloadTransferTest, ProxyCarriesTheTransfer)
{
    LighttpdPeer server(m_folder.path());
    server.putFile("/p.txt", "through the proxy");
    httppeers::TinyproxyPeer proxy(m_folder.path());
    qvdownload::setProxy("127.0.0.1", proxy.port(), "", "");
    ASSERT_TRUE(download(server.url("/p.txt")));
    EXPECT_EQ(devodirtest::readFile(target()), "through the proxy");
    std::filesystem::remove(target());
    // No proxy: straight to the server, whatever the environment says.
    qvdownload::setProxy("", 0, "", "");
    // Names a proxy on port 1, where none is started. If the variable were read, the request would
    // not go straight to the server.
    devodirtest::ScopedEnv environmentProxy("http_proxy", std::string("http://127.0.0.1:1"));
    ASSERT_TRUE(download(server.url("/p.txt")));
    const std::vector<std::string> log = server.accessLog();
    ASSERT_EQ(log.size(), 2u);
    EXPECT_NE(log[0].find("tinyproxy"), std::string::npos) << log[0];
    EXPECT_EQ(log[1].find("tinyproxy"), std::string::npos) << log[1];
}

// The proxy's refusal is an HTTP answer like any other failure, so it appears with its number,
// 407. With the right credentials the same transfer must pass.
TEST_F(DownloadTransferTest, ProxyWithBasicAuthenticationNeedsItsCredentials)
{
    LighttpdPeer server(m_folder.path());
    server.putFile("/p.txt", "through the proxy");
    httppeers::TinyproxyPeer proxy(m_folder.path(), "puser", "ppass");
    qvdownload::setProxy("127.0.0.1", proxy.port(), "", "");
    EXPECT_FALSE(download(server.url("/p.txt")));
    {
        std::lock_guard lock(g_recordLock);
        EXPECT_EQ(g_statusLines.back(), "Download fehlgeschlagen: HTTP 407");
    }
    qvdownload::setProxy("127.0.0.1", proxy.port(), "puser", "ppass");
    EXPECT_TRUE(download(server.url("/p.txt")));
}

// A file whose answer names no length and never ends (chunked, or ended by
// no close) is cut at the file size limit, named, not asked again and not
// kept; an answer with a length is held to that length, even past the limit.
TEST_F(DownloadTransferTest, AnAnswerWithoutALengthIsCutAtTheFileSizeLimit)
{
    // 262144 bytes, small enough to reach quickly; the sized answer below is twice that, 524288.
    constexpr long long limit = 256 * 1024;
    qvdownload::setFileSizeLimit(limit);
    // Leaves room for retries, so that their absence below means something.
    qvdownload::setRetryCount(2);
    const std::string past = std::to_string(2 * limit);
    struct Case
    {
        const char* name;
        std::vector<std::string> reply;
        bool arrives;
    };
    // The first two answers never end, so the limit is the only thing that can stop them. The
    // third declares its length and must arrive whole.
    const std::vector<Case> cases = {
        {"chunked without end", {"STATUS 200 OK", "CHUNKED", "ENDLESS"}, false},
        {"unsized without end", {"STATUS 200 OK", "ENDLESS"}, false},
        {"a length past the limit", {"STATUS 200 OK", "HEADER Content-Length: " + past, "BODY " + past}, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        HttpScriptPeer peer(m_folder.path());
        peer.reply(c.reply);
        const bool arrived = download(peer.url("/files/s1/IM0001.dcm"));
        EXPECT_EQ(arrived, c.arrives);
        // Also empties the record, so each case looks at its own lines.
        const std::vector<std::string> lines = takeStatusLines();
        if (c.arrives) {
            EXPECT_EQ(std::filesystem::file_size(target()), uintmax_t(2 * limit));
            continue;
        }
        ASSERT_FALSE(lines.empty());
        // The file name comes from the end of the address, and the number is the limit itself.
        EXPECT_EQ(lines.back(), "Download fehlgeschlagen: IM0001.dcm nach " + std::to_string(limit) +
                                    " Bytes abgebrochen (Antwort ohne Längenangabe)");
        // Not asked again: the same answer would come.
        for (const std::string& line : lines)
            EXPECT_NE(line.rfind("Neuer Versuch", 0), 0u) << line;
    }
    // SetUp leaves this setting alone, so the default is put back here for the tests that follow.
    qvdownload::setFileSizeLimit(0);
}

// The owner of a transfer's thread ends it through the thread's abort flag,
// also while the server trickles its answer.
TEST_F(DownloadTransferTest, TheThreadsAbortFlagEndsATransferUnderWay)
{
    HttpScriptPeer peer(m_folder.path());
    peer.reply({"STATUS 200 OK", "HEADER Content-Length: 600", "BODY 600", "TRICKLE 100"});
    // The library takes a plain int, while the test writes it from another thread. atomic_ref
    // makes that write atomic but needs this alignment.
    alignas(std::atomic_ref<int>::required_alignment) int abort = 0;
    std::atomic<bool> ended{false};
    // Starts as true, so that the false expected below can only come from downloadFile.
    bool arrived = true;
    std::thread transfer([&] {
        // The flag belongs to the thread that sets it, so this has to happen on the transfer's
        // thread and not on the test's.
        qvdownload::setAbortFlag(&abort);
        arrived = qvdownload::downloadFile(peer.url("/slow.txt"), target(), DownloadSmallText);
        qvdownload::setAbortFlag(nullptr);
        ended = true;
    });
    // A progress report proves that the transfer is under way; an abort set earlier would test a
    // transfer that never began.
    ASSERT_TRUE(devodirtest::WaitUntil([&] {
        std::lock_guard lock(g_recordLock);
        return !g_progress.empty();
    }));
    // Rules out that the transfer was already over before the flag is raised.
    EXPECT_FALSE(ended);
    std::atomic_ref<int>(abort).store(1);
    EXPECT_TRUE(devodirtest::WaitUntil([&] { return ended.load(); }));
    transfer.join();
    EXPECT_FALSE(arrived);
    EXPECT_FALSE(exists(target()));
    EXPECT_FALSE(exists(target() + ".part"));
    std::lock_guard lock(g_recordLock);
    EXPECT_EQ(g_statusLines.back(), "Download fehlgeschlagen: abgebrochen");
}

// Needs no fixture, as it loads the library from its file and calls nothing in it.
TEST(DownloadLibraryTest, ExportsOnlyItsTenEntryPoints)
{
    // RTLD_NOW resolves the functions at once, so a missing one shows up here and not at its first
    // call.
    void* library = ::dlopen(QV_DOWNLOAD_LIBRARY, RTLD_NOW | RTLD_LOCAL);
    ASSERT_NE(library, nullptr) << ::dlerror();
    for (const char* name : {"DownloadFile", "SetStatusCallBack", "SetProcCallBack", "SetProxy", "SetConnectionTimeout",
                             "SetRetryCount", "initializeQT", "SetAuthentication", "SetFileSizeLimit", "SetAbortFlag"})
        EXPECT_NE(::dlsym(library, name), nullptr) << name;
    // The mangled name of an internal function. The cloud library links the same static part, and
    // exported names could let one library's calls end up in the other's copy.
    EXPECT_EQ(::dlsym(library, "_ZN10qvdownload19initializeTransfersEv"), nullptr);
    // Never unloaded: the program keeps it for the whole run.
}

} // namespace

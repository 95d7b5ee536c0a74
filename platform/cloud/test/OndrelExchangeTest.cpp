// The cloud library's requests against a scripted HTTP peer, for what the
// cloud test service never does: redirects and answers that are not what the
// protocol allows. The client is used directly, as the library's entry
// points use it.

#include "HttpScriptPeer.h"
#include "OndrelClient.h"

#include "DevodirTestSupport.h"

#include <gtest/gtest.h>

#include <mutex>
#include <string>
#include <vector>

namespace {

using httppeers::HttpScriptPeer;

// The error callback is a plain function pointer without a context argument, so it cannot reach
// the fixture and its texts are collected in globals.
std::mutex g_errorLock;
std::vector<std::string> g_exchangeErrors;

void recordError(const char* text)
{
    std::lock_guard lock(g_errorLock);
    // Stores a copy, because the client's text is gone once the callback returns.
    g_exchangeErrors.push_back(text);
}

// Empty when nothing was reported, which lets a test also check that a call stayed silent.
std::string lastExchangeError()
{
    std::lock_guard lock(g_errorLock);
    return g_exchangeErrors.empty() ? std::string() : g_exchangeErrors.back();
}

// The length is taken from the text, so the reply is complete as announced: "ok" gives
// Content-Length 2. Replies that are to be broken are written out by hand in the tests.
std::vector<std::string> textReply(const std::string& text)
{
    return {"STATUS 200 OK", "HEADER Content-Length: " + std::to_string(text.size()), "TEXT " + text};
}

std::vector<std::string> redirectReply(int status, const std::string& location)
{
    return {"STATUS " + std::to_string(status) + " Moved", "HEADER Location: " + location, "HEADER Content-Length: 0"};
}

bool hasCredentials(const std::string& logLine)
{
    return logLine.find("Authorization=Basic ") != std::string::npos;
}

class OndrelExchangeTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        {
            // The globals outlive each fixture, so errors of an earlier test have to be removed
            // here.
            std::lock_guard lock(g_errorLock);
            g_exchangeErrors.clear();
        }
        client.setCallbacks(nullptr, recordError);
    }

    int64_t initialize(const std::string& url)
    {
        return client.initialize(url.c_str(), "devodir", "Geheim-123", "Devodir", false, false, 70, 1024);
    }

    devodirtest::TempFolder folder{"ondrel-exchange"};
    ondrel::OndrelClient client;
};

// One initialize call runs through three requests: "/hello" on the first peer, "/moved/hello" on
// the same peer, then "/hello" on the second peer, which answers "ok". The credentials may be
// present in the first two only.
TEST_F(OndrelExchangeTest, CredentialsFollowARedirectOnlyToTheSameService)
{
    // Another loopback address is still allowed over http, so the redirect is followed and only
    // the handling of the credentials is tested.
    HttpScriptPeer other(folder.path(), "127.0.0.2");
    other.reply(textReply("ok"));
    HttpScriptPeer peer(folder.path());
    peer.reply(redirectReply(302, "/moved/hello"));
    peer.reply(redirectReply(307, other.url("/hello")));
    ASSERT_EQ(initialize(peer.url("")), 0) << lastExchangeError();
    peer.finish();
    other.finish();
    const std::vector<std::string> first = peer.requests();
    const std::vector<std::string> second = other.requests();
    ASSERT_EQ(first.size(), 2u);
    ASSERT_EQ(second.size(), 1u);
    EXPECT_TRUE(hasCredentials(first[0])) << first[0];
    // rfind with position 0 can match only at the start, so this is a prefix check.
    EXPECT_EQ(first[1].rfind("GET /moved/hello ", 0), 0u) << first[1];
    EXPECT_TRUE(hasCredentials(first[1])) << first[1];
    EXPECT_FALSE(hasCredentials(second[0])) << second[0];
}

TEST_F(OndrelExchangeTest, RedirectsToClearTextAddressesOrMoreThanFiveAreNotFollowed)
{
    struct Case
    {
        const char* name;
        int hops;                  // redirects on the peer before the answer
        std::string finalLocation; // where the last redirect points; empty: answer "ok"
        bool succeeds;
    };
    // Five hops are the most that may be followed. The last two rows fail at their first redirect
    // because of its target: http to a host that is not loopback, and ftp, which is refused even
    // for this machine.
    const Case cases[] = {
        {"five hops", 5, "", true},
        {"six hops", 6, "", false},
        {"to a remote http address", 1, "http://cloud.beispiel.de/hello", false},
        {"to ftp", 1, "ftp://127.0.0.1/hello", false},
    };
    for (const Case& c : cases) {
        HttpScriptPeer peer(folder.path());
        // With a final location the last hop is that redirect itself, so one fewer is queued here:
        // none at all for the two rows with one hop.
        const int redirects = c.finalLocation.empty() ? c.hops : c.hops - 1;
        for (int i = 0; i < redirects; ++i)
            peer.reply(redirectReply(302, "/hop" + std::to_string(i + 1)));
        if (c.finalLocation.empty())
            peer.reply(textReply("ok"));
        else
            peer.reply(redirectReply(302, c.finalLocation));
        EXPECT_EQ(initialize(peer.url("")) == 0, c.succeeds) << c.name;
        peer.finish();
        // Five hops make 5 + 1 = 6 requests. Six hops also make 6, because the sixth redirect is
        // received but not followed. A refused target makes 1 + 1 - 1 = 1, since the peer sees
        // only the first request.
        const std::size_t expected = std::min(c.hops, 5) + 1 - (c.finalLocation.empty() ? 0 : 1);
        EXPECT_EQ(peer.requests().size(), expected) << c.name;
        if (!c.succeeds) {
            EXPECT_NE(lastExchangeError().find("Complete error: "), std::string::npos) << c.name;
        }
    }
}

TEST_F(OndrelExchangeTest, AnswersOutsideTheProtocolAreFailures)
{
    struct Case
    {
        std::vector<std::string> reply;
        int64_t result;
        const char* details;
    };
    // A null details means that no particular text is expected. The rows with 42 and 0 show that
    // zero is a result and not an error. The last row announces ten bytes but delivers "12", which
    // would be a valid number by itself, so the shortened answer must fail as a whole.
    const Case cases[] = {
        {textReply("42"), 42, nullptr},
        {textReply("0"), 0, nullptr},
        {textReply("12abc"), -1, "unerwartete Antwort \"12abc\""},
        {{"STATUS 200 OK", "HEADER Content-Length: 0"}, -1, "unerwartete Antwort \"\""},
        {textReply("12345678901234567890"), -1, "unerwartete Antwort"},
        {textReply("-5"), -1, "unerwartete Antwort \"-5\""},
        {textReply("ok"), -1, "unerwartete Antwort \"ok\""},
        {{"STATUS 503 Busy", "HEADER Content-Length: 7", "TEXT Wartung"}, -1, "HTTP 503 Wartung"},
        {{"STATUS 200 OK", "HEADER Content-Length: 10", "TEXT 12", "CUT 2"}, -1, nullptr},
    };
    for (const Case& c : cases) {
        HttpScriptPeer peer(folder.path());
        // The first reply serves "/hello" in initialize; the reply of the row is queued after it
        // and meets the findAccount request.
        peer.reply(textReply("ok"));
        ASSERT_EQ(initialize(peer.url("")), 0);
        peer.reply(c.reply);
        {
            std::lock_guard lock(g_errorLock);
            // Cleared after initialize, so that the checks below see only what findAccount
            // reported.
            g_exchangeErrors.clear();
        }
        EXPECT_EQ(client.findAccount("creator"), c.result) << c.reply.back();
        if (c.result < 0) {
            const std::string error = lastExchangeError();
            EXPECT_NE(error.find("Complete error: "), std::string::npos) << error;
            if (c.details) {
                EXPECT_NE(error.find(c.details), std::string::npos) << error;
            }
        } else {
            EXPECT_EQ(lastExchangeError(), "");
        }
        peer.finish();
    }
}

// A 308 obliges the client to repeat the method and the body, so the upload may go on at the new
// address. After a 302 clients commonly switch to GET, which would lose the file, so it has to end
// as a failure.
TEST_F(OndrelExchangeTest, AnUploadFollowsOnlyRedirectsThatKeepItAPost)
{
    const std::string file = devodirtest::pydicomFile("MR_small.dcm").string();
    HttpScriptPeer peer(folder.path());
    peer.reply(textReply("ok"));
    ASSERT_EQ(initialize(peer.url("")), 0);
    peer.reply(redirectReply(308, "/again"));
    peer.reply(textReply("7"));
    // The service answers "7", but processFile returns 0 for every accepted number.
    EXPECT_EQ(client.processFile(file.c_str(), 1, 2), 0) << lastExchangeError();
    peer.reply(redirectReply(302, "/elsewhere"));
    EXPECT_NE(client.processFile(file.c_str(), 1, 2), 0);
    // The redirect that was not followed comes back as an ordinary answer outside 200 to 299,
    // hence the status in the details.
    EXPECT_NE(lastExchangeError().find("Complete error: HTTP 302"), std::string::npos) << lastExchangeError();
    peer.finish();
    const std::vector<std::string> log = peer.requests();
    // Four requests: "/hello", the first upload, its repetition at "/again" and the second upload.
    // A fifth would mean that "/elsewhere" had been asked.
    ASSERT_EQ(log.size(), 4u);
    EXPECT_EQ(log[1].rfind("POST /file?account=1&mapping=2&name=", 0), 0u) << log[1];
    EXPECT_EQ(log[2].rfind("POST /again ", 0), 0u) << log[2];
    EXPECT_EQ(log[3].rfind("POST /file?", 0), 0u) << log[3];
}

} // namespace

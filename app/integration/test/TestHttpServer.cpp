// The HTTP call server on a real socket: libcurl and plain sockets call it on
// 127.0.0.1, the events it hands over are read back as the controller form
// reads them.

#include "HttpServerTestSupport.h"

#include "DevodirTestSupport.h"
#include "WinGuiThread.h"

#include <arpa/inet.h>
#include <curl/curl.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <atomic>
#include <mutex>
#include <sstream>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

using ::testing::ElementsAre;
using ::testing::HasSubstr;
using ::testing::IsEmpty;

namespace {

using httptest::connectTo;
using httptest::HeldPort;
using httptest::Pairs;

// A status of 0 means that no complete answer came. The tests rely on this where a connection is
// refused or closed without a reply. headers receives the header lines as text, body the bytes
// undecoded.
struct HttpAnswer {
    long status = 0;
    std::string headers;
    std::string body;
};

// Serves as the libcurl callback for both body and header lines. libcurl may deliver either in
// several pieces, hence the append. The data has no closing NUL, and returning a number other than
// the bytes offered would abort the transfer.
size_t appendToString(char* data, size_t size, size_t count, void* target)
{
    static_cast<std::string*>(target)->append(data, size * count);
    return size * count;
}

// One request through libcurl; method "HEAD" and "POST" as curl sends them.
HttpAnswer curlRequest(const std::string& url, const std::string& method = "GET", const std::string& interface = "")
{
    HttpAnswer answer;
    CURL* curl = curl_easy_init();
    curl_easy_setopt(curl, CURLOPT_URL, url.c_str());
    curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, &appendToString);
    curl_easy_setopt(curl, CURLOPT_WRITEDATA, &answer.body);
    curl_easy_setopt(curl, CURLOPT_HEADERFUNCTION, &appendToString);
    curl_easy_setopt(curl, CURLOPT_HEADERDATA, &answer.headers);
    // A server that does not answer ends as status 0 after a minute instead of hanging the test
    // run.
    curl_easy_setopt(curl, CURLOPT_TIMEOUT, 60L);
    // CURLOPT_NOBODY makes curl send HEAD and not wait for a body. CURLOPT_POSTFIELDS alone turns
    // the request into a POST, and curl keeps only the pointer, which a literal outlives.
    if (method == "HEAD")
        curl_easy_setopt(curl, CURLOPT_NOBODY, 1L);
    else if (method == "POST")
        curl_easy_setopt(curl, CURLOPT_POSTFIELDS, "pa_id=1");
    // Binds the client's end of the connection to this address, so the server sees the call coming
    // from there.
    if (!interface.empty())
        curl_easy_setopt(curl, CURLOPT_INTERFACE, interface.c_str());
    // The code is read only after a completed transfer; in the other cases status keeps its 0.
    if (curl_easy_perform(curl) == CURLE_OK)
        curl_easy_getinfo(curl, CURLINFO_RESPONSE_CODE, &answer.status);
    curl_easy_cleanup(curl);
    return answer;
}

// The raw bytes of a request, and the status of the answer read until the
// server closes (0 when it closed without one).
int rawRequest(uint16_t port, const std::string& request)
{
    const int socket = connectTo(port);
    // -1 for no connection stays distinct from 0, which means connected but closed without an HTTP
    // answer.
    if (socket < 0)
        return -1;
    size_t sent = 0;
    while (sent < request.size()) {
        // send may take only part of a large request, so the loop goes on from the count sent.
        // MSG_NOSIGNAL matters when the server closes early: the call then fails and the loop
        // ends, where SIGPIPE would kill the test process. An answer already on its way is still
        // read below.
        const ssize_t n = ::send(socket, request.data() + sent, request.size() - sent, MSG_NOSIGNAL);
        if (n <= 0)
            break;
        sent += static_cast<size_t>(n);
    }
    ::shutdown(socket, SHUT_WR);
    // The write side is shut by now, so the server sees the end of input and has no further
    // request to wait for. The read loop ends at its close, or at an error, and keeps what came
    // before.
    std::string reply;
    char buffer[4096];
    for (ssize_t n; (n = ::recv(socket, buffer, sizeof(buffer), 0)) > 0;)
        reply.append(buffer, static_cast<size_t>(n));
    ::close(socket);
    if (reply.compare(0, 9, "HTTP/1.1 ") != 0 && reply.compare(0, 9, "HTTP/1.0 ") != 0)
        return 0;
    // The status follows the nine characters of the version and blank: "HTTP/1.1 400 Bad Request"
    // gives 400.
    return std::stoi(reply.substr(9, 3));
}

// A well-formed page: the heading closed, the arguments inside the body.
const std::string PageStart = "<html><head><title>Devodir Webinterface</title></head><body><h1>Devodir "
                              "Webinterface</h1><h3>Es wurden folgende Parameter erkannt:</h3>";
// Pages are compared whole, as PageStart, the argument list and PageEnd, so a change to the
// server's markup has to be made here too.
const std::string PageEnd = "</body></html>";

// Adds to the shared fixture the address of the running server and the check that it still works
// after a refusal. The call that check makes leaves its own event behind, so tests that go on to
// look for no events clear calls first.
class HttpServer : public httptest::HttpServerFixture
{
protected:
    std::string url(const std::string& pathAndQuery) const
    {
        // port is read at each use, so a restart on another port needs no other change.
        return "http://127.0.0.1:" + std::to_string(port) + pathAndQuery;
    }
    // A valid call after a refusal still gets its page and its event.
    void expectServedAfterwards()
    {
        // Counting from the present number lets the check run with earlier events still recorded.
        const size_t before = takenCalls().size();
        EXPECT_EQ(curlRequest(url("/loadstudy?ai_id=OK")).status, 200);
        const std::vector<Pairs> after = takenCalls();
        ASSERT_EQ(after.size(), before + 1);
        EXPECT_EQ(after.back(), (Pairs{{"ai_id", "OK"}}));
    }
};

TEST_F(HttpServer, ACallListsItsArgumentsInCodePageBytesAndHandsOverTheEvent)
{
    // With the switch on, UTF-8 is text; off, every value is code-page bytes.
    for (const bool utf8 : {true, false}) {
        SCOPED_TRACE(utf8);
        // Set before start(), so the server runs with the switch in the state under test from its
        // first call. What the previous round recorded is cleared, as exactly one text is expected
        // below.
        URLEncodingUTF8 = utf8;
        calls.clear();
        texts.clear();
        port = 0;
        start();
        // The brackets are dropped and the comma separates two ids, so one argument becomes two
        // pa_id pairs. %C3%BC is the umlaut in UTF-8.
        const HttpAnswer answer = curlRequest(url("/loadstudy?pa_id=[111,222]&pa_familyname=Gr%C3%BCn"));
        EXPECT_EQ(answer.status, 200);
        EXPECT_THAT(answer.headers, ::testing::Not(HasSubstr("Content-Type")));
        // With the switch on, the two bytes C3 BC become the one code-page byte FC; with it off,
        // both bytes go through unchanged.
        const std::string name = utf8 ? "Gr\xFCn" : "Gr\xC3\xBCn";
        EXPECT_EQ(answer.body, PageStart + "<br/>pa_id: 111<br/>pa_id: 222<br/>pa_familyname: " + name + PageEnd);
        // The event's text carries the same bytes; read back, C3 BC is the
        // valid UTF-8 of the umlaut again.
        ASSERT_EQ(texts.size(), 1u);
        EXPECT_THAT(texts[0], HasSubstr(" " + name));
        EXPECT_THAT(takenCalls(), ElementsAre(Pairs{{"pa_id", "111"}, {"pa_id", "222"}, {"pa_familyname", "Grün"}}));
        EXPECT_THAT(keys, ::testing::Each(60));
        // A start while a server runs keeps the running one, so the next round needs this stop to
        // get a fresh server.
        StopHttpServer();
    }
}

// The order of the pairs comes from the server and not from the query: the long case sends
// Username first and pa_id last, and gets them back the other way round.
TEST_F(HttpServer, ArgumentsBecomePairsInTheirFixedOrder)
{
    start();
    struct Case {
        const char* query;
        Pairs pairs;
        const char* page;
    };
    // An empty entry ends the id list: "1,,2" gives only 1, and ",5" gives none. Leading blanks
    // are kept, and of a repeated argument the first counts. Markup characters are escaped on the
    // page but reach the event as they are.
    const Case cases[] = {
        {"", {}, ""},
        {"?pa_id=1,,2", {{"pa_id", "1"}}, "<br/>pa_id: 1"},
        {"?pa_id=,5", {}, ""},
        {"?pa_id=%20%207", {{"pa_id", "  7"}}, "<br/>pa_id:   7"},
        {"?pa_id=9&pa_id=8", {{"pa_id", "9"}}, "<br/>pa_id: 9"},
        {"?Username=bob&pa_sex=M&pa_birthdate=19700101&pa_givenname=Eva&pa_familyname=Kern&ai_id=A1&pa_id=P1",
         {{"pa_id", "P1"}, {"ai_id", "A1"}, {"pa_familyname", "Kern"}, {"pa_givenname", "Eva"},
          {"pa_birthdate", "19700101"}, {"pa_sex", "M"}, {"Username", "bob"}},
         "<br/>pa_id: P1<br/>ai_id: A1<br/>pa_familyname: Kern<br/>pa_givenname: Eva<br/>pa_birthdate: 19700101"
         "<br/>pa_sex: M<br/>Username: bob"},
        {"?ai_id=%3Cb%3E%26%22", {{"ai_id", "<b>&\""}}, "<br/>ai_id: &lt;b&gt;&amp;&quot;"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.query);
        calls.clear();
        const HttpAnswer answer = curlRequest(url(std::string("/loadstudy") + c.query));
        EXPECT_EQ(answer.status, 200);
        EXPECT_EQ(answer.body, PageStart + c.page + PageEnd);
        // Exactly one event is expected per call, also for a query without usable arguments, whose
        // event has no pairs.
        EXPECT_THAT(takenCalls(), ElementsAre(c.pairs));
    }
    // The path is matched without regard to case.
    EXPECT_EQ(curlRequest(url("/LoadStudy?ai_id=X")).status, 200);
}

TEST_F(HttpServer, RefusedRequestsGetAnAnswerAndNoEvent)
{
    start();
    struct Case {
        const char* what;
        std::function<int()> request;
        int status;
    };
    // Builds "1,2,...,101", one id more than a call may carry.
    const std::string many = [] {
        std::string ids;
        for (int i = 1; i <= 101; ++i)
            ids += (i > 1 ? "," : "") + std::to_string(i);
        return ids;
    }();
    // The requests with a body, without Host or with a huge header are written as raw bytes, since
    // curlRequest has no way to form them.
    const Case cases[] = {
        {"other path", [this] { return int(curlRequest(url("/x")).status); }, 404},
        {"trailing slash", [this] { return int(curlRequest(url("/loadstudy/")).status); }, 404},
        {"POST", [this] { return int(curlRequest(url("/loadstudy"), "POST").status); }, 405},
        {"HEAD", [this] { return int(curlRequest(url("/loadstudy"), "HEAD").status); }, 405},
        {"GET with a body",
         [this] { return rawRequest(port, "GET /loadstudy?ai_id=B HTTP/1.1\r\nHost: x\r\nContent-Length: 3\r\n\r\nabc"); },
         400},
        {"GET with a chunked body",
         [this] {
             // One chunk of three bytes, then the empty chunk that ends the body.
             return rawRequest(port, "GET /loadstudy HTTP/1.1\r\nHost: x\r\nTransfer-Encoding: chunked\r\n\r\n3\r\nabc\r\n0\r\n\r\n");
         },
         400},
        {"101 patient ids", [this, &many] { return int(curlRequest(url("/loadstudy?pa_id=" + many)).status); }, 400},
        {"no Host", [this] { return rawRequest(port, "GET /loadstudy?ai_id=H HTTP/1.1\r\n\r\n"); }, 400},
        {"huge header",
         [this] {
             return rawRequest(port, "GET /loadstudy HTTP/1.1\r\nHost: x\r\nX-Big: " + std::string(200000, 'a') + "\r\n\r\n");
         },
         431},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const int status = c.request();
        // The library refuses this one before the call is handled, so only an error status is
        // required, not a particular one.
        if (c.status == 431)
            EXPECT_GE(status, 400) << "the library's own answer";
        else
            EXPECT_EQ(status, c.status);
        // Checked before the valid call that follows, which adds an event of its own.
        EXPECT_THAT(takenCalls(), IsEmpty());
        expectServedAfterwards();
        calls.clear();
    }
    const HttpAnswer head = curlRequest(url("/loadstudy"), "HEAD");
    EXPECT_THAT(head.headers, HasSubstr("Allow: GET"));
    // Exactly 100 ids are served.
    const std::string hundred = many.substr(0, many.rfind(','));
    // The list was cut at its last comma, which removes ",101". calls was cleared at the end of
    // the loop and HEAD hands over nothing, so this call's event is the only one.
    EXPECT_EQ(curlRequest(url("/loadstudy?pa_id=" + hundred)).status, 200);
    ASSERT_EQ(takenCalls().size(), 1u);
    EXPECT_EQ(takenCalls()[0].size(), 100u);
}

// Calls with more arguments or bytes than the library can hold for a
// connection: each gets 414 at once with a German text and one log line,
// and hands over no event; up to the bounds a call is served.
TEST_F(HttpServer, ATooLongCallGets414WithAGermanTextAndOneLogLine)
{
    start();
    // The first argument counts as number 1 and p2, p3 and so on follow, so count is the exact
    // total.
    const auto arguments = [](int count, const std::string& first) {
        std::string query = first;
        for (int i = 2; i <= count; ++i)
            query += "&p" + std::to_string(i) + "=" + std::to_string(i);
        return query;
    };
    std::string dense;
    for (int i = 0; i < 20000; ++i)
        dense += "a&";
    struct Case {
        const char* what;
        std::string query;
        long status;
    };
    // The byte bound covers path and query: "/loadstudy?" has 11 bytes and "ai_id=" 6, so 8192 -
    // 17 letters make a target of exactly 8192. The 401 arguments stay well below that size, so
    // there the count alone refuses the call.
    const Case cases[] = {
        {"400 arguments", arguments(400, "ai_id=FULL"), 200},
        {"401 arguments", arguments(401, "ai_id=X"), 414},
        {"500 arguments", arguments(500, "ai_id=X"), 414},
        {"1,000 arguments", arguments(1000, "ai_id=X"), 414},
        {"3,000 arguments", arguments(3000, "ai_id=X"), 414},
        {"8,192 bytes", "ai_id=" + std::string(8192 - 17, 'L'), 200},
        {"one argument of 9,000 bytes", "ai_id=" + std::string(9000, 'L'), 414},
        {"20,000 empty arguments in 40,000 bytes", dense, 414},
        // Beyond what the library reads of a request line: its own answer.
        {"a target of 200,000 bytes", "ai_id=" + std::string(200000, 'L'), 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // A new capture for each case, so the counts below belong to this one call.
        devodirtest::LogCapture log(QV_LOG_TRACE);
        const HttpAnswer answer = curlRequest(url("/loadstudy?" + c.query));
        // 0 in the table is a mark for the library's own answer, not a status to expect.
        if (c.status == 0)
            EXPECT_GE(answer.status, 400) << "the library's own answer";
        else
            EXPECT_EQ(answer.status, c.status);
        if (c.status == 0) {
            EXPECT_THAT(takenCalls(), IsEmpty());
        } else if (c.status == 414) {
            // The literal is split after \xF6 because the following c is a hex digit and would be
            // read as part of the escape.
            EXPECT_THAT(answer.body, HasSubstr("Der Aufruf ist zu lang: angenommen werden h\xF6""chstens 400 "
                                               "Parameter in 8192 Zeichen."));
            EXPECT_EQ(log.count("HTTP call refused as too long"), 1u) << log.text();
            EXPECT_EQ(log.count("Not enough memory"), 0u) << log.text();
            EXPECT_THAT(takenCalls(), IsEmpty());
        } else {
            ASSERT_EQ(takenCalls().size(), 1u);
            // Only ai_id reaches the event; p2 and the rest are not handed over. For
            // "ai_id=FULL&p2=2" the & stands at 10, so 4 characters from 6 give FULL. Without an &
            // the length is huge and substr stops at the end.
            EXPECT_EQ(takenCalls()[0], (Pairs{{"ai_id", c.query.substr(6, c.query.find('&') - 6)}}));
            EXPECT_EQ(log.count("HTTP call refused"), 0u) << log.text();
        }
        calls.clear();
        expectServedAfterwards();
        calls.clear();
    }
}

TEST_F(HttpServer, OnlyTheListedClientsMayCall)
{
    // The blanks around the address are part of the test: the entry must match without them.
    KVHttpAllowedClients = " 127.0.0.2 ";
    start();
    devodirtest::LogCapture log(QV_LOG_WARN);
    // Refused as it connects: no answer, no slot held; the log names the
    // address once however often it calls.
    EXPECT_EQ(curlRequest(url("/loadstudy?ai_id=A")).status, 0);
    EXPECT_EQ(curlRequest(url("/loadstudy?ai_id=A")).status, 0);
    EXPECT_THAT(takenCalls(), IsEmpty());
    EXPECT_EQ(log.count("HTTP call from 127.0.0.1 refused: not in KVHttpAllowedClients"), 1u) << log.text();
    // The whole 127.x.x.x range is loopback on Linux, so this call can come from the listed
    // address without any setup.
    EXPECT_EQ(curlRequest(url("/loadstudy?ai_id=A"), "GET", "127.0.0.2").status, 200);
    EXPECT_THAT(takenCalls(), ElementsAre(Pairs{{"ai_id", "A"}}));
}

TEST_F(HttpServer, ADroppedCallGets503AndAThrowingBridge500)
{
    start();
    // Makes the fixture's bridge report the event as not taken. The caller still gets the page
    // with its arguments, but under 503.
    taken = false;
    const HttpAnswer dropped = curlRequest(url("/loadstudy?ai_id=D"));
    EXPECT_EQ(dropped.status, 503);
    EXPECT_EQ(dropped.body, PageStart + "<br/>ai_id: D" + PageEnd);
    taken = true;

    // Opened only after the dropped call, so the single line expected below is that of the
    // exception.
    devodirtest::LogCapture log(QV_LOG_WARN);
    duringCall = [] { throw std::runtime_error("bridge broke"); };
    EXPECT_EQ(curlRequest(url("/loadstudy?ai_id=T")).status, 500);
    EXPECT_EQ(log.lines().size(), 1u);
    EXPECT_EQ(log.count("HTTP call failed: bridge broke"), 1u);
    duringCall = nullptr;
    calls.clear();
    expectServedAfterwards();
}

TEST_F(HttpServer, SilentConnectionsDoNotHoldUpACall)
{
    start();
    std::vector<int> silent;
    for (int i = 0; i < 20; ++i)
        silent.push_back(connectTo(port));
    // The silent connections stay open until this call has its answer. Were the server to wait for
    // one of them, curl's timeout would leave status 0 here.
    EXPECT_EQ(curlRequest(url("/loadstudy?ai_id=S")).status, 200);
    for (const int socket : silent)
        ::close(socket);
}

TEST_F(HttpServer, StartsOnceAndNotOnAHeldPort)
{
    start();
    HeldPort other;
    // True although the port is held: a server already runs, so the new port is not tried, and the
    // old address still answers.
    EXPECT_TRUE(StartHttpServer(other.port));
    EXPECT_EQ(curlRequest(url("/loadstudy")).status, 200);
    StopHttpServer();
    EXPECT_NE(curlRequest(url("/loadstudy")).status, 200);

    // Another viewer of this user holds the port: one warning that names
    // the port and its holder, not an error (that viewer gives it up when
    // asked); the library's own word of it is a DEBUG line.
    devodirtest::LogCapture log(QV_LOG_INFO);
    // With the server stopped, the same call now really tries the held port and fails.
    EXPECT_FALSE(StartHttpServer(other.port));
    EXPECT_EQ(log.lines().size(), 1u) << log.text();
    EXPECT_EQ(log.count("[WARN ]"), 1u) << log.text();
    EXPECT_EQ(log.count("port " + std::to_string(other.port) + " cannot be used"), 1u) << log.text();
}

TEST_F(HttpServer, AStopWhileARequestWaitsForTheGuiThreadLetsItGetItsPage)
{
    start();
    // The hand-over waits for the GUI thread, as the real bridge does.
    std::atomic<bool> inBridge{false};
    // The flag is set before the wait begins, because CallOnGuiThread returns only once the GUI
    // thread has run the empty function.
    duringCall = [&inBridge] {
        inBridge = true;
        CallOnGuiThread([] {});
    };
    HttpAnswer answer;
    // The client needs its own thread, as this one has to make the stop while the request is under
    // way.
    std::thread client([&] { answer = curlRequest(url("/loadstudy?ai_id=W")); });
    // An EXPECT and not an ASSERT: leaving the test here would destroy a thread not yet joined,
    // which ends the process.
    EXPECT_TRUE(devodirtest::WaitUntil([&inBridge] { return inBridge.load(); }))
        << "the request did not reach the hand-over to the GUI thread";
    // The request waits for the very thread that stops the server. A stop that merely waited for
    // open requests would never return, so it has to let the GUI call run meanwhile.
    EXPECT_TRUE(StopHttpServer());
    // answer is written by the client thread and may be read only after the join.
    client.join();
    EXPECT_EQ(answer.status, 200);
    EXPECT_EQ(answer.body, PageStart + "<br/>ai_id: W" + PageEnd);
}

TEST(HttpServerText, Utf8IsKeptAndOtherBytesAreReadAsTheCodePage)
{
    // Both spellings give the same text: C3 BC is valid UTF-8 and stays, while a lone FC is not
    // and is read as the code page's umlaut. This is why the call test above reads the same name
    // back with the switch on or off.
    EXPECT_EQ(Utf8ToAnsiOrKeep("Gr\xC3\xBCn"), "Grün");
    EXPECT_EQ(Utf8ToAnsiOrKeep("Gr\xFCn"), "Grün");
    EXPECT_EQ(Utf8ToAnsiOrKeep(""), "");
}

} // namespace

// The HTTP call server called by a real browser: Qt's web engine, on an X
// server of its own, loads the call address through a relay that keeps the
// bytes of both directions. The page shows the argument, one event arrives,
// and the browser's own request of /favicon.ico is answered 404 without an
// event. The parent case starts this program again under xvfb-run for the
// child case (DISABLED_..., run only so).

#include "HttpServerTestSupport.h"

#include "DevodirTestSupport.h"

#include <QCoreApplication>
#include <QWebEnginePage>
#include <QWebEngineView>

#include <poll.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <thread>

namespace {

// A TCP relay in front of a port of 127.0.0.1: every connection it takes is
// carried to the port, and the bytes of each direction are kept.
class RecordingRelay
{
public:
    explicit RecordingRelay(uint16_t target) : m_target(target)
    {
        m_acceptor = std::thread([this] { acceptLoop(); });
    }
    ~RecordingRelay()
    {
        m_stop = true;
        m_acceptor.join();
        for (std::thread& carrier : m_carriers)
            carrier.join();
    }
    RecordingRelay(const RecordingRelay&) = delete;
    RecordingRelay& operator=(const RecordingRelay&) = delete;

    std::string requests()
    {
        std::lock_guard<std::mutex> guard(m_lock);
        return m_requests;
    }
    std::string answers()
    {
        std::lock_guard<std::mutex> guard(m_lock);
        return m_answers;
    }

    uint16_t port() const { return m_listener.port; }

private:
    void acceptLoop()
    {
        while (!m_stop) {
            pollfd waiting{m_listener.socket(), POLLIN, 0};
            if (::poll(&waiting, 1, 100) <= 0)
                continue;
            const int client = ::accept(m_listener.socket(), nullptr, nullptr);
            if (client < 0)
                continue;
            m_carriers.emplace_back([this, client] { carry(client); });
        }
    }
    void carry(int client)
    {
        const int server = httptest::connectTo(m_target);
        if (server >= 0) {
            pollfd ends[2] = {{client, POLLIN, 0}, {server, POLLIN, 0}};
            char buffer[8192];
            bool open = true;
            while (open && !m_stop) {
                if (::poll(ends, 2, 100) <= 0)
                    continue;
                for (int side = 0; side < 2 && open; ++side) {
                    if ((ends[side].revents & (POLLIN | POLLHUP | POLLERR)) == 0)
                        continue;
                    const ssize_t n = ::recv(ends[side].fd, buffer, sizeof(buffer), 0);
                    if (n <= 0) {
                        open = false;
                        break;
                    }
                    {
                        std::lock_guard<std::mutex> guard(m_lock);
                        (side == 0 ? m_requests : m_answers).append(buffer, static_cast<size_t>(n));
                    }
                    ::send(ends[1 - side].fd, buffer, static_cast<size_t>(n), MSG_NOSIGNAL);
                }
            }
        }
        if (server >= 0)
            ::close(server);
        ::close(client);
    }

    httptest::HeldPort m_listener;
    uint16_t m_target;
    std::atomic<bool> m_stop{false};
    std::thread m_acceptor;
    std::vector<std::thread> m_carriers;
    std::mutex m_lock;
    std::string m_requests;
    std::string m_answers;
};

size_t Occurrences(const std::string& text, const std::string& part)
{
    size_t count = 0;
    for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1))
        ++count;
    return count;
}

// The web engine shares its OpenGL contexts with the application's, which
// must be said before the application object is made: this base comes first.
struct BrowserOpenGlContexts
{
    BrowserOpenGlContexts() { QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts); }
};

class HttpServerBrowserChild : public BrowserOpenGlContexts, public httptest::HttpServerFixture
{
};

bool PumpUntil(const std::function<bool()>& done, int seconds)
{
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
    while (!done()) {
        if (std::chrono::steady_clock::now() > deadline)
            return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return true;
}

TEST_F(HttpServerBrowserChild, DISABLED_TheBrowserGetsThePageAndItsFaviconRequestIsRefused)
{
    start();
    RecordingRelay relay(port);

    QWebEngineView view;
    view.resize(800, 600);
    view.show();
    bool finished = false;
    bool loadedWell = false;
    QObject::connect(view.page(), &QWebEnginePage::loadFinished, &view, [&](bool ok) {
        finished = true;
        loadedWell = ok;
    });
    view.load(QUrl(QString::fromStdString("http://127.0.0.1:" + std::to_string(relay.port()) +
                                          "/loadstudy?pa_id=111")));
    ASSERT_TRUE(PumpUntil([&] { return finished; }, 60)) << relay.requests();
    ASSERT_TRUE(loadedWell);

    std::string text;
    bool read = false;
    view.page()->toPlainText([&](const QString& plain) {
        text = plain.toStdString();
        read = true;
    });
    ASSERT_TRUE(PumpUntil([&] { return read; }, 30));
    EXPECT_NE(text.find("pa_id: 111"), std::string::npos) << text;
    EXPECT_NE(text.find("Es wurden folgende Parameter erkannt:"), std::string::npos) << text;

    // The browser asks for the site's icon on its own; the answer is a 404.
    EXPECT_TRUE(PumpUntil(
        [&] {
            return relay.requests().find("GET /favicon.ico ") != std::string::npos &&
                   relay.answers().find("HTTP/1.1 404") != std::string::npos;
        },
        60))
        << relay.requests() << "\n----\n" << relay.answers();
    EXPECT_EQ(Occurrences(relay.requests(), "GET /loadstudy?pa_id=111 "), 1u) << relay.requests();
    EXPECT_EQ(Occurrences(relay.answers(), "HTTP/1.1 200"), 1u) << relay.answers();

    // Decided before each answer was sent: one event, the page's.
    const auto taken = takenCalls();
    ASSERT_EQ(taken.size(), 1u);
    EXPECT_EQ(taken[0], (httptest::Pairs{{"pa_id", "111"}}));
}

// The parent: the child on a new X server, with the engine's sandbox and GPU
// off (a root or container run has neither).
TEST(HttpServerBrowser, AWebEngineUnderXvfbCallsTheServer)
{
    ASSERT_TRUE(devodirtest::SetupXvfb());
    const std::filesystem::path program = std::filesystem::canonical("/proc/self/exe");
    devodirtest::TempFolder work("devodir-http-browser");
    const std::string log = work.file("xvfb.log");
    // Under AddressSanitizer: Chromium's own code inside WebEngine frees some
    // objects through a base of another size, which the sanitizer's
    // new/delete check reports; that check is off for this child only.
    const char* asan = std::getenv("ASAN_OPTIONS");
    const std::string sanitizer =
        asan != nullptr ? "ASAN_OPTIONS='" + std::string(asan) + ":new_delete_type_mismatch=0' " : std::string();
    const std::string command =
        sanitizer + "QT_QPA_PLATFORM=xcb QTWEBENGINE_DISABLE_SANDBOX=1 "
        "QTWEBENGINE_CHROMIUM_FLAGS='--no-sandbox --disable-gpu --disable-background-networking' "
        "xvfb-run -a -s '-screen 0 1280x1024x24' '" + program.string() +
        "' --gtest_filter=HttpServerBrowserChild.DISABLED_TheBrowserGetsThePageAndItsFaviconRequestIsRefused " +
        devodirtest::kRunChildCases + " > '" + log + "' 2>&1";
    const int status = std::system(command.c_str());
    EXPECT_EQ(status, 0) << devodirtest::readFile(log);
}

} // namespace

// The web portal window with the real web engine on an X server of its own,
// its pages served by a lighttpd peer that logs every request: the tabs of
// the server settings reader, each page requested once per process and
// zoomed, Enter in one of two forms, a script's alert, a tab's close button,
// a page that never finishes, and a screenshot of the window for the
// developers to look at (<build>/screenshots/webportal.png). The parent case
// starts this program again under xvfb-run for the child case
// (DISABLED_..., run only so).

#include "TWebportal.h"

#include "../../../skin/test/ProgramSkinSupport.h"

#include "DevodirTestSupport.h"
#include "LighttpdPeer.h"
#include "SettingsGlobals.h"
#include "SettingsServerFile.h"
#include "TCppWebBrowser.h"
#include "TElPageControl.h"
#include "TTimer.h"
#include "TestApplication.h"
#include "WebportalTestSupport.h"
#include "WebEngineBrowserView.h"

#include <QApplication>
#include <QDialog>
#include <QGuiApplication>
#include <QPointer>
#include <QScreen>
#include <QKeyEvent>
#include <QTimer>
#include <QWebEnginePage>
#include <QWebEngineView>

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <memory>
#include <set>
#include <sstream>
#include <string>
#include <thread>

namespace {

constexpr const char* PortalShotVariable = "DEVODIR_WEBPORTAL_SHOT";

// Runs the event loop until `done` holds; the bound only keeps a broken run
// from hanging the suite.
bool portalPumpUntil(const std::function<bool()>& done, std::chrono::seconds bound = devodirtest::WaitBound)
{
    const auto giveUp = std::chrono::steady_clock::now() + bound;
    while (!done()) {
        if (std::chrono::steady_clock::now() > giveUp)
            return false;
        QApplication::processEvents(QEventLoop::AllEvents, 5);
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    return true;
}

// How many lines of lighttpd's access log hold the text.
size_t requests(httppeers::LighttpdPeer& peer, const std::string& text)
{
    const std::vector<std::string> lines = peer.accessLog();
    return static_cast<size_t>(
        std::count_if(lines.begin(), lines.end(),
                      [&](const std::string& line) { return line.find(text) != std::string::npos; }));
}

QWebEngineView* viewOf(TElTabSheet* sheet)
{
    TCppWebBrowser* browser = TWebportal::SheetBrowser(sheet);
    return browser != nullptr ? qobject_cast<QWebEngineView*>(browser->View()) : nullptr;
}

// The page has loaded (its document there, no load under way).
bool pageLoaded(TElTabSheet* sheet)
{
    TCppWebBrowser* browser = TWebportal::SheetBrowser(sheet);
    return browser != nullptr && browser->HasDocument() && !browser->Busy();
}

std::string runScript(QWebEngineView* view, const QString& script)
{
    std::string result;
    bool done = false;
    view->page()->runJavaScript(script, [&](const QVariant& value) {
        result = value.toString().toStdString();
        done = true;
    });
    EXPECT_TRUE(portalPumpUntil([&] { return done; }));
    return result;
}

// Whether the screen shows the page's field "benutzer": its text dark on
// white. A page loaded in a hidden tab is painted only some time after its
// tab is shown, and keys sent before are lost.
bool fieldShown(QWebEngineView* view)
{
    const std::string box = runScript(view, "(() => { const r = document.getElementById('benutzer')"
                                            ".getBoundingClientRect(); return [r.left, r.top, r.width, r.height]"
                                            ".map(Math.round).join(' '); })()");
    std::istringstream numbers(box);
    double left = 0, top = 0, width = 0, height = 0;
    if (!(numbers >> left >> top >> width >> height) || width < 4 || height < 4)
        return false;
    const double zoom = view->zoomFactor();
    const QPoint corner = view->mapToGlobal(QPoint(static_cast<int>(left * zoom), static_cast<int>(top * zoom)));
    QScreen* screen = QGuiApplication::primaryScreen();
    const QImage shown = screen->grabWindow(0, corner.x() + 2, corner.y() + 2, static_cast<int>(width * zoom) - 4,
                                            static_cast<int>(height * zoom) - 4)
                             .toImage();
    int64_t white = 0, dark = 0;
    for (int32_t y = 0; y < shown.height(); ++y)
        for (int32_t x = 0; x < shown.width(); ++x) {
            const int grey = qGray(shown.pixel(x, y));
            white += grey > 245 ? 1 : 0;
            dark += grey < 100 ? 1 : 0;
        }
    return white > 50 && dark > 10;
}

void clickTab(TWebportal* form, TElTabSheet* sheet)
{
    webportaltest::clickTabs(form->ElPageControl1, form->ElPageControl1->TabRect(sheet).center());
}

// Shows the window and waits until its start timer has loaded every page.
void showAndLoad(TWebportal* form)
{
    form->Show();
    form->move(0, 0);
    EXPECT_TRUE(portalPumpUntil([&] {
        if (form->StartTimer->Enabled())
            return false;
        for (int32_t i = 0; i < form->ElPageControl1->PageCount(); ++i)
            if (!pageLoaded(form->ElPageControl1->Pages(i)))
                return false;
        return true;
    }));
}

const char* const GermanPage =
    "<!DOCTYPE html><html><head><meta charset=\"utf-8\"><title>Übersicht</title></head>"
    "<body style=\"font-family: 'Liberation Sans', sans-serif; margin: 24px\">"
    "<h1>Befundübersicht für Jürgen Müller</h1>"
    "<p>Größe der Untersuchung: 1,8 GB &middot; Überweiser: Dr. Weiß</p>"
    "<table border=\"1\" cellpadding=\"6\"><tr><th>Datum</th><th>Untersuchung</th><th>Status</th></tr>"
    "<tr><td>02.01.2024</td><td>CT Thorax</td><td>befundet</td></tr>"
    "<tr><td>15.03.2024</td><td>MRT Knie rechts</td><td>offen</td></tr></table></body></html>";

const char* const TwoFormsPage =
    "<!DOCTYPE html><html><head><meta charset=\"utf-8\"><title>Suche</title></head><body>"
    "<form action=\"/login.html\" target=\"erstes\"><input id=\"benutzer\" name=\"benutzer\" value=\"anna\"></form>"
    "<form action=\"/suche.html\" target=\"zweites\"><input id=\"begriff\" name=\"begriff\" value=\"knie\"></form>"
    "<iframe name=\"erstes\"></iframe><iframe name=\"zweites\"></iframe></body></html>";

class WebportalScreenChild : public testing::Test
{
protected:
    WebportalScreenChild()
    {
        // The web engine shares its OpenGL contexts with the application's,
        // which must be said before the application object is made.
        QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
        integrationtest::application();
        InstallWebEngineBrowser();
        webportaltest::oneFullHdMonitor();
        BrowserZoomPortal = true;
        DefaultFontSize = 16;
        // The program's skin, so the caption shows its buttons.
        skin = std::make_unique<uitest::ProgramSkin>();
    }
    ~WebportalScreenChild() override
    {
        Webportal = nullptr;
        form.reset();
        SetWebBrowserViewMaker(nullptr);
    }

    std::unique_ptr<uitest::ProgramSkin> skin;
    devodirtest::TempFolder config{"webportal-screen"};
    devodirtest::ScopedEnv configPath{"KV_CFG_PATH", config.path()};
    devodirtest::TempFolder served{"webportal-lighttpd"};
    httppeers::LighttpdPeer peer{served.path(), [] {
                                     httppeers::LighttpdOptions options;
                                     options.slowKbytesPerSecond = 1;
                                     return options;
                                 }()};
    std::unique_ptr<TWebportal> form;
};

TEST_F(WebportalScreenChild, DISABLED_ShowsThePortalPagesInTheWebEngine)
{
    peer.putFile("/p0.html", GermanPage);
    peer.putFile("/p1.html", TwoFormsPage);
    peer.putFile("/login.html", "<html><body>angemeldet</body></html>");
    peer.putFile("/suche.html", "<html><body>gesucht</body></html>");
    peer.putFile("/hinweis.html", "<html><head><title>vorher</title></head><body><script>alert('Achtung');"
                                 "document.title = 'weiter';</script></body></html>");
    peer.putFile("/slow/gross.html", "<html><body>" + std::string(400 * 1024, 'x') + "</body></html>");
    devodirtest::writeFile(config.path() + "/RAZUzoruv.ini",
                           "[Browser]\r\nBrowserName0=Name0\r\nBrowserURL0=http://WPSERVER:WPPORT/p0.html\r\n"
                           "BrowserName1=Name1\r\nBrowserURL1=http://WPSERVER:WPPORT/p1.html\r\n");
    IODServer = "127.0.0.1";
    IODWPPort = peer.port();
    NoDatabase = false;
    UpServer = "";
    form = std::make_unique<TWebportal>(nullptr);
    Webportal = form.get();
    BrowserPagesAdded = false;
    ClientSettingsCalls calls;
    calls.SetCurrentUser = [](int32_t) {};
    ReadClientSettingsFile(calls);
    ASSERT_EQ(form->ElPageControl1->PageCount(), 2);
    TElTabSheet* german = form->ElPageControl1->Pages(0);
    TElTabSheet* forms = form->ElPageControl1->Pages(1);
    EXPECT_EQ(german->Caption(), " Name0 ");
    EXPECT_EQ(TWebportal::SheetAddress(forms), "http://127.0.0.1:" + std::to_string(peer.port()) + "/p1.html");

    // The first showing requests each page once and zooms it by the text size.
    showAndLoad(form.get());
    ASSERT_NE(viewOf(german), nullptr);
    ASSERT_NE(viewOf(forms), nullptr);
    EXPECT_EQ(peer.waitForRequests("GET /p0.html"), 1u);
    EXPECT_EQ(peer.waitForRequests("GET /p1.html"), 1u);
    EXPECT_TRUE(portalPumpUntil(
        [&] { return viewOf(german)->zoomFactor() == 2.0 && viewOf(forms)->zoomFactor() == 2.0; }));
    EXPECT_EQ(runScript(viewOf(german), "document.title"), "Übersicht");

    // Showing again requests nothing.
    form->Hide();
    showAndLoad(form.get());
    EXPECT_EQ(requests(peer, "GET /p0.html"), 1u);
    EXPECT_EQ(requests(peer, "GET /p1.html"), 1u);

    // The screenshot: the German page's tab active.
    QScreen* screen = QGuiApplication::primaryScreen();
    ASSERT_NE(screen, nullptr);
    EXPECT_TRUE(portalPumpUntil([&] {
        const QImage shown = screen->grabWindow(0, form->x(), form->y(), form->width(), form->height()).toImage();
        int64_t white = 0;
        for (int32_t y = 0; y < shown.height(); y += 2)
            for (int32_t x = 0; x < shown.width(); x += 2)
                white += qGray(shown.pixel(x, y)) > 245 ? 1 : 0;
        // The engine paints a while after the load: most of the window white.
        return white * 2 > static_cast<int64_t>(shown.width()) * shown.height() / 4;
    }));
    const char* shot = std::getenv(PortalShotVariable);
    ASSERT_NE(shot, nullptr);
    EXPECT_TRUE(screen->grabWindow(0).save(QString::fromUtf8(shot), "PNG"));

    // Enter in the first of two forms submits that form once, the other never.
    clickTab(form.get(), forms);
    ASSERT_EQ(form->ElPageControl1->ActivePage(), forms);
    EXPECT_EQ(form->Caption(), "KV Browser:  Name1   (" + TWebportal::SheetAddress(forms) + ")  ");
    QWebEngineView* formsView = viewOf(forms);
    form->activateWindow();
    formsView->setFocus();
    // The web engine's widget passes keys on to the page only once it has
    // the focus, which comes with the X server's answer to the activation;
    // a key sent before is lost.
    QWidget* input = formsView->focusProxy() != nullptr ? formsView->focusProxy() : formsView;
    ASSERT_TRUE(portalPumpUntil([&] { return form->isActiveWindow() && input->hasFocus(); }))
        << "the window was not activated or the page's widget did not get the focus";
    EXPECT_EQ(runScript(formsView, "document.getElementById('benutzer').focus(); document.activeElement.id"),
              "benutzer");
    ASSERT_TRUE(portalPumpUntil([&] { return runScript(formsView, "String(document.hasFocus())") == "true"; }))
        << "the page never learnt that it has the focus";
    // The page notes what reaches it: the keys in the field, the forms'
    // submits and the frames' loads, for the message of a failed wait.
    runScript(formsView,
              "window.portalEvents = [];"
              "const note = (text) => window.portalEvents.push(text);"
              "const field = document.getElementById('benutzer');"
              "['keydown', 'keypress', 'keyup'].forEach((kind) => field.addEventListener(kind, (e) => note(kind + ' ' + e.key)));"
              "document.forms[0].addEventListener('submit', () => note('submit erstes'));"
              "document.forms[1].addEventListener('submit', () => note('submit zweites'));"
              "document.querySelectorAll('iframe').forEach((f) => f.addEventListener('load', () => note('load ' + f.name)));"
              "window.addEventListener('blur', () => note('blur'));"
              "field.addEventListener('blur', () => note('field blur'));"
              "true");
    // The page was loaded in a hidden tab: it is painted a while after its
    // tab is shown, and until then the web engine drops the keys sent to it
    // although the page says it has the focus.
    ASSERT_TRUE(portalPumpUntil([&] { return fieldShown(formsView); }))
        << "the page of the forms was never painted on the screen";
    const std::string stateBefore = std::string("loaded ") + (pageLoaded(forms) ? "yes" : "no") + ", visibility " +
                                    runScript(formsView, "document.visibilityState") + ", page focus " +
                                    runScript(formsView, "String(document.hasFocus()) + ' ' + document.activeElement.id + ' ' + document.readyState") +
                                    ", widget focus " + (input->hasFocus() ? "yes" : "no") + ", active " +
                                    (form->isActiveWindow() ? "yes" : "no");
    QKeyEvent press(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier, QStringLiteral("\r"));
    QApplication::sendEvent(input, &press);
    QKeyEvent release(QEvent::KeyRelease, Qt::Key_Return, Qt::NoModifier, QStringLiteral("\r"));
    QApplication::sendEvent(input, &release);
    // The first frame shows the answer; by then a second submit would have
    // been logged as well.
    EXPECT_TRUE(portalPumpUntil([&] {
        return runScript(formsView, "frames['erstes'].document.body ? frames['erstes'].document.body.innerText : ''") ==
               "angemeldet";
    })) << "the first form's answer did not show; its requests: " << requests(peer, "GET /login.html")
        << "; before Enter: " << stateBefore << "; the page saw: " << runScript(formsView, "window.portalEvents.join(', ')");
    EXPECT_EQ(peer.waitForRequests("GET /login.html?benutzer=anna "), 1u);
    EXPECT_EQ(requests(peer, "GET /login.html"), 1u);
    EXPECT_EQ(requests(peer, "GET /suche.html"), 0u);

    // A tab added meanwhile is loaded at the next showing, alone; its
    // script's alert opens no dialog.
    form->Hide();
    form->AddTab("Hinweis", peer.url("/hinweis.html"));
    TElTabSheet* alerting = form->ElPageControl1->Pages(2);
    showAndLoad(form.get());
    EXPECT_TRUE(portalPumpUntil([&] { return viewOf(alerting) != nullptr && viewOf(alerting)->title() == "weiter"; }));
    for (QWidget* window : QApplication::topLevelWidgets())
        EXPECT_FALSE(window->isVisible() && qobject_cast<QDialog*>(window) != nullptr)
            << window->windowTitle().toStdString();
    EXPECT_EQ(peer.waitForRequests("GET /hinweis.html"), 1u);
    EXPECT_EQ(requests(peer, "GET /p0.html"), 1u);
    EXPECT_EQ(requests(peer, "GET /p1.html"), 1u);

    // Its close button removes the tab; the others keep their pages.
    QPointer<TCppWebBrowser> closed(TWebportal::SheetBrowser(alerting));
    webportaltest::clickTabs(form->ElPageControl1, form->ElPageControl1->CloseButtonRect(alerting).center());
    EXPECT_EQ(form->ElPageControl1->PageCount(), 2);
    EXPECT_TRUE(closed.isNull());
    clickTab(form.get(), german);
    EXPECT_EQ(runScript(viewOf(german), "document.title"), "Übersicht");
    EXPECT_EQ(requests(peer, "GET /p0.html"), 1u);
    EXPECT_EQ(requests(peer, "GET /p1.html"), 1u);

    // A page that never finishes (a large one at 1 kB/s): hiding the window
    // ends the wait for it.
    form->AddTab("Langsam", peer.url("/slow/gross.html"));
    TElTabSheet* slow = form->ElPageControl1->Pages(2);
    form->Show();
    form->StartTimer->SetEnabled(false);
    QTimer watch;
    QObject::connect(&watch, &QTimer::timeout, [&] {
        TCppWebBrowser* browser = TWebportal::SheetBrowser(slow);
        if (browser != nullptr && browser->HasDocument() && browser->Busy()) {
            watch.stop();
            form->Hide();
        }
    });
    watch.start(50);
    form->StartTimerTimer();
    EXPECT_FALSE(form->isVisible());
    EXPECT_TRUE(TWebportal::SheetBrowser(slow)->Busy());
}

// The parent: the child on a new X server.
TEST(WebportalScreen, PortalPagesShowInTheWebEngineUnderXvfb)
{
    ASSERT_TRUE(devodirtest::SetupXvfb());
    ASSERT_TRUE(devodirtest::SetupProgram("lighttpd", "lighttpd"));
    const std::filesystem::path program = std::filesystem::canonical("/proc/self/exe");
    const std::filesystem::path shots = program.parent_path().parent_path() / "screenshots";
    std::filesystem::create_directories(shots);
    const std::filesystem::path shot = shots / "webportal.png";
    std::filesystem::remove(shot);
    devodirtest::TempFolder work("devodir-webportal-shot");
    const std::string log = work.file("xvfb.log");
    const std::string command =
        devodirtest::WebEngineChildEnvironment() + PortalShotVariable + "='" + shot.string() +
        "' xvfb-run -a -s '-screen 0 1920x1080x24' '" + program.string() + "' --gtest_filter=WebportalScreenChild.DISABLED_ShowsThePortalPagesInTheWebEngine " +
        devodirtest::kRunChildCases + " > '" + log + "' 2>&1";
    const int status = std::system(command.c_str());
    ASSERT_EQ(status, 0) << devodirtest::readFile(log);
    QImage picture(QString::fromStdString(shot.string()));
    ASSERT_FALSE(picture.isNull());
    // The tabs in their two colours, and a page with text on white.
    std::set<QRgb> colours;
    for (int32_t y = 0; y < picture.height(); y += 2)
        for (int32_t x = 0; x < picture.width(); x += 2)
            colours.insert(picture.pixel(x, y) & 0xFFFFFFu);
    EXPECT_TRUE(colours.count(qRgb(75, 147, 167) & 0xFFFFFFu));
    EXPECT_TRUE(colours.count(qRgb(64, 124, 142) & 0xFFFFFFu));
    EXPECT_GT(colours.size(), 8u);
}

} // namespace

// The web browser control without its engine: where targets lead, the
// navigation event and its cancel, the blank page that starts no engine, the
// zoom command and the factory forms take their controls from.

#include "TCppWebBrowser.h"
#include "VclTestSupport.h"
#include "WebBrowserTestSupport.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace {

TEST(TCppWebBrowser, TargetsBecomeUrls)
{
    struct Case
    {
        const char* target;
        // Compared with QUrl::toString(), which shows a blank decoded; that is why "mit Leer"
        // keeps its blank here instead of %20.
        const char* url;
    };
    const Case cases[] = {
        {"about:blank", "about:blank"},
        {"/tmp/Devodir/SRDataset1.html", "file:///tmp/Devodir/SRDataset1.html"},
        // A trailing "?" asks for the file with an empty query.
        {"/tmp/Devodir/SRDataset2.html?", "file:///tmp/Devodir/SRDataset2.html?"},
        {"/tmp/mit Leer/SRDataset3.pdf", "file:///tmp/mit Leer/SRDataset3.pdf"},
        {"http://127.0.0.1:8080/befund?id=1", "http://127.0.0.1:8080/befund?id=1"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.target);
        const QUrl url = TCppWebBrowser::NavigationUrl(c.target);
        EXPECT_EQ(url.toString().toStdString(), c.url);
    }
    const QUrl withQuery = TCppWebBrowser::NavigationUrl("/tmp/a.html?");
    // An empty query differs from no query: hasQuery() is true while query() is empty. The "?"
    // must not become part of the file name, which the local path below checks.
    EXPECT_TRUE(withQuery.hasQuery());
    EXPECT_TRUE(withQuery.query().isEmpty());
    EXPECT_EQ(withQuery.toLocalFile().toStdString(), "/tmp/a.html");
}

TEST(TCppWebBrowser, ABlankPageStartsNoEngine)
{
    TCppWebBrowser browser(nullptr);
    std::vector<std::string> asked;
    // The handler leaves the cancel flag untouched, so the navigation goes on; the event is raised
    // even for the blank page.
    browser.OnBeforeNavigate2 = [&](const TQVString& url, bool&) { asked.push_back(url); };
    EXPECT_FALSE(browser.HasDocument());
    browser.Navigate("about:blank", navNoHistory | navNoReadFromCache);
    EXPECT_EQ(asked, std::vector<std::string>{"about:blank"});
    EXPECT_TRUE(browser.HasDocument());
    EXPECT_FALSE(browser.Busy());
    EXPECT_EQ(browser.View(), nullptr);
    // The zoom waits for a page.
    browser.ExecWB(OLECMDID_OPTICAL_ZOOM, OLECMDEXECOPT_PROMPTUSER, 150);
    // 150 percent is kept as 150 / 100 = 1.5 although no view exists yet to apply it to.
    EXPECT_DOUBLE_EQ(browser.ZoomFactor(), 1.5);
    EXPECT_EQ(browser.View(), nullptr);
}

TEST(TCppWebBrowser, APageWithoutAnEngineIsAnError)
{
    // The program installs the engine at its start; this test program has none.
    LogCapture log;
    // Made after the log capture, so that whatever the control logs is counted.
    TCppWebBrowser browser(nullptr);
    browser.Navigate("/tmp/Devodir/SRDataset9.html", navNoHistory);
    EXPECT_EQ(browser.View(), nullptr);
    // Both counts are one, so the missing engine is the only error logged.
    EXPECT_EQ(log.count("[ERROR]"), 1u);
    EXPECT_EQ(log.count("The web browser control has no engine"), 1u);
}

TEST(TCppWebBrowser, ACancelledNavigationLoadsNothing)
{
    // Has to exist before MakeWebBrowser is called, since it makes the factory hand out recording
    // browsers while it lives.
    webtest::RecordingBrowsers browsers;
    std::unique_ptr<TCppWebBrowser> owner(MakeWebBrowser(nullptr));
    // A non-owning pointer to the same object as owner, but with the recording type whose calls
    // can be inspected.
    auto* browser = browsers.last();
    ASSERT_EQ(browser, owner.get());
    bool refuse = true;
    std::vector<std::string> asked;
    // Captures refuse by reference, so this one handler cancels the first navigation and lets the
    // second through.
    browser->OnBeforeNavigate2 = [&](const TQVString& url, bool& cancel) {
        asked.push_back(url);
        cancel = refuse;
    };
    browser->Navigate("/tmp/Devodir/SRDataset7.html", navNoHistory);
    EXPECT_TRUE(browser->Loads().empty());
    EXPECT_FALSE(browser->HasDocument());
    refuse = false;
    browser->Navigate("/tmp/Devodir/SRDataset7.html", navNoHistory);
    // The event was raised for both attempts, while the next line finds a single load: the cancel
    // acts after the question and before the load.
    EXPECT_EQ(asked, std::vector<std::string>(2, "file:///tmp/Devodir/SRDataset7.html"));
    ASSERT_EQ(browser->Loads(), std::vector<std::string>{"file:///tmp/Devodir/SRDataset7.html"});
    EXPECT_EQ(browser->Last("load")->flags, navNoHistory);
    EXPECT_EQ(browser->LocationURL().toString().toStdString(), "file:///tmp/Devodir/SRDataset7.html");
}

TEST(TCppWebBrowser, OnlyTheOpticalZoomCommandActs)
{
    webtest::RecordingBrowsers browsers;
    std::unique_ptr<TCppWebBrowser> owner(MakeWebBrowser(nullptr));
    webtest::RecordingWebBrowser* browser = browsers.last();
    browser->ExecWB(OLECMDID_OPTICAL_ZOOM, OLECMDEXECOPT_PROMPTUSER, 250);
    // Another command id is ignored, and so is the optical zoom with 0 percent on the next line.
    // Only the 250 above leaves a record, as 250 / 100 = 2.5.
    browser->ExecWB(22, OLECMDEXECOPT_PROMPTUSER, 300);
    browser->ExecWB(OLECMDID_OPTICAL_ZOOM, OLECMDEXECOPT_PROMPTUSER, 0);
    ASSERT_EQ(browser->Calls.size(), 1u);
    EXPECT_EQ(browser->Calls[0].what, "zoom");
    EXPECT_DOUBLE_EQ(browser->Calls[0].zoom, 2.5);
}

TEST(TCppWebBrowser, TheFactoryIsTheTestsOnlyWhileItLives)
{
    {
        // The inner block ends the recorder's life, and the browser made in it is destroyed first.
        // The factory call after the block must then give a plain browser again.
        webtest::RecordingBrowsers browsers;
        std::unique_ptr<TCppWebBrowser> made(MakeWebBrowser(nullptr));
        EXPECT_NE(dynamic_cast<webtest::RecordingWebBrowser*>(made.get()), nullptr);
    }
    std::unique_ptr<TCppWebBrowser> made(MakeWebBrowser(nullptr));
    EXPECT_EQ(dynamic_cast<webtest::RecordingWebBrowser*>(made.get()), nullptr);
}

} // namespace

// The web portal window with recording browser controls (no web engine):
// its tabs from the server settings reader, loading the pages once per
// showing, the zoom, the caption and stored size of a tab change, the
// height limit, a wait that hiding ends, and the tabs' close buttons.

#include "TWebportal.h"

#include "DevodirTestSupport.h"
#include "IntegrationCalls.h"
#include "SettingsGlobals.h"
#include "SettingsServerFile.h"
#include "TCppWebBrowser.h"
#include "TElPageControl.h"
#include "TIniFile.h"
#include "TTimer.h"
#include "TWebPortalViewer.h"
#include "TestApplication.h"
#include "WebportalTestSupport.h"

#include <QApplication>
#include <QPointer>
#include <QTimer>

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

namespace {

// What the window asked of its browser controls, in order.
struct PortalBrowserLog
{
    // Address and navigation flags of each load, in the order requested; a repeated load would
    // show as a further entry.
    std::vector<std::pair<std::string, int32_t>> loads;
    // The page's address at the moment of the zoom, with the factor applied.
    std::vector<std::pair<std::string, double>> zooms;
    // Addresses whose load never finishes.
    std::vector<std::string> neverFinishing;
    // Runs at every load (after it is recorded).
    std::function<void()> onLoad;
};

// A browser control that records its loads and zooms; a load has its
// document and ends once the event loop runs.
class PortalRecordingBrowser : public TCppWebBrowser
{
public:
    // The log is kept by reference and must outlive the browser; the fixture declares it before
    // the form and resets the form in its destructor.
    PortalRecordingBrowser(QWidget* parent, PortalBrowserLog& log) : TCppWebBrowser(parent), m_log(log) {}

protected:
    // Imitates a load that ends later: the control is busy on return, and the zero timer finishes
    // it at the next turn of the event loop. An address in neverFinishing gets no timer, so it
    // stays busy without a document.
    void Load(const QUrl& url, int32_t flags) override
    {
        const std::string address = url.toString().toStdString();
        m_log.loads.emplace_back(address, flags);
        SetBusy(true);
        const bool finishes =
            std::find(m_log.neverFinishing.begin(), m_log.neverFinishing.end(), address) == m_log.neverFinishing.end();
        if (finishes) {
            // With the browser as context the timer is dropped if the browser is deleted first,
            // for example by closing its tab.
            QTimer::singleShot(0, this, [this] {
                // The document comes before the end of busy, so that whoever waits for busy to end
                // finds the document there.
                SetHasDocument(true);
                SetBusy(false);
            });
        }
        if (m_log.onLoad)
            m_log.onLoad();
    }
    void ApplyZoom(double factor) override { m_log.zooms.emplace_back(LocationURL().toString().toStdString(), factor); }

private:
    PortalBrowserLog& m_log;
};

// The flags expected with every recorded load: no history entry, and no reading from the cache.
constexpr int32_t PortalFlags = navNoHistory | navNoReadFromCache;


// Gives each test a fresh, hidden portal window with recording browsers, one known monitor and a
// configuration folder of its own. The window reads its settings from globals, so the fixture
// saves them first and restores them last.
class WebportalWindow : public testing::Test
{
protected:
    WebportalWindow()
        : savedZoom(BrowserZoomPortal), savedFontSize(DefaultFontSize), savedMonitorCount(MonitorCount),
          savedServer(IODServer), savedPort(IODWPPort), savedNoDatabase(NoDatabase), savedUpServer(UpServer)
    {
        integrationtest::application();
        // The records are moved out, since the table owns them and oneFullHdMonitor resets every
        // entry.
        for (size_t i = 0; i < MonitorTable.size(); ++i)
            savedMonitors.push_back(std::move(MonitorTable[i]));
        webportaltest::oneFullHdMonitor();
        BrowserZoomPortal = true;
        // With the zoom switched on, text size 16 means a factor of 2.0.
        DefaultFontSize = 16;
        form = std::make_unique<TWebportal>(nullptr);
        // AddWebportalTab and the settings reader reach the window through this global, not
        // through the fixture's form.
        Webportal = form.get();
    }
    ~WebportalWindow() override
    {
        // Cleared before the window is destroyed, so the global never points to a deleted form.
        // The monitor table is restored after that, when the form is gone.
        Webportal = nullptr;
        form.reset();
        for (size_t i = 0; i < MonitorTable.size(); ++i)
            MonitorTable[i] = std::move(savedMonitors[i]);
        MonitorCount = savedMonitorCount;
        BrowserZoomPortal = savedZoom;
        DefaultFontSize = savedFontSize;
        IODServer = savedServer;
        IODWPPort = savedPort;
        NoDatabase = savedNoDatabase;
        UpServer = savedUpServer;
    }

    // Shows the window and lets its start timer load the pages.
    void showAndLoad()
    {
        // Showing must start the timer, or the wait below would end at once with nothing loaded.
        // The timer being off again is taken as the sign that the pages were handled.
        form->Show();
        ASSERT_TRUE(devodirtest::WaitUntil(
            [&] {
                QApplication::processEvents(QEventLoop::AllEvents, 5);
                return !form->StartTimer->Enabled();
            }))
            << "the start timer did not load the pages";
        QApplication::processEvents();
    }

    TElTabSheet* sheet(int32_t i) const { return form->ElPageControl1->Pages(i); }
    TQVString storedSize(const char* key) const
    {
        // Opens the file anew on each call, so it sees what is stored at that moment; a missing
        // key gives an empty string.
        return TIniFile(config.path() + "/zuvor.ini").ReadString("ViewerSettings", key, "");
    }

    devodirtest::TempFolder config{"webportal-config"};
    // Set before the constructor body creates the window, so that settings are read from and
    // stored in the temporary folder.
    devodirtest::ScopedEnv configPath{"KV_CFG_PATH", config.path()};
    PortalBrowserLog log;
    // While this lives, browser controls are made as recording ones. It refers to the log and
    // therefore comes after it.
    ScopedWebBrowserFactory factory{[this](QWidget* parent) { return new PortalRecordingBrowser(parent, log); }};
    bool savedZoom;
    int32_t savedFontSize;
    int32_t savedMonitorCount;
    TQVString savedServer;
    int32_t savedPort;
    bool savedNoDatabase;
    TQVString savedUpServer;
    std::vector<std::unique_ptr<MonitorRecord>> savedMonitors;
    std::unique_ptr<TWebportal> form;
};

TEST_F(WebportalWindow, IsTheDesignedHiddenWindowWithTabsAtTheTop)
{
    EXPECT_FALSE(form->isVisible());
    EXPECT_EQ(form->Caption(), "KV Browser");
    EXPECT_TRUE(form->BorderNone());
    EXPECT_NE(form->Handle(), nullptr);
    EXPECT_EQ(form->StartTimer->Interval(), 100u);
    // Idle until the window is shown, so creating the window loads nothing.
    EXPECT_FALSE(form->StartTimer->Enabled());
    TElPageControl* tabs = form->ElPageControl1;
    EXPECT_EQ(tabs->TabPosition, etpTop);
    EXPECT_TRUE(tabs->ShowCloseButtons);
    EXPECT_EQ(tabs->ActiveTabColor, QColor(75, 147, 167));
    EXPECT_EQ(tabs->InactiveTabColor, QColor(64, 124, 142));
    EXPECT_EQ(tabs->Color, QColor(64, 124, 142));
    EXPECT_EQ(tabs->MinTabWidth, 300);
    EXPECT_EQ(tabs->MinTabHeight, 50);
    EXPECT_EQ(tabs->PageCount(), 0);
    // The page control fills the client area inside the skin's caption and
    // borders, which is the designed size.
    form->AlignControls();
    EXPECT_EQ(tabs->size(), QSize(TWebportal::DesignWidth, TWebportal::DesignHeight));
}

TEST_F(WebportalWindow, SettingsReaderAddsTheTabsWithTheirAddresses)
{
    devodirtest::writeFile(config.path() + "/RAZUzoruv.ini",
                           "[Browser]\r\nBrowserName0=Name0\r\nBrowserURL0=http://WPSERVER:WPPORT/p0.html\r\n"
                           "BrowserName1=Name1\r\nBrowserURL1=http://WPSERVER:WPPORT/p1.html\r\n");
    IODServer = "127.0.0.1";
    IODWPPort = 8123;
    NoDatabase = true;
    // This address makes the extra first tab, which is why two entries in the file give three
    // tabs.
    UpServer = "http://127.0.0.1:8123/portal/";
    // The flag is global to the process and may still be set from an earlier reading, so each test
    // that expects tabs from the reader clears it.
    BrowserPagesAdded = false;
    ClientSettingsCalls calls;
    calls.SetCurrentUser = [](int32_t) {};
    ReadClientSettingsFile(calls);
    ASSERT_EQ(form->ElPageControl1->PageCount(), 3);
    const std::vector<std::pair<TQVString, TQVString>> expected{
        {" Webportal ", "http://127.0.0.1:8123/portal/"},
        {" Name0 ", "http://127.0.0.1:8123/p0.html"},
        {" Name1 ", "http://127.0.0.1:8123/p1.html"}};
    for (int32_t i = 0; i < 3; ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(sheet(i)->Caption(), expected[static_cast<size_t>(i)].first);
        EXPECT_EQ(TWebportal::SheetAddress(sheet(i)), expected[static_cast<size_t>(i)].second);
        EXPECT_EQ(sheet(i)->ImageIndex(), 0);
        EXPECT_EQ(sheet(i)->palette().color(QPalette::Window), QColor(Qt::white));
        TCppWebBrowser* browser = TWebportal::SheetBrowser(sheet(i));
        ASSERT_NE(browser, nullptr);
        EXPECT_TRUE(browser->Silent());
        // Nothing is loaded before the window is shown.
        EXPECT_FALSE(browser->HasDocument());
    }
    EXPECT_TRUE(log.loads.empty());
}

TEST_F(WebportalWindow, WithoutTheWindowAddingATabThrowsAndTheReaderLogsIt)
{
    // Only the global is cleared; the form lives on, so the last check can show that no tab
    // reached it by another way.
    Webportal = nullptr;
    EXPECT_THROW(AddWebportalTab("Name0", "http://127.0.0.1/p0.html"), std::runtime_error);
    devodirtest::writeFile(config.path() + "/RAZUzoruv.ini",
                           "[Browser]\r\nBrowserName0=Name0\r\nBrowserURL0=http://127.0.0.1/p0.html\r\n");
    NoDatabase = true;
    // No portal address, so the tab from the file is the only one the reader tries to add.
    UpServer = "";
    BrowserPagesAdded = false;
    ClientSettingsCalls calls;
    calls.SetCurrentUser = [](int32_t) {};
    devodirtest::LogCapture capture;
    ReadClientSettingsFile(calls);
    EXPECT_NE(capture.text().find("Add browser page exception: the web portal window does not exist"),
              std::string::npos)
        << capture.text();
    EXPECT_EQ(form->ElPageControl1->PageCount(), 0);
}

TEST_F(WebportalWindow, EachShowingLoadsOnlyThePagesWithoutADocument)
{
    form->AddTab("Name0", "http://127.0.0.1/p0.html");
    // A sheet without an address is no browser tab; one without a browser
    // has nothing to load.
    TElTabSheet* plain = form->ElPageControl1->AddPage(" Leer ");
    MakeWebBrowser(plain);
    TElTabSheet* bare = form->ElPageControl1->AddPage(" Ohne ");
    form->AddTab("Name1", "http://127.0.0.1/p1.html");
    (void)bare;
    showAndLoad();
    // Four tabs exist, but only the first and the last have both an address and a browser, so two
    // loads are expected, in tab order.
    const std::vector<std::pair<std::string, int32_t>> first{{"http://127.0.0.1/p0.html", PortalFlags},
                                                             {"http://127.0.0.1/p1.html", PortalFlags}};
    EXPECT_EQ(log.loads, first);
    EXPECT_EQ(form->ElPageControl1->ActivePage(), sheet(0));

    form->Hide();
    showAndLoad();
    // Both pages kept their documents while the window was hidden, so the second showing adds no
    // load.
    EXPECT_EQ(log.loads, first);

    // A tab added meanwhile is loaded at the next showing, alone.
    form->Hide();
    form->AddTab("Name2", "http://127.0.0.1/p2.html");
    EXPECT_EQ(log.loads, first);
    showAndLoad();
    ASSERT_EQ(log.loads.size(), 3u);
    EXPECT_EQ(log.loads[2], std::make_pair(std::string("http://127.0.0.1/p2.html"), PortalFlags));
}

struct PortalZoomCase
{
    int32_t fontSize;
    bool zoomPortal;
    // No value means that no zoom call at all is expected and that the factor stays 1.0.
    std::optional<double> zoom;
};

class WebportalZoom : public WebportalWindow, public testing::WithParamInterface<PortalZoomCase>
{
};

TEST_P(WebportalZoom, EveryPageIsZoomedByTheTextSizeOnLoadAndOnATabChange)
{
    // The fixture has already set both globals, so the parameters must replace them before the
    // pages are loaded.
    DefaultFontSize = GetParam().fontSize;
    BrowserZoomPortal = GetParam().zoomPortal;
    form->AddTab("Name0", "http://127.0.0.1/p0.html");
    form->AddTab("Name1", "http://127.0.0.1/p1.html");
    showAndLoad();
    std::vector<std::pair<std::string, double>> expected;
    if (GetParam().zoom)
        expected = {{"http://127.0.0.1/p0.html", *GetParam().zoom}, {"http://127.0.0.1/p1.html", *GetParam().zoom}};
    EXPECT_EQ(log.zooms, expected);
    webportaltest::clickTabs(form->ElPageControl1, form->ElPageControl1->TabRect(sheet(1)).center());
    EXPECT_EQ(form->ElPageControl1->ActivePage(), sheet(1));
    // A tab change zooms only the page it brings up: after the two entries from loading, the click
    // adds a third, for p1.html.
    if (GetParam().zoom)
        expected.emplace_back("http://127.0.0.1/p1.html", *GetParam().zoom);
    EXPECT_EQ(log.zooms, expected);
    for (int32_t i = 0; i < 2; ++i)
        EXPECT_DOUBLE_EQ(TWebportal::SheetBrowser(sheet(i))->ZoomFactor(), GetParam().zoom.value_or(1.0));
}

// The factor does not simply grow with the size: 12 gives 1.25 and 14 gives 1.5, but 13 between
// them gives 1.0, as does 10. The last case has size 16 with the zoom switched off.
INSTANTIATE_TEST_SUITE_P(Steps, WebportalZoom,
                         testing::Values(PortalZoomCase{16, true, 2.0}, PortalZoomCase{13, true, 1.0},
                                         PortalZoomCase{10, true, 1.0}, PortalZoomCase{12, true, 1.25},
                                         PortalZoomCase{14, true, 1.5}, PortalZoomCase{18, true, 2.5},
                                         PortalZoomCase{20, true, 3.0}, PortalZoomCase{22, true, 3.5},
                                         PortalZoomCase{16, false, std::nullopt}));

TEST_F(WebportalWindow, ATabChangeSetsTheCaptionAndStoresTheSize)
{
    form->AddTab("Name0", "http://127.0.0.1/p0.html");
    form->AddTab("Name1", "http://127.0.0.1/p1.html");
    // Taller than the 1080 pixel monitor allows: 1080 less 30 leaves 1050.
    form->resize(1000, 1200);
    showAndLoad();
    // Shortened to the first monitor's height less 30, the width kept.
    EXPECT_EQ(form->size(), QSize(1000, 1050));
    // Loading the pages leaves the caption alone; only the tab change further down puts name and
    // address into it.
    EXPECT_EQ(form->Caption(), "KV Browser");
    form->resize(990, 700);
    EXPECT_EQ(storedSize("frmWPWidth"), "990");
    EXPECT_EQ(storedSize("frmWPHeight"), "700");
    // Resizing has just stored the same numbers. Erasing them proves that the values read below
    // were stored by the tab change.
    TIniFile(config.path() + "/zuvor.ini").EraseSection("ViewerSettings");
    webportaltest::clickTabs(form->ElPageControl1, form->ElPageControl1->TabRect(sheet(1)).center());
    EXPECT_EQ(form->Caption(), "KV Browser:  Name1   (http://127.0.0.1/p1.html)  ");
    EXPECT_EQ(storedSize("frmWPWidth"), "990");
    EXPECT_EQ(storedSize("frmWPHeight"), "700");
}

TEST_F(WebportalWindow, HidingTheWindowEndsTheWaitForAPageThatNeverFinishes)
{
    form->AddTab("Langsam", "http://127.0.0.1/slow.html");
    form->AddTab("Name1", "http://127.0.0.1/p1.html");
    log.neverFinishing = {"http://127.0.0.1/slow.html"};
    form->Show();
    // The timer is stopped so that the pages are loaded only by the direct call below, whose
    // return the test can then observe.
    form->StartTimer->SetEnabled(false);
    // The hide comes through the event loop the wait runs.
    log.onLoad = [&] {
        log.onLoad = nullptr;
        QTimer::singleShot(0, form.get(), [&] { form->Hide(); });
    };
    // The call waits inside for the slow page, and only the hide can end that wait; without it the
    // test would not get past this line.
    form->StartTimerTimer();
    EXPECT_FALSE(form->isVisible());
    // Still busy, so the wait ended because of the hide and not because the page finished.
    EXPECT_TRUE(TWebportal::SheetBrowser(sheet(0))->Busy());
    // The rest of the pages were still loaded (without waiting) and zoomed.
    ASSERT_EQ(log.loads.size(), 2u);
    EXPECT_EQ(log.zooms.size(), 2u);
}

TEST_F(WebportalWindow, CloseButtonRemovesTheTabWithItsPageAndBrowser)
{
    form->AddTab("Name0", "http://127.0.0.1/p0.html");
    form->AddTab("Name1", "http://127.0.0.1/p1.html");
    showAndLoad();
    ASSERT_EQ(log.loads.size(), 2u);
    // A QPointer turns null when its object is deleted, which lets the test ask about a browser
    // that may no longer exist.
    QPointer<TCppWebBrowser> closed(TWebportal::SheetBrowser(sheet(1)));
    QPointer<TCppWebBrowser> kept(TWebportal::SheetBrowser(sheet(0)));
    webportaltest::clickTabs(form->ElPageControl1, form->ElPageControl1->CloseButtonRect(sheet(1)).center());
    EXPECT_EQ(form->ElPageControl1->PageCount(), 1);
    // The click is delivered directly and no event loop runs in between, so the browser must be
    // gone by the time the click returns.
    EXPECT_TRUE(closed.isNull());
    ASSERT_FALSE(kept.isNull());
    EXPECT_EQ(TWebportal::SheetAddress(sheet(0)), "http://127.0.0.1/p0.html");
    form->Hide();
    showAndLoad();
    // The remaining tab still has its document, and the closed one is not loaded again, so the
    // count stays at 2.
    EXPECT_EQ(log.loads.size(), 2u);
}

TEST(WebPortalViewer, IsAnEmptyHiddenFormInsideItsOwner)
{
    integrationtest::application();
    QWidget frame;
    // The frame is its parent and deletes it, hence no delete here.
    auto* viewer = new TWebPortalViewer(&frame);
    EXPECT_EQ(viewer->parentWidget(), &frame);
    EXPECT_FALSE(viewer->isWindow());
    EXPECT_FALSE(viewer->isVisible());
    EXPECT_EQ(viewer->size(), QSize(TWebPortalViewer::DesignWidth, TWebPortalViewer::DesignHeight));
    EXPECT_TRUE(viewer->findChildren<QWidget*>().empty());
    EXPECT_NE(viewer->Handle(), nullptr);
}

} // namespace

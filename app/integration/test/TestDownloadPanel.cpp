// The download manager window: its controls, what the hub's operations do to
// it, the log buttons, and a screenshot during a download. Each case runs in
// a child of its own with a widget application (offscreen, or on an X server
// of its own for the shot).

#include "DownloadPanel.h"
#include "TDOWNPANELFORM.h"

#include "ControllerGlobals.h"
#include "LayerHooks.h"
#include "SettingsGlobals.h"
#include "TMonitorFormular.h"
#include "TDcmDownLoadThread.h"
#include "TElMemo.h"
#include "TzColorBtn.h"
#include "TzGauge.h"

#include "DevodirTestSupport.h"
#include "OpenGlDriver.h"
#include "WindowsOnScreen.h"
#include "../../skin/test/ProgramSkinSupport.h"

#include <QApplication>
#include <QClipboard>
#include <QScreen>

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <memory>

namespace {

std::unique_ptr<QApplication> MakeWidgetApplication()
{
    static int argc = 1;
    static char arg0[] = "app_integration_tests";
    static char* argv[] = {arg0, nullptr};
    return std::make_unique<QApplication>(argc, argv);
}

TEST(DownloadPanelWindow, Offscreen)
{
    std::string output;
    EXPECT_EQ(devodirtest::RunTestsInChild("DownloadPanelWindow.DISABLED_OffscreenChild", {"QT_QPA_PLATFORM=offscreen"},
                                           output),
              0)
        << output;
}

TEST(DownloadPanelWindow, DISABLED_OffscreenChild)
{
    auto application = MakeWidgetApplication();
    EXPECT_FALSE(DownloadPanelVisible());
    // Nothing happens while the window does not exist.
    AddDownloadPanelLine("lost");
    ShowDownloadPanel();

    DOWNPANELFORM = new TDOWNPANELFORM(nullptr);
    TDOWNPANELFORM& form = *DOWNPANELFORM;
    EXPECT_EQ(form.size(), QSize(729, 521));
    // Above the program's own frames only, never above other programs.
    EXPECT_FALSE(form.windowFlags() & Qt::WindowStaysOnTopHint);
    EXPECT_TRUE(form.windowFlags() & Qt::FramelessWindowHint);
    EXPECT_EQ(form.DOWN_SPEED->text(), "0 KB/s");
    EXPECT_EQ(form.DOWNLOAD_OF->text(), "0 von 0");
    EXPECT_EQ(form.GAU_FILE->Caption(), "0%%");
    EXPECT_EQ(form.zNWColorBtn2->Caption(), "Stopp");
    EXPECT_FALSE(form.DOWNLOAD_STATUS->isVisibleTo(&form));
    EXPECT_EQ(form.ElMemo1->Color(), QColor(72, 128, 133));
    EXPECT_EQ(form.ElMemo1->FontColor(), QColor(Qt::white));
    EXPECT_EQ(form.ElMemo1->font().family(), "Liberation Mono");

    // "Stopp" without the portal's thread does nothing.
    ASSERT_EQ(PortalDownloadThread, nullptr);
    form.zNWColorBtn2Click(form.zNWColorBtn2);

    // An empty log still overwrites the clipboard: "Kopieren" leaves "" there.
    QGuiApplication::clipboard()->setText("older");
    form.btnCopyClick(form.btnCopy);
    EXPECT_EQ(QGuiApplication::clipboard()->text(), "");

    SetDownloadPanelLabel(DownloadPanelLabel::DOWNLOAD_QUEUE, "2");
    SetDownloadPanelLabel(DownloadPanelLabel::DOWNLOAD_STATUS, "Lese Index Datei...");
    EXPECT_EQ(form.DOWNLOAD_QUEUE->text(), "2");
    EXPECT_EQ(form.DOWNLOAD_STATUS->text(), "Lese Index Datei...");
    SetDownloadPanelGauge(DownloadPanelGauge::GAU_FILE, 57, "57,90%%");
    EXPECT_EQ(form.GAU_FILE->Position(), 57);
    EXPECT_EQ(form.GAU_FILE->Caption(), "57,90%%");

    // down_hide then down_show: the old lines stay, with one empty line.
    ShowDownloadPanel();
    EXPECT_TRUE(DownloadPanelVisible());
    AddDownloadPanelLine("Neue Untersuchung - 1 Datei");
    AddDownloadPanelLine("");
    HideDownloadPanel();
    EXPECT_FALSE(DownloadPanelVisible());
    ShowDownloadPanel();
    EXPECT_EQ(form.ElMemo1->Text(), "Neue Untersuchung - 1 Datei\n");
    form.btnCopyClick(form.btnCopy);
    EXPECT_EQ(QGuiApplication::clipboard()->text(), "Neue Untersuchung - 1 Datei\n");

    // "Leeren".
    form.btnClearClick(form.btnClear);
    EXPECT_EQ(form.ElMemo1->Text(), "");

    // Centred on the first monitor's frame window, not on the screen; placed
    // only, shown by the hub where the mode allows.
    HideDownloadPanel();
    // The placement finds the frame windows as the program wires it.
    SetLayerHooks();
    TMonitorFormular frame(nullptr);
    frame.setGeometry(200, 100, 1600, 1000);
    MonitorCount = 1;
    MonitorFrames[0] = &frame;
    CentreDownloadPanel();
    EXPECT_EQ(form.pos(), QPoint(200 + 800 - 729 / 2, 100 + 500 - 521 / 2));
    EXPECT_FALSE(DownloadPanelVisible());
    MonitorFrames[0] = nullptr;
    MonitorCount = 0;

    // The process's portal thread: made once, started, never freed.
    devodirtest::TempFolder web("download-panel-web");
    BaseDir = web.path();
    TDcmDownLoadThread* portal = StartPortalDownloadThread();
    ASSERT_NE(portal, nullptr);
    EXPECT_EQ(PortalDownloadThread, portal);
    EXPECT_EQ(StartPortalDownloadThread(), portal);
    EXPECT_FALSE(portal->Suspended());
    form.zNWColorBtn2Click(form.zNWColorBtn2);
    delete DOWNPANELFORM;
    DOWNPANELFORM = nullptr;
}

// A screenshot of the window during a download, for the developers to look
// at: <build>/screenshots/download-panel.png.
TEST(DownloadPanelWindow, ScreenshotDuringADownload)
{
    ASSERT_TRUE(devodirtest::SetupXvfb());
    const std::filesystem::path program = std::filesystem::canonical("/proc/self/exe");
    const std::filesystem::path folder = program.parent_path().parent_path() / "screenshots";
    std::filesystem::create_directories(folder);
    const std::filesystem::path shot = folder / "download-panel.png";
    std::filesystem::remove(shot);
    devodirtest::TempFolder work("download-panel-shot");
    const std::string log = work.file("xvfb.log");
    const std::string command = "QT_QPA_PLATFORM=xcb DEVODIR_DOWNLOAD_PANEL_SHOT='" + shot.string() +
                                "' xvfb-run -a -s '-screen 0 1024x768x24' '" + program.string() +
                                "' --gtest_filter=DownloadPanelWindow.DISABLED_ScreenshotChild " +
                                devodirtest::kRunChildCases + " > '" + log + "' 2>&1";
    EXPECT_EQ(std::system(command.c_str()), 0) << devodirtest::readFile(log);
    EXPECT_TRUE(std::filesystem::exists(shot)) << devodirtest::readFile(log);
}

TEST(DownloadPanelWindow, DISABLED_ScreenshotChild)
{
    const char* shot = std::getenv("DEVODIR_DOWNLOAD_PANEL_SHOT");
    ASSERT_NE(shot, nullptr);
    uitest::ProgramSkin skin;
    DefaultFontSize = 10;
    auto application = MakeWidgetApplication();
    // The web engine linked into the program made its OpenGL context with
    // the application.
    devodirtest::KeepOpenGlDriversLoaded();
    DOWNPANELFORM = new TDOWNPANELFORM(nullptr);
    SetDownloadPanelLabel(DownloadPanelLabel::DOWN_SPEED, "1.234,50 KB/s");
    SetDownloadPanelLabel(DownloadPanelLabel::DOWNLOAD_REMAIN, "12,40 sec");
    SetDownloadPanelLabel(DownloadPanelLabel::DOWNLOAD_OF, "2 von 3");
    SetDownloadPanelLabel(DownloadPanelLabel::DOWNLOAD_QUEUE, "1");
    SetDownloadPanelGauge(DownloadPanelGauge::GAU_FILE, 57, "57,90%%");
    SetDownloadPanelGauge(DownloadPanelGauge::GAU_COMPL, 33, "33,33%%");
    for (const char* line : {"Neue Untersuchung - 3 Dateien", "http://127.0.0.1/zuvor/files/s1/CT_small.dcm", "",
                             "http://127.0.0.1/zuvor/files/s1/MR_small.dcm", ""})
        AddDownloadPanelLine(line);
    DOWNPANELFORM->move(100, 100);
    ShowDownloadPanel();
    // The window is mapped and exposed in the X server's own time.
    ASSERT_TRUE(devodirtest::WaitUntilOnScreen());
    const QImage picture = DOWNPANELFORM->grab().toImage();
    ASSERT_FALSE(picture.isNull());
    EXPECT_EQ(picture.size(), QSize(729, 521));
    EXPECT_TRUE(picture.save(QString::fromLocal8Bit(shot)));
    delete DOWNPANELFORM;
    DOWNPANELFORM = nullptr;
}

} // namespace

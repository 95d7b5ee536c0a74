// The transfer monitor on an X server (Xvfb) with a finished, a sending and a
// waiting job, the sending row focused: the window is kept as
// screenshots/move-monitor.png in the build folder for review; without
// xvfb-run the test fails, naming it.

#include "TransferTestSupport.h"

#include "../../skin/test/ProgramSkinSupport.h"
#include "ReviewPictures.h"
#include "WindowsOnScreen.h"

#include <QGuiApplication>
#include <QImage>
#include <QScreen>

#include <cstdlib>
#include <filesystem>
#include <string>

namespace {

constexpr const char* MonitorShotVariable = "DEVODIR_MOVE_MONITOR_SHOT";

class MoveMonitorShotChild : private uitest::ProgramSkin, public transfertest::TransferJobs
{
};

TEST_F(MoveMonitorShotChild, DISABLED_ThreeRowsTheSendingOneFramed)
{
    const char* out = std::getenv(MonitorShotVariable);
    ASSERT_NE(nullptr, out) << "runs as the child of MoveMonitorShot.KeepsAPictureUnderXvfb";
    ASSERT_EQ(QGuiApplication::platformName(), QString("xcb"));
    // The main settings' font size, as the program reads it.
    transfertest::ScopedValue<int32_t> fontSize(DefaultFontSize, 14);
    std::unique_ptr<QVLanguage> saved = std::move(TextTable);
    TextTable = std::make_unique<QVLanguage>("Deutsch", (devodirtest::dataFolder() / "program" / "qvlanguage.dat").string());
    TMoveMonitor shown(nullptr);
    shown.ThreadStarter->SetEnabled(false);
    frmMoveMonitor = &shown;
    form->UpdateMoveMonitorRow("MUSTER^ERIKA|||Serie Nr: 2|||1 von 1 Bildern|||ARCHIV|||Fertig|||1|||");
    form->UpdateMoveMonitorRow("MUSTER^MAX|||Serie Nr: 3|||3 von 10 Bildern|||WORKSTATION|||Senden...|||2|||");
    form->UpdateMoveMonitorRow("BEISPIEL^ANNA|||CT Thorax|||0%|||ARCHIV|||Warten...|||3|||");
    TElTree& tree = *shown.ElTree1;
    tree.SetItemFocused(tree.Items().RootItem(1));
    tree.SetSelected(tree.Items().RootItem(1));
    shown.move(20, 20);
    shown.Show();
    tree.setFocus();
    ASSERT_TRUE(devodirtest::WaitUntilOnScreen());
    QScreen* screen = QGuiApplication::primaryScreen();
    ASSERT_NE(nullptr, screen);
    const QImage shot = screen->grabWindow(0, 20, 20, 944, 563).toImage().convertToFormat(QImage::Format_RGB32);
    ASSERT_TRUE(shot.save(QString::fromLocal8Bit(out), "PNG")) << out;
    shown.Hide();
    frmMoveMonitor = monitor.get();
    TextTable = std::move(saved);
}

TEST(MoveMonitorShot, KeepsAPictureUnderXvfb)
{
    ASSERT_TRUE(devodirtest::SetupXvfb());
    const std::string shot = devodirtest::ReviewPicturePath("move-monitor.png");
    std::filesystem::remove(shot);
    devodirtest::TempFolder work("devodir-shot");
    const std::string log = work.file("xvfb.log");
    const std::string program = std::filesystem::canonical("/proc/self/exe").string();
    const std::string command = "QT_QPA_PLATFORM=xcb " + std::string(MonitorShotVariable) + "='" + shot +
                                "' xvfb-run -a -s '-screen 0 1024x768x24' '" + program +
                                "' --gtest_filter=MoveMonitorShotChild.* " + devodirtest::kRunChildCases + " > '" +
                                log + "' 2>&1";
    ASSERT_EQ(0, std::system(command.c_str())) << devodirtest::readFile(log);
    QImage picture;
    ASSERT_TRUE(picture.load(QString::fromStdString(shot))) << shot;
    ASSERT_EQ(QSize(944, 563), picture.size());
    // The focused row's white frame: a line of white across most of the tree.
    int32_t framedLines = 0;
    for (int32_t y = 40; y < 492; ++y) {
        int32_t white = 0;
        for (int32_t x = 16; x < 921; ++x)
            white += picture.pixelColor(x, y) == QColor(Qt::white) ? 1 : 0;
        framedLines += white > 600 ? 1 : 0;
    }
    EXPECT_EQ(2, framedLines);
}

} // namespace

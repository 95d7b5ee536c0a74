// The secondary capture window with two node rows beside the send status
// window after a failed store, on an X server (Xvfb): kept as
// screenshots/secondary-capture.png in the build folder for review; without
// xvfb-run the test fails, naming it.

#include "TransferTestSupport.h"

#include "../../skin/test/ProgramSkinSupport.h"
#include "ReviewPictures.h"
#include "TSCSendStatus.h"
#include "TSecCapture.h"
#include "WindowsOnScreen.h"

#include <QGuiApplication>
#include <QImage>
#include <QScreen>

#include <cstdlib>
#include <filesystem>
#include <string>

namespace {

constexpr const char* CaptureShotVariable = "DEVODIR_SECONDARY_CAPTURE_SHOT";

class SecondaryCaptureShotChild : public transfertest::TransferJobs
{
};

TEST_F(SecondaryCaptureShotChild, DISABLED_NodeRowsAndAFailedStore)
{
    const char* out = std::getenv(CaptureShotVariable);
    ASSERT_NE(nullptr, out) << "runs as the child of SecondaryCaptureShot.KeepsAPictureUnderXvfb";
    ASSERT_EQ(QGuiApplication::platformName(), QString("xcb"));
    // The skin pictures the program finds beside itself (the fixture's monitor
    // form has read them from the test program's folder already).
    uitest::ProgramSkin skin;
    // The main settings' font size, as the program reads it.
    transfertest::ScopedValue<int32_t> fontSize(DefaultFontSize, 14);
    std::unique_ptr<QVLanguage> saved = std::move(TextTable);
    TextTable =
        std::make_unique<QVLanguage>("Deutsch", (devodirtest::dataFolder() / "program" / "qvlanguage.dat").string());
    {
        TSecCapture capture(nullptr);
        TSCSendStatus status(nullptr);
        const char* rows[][4] = {{"Archiv", "IODSERVER", "127.0.0.2", "104"},
                                 {"Befundstation", "BEFUND", "127.0.0.2", "11112"}};
        for (const auto& r : rows) {
            TElTreeItem* row = capture.ElTree1->Items().AddItem(nullptr);
            row->SetText(r[0]);
            for (int32_t i = 0; i < 3; ++i)
                row->SetColumnText(i, r[i + 1]);
        }
        capture.ElTree1->SetItemFocused(capture.ElTree1->Items().Item(0));
        capture.ElTree1->SetSelected(capture.ElTree1->Items().Item(0));
        status.SetStatusText("Fehler bei der Übertragung!");
        status.SetProgress(0, "0 %%");
        status.SetErrorText("E: Association Rejected:\r\nE:   Result: Rejected Permanent, Source: Service User\r\n"
                            "Exit Code returned: 0x01    (   FAILED   )");
        status.AppendErrorLine("");
        status.SetHeight(TSCSendStatus::FullHeight);
        capture.move(10, 10);
        status.move(660, 10);
        capture.Show();
        status.Show();
        ASSERT_TRUE(devodirtest::WaitUntilOnScreen());
        QScreen* screen = QGuiApplication::primaryScreen();
        ASSERT_NE(nullptr, screen);
        const QImage shot = screen->grabWindow(0, 10, 10, 1152, 597).toImage().convertToFormat(QImage::Format_RGB32);
        ASSERT_TRUE(shot.save(QString::fromLocal8Bit(out), "PNG")) << out;
    }
    TextTable = std::move(saved);
}

TEST(SecondaryCaptureShot, KeepsAPictureUnderXvfb)
{
    ASSERT_TRUE(devodirtest::SetupXvfb());
    const std::string shot = devodirtest::ReviewPicturePath("secondary-capture.png");
    std::filesystem::remove(shot);
    devodirtest::TempFolder work("devodir-shot");
    const std::string log = work.file("xvfb.log");
    const std::string program = std::filesystem::canonical("/proc/self/exe").string();
    const std::string command = "QT_QPA_PLATFORM=xcb " + std::string(CaptureShotVariable) + "='" + shot +
                                "' xvfb-run -a -s '-screen 0 1280x800x24' '" + program +
                                "' --gtest_filter=SecondaryCaptureShotChild.* " + devodirtest::kRunChildCases +
                                " > '" + log + "' 2>&1";
    ASSERT_EQ(0, std::system(command.c_str())) << devodirtest::readFile(log);
    QImage picture;
    ASSERT_TRUE(picture.load(QString::fromStdString(shot))) << shot;
    ASSERT_EQ(QSize(1152, 597), picture.size());
    // The status window's skinned background right of the capture window:
    // its base colour (RGB 28, 55, 55) under the aurora picture, teal.
    const QColor background = picture.pixelColor(660, 390);
    EXPECT_GT(background.green(), background.red() + 15);
    EXPECT_GT(background.blue(), background.red() + 15);
    // The caption's pin cell shows the skin's button picture, not the bare
    // cell colour left where the pictures are missing.
    EXPECT_NE(qRgb(30, 30, 30), picture.pixel(548, 4));
}

} // namespace

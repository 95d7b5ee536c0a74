// The copy window during a conversion (its label and gauge caption) and the
// send dialog's device panel with its labels, on an X server (Xvfb): both are
// kept side by side as screenshots/copy-export.png in the build folder for
// review; without xvfb-run the test fails, naming it.

#include "TransferTestSupport.h"

#include "../../skin/test/ProgramSkinSupport.h"
#include "ReviewPictures.h"
#include "TFileCopy.h"
#include "TNavigationForm.h"
#include "TNewSeriesMove.h"
#include "TzGauge.h"
#include "WinDrives.h"
#include "WindowsOnScreen.h"

#include <QComboBox>
#include <QGuiApplication>
#include <QImage>
#include <QLabel>
#include <QPainter>
#include <QScreen>
#include <QTimer>

#include <cstdlib>
#include <filesystem>
#include <string>

namespace {

constexpr const char* CopyExportShotVariable = "DEVODIR_COPY_EXPORT_SHOT";

class CopyExportShotChild : private uitest::ProgramSkin, public transfertest::TransferJobs
{
protected:
    // The window as the screen shows it; a null picture when the windows
    // did not come on the screen.
    static QImage Grab(QWidget& window)
    {
        const ::testing::AssertionResult shown = devodirtest::WaitUntilOnScreen();
        EXPECT_TRUE(shown);
        if (!shown)
            return QImage();
        QScreen* screen = QGuiApplication::primaryScreen();
        return screen->grabWindow(0, window.x(), window.y(), window.width(), window.height())
            .toImage()
            .convertToFormat(QImage::Format_RGB32);
    }
};

TEST_F(CopyExportShotChild, DISABLED_CopyWindowConvertingAndDevicePanel)
{
    const char* out = std::getenv(CopyExportShotVariable);
    ASSERT_NE(nullptr, out) << "runs as the child of CopyExportShot.KeepsAPictureUnderXvfb";
    ASSERT_EQ(QGuiApplication::platformName(), QString("xcb"));
    devodirtest::TempFolder target("devodir-shot-target");
    // The main settings' font size, as the program reads it.
    transfertest::ScopedValue<int32_t> fontSize(DefaultFontSize, 14);

    // The copy window, caught while it converts the first of two files (no
    // image store here: each conversion fails quickly, the captions run on).
    TFileCopy window(nullptr, form->Context);
    window.targetFolder = target.path() + "/";
    window.outputFormat = 2;
    window.fileList = "/nowhere/IMG0001\n/nowhere/IMG0002\n";
    window.move(20, 20);
    QImage copyShot;
    QTimer sampler;
    QObject::connect(&sampler, &QTimer::timeout, [&] {
        if (copyShot.isNull() && window.isVisible() && !window.GAU_COMPL->Caption().empty()) {
            window.GAU_COMPL->repaint();
            copyShot = Grab(window);
        }
    });
    sampler.start(0);
    window.ShowModal();
    ASSERT_FALSE(copyShot.isNull());

    // The dialog on a USB stick mounted on a temporary folder.
    devodirtest::TempFolder mount("devodir-shot-mount");
    TNavigationForm navigator(nullptr);
    NavigationForm = &navigator;
    navigator.Drives.DriveType = [](const std::string&) { return uint32_t(DRIVE_REMOVABLE); };
    navigator.Drives.VolumeInformation = [](const std::string&, std::string& label, std::string& fs) {
        label = "STICK";
        fs = "vfat";
        return true;
    };
    navigator.Drives.MountPoint = [&](const std::string&) { return mount.path(); };
    navigator.AddDriveTab("sdc1");
    TNewSeriesMove dialog(nullptr, form->Context);
    dialog.move(20, 220);
    // Showing lists the destinations from the navigator.
    dialog.Show();
    dialog.DestSelection->setCurrentIndex(dialog.DestSelection->findText("sdc1: (STICK)"));
    ASSERT_EQ(1, dialog.DestSelection->currentIndex());
    dialog.DestSelectionChange(dialog.DestSelection);
    const QImage dialogShot = Grab(dialog);
    dialog.Hide();
    NavigationForm = nullptr;

    QImage picture(std::max(copyShot.width(), dialogShot.width()), copyShot.height() + 10 + dialogShot.height(),
                   QImage::Format_RGB32);
    picture.fill(Qt::darkGray);
    QPainter painter(&picture);
    painter.drawImage(0, 0, copyShot);
    painter.drawImage(0, copyShot.height() + 10, dialogShot);
    painter.end();
    ASSERT_TRUE(picture.save(QString::fromLocal8Bit(out), "PNG")) << out;
    // Sizes for the parent to check.
    std::printf("copy %dx%d dialog %dx%d\n", copyShot.width(), copyShot.height(), dialogShot.width(),
                dialogShot.height());
}

TEST(CopyExportShot, KeepsAPictureUnderXvfb)
{
    ASSERT_TRUE(devodirtest::SetupXvfb());
    const std::string shot = devodirtest::ReviewPicturePath("copy-export.png");
    std::filesystem::remove(shot);
    devodirtest::TempFolder work("devodir-shot");
    const std::string log = work.file("xvfb.log");
    const std::string program = std::filesystem::canonical("/proc/self/exe").string();
    const std::string command = "QT_QPA_PLATFORM=xcb " + std::string(CopyExportShotVariable) + "='" + shot +
                                "' xvfb-run -a -s '-screen 0 1280x1024x24' '" + program +
                                "' --gtest_filter=CopyExportShotChild.* " + devodirtest::kRunChildCases + " > '" +
                                log + "' 2>&1";
    ASSERT_EQ(0, std::system(command.c_str())) << devodirtest::readFile(log);
    QImage picture;
    ASSERT_TRUE(picture.load(QString::fromStdString(shot))) << shot;
    // The copy window above (594 x 173) and the dialog (988 x 578) below it.
    EXPECT_EQ(QSize(988, 173 + 10 + 578), picture.size());
    // The gauge's bar colour is in the copy window, the skin's white text on
    // the dialog's device panel.
    int gauge = 0;
    for (int y = 0; y < 173; ++y)
        for (int x = 0; x < 594; ++x)
            gauge += picture.pixelColor(x, y) == QColor(75, 147, 167) ? 1 : 0;
    EXPECT_GT(gauge, 100);
}

} // namespace

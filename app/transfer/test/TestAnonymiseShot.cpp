// The anonymise window with three rows on a copy of CT_small, on an X server
// (Xvfb), kept as screenshots/anonymise.png in the build folder for review;
// without xvfb-run the test fails, naming it.

#include "TransferTestSupport.h"

#include "../../skin/test/ProgramSkinSupport.h"
#include "ImagingEntries.h"
#include "ReviewPictures.h"
#include "TDataMan.h"
#include "TNewEnhancedMove.h"
#include "WindowsOnScreen.h"

#include <QGuiApplication>
#include <QImage>
#include <QLineEdit>
#include <QScreen>

#include <cstdlib>
#include <filesystem>
#include <string>

namespace {

// The environment variable that carries the picture's path from the parent test to the child
// process.
constexpr const char* AnonymiseShotVariable = "DEVODIR_ANONYMISE_SHOT";

class AnonymiseShotChild : private uitest::ProgramSkin, public transfertest::TransferJobs
{
};

// Google Test leaves out a DISABLED_ case in an ordinary run; the parent test below starts this
// same program again and selects it by the suite's name.
TEST_F(AnonymiseShotChild, DISABLED_ThreeRowsOnCTSmall)
{
    const char* out = std::getenv(AnonymiseShotVariable);
    ASSERT_NE(nullptr, out) << "runs as the child of AnonymiseShot.KeepsAPictureUnderXvfb";
    ASSERT_EQ(QGuiApplication::platformName(), QString("xcb"));
    // The main settings' font size, as the program reads it.
    transfertest::ScopedValue<int32_t> fontSize(DefaultFontSize, 14);
    devodirtest::TempFolder config("devodir-shot-config");
    devodirtest::ScopedEnv configEnv("KV_CFG_PATH", config.path());
    // Field3 has no default, so its row has to take the value from the copied file.
    devodirtest::writeFile(config.file("RAZUzoruv.ini"),
                           "[AnonymizeTags]\n"
                           "Field1Group=0010\nField1Element=0010\nField1Default=Anonym\nField1Name=Patienten Name\n"
                           "Field2Group=0010\nField2Element=0020\nField2Default=ANON%RANDOM%\nField2Name=Patienten ID\n"
                           "Field3Group=0008\nField3Element=0080\nField3Name=Institution\n");
    // Two folders up from the program, then into bin: build/test/program leads to
    // build/bin/libZirivavV.so.
    const std::filesystem::path library =
        std::filesystem::canonical("/proc/self/exe").parent_path().parent_path() / "bin" / "libZirivavV.so";
    ResolveImagingEntries(form->ImagingEntries, LoadRuntimeLibrary(library.string()), nullptr);
    const std::string folder = work.path() + "/Devodir/Shot/";
    std::filesystem::create_directories(folder);
    std::filesystem::copy_file(devodirtest::pydicomFile("CT_small.dcm"), folder + "CT_small.dcm");

    TDataMan store;
    TNewEnhancedMove window(nullptr, store);
    // A fixed seed gives %RANDOM% in the second row the same digits in each run, so that pictures
    // can be compared.
    window.RandomSource.seed(12);
    window.workFolder = folder;
    window.move(20, 20);
    window.show();
    // The third row shows the file's own institution.
    ASSERT_TRUE(devodirtest::WaitUntilOnScreen([&] { return window.RowValue(3) != nullptr; },
                                               "the window's third row"));
    EXPECT_EQ(QString("JFK IMAGING CENTER"), window.RowValue(3)->text());
    // Grabs the window's rectangle from the root window, which gives what the X server really
    // shows and not a separate rendering of the widgets.
    const QImage shot = QGuiApplication::primaryScreen()
                            ->grabWindow(0, window.x(), window.y(), window.width(), window.height())
                            .toImage()
                            .convertToFormat(QImage::Format_RGB32);
    ASSERT_TRUE(shot.save(QString::fromLocal8Bit(out), "PNG")) << out;
    window.hide();
}

TEST(AnonymiseShot, KeepsAPictureUnderXvfb)
{
    ASSERT_TRUE(devodirtest::SetupXvfb());
    const std::string shot = devodirtest::ReviewPicturePath("anonymise.png");
    // A picture left by an earlier run would otherwise load below even if the child wrote none.
    std::filesystem::remove(shot);
    devodirtest::TempFolder work("devodir-shot");
    const std::string log = work.file("xvfb.log");
    const std::string program = std::filesystem::canonical("/proc/self/exe").string();
    // The child's output and errors go to a log in the temporary folder, which is shown if the
    // command fails.
    const std::string command = "QT_QPA_PLATFORM=xcb " + std::string(AnonymiseShotVariable) + "='" + shot +
                                "' xvfb-run -a -s '-screen 0 1024x768x24' '" + program +
                                "' --gtest_filter=AnonymiseShotChild.* " + devodirtest::kRunChildCases + " > '" + log +
                                "' 2>&1";
    // The exit status is 0 also when the filter matches no case; loading the picture below shows
    // that the child really ran.
    ASSERT_EQ(0, std::system(command.c_str())) << devodirtest::readFile(log);
    QImage picture;
    ASSERT_TRUE(picture.load(QString::fromStdString(shot))) << shot;
    EXPECT_EQ(QSize(750, 490), picture.size());
    // The value edits' colour (TColor 10982219) in three rows.
    int edits = 0;
    // 10982219 is 0xA7934B with blue in the high byte: red 0x4B is 75, green 0x93 is 147, blue
    // 0xA7 is 167. Only columns 450 to 699 are counted.
    for (int y = 0; y < picture.height(); ++y)
        for (int x = 450; x < 700; ++x)
            edits += picture.pixelColor(x, y) == QColor(75, 147, 167) ? 1 : 0;
    // 250 columns by 10 lines for each of three rows, 7500 pixels, leaves room for the text drawn
    // over the colour.
    EXPECT_GT(edits, 3 * 250 * 10);
}

} // namespace

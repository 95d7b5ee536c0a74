// The program as it is installed, in database mode, with the image server
// answering: started on a folder ("PATH:", as scripts/run and
// scripts/run-with-server start it on the demo study), it opens the folder's
// study into the four viewers with the patient's corner text; a second start
// with another folder hands it over and the running program shows that
// study in place of the first. Pictures go to
// <build>/screenshots/realinput/serverstart-*.

#include "DevodirTestSupport.h"
#include "RealInputSupport.h"
#include "ZazTestServer.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

// A namespace of its own: the unity build puts the real-input files together.
namespace serverstartinput
{

using namespace realinput;


// The first line of the log that holds `text`, "" when none does.
std::string LineWith(const std::string& log, const std::string& text)
{
    const size_t at = log.find(text);
    if (at == std::string::npos)
        return {};
    const size_t begin = log.rfind('\n', at);
    const size_t from = begin == std::string::npos ? 0 : begin + 1;
    return log.substr(from, log.find('\n', at) - from);
}

class RealInputServerStart : public DemoProgramTest
{
  protected:
    RealInputServerStart() { zaz.start(); }

    // Database mode, as the installed program has it, on the running server.
    std::string settings() const override
    {
        return "[ViewerSettings]\r\nUseDatabase=1\r\nKVHttpPort=0\r\nIODServer=127.0.0.1\r\nIODControlPort=" +
               std::to_string(zaz.controlPort()) + "\r\nIODDataPort=" + std::to_string(zaz.dataPort()) + "\r\n";
    }

    void waitForShownStudy() override
    {
        ASSERT_TRUE(WaitUntil([&] { return QuadrantMarkerText(grab()) == AllFourDemoSeries; }, WaitSeconds))
            << QuadrantMarkerText(grab()) << logTail();
    }

    zaztest::ZazTestServer zaz;
    devodirtest::TempFolder handed{"devodir-serverstart"};
};

TEST_F(RealInputServerStart, TheFolderOfTheStartOpensWithItsCornerTextWhileTheServerAnswers)
{
    // The server was asked: the run is in database mode with it.
    EXPECT_NE(zaz.command("clients").find(":paired"), std::string::npos) << logTail();
    const std::string log = run->log();
    const std::string imported = LineWith(log, "Import of " + run->workFile("study") + ": ");
    // Opened as the viewers showed nothing, not only listed.
    EXPECT_NE(imported.find(" opened\t"), std::string::npos) << imported << logTail();
    EXPECT_EQ(log.find("the viewers keep their study"), std::string::npos) << logTail();
    QImage screen;
    EXPECT_TRUE(WaitUntil([&] { return CornerTextLines(screen = grab()) >= 3; }, WaitSeconds))
        << "the first tile shows " << CornerTextLines(screen) << " lines of corner text";
    SavePicture(screen, NameInRun("serverstart-first"));
}

TEST_F(RealInputServerStart, ASecondStartWithAFolderShowsItsStudyInPlaceOfTheFirst)
{
    // Another patient's CT volume: a bright disc, none of the demo's markers.
    const std::string folder = handed.path() + "/second";
    std::filesystem::create_directories(folder);
    std::string error;
    ASSERT_TRUE(WriteDiscVolume(folder, error)) << error;

    const QRect firstImage(0, 0, 600, ScreenHeight / 2);
    const QImage before = stillScreen();
    EXPECT_NE(run->startAgain(*display, {"PATH:" + folder}), -1) << "the second start did not end" << logTail();
    ASSERT_TRUE(run->waitForLog("Import of " + folder + ": ", 60)) << logTail();
    EXPECT_NE(run->log().find("opened in place of the study shown"), std::string::npos) << logTail();
    QImage screen;
    EXPECT_TRUE(WaitUntil(
        [&] {
            screen = grab();
            return DifferentPixels(before, screen, firstImage) > firstImage.width() * firstImage.height() / 4 &&
                   LitPixels(screen, firstImage) > firstImage.width() * firstImage.height() / 10 &&
                   CornerTextLines(screen) >= 3;
        },
        30))
        << "the first viewport does not show the volume with its corner text: "
        << DifferentPixels(before, screen, firstImage) << " pixels changed, " << LitPixels(screen, firstImage)
        << " lit, " << CornerTextLines(screen) << " lines of corner text" << logTail();
    SavePicture(screen, NameInRun("serverstart-handed-over"));
    EXPECT_TRUE(run->logLinesAt("ERROR").empty()) << logTail();
}

} // namespace serverstartinput

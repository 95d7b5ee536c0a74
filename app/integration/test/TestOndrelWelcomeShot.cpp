// Screenshots of the cloud upload window for the developers to look at:
// <build>/screenshots/cloud-upload-<page>.png of the offer, the e-mail page
// with a filled and an empty field, the progress at 62 % and the paused page with a
// failure's text.

#include "TOndrelWelcomeForm.h"

#include "CloudCalls.h"
#include "DevodirTestSupport.h"
#include "OndrelApi.h"
#include "OndrelSettings.h"
#include "OndrelState.h"
#include "SettingsGlobals.h"
#include "TElEdit.h"
#include "TestApplication.h"
#include "WindowsOnScreen.h"

#include <QApplication>
#include <QImage>

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>

namespace {

const int32_t OndrelShotPages[] = {1, 2, 3, 5};

TEST(OndrelWelcomeWindow, ScreenshotsOfFourPages)
{
    ASSERT_TRUE(devodirtest::SetupXvfb());
    const std::filesystem::path program = std::filesystem::canonical("/proc/self/exe");
    const std::filesystem::path folder = program.parent_path().parent_path() / "screenshots";
    std::filesystem::create_directories(folder);
    for (int32_t page : OndrelShotPages)
        std::filesystem::remove(folder / ("cloud-upload-" + std::to_string(page) + ".png"));
    devodirtest::TempFolder work("ondrel-welcome-shot");
    const std::string log = work.file("xvfb.log");
    const std::string command = "QT_QPA_PLATFORM=xcb TMPDIR='" + work.path() + "' KV_CFG_PATH='" + work.path() +
                                "' DEVODIR_ONDREL_SHOT_FOLDER='" + folder.string() +
                                "' xvfb-run -a -s '-screen 0 1024x768x24' '" + program.string() +
                                "' --gtest_filter=OndrelWelcomeWindow.DISABLED_ScreenshotChild " +
                                devodirtest::kRunChildCases + " > '" + log + "' 2>&1";
    EXPECT_EQ(std::system(command.c_str()), 0) << devodirtest::readFile(log);
    for (int32_t page : OndrelShotPages)
        EXPECT_TRUE(std::filesystem::exists(folder / ("cloud-upload-" + std::to_string(page) + ".png")))
            << devodirtest::readFile(log);
}

TEST(OndrelWelcomeWindow, DISABLED_ScreenshotChild)
{
    const char* folder = std::getenv("DEVODIR_ONDREL_SHOT_FOLDER");
    ASSERT_NE(folder, nullptr);
    integrationtest::application();
    // The settings loader's default text size, as the program has it.
    DefaultFontSize = 10;
    auto api = std::make_unique<OndrelApi>();
    OndrelWelcomeApiCall = [&]() -> OndrelApi& { return *api; };
    OndrelSettings.BullIntro = "Ihre Aufnahmen immer dabei";
    OndrelSettings.BullMessage1 = "Laden Sie Ihre Untersuchungen in Ihr persönliches Konto.";
    OndrelSettings.BullMessage2 = "Sehen Sie sie auf jedem Gerät an.";
    OndrelSettings.BullMessage3 = "Kostenlos und sicher.";
    SaveOndrelAccount("anna@beispiel.de", "K7Q2M9XA");

    const auto save = [&](int32_t page) {
        // On the X server the window is mapped and exposed in the server's
        // own time: the picture is taken once it is on the screen.
        ASSERT_TRUE(devodirtest::WaitUntilOnScreen([&] { return OndrelWelcomeForm->CurrentPage() == page; },
                                                   "page " + std::to_string(page) + " shown"));
        const QImage picture = OndrelWelcomeForm->grab().toImage();
        ASSERT_FALSE(picture.isNull());
        EXPECT_EQ(picture.size(), QSize(620, 506));
        const std::string file = std::string(folder) + "/cloud-upload-" + std::to_string(page) + ".png";
        EXPECT_TRUE(picture.save(QString::fromStdString(file)));
    };
    ShowOndrelOffer(false);
    save(1);
    // The stored address fills the fields; an emptied one shows its picture.
    OndrelWelcomeForm->btnOndrelClick();
    OndrelWelcomeForm->edMail2->clear();
    save(2);
    ShowOndrelProgress(true, false);
    ShowOndrelProgressValue(62);
    save(3);
    ShowOndrelError("Speicher voll");
    save(5);
    delete OndrelWelcomeForm.data();
    OndrelWelcomeApiCall = []() -> OndrelApi& { return *GetOndrelApi(); };
    api.reset();
}

} // namespace

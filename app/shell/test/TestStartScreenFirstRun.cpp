#include "StartScreen.h"
#include "TestSettingsSupport.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

namespace {

const std::vector<std::string> CopiedNames{"zuvor.ini",      "overlay.ini",        "vorlagen.ini",
                                           "IODOverlay.ini", "IODHL7Template.ini", "RAZUzoruv.ini"};

class StartScreenFirstRun : public testing::Test
{
protected:
    void SetUp() override
    {
        EnsureSettingsTestApplication();
        screen = std::make_unique<TStartScreen>();
        // Making the screen ran the one-time upkeep of the naming service,
        // whose markers started a zuvor.ini of their own: the folder is
        // emptied again for the copies.
        std::filesystem::remove(std::string(config.file("zuvor.ini")));
        ASSERT_TRUE(std::filesystem::is_empty(config.path()));
        screen->ProgramFolder = program.path();
        for (const std::string& name : CopiedNames)
            writeFile(program.file(name), "; delivered " + name + "\r\n");
        writeFile(program.file("IODReportedHL7Template.ini"), "; delivered\r\n");
    }

    SettingsTempFolder config;
    SettingsTempFolder program;
    ScopedConfigFolder configFolder{config.path()};
    std::unique_ptr<TStartScreen> screen;
};

TEST_F(StartScreenFirstRun, AnEmptyConfigurationFolderReceivesTheSixFiles)
{
    screen->CopyDefaultSettingsFiles();
    for (const std::string& name : CopiedNames)
        EXPECT_EQ(readFile(config.file(name)), "; delivered " + name + "\r\n") << name;
    EXPECT_FALSE(std::filesystem::exists(std::string(config.file("IODReportedHL7Template.ini"))));
}

TEST_F(StartScreenFirstRun, AFileAlreadyThereIsNeverReplaced)
{
    writeFile(config.file("zuvor.ini"), "[ViewerSettings]\r\nVPstart=4\r\n");
    screen->CopyDefaultSettingsFiles();
    writeFile(config.file("overlay.ini"), "mine");
    screen->CopyDefaultSettingsFiles();
    EXPECT_EQ(readFile(config.file("zuvor.ini")), "[ViewerSettings]\r\nVPstart=4\r\n");
    EXPECT_EQ(readFile(config.file("overlay.ini")), "mine");
    EXPECT_EQ(readFile(config.file("RAZUzoruv.ini")), "; delivered RAZUzoruv.ini\r\n");
}

TEST_F(StartScreenFirstRun, AMissingDeliveredFileIsSkipped)
{
    std::filesystem::remove(std::string(program.file("vorlagen.ini")));
    screen->CopyDefaultSettingsFiles();
    EXPECT_FALSE(std::filesystem::exists(std::string(config.file("vorlagen.ini"))));
    EXPECT_TRUE(std::filesystem::exists(std::string(config.file("IODOverlay.ini"))));
}

TEST_F(StartScreenFirstRun, TheProgramFolderIsTheExecutablesByDefault)
{
    TStartScreen other;
    EXPECT_EQ(other.ProgramFolder, std::filesystem::canonical("/proc/self/exe").parent_path().string() + "/");
    EXPECT_FALSE(other.Visible());
}

} // namespace

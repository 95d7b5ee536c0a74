// The files the program makes in the configuration folder that can hold a
// secret (the proxy password, the cloud activation code, the image key) are
// readable by the user alone, however they come about; a file the user made
// keeps the mode the user gave it.

#include "CloudCalls.h"
#include "OndrelState.h"
#include "ProfileFile.h"
#include "StartScreen.h"
#include "TIniFile.h"
#include "TRegistry.h"
#include "TestSettingsSupport.h"

#include <QDateTime>

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <filesystem>
#include <functional>
#include <memory>
#include <string>

namespace {

constexpr mode_t OwnerOnly = 0600;
constexpr mode_t Shared = 0644;

mode_t secretFileMode(const std::string& path)
{
    struct stat info {};
    if (::stat(path.c_str(), &info) != 0)
        return 0;
    return info.st_mode & 07777;
}

// The usual umask of a desktop session: new files are readable by everyone.
class UsualUmask
{
public:
    UsualUmask() : m_previous(::umask(022)) {}
    ~UsualUmask() { ::umask(m_previous); }
    UsualUmask(const UsualUmask&) = delete;
    UsualUmask& operator=(const UsualUmask&) = delete;

private:
    mode_t m_previous;
};

class SecretFileModes : public testing::Test
{
public:
    void SetUp() override { EnsureSettingsTestApplication(); }

    std::string configFile(const std::string& name) const { return std::string(config.file(name)); }

    UsualUmask umask;
    SettingsTempFolder config;
    SettingsTempFolder program;
    ScopedConfigFolder configFolder{config.path()};
};

struct Maker {
    const char* What;
    const char* File;
    std::function<void(SecretFileModes&)> Make;
};

TEST_F(SecretFileModes, EveryFileThatCanHoldASecretIsMadeForTheUserAlone)
{
    const Maker makers[] = {
        // The start screen's naming-service upkeep writes its markers first.
        {"start of the program", "zuvor.ini", [](SecretFileModes&) { TStartScreen screen; }},
        {"first-run copy", "zuvor.ini",
         [](SecretFileModes& t) {
             const std::string delivered = std::string(t.program.file("zuvor.ini"));
             writeFile(delivered, "[ViewerSettings]\r\n");
             ::chmod(delivered.c_str(), Shared);
             TStartScreen screen;
             std::filesystem::remove(t.configFile("zuvor.ini"));
             screen.ProgramFolder = t.program.path();
             screen.CopyDefaultSettingsFiles();
         }},
        {"cloud account with its activation code", "zuvor.ini",
         [](SecretFileModes&) { SaveOndrelAccount("arzt@example.de", "PUK-1234"); }},
        {"proxy password in the settings", "zuvor.ini",
         [](SecretFileModes& t) {
             TIniFileBatch batch(t.configFile("zuvor.ini"));
             batch.WriteString("Webportal", "UseProxyPass", "geheim");
             batch.Commit();
         }},
        {"proxy password of the internet settings", "registry.ini",
         [](SecretFileModes&) {
             TRegistry registry;
             registry.SetRootKey(HKEY_CURRENT_USER);
             ASSERT_TRUE(registry.OpenKey("SOFTWARE\\MICROSOFT\\WINDOWS\\CURRENTVERSION\\INTERNET SETTINGS", true));
             registry.WriteString("PROXYPASS", "geheim");
         }},
        {"cloud settings", "OndrelCfg.ini",
         [](SecretFileModes& t) { TIniFile(t.configFile("OndrelCfg.ini")).WriteString("Ondrel", "Pass", "geheim"); }},
        {"activation document", "Ondrel_arzt@example.de.pdf",
         [](SecretFileModes& t) {
             WriteOndrelDocument(t.config.path(), "arzt@example.de", "PUK-1234", QDateTime::currentDateTime());
         }},
    };
    for (const Maker& maker : makers) {
        SCOPED_TRACE(maker.What);
        std::filesystem::remove(configFile(maker.File));
        maker.Make(*this);
        ASSERT_TRUE(std::filesystem::exists(configFile(maker.File)));
        EXPECT_EQ(secretFileMode(configFile(maker.File)), OwnerOnly);
    }
}

TEST_F(SecretFileModes, AFileTheUserMadeKeepsItsModeAndOthersAreMadeAsBefore)
{
    writeFile(configFile("zuvor.ini"), "[ViewerSettings]\r\n");
    ::chmod(configFile("zuvor.ini").c_str(), Shared);
    SaveOndrelAccount("arzt@example.de", "PUK-1234");
    EXPECT_EQ(secretFileMode(configFile("zuvor.ini")), Shared);

    // Files without secrets follow the umask as they always did.
    TIniFile(configFile("vwFavoriten.ini")).WriteString("Favoriten", "1", "CT");
    EXPECT_EQ(secretFileMode(configFile("vwFavoriten.ini")), Shared);
}

TEST(SecretHoldingFiles, AreKnownByTheirName)
{
    EXPECT_TRUE(HoldsSecrets("/home/arzt/zuvor.ini"));
    EXPECT_TRUE(HoldsSecrets("Zuvor.INI"));
    EXPECT_TRUE(HoldsSecrets("/cfg/registry.ini"));
    EXPECT_FALSE(HoldsSecrets("/cfg/zuvor.ini.bak"));
    EXPECT_FALSE(HoldsSecrets("/zuvor.ini/overlay.ini"));
}

} // namespace

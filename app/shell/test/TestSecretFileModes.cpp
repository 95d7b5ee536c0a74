// The files the program makes in the configuration folder that can hold a
// secret (the proxy password, the cloud activation code, the image key) are
// readable by the user alone, however they come about; a file the user made
// keeps the mode the user gave it.

#include "CloudCalls.h"
#include "FileDescriptor.h"
#include "OndrelState.h"
#include "ProfileFile.h"
#include "StartScreen.h"
#include "TIniFile.h"
#include "TRegistry.h"
#include "TestSettingsSupport.h"

#include <QDateTime>

#include <gtest/gtest.h>

#include <sys/inotify.h>
#include <sys/stat.h>

#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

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

// The names of the files in a folder whose mode changed after they were made
// (an inotify watch; a write of the same file adds nothing).
class ModeChanges
{
public:
    explicit ModeChanges(const std::string& folder) : m_fd(::inotify_init1(IN_NONBLOCK | IN_CLOEXEC))
    {
        if (m_fd.valid())
            m_watch = ::inotify_add_watch(m_fd.get(), folder.c_str(), IN_ATTRIB | IN_CREATE);
    }
    bool watching() const { return m_watch >= 0; }

    // What came since the watch began (the events wait in the queue).
    std::vector<std::string> names(std::vector<std::string>& created)
    {
        std::vector<std::string> changed;
        alignas(inotify_event) char buffer[16384];
        for (;;) {
            const ssize_t n = ::read(m_fd.get(), buffer, sizeof buffer);
            if (n <= 0)
                break;
            for (ssize_t at = 0; at < n;) {
                const auto* event = reinterpret_cast<const inotify_event*>(buffer + at);
                const std::string name = event->len > 0 ? event->name : "";
                (event->mask & IN_CREATE ? created : changed).push_back(name);
                at += static_cast<ssize_t>(sizeof(inotify_event) + event->len);
            }
        }
        return changed;
    }

private:
    FileDescriptor m_fd;
    int m_watch = -1;
};

// The file that replaces zuvor.ini when the start stores the monitors is
// made with its final mode: it is never readable by others between its
// creation and a change of mode.
TEST_F(SecretFileModes, TheReplacementOfTheMainSettingsIsMadeForTheUserAlone)
{
    TStartScreen screen;
    ASSERT_EQ(secretFileMode(configFile("zuvor.ini")), OwnerOnly);
    ModeChanges watch(config.path());
    ASSERT_TRUE(watch.watching());
    screen.SaveMonitorSettings();
    std::vector<std::string> created;
    const std::vector<std::string> changed = watch.names(created);
    bool replaced = false;
    for (const std::string& name : created)
        replaced = replaced || name.rfind(".zuvor.ini.", 0) == 0;
    ASSERT_TRUE(replaced) << "the monitors were not stored in zuvor.ini";
    for (const std::string& name : changed)
        EXPECT_NE(name.rfind(".zuvor.ini.", 0), 0u) << "the mode of " << name << " was changed after it was made";
    EXPECT_EQ(secretFileMode(configFile("zuvor.ini")), OwnerOnly);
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

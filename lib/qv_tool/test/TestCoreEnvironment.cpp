#include "DevodirTestSupport.h"
#include "QVAppVersion.h"
#include "QVEnvironment.h"

#include <gtest/gtest.h>

#include <filesystem>

using devodirtest::ScopedEnv;
namespace fs = std::filesystem;

namespace {

using Env = std::optional<std::string>;

struct ConfigCase
{
    const char* name;
    Env cfgPath;
    Env home;
    std::string expected;
};

class CoreConfigDir : public ::testing::TestWithParam<ConfigCase>
{
};

TEST_P(CoreConfigDir, TakesTheFirstSetVariable)
{
    const ConfigCase& c = GetParam();
    ScopedEnv cfg("KV_CFG_PATH", c.cfgPath);
    ScopedEnv home("HOME", c.home);
    EXPECT_EQ(GetConfigDir(), c.expected);
}

INSTANTIATE_TEST_SUITE_P(
    Precedence, CoreConfigDir,
    ::testing::Values(ConfigCase{"CfgPathWins", Env("/srv/cfg"), Env("/home/u"), "/srv/cfg/"},
                      ConfigCase{"EmptyCfgPathFallsBack", Env(""), Env("/home/u"), "/home/u/"},
                      ConfigCase{"HomeWhenNoCfgPath", std::nullopt, Env("/home/u"), "/home/u/"},
                      ConfigCase{"WindowsFolderLast", std::nullopt, std::nullopt, "/etc/"},
                      ConfigCase{"DosUmlautFolded", std::nullopt, Env("/home/M\x81ller"), "/home/Müller/"},
                      ConfigCase{"Utf8Unchanged", Env("/home/Ärzte"), std::nullopt, "/home/Ärzte/"}),
    [](const ::testing::TestParamInfo<ConfigCase>& info) { return std::string(info.param.name); });

TEST(CoreEnvironment, VariablesTooLongOrUnsetReadEmpty)
{
    {
        ScopedEnv v("DEVODIR_CORE_TEST_VAR", std::string(1023, 'a'));
        EXPECT_EQ(GetEnvVariable("DEVODIR_CORE_TEST_VAR").size(), 1023u);
    }
    {
        ScopedEnv v("DEVODIR_CORE_TEST_VAR", std::string(1024, 'a'));
        EXPECT_EQ(GetEnvVariable("DEVODIR_CORE_TEST_VAR"), "");
    }
    ScopedEnv v("DEVODIR_CORE_TEST_VAR", std::nullopt);
    EXPECT_EQ(GetEnvVariable("DEVODIR_CORE_TEST_VAR"), "");
}

TEST(CoreEnvironment, WindowsNamesReadTheirLinuxCounterparts)
{
    {
        ScopedEnv tmp("TMPDIR", std::string("/var/tmp/x/"));
        EXPECT_EQ(GetEnvVariable("TEMP"), "/var/tmp/x");
        EXPECT_EQ(GetTempDir(), "/var/tmp/x");
        EXPECT_EQ(GetDownloadDir(), "/var/tmp/x/Devodir/Download/");
        EXPECT_EQ(GetUpdateDir(), "/var/tmp/x/Devodir/Update/");
    }
    {
        ScopedEnv tmp("TMPDIR", std::nullopt);
        EXPECT_EQ(GetEnvVariable("TEMP"), "/tmp");
        EXPECT_EQ(GetDownloadDir(), "/tmp/Devodir/Download/");
    }
    ScopedEnv home("HOME", std::string("/home/someone"));
    EXPECT_EQ(GetEnvVariable("USERPROFILE"), "/home/someone");
    EXPECT_EQ(GetEnvVariable("WINDIR"), "/etc");
    EXPECT_EQ(GetWindowsDir(), "/etc");
}

TEST(CoreEnvironment, ExeDirIsTheRunningProgramsFolder)
{
    const TQVString dir = GetExeDir();
    ASSERT_FALSE(dir.empty());
    EXPECT_EQ(dir.front(), '/');
    EXPECT_EQ(dir.back(), '/');
    EXPECT_TRUE(fs::exists(std::string(dir) + program_invocation_short_name));
}

struct UmlautCase
{
    std::string in;
    std::string out;
};

class CoreUmlauts : public ::testing::TestWithParam<UmlautCase>
{
};

TEST_P(CoreUmlauts, FoldsOnlyTextThatIsNotUtf8)
{
    EXPECT_EQ(OemToAnsiUmlauts(GetParam().in), GetParam().out);
}

INSTANTIATE_TEST_SUITE_P(
    Table, CoreUmlauts,
    ::testing::Values(UmlautCase{"plain/ascii", "plain/ascii"},
                      UmlautCase{"\x84\x94\x81\x99\x8E\x9A\xE1", "äöüÖÄÜß"},
                      UmlautCase{"\xE4\xF6\xFC\xD6\xC4\xDC\xDF", "äöüÖÄÜß"},
                      UmlautCase{"M\x81ller \xE9", "Müller é"},
                      // Valid UTF-8 whose bytes include 0x84, 0x81, 0x94: unchanged.
                      UmlautCase{"/home/Ärzte/Á/Ô", "/home/Ärzte/Á/Ô"},
                      UmlautCase{"", ""}));

TEST(CoreEnvironment, CopyTextIsTheSameText)
{
    EXPECT_EQ(CopyText("a\tb ü"), "a\tb ü");
}

// ------------------------------------------------------------ version record

TEST(CoreAppVersion, KeysValuesAndOutOfRange)
{
    QVAppVersion version("/opt/devodir/devodir");
    EXPECT_EQ(version.getFileName(), "/opt/devodir/devodir");
    const char* keys[] = {"Comments",       "CompanyName",    "FileDescription", "FileVersion",
                          "InternalName",   "LegalCopyright", "LegalTrademarks", "OriginalFilename",
                          "ProductName",    "ProductVersion", "PrivateBuild",    "SpecialBuild"};
    for (int i = 0; i < 12; ++i) {
        const auto info = static_cast<QVAppVersion::EQVAppVersionInfo>(i);
        EXPECT_EQ(QVAppVersion::getKeyName(info), keys[i]);
        EXPECT_EQ(version.getInfo(info), "");
        if (info != QVAppVersion::LegalTrademarks)
            version.setInfo(info, TQVString("v") + keys[i]);
    }
    EXPECT_EQ(version.getInfo(QVAppVersion::FileVersion), "vFileVersion");
    EXPECT_EQ(version.getInfo(QVAppVersion::LegalTrademarks), "");
    const auto outside = static_cast<QVAppVersion::EQVAppVersionInfo>(12);
    version.setInfo(outside, "x");
    EXPECT_EQ(version.getInfo(outside), "");
    EXPECT_EQ(QVAppVersion::getKeyName(outside), "Unknown");
    EXPECT_EQ(QVAppVersion::getKeyName(static_cast<QVAppVersion::EQVAppVersionInfo>(-1)), "Unknown");
    const QVAppVersion copy(version);
    EXPECT_EQ(copy.getInfo(QVAppVersion::SpecialBuild), "vSpecialBuild");
    EXPECT_EQ(copy.getFileName(), version.getFileName());
    EXPECT_EQ(QVAppVersion().getFileName(), "");
}

} // namespace

/*
 * Checks where the program looks for its folders and how it reads text that may come from DOS or
 * Windows. The tests put environment variables into known states through ScopedEnv objects, where
 * nullopt stands for unset, then ask the lookup functions and compare whole strings. The private
 * temporary folder is tested against real folders, links and files made just before the call, and
 * its owner and mode are read back from the file system. Umlaut folding, text copying and the
 * version record are checked by value alone.
 */
#include "DevodirTestSupport.h"
#include "QVAppVersion.h"
#include "QVEnvironment.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>

#include <sys/stat.h>
#include <unistd.h>

using devodirtest::ScopedEnv;
namespace fs = std::filesystem;

namespace {

using Env = std::optional<std::string>;

// One row of the precedence table. An unset variable (nullopt) and an empty one are different
// inputs, though both make the lookup go on to the next source.
struct ConfigCase
{
    // Becomes the last part of the test's name, so it must be unique in the table and hold only
    // letters, digits or underscores.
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
    // Both variables are put into a known state for each row, even when the row wants them unset;
    // otherwise the values of the machine running the test could decide the result.
    ScopedEnv cfg("KV_CFG_PATH", c.cfgPath);
    ScopedEnv home("HOME", c.home);
    EXPECT_EQ(GetConfigDir(), c.expected);
}

// The order is KV_CFG_PATH, HOME, then /etc, and the result ends in a slash. An empty KV_CFG_PATH
// with HOME=/home/u therefore gives /home/u/. In "M\x81ller" the hex escape ends at the l; a
// following letter from a to f would be swallowed by it and need a split literal.
INSTANTIATE_TEST_SUITE_P(
    Precedence, CoreConfigDir,
    ::testing::Values(ConfigCase{"CfgPathWins", Env("/srv/cfg"), Env("/home/u"), "/srv/cfg/"},
                      ConfigCase{"EmptyCfgPathFallsBack", Env(""), Env("/home/u"), "/home/u/"},
                      ConfigCase{"HomeWhenNoCfgPath", std::nullopt, Env("/home/u"), "/home/u/"},
                      ConfigCase{"WindowsFolderLast", std::nullopt, std::nullopt, "/etc/"},
                      ConfigCase{"DosUmlautFolded", std::nullopt, Env("/home/M\x81ller"), "/home/Müller/"},
                      ConfigCase{"Utf8Unchanged", Env("/home/Ärzte"), std::nullopt, "/home/Ärzte/"}),
    [](const ::testing::TestParamInfo<ConfigCase>& info) { return std::string(info.param.name); });

// A value that is too long reads as if it were unset. It is not cut to the limit, so a caller
// never gets half a path.
TEST(CoreEnvironment, VariablesTooLongOrUnsetReadEmpty)
{
    {
        // 1023 characters are the longest value that is returned whole.
        ScopedEnv v("DEVODIR_CORE_TEST_VAR", std::string(1023, 'a'));
        EXPECT_EQ(GetEnvVariable("DEVODIR_CORE_TEST_VAR").size(), 1023u);
    }
    {
        // One character more and the result is empty.
        ScopedEnv v("DEVODIR_CORE_TEST_VAR", std::string(1024, 'a'));
        EXPECT_EQ(GetEnvVariable("DEVODIR_CORE_TEST_VAR"), "");
    }
    ScopedEnv v("DEVODIR_CORE_TEST_VAR", std::nullopt);
    EXPECT_EQ(GetEnvVariable("DEVODIR_CORE_TEST_VAR"), "");
}

// Callers go on asking for the Windows names: TEMP is answered from TMPDIR, USERPROFILE from HOME,
// and WINDIR is the fixed folder /etc.
TEST(CoreEnvironment, WindowsNamesReadTheirLinuxCounterparts)
{
    {
        // The slash at the end is part of the test: it has to be dropped, or the folders built on
        // this value would hold a double slash.
        ScopedEnv tmp("TMPDIR", std::string("/var/tmp/x/"));
        EXPECT_EQ(GetEnvVariable("TEMP"), "/var/tmp/x");
        EXPECT_EQ(GetTempDir(), "/var/tmp/x");
        EXPECT_EQ(GetDownloadDir(), "/var/tmp/x/Devodir/Download/");
        EXPECT_EQ(GetUpdateDir(), "/var/tmp/x/Devodir/Update/");
    }
    {
        // Unset, TEMP is the user's own folder, as a Windows TEMP is: never
        // a "/tmp/Devodir" the first user of the machine makes for all.
        ScopedEnv tmp("TMPDIR", std::nullopt);
        // The user's number in the name keeps the folders of two users of one machine apart.
        const std::string own = "/tmp/Devodir-" + std::to_string(::geteuid());
        EXPECT_EQ(GetEnvVariable("TEMP"), own);
        EXPECT_EQ(GetDownloadDir(), own + "/Devodir/Download/");
        struct stat st {};
        // The lookups above also have to make the folder, not just name it. lstat does not follow
        // a link, so a symbolic link under the name would fail the folder check below.
        ASSERT_EQ(::lstat(own.c_str(), &st), 0);
        EXPECT_TRUE(S_ISDIR(st.st_mode));
        EXPECT_EQ(st.st_uid, ::geteuid());
        // The mask leaves out the file type, which st_mode holds as well.
        EXPECT_EQ(st.st_mode & 0777, 0700u);
    }
    ScopedEnv home("HOME", std::string("/home/someone"));
    EXPECT_EQ(GetEnvVariable("USERPROFILE"), "/home/someone");
    EXPECT_EQ(GetEnvVariable("WINDIR"), "/etc");
    EXPECT_EQ(GetWindowsDir(), "/etc");
}

// What the default temporary folder becomes for what lies under its name:
// only a private folder of this user is taken; a name someone else holds
// gives way to the session's runtime folder.
struct PrivateTempCase
{
    const char* name;
    // Puts something under the folder's name before the choice is made; null leaves the name free.
    // The second argument is a separate folder that a link can point to.
    std::function<void(const std::string& folder, const std::string& elsewhere)> prepare;
    bool taken;            // the folder under the name is used
    bool needsRoot = false; // giving a folder to another user
};

class CorePrivateTemp : public ::testing::TestWithParam<PrivateTempCase>
{
};

TEST_P(CorePrivateTemp, TakesOnlyAPrivateFolderOfThisUser)
{
    const PrivateTempCase& c = GetParam();
    // chown to another user works only for root, so an ordinary run reports this row as skipped,
    // not as passed.
    if (c.needsRoot && ::geteuid() != 0)
        GTEST_SKIP() << "giving a folder to another user needs root";
    // The parent plays the part of /tmp. Using a fresh one for each row keeps the user's real
    // temporary folder out of the test.
    devodirtest::TempFolder parent;
    devodirtest::TempFolder elsewhere;
    devodirtest::TempFolder runtime;
    ::chmod(runtime.path().c_str(), 0700);
    // The fallback must be a known folder, since the refused rows expect exactly this path. It was
    // narrowed to 0700 above so that it passes the same privacy check as a folder that was taken.
    ScopedEnv xdg("XDG_RUNTIME_DIR", runtime.path());
    // Has to match the name that PrivateTempDirIn builds, or prepare would put its obstacle where
    // nobody looks. For user 1000 it is <parent>/Devodir-1000.
    const std::string folder = parent.path() + "/Devodir-" + std::to_string(::geteuid());
    if (c.prepare)
        c.prepare(folder, elsewhere.path());
    const TQVString chosen = PrivateTempDirIn(parent.path());
    EXPECT_EQ(chosen, c.taken ? folder : runtime.path());
    struct stat st {};
    // The checks from here on hold for both outcomes: whichever folder was chosen must be a real
    // one, owned by this user and closed to group and others.
    ASSERT_EQ(::lstat(chosen.c_str(), &st), 0);
    EXPECT_TRUE(S_ISDIR(st.st_mode));
    EXPECT_EQ(st.st_uid, ::geteuid());
    EXPECT_EQ(st.st_mode & 077, 0u) << "others can enter " << chosen;
    // A folder someone else holds is left as it was.
    struct stat other {};
    // A link or a plain file under the name is no folder for lstat, so among the refused rows only
    // the one with another user's folder gets into this branch.
    if (!c.taken && ::lstat(folder.c_str(), &other) == 0 && S_ISDIR(other.st_mode)) {
        // The refusal must not have taken the folder over by changing its owner.
        EXPECT_NE(other.st_uid, ::geteuid());
    }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, CorePrivateTemp,
    ::testing::Values(
        PrivateTempCase{"MadeWhenMissing", nullptr, true},
        PrivateTempCase{"OwnFolderOpenToOthersNarrowed",
                        [](const std::string& folder, const std::string&) {
                            // The mode is set in a second step because the umask trims what
                            // create_directory asks for, while chmod sets the bits as given.
                            fs::create_directory(folder);
                            ::chmod(folder.c_str(), 0777);
                        },
                        true},
        PrivateTempCase{"LinkElsewhereRefused",
                        [](const std::string& folder, const std::string& elsewhere) {
                            // The target is a folder this test made itself, so the refusal must
                            // come from the link and not from what it points to.
                            fs::create_directory_symlink(elsewhere, folder);
                        },
                        false},
        PrivateTempCase{"FileRefused",
                        [](const std::string& folder, const std::string&) {
                            devodirtest::writeFile(folder, "x");
                        },
                        false},
        PrivateTempCase{"AnotherUsersFolderRefused",
                        [](const std::string& folder, const std::string&) {
                            fs::create_directory(folder);
                            ::chmod(folder.c_str(), 0777);
                            // A failed ASSERT here leaves only this lambda; the test body goes on
                            // after prepare. ASSERT macros also need a function that returns void,
                            // as this one does.
                            ASSERT_EQ(::chown(folder.c_str(), 65534, 65534), 0);
                        },
                        false, true}),
    [](const ::testing::TestParamInfo<PrivateTempCase>& info) { return std::string(info.param.name); });

// The folder comes back absolute and with its closing slash, so a file name can be appended
// directly.
TEST(CoreEnvironment, ExeDirIsTheRunningProgramsFolder)
{
    const TQVString dir = GetExeDir();
    // Stops the test here, because front and back on an empty string are undefined.
    ASSERT_FALSE(dir.empty());
    EXPECT_EQ(dir.front(), '/');
    EXPECT_EQ(dir.back(), '/');
    // glibc's program_invocation_short_name is the program's name without its folders, so the
    // joined path must lead to the running test itself.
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

// The text is looked at as a whole first: valid UTF-8 passes untouched, and only other text has
// its single bytes translated.
TEST_P(CoreUmlauts, FoldsOnlyTextThatIsNotUtf8)
{
    EXPECT_EQ(OemToAnsiUmlauts(GetParam().in), GetParam().out);
}

// The second row holds DOS bytes and the third Windows ones for the same seven letters. Both kinds
// may stand in one text: in the fourth row 0x81 becomes ü and 0xE9 becomes é. 0xE1 is read the DOS
// way, as ß. Folding valid UTF-8 byte by byte would ruin it, since the second byte of Ä is 0x84,
// the DOS ä.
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
    // The position in this list is the enum's value, so the order must follow EQVAppVersionInfo
    // from 0 to 11.
    const char* keys[] = {"Comments",       "CompanyName",    "FileDescription", "FileVersion",
                          "InternalName",   "LegalCopyright", "LegalTrademarks", "OriginalFilename",
                          "ProductName",    "ProductVersion", "PrivateBuild",    "SpecialBuild"};
    for (int i = 0; i < 12; ++i) {
        const auto info = static_cast<QVAppVersion::EQVAppVersionInfo>(i);
        EXPECT_EQ(QVAppVersion::getKeyName(info), keys[i]);
        EXPECT_EQ(version.getInfo(info), "");
        // One key in the middle is left out, so that its value, still empty after the loop, shows
        // that setting its neighbours does not spill over.
        if (info != QVAppVersion::LegalTrademarks)
            version.setInfo(info, TQVString("v") + keys[i]);
    }
    EXPECT_EQ(version.getInfo(QVAppVersion::FileVersion), "vFileVersion");
    EXPECT_EQ(version.getInfo(QVAppVersion::LegalTrademarks), "");
    // 12 is the first value past SpecialBuild, which is 11. Setting it is ignored and reading it
    // gives an empty text; neither may reach past the stored values.
    const auto outside = static_cast<QVAppVersion::EQVAppVersionInfo>(12);
    version.setInfo(outside, "x");
    EXPECT_EQ(version.getInfo(outside), "");
    EXPECT_EQ(QVAppVersion::getKeyName(outside), "Unknown");
    EXPECT_EQ(QVAppVersion::getKeyName(static_cast<QVAppVersion::EQVAppVersionInfo>(-1)), "Unknown");
    // Copied after the values were set, so the copy must carry both them and the file name.
    const QVAppVersion copy(version);
    EXPECT_EQ(copy.getInfo(QVAppVersion::SpecialBuild), "vSpecialBuild");
    EXPECT_EQ(copy.getFileName(), version.getFileName());
    EXPECT_EQ(QVAppVersion().getFileName(), "");
}

} // namespace

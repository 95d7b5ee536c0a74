// The start screen's small routines: the version text, the token splitter,
// the file version record, the memory right and the archive folder.

#include "LockMemoryRight.h"
#include "QVEnvironment.h"
#include "StartScreen.h"
#include "StartupGlobals.h"
#include "TVersionInfo.h"

#include "TestShellSupport.h"

#include <gtest/gtest.h>

#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <map>
#include <optional>
#include <sstream>

namespace {

// The name becomes the suffix of the generated test's name, so it must be unique in the list and
// hold only letters and digits.
struct VersionCase
{
    const char* name;
    const char* version;
    const char* expected;
};

class FormatVersionTest : public ::testing::TestWithParam<VersionCase>
{
};

TEST_P(FormatVersionTest, KeepsTheFirstThreePartsThatExist)
{
    // The old text shows that the result is replaced: for "" and "..." it must come back empty,
    // not as "old".
    TQVString result = "old";
    TStartScreen::FormatVersion(GetParam().version, result);
    EXPECT_EQ(result, GetParam().expected);
}

INSTANTIATE_TEST_SUITE_P(
    Versions, FormatVersionTest,
    ::testing::Values(VersionCase{"FourParts", "5.9.1.234", "5.9.1"}, VersionCase{"ThreeParts", "1.2.3", "1.2.3"},
                      VersionCase{"TwoParts", "1.2", "1.2"}, VersionCase{"OnePart", "7", "7"},
                      VersionCase{"Empty", "", ""}, VersionCase{"OnlyDots", "...", ""},
                      VersionCase{"EmptyPartsSkipped", "..5..9.", "5.9"}),
    [](const ::testing::TestParamInfo<VersionCase>& info) { return std::string(info.param.name); });

TEST(SplitString, AppendsTheRunsBetweenDelimiters)
{
    // The vector starts filled because the splitter appends: "..5..9." adds 5 and 9 behind "kept",
    // and no empty token for leading, doubled or trailing dots.
    std::vector<TQVString> tokens{"kept"};
    SplitString("..5..9.", tokens, ".");
    EXPECT_EQ(tokens, (std::vector<TQVString>{"kept", "5", "9"}));
    // An empty text adds nothing, not even one empty token, so the size stays 3.
    SplitString("", tokens, ".");
    EXPECT_EQ(tokens.size(), 3u);
    // Each character of the last argument is a delimiter by itself: "a;b.c" splits at the
    // semicolon and at the dot.
    SplitString("a;b.c", tokens, ".;");
    EXPECT_EQ(tokens, (std::vector<TQVString>{"kept", "5", "9", "a", "b", "c"}));
}

VersionResource resourceWith(std::vector<uint32_t> translations, std::map<TQVString, TQVString> values)
{
    VersionResource resource;
    resource.translations = std::move(translations);
    resource.values = std::move(values);
    return resource;
}

TEST(VersionInfo, TheFirstTranslationNamesTheQuery)
{
    // German with code page 1252 as Windows stores it, then English.
    const VersionResource resource =
        resourceWith({0x04E40407u, 0x04B00409u}, {{"\\StringFileInfo\\040704e4\\FileVersion", "5.9.1.234"},
                                                  {"\\StringFileInfo\\040904b0\\FileVersion", "9.9.9.9"}});
    // The lookup is passed in as a function, so the test supplies the record and sees which file
    // was asked for without reading a real one.
    TQVString askedFor;
    const TVersionInfo info("/some/file", [&](const TQVString& file) {
        askedFor = file;
        return std::optional<VersionResource>(resource);
    });
    EXPECT_EQ(askedFor, "/some/file");
    TQVString version;
    ASSERT_TRUE(info.GetFileVersion(version));
    EXPECT_EQ(version, "5.9.1.234");
    // A stored translation has the language in its low half and the code page in its high half,
    // but the query wants the language first. So 0x04E40407 is turned into 0x040704E4 before it is
    // written as eight lower-case hex digits.
    EXPECT_EQ(TVersionInfo::FileVersionQuery(0x040704E4u), "\\StringFileInfo\\040704e4\\FileVersion");
}

TEST(VersionInfo, WithoutARecordOrValueTheTextStaysAsGiven)
{
    // Three ways to have no version: no record at all, a value but no translation to build its
    // query from, and a translation whose value is absent.
    const TVersionInfo none("/some/file", [](const TQVString&) { return std::optional<VersionResource>(); });
    const TVersionInfo noTable("/some/file", [](const TQVString&) {
        return std::optional<VersionResource>(resourceWith({}, {{"\\StringFileInfo\\040704e4\\FileVersion", "1"}}));
    });
    const TVersionInfo noValue("/some/file", [](const TQVString&) {
        return std::optional<VersionResource>(resourceWith({0x04E40407u}, {}));
    });
    for (const TVersionInfo* info : {&none, &noTable, &noValue}) {
        // Set anew for each case, so a text written by one failing call cannot hide behind
        // another.
        TQVString version = "unchanged";
        EXPECT_FALSE(info->GetFileVersion(version));
        EXPECT_EQ(version, "unchanged");
    }
}

TEST(VersionInfo, TheProgramsOwnFileHasTheBuildsVersionOtherFilesNone)
{
    TQVString own;
    ASSERT_TRUE(TVersionInfo().GetFileVersion(own));
    std::vector<TQVString> parts;
    SplitString(own, parts, ".");
    // The build's own version has four parts, one more than FormatVersion keeps.
    EXPECT_EQ(parts.size(), 4u) << own;
    TQVString other = "unchanged";
    EXPECT_FALSE(TVersionInfo("/etc/hostname").GetFileVersion(other));
    EXPECT_FALSE(TVersionInfo("/no/such/file").GetFileVersion(other));
    EXPECT_EQ(other, "unchanged");
}

TEST(LockMemoryRight, TheAccountIsNamedAndHoldsTheRight)
{
    std::ostringstream out;
    EXPECT_TRUE(AddAccountRight(LockMemoryRightName, out));
    const TQVString name = GetCurrentUserName();
    ASSERT_FALSE(name.empty());
    EXPECT_EQ(out.str(), "Retrieving Account Name...  Account Name: " + name + "\n");
}

TEST(LockMemoryRight, ThePrivilegeNeedsAnExistingProcess)
{
    EXPECT_TRUE(TStartScreen::SetLockMemoryPrivilege(::getpid(), true));
    EXPECT_TRUE(TStartScreen::SetLockMemoryPrivilege(::getpid(), false));
    // A child that has ended and been reaped no longer exists.
    const pid_t child = ::fork();
    // The child leaves by _exit, which skips the exit handlers and stream buffers it inherited
    // from the test program.
    if (child == 0)
        ::_exit(0);
    ASSERT_GT(child, 0);
    int status = 0;
    // Until it is waited for, an ended child still holds its process id; only after this does the
    // id name no process.
    ASSERT_EQ(devodirtest::WaitForChild(child, status, "the child that ends at once"), child);
    EXPECT_FALSE(TStartScreen::SetLockMemoryPrivilege(child, true));
    // For calls such as kill, 0 and -1 stand for groups of processes, so neither may pass as one
    // existing process.
    EXPECT_FALSE(TStartScreen::SetLockMemoryPrivilege(0, true));
    EXPECT_FALSE(TStartScreen::SetLockMemoryPrivilege(-1, true));
}

TEST(DefaultArchiveFolder, IsArchiveAtTheMountPointOfTheProgramsFileSystem)
{
    // /proc is a file system of its own: its mount point is /proc.
    EXPECT_EQ(DefaultArchiveFolderOf("/proc/self/status"), "/proc/ARCHIVE");
    // The root file system's mount point is "/" (no double slash).
    struct stat root {};
    struct stat etc {};
    ASSERT_EQ(::stat("/", &root), 0);
    ASSERT_EQ(::stat("/etc", &etc), 0);
    // Where /etc is a mount of its own, its archive folder would lie below /etc, so the check
    // applies only when both share a device.
    if (root.st_dev == etc.st_dev) {
        EXPECT_EQ(DefaultArchiveFolderOf("/etc/passwd"), "/ARCHIVE");
    }
    // An empty path falls back to the root folder.
    EXPECT_EQ(DefaultArchiveFolderOf(""), "/ARCHIVE");
    const TQVString own = DefaultArchiveFolder();
    // The mount point depends on the machine, so only the ending is compared; "/ARCHIVE" has 8
    // characters.
    EXPECT_EQ(own.substr(own.size() - 8), "/ARCHIVE");
}

TEST(GetModuleFolder, TheProgramsOwnFolderForNoModule)
{
    EXPECT_EQ(GetModuleFolder(), GetExeDir());
}

} // namespace

// Command lines split by the Windows rules, and where bare program names are found.

#include "QVSpawn.h"
#include "SocketsTestSupport.h"

#include <gtest/gtest.h>

#include <filesystem>

using namespace socketstest;
namespace fs = std::filesystem;

namespace {

struct SplitCase
{
    const char* line;
    std::vector<std::string> words;
};

// The test library finds this through the type's own namespace and prints the command line instead
// of the raw bytes of the case.
void PrintTo(const SplitCase& c, std::ostream* os)
{
    *os << c.line;
}

class CommandLineSplit : public ::testing::TestWithParam<SplitCase>
{
};

} // namespace

TEST_P(CommandLineSplit, GivesTheWordsTheWindowsRunTimeGives)
{
    EXPECT_EQ(GetParam().words, SplitWindowsCommandLine(GetParam().line));
}

// Before a quote, each pair of backslashes gives one, and an odd one left over makes the quote a
// plain character: a\\\"b gives a\"b. Elsewhere backslashes stay as they are. Within quotes, a
// doubled quote gives one quote, so "a""b" is the single word a"b.
INSTANTIATE_TEST_SUITE_P(
    Lines, CommandLineSplit,
    ::testing::Values(SplitCase{"", {}}, SplitCase{"   \t ", {}}, SplitCase{"prog", {"prog"}},
                      SplitCase{"  prog  a\tb  ", {"prog", "a", "b"}},
                      SplitCase{"prog \"a b c\" d e", {"prog", "a b c", "d", "e"}},
                      SplitCase{"prog \"ab\\\"c\" \"\\\\\" d", {"prog", "ab\"c", "\\", "d"}},
                      SplitCase{"prog a\\\\\\b d\"e f\"g h", {"prog", "a\\\\\\b", "de fg", "h"}},
                      SplitCase{"prog a\\\\\\\"b c d", {"prog", "a\\\"b", "c", "d"}},
                      SplitCase{"prog a\\\\\\\\\"b c\" d e", {"prog", "a\\\\b c", "d", "e"}},
                      SplitCase{"prog \"a\"\"b\" c", {"prog", "a\"b", "c"}},
                      SplitCase{"prog \"\" x", {"prog", "", "x"}},
                      // The program word takes no escapes; quotes only group.
                      SplitCase{"\"/opt/my prog/run\" -x", {"/opt/my prog/run", "-x"}},
                      SplitCase{"C:\\tools\\a.exe \"q\"", {"C:\\tools\\a.exe", "q"}}));

TEST(SplitArguments, HasNoProgramWord)
{
    // All words here follow the argument rules, so \" at the very start gives a quote character,
    // and the blank after /x still splits. A program word would not read the backslash as an
    // escape.
    EXPECT_EQ((std::vector<std::string>{"\"/x", "y\"", "z"}), SplitWindowsArguments("\\\"/x y\\\" z"));
    EXPECT_EQ((std::vector<std::string>{"a b", "c"}), SplitWindowsArguments("\"a b\" c"));
    EXPECT_TRUE(SplitWindowsArguments("").empty());
}

TEST(FindProgram, TakesANameWithASlashAsItStands)
{
    EXPECT_EQ("./x", FindProgramFile("./x"));
    // A slash switches the search off, and the file is not checked for existence.
    EXPECT_EQ("/no/such", FindProgramFile("/no/such"));
    EXPECT_EQ("", FindProgramFile(""));
}

TEST(FindProgram, LooksInTheProgramFolderFirstThenOnPathNeverInTheCurrentFolder)
{
    TempFolder temp;
    const std::string name = "devodir-sockets-find-probe";
    writeFile(temp / name, "#!/bin/sh\n");
    fs::permissions(temp / name, fs::perms::owner_all);
    const fs::path previous = fs::current_path();
    fs::current_path(temp.path());
    {
        // The empty entry, "." and "relative" all depend on the current folder, where the probe
        // lies, and none of them may lead to it.
        ScopedEnv path("PATH", std::string(":.:relative:/usr/bin"));
        EXPECT_EQ("", FindProgramFile(name));
    }
    {
        ScopedEnv path("PATH", "/usr/bin:" + temp.path());
        EXPECT_EQ(temp / name, FindProgramFile(name));
    }
    fs::current_path(previous);
    // The folder of the running program (the test binary) comes first.
    const std::string self = fs::read_symlink("/proc/self/exe").filename().string();
    ScopedEnv path("PATH", std::string("/usr/bin"));
    EXPECT_EQ(ProgramFolder() + "/" + self, FindProgramFile(self));
}

TEST(RunProgramCapture, CollectsOutputAndErrorAndTheExitCode)
{
    std::string output;
    int error = 0;
    // Both streams land in one string, and the shell writes them one after the other, which fixes
    // their order.
    EXPECT_EQ(5, RunProgramCapture({"sh", "-c", "echo out; echo err >&2; exit 5"}, output, error));
    EXPECT_EQ("out\nerr\n", output);
    // When the program cannot be started, the result is -1 and the reason is in the error number.
    EXPECT_EQ(-1, RunProgramCapture({"/no/such/tool"}, output, error));
    EXPECT_EQ(ENOENT, error);
}

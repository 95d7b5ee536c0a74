// The system tool on real folders and real programs.

#include "QVException.h"
#include "QVLastError.h"
#include "QVProcess_Win32.h"
#include "QVSystemTool_Win32.h"
#include "SocketsTestSupport.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <csignal>
#include <regex>
#include <sys/stat.h>

using namespace socketstest;
namespace fs = std::filesystem;

namespace {

// The tests that call this share the instance of the whole process; the semaphore test builds its
// own objects instead.
QVSystemTool_Win32& tool()
{
    return QVSystemToolHolder::Instance();
}

} // namespace

TEST(SystemTool, IsOneInstanceForTheProcess)
{
    EXPECT_EQ(&QVSystemToolHolder::Instance(), &QVSystemToolHolder::Instance());
}

TEST(SystemTool, FileExistsOnlyForNamesThatAreNoFolders)
{
    TempFolder temp;
    writeFile(temp / "f", "x");
    EXPECT_TRUE(tool().fileExists(temp / "f"));
    EXPECT_FALSE(tool().fileExists(temp.path()));
    EXPECT_FALSE(tool().fileExists(temp / "missing"));
    EXPECT_FALSE(tool().fileExists(""));
}

struct CopyCase
{
    unsigned char mode;
    bool targetExists;
    bool result;
    const char* targetText;      // the text at the target afterwards
    const char* underscoreText;  // the text at "_" + target afterwards, null: none
};

// The mode is a character type and is cast to a number, or the stream would print it as a
// character.
void PrintTo(const CopyCase& c, std::ostream* os)
{
    *os << "mode " << static_cast<int>(c.mode) << (c.targetExists ? " onto a file" : " to a new name");
}

class CopyFileModes : public ::testing::TestWithParam<CopyCase>
{
};

TEST_P(CopyFileModes, WriteWhereTheModeSays)
{
    const CopyCase& c = GetParam();
    TempFolder temp;
    fs::create_directory(temp / "out");
    // The source holds "new" and an earlier target "old", so the text found afterwards tells which
    // copy was made.
    writeFile(temp / "a.dcm", "new");
    if (c.targetExists)
        writeFile(temp / "out/a.dcm", "old");
    EXPECT_EQ(c.result, tool().copyFile(temp / "a.dcm", temp / "out/a.dcm", c.mode));
    EXPECT_EQ(c.targetText, readFile(temp / "out/a.dcm"));
    if (c.underscoreText != nullptr)
        EXPECT_EQ(c.underscoreText, readFile(temp / "out/_a.dcm"));
    else
        EXPECT_FALSE(fs::exists(temp / "out/_a.dcm"));
}

// Mode 0 refuses a target that exists, mode 1 overwrites it, and mode 2 leaves it and writes to
// the name with an underscore in front. Mode 2 to a free name makes a plain copy. Mode 7
// overwrites like mode 1.
INSTANTIATE_TEST_SUITE_P(Modes, CopyFileModes,
                         ::testing::Values(CopyCase{0, false, true, "new", nullptr},
                                           CopyCase{0, true, false, "old", nullptr},
                                           CopyCase{1, true, true, "new", nullptr},
                                           CopyCase{2, false, true, "new", nullptr},
                                           CopyCase{2, true, true, "old", "new"},
                                           CopyCase{7, true, true, "new", nullptr}));

TEST(SystemTool, CopyModeTwoOverwritesAnEarlierUnderscoreCopy)
{
    TempFolder temp;
    writeFile(temp / "a.dcm", "newest");
    writeFile(temp / "b.dcm", "old");
    writeFile(temp / "_b.dcm", "earlier copy");
    // Mode 2 does not look for a further free name: a.dcm goes to _b.dcm although that exists.
    EXPECT_TRUE(tool().copyFile(temp / "a.dcm", temp / "b.dcm", 2));
    EXPECT_EQ("newest", readFile(temp / "_b.dcm"));
    EXPECT_EQ("old", readFile(temp / "b.dcm"));
}

TEST(SystemTool, CopyKeepsTheModificationTime)
{
    TempFolder temp;
    writeFile(temp / "a", "x");
    // Two days back, so a target stamped with the time of copying could not pass by chance.
    const auto when = fs::file_time_type::clock::now() - std::chrono::hours(48);
    fs::last_write_time(temp / "a", when);
    ASSERT_TRUE(tool().copyFile(temp / "a", temp / "b", 0));
    EXPECT_EQ(fs::last_write_time(temp / "a"), fs::last_write_time(temp / "b"));
}

// A file copied onto itself would be emptied before it is read.
TEST(SystemTool, CopyOntoItselfFailsAndKeepsTheFile)
{
    TempFolder temp;
    writeFile(temp / "a", "precious");
    EXPECT_FALSE(tool().copyFile(temp / "a", temp / "a", 1));
    // The same file under another spelling; comparing the two names as text would miss it.
    EXPECT_FALSE(tool().copyFile(temp / "a", temp.path() + "/./a", 1));
    EXPECT_EQ("precious", readFile(temp / "a"));
}

TEST(SystemTool, CopyOfAMissingSourceFailsWithoutMakingTheTarget)
{
    TempFolder temp;
    EXPECT_FALSE(tool().copyFile(temp / "missing", temp / "b", 1));
    EXPECT_FALSE(fs::exists(temp / "b"));
}

TEST(SystemTool, UniqueFilenamesCountUpFromZero)
{
    TempFolder temp;
    const TQVPath folder(temp.path());
    TQVString name = "img";
    // The name goes in as the bare stem and comes back with its number and ending, so it has to be
    // set anew before another call.
    EXPECT_EQ(temp / "img.jpg", tool().makeUniqueFilename(folder, name, "jpg"));
    EXPECT_EQ("img.jpg", name);

    writeFile(temp / "img.jpg", "");
    writeFile(temp / "img_0.jpg", "");
    name = "img";
    EXPECT_EQ(temp / "img_1.jpg", tool().makeUniqueFilename(folder, name, "jpg"));
    EXPECT_EQ("img_1.jpg", name);
    // The call before only chose a name and made no file, so the same one is still free.
    EXPECT_EQ(temp / "img_1.jpg", tool().getUniqueFilename(folder, "img", "jpg"));
}

TEST(SystemTool, DeleteDirectoryRefusesEmptyAndRootNames)
{
    OpenedLog log;
    EXPECT_FALSE(tool().deleteDirectory(""));
    EXPECT_TRUE(log.has("[ERROR]", "No directory specified!"));
    // Besides the spellings that resolve to the root, a bare "temp" without a slash is refused
    // too.
    for (const char* name : {"temp", "/", "//", "/tmp/..", "/./", "/tmp/../tmp/../"}) {
        EXPECT_FALSE(tool().deleteDirectory(name)) << name;
    }
    // One of the errors belongs to the empty name; the six names of the loop account for one each.
    EXPECT_EQ(6u, log.messages("[ERROR]").size() - 1);
    EXPECT_TRUE(log.has("[ERROR]", "The specified directory is a root directory!"));
    EXPECT_TRUE(fs::exists("/tmp"));
}

TEST(SystemTool, DeleteDirectoryRefusesALinkThatLeadsToTheRoot)
{
    TempFolder temp;
    fs::create_directory_symlink("/", temp / "root");
    // The slash at the end makes the path lead through the link to the root itself.
    EXPECT_FALSE(tool().deleteDirectory(temp / "root/"));
    EXPECT_TRUE(fs::exists("/tmp"));
}

TEST(SystemTool, DeleteDirectoryRemovesATreeButNothingALinkPointsTo)
{
    OpenedLog log;
    TempFolder temp;
    TempFolder outside;
    writeFile(outside / "keep.txt", "keep");
    fs::create_directories(temp / "tree/nested/deeper");
    writeFile(temp / "tree/a.txt", "a");
    writeFile(temp / "tree/nested/b.txt", "b");
    writeFile(temp / "tree/nested/deeper/.hidden", "c");
    // One link to a folder and one to a file: the tree must lose both links while their targets
    // stay.
    fs::create_directory_symlink(outside.path(), temp / "tree/nested/link");
    fs::create_symlink(outside / "keep.txt", temp / "tree/filelink");

    EXPECT_TRUE(tool().deleteDirectory(temp / "tree"));
    EXPECT_FALSE(fs::exists(temp / "tree"));
    EXPECT_EQ("keep", readFile(outside / "keep.txt"));
    EXPECT_TRUE(log.has("[TRACE]", "Successfull deleted directory: " + (temp / "tree")));
    EXPECT_TRUE(log.has("[TRACE]", "Successfull deleted file: " + (temp / "tree/a.txt")));
}

TEST(SystemTool, DeleteDirectoryDoesNotFollowALinkGivenAsTheName)
{
    OpenedLog log;
    TempFolder temp;
    TempFolder outside;
    writeFile(outside / "keep.txt", "keep");
    fs::create_directory_symlink(outside.path(), temp / "link");
    EXPECT_FALSE(tool().deleteDirectory(temp / "link"));
    // With the slash the system would resolve the link to the folder behind it, so both spellings
    // are tried.
    EXPECT_FALSE(tool().deleteDirectory(temp / "link/"));
    EXPECT_EQ("keep", readFile(outside / "keep.txt"));
    EXPECT_TRUE(log.hasStartingWith("[ERROR]", "Can't delete directory: " + (temp / "link") + " LastError: "));
}

TEST(SystemTool, DeleteFileLogsItsOutcome)
{
    OpenedLog log;
    TempFolder temp;
    writeFile(temp / "f", "");
    EXPECT_TRUE(tool().deleteFile(temp / "f"));
    EXPECT_TRUE(log.has("[TRACE]", "Successfull deleted file: " + (temp / "f")));
    EXPECT_FALSE(tool().deleteFile(temp / "f"));
    EXPECT_TRUE(log.has("[ERROR]", "Can't delete file: " + (temp / "f") + " LastError: No such file or directory"));
}

TEST(SystemTool, CreatePathMakesEveryMissingFolderOfAnAbsolutePath)
{
    TempFolder temp;
    fs::create_directory(temp / "a");
    tool().createPath(TQVPath(temp.path() + "/a/b/c/"));
    EXPECT_TRUE(fs::is_directory(temp / "a/b/c"));
    // Existing folders are passed over.
    tool().createPath(TQVPath(temp.path() + "/a/b/c/"));
    EXPECT_TRUE(fs::is_directory(temp / "a/b/c"));
}

TEST(SystemTool, CreatePathStopsAtAFileInTheWay)
{
    TempFolder temp;
    fs::create_directory(temp / "a");
    writeFile(temp / "a/b", "file");
    try {
        tool().createPath(TQVPath(temp.path() + "/a/b/c/"));
        FAIL() << "no exception";
    } catch (const QVSystemException& e) {
        EXPECT_STREQ("Failed to create Path - a file with the same name already exists", e.what());
        // The exception carries the part of the path at which the work stopped, not the whole path
        // asked for.
        EXPECT_EQ(temp / "a/b", e.getInfo());
    }
}

TEST(SystemTool, CreatePathReportsAFolderItCannotMake)
{
    TempFolder temp;
    // A name longer than a file system allows fails for every user.
    const std::string tooLong(300, 'n');
    try {
        tool().createPath(TQVPath(temp.path() + "/" + tooLong + "/x/"));
        FAIL() << "no exception";
    } catch (const QVSystemException& e) {
        EXPECT_STREQ("Failed to create Path", e.what());
        // The long name is reported and not the x below it, which was never reached.
        EXPECT_EQ(temp / tooLong, e.getInfo());
        EXPECT_EQ(ENAMETOOLONG, static_cast<int>(e.getSystemError()));
    }
}

TEST(SystemTool, CreatePathOfARelativePathStartsInTheCurrentFolder)
{
    TempFolder temp;
    const fs::path previous = fs::current_path();
    fs::current_path(temp.path());
    tool().createPath(TQVPath("r/s/"));
    // The current folder belongs to the whole process, so it is set back before the check and
    // before the temporary folder is removed.
    fs::current_path(previous);
    EXPECT_TRUE(fs::is_directory(temp / "r/s"));
}

TEST(SystemTool, CurrentDirectoryEndsWithASlash)
{
    const TQVString current = tool().getCurrentDirectory().toString();
    EXPECT_EQ(fs::current_path().string() + "/", current);
}

TEST(SystemTool, RenameFailsWhenTheTargetExists)
{
    TempFolder temp;
    writeFile(temp / "a", "a");
    writeFile(temp / "b", "b");
    // The system's own rename would replace an existing file silently, so the refusal is a rule of
    // the tool.
    EXPECT_EQ(-1, tool().renameFile(TQVString(temp / "a"), TQVString(temp / "b")));
    EXPECT_EQ("b", readFile(temp / "b"));
    EXPECT_EQ(0, tool().renameFile(TQVString(temp / "a"), TQVString(temp / "c")));
    EXPECT_EQ("a", readFile(temp / "c"));
    fs::create_directory(temp / "d");
    EXPECT_EQ(0, tool().renameFile(TQVString(temp / "d"), TQVString(temp / "e")));
}

TEST(SystemTool, SmallFileAndFolderCalls)
{
    TempFolder temp;
    EXPECT_EQ(0, tool().makeDirectory(TQVString(temp / "d")));
    // These calls return 0 for success and -1 for failure. A folder that is already there counts
    // as a failure here, while createPath passes over it.
    EXPECT_EQ(-1, tool().makeDirectory(TQVString(temp / "d")));
    EXPECT_EQ(0, tool().removeDirectory(TQVString(temp / "d")));
    EXPECT_EQ(-1, tool().removeDirectory(TQVString(temp / "d")));
    writeFile(temp / "f", "12345");
    EXPECT_EQ(5, tool().getFileSize(temp / "f"));
    EXPECT_EQ(0, tool().removeFile(TQVString(temp / "f")));
    EXPECT_EQ(-1, tool().removeFile(TQVString(temp / "f")));
    // Unlike the calls above, a missing file is reported by an exception and not by -1.
    try {
        tool().getFileSize(temp / "f");
        FAIL() << "no exception";
    } catch (const QVException& e) {
        EXPECT_STREQ("File not found", e.what());
    }
}

TEST(SystemTool, DiskSpaceOfAFolderAndOfAMissingOne)
{
    TempFolder temp;
    const uint64_t total = tool().getTotalDiskSpace(TQVPath(temp.path()));
    EXPECT_GT(total, 0u);
    EXPECT_LE(tool().getFreeDiskSpace(TQVPath(temp.path())), total);
    // A folder that does not exist gives 0 instead of an exception, so a caller cannot tell it
    // from a full disk.
    EXPECT_EQ(0u, tool().getFreeDiskSpace(TQVPath(temp.path() + "/missing")));
    EXPECT_EQ(0u, tool().getTotalDiskSpace(TQVPath(temp.path() + "/missing")));
}

TEST(SystemTool, TextFilesUseCrLfOnDiskAndLfInside)
{
    TempFolder temp;
    ASSERT_TRUE(tool().writeFile(temp / "t.txt", "a\nb\n"));
    // Each line feed gains a carriage return, so the four characters become six bytes.
    EXPECT_EQ("a\r\nb\r\n", readFile(temp / "t.txt"));
    writeFile(temp / "u.txt", "x\r\ny\rz\n");
    TQVString text = "old";
    ASSERT_TRUE(tool().readFile(temp / "u.txt", text));
    // Only the pair of carriage return and line feed is folded into one; the lone carriage return
    // between y and z stays.
    EXPECT_EQ("x\ny\rz\n", text);
    writeFile(temp / "empty", "");
    ASSERT_TRUE(tool().readFile(temp / "empty", text));
    // An empty file counts as read and clears the text, whereas a missing file leaves it alone.
    EXPECT_EQ("", text);
}

TEST(SystemTool, ReadingAMissingFileLeavesTheTextAlone)
{
    TempFolder temp;
    TQVString text = "unchanged";
    EXPECT_FALSE(tool().readFile(temp / "missing", text));
    EXPECT_EQ("unchanged", text);
    EXPECT_FALSE(tool().writeFile(temp / "no/such/folder/x", "y"));
}

TEST(SystemTool, DateAndTimeTextsHaveNoLeadingZeros)
{
    EXPECT_TRUE(std::regex_match(tool().getDateText(), std::regex("[1-9][0-9]?/[1-9][0-9]?/[0-9]{4}")));
    EXPECT_TRUE(std::regex_match(tool().getTimeText(), std::regex("([1-9]?[0-9]):([1-9]?[0-9]):([1-9]?[0-9])")));
}

TEST(SystemTool, LastErrorTextIsTheTextOfTheThreadsLastError)
{
    SetLastError(2);
    EXPECT_EQ("No such file or directory", tool().getLastErrorText());
    SetLastError(0);
    // No error gives an empty text rather than the system's "Success".
    EXPECT_EQ("", tool().getLastErrorText());
}

TEST(SystemTool, FileVersionOfTheProgramItselfAndOfAnyOtherFile)
{
    TempFolder temp;
    writeFile(temp / "other", "x");
    const QVAppVersion other = tool().getFileVersion(temp / "other");
    // An ordinary file yields empty texts throughout, and a missing one is answered with an empty
    // name as well, not with an exception.
    EXPECT_EQ("", other.getFileName());
    for (int i = 0; i < QVAppVersion::InfoCount; ++i)
        EXPECT_EQ("", other.getInfo(static_cast<QVAppVersion::EQVAppVersionInfo>(i)));
    EXPECT_EQ("", tool().getFileVersion(temp / "missing").getFileName());

    const TQVString self = fs::read_symlink("/proc/self/exe").string();
    const QVAppVersion own = tool().getFileVersion(self);
    EXPECT_EQ(self, own.getFileName());
    EXPECT_FALSE(own.getInfo(QVAppVersion::FileVersion).empty());
    EXPECT_EQ(QVSystemTool_Win32::builtFileVersion(), own.getInfo(QVAppVersion::FileVersion));
}

TEST(SystemTool, ASecondSemaphoreIsRefusedAndTheFirstStaysHeld)
{
    TempFolder temp;
    // Points the runtime folder at a fresh one for the length of the test, and is declared before
    // the tools so that it outlasts them.
    ScopedEnv runtime("XDG_RUNTIME_DIR", temp.path());
    QVSystemTool_Win32 own;
    EXPECT_TRUE(own.enterSemaphore("devodir-sockets-test", 1, false));
    // The same object is refused as well as a second one, so a repeated call does not count as
    // already entered.
    EXPECT_FALSE(own.enterSemaphore("devodir-sockets-test", 1, false));
    QVSystemTool_Win32 other;
    EXPECT_FALSE(other.enterSemaphore("devodir-sockets-test", 1, false));
}

TEST(SystemTool, ExecuteWaitsForTheExitCode)
{
    // The quotes keep "exit 7" together as the one argument that -c takes.
    EXPECT_EQ(7, tool().execute("/bin/sh -c \"exit 7\"", -5, true));
}

TEST(SystemTool, ExecuteWithoutWaitingReturnsZeroWhileTheProgramRunsOn)
{
    TempFolder temp;
    const std::string marker = temp / "marker";
    EXPECT_EQ(0, tool().execute("/bin/sh -c \"sleep 0.2; echo done > '" + marker + "'\"", -5, false));
    // Compared with the whole text, since the shell creates the file before echo writes into it.
    EXPECT_TRUE(eventually([&] { return readFile(marker) == "done\n"; }));
}

TEST(SystemTool, ExecuteSplitsArgumentsByTheWindowsRulesWithoutAShell)
{
    TempFolder temp;
    const std::string out = temp / "out";
    // $1 reaches the program unexpanded: no shell splits or expands the line.
    const TQVString line = "/bin/sh -c \"printf '%s|' \\\"$0\\\" \\\"$1\\\" > '" + out + "'\" \"a b\" \"$HOME\"";
    EXPECT_EQ(0, tool().execute(line, -5, true));
    // The words after the script become $0 and $1 of the shell. printf repeats its format for
    // each, giving "a b|" and then "$HOME|"; had the line been split at every blank, $1 would not
    // be the last word.
    EXPECT_EQ("a b|$HOME|", readFile(out));
}

TEST(SystemTool, ExecuteGivesTheChildNoDescriptorAboveTwo)
{
    Fd leaky(::open("/dev/null", O_RDONLY)); // opened without close-on-exec
    // At 2 or below the descriptor would be one the child is allowed to have, and the test would
    // prove nothing.
    ASSERT_GT(leaky.get(), 2);
    Listener listener;
    // Thirty seconds outlast the checks, so the child is still there to be looked at; it is killed
    // at the end.
    EXPECT_EQ(0, tool().execute("/bin/sleep 30", -5, false));
    pid_t child = 0;
    ASSERT_TRUE(eventually([&] {
        for (pid_t id : GetChildProcesses(::getpid())) {
            std::error_code ec;
            // Until the child has loaded its program, this link still names the test program,
            // hence the repeated look. The form with an error code keeps a process that has just
            // ended from causing an exception.
            if (fs::read_symlink("/proc/" + std::to_string(id) + "/exe", ec).filename() == "sleep")
                child = id;
        }
        return child != 0;
    }));
    // The loader opens and closes files while the program starts; what
    // stays open then is what the child was given.
    EXPECT_TRUE(eventually([&] { return openDescriptors(child) == std::set<int>{0, 1, 2}; }))
        << ::testing::PrintToString(openDescriptors(child));
    ::kill(child, SIGKILL);
}

TEST(SystemTool, ExecuteOfAMissingProgramThrows)
{
    try {
        tool().execute("/no/such/program -x", -5, true);
        FAIL() << "no exception";
    } catch (const QVSystemException& e) {
        EXPECT_STREQ("CreateProcess failed", e.what());
        EXPECT_EQ("/no/such/program -x", e.getInfo());
        EXPECT_EQ(ENOENT, static_cast<int>(e.getSystemError()));
    }
}

TEST(SystemTool, ExecuteLooksForABareNameOnPathButNeverInTheCurrentFolder)
{
    TempFolder temp;
    const std::string script = temp / "devodir-sockets-probe";
    writeFile(script, "#!/bin/sh\nexit 4\n");
    // Made executable so that the folder rule alone can be the reason for the refusal below.
    fs::permissions(script, fs::perms::owner_all);
    const fs::path previous = fs::current_path();
    fs::current_path(temp.path());
    {
        // An empty entry and "." would mean the current folder to a shell.
        ScopedEnv path("PATH", std::string("::.:/usr/bin:/bin"));
        EXPECT_THROW(tool().execute("devodir-sockets-probe", -5, true), QVSystemException);
    }
    {
        ScopedEnv path("PATH", temp.path() + ":/usr/bin:/bin");
        // The same folder counts once it is named by its full path; the 4 comes from the script
        // and shows that it ran.
        EXPECT_EQ(4, tool().execute("devodir-sockets-probe", -5, true));
    }
    fs::current_path(previous);
}

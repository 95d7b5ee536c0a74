/*
 * Checks the move of a folder's contents into another folder, file by file, with subfolders made
 * where they are missing. Results are read from the disk on both sides: what was moved must be
 * gone from the source, and what could not be moved must still be there with its bytes. Several
 * tests put an obstacle in the way, such as a folder, a file or a link under the wanted name, and
 * some also look for the reason in the captured log. The message hook is set through a free
 * function and so is shared between tests, which is why the fixture clears it.
 */
#include "MoveDirectoryTree.h"
#include "QVLog.h"
#include "TestPathsTempDir.h"

#include <gtest/gtest.h>

#include <filesystem>

namespace fs = std::filesystem;

namespace {

// Captures the log lines written during one test.
class PathsMoveDirectoryTree : public ::testing::Test
{
protected:
    // The target is made here because the move does not create its top folder; a test that wants
    // it absent removes it again.
    void SetUp() override
    {
        m_source = m_dir / "Download";
        m_target = m_dir / "Update";
        fs::create_directories(m_source);
        fs::create_directories(m_target);
    }

    // A hook set by a test refers to that test's local variables, so it must be gone before the
    // next test moves anything.
    void TearDown() override { SetMoveDirectoryTreeMessageHook({}); }

    void move() { MoveDirectoryTree(m_source.string(), m_target.string()); }

    std::string logText() { return m_log.text(); }

    devodirtest::TempFolder m_dir;
    fs::path m_source;
    fs::path m_target;

private:
    // As a member it begins before SetUp and lasts through TearDown, and since GoogleTest builds a
    // new fixture for each test, the text holds no lines of an earlier one.
    devodirtest::LogCapture m_log;
};

}  // namespace

// Covers names without a dot, hidden files, nested folders and a folder without files, which has
// to appear in the target too. The source folder itself remains, emptied.
TEST_F(PathsMoveDirectoryTree, MovesTheWholeTreeAndLeavesAnEmptySource)
{
    writeTextFile(m_source / "KV_Version.xml", "manifest");
    writeTextFile(m_source / "IM0001", "no dot");
    writeTextFile(m_source / ".hidden", "hidden");
    writeTextFile(m_source / "bin" / "Devodir", "program");
    writeTextFile(m_source / "bin" / "lib" / "libZirivavV.so", "library");
    fs::create_directories(m_source / "empty");

    move();

    EXPECT_EQ(devodirtest::readFile(m_target / "KV_Version.xml"), "manifest");
    EXPECT_EQ(devodirtest::readFile(m_target / "IM0001"), "no dot");
    EXPECT_EQ(devodirtest::readFile(m_target / ".hidden"), "hidden");
    EXPECT_EQ(devodirtest::readFile(m_target / "bin" / "Devodir"), "program");
    EXPECT_EQ(devodirtest::readFile(m_target / "bin" / "lib" / "libZirivavV.so"), "library");
    EXPECT_TRUE(fs::is_directory(m_target / "empty"));
    // This is an ASSERT because is_empty throws for a path that does not exist.
    ASSERT_TRUE(fs::is_directory(m_source));
    EXPECT_TRUE(fs::is_empty(m_source));
}

TEST_F(PathsMoveDirectoryTree, ReplacesAnExistingTargetFile)
{
    writeTextFile(m_source / "a.dll", "new");
    writeTextFile(m_source / "sub" / "b.txt", "new b");
    // The old text is longer than the new one on purpose: writing "new" over its start without
    // cutting the rest would leave "new and longer".
    writeTextFile(m_target / "a.dll", "old and longer");
    writeTextFile(m_target / "sub" / "b.txt", "old b");
    // Has no counterpart in the source, so it shows that folders are merged and not replaced as a
    // whole.
    writeTextFile(m_target / "sub" / "keep.txt", "untouched");

    move();

    EXPECT_EQ(devodirtest::readFile(m_target / "a.dll"), "new");
    EXPECT_EQ(devodirtest::readFile(m_target / "sub" / "b.txt"), "new b");
    EXPECT_EQ(devodirtest::readFile(m_target / "sub" / "keep.txt"), "untouched");
    EXPECT_FALSE(fs::exists(m_source / "a.dll"));
    EXPECT_FALSE(fs::exists(m_source / "sub"));
}

// Two levels are missing in the target, so the parent has to be made before its child. The emptied
// folders then go from the source.
TEST_F(PathsMoveDirectoryTree, CreatesMissingTargetSubFolders)
{
    writeTextFile(m_source / "x" / "y" / "z.txt", "deep");

    move();

    EXPECT_EQ(devodirtest::readFile(m_target / "x" / "y" / "z.txt"), "deep");
    EXPECT_FALSE(fs::exists(m_source / "x"));
}

// A source file may be deleted only once its copy has succeeded. One failure does not end the run:
// b.dat is still moved.
TEST_F(PathsMoveDirectoryTree, FileWhoseCopyFailsStaysInTheSource)
{
    writeTextFile(m_source / "a.dat", "precious");
    writeTextFile(m_source / "b.dat", "movable");
    // A folder stands where the file should go, so its copy fails.
    fs::create_directories(m_target / "a.dat");

    move();

    EXPECT_EQ(devodirtest::readFile(m_source / "a.dat"), "precious");
    EXPECT_TRUE(fs::is_directory(m_target / "a.dat"));
    EXPECT_EQ(devodirtest::readFile(m_target / "b.dat"), "movable");
    EXPECT_FALSE(fs::exists(m_source / "b.dat"));
    EXPECT_NE(logText().find("cannot copy"), std::string::npos);
}

// Without its target folder the contents of "sub" have nowhere to go, so they stay, and the file
// in the way is not replaced.
TEST_F(PathsMoveDirectoryTree, FolderThatCannotBeCreatedStaysInTheSource)
{
    writeTextFile(m_source / "sub" / "c.dat", "precious");
    // A file stands where the folder should go.
    writeTextFile(m_target / "sub", "a file");

    move();

    EXPECT_EQ(devodirtest::readFile(m_source / "sub" / "c.dat"), "precious");
    EXPECT_EQ(devodirtest::readFile(m_target / "sub"), "a file");
    EXPECT_NE(logText().find("cannot create folder"), std::string::npos);
}

// A target that does not exist is not created, and the source is left complete.
TEST_F(PathsMoveDirectoryTree, MissingTargetKeepsEveryFile)
{
    writeTextFile(m_source / "a.dat", "precious");
    fs::remove(m_target);

    move();

    EXPECT_EQ(devodirtest::readFile(m_source / "a.dat"), "precious");
    EXPECT_FALSE(fs::exists(m_target));
}

// Following the link would empty a folder outside the tree. Links to folders and to files both
// stay in the source, so here the source does not end up empty, while the ordinary file beside
// them is moved.
TEST_F(PathsMoveDirectoryTree, LinkToAnOutsideFolderIsNeitherFollowedNorMoved)
{
    const fs::path outside = m_dir / "outside";
    writeTextFile(outside / "patient.dcm", "keep me");
    writeTextFile(outside / "deeper" / "other.dcm", "keep me too");
    fs::create_directory_symlink(outside, m_source / "link");
    fs::create_symlink(outside / "patient.dcm", m_source / "filelink.dcm");
    writeTextFile(m_source / "normal.txt", "moved");

    move();

    EXPECT_EQ(devodirtest::readFile(outside / "patient.dcm"), "keep me");
    EXPECT_EQ(devodirtest::readFile(outside / "deeper" / "other.dcm"), "keep me too");
    EXPECT_TRUE(fs::is_symlink(m_source / "link"));
    EXPECT_TRUE(fs::is_symlink(m_source / "filelink.dcm"));
    // symlink_status looks at the entry itself, whereas exists() on the plain path would follow a
    // link and overlook a dangling one.
    EXPECT_FALSE(fs::exists(fs::symlink_status(m_target / "link")));
    EXPECT_FALSE(fs::exists(fs::symlink_status(m_target / "filelink.dcm")));
    EXPECT_EQ(devodirtest::readFile(m_target / "normal.txt"), "moved");
    EXPECT_NE(logText().find("symbolic link"), std::string::npos);
}

// The link stands on the target side this time. Accepting it as the existing folder "sub" would
// put c.dat into "outside", so the file stays where it was.
TEST_F(PathsMoveDirectoryTree, TargetFolderThatIsALinkIsNotWrittenThrough)
{
    const fs::path outside = m_dir / "outside";
    fs::create_directories(outside);
    fs::create_directory_symlink(outside, m_target / "sub");
    writeTextFile(m_source / "sub" / "c.dat", "stays");

    move();

    EXPECT_TRUE(fs::is_empty(outside));
    EXPECT_EQ(devodirtest::readFile(m_source / "sub" / "c.dat"), "stays");
}

// Covers a target below the source and a target equal to it. Moving into either would have the
// walk meet its own output, or replace a file by itself and then delete it.
TEST_F(PathsMoveDirectoryTree, TargetInsideTheSourceIsRefused)
{
    writeTextFile(m_source / "a.dat", "stays");
    fs::create_directories(m_source / "inner");

    MoveDirectoryTree(m_source.string(), (m_source / "inner").string());
    MoveDirectoryTree(m_source.string(), m_source.string());

    EXPECT_EQ(devodirtest::readFile(m_source / "a.dat"), "stays");
    EXPECT_TRUE(fs::is_empty(m_source / "inner"));
}

// A source that is absent and one given as empty text both end without an exception and leave the
// target empty.
TEST_F(PathsMoveDirectoryTree, MissingSourceDoesNothing)
{
    MoveDirectoryTree(m_dir / "absent", m_target.string());
    MoveDirectoryTree("", m_target.string());
    EXPECT_TRUE(fs::is_empty(m_target));
}

// Three files in two folders give three calls, so entering or removing "sub" adds none.
TEST_F(PathsMoveDirectoryTree, MessageHookRunsAfterEveryFile)
{
    writeTextFile(m_source / "a", "1");
    writeTextFile(m_source / "sub" / "b", "2");
    writeTextFile(m_source / "sub" / "c", "3");
    int calls = 0;
    SetMoveDirectoryTreeMessageHook([&] { ++calls; });

    move();

    EXPECT_EQ(calls, 3);
    EXPECT_TRUE(fs::is_empty(m_source));
}

// No hook is set here and TearDown leaves an empty one behind, so the move has to do without a
// call.
TEST_F(PathsMoveDirectoryTree, WorksWithoutAMessageHook)
{
    writeTextFile(m_source / "a", "1");
    move();
    EXPECT_EQ(devodirtest::readFile(m_target / "a"), "1");
}

// The closing "/" on both arguments must not change how the relative place of a file is worked
// out: sub/a still arrives as sub/a.
TEST_F(PathsMoveDirectoryTree, TrailingSeparatorsAreAccepted)
{
    writeTextFile(m_source / "sub" / "a", "1");
    MoveDirectoryTree(m_source.string() + "/", m_target.string() + "/");
    EXPECT_EQ(devodirtest::readFile(m_target / "sub" / "a"), "1");
    EXPECT_TRUE(fs::is_empty(m_source));
}

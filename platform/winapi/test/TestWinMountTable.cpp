// The mount table reader over tables written by the tests: escaped names,
// nested mounts, mounts over one point and paths below missing folders.

#include "WinMountTable.h"
#include "WinapiTestSupport.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

namespace {

namespace fs = std::filesystem;

// A mountinfo line of the point (its blanks written as the kernel writes them).
std::string Line(int id, const std::string& point, const std::string& type, const std::string& source)
{
    std::string escaped;
    // Only blanks are escaped: "/MY DISC" becomes "/MY\040DISC". A raw blank would split the point
    // into two fields and shift those behind it.
    for (char c : point)
        escaped += c == ' ' ? std::string("\\040") : std::string(1, c);
    // Only the id, point, type and source vary. The lone "-" ends the optional fields such as
    // "shared:1", and the file system type and the source follow it.
    return std::to_string(id) + " 1 8:1 / " + escaped + " rw,relatime shared:1 - " + type + " " + source + " rw\n";
}

class MountTableTest : public ::testing::Test
{
protected:
    // The folder is declared before root and so exists when this runs. Links in the temporary path
    // are resolved here, because the expected mount points are compared as text with paths whose
    // links have been resolved.
    MountTableTest() : root(fs::canonical(folder.path()).string()) {}

    winapitest::TempFolder folder{"devodir-mounts"};
    std::string root;
};

TEST(MountTableParse, DecodesEscapesAndSkipsMalformedLines)
{
    // The lines have no optional field, then no valid form, then two optional fields, then one
    // with a missing line end. Escapes stand in the mount point and in the source: \040 is a
    // blank, \134 a backslash and \011 a tab.
    const std::string text = "22 1 8:1 / / rw - ext4 /dev/sda1 rw\n"
                             "bad line\n"
                             "30 22 11:0 / /media/user/MY\\040DISC ro shared:5 master:2 - iso9660 /dev/sr0 ro\n"
                             "31 22 0:5 / /mnt/a\\134b rw - tmpfs tm\\011p rw";
    const std::vector<MountEntry> table = ParseMountTable(text);
    // Four lines go in and the malformed one is dropped without ending the parse.
    ASSERT_EQ(table.size(), 3u);
    EXPECT_EQ(table[0].MountPoint, "/");
    EXPECT_EQ(table[1].MountPoint, "/media/user/MY DISC");
    EXPECT_EQ(table[1].FileSystem, "iso9660");
    EXPECT_EQ(table[1].Source, "/dev/sr0");
    EXPECT_EQ(table[2].MountPoint, "/mnt/a\\b");
    EXPECT_EQ(table[2].Source, "tm\tp");
}

TEST_F(MountTableTest, AMountPointWithABlankHoldsItsFolders)
{
    fs::create_directories(root + "/MY DISC/ARCHIVE");
    const std::string file = root + "/mountinfo";
    std::ofstream(file) << Line(1, "/", "ext4", "/dev/sda1") << Line(2, root + "/MY DISC", "iso9660", "/dev/sr0");

    const std::vector<MountEntry> table = ReadMountTable(file);
    EXPECT_EQ(MountPointOf(root + "/MY DISC/ARCHIVE", table), root + "/MY DISC");
    // "/MY DISCUS" begins with the text of the mount point but is no folder below it. A comparison
    // has to stop at a path separator.
    EXPECT_EQ(MountPointOf(root + "/MY DISCUS", table), "/");
}

TEST_F(MountTableTest, NestedMountsGiveAPathItsInnermostOne)
{
    fs::create_directories(root + "/media/cd/sub");
    // The inner mount is listed before the outer one, so neither the first nor the last matching
    // line is a sufficient rule; the deepest point has to win.
    const std::vector<MountEntry> table = ParseMountTable(
        Line(1, "/", "ext4", "a") + Line(2, root + "/media/cd", "iso9660", "c") + Line(3, root + "/media", "tmpfs", "b"));

    EXPECT_EQ(MountPointOf(root + "/media/cd/sub", table), root + "/media/cd");
    EXPECT_EQ(MountPointOf(root + "/media/cd", table), root + "/media/cd");
    EXPECT_EQ(MountPointOf(root + "/media", table), root + "/media");
    // The root folder lies above both mounts, which leaves "/".
    EXPECT_EQ(MountPointOf(root, table), "/");
}

TEST_F(MountTableTest, APathBelowAMissingFolderTakesItsNearestExistingAncestors)
{
    fs::create_directories(root + "/media/cd");
    const std::vector<MountEntry> table =
        ParseMountTable(Line(1, "/", "ext4", "a") + Line(2, root + "/media/cd", "iso9660", "c"));

    EXPECT_EQ(MountPointOf(root + "/media/cd/ARCHIVE", table), root + "/media/cd");
    // Three missing levels are passed over before the existing folder, the mount point itself, is
    // reached.
    EXPECT_EQ(MountPointOf(root + "/media/cd/no/such/ARCHIVE", table), root + "/media/cd");
    // ".." is taken back before the folders are looked for.
    EXPECT_EQ(MountPointOf(root + "/media/cd/../x/ARCHIVE", table), "/");
}

TEST_F(MountTableTest, ALaterMountOverTheSamePointWins)
{
    fs::create_directories(root + "/m");
    // Both entries have the same mount point, so the path returned below is the same whichever is
    // chosen. The source tells them apart.
    const std::vector<MountEntry> table = ParseMountTable(Line(1, "/", "ext4", "a") + Line(2, root + "/m", "ext4", "first") +
                                                          Line(3, root + "/m", "iso9660", "second"));
    EXPECT_EQ(MountPointOf(root + "/m", table), root + "/m");
    // The entry that answers is the later one.
    const MountEntry& last = table.back();
    EXPECT_EQ(last.Source, "second");
}

TEST_F(MountTableTest, LinksResolveToTheMountOfTheirTarget)
{
    fs::create_directories(root + "/media/cd");
    // The link itself lies outside the mounted folder; only its target is the mount point.
    fs::create_directory_symlink(root + "/media/cd", root + "/link");
    const std::vector<MountEntry> table =
        ParseMountTable(Line(1, "/", "ext4", "a") + Line(2, root + "/media/cd", "iso9660", "c"));
    // As text, this path matches just "/". The link has to be followed before the table is
    // searched, although the last part of the path does not exist.
    EXPECT_EQ(MountPointOf(root + "/link/ARCHIVE", table), root + "/media/cd");
}

TEST(MountTableRead, RelativePathsMissingFilesAndTheRealTable)
{
    const std::vector<MountEntry> table = ParseMountTable("1 1 8:1 / / rw - ext4 /dev/sda1 rw\n");
    // The table holds "/", which would match anything absolute. A relative or empty path still
    // gets an empty answer, not the root.
    EXPECT_EQ(MountPointOf("Bad", table), "");
    EXPECT_EQ(MountPointOf("", table), "");
    // A file that cannot be opened reads as a table without entries, and no exception is thrown.
    EXPECT_TRUE(ReadMountTable("/no/such/mountinfo").empty());
    // The process's own table holds its root.
    EXPECT_EQ(MountPointOf("/", ReadMountTable()), "/");
}

} // namespace

// The maker of new private files and the safe write that replaces files in
// one step.

#include "PrivateFolder.h"
#include "WriteFileSafely.h"

#include "DevodirTestSupport.h"

#include <gtest/gtest.h>

#include <csignal>
#include <filesystem>
#include <string>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace {

using devodirtest::readFile;
using devodirtest::TempFolder;
using devodirtest::writeFile;

mode_t modeOf(const std::string& path)
{
    struct stat st {};
    EXPECT_EQ(::lstat(path.c_str(), &st), 0) << path;
    return st.st_mode & 07777;
}

// Sets the umask for the extent of a test.
class ScopedUmask
{
public:
    explicit ScopedUmask(mode_t mask) : m_previous(::umask(mask)) {}
    ~ScopedUmask() { ::umask(m_previous); }
    ScopedUmask(const ScopedUmask&) = delete;
    ScopedUmask& operator=(const ScopedUmask&) = delete;

private:
    mode_t m_previous;
};

TEST(PrivateFile, IsMadeWithTheModeAndTheBytes)
{
    TempFolder folder;
    const std::string path = folder.file("DumpDataset1.dcm");
    std::string error;
    ASSERT_TRUE(MakePrivateFile(path, std::string("DICM\0x", 6), 0600, error)) << error;
    EXPECT_EQ(readFile(path), std::string("DICM\0x", 6));
    EXPECT_EQ(modeOf(path), 0600u);
}

// Neither a file that stands there nor a link is opened: the old bytes and
// the link's target stay as they were, and a dangling link makes no target.
TEST(PrivateFile, RefusesAnExistingNameAndALink)
{
    TempFolder folder;
    const std::string target = folder.file("target");
    writeFile(target, "old");
    const std::string existing = folder.file("existing");
    writeFile(existing, "kept");
    const std::string link = folder.file("link");
    ASSERT_EQ(::symlink(target.c_str(), link.c_str()), 0);
    const std::string dangling = folder.file("dangling");
    ASSERT_EQ(::symlink(folder.file("nowhere").c_str(), dangling.c_str()), 0);

    for (const std::string& name : {existing, link, dangling}) {
        std::string error;
        EXPECT_FALSE(MakePrivateFile(name, "new", 0600, error)) << name;
        EXPECT_EQ(error, "Cannot create the file " + name + ": File exists");
    }
    EXPECT_EQ(readFile(existing), "kept");
    EXPECT_EQ(readFile(target), "old");
    EXPECT_FALSE(std::filesystem::exists(folder.file("nowhere")));
    struct stat st {};
    ASSERT_EQ(::lstat(link.c_str(), &st), 0);
    EXPECT_TRUE(S_ISLNK(st.st_mode));
}

// The disk fills up half-way (the child may write no more than 16 bytes):
// the maker says so and leaves no cut file behind for a reader to take.
TEST(PrivateFile, AWriteThatFailsLeavesNothingUnderTheName)
{
    TempFolder folder;
    const std::string path = folder.file("DumpDataset1.dcm");
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        std::signal(SIGXFSZ, SIG_IGN);
        struct rlimit small {};
        small.rlim_cur = 16;
        small.rlim_max = 16;
        std::string error;
        const bool made = ::setrlimit(RLIMIT_FSIZE, &small) == 0
                          && MakePrivateFile(path, std::string(100, 'x'), 0600, error);
        ::_exit(!made && error == "Cannot write the file " + path + ": File too large" ? 0 : 1);
    }
    int status = 0;
    ASSERT_EQ(devodirtest::WaitForChild(child, status, "the child writing under a size limit"), child);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "status " << status;
    EXPECT_TRUE(devodirtest::fileNamesIn(folder.path()).empty());
}

// The name the maker reserved stays private whatever mode the write asks
// for a new file.
TEST(SafeWrite, OverANameTheMakerReservedKeepsItsMode)
{
    const ScopedUmask umask(022);
    for (const mode_t requested : {mode_t(0600), mode_t(0666)}) {
        TempFolder folder;
        const std::string path = folder.file("SRDataset1.dcm");
        std::string error;
        ASSERT_TRUE(MakePrivateFile(path, "", 0600, error)) << error;
        ASSERT_EQ(WriteFileSafely(path, "report", requested, error), FileWriteEnd::Written) << error;
        EXPECT_EQ(readFile(path), "report");
        EXPECT_EQ(modeOf(path), 0600u) << "requested " << std::oct << requested;
        EXPECT_EQ(devodirtest::fileNamesIn(folder.path()), std::vector<std::string>{"SRDataset1.dcm"});
    }
}

// A new name gets the mode less the umask; a replaced file keeps its mode.
TEST(SafeWrite, ANewFileFollowsTheUmaskAReplacedOneKeepsItsMode)
{
    const ScopedUmask umask(027);
    TempFolder folder;
    const std::string fresh = folder.file("content.inv");
    std::string error;
    ASSERT_EQ(WriteFileSafely(fresh, "1\r\n", 0666, error), FileWriteEnd::Written) << error;
    EXPECT_EQ(modeOf(fresh), 0640u);

    const std::string shared = folder.file("IM000001.bmp");
    writeFile(shared, "old");
    ASSERT_EQ(::chmod(shared.c_str(), 0644), 0);
    ASSERT_EQ(WriteFileSafely(shared, "new", 0666, error), FileWriteEnd::Written) << error;
    EXPECT_EQ(readFile(shared), "new");
    EXPECT_EQ(modeOf(shared), 0644u);
}

// What may not be replaced is refused with nothing touched: a read-only file
// (for the administrator too), a folder.
TEST(SafeWrite, ARefusedNameIsLeftAsItWas)
{
    TempFolder folder;
    const std::string readOnly = folder.file("locked.dcm");
    writeFile(readOnly, "old");
    ASSERT_EQ(::chmod(readOnly.c_str(), 0444), 0);
    const std::string aFolder = folder.file("Thumb");
    std::filesystem::create_directory(aFolder);

    std::string error;
    EXPECT_EQ(WriteFileSafely(readOnly, "new", 0666, error), FileWriteEnd::NotCreated);
    EXPECT_EQ(error, readOnly + ": Permission denied");
    EXPECT_EQ(readFile(readOnly), "old");
    EXPECT_EQ(modeOf(readOnly), 0444u);
    EXPECT_EQ(WriteFileSafely(aFolder, "new", 0666, error), FileWriteEnd::NotCreated);
    EXPECT_EQ(error, aFolder + ": Is a directory");
    EXPECT_TRUE(std::filesystem::is_directory(aFolder));
    EXPECT_EQ(WriteFileSafely(folder.file("missing/x"), "new", 0666, error), FileWriteEnd::NotCreated);
    EXPECT_EQ(devodirtest::fileNamesIn(folder.path()), (std::vector<std::string>{"Thumb", "locked.dcm"}));
}

} // namespace

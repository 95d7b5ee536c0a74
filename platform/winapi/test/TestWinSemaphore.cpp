// Counting semaphores over slot files: counts, release, descriptors, names,
// the runtime folder.

#include "QVLastError.h"
#include "RuntimeFolder.h"
#include "WinSemaphore.h"
#include "WinapiTestSupport.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <filesystem>
#include <fstream>

#include <sys/stat.h>
#include <unistd.h>

using namespace winapitest;

namespace {

// Checks counting semaphores that are shared by name through slot files in the runtime folder. The
// fixture points XDG_RUNTIME_DIR at a temporary folder, so the semaphores of a test meet there and
// nowhere else. Objects opened with the same name compete for the same slots; a successful wait
// takes one, and a release or the destruction of the object gives it back. The last two tests look
// at how the runtime folder is chosen and what is said when the variable's value is refused.
class WinSemaphoreTest : public ::testing::Test
{
protected:
    // The folder is declared before the variable, so it exists when the variable is set and
    // outlives it.
    WinSemaphoreTest() : m_runtime("XDG_RUNTIME_DIR", m_folder.path()) {}
    TempFolder m_folder;
    ScopedEnv m_runtime;
};

} // namespace

TEST_F(WinSemaphoreTest, CountIsTheNumberOfHolders)
{
    auto a = WinSemaphore::open("s", 2);
    auto b = WinSemaphore::open("s", 2);
    ASSERT_TRUE(a && b);
    EXPECT_EQ(a->wait(0), WAIT_OBJECT_0);
    EXPECT_EQ(b->wait(0), WAIT_OBJECT_0);
    // Both slots are taken, one by each object. The wait runs out after 5 milliseconds even though
    // this object already holds a count.
    EXPECT_EQ(b->wait(5), WAIT_TIMEOUT);
    EXPECT_TRUE(a->release());
    // The slot that a gave back goes to b, which now holds both and can release exactly twice.
    EXPECT_EQ(b->wait(0), WAIT_OBJECT_0);
    EXPECT_TRUE(b->release());
    EXPECT_TRUE(b->release());
    EXPECT_FALSE(b->release());
    EXPECT_EQ(GetLastError(), static_cast<uint32_t>(EPERM));
}

TEST_F(WinSemaphoreTest, DestroyingGivesTheCountsBack)
{
    auto waiter = WinSemaphore::open("s", 1);
    {
        auto holder = WinSemaphore::open("s", 1);
        ASSERT_EQ(holder->wait(0), WAIT_OBJECT_0);
        EXPECT_EQ(waiter->wait(0), WAIT_TIMEOUT);
    }
    // The holder ended without a release, so its destructor must have given the slot back.
    EXPECT_EQ(waiter->wait(0), WAIT_OBJECT_0);
}

TEST_F(WinSemaphoreTest, DifferentNamesAreDifferentSemaphores)
{
    auto a = WinSemaphore::open("one", 1);
    // Names differ by case alone: with a count of 1, both waits succeed only if these are two
    // semaphores.
    auto b = WinSemaphore::open("One", 1);
    EXPECT_EQ(a->wait(0), WAIT_OBJECT_0);
    EXPECT_EQ(b->wait(0), WAIT_OBJECT_0);
}

TEST_F(WinSemaphoreTest, WaitsKeepNoDescriptorUnlessTheyTakeACount)
{
    auto holder = WinSemaphore::open("s", 3);
    // One object may hold several counts; these three fill the semaphore.
    for (int i = 0; i < 3; ++i)
        ASSERT_EQ(holder->wait(0), WAIT_OBJECT_0);
    // Taken while the holder's three descriptors are open, so they are part of the number.
    const size_t before = openDescriptors();
    auto waiter = WinSemaphore::open("s", 3);
    for (int i = 0; i < 10; ++i)
        EXPECT_EQ(waiter->wait(2), WAIT_TIMEOUT);
    // Ten waits that timed out must not have left a descriptor open.
    EXPECT_EQ(openDescriptors(), before);
    holder.reset();
    // Each count held costs one descriptor, so ending the holder closes three.
    EXPECT_EQ(openDescriptors(), before - 3);
}

TEST_F(WinSemaphoreTest, BadNameOrCountIsRefused)
{
    EXPECT_FALSE(WinSemaphore::open("", 1));
    EXPECT_EQ(GetLastError(), static_cast<uint32_t>(EINVAL));
    EXPECT_FALSE(WinSemaphore::open("s", 0));
    EXPECT_FALSE(WinSemaphore::open("s", -3));
    // One above the limit is refused, and the limit itself is accepted on the next line.
    EXPECT_FALSE(WinSemaphore::open("s", WinSemaphore::kMaxCount + 1));
    EXPECT_TRUE(WinSemaphore::open("s", WinSemaphore::kMaxCount));
}

TEST_F(WinSemaphoreTest, NamesWithSeparatorsStayInsideTheRuntimeFolder)
{
    // Taken as a path, this name would lead out of the folder and into another one.
    auto semaphore = WinSemaphore::open("../a/b:c.d", 1);
    ASSERT_TRUE(semaphore);
    const std::filesystem::path slot(semaphore->slotPath(0));
    EXPECT_EQ(slot.parent_path(), std::filesystem::path(m_folder.path()));
    EXPECT_EQ(semaphore->wait(0), WAIT_OBJECT_0);
    // The slot's file is there once a wait has taken it.
    EXPECT_TRUE(std::filesystem::exists(slot));
}

TEST_F(WinSemaphoreTest, LongNamesStayDistinct)
{
    // The two names are longer than the usual 255 bytes for a file name and differ only in the
    // last character. Cutting them off would make them one semaphore.
    const std::string stem(400, 'n');
    auto a = WinSemaphore::open(stem + "a", 1);
    auto b = WinSemaphore::open(stem + "b", 1);
    EXPECT_NE(a->slotPath(0), b->slotPath(0));
    EXPECT_LT(std::filesystem::path(a->slotPath(0)).filename().string().size(), 255u);
    EXPECT_EQ(a->wait(0), WAIT_OBJECT_0);
    EXPECT_EQ(b->wait(0), WAIT_OBJECT_0);
}

TEST_F(WinSemaphoreTest, UnusableSlotFileFailsTheWait)
{
    auto semaphore = WinSemaphore::open("s", 1);
    // A folder in the slot's place cannot be opened as a file to write. The wait has to report
    // that as a failure, not as a timeout.
    std::filesystem::create_directory(semaphore->slotPath(0));
    EXPECT_EQ(semaphore->wait(0), WAIT_FAILED);
    EXPECT_EQ(GetLastError(), static_cast<uint32_t>(EISDIR));
}

TEST(RuntimeFolder, IsXdgRuntimeDirWhenSet)
{
    TempFolder folder;
    ScopedEnv env("XDG_RUNTIME_DIR", folder.path() + "/");
    // The slash at the end is dropped.
    EXPECT_EQ(GetRuntimeFolder(), folder.path());
}

// An XDG_RUNTIME_DIR that cannot be used gives the fallback folder, never
// the folder itself nor a link's target, and says why.
TEST(RuntimeFolder, AnUnusableXdgRuntimeDirGivesTheFallbackAndSaysWhy)
{
    TempFolder folder;
    const std::string link = folder.path() + "/link";
    // The link's target would be usable itself, so the refusal must be due to the link.
    std::filesystem::create_directory_symlink(folder.path(), link);
    const std::string file = folder.path() + "/file";
    std::ofstream(file) << "x";
    const std::string other = folder.path() + "/other";
    std::filesystem::create_directory(other);
    // Root can give the folder to another user; for anyone else chown fails with -1.
    ASSERT_EQ(::chown(other.c_str(), ::getuid() + 1, ::getgid()), ::geteuid() == 0 ? 0 : -1);
    // Without root rights no foreign folder can be made, so "/" serves as one, since it belongs to
    // root.
    const std::string foreign = ::geteuid() == 0 ? other : std::string("/");
    // The longest usable path is 64 characters and needs a slash and at least one more character
    // after the folder, which leaves the folder at most 62.
    ASSERT_LT(folder.path().size(), 63u) << "no room for a folder of the longest usable path below " << folder.path();
    // The slash and the filling make 65 characters: a folder path of 20 gets 1 + 44 more.
    const std::string tooLong = folder.path() + "/" + std::string(64 - folder.path().size(), 'r');
    std::filesystem::create_directory(tooLong);
    // One character less makes exactly 64, the longest path that is accepted.
    const std::string longest = tooLong.substr(0, tooLong.size() - 1);
    std::filesystem::create_directory(longest);
    // The user id in the name gives each user a fallback folder of their own.
    const std::string fallback = "/tmp/devodir-" + std::to_string(::getuid());
    struct Case
    {
        std::string xdg;
        std::string reason;
    };
    const Case cases[] = {
        {link, "is a symbolic link"},
        {file, "is no folder"},
        {folder.path() + "/gone", "does not exist"},
        {foreign, "belongs to another user"},
        {tooLong, "is too long for the windows' sockets (65 characters, at most 64)"},
    };
    for (const Case& c : cases) {
        ScopedEnv env("XDG_RUNTIME_DIR", c.xdg);
        EXPECT_EQ(GetRuntimeFolder(), fallback) << c.xdg;
        EXPECT_EQ(RuntimeFolderRefusal(),
                  "XDG_RUNTIME_DIR " + c.xdg + " " + c.reason + "; instances meet in " + fallback + " instead");
        // A refused value does not stop the semaphores, which open in the fallback folder.
        EXPECT_TRUE(WinSemaphore::open("s", 1)) << c.xdg;
    }
    // One character less is used as it is; an unset one says nothing.
    ScopedEnv env("XDG_RUNTIME_DIR", longest);
    EXPECT_EQ(GetRuntimeFolder(), longest);
    EXPECT_EQ(RuntimeFolderRefusal(), "");
    ::unsetenv("XDG_RUNTIME_DIR");
    EXPECT_EQ(GetRuntimeFolder(), fallback);
    // An unset variable leads to the same fallback folder but is no refusal, so no reason is
    // given.
    EXPECT_EQ(RuntimeFolderRefusal(), "");
}

// The named instance mutex between processes: free, held, and kept alive by
// a second (forced) holder when the first one ends.

#include "QVLastError.h"
#include "WinSingleInstance.h"
#include "WinWindowTestSupport.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <memory>

namespace {

using namespace winapitest;

// The folder member exists before SetUp and the test body run, so a peer started in the body
// inherits the same XDG_RUNTIME_DIR as this process.
class WinSingleInstanceTest : public ::testing::Test
{
protected:
    void SetUp() override { testApplication(); }
    RuntimeFolderScope runtimeFolder;
};

TEST_F(WinSingleInstanceTest, FreeWithoutAHolderAndTakenWhileHeld)
{
    EXPECT_FALSE(NamedInstanceMutex::exists("RerevDB"));
    // Seeded with 99 so that the 0 expected below proves that a create without an earlier holder
    // resets the last error.
    SetLastError(99);
    std::unique_ptr<NamedInstanceMutex> first = NamedInstanceMutex::create("RerevDB");
    ASSERT_TRUE(first);
    EXPECT_FALSE(first->existedBefore());
    EXPECT_EQ(GetLastError(), 0u);
    EXPECT_TRUE(NamedInstanceMutex::exists("RerevDB"));
    EXPECT_FALSE(NamedInstanceMutex::exists("OtherName"));

    // A held name does not make create fail: it still returns an object and reports the earlier
    // holder through existedBefore and EEXIST.
    std::unique_ptr<NamedInstanceMutex> second = NamedInstanceMutex::create("RerevDB");
    ASSERT_TRUE(second);
    EXPECT_TRUE(second->existedBefore());
    EXPECT_EQ(GetLastError(), static_cast<uint32_t>(EEXIST));
    // The name lasts as long as its last holder, not its first.
    first.reset();
    EXPECT_TRUE(NamedInstanceMutex::exists("RerevDB"));
    second.reset();
    EXPECT_FALSE(NamedInstanceMutex::exists("RerevDB"));
}

TEST_F(WinSingleInstanceTest, AnotherProcessHoldingItMakesItExist)
{
    Peer holder({"mutex", "RerevDB"});
    // Waiting for this line ensures that the peer already has the mutex before this process asks
    // for it.
    ASSERT_EQ(holder.nextLine(), "existed 0");
    std::unique_ptr<NamedInstanceMutex> mine = NamedInstanceMutex::create("RerevDB");
    ASSERT_TRUE(mine);
    EXPECT_TRUE(mine->existedBefore());
    EXPECT_EQ(GetLastError(), static_cast<uint32_t>(EEXIST));
}

TEST_F(WinSingleInstanceTest, AForcedSecondHolderKeepsItAliveAfterTheFirstEnds)
{
    Peer first({"mutex", "RerevDB"});
    ASSERT_EQ(first.nextLine(), "existed 0");
    Peer forced({"mutex", "RerevDB"});
    ASSERT_EQ(forced.nextLine(), "existed 1");
    // stop waits for the exit, so from here on only the forced peer holds the name.
    EXPECT_EQ(first.stop(), 0);
    EXPECT_TRUE(NamedInstanceMutex::exists("RerevDB"));
    // The next start therefore hands over instead of starting a third one.
    std::unique_ptr<NamedInstanceMutex> next = NamedInstanceMutex::create("RerevDB");
    ASSERT_TRUE(next);
    EXPECT_TRUE(next->existedBefore());
    // Released before the forced peer stops, otherwise this process would itself keep the name in
    // existence.
    next.reset();
    EXPECT_EQ(forced.stop(), 0);
    EXPECT_FALSE(NamedInstanceMutex::exists("RerevDB"));
}

TEST_F(WinSingleInstanceTest, AHolderThatDiesLetsGo)
{
    Peer holder({"mutex", "RerevDB"});
    ASSERT_EQ(holder.nextLine(), "existed 0");
    EXPECT_TRUE(NamedInstanceMutex::exists("RerevDB"));
    // The peer is killed outright and gets no chance to release anything itself; kill also waits
    // for its end.
    holder.kill();
    EXPECT_FALSE(NamedInstanceMutex::exists("RerevDB"));
    std::unique_ptr<NamedInstanceMutex> mine = NamedInstanceMutex::create("RerevDB");
    ASSERT_TRUE(mine);
    EXPECT_FALSE(mine->existedBefore());
}

TEST_F(WinSingleInstanceTest, UnusableNamesAreRefused)
{
    // An empty name, a slash and a control character: create fails with EINVAL, while exists just
    // answers false.
    for (const char* name : {"", "a/b", "tab\there"}) {
        SetLastError(0);
        EXPECT_FALSE(NamedInstanceMutex::create(name)) << name;
        EXPECT_EQ(GetLastError(), static_cast<uint32_t>(EINVAL)) << name;
        EXPECT_FALSE(NamedInstanceMutex::exists(name));
    }
}

} // namespace

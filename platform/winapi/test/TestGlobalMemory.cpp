// Movable global memory: allocate, lock, resize, free, and the marker handles.

#include "GlobalMemory.h"
#include "QVLastError.h"

#include <gtest/gtest.h>

#include <malloc.h>

#include <cerrno>
#include <cstring>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

TEST(GlobalMemory, ZeroInitialisedBlockLocksToItsData)
{
    HGLOBAL block = GlobalAlloc(GMEM_MOVEABLE | GMEM_ZEROINIT, 64);
    ASSERT_NE(block, nullptr);
    EXPECT_FALSE(IsGlobalMarker(block));
    EXPECT_EQ(GlobalSize(block), 64u);
    auto* data = static_cast<unsigned char*>(GlobalLock(block));
    ASSERT_NE(data, nullptr);
    for (int i = 0; i < 64; ++i)
        EXPECT_EQ(data[i], 0) << i;
    std::memset(data, 0xAB, 64);
    // Locks nest; the last unlock answers false with no error.
    EXPECT_EQ(GlobalLock(block), data);
    EXPECT_TRUE(GlobalUnlock(block));
    EXPECT_FALSE(GlobalUnlock(block));
    EXPECT_EQ(GetLastError(), 0u);
    EXPECT_FALSE(GlobalUnlock(block));
    EXPECT_EQ(GetLastError(), static_cast<uint32_t>(EPERM));
    EXPECT_EQ(GlobalFree(block), nullptr);
}

TEST(GlobalMemory, ReAllocKeepsTheHandleAndTheDataAndZeroesTheGrowth)
{
    HGLOBAL block = GlobalAlloc(GHND, 4);
    auto* data = static_cast<unsigned char*>(GlobalLock(block));
    std::memcpy(data, "abcd", 4);
    GlobalUnlock(block);

    EXPECT_EQ(GlobalReAlloc(block, 1 << 20, GMEM_MOVEABLE | GMEM_ZEROINIT), block);
    EXPECT_EQ(GlobalSize(block), static_cast<size_t>(1 << 20));
    data = static_cast<unsigned char*>(GlobalLock(block));
    EXPECT_EQ(std::memcmp(data, "abcd", 4), 0);
    EXPECT_EQ(data[4], 0);
    EXPECT_EQ(data[(1 << 20) - 1], 0);

    // A locked block does not move.
    EXPECT_EQ(GlobalReAlloc(block, 8, GMEM_MOVEABLE), nullptr);
    EXPECT_EQ(GetLastError(), static_cast<uint32_t>(EBUSY));
    EXPECT_EQ(GlobalSize(block), static_cast<size_t>(1 << 20));
    GlobalUnlock(block);

    EXPECT_EQ(GlobalReAlloc(block, 2, GMEM_MOVEABLE), block);
    EXPECT_EQ(GlobalSize(block), 2u);
    EXPECT_EQ(std::memcmp(GlobalLock(block), "ab", 2), 0);
    GlobalUnlock(block);
    EXPECT_EQ(GlobalFree(block), nullptr);
}

// Sanitizer allocators stop the process on such a request instead of failing it.
#if !defined(__SANITIZE_ADDRESS__) && !defined(__SANITIZE_THREAD__)
namespace {

// The process's anonymous resident memory in KiB (RssAnon of /proc/self/status).
long residentAnonymousKiB()
{
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line))
        if (line.rfind("RssAnon:", 0) == 0)
            return std::stol(line.substr(8));
    return -1;
}

} // namespace

// A load reads files into blocks on worker threads, and the store frees them
// once it has copied their bytes. With the heap tuned as the program tunes it
// (large freed blocks kept for the windows' pictures), blocks from the heap
// left their memory with the worker's arena after they were freed.
TEST(GlobalMemory, LargeBlocksFreedGiveTheirMemoryBack)
{
    mallopt(M_MMAP_THRESHOLD, 32 * 1024 * 1024);
    mallopt(M_TRIM_THRESHOLD, 128 * 1024 * 1024);
    constexpr size_t BlockBytes = 512 * 1024 + 1234;
    constexpr int Blocks = 128;   // 64 MiB
    std::vector<HGLOBAL> blocks;
    const long before = residentAnonymousKiB();
    std::thread worker([&] {
        for (int n = 0; n < Blocks; ++n) {
            HGLOBAL block = GlobalAlloc(GMEM_MOVEABLE, BlockBytes);
            ASSERT_NE(block, nullptr);
            std::memset(GlobalLock(block), n, BlockBytes);
            GlobalUnlock(block);
            blocks.push_back(block);
        }
    });
    worker.join();
    const long filled = residentAnonymousKiB();
    // The bytes stay what was written until freed.
    EXPECT_EQ(static_cast<const unsigned char*>(GlobalLock(blocks[77]))[BlockBytes - 1], 77);
    GlobalUnlock(blocks[77]);
    for (HGLOBAL block : blocks)
        GlobalFree(block);
    const long freed = residentAnonymousKiB();
    mallopt(M_TRIM_THRESHOLD, 128 * 1024);
    mallopt(M_MMAP_THRESHOLD, 128 * 1024);
    EXPECT_GT(filled - before, 60 * 1024);
    EXPECT_LT(freed - before, 8 * 1024) << "resident before " << before << " KiB, filled " << filled << ", freed "
                                        << freed;
}

TEST(GlobalMemory, FlagsCountTheLocks)
{
    HGLOBAL block = GlobalAlloc(GHND, 8);
    ASSERT_NE(block, nullptr);
    EXPECT_EQ(GlobalFlags(block) & GMEM_LOCKCOUNT, 0u);
    GlobalLock(block);
    GlobalLock(block);
    EXPECT_EQ(GlobalFlags(block) & GMEM_LOCKCOUNT, 2u);
    GlobalUnlock(block);
    EXPECT_EQ(GlobalFlags(block) & GMEM_LOCKCOUNT, 1u);
    GlobalUnlock(block);
    EXPECT_EQ(GlobalFlags(block) & GMEM_LOCKCOUNT, 0u);
    GlobalFree(block);
}

TEST(GlobalMemory, ImpossibleSizeFailsWithoutABlock)
{
    EXPECT_EQ(GlobalAlloc(GHND, static_cast<size_t>(-1) / 2), nullptr);
    EXPECT_EQ(GetLastError(), static_cast<uint32_t>(ENOMEM));
    HGLOBAL block = GlobalAlloc(GHND, 16);
    EXPECT_EQ(GlobalReAlloc(block, static_cast<size_t>(-1) / 2, GHND), nullptr);
    EXPECT_EQ(GlobalSize(block), 16u);
    GlobalFree(block);
}
#endif

// The write stamp tells a reader whether the bytes may have changed since it
// last looked: locks for reading leave it, every lock that may write and
// every resize move it on, and a writer still holding its lock makes the
// bytes untrustworthy whatever the stamp says.
TEST(GlobalMemory, WriteStampMovesWithEveryWritingLockAndResizeOnly)
{
    HGLOBAL block = GlobalAlloc(GHND, 16);
    HGLOBAL other = GlobalAlloc(GHND, 16);
    const uint64_t fresh = GlobalWriteStamp(block);
    EXPECT_NE(fresh, 0u);
    EXPECT_NE(fresh, GlobalWriteStamp(other));
    EXPECT_TRUE(GlobalUnwritten(block, fresh));

    const void* reading = GlobalLockForReading(block);
    EXPECT_EQ(GlobalReadLockCount(block), 1u);
    EXPECT_EQ(GlobalFlags(block) & GMEM_LOCKCOUNT, 0u);   // counted apart from the writing locks
    EXPECT_EQ(reading, GlobalLock(block));
    GlobalUnlock(block);
    const uint64_t afterWrite = GlobalWriteStamp(block);
    EXPECT_NE(afterWrite, fresh);
    EXPECT_FALSE(GlobalUnwritten(block, fresh));
    // A reader's lock keeps the block in place and the stamp as it is.
    EXPECT_EQ(GlobalReAlloc(block, 32, GMEM_MOVEABLE), nullptr);
    EXPECT_EQ(GetLastError(), static_cast<uint32_t>(EBUSY));
    GlobalUnlockForReading(block);
    EXPECT_EQ(GlobalReadLockCount(block), 0u);
    EXPECT_TRUE(GlobalUnwritten(block, afterWrite));

    // Held for writing: not unwritten, before and after the holder lets go.
    GlobalLock(block);
    const uint64_t held = GlobalWriteStamp(block);
    EXPECT_FALSE(GlobalUnwritten(block, held));
    GlobalUnlock(block);
    EXPECT_FALSE(GlobalUnwritten(block, held));

    const uint64_t beforeResize = GlobalWriteStamp(block);
    EXPECT_EQ(GlobalReAlloc(block, 64, GMEM_MOVEABLE), block);
    EXPECT_FALSE(GlobalUnwritten(block, beforeResize));
    GlobalFree(block);
    GlobalFree(other);
}

namespace {

class MarkerTest : public ::testing::TestWithParam<intptr_t>
{
};

} // namespace

TEST_P(MarkerTest, IsNeverTouched)
{
    HGLOBAL marker = reinterpret_cast<HGLOBAL>(GetParam());
    EXPECT_TRUE(IsGlobalMarker(marker));
    EXPECT_EQ(GlobalLock(marker), nullptr);
    EXPECT_EQ(GetLastError(), static_cast<uint32_t>(EINVAL));
    EXPECT_FALSE(GlobalUnlock(marker));
    EXPECT_EQ(GlobalSize(marker), 0u);
    EXPECT_EQ(GlobalFlags(marker), 0u);
    EXPECT_EQ(GlobalReAlloc(marker, 10, GHND), nullptr);
    EXPECT_EQ(GlobalLockForReading(marker), nullptr);
    GlobalUnlockForReading(marker);
    EXPECT_EQ(GlobalReadLockCount(marker), 0u);
    EXPECT_EQ(GlobalWriteStamp(marker), 0u);
    EXPECT_FALSE(GlobalUnwritten(marker, 0));
    EXPECT_EQ(GlobalFree(marker), marker);
}

INSTANTIATE_TEST_SUITE_P(NullAndSentinels, MarkerTest, ::testing::Values(0, -1, -2, -4),
                         [](const ::testing::TestParamInfo<intptr_t>& info) {
                             return info.param == 0 ? std::string("Null") : "Minus" + std::to_string(-info.param);
                         });

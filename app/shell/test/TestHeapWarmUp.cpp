// The heap warm-up of the start: how much it touches within its bytes and
// its time.

#include "HeapWarmUp.h"

#include <gtest/gtest.h>

#include <ostream>
#include <string>

namespace {

struct WarmUpCase
{
    const char* name;
    size_t bytes;
    size_t blockBytes;
    int64_t milliseconds;
    int64_t tick;        // what the clock advances at each look
    size_t expected;
};

void PrintTo(const WarmUpCase& c, std::ostream* os)
{
    *os << c.name;
}

class HeapWarmUpCases : public testing::TestWithParam<WarmUpCase>
{
};

TEST_P(HeapWarmUpCases, TouchesPageByPageWithinItsBytesAndItsTime)
{
    const WarmUpCase& c = GetParam();
    int64_t clock = 1000;
    const auto now = [&] {
        const int64_t seen = clock;
        clock += c.tick;
        return seen;
    };
    HeapWarmUpLimits limits;
    limits.Bytes = c.bytes;
    limits.BlockBytes = c.blockBytes;
    limits.MapAtOnce = false;
    limits.Milliseconds = c.milliseconds;
    EXPECT_EQ(WarmUpHeap(limits, now), c.expected);
}

// The clock is looked at once at the start and then every 64 pages of each
// block, from its first page on.
INSTANTIATE_TEST_SUITE_P(
    Cases, HeapWarmUpCases,
    testing::Values(WarmUpCase{"AllPagesInTime", 1024 * 4096, 256 * 4096, 60, 0, 1024 * 4096},
                    WarmUpCase{"ALastPartPage", 10 * 4096 + 100, 4 * 4096, 60, 0, 10 * 4096 + 100},
                    WarmUpCase{"StopsWhenTheTimeIsUp", 1024 * 4096, 1024 * 4096, 60, 30, 64 * 4096},
                    WarmUpCase{"StopsInALaterBlock", 1024 * 4096, 100 * 4096, 60, 10, 264 * 4096},
                    WarmUpCase{"NoTimeTouchesNothing", 1024 * 4096, 1024 * 4096, 0, 0, 0},
                    WarmUpCase{"NoBytesTouchNothing", 0, 1024 * 4096, 60, 0, 0}),
    [](const testing::TestParamInfo<WarmUpCase>& info) { return std::string(info.param.name); });

// Mapped at once (or touched where the system cannot), the whole size is
// warmed up whatever the clock says.
TEST(HeapWarmUp, MapsTheWholeSizeAtOnce)
{
    int64_t clock = 0;
    HeapWarmUpLimits limits;
    limits.Bytes = 3 * 1024 * 1024 + 100;
    limits.BlockBytes = 1024 * 1024;
    EXPECT_EQ(WarmUpHeap(limits, [&] { return clock++; }), limits.Bytes);
}

} // namespace

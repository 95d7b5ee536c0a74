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

TEST_P(HeapWarmUpCases, TouchesWithinItsBytesAndItsTime)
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
    limits.Milliseconds = c.milliseconds;
    EXPECT_EQ(WarmUpHeap(limits, now), c.expected);
}

// The clock is looked at once before the first page and then every 64 pages.
INSTANTIATE_TEST_SUITE_P(
    Cases, HeapWarmUpCases,
    testing::Values(WarmUpCase{"AllPagesInTime", 1024 * 4096, 60, 0, 1024 * 4096},
                    WarmUpCase{"ALastPartPage", 10 * 4096 + 100, 60, 0, 10 * 4096 + 100},
                    WarmUpCase{"StopsWhenTheTimeIsUp", 1024 * 4096, 60, 30, 64 * 4096},
                    WarmUpCase{"NoTimeTouchesNothing", 1024 * 4096, 0, 0, 0},
                    WarmUpCase{"NoBytesTouchNothing", 0, 60, 0, 0}),
    [](const testing::TestParamInfo<WarmUpCase>& info) { return std::string(info.param.name); });

} // namespace

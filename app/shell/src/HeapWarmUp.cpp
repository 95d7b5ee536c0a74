#include "HeapWarmUp.h"

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <memory>

namespace {

constexpr size_t PageBytes = 4096;
// Pages touched between two looks at the clock.
constexpr size_t PagesPerLook = 64;

int64_t steadyMilliseconds()
{
    return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

struct FreeBlock
{
    void operator()(void* block) const { std::free(block); }
};

} // namespace

size_t WarmUpHeap(const HeapWarmUpLimits& limits, const std::function<int64_t()>& now)
{
    const auto clock = now ? now : std::function<int64_t()>(steadyMilliseconds);
    if (limits.Bytes == 0 || limits.Milliseconds <= 0)
        return 0;
    const int64_t end = clock() + limits.Milliseconds;
    // One block: freed, it goes back to the heap's free top, where the next
    // pictures are cut from.
    const std::unique_ptr<void, FreeBlock> block(std::malloc(limits.Bytes));
    if (!block)
        return 0;
    // Written through a volatile pointer: stores into a block that is freed
    // unread would otherwise be left out.
    volatile char* bytes = static_cast<volatile char*>(block.get());
    size_t touched = 0;
    for (size_t page = 0; page * PageBytes < limits.Bytes; ++page) {
        if (page % PagesPerLook == 0 && clock() >= end)
            break;
        bytes[page * PageBytes] = 0;
        touched = std::min(limits.Bytes, (page + 1) * PageBytes);
    }
    return touched;
}

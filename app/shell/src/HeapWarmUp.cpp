#include "HeapWarmUp.h"

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <memory>
#include <vector>

#include <malloc.h>
#include <sys/mman.h>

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

// The whole pages inside the block mapped writable without writing them
// (their bytes stay as they are); false where the system cannot.
bool mapAtOnce(void* block, size_t bytes)
{
#ifdef MADV_POPULATE_WRITE
    const auto begin = (reinterpret_cast<uintptr_t>(block) + PageBytes - 1) & ~(PageBytes - 1);
    const auto end = (reinterpret_cast<uintptr_t>(block) + bytes) & ~(PageBytes - 1);
    if (end <= begin)
        return true;
    return ::madvise(reinterpret_cast<void*>(begin), end - begin, MADV_POPULATE_WRITE) == 0;
#else
    (void)block;
    (void)bytes;
    return false;
#endif
}

// Touches the block a page at a time until the clock reaches `end`; the
// bytes touched. Written through a volatile pointer: stores into a block
// that is freed unread would otherwise be left out.
size_t touch(void* block, size_t bytes, int64_t end, const std::function<int64_t()>& clock)
{
    volatile char* first = static_cast<volatile char*>(block);
    size_t touched = 0;
    for (size_t page = 0; page * PageBytes < bytes; ++page) {
        if (page % PagesPerLook == 0 && clock() >= end)
            break;
        first[page * PageBytes] = 0;
        touched = std::min(bytes, (page + 1) * PageBytes);
    }
    return touched;
}

} // namespace

size_t WarmUpHeap(const HeapWarmUpLimits& limits, const std::function<int64_t()>& now)
{
    const auto clock = now ? now : std::function<int64_t()>(steadyMilliseconds);
    if (limits.Bytes == 0 || limits.BlockBytes == 0 || limits.Milliseconds <= 0)
        return 0;
    const int64_t end = clock() + limits.Milliseconds;
    // All blocks are held until the end: freed together they join the
    // heap's free top, where the next pictures are cut from.
    std::vector<std::unique_ptr<void, FreeBlock>> blocks;
    size_t done = 0;
    for (size_t left = limits.Bytes; left > 0;) {
        const size_t size = std::min(left, limits.BlockBytes);
        left -= size;
        std::unique_ptr<void, FreeBlock> block(std::malloc(size));
        if (!block)
            break;
        if (limits.MapAtOnce && mapAtOnce(block.get(), size)) {
            done += size;
        } else {
            const size_t touched = touch(block.get(), size, end, clock);
            done += touched;
            if (touched < size)
                break;
        }
        blocks.push_back(std::move(block));
    }
    return done;
}

bool ReturnFreeHeap(size_t keptBytes)
{
    return ::malloc_trim(keptBytes) != 0;
}

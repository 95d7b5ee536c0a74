#pragma once
// The first write to memory the process never used costs far more than the
// write itself (the system maps a page at each first touch: milliseconds a
// megabyte on a virtual machine). The start's windows take tens of
// megabytes of pictures and backing stores from the heap; this maps heap
// memory ahead of them while the GUI thread would only wait, and gives it
// back to the heap, which keeps it mapped for them.

#include <cstddef>
#include <cstdint>
#include <functional>

// What stays mapped at the top of the heap after ReturnFreeHeap: the
// windows' pictures made and dropped while they paint (a tile, a backing
// store, a copy of a screen's size) keep taking it without a first write.
constexpr size_t HeapKeptForPictures = 16u * 1024u * 1024u;

struct HeapWarmUpLimits
{
    // At most this much memory, taken in blocks below the size from which
    // the C library maps a block of its own instead of taking it from the
    // heap (the program sets that to 32 MB in main).
    // The start's windows take about 30 MB of pictures (the screen's skin
    // background, a tile picture per viewport, the backing stores); more
    // stays mapped unused until the start is over.
    size_t Bytes = 32u * 1024u * 1024u;
    size_t BlockBytes = 16u * 1024u * 1024u;
    // Ask the system to map each block at once (a fraction of the cost of
    // a fault per page); where it cannot, or when false, the blocks are
    // touched a page at a time.
    bool MapAtOnce = true;
    // Stop touching once this many milliseconds have passed: within the
    // start screen's 100 ms timer, which runs meanwhile.
    int64_t Milliseconds = 80;
};

// Maps or touches up to limits.Bytes of heap memory and frees it again;
// returns the bytes mapped or touched. `now` gives milliseconds (a seam for
// tests; the monotonic clock when empty).
size_t WarmUpHeap(const HeapWarmUpLimits& limits, const std::function<int64_t()>& now = {});

// Once the start (and any load) is done, the heap's free memory beyond
// `keptBytes` at the top of the main heap goes back to the system, in every
// thread's heap too: the start's warm-up, a load's and its pictures' workers
// leave tens of megabytes free that the windows' paints never take again.
// Returns whether any memory went back.
bool ReturnFreeHeap(size_t keptBytes = HeapKeptForPictures);

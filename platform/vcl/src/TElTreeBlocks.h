#pragma once
// The blocks the study trees' items are made in, and an allocator over them
// for what is kept with the items.

#include <cstddef>

namespace std::pmr {
class memory_resource;
}

// The blocks tree items and their Qt items are made in (safe on any thread).
// The records kept with the items of a tree can come from them as well, so
// that the pieces of one row lie side by side.
std::pmr::memory_resource& TElTreeBlocks();

// An allocator over TElTreeBlocks.
template <class T>
struct TElTreeBlockAllocator
{
    using value_type = T;
    TElTreeBlockAllocator() = default;
    template <class U>
    TElTreeBlockAllocator(const TElTreeBlockAllocator<U>&) noexcept
    {
    }
    T* allocate(std::size_t n);
    void deallocate(T* block, std::size_t n) noexcept;
    friend bool operator==(const TElTreeBlockAllocator&, const TElTreeBlockAllocator&) { return true; }
};

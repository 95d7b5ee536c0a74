/*
 * Keeps page contents in a shared anonymous mapping that is itself inaccessible, and shows them
 * through a second mapping laid over a reserved range. MakePageArray, AllocateUserPhysicalPages
 * and VirtualAllocReserve come first; MapUserPhysicalPages then shows the pages, or hides them
 * again when given a null array. Contents survive the hiding because they belong to the shared
 * mapping. No record of addresses or sizes is kept here, so the caller must pass the same ones
 * again on release.
 */
#include "PhysicalPages.h"

#include <sys/mman.h>
#include <unistd.h>

#include <cerrno>
#include <vector>

namespace {

constexpr int kReserveFlags = MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE;

} // namespace

MemoryMapCalls MemoryMapCalls::System()
{
    MemoryMapCalls calls;
    calls.Mmap = [](void* address, size_t length, int protection, int flags) {
        return ::mmap(address, length, protection, flags, -1, 0);
    };
    calls.Mremap = [](void* oldAddress, size_t oldLength, size_t newLength, int flags, void* newAddress) {
        return ::mremap(oldAddress, oldLength, newLength, flags, newAddress);
    };
    calls.Mprotect = [](void* address, size_t length, int protection) {
        return ::mprotect(address, length, protection);
    };
    calls.Munmap = [](void* address, size_t length) { return ::munmap(address, length); };
    calls.Madvise = [](void* address, size_t length, int advice) { return ::madvise(address, length, advice); };
    calls.Mincore = [](void* address, size_t length, unsigned char* residency) {
        return ::mincore(address, length, residency);
    };
    return calls;
}

size_t SystemPageSize()
{
    static const size_t size = [] {
        const long value = ::sysconf(_SC_PAGESIZE);
        return value > 0 ? static_cast<size_t>(value) : size_t{4096};
    }();
    return size;
}

size_t PagesFor(size_t bytes)
{
    const size_t page = SystemPageSize();
    // Dividing first avoids the overflow that adding page - 1 to a huge count would cause; with
    // 4096-byte pages, 4097 bytes give 1 + 1 = 2.
    return bytes / page + (bytes % page != 0 ? 1 : 0);
}

void* MakePageArray(const MemoryMapCalls& calls, size_t pageCount)
{
    if (pageCount == 0) {
        errno = EINVAL;
        return nullptr;
    }
    // MAP_SHARED is what later lets mremap make a second view of the same pages; a private mapping
    // cannot be duplicated that way.
    void* array = calls.Mmap(nullptr, pageCount * SystemPageSize(), PROT_NONE,
                             MAP_SHARED | MAP_ANONYMOUS | MAP_NORESERVE);
    return array == MAP_FAILED ? nullptr : array;
}

bool AllocateUserPhysicalPages(const MemoryMapCalls& calls, size_t& pageCount, void* pageArray)
{
    if (pageArray == nullptr || pageCount == 0) {
        errno = EINVAL;
        return false;
    }
    const size_t length = pageCount * SystemPageSize();
    // Populating for write needs a writable range, so access is opened for that step and closed
    // again below.
    if (calls.Mprotect(pageArray, length, PROT_READ | PROT_WRITE) != 0)
        return false;
    size_t obtained = pageCount;
    if (calls.Madvise(pageArray, length, MADV_POPULATE_WRITE) != 0 && errno != EINVAL) {
        // The kernel ran out part way: the pages that are there are the ones
        // obtained. (EINVAL: a kernel that cannot populate ahead; the pages
        // then come with the first write.)
        std::vector<unsigned char> residency(pageCount);
        obtained = 0;
        if (calls.Mincore(pageArray, length, residency.data()) == 0) {
            for (unsigned char page : residency)
                obtained += (page & 1u);
        }
    }
    if (calls.Mprotect(pageArray, length, PROT_NONE) != 0)
        return false;
    // A shortfall, even down to 0 pages, still returns true, so callers must compare the count
    // with what they asked for.
    pageCount = obtained;
    return true;
}

void* VirtualAllocReserve(const MemoryMapCalls& calls, size_t bytes)
{
    if (bytes == 0) {
        errno = EINVAL;
        return nullptr;
    }
    void* address = calls.Mmap(nullptr, PagesFor(bytes) * SystemPageSize(), PROT_NONE, kReserveFlags);
    return address == MAP_FAILED ? nullptr : address;
}

bool MapUserPhysicalPages(const MemoryMapCalls& calls, void* address, size_t pageCount, void* pageArray)
{
    if (address == nullptr || pageCount == 0) {
        errno = EINVAL;
        return false;
    }
    const size_t length = pageCount * SystemPageSize();
    // MAP_FIXED replaces the view in a single call, so the address range is never free for another
    // mapping to take.
    if (pageArray == nullptr)
        return calls.Mmap(address, length, PROT_NONE, kReserveFlags | MAP_FIXED) != MAP_FAILED;
    // A second mapping of the same shared pages, in place of the reservation.
    if (calls.Mremap(pageArray, 0, length, MREMAP_MAYMOVE | MREMAP_FIXED, address) == MAP_FAILED)
        return false;
    // The new view starts with the page array's PROT_NONE, so access has to be opened here.
    if (calls.Mprotect(address, length, PROT_READ | PROT_WRITE) != 0) {
        // The mmap that restores the reservation may change errno; the caller should see the error
        // of the failed mprotect.
        const int error = errno;
        calls.Mmap(address, length, PROT_NONE, kReserveFlags | MAP_FIXED);
        errno = error;
        return false;
    }
    return true;
}

bool VirtualFreeRelease(const MemoryMapCalls& calls, void* address, size_t bytes)
{
    if (address == nullptr || bytes == 0) {
        errno = EINVAL;
        return false;
    }
    // Rounds up as VirtualAllocReserve does, so the same byte count releases the whole range.
    return calls.Munmap(address, PagesFor(bytes) * SystemPageSize()) == 0;
}

bool FreeUserPhysicalPages(const MemoryMapCalls& calls, size_t pageCount, void* pageArray)
{
    if (pageArray == nullptr || pageCount == 0) {
        errno = EINVAL;
        return false;
    }
    return calls.Madvise(pageArray, pageCount * SystemPageSize(), MADV_REMOVE) == 0;
}

// Unmaps only the array's own view: a range that still maps the pages keeps them alive until it is
// replaced or released.
bool FreePageArray(const MemoryMapCalls& calls, void* pageArray, size_t pageCount)
{
    if (pageArray == nullptr || pageCount == 0) {
        errno = EINVAL;
        return false;
    }
    return calls.Munmap(pageArray, pageCount * SystemPageSize()) == 0;
}

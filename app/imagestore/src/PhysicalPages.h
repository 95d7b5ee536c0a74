#pragma once
// Memory outside the address space, in the terms of the address-windowing
// page functions the memory extension is written in, over anonymous memory
// mappings. The process has plenty of address space on 64-bit Linux, so the
// point is keeping a moved object out of reach, not out of the address space:
//
//   page array (made)            a shared anonymous mapping the size of the
//                                pages, inaccessible (mmap PROT_NONE)
//   AllocateUserPhysicalPages    the pages are obtained now (mprotect, madvise
//                                MADV_POPULATE_WRITE, mprotect PROT_NONE); when
//                                the kernel runs out part way, the page count
//                                comes back as the pages obtained (mincore)
//   VirtualAlloc (reserve)       an inaccessible private range (mmap PROT_NONE)
//   MapUserPhysicalPages         the pages appear in the reserved range
//                                (mremap of the shared mapping, then mprotect)
//   MapUserPhysicalPages (null)  the range is a bare reservation again (mmap
//                                MAP_FIXED PROT_NONE over it)
//   VirtualFree (release)        munmap of the range
//   FreeUserPhysicalPages        the pages go back to the system (madvise
//                                MADV_REMOVE)
//   HeapFree (page array)        munmap of the page array
//
// Nothing is locked in memory: the pages may be swapped like any others, and
// no privilege is needed. Every call goes through MemoryMapCalls, which tests
// replace to make any step fail.

#include <sys/types.h>

#include <cstddef>
#include <functional>

struct MemoryMapCalls
{
    // mmap of anonymous memory (no file, offset 0).
    std::function<void*(void* address, size_t length, int protection, int flags)> Mmap;
    std::function<void*(void* oldAddress, size_t oldLength, size_t newLength, int flags, void* newAddress)> Mremap;
    std::function<int(void* address, size_t length, int protection)> Mprotect;
    std::function<int(void* address, size_t length)> Munmap;
    std::function<int(void* address, size_t length, int advice)> Madvise;
    std::function<int(void* address, size_t length, unsigned char* residency)> Mincore;

    // The system's calls.
    static MemoryMapCalls System();
};

// The system page size (GetSystemInfo).
size_t SystemPageSize();

// Pages needed for a byte count, rounded up.
size_t PagesFor(size_t bytes);

// Makes the page array for pageCount pages; null (errno set) when it cannot.
void* MakePageArray(const MemoryMapCalls& calls, size_t pageCount);

// Obtains the pages of the page array. On success pageCount holds the number
// of pages obtained, which may be smaller than asked.
bool AllocateUserPhysicalPages(const MemoryMapCalls& calls, size_t& pageCount, void* pageArray);

// Reserves an inaccessible range of bytes (rounded up to whole pages).
void* VirtualAllocReserve(const MemoryMapCalls& calls, size_t bytes);

// Maps pageCount pages of the page array at the reserved address; with a null
// page array, unmaps them and leaves the range reserved.
bool MapUserPhysicalPages(const MemoryMapCalls& calls, void* address, size_t pageCount, void* pageArray);

// Releases a range made by VirtualAllocReserve.
bool VirtualFreeRelease(const MemoryMapCalls& calls, void* address, size_t bytes);

// Gives the pages of the page array back to the system.
bool FreeUserPhysicalPages(const MemoryMapCalls& calls, size_t pageCount, void* pageArray);

// Removes the page array (with whatever pages it still holds).
bool FreePageArray(const MemoryMapCalls& calls, void* pageArray, size_t pageCount);

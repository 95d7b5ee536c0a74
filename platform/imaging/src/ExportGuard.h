#pragma once
// No exception leaves an entry point: the program calls them as C functions.
// Each entry point is a function-try-block that turns whatever escaped its
// body into a status.

#include "ZirivavApi.h"

#include <new>

// The status of the exception being handled: ZV_ERR_MEMORY for a failed
// allocation, ZV_ERR_INTERNAL for anything else. Call only inside a handler.
inline int16_t CurrentExceptionStatus() noexcept
{
    try {
        throw;
    } catch (const std::bad_alloc&) {
        return ZV_ERR_MEMORY;
    } catch (...) {
        return ZV_ERR_INTERNAL;
    }
}

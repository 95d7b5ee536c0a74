#pragma once
// The few Windows scalar types and result codes the platform layer speaks in.
// Values match the ones callers compare against and write into the log.

#include <cstdint>

using DWORD = uint32_t;

// A wait without a time limit.
constexpr DWORD INFINITE = 0xFFFFFFFFu;

// Results of a wait on a lock, an event, a semaphore.
constexpr DWORD WAIT_OBJECT_0 = 0;
// The previous owner of a mutex ended while holding it; the caller owns it now.
constexpr DWORD WAIT_ABANDONED = 0x80;
constexpr DWORD WAIT_TIMEOUT = 258;
constexpr DWORD WAIT_FAILED = 0xFFFFFFFFu;

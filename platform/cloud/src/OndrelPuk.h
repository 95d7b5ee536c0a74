#pragma once
// Activation codes of new accounts, drawn from the kernel's random source.

#include <cstddef>

namespace ondrel {

// The characters of a code: no 0, 1, I or O, which are read alike.
inline constexpr char kPukAlphabet[] = "ABCDEFGHJKLMNPQRSTUVWXYZ23456789";
constexpr int kPukBufferSize = 10;

// Writes `length` (1 to 9) characters and a NUL into the buffer of
// kPukBufferSize bytes; writes nothing and answers false for any other length
// or when no random bytes can be had.
bool generatePukCode(int length, char* buffer);

} // namespace ondrel

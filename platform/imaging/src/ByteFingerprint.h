#pragma once
// A fast 64-bit fingerprint of a byte range, used to notice that the bytes
// of an object handle (or a frame's block) changed between two library
// calls. Not a cryptographic hash: it only has to tell changed bytes from
// unchanged ones, at memory speed, because it runs over the whole pixel data
// on every render.

#include <cstddef>
#include <cstdint>

// The same value for the same bytes on every machine and in every build
// (the vector path and the plain path compute the same sums).
uint64_t ByteFingerprint(const uint8_t* data, size_t size);

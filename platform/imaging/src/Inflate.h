#pragma once
// The Deflated Explicit VR Little Endian transfer syntax compresses the
// dataset with raw deflate (no zlib header).

#include <cstddef>
#include <cstdint>
#include <vector>

// Appends the inflated bytes to `out`; false for data that is no deflate
// stream or that would grow beyond 256 MiB.
bool InflateDataset(const uint8_t* data, size_t size, std::vector<uint8_t>& out);

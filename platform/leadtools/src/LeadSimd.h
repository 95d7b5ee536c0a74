#pragma once
// Wide-vector loops of the display bitmap operations, chosen at run time:
// the processor the program runs on may lack the instructions, and the plain
// loops of the callers then do the work. Each gives exactly what the plain
// loop gives.

#include <cstddef>
#include <cstdint>

namespace lead_detail {

// Whether the processor has the 512-bit byte permutes (AVX-512 F, BW, VBMI).
bool HasByteVectors();

// p[i] = table[p[i]] for i < count. Needs HasByteVectors().
void LookUpBytesWide(uint8_t* p, size_t count, const uint8_t (&table)[256]);

// dst[x] = 0xff000000 | src[x] * 0x010101 for x < count: grey levels as
// opaque 32-bit colours. Needs HasByteVectors().
void SpreadGreyWide(const uint8_t* src, uint32_t* dst, int32_t count);

// A nearest-pixel row of one byte per pixel: out[x] = in[columns[x]] for
// x < width, where in holds inWidth bytes. The plan of the row's 64-pixel
// blocks is made once per resize (see NearestRowPlan) and serves every row.
struct NearestRowPlan {
    // Per block of 64 output pixels: the first source column, and whether
    // the block's sources lie within 64 bytes from it (then indices holds
    // their offsets; else the block is gathered pixel by pixel).
    const int32_t* columns = nullptr;
    const int32_t* bases = nullptr;
    const uint8_t* fits = nullptr;
    const uint8_t* indices = nullptr;   // 64 per block
    int32_t width = 0;
    int32_t inWidth = 0;
};
void NearestRowWide(const NearestRowPlan& plan, const uint8_t* in, uint8_t* out);

} // namespace lead_detail

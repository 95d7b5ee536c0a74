// The wide-vector loops of the display bitmap operations (see LeadSimd.h).

#include "LeadSimd.h"

#if defined(__x86_64__)
#include <immintrin.h>
#endif

namespace lead_detail {

#if defined(__x86_64__)

// The all-lanes masked forms of some intrinsics are used where the plain form
// starts from an undefined register that the compiler warns about.

bool HasByteVectors()
{
    // A function-local static is set once, on the first call, so later calls only read a bool. All
    // three features must be present: the loops below are compiled for them whatever the build's
    // target, and would stop with an illegal instruction on a processor that lacks one.
    static const bool have = __builtin_cpu_supports("avx512f") && __builtin_cpu_supports("avx512bw") &&
                             __builtin_cpu_supports("avx512vbmi");
    return have;
}

namespace {

// Two 128-entry permutes, the top bit of each value choosing between them.
__attribute__((target("avx512f,avx512bw,avx512vbmi"))) inline __m512i lookUpWideBlock(__m512i v, __m512i t0,
                                                                                     __m512i t1, __m512i t2,
                                                                                     __m512i t3)
{
    // Each permute uses only the low 7 bits of a value: bit 6 picks the first or second table
    // register, bits 0 to 5 the byte in it. Value 200 (0xc8) has low bits 72, so the high permute
    // reads byte 8 of t3, which is table[192 + 8].
    const __m512i low = _mm512_permutex2var_epi8(t0, v, t1);
    const __m512i high = _mm512_permutex2var_epi8(t2, v, t3);
    return _mm512_mask_blend_epi8(_mm512_movepi8_mask(v), low, high);
}

} // namespace

__attribute__((target("avx512f,avx512bw,avx512vbmi"))) void LookUpBytesWide(uint8_t* p, size_t count,
                                                                              const uint8_t (&table)[256])
{
    const __m512i t0 = _mm512_loadu_si512(table);
    const __m512i t1 = _mm512_loadu_si512(table + 64);
    const __m512i t2 = _mm512_loadu_si512(table + 128);
    const __m512i t3 = _mm512_loadu_si512(table + 192);
    size_t i = 0;
    // Each block is loaded whole before it is stored, so the update in place never looks up an
    // already replaced byte.
    for (; i + 64 <= count; i += 64) {
        _mm512_storeu_si512(p + i, lookUpWideBlock(_mm512_loadu_si512(p + i), t0, t1, t2, t3));
    }
    if (i < count) {
        // Here count - i is 1 to 63, so the shift is defined; 3 bytes left give the mask 0b111.
        // Masked-off bytes are neither read nor written, so nothing past p + count is touched.
        const __mmask64 rest = (__mmask64(1) << (count - i)) - 1;
        _mm512_mask_storeu_epi8(p + i, rest, lookUpWideBlock(_mm512_maskz_loadu_epi8(rest, p + i), t0, t1, t2, t3));
    }
}

__attribute__((target("avx512f,avx512bw"))) void SpreadGreyWide(const uint8_t* src, uint32_t* dst, int32_t count)
{
    // Byte 0 of each 32-bit lane into bytes 0, 1 and 2; byte 3 from the
    // opaque alpha.
    const __m512i spread = _mm512_set4_epi32(int32_t(0x800c0c0c), int32_t(0x80080808), int32_t(0x80040404),
                                             int32_t(0x80000000));
    const __m512i opaque = _mm512_set1_epi32(int32_t(0xff000000u));
    int32_t x = 0;
    for (; x + 16 <= count; x += 16) {
        const __m512i v = _mm512_maskz_cvtepu8_epi32(0xffff, _mm_loadu_si128(reinterpret_cast<const __m128i*>(src + x)));
        // The shuffle picks bytes within each 128-bit quarter, hence the offsets 0, 4, 8 and 12
        // for its four lanes. A control byte of 0x80 yields zero, leaving byte 3 free for the
        // alpha: grey 0x7f becomes 0x007f7f7f, then 0xff7f7f7f.
        _mm512_storeu_si512(dst + x, _mm512_or_si512(_mm512_shuffle_epi8(v, spread), opaque));
    }
    for (; x < count; ++x) {
        dst[x] = 0xff000000u | (uint32_t(src[x]) * 0x010101u);
    }
}

__attribute__((target("avx512f,avx512bw,avx512vbmi"))) void NearestRowWide(const NearestRowPlan& plan,
                                                                             const uint8_t* in, uint8_t* out)
{
    for (int32_t x0 = 0, block = 0; x0 < plan.width; x0 += 64, ++block) {
        const int32_t n = plan.width - x0 < 64 ? plan.width - x0 : 64;
        if (plan.fits[block] == 0) {
            for (int32_t i = 0; i < n; ++i) {
                out[x0 + i] = in[plan.columns[x0 + i]];
            }
            continue;
        }
        const int32_t base = plan.bases[block];
        // The plan must keep base from exceeding inWidth, as a negative shift count is undefined.
        // With inWidth 100 and base 90, 10 bytes remain and the mask is 0x3ff.
        const int32_t available = plan.inWidth - base;
        // Bytes past the end of the row are not read (masked off).
        const __mmask64 load = available >= 64 ? ~__mmask64(0) : (__mmask64(1) << available) - 1;
        const __m512i source = _mm512_maskz_loadu_epi8(load, in + base);
        // All 64 indices are loaded even for a short last block, so the plan's array needs 64
        // entries for each block, the last included.
        const __m512i picked = _mm512_maskz_permutexvar_epi8(~__mmask64(0), _mm512_loadu_si512(plan.indices + size_t(block) * 64), source);
        // Shifting a 64-bit value by 64 is undefined, so a full block gets its mask directly. At
        // width 100 the second block stores 36 bytes.
        const __mmask64 store = n == 64 ? ~__mmask64(0) : (__mmask64(1) << n) - 1;
        _mm512_mask_storeu_epi8(out + x0, store, picked);
    }
}

#else

// Without x86-64 the answer is false and callers stay with their plain loops. The empty bodies
// only satisfy the linker; a call that skipped the check would leave its output unchanged.
bool HasByteVectors() { return false; }
void LookUpBytesWide(uint8_t*, size_t, const uint8_t (&)[256]) {}
void SpreadGreyWide(const uint8_t*, uint32_t*, int32_t) {}
void NearestRowWide(const NearestRowPlan&, const uint8_t*, uint8_t*) {}

#endif

} // namespace lead_detail

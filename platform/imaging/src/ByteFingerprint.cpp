/*
 * Computes a 64-bit fingerprint of a byte buffer from its bytes and its length. Eight running sums
 * start from the key table, take in the data in 1024-byte rounds and then in single 64-byte
 * stripes, and are folded into one value together with the length; left-over bytes are mixed into
 * that value last. The rounds exist in a scalar and an AVX2 form, chosen at run time. Both must
 * leave identical sums, so a change to one has to be made in the other as well.
 */
#include "ByteFingerprint.h"

#include <cstring>

#if defined(__x86_64__)
#include <immintrin.h>
#endif

namespace {

// Eight 64-bit lanes over 64-byte stripes: each lane adds the product of the
// two halves of its word mixed with a key, and the raw word of its
// neighbour, so every bit of every word reaches the sums. Every 16 stripes
// the lanes are scrambled, so that changes in different stripes do not
// cancel out.
constexpr size_t kLanes = 8;
constexpr size_t kStripe = kLanes * sizeof(uint64_t);
constexpr size_t kStripesPerRound = 16;

constexpr uint64_t kKeys[kLanes] = {
    0xbe4ba423396cfeb8ull, 0x1cad21f72c81017cull, 0xdb979083e96dd4deull, 0x1f67b3b7a4a44072ull,
    0x78e5c0cc4ee679cbull, 0x2172ffcc7dd05a82ull, 0x8e2443f7744608b8ull, 0x4c263a81e69035e0ull,
};
constexpr uint64_t kPrime1 = 0x9E3779B185EBCA87ull;
constexpr uint64_t kPrime2 = 0xC2B2AE3D27D4EB4Full;
constexpr uint32_t kPrime32 = 0x9E3779B1u;

// Copying through memcpy allows p to have any alignment. The word is taken in the machine's byte
// order, so the fingerprint depends on that order.
uint64_t load64(const uint8_t* p)
{
    uint64_t v;
    std::memcpy(&v, p, sizeof v);
    return v;
}

// Each step can be undone (a shifted xor, or a product with an odd constant), so two different
// inputs never give the same output. Zero stays zero.
uint64_t mix64(uint64_t h)
{
    h ^= h >> 33;
    h *= kPrime2;
    h ^= h >> 29;
    h *= kPrime1;
    h ^= h >> 32;
    return h;
}

void stripeScalar(uint64_t (&acc)[kLanes], const uint8_t* p)
{
    uint64_t words[kLanes];
    for (size_t i = 0; i < kLanes; ++i)
        words[i] = load64(p + i * 8);
    for (size_t i = 0; i < kLanes; ++i) {
        const uint64_t k = words[i] ^ kKeys[i];
        // The product alone can lose data: when one half of k is 0 it is 0 whatever the other half
        // holds. The raw word therefore goes to the paired sum, word 0 to sum 1 and word 1 to sum
        // 0.
        acc[i ^ 1] += words[i];
        acc[i] += (k & 0xffffffffull) * (k >> 32);
    }
}

void scrambleScalar(uint64_t (&acc)[kLanes])
{
    for (size_t i = 0; i < kLanes; ++i) {
        uint64_t a = acc[i];
        a ^= a >> 47;
        a ^= kKeys[(i + 3) % kLanes];
        // Multiplying both halves by a 32-bit prime, as the vector path does.
        const uint64_t lo = (a & 0xffffffffull) * kPrime32;
        // Bits of this product above the lower 32 fall out in the shift, so lo + hi equals a *
        // kPrime32 modulo 2^64.
        const uint64_t hi = ((a >> 32) * kPrime32) << 32;
        acc[i] = lo + hi;
    }
}

void roundsScalar(uint64_t (&acc)[kLanes], const uint8_t* p, size_t rounds)
{
    for (size_t r = 0; r < rounds; ++r) {
        for (size_t s = 0; s < kStripesPerRound; ++s)
            stripeScalar(acc, p + s * kStripe);
        scrambleScalar(acc);
        p += kStripesPerRound * kStripe;
    }
}

#if defined(__x86_64__)
// The target attribute compiles this for AVX2 whatever the build's flags, so it may run only after
// haveAvx2() has returned true.
__attribute__((target("avx2"))) inline __m256i scrambleAvx2(__m256i a, __m256i key, __m256i prime)
{
    a = _mm256_xor_si256(a, _mm256_srli_epi64(a, 47));
    a = _mm256_xor_si256(a, key);
    const __m256i lo = _mm256_mul_epu32(a, prime);
    const __m256i hi = _mm256_slli_epi64(_mm256_mul_epu32(_mm256_srli_epi64(a, 32), prime), 32);
    return _mm256_add_epi64(lo, hi);
}

__attribute__((target("avx2"))) void roundsAvx2(uint64_t (&acc)[kLanes], const uint8_t* p, size_t rounds)
{
    __m256i a0 = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(acc));
    __m256i a1 = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(acc + 4));
    const __m256i k0 = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(kKeys));
    const __m256i k1 = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(kKeys + 4));
    // Keys of lane (i + 3) % 8 for the scramble.
    alignas(32) uint64_t shifted[kLanes];
    for (size_t i = 0; i < kLanes; ++i)
        shifted[i] = kKeys[(i + 3) % kLanes];
    const __m256i s0 = _mm256_load_si256(reinterpret_cast<const __m256i*>(shifted));
    const __m256i s1 = _mm256_load_si256(reinterpret_cast<const __m256i*>(shifted + 4));
    const __m256i prime = _mm256_set1_epi32(int32_t(kPrime32));
    for (size_t r = 0; r < rounds; ++r) {
        for (size_t s = 0; s < kStripesPerRound; ++s) {
            const uint8_t* q = p + s * kStripe;
            const __m256i d0 = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(q));
            const __m256i d1 = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(q + 32));
            const __m256i x0 = _mm256_xor_si256(d0, k0);
            const __m256i x1 = _mm256_xor_si256(d1, k1);
            // lo * hi of each 64-bit lane.
            const __m256i p0 = _mm256_mul_epu32(x0, _mm256_srli_epi64(x0, 32));
            const __m256i p1 = _mm256_mul_epu32(x1, _mm256_srli_epi64(x1, 32));
            // acc[i ^ 1] += word[i]: swap neighbouring 64-bit lanes.
            a0 = _mm256_add_epi64(a0, _mm256_add_epi64(p0, _mm256_permute4x64_epi64(d0, 0xB1)));
            a1 = _mm256_add_epi64(a1, _mm256_add_epi64(p1, _mm256_permute4x64_epi64(d1, 0xB1)));
        }
        a0 = scrambleAvx2(a0, s0, prime);
        a1 = scrambleAvx2(a1, s1, prime);
        p += kStripesPerRound * kStripe;
    }
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(acc), a0);
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(acc + 4), a1);
}

bool haveAvx2()
{
    static const bool have = __builtin_cpu_supports("avx2");
    return have;
}
#endif

} // namespace

uint64_t ByteFingerprint(const uint8_t* data, size_t size)
{
    uint64_t acc[kLanes];
    for (size_t i = 0; i < kLanes; ++i)
        acc[i] = kKeys[i] ^ (uint64_t(i) * kPrime1);
    constexpr size_t roundBytes = kStripesPerRound * kStripe;
    // Null data gives no rounds and skips both later loops, so the result then depends on size
    // alone.
    const size_t rounds = data != nullptr ? size / roundBytes : 0;
#if defined(__x86_64__)
    if (haveAvx2())
        roundsAvx2(acc, data, rounds);
    else
        roundsScalar(acc, data, rounds);
#else
    roundsScalar(acc, data, rounds);
#endif
    // For 1100 bytes: one round covers 1024, one stripe reaches 1088, and the last 12 bytes are
    // mixed singly.
    size_t done = rounds * roundBytes;
    // The remaining whole stripes, then the last bytes one word at a time.
    for (; data != nullptr && done + kStripe <= size; done += kStripe)
        stripeScalar(acc, data + done);
    uint64_t h = uint64_t(size) * kPrime1;
    for (size_t i = 0; i < kLanes; ++i)
        h = mix64(h ^ acc[i]) + kPrime2;
    // The offset sits above the byte's 8 bits, so equal bytes at different places enter as
    // different values.
    for (; data != nullptr && done < size; ++done)
        h = mix64(h ^ (uint64_t(data[done]) + (uint64_t(done) << 8)));
    return mix64(h);
}

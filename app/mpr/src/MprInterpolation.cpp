#include "MprInterpolation.h"

#include <immintrin.h>

#include <algorithm>
#include <cmath>
#include <limits>

MprDivider::MprDivider(int64_t divisor) : m_divisor(std::clamp<int64_t>(divisor, 1, int64_t{1} << 31))
{
    // l = ceil(log2 d); m = floor(2^(N + l) / d) + 1 leaves an error below
    // x / (d x 2^N) < 1 / d, so the floor of the product is the quotient.
    uint32_t l = 0;
    while ((int64_t{1} << l) < m_divisor)
        ++l;
    m_shift = static_cast<uint32_t>(DividendBits) + l;
    const unsigned __int128 power = static_cast<unsigned __int128>(1) << m_shift;
    m_magic = static_cast<uint64_t>(power / static_cast<unsigned __int128>(m_divisor)) + 1;
}

namespace {

int64_t blendWeightOf(double share)
{
    constexpr double Cap = 1e9;
    if (!(share > 0.0))
        return static_cast<int64_t>(Cap);
    return static_cast<int64_t>(std::min(std::trunc(10000.0 / share), Cap));
}

} // namespace

MprBlendWeights MprBlendWeights::ForFraction(double f)
{
    // The fraction arrives as the single-precision value the rows are
    // computed with, so weights stay those of 32-bit fractions.
    const float first = static_cast<float>(f);
    const float second = 1.0f - first;
    return MprBlendWeights{MprDivider(blendWeightOf(first)), MprDivider(blendWeightOf(second))};
}

// ---------------------------------------------------------------- whole lines
//
// Several values at a time in double precision: a x 10000 and the weight are
// whole numbers below 2^53, so both are exact, and the division is rounded
// once. That rounding never carries the quotient across a whole number: a
// quotient x / w that is not whole lies at least 1 / w from the next one,
// while the rounding moves it by at most |x / w| x 2^-53 < 1 / w. The
// truncated quotient is therefore the integer division's. The sum of the two
// is then wrapped into 32 bits as the 64-bit sum is.

namespace {

bool haveAvx2()
{
    static const bool have = __builtin_cpu_supports("avx2");
    return have;
}

// One lane: what Blend gives, from the exact divisors.
int32_t blendLane(int32_t first, int32_t second, double byFirst, double bySecond)
{
    const double sum = std::trunc(first * 10000.0 / byFirst) + std::trunc(second * 10000.0 / bySecond);
    return static_cast<int32_t>(static_cast<int64_t>(sum));
}

// Four lanes; `byFirst` and `bySecond` hold the divisors of the lanes.
__attribute__((target("avx2"))) inline __m128i blendLanes(__m128i first, __m128i second, __m256d byFirst,
                                                         __m256d bySecond)
{
    const __m256d scale = _mm256_set1_pd(10000.0);
    const __m256d a = _mm256_div_pd(_mm256_mul_pd(_mm256_cvtepi32_pd(first), scale), byFirst);
    const __m256d b = _mm256_div_pd(_mm256_mul_pd(_mm256_cvtepi32_pd(second), scale), bySecond);
    constexpr int Truncate = _MM_FROUND_TO_ZERO | _MM_FROUND_NO_EXC;
    const __m256d sum = _mm256_add_pd(_mm256_round_pd(a, Truncate), _mm256_round_pd(b, Truncate));
    // sum - 2^32 x floor((sum + 2^31) / 2^32): the 32-bit value of the sum.
    const __m256d wraps = _mm256_floor_pd(
        _mm256_mul_pd(_mm256_add_pd(sum, _mm256_set1_pd(2147483648.0)), _mm256_set1_pd(1.0 / 4294967296.0)));
    return _mm256_cvttpd_epi32(_mm256_sub_pd(sum, _mm256_mul_pd(wraps, _mm256_set1_pd(4294967296.0))));
}

__attribute__((target("avx2"))) void blendLineAvx2(const int32_t* first, const int32_t* second, int32_t* out,
                                                   size_t count, double byFirst, double bySecond)
{
    const __m256d wa = _mm256_set1_pd(byFirst);
    const __m256d wb = _mm256_set1_pd(bySecond);
    size_t i = 0;
    for (; i + 4 <= count; i += 4) {
        const __m128i a = _mm_loadu_si128(reinterpret_cast<const __m128i*>(first + i));
        const __m128i b = _mm_loadu_si128(reinterpret_cast<const __m128i*>(second + i));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(out + i), blendLanes(a, b, wa, wb));
    }
    for (; i < count; ++i)
        out[i] = blendLane(first[i], second[i], byFirst, bySecond);
}

__attribute__((target("avx2"))) void applyLineAvx2(const int32_t* first, const int32_t* second, int32_t* out,
                                                   size_t count, const double* byFirst, const double* bySecond)
{
    size_t i = 0;
    for (; i + 4 <= count; i += 4) {
        const __m128i a = _mm_loadu_si128(reinterpret_cast<const __m128i*>(first + i));
        const __m128i b = _mm_loadu_si128(reinterpret_cast<const __m128i*>(second + i));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(out + i),
                         blendLanes(a, b, _mm256_loadu_pd(byFirst + i), _mm256_loadu_pd(bySecond + i)));
    }
    for (; i < count; ++i)
        out[i] = blendLane(first[i], second[i], byFirst[i], bySecond[i]);
}

} // namespace

void MprBlendWeights::BlendLine(const int32_t* first, const int32_t* second, int32_t* out, size_t count) const
{
    if (haveAvx2()) {
        blendLineAvx2(first, second, out, count, static_cast<double>(byFirst.Divisor()),
                      static_cast<double>(bySecond.Divisor()));
        return;
    }
    for (size_t i = 0; i < count; ++i)
        out[i] = Blend(first[i], second[i]);
}

void MprBlendLine::Clear()
{
    m_byFirst.clear();
    m_bySecond.clear();
}

void MprBlendLine::Add(const MprBlendWeights& weights)
{
    m_byFirst.push_back(static_cast<double>(weights.byFirst.Divisor()));
    m_bySecond.push_back(static_cast<double>(weights.bySecond.Divisor()));
}

void MprBlendLine::AddWhole()
{
    m_byFirst.push_back(10000.0);
    m_bySecond.push_back(std::numeric_limits<double>::infinity());
}

void MprBlendLine::Apply(const int32_t* first, const int32_t* second, int32_t* out) const
{
    const size_t count = Size();
    if (haveAvx2()) {
        applyLineAvx2(first, second, out, count, m_byFirst.data(), m_bySecond.data());
        return;
    }
    for (size_t i = 0; i < count; ++i)
        out[i] = blendLane(first[i], second[i], m_byFirst[i], m_bySecond[i]);
}

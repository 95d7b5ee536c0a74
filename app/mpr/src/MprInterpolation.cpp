#include "MprInterpolation.h"

#include <algorithm>
#include <cmath>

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

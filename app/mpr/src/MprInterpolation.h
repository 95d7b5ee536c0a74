#pragma once
// The integer blend of two modality values that every reconstruction uses:
// trunc(a x 10000 / wA) + trunc(b x 10000 / wB), the weights computed once
// for a row (or a sample position) from the fraction f of the first value.
// The products are 64-bit, so values lifted far by a slope do not wrap, and
// the divisions are exact multiply-shifts. Whole lines are blended several
// values at a time with the same results.

#include <cstddef>
#include <cstdint>
#include <vector>

// Truncating division of |x| < 2^46 by a fixed divisor from 1 to 2^31 by one
// multiplication and a shift; equal to x / divisor for every such x.
class MprDivider
{
public:
    explicit MprDivider(int64_t divisor = 1);
    int64_t Divide(int64_t x) const
    {
        const uint64_t magnitude = x < 0 ? static_cast<uint64_t>(-x) : static_cast<uint64_t>(x);
        const auto quotient =
            static_cast<int64_t>((static_cast<unsigned __int128>(magnitude) * m_magic) >> m_shift);
        return x < 0 ? -quotient : quotient;
    }
    int64_t Divisor() const { return m_divisor; }

    static constexpr int DividendBits = 46;

private:
    int64_t m_divisor = 1;
    uint64_t m_magic = 0;
    uint32_t m_shift = 0;
};

struct MprBlendWeights
{
    // f is the weight of the first value, 1 - f that of the second; each
    // weight is min(trunc(10000 / share), 1e9), so a share of 0 adds nothing.
    static MprBlendWeights ForFraction(double f);

    int32_t Blend(int32_t first, int32_t second) const
    {
        return static_cast<int32_t>(byFirst.Divide(int64_t{first} * 10000) + bySecond.Divide(int64_t{second} * 10000));
    }
    // out[i] = Blend(first[i], second[i]) for i < count.
    void BlendLine(const int32_t* first, const int32_t* second, int32_t* out, size_t count) const;

    MprDivider byFirst;
    MprDivider bySecond;
};

// A line of positions, each with weights of its own, or taking its first
// value alone: the columns of an oblique image between the cut line's samples.
class MprBlendLine
{
public:
    void Clear();
    void Add(const MprBlendWeights& weights);
    void AddWhole();
    size_t Size() const { return m_byFirst.size(); }
    // out[i] = Blend(first[i], second[i]) with position i's weights, or
    // first[i] where the position is whole; for i < Size().
    void Apply(const int32_t* first, const int32_t* second, int32_t* out) const;

private:
    // The divisors of each position; a whole one divides the first value
    // by 10000 and the second by infinity.
    std::vector<double> m_byFirst;
    std::vector<double> m_bySecond;
};

// Resizing a display bitmap with an interpolation filter: separable
// resampling with normalised weights, one pass per axis. Nearest pixel and
// bilinear, the filters of the interactive paint, have paths of their own
// with tables made once per call and integer arithmetic.

#include "LeadBitmap.h"
#include "LeadBitmapInternal.h"
#include "LeadSimd.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <functional>
#include <new>
#include <utility>
#include <vector>

#if defined(__x86_64__) || defined(__i386__)
#include <immintrin.h>
#endif

using namespace lead_detail;

namespace {

enum class Sampling { Nearest, Bresenham, Filter };

struct Filter {
    Sampling sampling = Sampling::Nearest;
    double support = 0.0;       // radius of the kernel at scale 1
    bool widen = true;          // spread the kernel over the source when shrinking
    double (*kernel)(double) = nullptr;
};

double Box(double t) { return (t >= -0.5 && t < 0.5) ? 1.0 : 0.0; }
double Tent(double t)
{
    t = std::abs(t);
    return t < 1.0 ? 1.0 - t : 0.0;
}
double Hermite(double t)
{
    t = std::abs(t);
    return t < 1.0 ? (2.0 * t - 3.0) * t * t + 1.0 : 0.0;
}
double QuadraticBSpline(double t)
{
    t = std::abs(t);
    if (t < 0.5) {
        return 0.75 - t * t;
    }
    if (t < 1.5) {
        return 0.5 * (t - 1.5) * (t - 1.5);
    }
    return 0.0;
}
double CubicBSpline(double t)
{
    t = std::abs(t);
    if (t < 1.0) {
        return 0.5 * t * t * t - t * t + 2.0 / 3.0;
    }
    if (t < 2.0) {
        const double u = 2.0 - t;
        return u * u * u / 6.0;
    }
    return 0.0;
}
double Sinc(double x)
{
    if (x == 0.0) {
        return 1.0;
    }
    x *= M_PI;
    return std::sin(x) / x;
}
double Lanczos3(double t) { return std::abs(t) < 3.0 ? Sinc(t) * Sinc(t / 3.0) : 0.0; }
// Mitchell-Netravali with B = C = 1/3.
double Mitchell(double t)
{
    constexpr double B = 1.0 / 3.0;
    constexpr double C = 1.0 / 3.0;
    t = std::abs(t);
    if (t < 1.0) {
        return ((12 - 9 * B - 6 * C) * t * t * t + (-18 + 12 * B + 6 * C) * t * t + (6 - 2 * B)) / 6.0;
    }
    if (t < 2.0) {
        return ((-B - 6 * C) * t * t * t + (6 * B + 30 * C) * t * t + (-12 * B - 48 * C) * t + (8 * B + 24 * C))
               / 6.0;
    }
    return 0.0;
}
double Cosine(double t) { return std::abs(t) < 1.0 ? 0.5 * (1.0 + std::cos(M_PI * t)) : 0.0; }
// Keys' cubic with parameter a.
template <int AThousandths>
double KeysCubic(double t)
{
    constexpr double a = AThousandths / 1000.0;
    t = std::abs(t);
    if (t < 1.0) {
        return ((a + 2.0) * t - (a + 3.0)) * t * t + 1.0;
    }
    if (t < 2.0) {
        return ((a * t - 5.0 * a) * t + 8.0 * a) * t - 4.0 * a;
    }
    return 0.0;
}
// Interpolating quadratic (Dodgson).
double Quadratic(double t)
{
    t = std::abs(t);
    if (t <= 0.5) {
        return 1.0 - 2.0 * t * t;
    }
    if (t < 1.5) {
        return t * t - 2.5 * t + 1.5;
    }
    return 0.0;
}

Filter FilterFor(int32_t code)
{
    switch (code) {
    case 2:  // linear
    case 17: // bilinear
        return {Sampling::Filter, 1.0, false, Tent};
    case 4: return {Sampling::Filter, 2.0, true, KeysCubic<-750>};
    case 5: return {Sampling::Filter, 1.0, true, Tent};
    case 6: return {Sampling::Filter, 1.0, true, Hermite};
    case 7:
    case 8: return {Sampling::Filter, 1.5, true, QuadraticBSpline};
    case 9: return {Sampling::Filter, 2.0, true, CubicBSpline};
    case 10: return {Sampling::Filter, 0.5, true, Box};
    case 11: return {Sampling::Filter, 3.0, true, Lanczos3};
    case 12: return {Sampling::Filter, 2.0, true, Mitchell};
    case 13: return {Sampling::Filter, 1.0, true, Cosine};
    case 14: return {Sampling::Filter, 2.0, true, KeysCubic<-500>};
    case 15: return {Sampling::Filter, 1.5, true, Quadratic};
    case 16: return {Sampling::Filter, 2.0, true, KeysCubic<-1000>};
    case 18: return {Sampling::Bresenham, 0.0, false, nullptr};
    default: return {Sampling::Nearest, 0.0, false, nullptr};
    }
}

// The pixels of a resize's result: the buffer the previous resize on this
// thread gave back, grown when it is too small, so that a paint repeated
// at the same size allocates nothing. Every output pixel is written by the
// resizers, so the buffer is not cleared.
constexpr size_t kLargestSpareBytes = size_t(32) << 20;

std::vector<uint8_t>& SparePixels()
{
    static thread_local std::vector<uint8_t> spare;
    return spare;
}

int32_t ReusePixels(BITMAPHANDLE& b, int32_t width, int32_t height, int32_t bitsPerPixel)
{
    b.Data.swap(SparePixels());
    return ReshapePixels(b, width, height, bitsPerPixel, false);
}

// The resized bitmap takes the result's pixels; its old buffer is kept for
// the next resize (unless it is very large).
void TakeResult(BITMAPHANDLE& b, BITMAPHANDLE& result)
{
    b.Data.swap(result.Data);
    b.Width = result.Width;
    b.Height = result.Height;
    b.BytesPerLine = result.BytesPerLine;
    if (result.Data.capacity() <= kLargestSpareBytes) {
        SparePixels().swap(result.Data);
    }
}

// Weights of one output position: source indexes first .. first + count - 1.
struct Contribution {
    int32_t first = 0;
    std::vector<double> weights;
};

std::vector<Contribution> Contributions(int32_t from, int32_t to, const Filter& filter)
{
    std::vector<Contribution> result(static_cast<size_t>(to));
    const double scale = double(to) / double(from);
    const double stretch = (filter.widen && scale < 1.0) ? 1.0 / scale : 1.0;
    const double radius = filter.support * stretch;
    for (int32_t i = 0; i < to; ++i) {
        const double centre = (i + 0.5) / scale - 0.5;
        int32_t lo = int32_t(std::floor(centre - radius));
        int32_t hi = int32_t(std::ceil(centre + radius));
        Contribution& c = result[size_t(i)];
        std::vector<double> raw;
        double sum = 0.0;
        for (int32_t j = lo; j <= hi; ++j) {
            const double wgt = filter.kernel((j - centre) / stretch);
            raw.push_back(wgt);
            sum += wgt;
        }
        if (std::abs(sum) < 1e-12) {
            // A kernel that misses every sample: take the nearest one.
            const int32_t nearest = std::clamp(int32_t(std::floor(centre + 0.5)), 0, from - 1);
            c.first = nearest;
            c.weights = {1.0};
            continue;
        }
        // Samples beyond the edge repeat the edge pixel.
        const int32_t first = std::clamp(lo, 0, from - 1);
        const int32_t last = std::clamp(hi, 0, from - 1);
        c.first = first;
        c.weights.assign(size_t(last - first + 1), 0.0);
        for (int32_t j = lo; j <= hi; ++j) {
            c.weights[size_t(std::clamp(j, 0, from - 1) - first)] += raw[size_t(j - lo)] / sum;
        }
    }
    return result;
}

// Index of the source pixel shown at output position i.
int32_t SampleIndex(int32_t i, int32_t from, int32_t to, Sampling sampling)
{
    if (sampling == Sampling::Bresenham) {
        return int32_t(int64_t(i) * from / to);
    }
    return int32_t((int64_t(2 * i + 1) * from) / (2 * int64_t(to)));
}

// Nearest-pixel resize: a column table for the whole picture, and a source
// row that repeats is copied from the output row made before.
int32_t ResizeNearest(BITMAPHANDLE& b, int32_t width, int32_t height, Sampling sampling)
{
    BITMAPHANDLE result;
    const int32_t made = ReusePixels(result, width, height, b.BitsPerPixel);
    if (made != LEAD_SUCCESS) {
        return made;
    }
    const int32_t bpp = BytesPerPixel(b);
    const size_t rowBytes = size_t(width) * size_t(bpp);
    try {
        std::vector<int32_t> columns(static_cast<size_t>(width));
        bool identity = width == b.Width;
        for (int32_t x = 0; x < width; ++x) {
            columns[size_t(x)] = SampleIndex(x, b.Width, width, sampling) * bpp;
            identity = identity && columns[size_t(x)] == x * bpp;
        }
        // One byte a pixel on a processor with byte permutes: each block of
        // 64 output pixels is picked from one load of its sources.
        const bool wide = bpp == 1 && !identity && HasByteVectors();
        std::vector<int32_t> bases;
        std::vector<uint8_t> fits;
        std::vector<uint8_t> indices;
        NearestRowPlan plan;
        if (wide) {
            const size_t blocks = (size_t(width) + 63) / 64;
            bases.resize(blocks);
            fits.resize(blocks);
            indices.assign(blocks * 64, 0);
            for (size_t k = 0; k < blocks; ++k) {
                const size_t x0 = k * 64;
                const size_t n = std::min<size_t>(64, size_t(width) - x0);
                const int32_t base = columns[x0];
                bool fit = true;
                for (size_t i = 0; i < n && fit; ++i) {
                    const int32_t offset = columns[x0 + i] - base;
                    fit = offset >= 0 && offset < 64;
                    indices[x0 + i] = uint8_t(fit ? offset : 0);
                }
                bases[k] = base;
                fits[k] = fit ? 1 : 0;
            }
            plan = NearestRowPlan{columns.data(), bases.data(), fits.data(), indices.data(), width, b.Width};
        }
        int32_t previousSource = -1;
        const uint8_t* previousOut = nullptr;
        for (int32_t y = 0; y < height; ++y) {
            // Rows are sampled as displayed (top down), so integer stepping
            // starts at the top of the picture.
            const int32_t sy = b.Height - 1 - SampleIndex(y, b.Height, height, sampling);
            uint8_t* out = RowPtr(result, height - 1 - y);
            if (sy == previousSource) {
                std::memcpy(out, previousOut, rowBytes);
                continue;
            }
            const uint8_t* in = RowPtr(b, sy);
            if (identity) {
                std::memcpy(out, in, rowBytes);
            } else if (wide) {
                NearestRowWide(plan, in, out);
            } else if (bpp == 1) {
                for (int32_t x = 0; x < width; ++x) {
                    out[x] = in[columns[size_t(x)]];
                }
            } else {
                for (int32_t x = 0; x < width; ++x) {
                    const uint8_t* p = in + columns[size_t(x)];
                    uint8_t* q = out + size_t(x) * 3;
                    q[0] = p[0];
                    q[1] = p[1];
                    q[2] = p[2];
                }
            }
            previousSource = sy;
            previousOut = out;
        }
    } catch (const std::bad_alloc&) {
        return LEAD_ERROR_NO_MEMORY;
    }
    TakeResult(b, result);
    return LEAD_SUCCESS;
}

// ---- bilinear in fixed point ----
//
// Weights are 12-bit fractions; a row filtered across keeps each channel
// times 128 in 16 bits, and the blend down rounds back to 8 bits. The
// error against exact arithmetic stays far below half a grey step, so a
// value differs from the exact one only where that one lies at a rounding
// boundary.

constexpr int32_t kWeightBits = 12;
constexpr int32_t kWeightOne = 1 << kWeightBits;
constexpr int32_t kMidShift = 5;                               // 12-bit weights, 7-bit fraction kept
constexpr int32_t kDownShift = kWeightBits + kWeightBits - kMidShift; // back to 8 bits

// Along one axis, output position i reads source first[i] and first[i] +
// step with weights kWeightOne - second[i] and second[i]. Samples beyond
// the edge repeat the edge pixel, which here means all weight on it.
struct TwoTaps {
    std::vector<int32_t> first;
    std::vector<int32_t> second;
    int32_t step = 1;
};

TwoTaps BilinearTaps(int32_t from, int32_t to)
{
    TwoTaps taps;
    taps.first.resize(size_t(to));
    taps.second.resize(size_t(to));
    taps.step = from > 1 ? 1 : 0;
    const double scale = double(to) / double(from);
    for (int32_t i = 0; i < to; ++i) {
        const double centre = (i + 0.5) / scale - 0.5;
        const double below = std::floor(centre);
        int32_t first = int32_t(below);
        int32_t weight = int32_t(std::lround((centre - below) * kWeightOne));
        if (from == 1 || first < 0) {
            first = 0;
            weight = 0;
        } else if (first >= from - 1) {
            first = from - 2;
            weight = kWeightOne;
        }
        taps.first[size_t(i)] = first;
        taps.second[size_t(i)] = weight;
    }
    return taps;
}

// Filtering across, one entry per output value (channels interleaved):
// the byte offset of the first source value, the second lies next bytes
// further; the weights as a pair of 16-bit halves (first low, second high).
// Blocks of eight values whose source bytes lie within 16 bytes from
// blockBase also have a byte shuffle that moves each value's two source
// bytes into the halves of its 32-bit lane (blockBase -1: too spread out).
struct AcrossTable {
    std::vector<int32_t> offset;
    std::vector<int32_t> weights;
    int32_t next = 0;
    std::vector<int32_t> blockBase;
    std::vector<uint8_t> blockShuffle; // 32 bytes a block: both 16-byte lanes
};

constexpr size_t kBlock = 8;

AcrossTable MakeAcrossTable(const TwoTaps& taps, int32_t ch)
{
    AcrossTable table;
    const size_t width = taps.first.size();
    const size_t count = width * size_t(ch);
    table.offset.resize(count);
    table.weights.resize(count);
    table.next = taps.step * ch;
    for (size_t x = 0; x < width; ++x) {
        const uint32_t w1 = uint32_t(taps.second[x]);
        const uint32_t w0 = uint32_t(kWeightOne) - w1;
        for (int32_t c = 0; c < ch; ++c) {
            table.offset[x * size_t(ch) + size_t(c)] = taps.first[x] * ch + c;
            table.weights[x * size_t(ch) + size_t(c)] = int32_t(w0 | (w1 << 16));
        }
    }
    const size_t blocks = count / kBlock;
    table.blockBase.assign(blocks, -1);
    table.blockShuffle.assign(blocks * 32, 0x80);
    for (size_t k = 0; k < blocks; ++k) {
        // Offsets need not rise within a block (a pixel's channels are read
        // again when the next output pixel reads the same source pixel).
        int32_t base = table.offset[k * kBlock];
        int32_t top = base;
        for (size_t j = 0; j < kBlock; ++j) {
            base = std::min(base, table.offset[k * kBlock + j]);
            top = std::max(top, table.offset[k * kBlock + j] + table.next);
        }
        if (top - base >= 16) {
            continue;
        }
        table.blockBase[k] = base;
        for (size_t j = 0; j < kBlock; ++j) {
            // Lanes 0..3 in the low 16 bytes, 4..7 in the high 16 bytes.
            const int32_t o = table.offset[k * kBlock + j] - base;
            uint8_t* lane = table.blockShuffle.data() + k * 32 + (j / 4) * 16 + (j % 4) * 4;
            lane[0] = uint8_t(o);
            lane[2] = uint8_t(o + table.next);
        }
    }
    return table;
}

// The tables of the sizes resized lately on this thread: a paint repeated
// at the same tile size (every move of a drag) takes its weights from here.
constexpr size_t kKeptTables = 4;

const TwoTaps& CachedTaps(int32_t from, int32_t to)
{
    struct Entry {
        int32_t from = -1;
        int32_t to = -1;
        TwoTaps taps;
    };
    static thread_local std::array<Entry, kKeptTables> kept;
    static thread_local size_t next = 0;
    for (Entry& e : kept) {
        if (e.from == from && e.to == to) {
            return e.taps;
        }
    }
    Entry& e = kept[next];
    next = (next + 1) % kKeptTables;
    e.from = -1; // stays unused should the table not be made
    e.taps = BilinearTaps(from, to);
    e.from = from;
    e.to = to;
    return e.taps;
}

const AcrossTable& CachedAcrossTable(int32_t from, int32_t to, int32_t ch)
{
    struct Entry {
        int32_t from = -1;
        int32_t to = -1;
        int32_t ch = 0;
        AcrossTable table;
    };
    static thread_local std::array<Entry, kKeptTables> kept;
    static thread_local size_t next = 0;
    for (Entry& e : kept) {
        if (e.from == from && e.to == to && e.ch == ch) {
            return e.table;
        }
    }
    Entry& e = kept[next];
    next = (next + 1) % kKeptTables;
    e.from = -1;
    e.table = MakeAcrossTable(BilinearTaps(from, to), ch);
    e.from = from;
    e.to = to;
    e.ch = ch;
    return e.table;
}

constexpr int32_t kAcrossRound = 1 << (kMidShift - 1);

void FilterAcrossScalar(const uint8_t* src, const AcrossTable& table, int16_t* mid, size_t from, size_t to)
{
    const int32_t next = table.next;
    for (size_t i = from; i < to; ++i) {
        const uint8_t* p = src + table.offset[i];
        const int32_t w = table.weights[i];
        mid[i] = int16_t((p[0] * (w & 0xffff) + p[next] * (w >> 16) + kAcrossRound) >> kMidShift);
    }
}

#if defined(__x86_64__) || defined(__i386__)
#define LEAD_RESIZE_AVX2 1
// Eight values a block: the 16 source bytes from the block base in both
// lanes, shuffled into (first, second) pairs, one multiply-add with the
// weights. Blocks too spread out, or whose 16 bytes would run past the
// source, go the scalar way.
__attribute__((target("avx2"))) void FilterAcrossAvx2(const uint8_t* src, size_t srcBytes, const AcrossTable& table,
                                                      int16_t* mid)
{
    const __m256i half = _mm256_set1_epi32(kAcrossRound);
    for (size_t k = 0; k < table.blockBase.size(); ++k) {
        const int32_t base = table.blockBase[k];
        const size_t i = k * kBlock;
        if (base < 0 || size_t(base) + 16 > srcBytes) {
            FilterAcrossScalar(src, table, mid, i, i + kBlock);
            continue;
        }
        const __m256i bytes =
            _mm256_broadcastsi128_si256(_mm_loadu_si128(reinterpret_cast<const __m128i*>(src + base)));
        const __m256i shuffle = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(table.blockShuffle.data() + k * 32));
        const __m256i pairs = _mm256_shuffle_epi8(bytes, shuffle);
        const __m256i weights = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(table.weights.data() + i));
        const __m256i sum = _mm256_srli_epi32(_mm256_add_epi32(_mm256_madd_epi16(pairs, weights), half), kMidShift);
        const __m256i packed = _mm256_permute4x64_epi64(_mm256_packus_epi32(sum, sum), 0x08);
        _mm_storeu_si128(reinterpret_cast<__m128i*>(mid + i), _mm256_castsi256_si128(packed));
    }
}

bool HaveAvx2()
{
    static const bool have = __builtin_cpu_supports("avx2");
    return have;
}
#endif

// One source row filtered across. srcBytes is what may be read from src.
void FilterAcross(const uint8_t* src, size_t srcBytes, const AcrossTable& table, int16_t* mid)
{
    size_t done = 0;
#if defined(LEAD_RESIZE_AVX2)
    if (HaveAvx2()) {
        FilterAcrossAvx2(src, srcBytes, table, mid);
        done = table.blockBase.size() * kBlock;
    }
#else
    (void)srcBytes;
#endif
    FilterAcrossScalar(src, table, mid, done, table.offset.size());
}

// Two filtered rows blended down into 8-bit values.
void BlendDown(const int16_t* upper, const int16_t* lower, int32_t w1, uint8_t* out, size_t count)
{
    constexpr int32_t round = 1 << (kDownShift - 1);
    const int32_t w0 = kWeightOne - w1;
    size_t i = 0;
#if defined(__SSE2__)
    // Pairs (upper, lower) times (w0, w1) summed: one madd per four values.
    const __m128i weights = _mm_set1_epi32(int32_t((uint32_t(w1) << 16) | uint32_t(w0)));
    const __m128i half = _mm_set1_epi32(round);
    for (; i + 16 <= count; i += 16) {
        const __m128i a0 = _mm_loadu_si128(reinterpret_cast<const __m128i*>(upper + i));
        const __m128i b0 = _mm_loadu_si128(reinterpret_cast<const __m128i*>(lower + i));
        const __m128i a1 = _mm_loadu_si128(reinterpret_cast<const __m128i*>(upper + i + 8));
        const __m128i b1 = _mm_loadu_si128(reinterpret_cast<const __m128i*>(lower + i + 8));
        auto blend = [&](__m128i a, __m128i b) {
            const __m128i lo = _mm_srai_epi32(_mm_add_epi32(_mm_madd_epi16(_mm_unpacklo_epi16(a, b), weights), half),
                                              kDownShift);
            const __m128i hi = _mm_srai_epi32(_mm_add_epi32(_mm_madd_epi16(_mm_unpackhi_epi16(a, b), weights), half),
                                              kDownShift);
            return _mm_packs_epi32(lo, hi);
        };
        const __m128i bytes = _mm_packus_epi16(blend(a0, b0), blend(a1, b1));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(out + i), bytes);
    }
#endif
    for (; i < count; ++i) {
        out[i] = uint8_t((upper[i] * w0 + lower[i] * w1 + round) >> kDownShift);
    }
}

// The two most recent source rows filtered across, so that each source row
// is filtered once however many output rows read it.
class AcrossRows {
public:
    AcrossRows(size_t values, std::function<void(int32_t, int16_t*)> filter)
        : filter_(std::move(filter)), rows_{-1, -1}, buffers_{std::vector<int16_t>(values), std::vector<int16_t>(values)}
    {
    }
    // The filtered row; keep is a row that must stay cached.
    const int16_t* Get(int32_t row, int32_t keep)
    {
        for (int slot = 0; slot < 2; ++slot) {
            if (rows_[slot] == row) {
                return buffers_[slot].data();
            }
        }
        const int slot = rows_[0] == keep ? 1 : 0;
        filter_(row, buffers_[slot].data());
        rows_[slot] = row;
        return buffers_[slot].data();
    }

private:
    std::function<void(int32_t, int16_t*)> filter_;
    int32_t rows_[2];
    std::vector<int16_t> buffers_[2];
};

// Hands every output row with its two source rows filtered across and the
// weight of the lower one to emit, which gives false to stop.
template <typename Emit>
void BilinearRows(int32_t srcHeight, int32_t height, AcrossRows& across, Emit emit)
{
    const TwoTaps& down = CachedTaps(srcHeight, height);
    for (int32_t y = 0; y < height; ++y) {
        const int32_t r0 = down.first[size_t(y)];
        const int32_t r1 = r0 + down.step;
        const int16_t* upper = across.Get(r0, r1);
        const int16_t* lower = across.Get(r1, r0);
        if (!emit(y, upper, lower, down.second[size_t(y)])) {
            return;
        }
    }
}

// Bilinear resize of 8-bit pictures whose used palette entries are all grey:
// one channel, mapped back to the nearest palette entry. False when a
// coloured entry turns up (nothing of the result is kept then).
bool BilinearGreyIndexed(const BITMAPHANDLE& b, BITMAPHANDLE& result)
{
    const int32_t width = result.Width;
    if (L_IsIdentityGreyPalette(b.Palette)) {
        // Pixel values are grey levels and every level is its own entry:
        // filter the rows as they are and keep the blended levels.
        const AcrossTable& table = CachedAcrossTable(b.Width, width, 1);
        AcrossRows rows(size_t(width), [&](int32_t y, int16_t* mid) {
            // Reads may run on into the following rows of the buffer.
            const size_t start = size_t(y) * size_t(b.BytesPerLine);
            FilterAcross(b.Data.data() + start, b.Data.size() - start, table, mid);
        });
        BilinearRows(b.Height, result.Height, rows,
                     [&](int32_t y, const int16_t* upper, const int16_t* lower, int32_t w1) {
                         BlendDown(upper, lower, w1, RowPtr(result, y), size_t(width));
                         return true;
                     });
        return true;
    }
    // Per entry its grey value, with bit 8 set for a coloured entry.
    std::array<uint16_t, 256> entries;
    for (int i = 0; i < 256; ++i) {
        const RGBQUAD& e = b.Palette[i];
        const bool coloured = e.rgbRed != e.rgbBlue || e.rgbGreen != e.rgbBlue;
        entries[size_t(i)] = uint16_t(e.rgbBlue | (coloured ? 0x100 : 0));
    }
    const int32_t w = b.Width;
    bool allGrey = true;
    const AcrossTable& table = CachedAcrossTable(b.Width, width, 1);
    std::vector<uint8_t> values(static_cast<size_t>(w) + 3); // room for the wide reads
    AcrossRows rows(size_t(width), [&](int32_t y, int16_t* mid) {
        const uint8_t* row = RowPtr(b, y);
        const uint16_t* entry = entries.data();
        uint8_t* grey = values.data();
        uint16_t seen = 0;
        for (int32_t x = 0; x < w; ++x) {
            const uint16_t e = entry[row[x]];
            grey[x] = uint8_t(e);
            seen |= e;
        }
        allGrey = allGrey && (seen & 0x100) == 0;
        FilterAcross(grey, values.size(), table, mid);
    });
    NearestPaletteIndex nearest(b.Palette);
    std::array<int16_t, 256> index;
    index.fill(-1);
    std::vector<uint8_t> blended(static_cast<size_t>(width));
    BilinearRows(b.Height, result.Height, rows,
                 [&](int32_t y, const int16_t* upper, const int16_t* lower, int32_t w1) {
                     if (!allGrey) {
                         return false;
                     }
                     BlendDown(upper, lower, w1, blended.data(), size_t(width));
                     uint8_t* out = RowPtr(result, y);
                     const uint8_t* grey = blended.data();
                     int16_t* known = index.data();
                     for (int32_t x = 0; x < width; ++x) {
                         const uint8_t v = grey[x];
                         int16_t i = known[v];
                         if (i < 0) {
                             i = known[v] = nearest(v, v, v);
                         }
                         out[x] = uint8_t(i);
                     }
                     return true;
                 });
    return allGrey;
}

int32_t ResizeBilinear(BITMAPHANDLE& b, int32_t width, int32_t height)
{
    BITMAPHANDLE result;
    const int32_t made = ReusePixels(result, width, height, b.BitsPerPixel);
    if (made != LEAD_SUCCESS) {
        return made;
    }
    const int32_t w = b.Width;
    try {
        const size_t values = size_t(width) * 3;
        if (b.BitsPerPixel == 8) {
            if (!BilinearGreyIndexed(b, result)) {
                // Colours: filter blue, green and red, then the nearest entry.
                const AcrossTable& table = CachedAcrossTable(w, width, 3);
                std::vector<uint8_t> bgr(size_t(w) * 3 + 3); // room for the wide reads
                AcrossRows rows(values, [&](int32_t y, int16_t* mid) {
                    const uint8_t* row = RowPtr(b, y);
                    for (int32_t x = 0; x < w; ++x) {
                        const RGBQUAD& e = b.Palette[row[x]];
                        bgr[3 * size_t(x)] = e.rgbBlue;
                        bgr[3 * size_t(x) + 1] = e.rgbGreen;
                        bgr[3 * size_t(x) + 2] = e.rgbRed;
                    }
                    FilterAcross(bgr.data(), bgr.size(), table, mid);
                });
                NearestPaletteIndex nearest(b.Palette);
                std::vector<uint8_t> blended(values);
                BilinearRows(b.Height, height, rows,
                             [&](int32_t y, const int16_t* upper, const int16_t* lower, int32_t w1) {
                                 BlendDown(upper, lower, w1, blended.data(), values);
                                 uint8_t* out = RowPtr(result, y);
                                 for (int32_t x = 0; x < width; ++x) {
                                     const uint8_t* v = blended.data() + 3 * size_t(x);
                                     out[x] = nearest(v[2], v[1], v[0]);
                                 }
                                 return true;
                             });
            }
        } else {
            const AcrossTable& table = CachedAcrossTable(w, width, 3);
            AcrossRows rows(values, [&](int32_t y, int16_t* mid) {
                // Reads may run on into the following rows of the buffer.
                const size_t start = size_t(y) * size_t(b.BytesPerLine);
                FilterAcross(b.Data.data() + start, b.Data.size() - start, table, mid);
            });
            BilinearRows(b.Height, height, rows,
                         [&](int32_t y, const int16_t* upper, const int16_t* lower, int32_t w1) {
                             BlendDown(upper, lower, w1, RowPtr(result, y), values);
                             return true;
                         });
        }
    } catch (const std::bad_alloc&) {
        return LEAD_ERROR_NO_MEMORY;
    }
    TakeResult(b, result);
    return LEAD_SUCCESS;
}

int32_t ResizeFiltered(BITMAPHANDLE& b, int32_t width, int32_t height, const Filter& filter)
{
    BITMAPHANDLE result;
    const int32_t made = ReusePixels(result, width, height, b.BitsPerPixel);
    if (made != LEAD_SUCCESS) {
        return made;
    }
    const int32_t w = b.Width;
    const int32_t h = b.Height;
    const bool indexed = b.BitsPerPixel == 8;
    constexpr int32_t ch = 3; // filtering runs on blue, green, red
    try {
        // Each source row as channels (8-bit through the palette), filtered
        // across into mid; then mid filtered down.
        const auto across = Contributions(w, width, filter);
        std::vector<float> src(size_t(w) * ch);
        std::vector<float> mid(size_t(width) * h * ch);
        for (int32_t y = 0; y < h; ++y) {
            const uint8_t* row = RowPtr(b, y);
            for (int32_t x = 0; x < w; ++x) {
                if (indexed) {
                    const RGBQUAD& e = b.Palette[row[x]];
                    src[3 * size_t(x)] = e.rgbBlue;
                    src[3 * size_t(x) + 1] = e.rgbGreen;
                    src[3 * size_t(x) + 2] = e.rgbRed;
                } else {
                    src[3 * size_t(x)] = row[3 * x];
                    src[3 * size_t(x) + 1] = row[3 * x + 1];
                    src[3 * size_t(x) + 2] = row[3 * x + 2];
                }
            }
            float* dst = mid.data() + size_t(y) * width * ch;
            for (int32_t x = 0; x < width; ++x) {
                const Contribution& c = across[size_t(x)];
                double acc[ch] = {0, 0, 0};
                for (size_t k = 0; k < c.weights.size(); ++k) {
                    const float* p = src.data() + (size_t(c.first) + k) * ch;
                    for (int32_t i = 0; i < ch; ++i) {
                        acc[i] += c.weights[k] * p[i];
                    }
                }
                for (int32_t i = 0; i < ch; ++i) {
                    dst[size_t(x) * ch + i] = float(acc[i]);
                }
            }
        }
        const auto down = Contributions(h, height, filter);
        NearestPaletteIndex nearest(b.Palette);
        for (int32_t y = 0; y < height; ++y) {
            const Contribution& c = down[size_t(y)];
            uint8_t* out = RowPtr(result, y);
            for (int32_t x = 0; x < width; ++x) {
                double acc[ch] = {0, 0, 0};
                for (size_t k = 0; k < c.weights.size(); ++k) {
                    const float* p = mid.data() + ((size_t(c.first) + k) * width + x) * ch;
                    for (int32_t i = 0; i < ch; ++i) {
                        acc[i] += c.weights[k] * p[i];
                    }
                }
                uint8_t v[ch];
                for (int32_t i = 0; i < ch; ++i) {
                    v[i] = uint8_t(std::clamp(std::lround(acc[i]), 0L, 255L));
                }
                if (indexed) {
                    out[x] = nearest(v[2], v[1], v[0]);
                } else {
                    std::memcpy(out + size_t(x) * 3, v, 3);
                }
            }
        }
    } catch (const std::bad_alloc&) {
        return LEAD_ERROR_NO_MEMORY;
    }
    TakeResult(b, result);
    return LEAD_SUCCESS;
}

// ---- one axis of one-byte samples ----
//
// A picture resized along the one axis whose size changes, as the copy with
// square pixels of a picture with non-square ones is made on every paint:
// its samples are bytes (the channels of 24-bit pixels, or the grey levels
// of 8-bit pixels whose used palette entries are all grey, mapped back to
// the nearest entry as the general path does), the weights are in fixed
// point, and each output row is a weighted sum of whole source rows (or
// each output pixel of its row's pixels), without the general path's trip
// through three float channels.

constexpr int32_t kFixedShift = 14;
constexpr int32_t kFixedOne = 1 << kFixedShift;

struct FixedContribution {
    int32_t first = 0;
    std::vector<int32_t> weights;
};

// The filter's weights rounded to fixed point, each set summing to exactly
// one so that a constant picture stays constant.
std::vector<FixedContribution> FixedContributions(int32_t from, int32_t to, const Filter& filter)
{
    const std::vector<Contribution> exact = Contributions(from, to, filter);
    std::vector<FixedContribution> result(exact.size());
    for (size_t i = 0; i < exact.size(); ++i) {
        FixedContribution& c = result[i];
        c.first = exact[i].first;
        int32_t sum = 0;
        size_t largest = 0;
        for (size_t k = 0; k < exact[i].weights.size(); ++k) {
            c.weights.push_back(int32_t(std::lround(exact[i].weights[k] * kFixedOne)));
            sum += c.weights.back();
            if (std::abs(c.weights.back()) > std::abs(c.weights[largest])) {
                largest = k;
            }
        }
        if (!c.weights.empty()) {
            c.weights[largest] += kFixedOne - sum;
        }
    }
    return result;
}

uint8_t FixedToByte(int32_t value)
{
    return uint8_t(std::clamp((value + kFixedOne / 2) >> kFixedShift, 0, 255));
}

// The grey levels of an 8-bit picture, row by row as its pixels lie, and
// for each level the palette entry that shows it; false when a pixel uses a
// coloured entry.
bool GreyLevels(const BITMAPHANDLE& b, std::vector<uint8_t>& levels, std::array<uint8_t, 256>& entryOf)
{
    std::array<uint8_t, 256> level{};
    std::array<bool, 256> coloured{};
    for (int i = 0; i < 256; ++i) {
        const RGBQUAD& e = b.Palette[i];
        level[size_t(i)] = e.rgbBlue;
        coloured[size_t(i)] = e.rgbRed != e.rgbBlue || e.rgbGreen != e.rgbBlue;
    }
    levels.resize(size_t(b.Height) * size_t(b.BytesPerLine));
    bool anyColoured = false;
    for (int32_t y = 0; y < b.Height; ++y) {
        const uint8_t* row = RowPtr(b, y);
        uint8_t* out = levels.data() + size_t(y) * size_t(b.BytesPerLine);
        for (int32_t x = 0; x < b.Width; ++x) {
            anyColoured |= coloured[row[x]];
            out[x] = level[row[x]];
        }
    }
    if (anyColoured) {
        return false;
    }
    NearestPaletteIndex nearest(b.Palette);
    for (int g = 0; g < 256; ++g) {
        entryOf[size_t(g)] = nearest(uint8_t(g), uint8_t(g), uint8_t(g));
    }
    return true;
}

// sums[x] += weight * row[x] over a whole row; the weight fits 16 bits.
void AddWeightedRow(int32_t* sums, const uint8_t* row, int32_t weight, size_t count)
{
    size_t x = 0;
#if defined(__SSE2__)
    // Sixteen samples a step: 16-bit products split into their halves and
    // joined to 32 bits.
    const __m128i zero = _mm_setzero_si128();
    const __m128i w = _mm_set1_epi16(int16_t(weight));
    for (; x + 16 <= count; x += 16) {
        const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(row + x));
        for (int half = 0; half < 2; ++half) {
            const __m128i v16 = half == 0 ? _mm_unpacklo_epi8(v, zero) : _mm_unpackhi_epi8(v, zero);
            const __m128i lo = _mm_mullo_epi16(v16, w);
            const __m128i hi = _mm_mulhi_epi16(v16, w);
            __m128i* out = reinterpret_cast<__m128i*>(sums + x + 8 * half);
            _mm_storeu_si128(out, _mm_add_epi32(_mm_loadu_si128(out), _mm_unpacklo_epi16(lo, hi)));
            _mm_storeu_si128(out + 1, _mm_add_epi32(_mm_loadu_si128(out + 1), _mm_unpackhi_epi16(lo, hi)));
        }
    }
#endif
    for (; x < count; ++x) {
        sums[x] += weight * int32_t(row[x]);
    }
}

// False when the picture's samples are no bytes (a coloured entry of an
// 8-bit palette in use); nothing is changed then.
bool ResizeOneAxisBytes(BITMAPHANDLE& b, int32_t width, int32_t height, const Filter& filter, int32_t& status)
{
    std::vector<uint8_t> levels;
    std::array<uint8_t, 256> entryOf{};
    const bool indexed = b.BitsPerPixel == 8;
    if (indexed && !GreyLevels(b, levels, entryOf)) {
        return false;
    }
    const size_t stride = size_t(b.BytesPerLine);
    const uint8_t* samples = indexed ? levels.data() : b.Data.data();
    const auto put = [&](uint8_t* out, int32_t value) { *out = indexed ? entryOf[FixedToByte(value)] : FixedToByte(value); };
    BITMAPHANDLE result;
    status = ReusePixels(result, width, height, b.BitsPerPixel);
    if (status != LEAD_SUCCESS) {
        return true;
    }
    const int32_t bpp = BytesPerPixel(b);
    try {
        if (width == b.Width) {
            const std::vector<FixedContribution> down = FixedContributions(b.Height, height, filter);
            const size_t bytes = size_t(width) * size_t(bpp);
            std::vector<int32_t> sums(bytes);
            for (int32_t y = 0; y < height; ++y) {
                const FixedContribution& c = down[size_t(y)];
                std::fill(sums.begin(), sums.end(), 0);
                for (size_t k = 0; k < c.weights.size(); ++k) {
                    AddWeightedRow(sums.data(), samples + size_t(c.first + int32_t(k)) * stride, c.weights[k], bytes);
                }
                uint8_t* out = RowPtr(result, y);
                for (size_t x = 0; x < bytes; ++x) {
                    put(out + x, sums[x]);
                }
            }
        } else {
            const std::vector<FixedContribution> across = FixedContributions(b.Width, width, filter);
            for (int32_t y = 0; y < height; ++y) {
                const uint8_t* row = samples + size_t(y) * stride;
                uint8_t* out = RowPtr(result, y);
                for (int32_t x = 0; x < width; ++x) {
                    const FixedContribution& c = across[size_t(x)];
                    for (int32_t channel = 0; channel < bpp; ++channel) {
                        int32_t sum = 0;
                        for (size_t k = 0; k < c.weights.size(); ++k) {
                            sum += c.weights[k] * row[(size_t(c.first) + k) * size_t(bpp) + size_t(channel)];
                        }
                        put(out + size_t(x) * size_t(bpp) + size_t(channel), sum);
                    }
                }
            }
        }
    } catch (const std::bad_alloc&) {
        status = LEAD_ERROR_NO_MEMORY;
        return true;
    }
    TakeResult(b, result);
    status = LEAD_SUCCESS;
    return true;
}

} // namespace

int32_t L_SizeBitmapInterpolate(pBITMAPHANDLE bitmap, int32_t width, int32_t height, int32_t filterCode)
{
    const int32_t status = CheckWritable(bitmap);
    if (status != LEAD_SUCCESS) {
        return status;
    }
    if (width <= 0 || height <= 0) {
        return LEAD_ERROR_INV_PARAMETER;
    }
    if (width == bitmap->Width && height == bitmap->Height) {
        return LEAD_SUCCESS; // nothing to resample; smoothing filters would blur
    }
    const Filter filter = FilterFor(filterCode);
    if (filter.sampling != Sampling::Filter) {
        return ResizeNearest(*bitmap, width, height, filter.sampling);
    }
    if (filter.kernel == Tent && !filter.widen) {
        return ResizeBilinear(*bitmap, width, height);
    }
    if ((width == bitmap->Width || height == bitmap->Height) &&
        (bitmap->BitsPerPixel == 8 || bitmap->BitsPerPixel == 24)) {
        int32_t resized = LEAD_SUCCESS;
        if (ResizeOneAxisBytes(*bitmap, width, height, filter, resized)) {
            return resized;
        }
    }
    return ResizeFiltered(*bitmap, width, height, filter);
}

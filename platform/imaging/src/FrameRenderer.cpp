#include "FrameRenderer.h"

#include "DisplayTables.h"
#include "ZirivavApi.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <iterator>
#include <limits>
#include <vector>

#if defined(__x86_64__)
#include <immintrin.h>
#endif

namespace {

constexpr int32_t kGreyMax = LEAD_GREY_MAX;   // 250: 251..255 are reserved colours
// Stored ranges up to this size are mapped through a table.
constexpr int64_t kMaxTableRange = int64_t(1) << 20;

inline double modality(int32_t stored, const ModalityRescale& r)
{
    // The bias first: the sum is exact, and the rescale of a large value
    // does not cancel against a large intercept.
    const double value = r.Bias == 0.0 ? double(stored) : double(stored) + r.Bias;
    if (r.Lut != nullptr) {
        const auto& table = r.Lut->ModalityLut;
        const double index = std::clamp(value - double(r.Lut->ModalityLutFirst), 0.0, double(table.size() - 1));
        return double(table[size_t(index)]);
    }
    return value * r.Slope + r.Intercept;
}

// The lowest and highest modality value of the image's pixels that are not
// padding; false when every pixel is padding.
bool modalityRange(const ZvDecodedImage& image, const ModalityRescale& r, double& lo, double& hi)
{
    if (!image.Transforms.Padding && r.Lut == nullptr) {
        lo = modality(image.MinStored, r);
        hi = modality(image.MaxStored, r);
        return true;
    }
    lo = std::numeric_limits<double>::max();
    hi = std::numeric_limits<double>::lowest();
    bool any = false;
    for (int32_t v : image.Stored) {
        if (IsPadding(image, v))
            continue;
        const double m = modality(v, r);
        lo = std::min(lo, m);
        hi = std::max(hi, m);
        any = true;
    }
    return any;
}

// The step between two modality values of the image: whole units, or the
// slope where it is a fraction (a PET's 5.9e-08), so that a window of
// fractions is not rounded away.
double valueStep(const ModalityRescale& r)
{
    const double slope = std::fabs(r.Slope);
    return slope > 0.0 && slope < 1.0 ? slope : 1.0;
}

// In steps of the image's values (whole units unless they are fractions),
// without the limits of the window records.
void windowFromRange(double lo, double hi, double step, double& centre, double& width)
{
    if (hi < lo)
        std::swap(lo, hi);
    const double w = std::max(step, hi - lo + step);
    width = std::max(step, std::round(w / step) * step);
    // Halves round up whatever the sign: a picture of one value (centre
    // lo + step / 2, width one step) is black as its lowest value, whether
    // the value is negative or not, in the viewer and in the thumbnail alike.
    centre = std::floor((lo + w / 2.0) / step + 0.5) * step;
    if (!std::isfinite(width) || !std::isfinite(centre) || width <= 0.0) {
        centre = 0.0;
        width = 1.0;
    }
}

// The value that stands for the brightest grey of a lookup table: the
// largest value its bits hold, or its largest value when it exceeds them.
double lutTop(const VoiLutParam& lut)
{
    double top = lut.LutBits > 0 && lut.LutBits <= 16 ? double((1u << lut.LutBits) - 1u) : 65535.0;
    if (!lut.LutData.empty()) {
        const uint16_t largest = *std::max_element(lut.LutData.begin(), lut.LutData.end());
        top = std::max(top, double(largest));
    }
    return top;
}

int32_t lutValue(double value, const VoiLutParam& lut, double top)
{
    const auto& data = lut.LutData;
    if (data.empty() || top <= 0)
        return 0;
    int64_t index = static_cast<int64_t>(std::llround(value)) - lut.LutFirstValue;
    index = std::clamp<int64_t>(index, 0, int64_t(data.size()) - 1);
    return static_cast<int32_t>(std::lround(data[size_t(index)] * kGreyMax / top));
}

// The nearest whole number of a grey value the callers have kept within
// -1 .. 251 (halves up): std::lround's call costs more than the rest of a
// table entry.
inline int32_t nearest(double y)
{
    return static_cast<int32_t>(std::floor(y + 0.5));
}

inline int32_t linearWindow(double value, double centre, double width)
{
    if (width < 1.0) {
        // A window of real values (narrower than one unit, which the
        // whole-unit form below cannot have): the exact linear ramp.
        if (!(width > 0.0))
            return value <= centre ? 0 : kGreyMax;
        const double y = ((value - centre) / width + 0.5) * kGreyMax;
        return std::clamp(static_cast<int32_t>(nearest(std::clamp(y, -1.0, double(kGreyMax) + 1.0))), 0,
                          kGreyMax);
    }
    if (width <= 1.0)
        return value <= centre - 0.5 ? 0 : kGreyMax;
    const double lower = centre - 0.5 - (width - 1.0) / 2.0;
    const double upper = centre - 0.5 + (width - 1.0) / 2.0;
    if (value <= lower)
        return 0;
    if (value > upper)
        return kGreyMax;
    const double y = ((value - (centre - 0.5)) / (width - 1.0) + 0.5) * kGreyMax;
    return std::clamp(static_cast<int32_t>(nearest(y)), 0, kGreyMax);
}

inline int32_t windowGrey(double value, double centre, double width, VoiFunction function)
{
    switch (function) {
    case VoiFunction::Linear:
        break;
    case VoiFunction::LinearExact: {
        if (!(width > 0.0))
            return value <= centre ? 0 : kGreyMax;
        if (value <= centre - width / 2.0)
            return 0;
        if (value > centre + width / 2.0)
            return kGreyMax;
        const double y = ((value - centre) / width + 0.5) * kGreyMax;
        return std::clamp(static_cast<int32_t>(nearest(y)), 0, kGreyMax);
    }
    case VoiFunction::Sigmoid: {
        if (!(width > 0.0))
            return value <= centre ? 0 : kGreyMax;
        const double y = kGreyMax / (1.0 + std::exp(-4.0 * (value - centre) / width));
        return std::isfinite(y) ? std::clamp(static_cast<int32_t>(nearest(y)), 0, kGreyMax) : 0;
    }
    }
    return linearWindow(value, centre, width);
}

// The grey value of a stored value: the modality value under the chosen
// window, the grey scale turned round where `invert` says; padding is the
// background, black.
inline uint8_t greyOf(const ZvDecodedImage& image, int32_t stored, const ModalityRescale& rescale,
                      const WindowChoice& window, double top, bool invert)
{
    if (IsPadding(image, stored))
        return 0;
    const double m = modality(stored, rescale);
    int32_t y = window.Lut != nullptr ? lutValue(m, *window.Lut, top)
                                      : windowGrey(m, window.Centre, window.Width, window.Function);
    y = std::clamp(y, 0, kGreyMax);
    return static_cast<uint8_t>(invert ? kGreyMax - y : y);
}

// Describes the bitmap anew. Its pixel memory is reused when it already has
// the size (a new window of the same frame): every byte is written by the
// render, so it is not cleared first.
// The part of a window's table where it changes: every index below First
// gives the entry at First, every index above Last the entry at Last, so an
// index clamped to First..Last finds the same entry. Kept in chunks of 128
// entries for the byte permutes of the vector path, up to the 65536 entries
// of any 16-bit range (a DX's window over all its 14 bits too).
struct RampTable {
    uint16_t First = 0;
    uint16_t Last = 0;
    int Chunks = 0;
    std::vector<uint8_t> Entries;   // Chunks x 128
};

// Up to this many chunks every group of pixels is looked up in each; of a
// longer ramp only the chunks a group spans, and a group spanning more than
// kMaxSpanChunks (noise over the whole range) is looked up pixel by pixel.
constexpr int kAllChunksUpTo = 8;
constexpr int kMaxSpanChunks = 8;

RampTable rampOf(const std::vector<uint8_t>& table)
{
    RampTable ramp;
    const size_t n = table.size();
    if (n == 0 || n > 65536)
        return ramp;
    size_t first = 0;
    while (first < n && table[first] == table[0])
        ++first;
    size_t last = n - 1;
    while (last > 0 && table[last] == table[n - 1])
        --last;
    // One entry of each constant end stays inside the part.
    first = first > 0 ? first - 1 : 0;
    last = std::min(n - 1, last + 1);
    if (last < first)
        last = first;
    const size_t length = last - first + 1;
    ramp.First = static_cast<uint16_t>(first);
    ramp.Last = static_cast<uint16_t>(last);
    ramp.Chunks = static_cast<int>((length + 127) / 128);
    ramp.Entries.assign(size_t(ramp.Chunks) * 128, 0);
    std::memcpy(ramp.Entries.data(), table.data() + first, length);
    return ramp;
}

#if defined(__x86_64__)
bool haveVbmi()
{
    static const bool have = __builtin_cpu_supports("avx512f") && __builtin_cpu_supports("avx512bw") &&
                             __builtin_cpu_supports("avx512vbmi");
    return have;
}

// GCC 12's AVX-512 headers start some intrinsics from a deliberately undefined
// vector and warn of it wherever they are inlined; nothing here reads one.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"

// Sixty-four pixels at a time: the offsets clamped to the changing part,
// narrowed to bytes, and looked up 128 entries at a time with two-table byte
// permutes, each chunk's results taken where the index falls in it. The
// packs that narrow the values interleave them by lanes; `order` puts the
// looked-up bytes back in pixel order (as 32-bit groups).
struct VbmiRamp {
    const uint8_t* Entries;
    int Chunks;
    __m512i First;
    __m512i Last;
};

__attribute__((target("avx512f,avx512bw,avx512vbmi"))) inline VbmiRamp vbmiRamp(const RampTable& ramp)
{
    VbmiRamp v;
    v.Entries = ramp.Entries.data();
    v.Chunks = ramp.Chunks;
    v.First = _mm512_set1_epi16(static_cast<short>(ramp.First));
    v.Last = _mm512_set1_epi16(static_cast<short>(ramp.Last));
    return v;
}

// The smallest of 32 16-bit values.
__attribute__((target("avx512f,avx512bw,avx512vbmi"))) inline uint16_t vbmiLeast(__m512i v)
{
    const __m256i half = _mm256_min_epu16(_mm512_castsi512_si256(v), _mm512_extracti64x4_epi64(v, 1));
    const __m128i quarter = _mm_min_epu16(_mm256_castsi256_si128(half), _mm256_extracti128_si256(half, 1));
    return static_cast<uint16_t>(_mm_cvtsi128_si32(_mm_minpos_epu16(quarter)));
}

// Chunk c of the ramp looked up at the indexes (bits 0..6 of the offsets).
__attribute__((target("avx512f,avx512bw,avx512vbmi"))) inline __m512i vbmiChunk(const VbmiRamp& v, int c,
                                                                                 __m512i index)
{
    const uint8_t* chunk = v.Entries + 128 * size_t(c);
    return _mm512_permutex2var_epi8(_mm512_loadu_si512(chunk), index, _mm512_loadu_si512(chunk + 64));
}

// The bytes of 64 offsets given as two vectors of 32, in the order the
// 16-to-8-bit pack leaves them; false, with nothing looked up, for a group
// that spans more chunks than the vector path takes. Neighbouring pixels
// mostly lie in one or two chunks.
__attribute__((target("avx512f,avx512bw,avx512vbmi"))) inline bool vbmiLookUp(const VbmiRamp& v, __m512i a, __m512i b,
                                                                               __m512i& result)
{
    const __m512i low7 = _mm512_set1_epi16(0x7F);
    a = _mm512_sub_epi16(_mm512_min_epu16(_mm512_max_epu16(a, v.First), v.Last), v.First);
    b = _mm512_sub_epi16(_mm512_min_epu16(_mm512_max_epu16(b, v.First), v.Last), v.First);
    // Index bits 0..6 pick the entry in a chunk, the bits above the chunk.
    const __m512i index = _mm512_packus_epi16(_mm512_and_si512(a, low7), _mm512_and_si512(b, low7));
    // A few chunks are cheaper to look through all than to narrow down.
    int lowest = 0;
    int highest = v.Chunks - 1;
    if (v.Chunks > kAllChunksUpTo) {
        const __m512i ones = _mm512_set1_epi16(-1);
        lowest = vbmiLeast(_mm512_min_epu16(a, b)) >> 7;
        highest = (0xFFFF - vbmiLeast(_mm512_xor_si512(_mm512_max_epu16(a, b), ones))) >> 7;
        if (highest - lowest >= kMaxSpanChunks)
            return false;
    }
    result = vbmiChunk(v, lowest, index);
    if (highest == lowest)
        return true;
    // The chunks counted from the lowest, which keeps them within a byte.
    const __m512i base = _mm512_set1_epi16(static_cast<short>(lowest));
    const __m512i chunkBytes = _mm512_packus_epi16(_mm512_sub_epi16(_mm512_srli_epi16(a, 7), base),
                                                   _mm512_sub_epi16(_mm512_srli_epi16(b, 7), base));
    for (int c = lowest + 1; c <= highest; ++c) {
        const __mmask64 in = _mm512_cmpeq_epi8_mask(chunkBytes, _mm512_set1_epi8(static_cast<char>(c - lowest)));
        result = _mm512_mask_mov_epi8(result, in, vbmiChunk(v, c, index));
    }
    return true;
}

// From the 16-bit offsets of a kept frame; `entries` the whole table, for
// the groups the vector path leaves.
__attribute__((target("avx512f,avx512bw,avx512vbmi"))) int32_t lookUpVbmi(const uint16_t* source, uint8_t* target,
                                                                           int32_t count, const RampTable& ramp,
                                                                           const uint8_t* entries)
{
    const VbmiRamp v = vbmiRamp(ramp);
    const __m512i order = _mm512_setr_epi32(0, 1, 4, 5, 8, 9, 12, 13, 2, 3, 6, 7, 10, 11, 14, 15);
    int32_t x = 0;
    for (; x + 64 <= count; x += 64) {
        __m512i result;
        if (vbmiLookUp(v, _mm512_loadu_si512(source + x), _mm512_loadu_si512(source + x + 32), result)) {
            _mm512_storeu_si512(target + x, _mm512_maskz_permutexvar_epi32(0xFFFF, order, result));
            continue;
        }
        for (int32_t k = x; k < x + 64; ++k)
            target[k] = entries[source[k]];
    }
    return x;
}

// From the 32-bit stored values of a frame just decoded: each less the
// lowest, which leaves it below 65536, narrowed with the 32-to-16-bit pack.
__attribute__((target("avx512f,avx512bw,avx512vbmi"))) int32_t lookUpVbmi(const int32_t* source, uint8_t* target,
                                                                           int32_t count, const RampTable& ramp,
                                                                           const uint8_t* entries, uint32_t lowest)
{
    const VbmiRamp v = vbmiRamp(ramp);
    const __m512i base = _mm512_set1_epi32(static_cast<int32_t>(lowest));
    const __m512i order = _mm512_setr_epi32(0, 4, 8, 12, 1, 5, 9, 13, 2, 6, 10, 14, 3, 7, 11, 15);
    int32_t x = 0;
    for (; x + 64 <= count; x += 64) {
        const __m512i p0 = _mm512_sub_epi32(_mm512_loadu_si512(source + x), base);
        const __m512i p1 = _mm512_sub_epi32(_mm512_loadu_si512(source + x + 16), base);
        const __m512i p2 = _mm512_sub_epi32(_mm512_loadu_si512(source + x + 32), base);
        const __m512i p3 = _mm512_sub_epi32(_mm512_loadu_si512(source + x + 48), base);
        __m512i result;
        if (vbmiLookUp(v, _mm512_packus_epi32(p0, p1), _mm512_packus_epi32(p2, p3), result)) {
            _mm512_storeu_si512(target + x, _mm512_maskz_permutexvar_epi32(0xFFFF, order, result));
            continue;
        }
        for (int32_t k = x; k < x + 64; ++k)
            target[k] = entries[static_cast<uint32_t>(source[k]) - lowest];
    }
    return x;
}
#pragma GCC diagnostic pop
#endif

int16_t describe(pBITMAPHANDLE bitmap, int32_t width, int32_t height, int32_t bits)
{
    std::vector<uint8_t> previous;
    if (!bitmap->DrawingContext && bitmap->IsAllocated())
        previous.swap(bitmap->Data);
    if (L_InitBitmap(bitmap, sizeof(BITMAPHANDLE), width, height, bits) != LEAD_SUCCESS)
        return ZV_ERR_MEMORY;
    if (previous.size() == size_t(bitmap->BytesPerLine) * size_t(height)) {
        bitmap->Data.swap(previous);
        bitmap->Flags |= BITMAP_ALLOCATED;
        return ZV_OK;
    }
    if (L_AllocateBitmap(bitmap, 1) != LEAD_SUCCESS)
        return ZV_ERR_MEMORY;
    return ZV_OK;
}

} // namespace

ModalityRescale RescaleFor(const ZvDecodedImage& image, const tagCW* cw)
{
    ModalityRescale r;
    // A frame's own rescale is one the image's record cannot hold.
    if (cw != nullptr && cw->Valid != 0 && !image.FrameOwnRescale) {
        r.Slope = cw->RescaleSlope == 0.0f ? 1.0 : double(cw->RescaleSlope);
        r.Intercept = cw->RescaleIntercept;
    } else {
        r.Slope = image.FileSlope;
        r.Intercept = image.FileIntercept;
    }
    r.Bias = image.StoredBias;
    if (!image.Transforms.ModalityLut.empty())
        r.Lut = &image.Transforms;
    return r;
}

int32_t LinearWindow(double value, double centre, double width)
{
    return linearWindow(value, centre, width);
}

int32_t WindowGrey(double value, double centre, double width, VoiFunction function)
{
    return windowGrey(value, centre, width, function);
}

void AutoLevelWindow(const ZvDecodedImage& image, const ModalityRescale& rescale, int kind, double& centre,
                     double& width)
{
    if (image.Stored.empty()) {
        centre = 0;
        width = 1;
        return;
    }
    if (kind == 3) {
        // The whole range the stored bits can hold.
        const int bits = std::clamp(image.BitsStored, 1, 32);
        double lo = image.Signed ? -std::ldexp(1.0, bits - 1) : 0.0;
        double hi = image.Signed ? std::ldexp(1.0, bits - 1) - 1.0 : std::ldexp(1.0, bits) - 1.0;
        if (rescale.Lut != nullptr) {
            // What the table can give.
            const auto [least, most] =
                std::minmax_element(rescale.Lut->ModalityLut.begin(), rescale.Lut->ModalityLut.end());
            lo = *least;
            hi = *most;
        } else {
            lo = lo * rescale.Slope + rescale.Intercept;
            hi = hi * rescale.Slope + rescale.Intercept;
        }
        windowFromRange(lo, hi, valueStep(rescale), centre, width);
        return;
    }
    if (kind == 4) {
        // The 1st to the 99th percentile of the values, padding left out.
        StoredValues unpadded;
        const bool padded = image.Transforms.Padding;
        if (padded)
            std::copy_if(image.Stored.begin(), image.Stored.end(), std::back_inserter(unpadded),
                         [&image](int32_t v) { return !IsPadding(image, v); });
        const StoredValues& values = padded ? unpadded : image.Stored;
        if (values.empty()) {
            centre = 0;
            width = 1;
            return;
        }
        const size_t n = values.size();
        const size_t lowRank = static_cast<size_t>(std::floor(0.01 * double(n - 1)));
        const size_t highRank = static_cast<size_t>(std::ceil(0.99 * double(n - 1)));
        int32_t lowValue = image.MinStored, highValue = image.MaxStored;
        const int64_t range = int64_t(image.MaxStored) - image.MinStored + 1;
        if (range <= kMaxTableRange) {
            std::vector<uint32_t> counts(static_cast<size_t>(range), 0);
            for (int32_t v : values)
                ++counts[size_t(int64_t(v) - image.MinStored)];
            size_t seen = 0;
            bool lowFound = false;
            for (size_t i = 0; i < counts.size(); ++i) {
                seen += counts[i];
                if (!lowFound && seen > lowRank) {
                    lowValue = static_cast<int32_t>(image.MinStored + int64_t(i));
                    lowFound = true;
                }
                if (seen > highRank) {
                    highValue = static_cast<int32_t>(image.MinStored + int64_t(i));
                    break;
                }
            }
        } else {
            std::vector<int32_t> copy(values.begin(), values.end());
            std::nth_element(copy.begin(), copy.begin() + std::ptrdiff_t(lowRank), copy.end());
            lowValue = copy[lowRank];
            std::nth_element(copy.begin(), copy.begin() + std::ptrdiff_t(highRank), copy.end());
            highValue = copy[highRank];
        }
        windowFromRange(modality(lowValue, rescale), modality(highValue, rescale), valueStep(rescale), centre, width);
        return;
    }
    double lo = 0, hi = 0;
    if (!modalityRange(image, rescale, lo, hi)) {
        centre = 0;
        width = 1;
        return;
    }
    windowFromRange(lo, hi, valueStep(rescale), centre, width);
}

int16_t RenderGrey(const ZvDecodedImage& image, const ModalityRescale& rescale, const WindowChoice& window,
                   pBITMAPHANDLE bitmap)
{
    const int16_t status = describe(bitmap, image.Width, image.Height, 8);
    if (status != ZV_OK)
        return status;
    ApplyDisplayTable(bitmap->Palette);

    const int32_t w = image.Width;
    const int32_t h = image.Height;
    const PresentationShape shape = image.Transforms.Shape;
    const bool invert = shape == PresentationShape::Inverse ||
                        (shape == PresentationShape::FromPhotometric && image.Monochrome1);
    const double top = window.Lut != nullptr ? lutTop(*window.Lut) : 0.0;
    const int64_t range = int64_t(image.MaxStored) - image.MinStored + 1;
    uint8_t* pixels = bitmap->Data.data();
    const int32_t line = bitmap->BytesPerLine;
    if (range <= kMaxTableRange) {
        std::vector<uint8_t> table(static_cast<size_t>(range));
        for (int64_t i = 0; i < range; ++i)
            table[size_t(i)] = greyOf(image, static_cast<int32_t>(image.MinStored + i), rescale, window, top, invert);
        // Every stored value lies in MinStored .. MaxStored, so the unsigned
        // difference is the table index.
        const uint8_t* entries = table.data();
        const uint32_t lowest = static_cast<uint32_t>(image.MinStored);
        if (image.Offsets.size() == image.Stored.size()) {
            const RampTable ramp = rampOf(table);
            for (int32_t y = 0; y < h; ++y) {
                const uint16_t* source = image.Offsets.data() + size_t(y) * size_t(w);
                uint8_t* target = pixels + size_t(h - 1 - y) * size_t(line);
                int32_t done = 0;
#if defined(__x86_64__)
                if (ramp.Chunks > 0 && haveVbmi())
                    done = lookUpVbmi(source, target, w, ramp, entries);
#endif
                for (int32_t x = done; x < w; ++x)
                    target[x] = entries[source[x]];
            }
            return ZV_OK;
        }
        const RampTable ramp = range <= 65536 ? rampOf(table) : RampTable{};
        for (int32_t y = 0; y < h; ++y) {
            const int32_t* source = image.Stored.data() + size_t(y) * size_t(w);
            uint8_t* target = pixels + size_t(h - 1 - y) * size_t(line);
            int32_t done = 0;
#if defined(__x86_64__)
            if (ramp.Chunks > 0 && haveVbmi())
                done = lookUpVbmi(source, target, w, ramp, entries, lowest);
#endif
            for (int32_t x = done; x < w; ++x)
                target[x] = entries[static_cast<uint32_t>(source[x]) - lowest];
        }
    } else {
        for (int32_t y = 0; y < h; ++y) {
            const int32_t* source = image.Stored.data() + size_t(y) * size_t(w);
            uint8_t* target = pixels + size_t(h - 1 - y) * size_t(line);
            for (int32_t x = 0; x < w; ++x)
                target[x] = greyOf(image, source[x], rescale, window, top, invert);
        }
    }
    return ZV_OK;
}

void PrepareForRewindowing(ZvDecodedImage& image)
{
    const int64_t range = int64_t(image.MaxStored) - image.MinStored + 1;
    if (image.Colour || range > 65536 || image.Offsets.size() == image.Stored.size())
        return;
    image.Offsets.resize(image.Stored.size());
    const uint32_t lowest = static_cast<uint32_t>(image.MinStored);
    for (size_t i = 0; i < image.Stored.size(); ++i)
        image.Offsets[i] = static_cast<uint16_t>(static_cast<uint32_t>(image.Stored[i]) - lowest);
}

int16_t RenderColour(const ZvDecodedImage& image, pBITMAPHANDLE bitmap)
{
    const int16_t status = describe(bitmap, image.Width, image.Height, 24);
    if (status != ZV_OK)
        return status;
    const int32_t w = image.Width;
    const int32_t h = image.Height;
    uint8_t* pixels = bitmap->Data.data();
    for (int32_t y = 0; y < h; ++y) {
        const uint8_t* source = image.Rgb.data() + size_t(y) * size_t(w) * 3;
        uint8_t* target = pixels + size_t(h - 1 - y) * size_t(bitmap->BytesPerLine);
        for (int32_t x = 0; x < w; ++x) {
            target[3 * x] = source[3 * x + 2];
            target[3 * x + 1] = source[3 * x + 1];
            target[3 * x + 2] = source[3 * x];
        }
    }
    return ZV_OK;
}

void FillDensity(const ZvDecodedImage& image, const ModalityRescale& rescale, DensityRequest& request)
{
    request.Average = 0.0f;
    request.Deviation = 0.0f;
    request.Minimum = 0;
    request.Maximum = 0;
    request.Counted = 0;
    if (request.Width <= 0 || request.Height <= 0)
        return;
    // The region is the ellipse the user sees drawn in the box: a pixel
    // counts when its centre lies inside the ellipse inscribed in the box.
    // Only pixels of the frame are read, whatever the box says.
    const int64_t left = std::max<int64_t>(request.Left, 0);
    const int64_t top = std::max<int64_t>(request.Top, 0);
    const int64_t right = std::min<int64_t>(int64_t(request.Left) + request.Width, image.Width);
    const int64_t bottom = std::min<int64_t>(int64_t(request.Top) + request.Height, image.Height);
    const double halfWidth = request.Width / 2.0;
    const double halfHeight = request.Height / 2.0;
    const double centreX = double(request.Left) + halfWidth;
    const double centreY = double(request.Top) + halfHeight;
    double sum = 0.0, sumSquares = 0.0;
    double lo = std::numeric_limits<double>::max(), hi = std::numeric_limits<double>::lowest();
    size_t count = 0;
    for (int64_t y = top; y < bottom; ++y) {
        const double dy = (double(y) + 0.5 - centreY) / halfHeight;
        for (int64_t x = left; x < right; ++x) {
            const double dx = (double(x) + 0.5 - centreX) / halfWidth;
            if (dx * dx + dy * dy > 1.0)
                continue;
            const size_t index = size_t(y) * size_t(image.Width) + size_t(x);
            double v;
            if (image.Colour) {
                const uint8_t* p = image.Rgb.data() + index * 3;
                v = 0.299 * p[0] + 0.587 * p[1] + 0.114 * p[2];
            } else {
                if (IsPadding(image, image.Stored[index]))
                    continue;
                v = modality(image.Stored[index], rescale);
            }
            sum += v;
            sumSquares += v * v;
            lo = std::min(lo, v);
            hi = std::max(hi, v);
            ++count;
        }
    }
    if (count == 0)
        return;
    const double mean = sum / double(count);
    const double variance = std::max(0.0, sumSquares / double(count) - mean * mean);
    request.Average = static_cast<float>(mean);
    request.Deviation = static_cast<float>(std::sqrt(variance));
    request.Minimum = RoundToInt32(lo);
    request.Maximum = RoundToInt32(hi);
    request.Counted = static_cast<int32_t>(std::min<size_t>(count, std::numeric_limits<int32_t>::max()));
}

bool ModalityValueAt(const ZvDecodedImage& image, const ModalityRescale& rescale, int32_t column, int32_t row,
                     double& value)
{
    if (column < 0 || row < 0 || column >= image.Width || row >= image.Height)
        return false;
    const size_t index = size_t(row) * size_t(image.Width) + size_t(column);
    if (image.Colour) {
        if (image.Rgb.size() < (index + 1) * 3)
            return false;
        const uint8_t* p = image.Rgb.data() + index * 3;
        value = 0.299 * p[0] + 0.587 * p[1] + 0.114 * p[2];
    } else {
        if (image.Stored.size() <= index || IsPadding(image, image.Stored[index]))
            return false;
        value = modality(image.Stored[index], rescale);
    }
    return true;
}

// The direct path of native greyscale frames: the stored values are read
// straight from the caller's bytes (bits allocated, stored, high bit, sign
// and byte order as the header gives them) into the decoded image, the
// range taken in the same pass. Everything else (compressed syntaxes,
// colour, unusual layouts) goes through the toolkit in DecodeFrame, which
// gives the same values for the frames handled here.

#include "DecodedImage.h"

#include <dcmtk/dcmdata/dcdeftag.h>

#include <algorithm>
#include <cstring>
#include <limits>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace {

// Frames larger than this are refused by DecodeFrame; they are left to it.
constexpr uint64_t kDirectMaxFrameBytes = uint64_t(1) << 30;

struct GreyLayout {
    int32_t Rows = 0;
    int32_t Columns = 0;
    int BitsAllocated = 0;
    int BitsStored = 0;
    int Shift = 0;   // high bit + 1 - bits stored
    bool Signed = false;
    bool Monochrome1 = false;
};

bool u16Value(DcmItem& item, const DcmTagKey& key, Uint16& value)
{
    return item.findAndGetUint16(key, value).good();
}

// The layout of a frame the direct path reads, false for any other.
bool greyLayoutOf(DcmItem& header, const NativeFrameBytes& bytes, GreyLayout& layout)
{
    Uint16 samples = 0, rows = 0, columns = 0, allocated = 0, stored = 0, high = 0, representation = 0;
    if (!u16Value(header, DCM_SamplesPerPixel, samples) || samples != 1 || !u16Value(header, DCM_Rows, rows) ||
        !u16Value(header, DCM_Columns, columns) || !u16Value(header, DCM_BitsAllocated, allocated) ||
        !u16Value(header, DCM_BitsStored, stored) || !u16Value(header, DCM_HighBit, high) ||
        !u16Value(header, DCM_PixelRepresentation, representation))
        return false;
    if (rows == 0 || columns == 0 || representation > 1)
        return false;
    // 8-bit values as bytes, 16-bit ones as words in the syntax's order.
    if (!((allocated == 8 && !bytes.WordVR) || (allocated == 16 && bytes.WordVR)))
        return false;
    if (stored == 0 || stored > allocated || high >= allocated || high + 1 < stored)
        return false;
    OFString photometric;
    if (header.findAndGetOFString(DCM_PhotometricInterpretation, photometric).bad())
        return false;
    if (photometric != "MONOCHROME1" && photometric != "MONOCHROME2")
        return false;
    const uint64_t frameBytes = uint64_t(rows) * columns * (allocated / 8);
    if (frameBytes > kDirectMaxFrameBytes || bytes.Count < frameBytes)
        return false;
    layout.Rows = rows;
    layout.Columns = columns;
    layout.BitsAllocated = allocated;
    layout.BitsStored = stored;
    layout.Shift = high + 1 - stored;
    layout.Signed = representation == 1;
    layout.Monochrome1 = photometric == "MONOCHROME1";
    return true;
}

// The stored value of a raw sample: its bits moved down and masked, sign
// extended from the top stored bit when the values are signed.
inline int32_t storedValue(uint32_t raw, int shift, uint32_t mask, uint32_t signBit, bool isSigned)
{
    const uint32_t v = (raw >> shift) & mask;
    return isSigned ? static_cast<int32_t>((v ^ signBit) - signBit) : static_cast<int32_t>(v);
}

template <typename Load>
void readScalar(size_t begin, size_t count, const GreyLayout& layout, Load load, int32_t* out, int32_t& lo,
                int32_t& hi)
{
    const uint32_t mask = layout.BitsStored >= 32 ? 0xFFFFFFFFu : ((1u << layout.BitsStored) - 1u);
    const uint32_t signBit = 1u << (layout.BitsStored - 1);
    for (size_t i = begin; i < count; ++i) {
        const int32_t v = storedValue(load(i), layout.Shift, mask, signBit, layout.Signed);
        out[i] = v;
        lo = std::min(lo, v);
        hi = std::max(hi, v);
    }
}

#if defined(__SSE2__)
// Little-endian 16-bit words, eight at a time. The values are brought into
// the signed 16-bit range (unsigned ones are offset by 0x8000 when all 16
// bits are stored) so that SSE2's signed minimum and maximum apply.
size_t readWordsSse2(const uint8_t* data, size_t count, const GreyLayout& layout, int32_t* out, int32_t& lo,
                     int32_t& hi)
{
    const int bits = layout.BitsStored;
    const bool offset = !layout.Signed && bits == 16;
    const __m128i mask = _mm_set1_epi16(static_cast<short>(bits >= 16 ? 0xFFFF : (1 << bits) - 1));
    const __m128i bias = _mm_set1_epi16(static_cast<short>(0x8000));
    const __m128i shift = _mm_cvtsi32_si128(layout.Shift);
    const __m128i up = _mm_cvtsi32_si128(16 - bits);
    __m128i vmin = _mm_set1_epi16(std::numeric_limits<short>::max());
    __m128i vmax = _mm_set1_epi16(std::numeric_limits<short>::min());
    const __m128i zero = _mm_setzero_si128();
    size_t i = 0;
    for (; i + 8 <= count; i += 8) {
        __m128i w = _mm_loadu_si128(reinterpret_cast<const __m128i*>(data + 2 * i));
        w = _mm_and_si128(_mm_srl_epi16(w, shift), mask);
        __m128i lo32, hi32;
        if (layout.Signed) {
            w = _mm_sra_epi16(_mm_sll_epi16(w, up), up);
            lo32 = _mm_srai_epi32(_mm_unpacklo_epi16(w, w), 16);
            hi32 = _mm_srai_epi32(_mm_unpackhi_epi16(w, w), 16);
        } else {
            lo32 = _mm_unpacklo_epi16(w, zero);
            hi32 = _mm_unpackhi_epi16(w, zero);
            if (offset)
                w = _mm_xor_si128(w, bias);
        }
        vmin = _mm_min_epi16(vmin, w);
        vmax = _mm_max_epi16(vmax, w);
        _mm_storeu_si128(reinterpret_cast<__m128i*>(out + i), lo32);
        _mm_storeu_si128(reinterpret_cast<__m128i*>(out + i + 4), hi32);
    }
    if (i > 0) {
        alignas(16) int16_t mins[8], maxs[8];
        _mm_store_si128(reinterpret_cast<__m128i*>(mins), vmin);
        _mm_store_si128(reinterpret_cast<__m128i*>(maxs), vmax);
        for (int k = 0; k < 8; ++k) {
            const int32_t a = offset ? int32_t(uint16_t(mins[k] ^ int16_t(0x8000))) : int32_t(mins[k]);
            const int32_t b = offset ? int32_t(uint16_t(maxs[k] ^ int16_t(0x8000))) : int32_t(maxs[k]);
            lo = std::min(lo, a);
            hi = std::max(hi, b);
        }
    }
    return i;
}
#endif

// Reuse a thread's spare buffer only when it is not much larger than needed:
// a kept frame's memory counts what its buffer holds.
constexpr size_t kSpareSlack = 2;

thread_local std::unique_ptr<ZvDecodedImage> spareImage;

} // namespace

std::unique_ptr<ZvDecodedImage> NewDecodedImage()
{
    auto image = std::make_unique<ZvDecodedImage>();
    if (spareImage) {
        image->Stored = std::move(spareImage->Stored);
        image->Stored.clear();
        spareImage.reset();
    }
    return image;
}

void RecycleDecodedImage(std::unique_ptr<ZvDecodedImage> image)
{
    if (image && image->Stored.capacity() > 0)
        spareImage = std::move(image);
}

bool DecodeNativeGrey(DcmItem& header, const NativeFrameBytes& bytes, ZvDecodedImage& image)
{
    GreyLayout layout;
    if (bytes.Data == nullptr || !greyLayoutOf(header, bytes, layout))
        return false;
    const size_t count = size_t(layout.Rows) * size_t(layout.Columns);
    if (image.Stored.capacity() > count * kSpareSlack)
        StoredValues().swap(image.Stored);
    image.Stored.resize(count);
    int32_t* out = image.Stored.data();
    int32_t lo = std::numeric_limits<int32_t>::max();
    int32_t hi = std::numeric_limits<int32_t>::min();
    const uint8_t* data = bytes.Data;
    if (layout.BitsAllocated == 8) {
        readScalar(0, count, layout, [data](size_t i) { return uint32_t(data[i]); }, out, lo, hi);
    } else if (bytes.BigEndian) {
        readScalar(0, count, layout, [data](size_t i) { return (uint32_t(data[2 * i]) << 8) | data[2 * i + 1]; },
                   out, lo, hi);
    } else {
        size_t done = 0;
#if defined(__SSE2__)
        done = readWordsSse2(data, count, layout, out, lo, hi);
#endif
        readScalar(done, count, layout, [data](size_t i) { return uint32_t(data[2 * i]) | (uint32_t(data[2 * i + 1]) << 8); },
                   out, lo, hi);
    }

    image.Width = layout.Columns;
    image.Height = layout.Rows;
    image.Colour = false;
    image.MinStored = count > 0 ? lo : 0;
    image.MaxStored = count > 0 ? hi : 0;
    image.StoredBias = 0.0;
    image.Monochrome1 = layout.Monochrome1;
    image.BitsStored = layout.BitsStored;
    image.Signed = layout.Signed;
    Float64 slope = 1.0, intercept = 0.0;
    if (header.findAndGetFloat64(DCM_RescaleSlope, slope).bad() || slope == 0.0)
        slope = 1.0;
    if (header.findAndGetFloat64(DCM_RescaleIntercept, intercept).bad())
        intercept = 0.0;
    image.FileSlope = slope;
    image.FileIntercept = intercept;
    image.Transforms = ReadGreyTransforms(header, image);
    image.Rgb.clear();
    return true;
}

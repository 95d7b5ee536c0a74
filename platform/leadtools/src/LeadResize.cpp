// Resizing a display bitmap with an interpolation filter: separable
// resampling with normalised weights, one pass per axis.

#include "LeadBitmap.h"
#include "LeadBitmapInternal.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <new>
#include <vector>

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

int32_t ResizeNearest(BITMAPHANDLE& b, int32_t width, int32_t height, Sampling sampling)
{
    BITMAPHANDLE result;
    const int32_t made = ResetPixels(result, width, height, b.BitsPerPixel);
    if (made != LEAD_SUCCESS) {
        return made;
    }
    const int32_t bpp = BytesPerPixel(b);
    std::vector<int32_t> columns(static_cast<size_t>(width));
    for (int32_t x = 0; x < width; ++x) {
        columns[size_t(x)] = SampleIndex(x, b.Width, width, sampling);
    }
    for (int32_t y = 0; y < height; ++y) {
        // Rows are sampled as displayed (top down), so integer stepping
        // starts at the top of the picture.
        const int32_t sy = b.Height - 1 - SampleIndex(y, b.Height, height, sampling);
        const uint8_t* in = RowPtr(b, sy);
        uint8_t* out = RowPtr(result, height - 1 - y);
        for (int32_t x = 0; x < width; ++x) {
            std::memcpy(out + size_t(x) * bpp, in + size_t(columns[size_t(x)]) * bpp, size_t(bpp));
        }
    }
    b.Data.swap(result.Data);
    b.Width = width;
    b.Height = height;
    b.BytesPerLine = result.BytesPerLine;
    return LEAD_SUCCESS;
}

int32_t ResizeFiltered(BITMAPHANDLE& b, int32_t width, int32_t height, const Filter& filter)
{
    BITMAPHANDLE result;
    const int32_t made = ResetPixels(result, width, height, b.BitsPerPixel);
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
    b.Data.swap(result.Data);
    b.Width = width;
    b.Height = height;
    b.BytesPerLine = result.BytesPerLine;
    return LEAD_SUCCESS;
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
    return ResizeFiltered(*bitmap, width, height, filter);
}

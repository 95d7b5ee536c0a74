#include "GreyPalettes.h"

#include "QVLog.h"
#include "SettingsGlobals.h"
#include "WinGdiTypes.h"

namespace {

// The entries at the top of a palette: three marker colours, black, white.
constexpr int32_t MarkerEntries = 5;
// The brightest grey level of the ramp.
constexpr int32_t WhiteLevel = 255;

// MulDiv: a * b / c rounded to the nearest integer, halves away from zero;
// -1 when c is 0.
int32_t mulDiv(int32_t a, int32_t b, int32_t c)
{
    if (c == 0)
        return -1;
    const int64_t product = static_cast<int64_t>(a) * b;
    const int64_t divisor = c;
    const bool negative = (product < 0) != (divisor < 0);
    const int64_t p = product < 0 ? -product : product;
    const int64_t d = divisor < 0 ? -divisor : divisor;
    const int64_t rounded = (p + d / 2) / d;
    return static_cast<int32_t>(negative ? -rounded : rounded);
}

RGBQUAD entryOf(uint32_t colour)
{
    RGBQUAD entry;
    entry.rgbRed = GetRValue(colour);
    entry.rgbGreen = GetGValue(colour);
    entry.rgbBlue = GetBValue(colour);
    return entry;
}

bool buildPalette(int32_t n, RGBQUAD* palette, bool inverse)
{
    // The top five entries carry the marker colours: fewer entries would be
    // written outside the caller's buffer.
    if (palette == nullptr || n < MarkerEntries) {
        QV_LOG(QV_LOG_ERROR, "Grey palette of " << n << " entries refused: at least 5 are needed");
        return false;
    }
    for (int32_t i = 0; i < n; ++i) {
        const int32_t level =
            inverse ? WhiteLevel + mulDiv(i, -WhiteLevel, n - 1) : mulDiv(i, WhiteLevel, n - 1);
        const auto grey = static_cast<uint8_t>(level);
        palette[i] = RGBQUAD{grey, grey, grey, 0};
    }
    palette[n - 5] = entryOf(colActiveControls);
    palette[n - 4] = entryOf(colAktiveScanline);
    palette[n - 3] = entryOf(colScanline);
    palette[n - 2] = RGBQUAD{0, 0, 0, 0};
    palette[n - 1] = RGBQUAD{255, 255, 255, 0};
    return true;
}

} // namespace

bool BuildGreyPalette(int32_t n, RGBQUAD* palette)
{
    return buildPalette(n, palette, false);
}

bool BuildInverseGreyPalette(int32_t n, RGBQUAD* palette)
{
    return buildPalette(n, palette, true);
}

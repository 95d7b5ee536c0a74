/*
 * Converts positions between a viewer tile and the image shown in it, in both directions.
 * TilePointToImage first removes centring, pan and zoom, then undoes the turn slots from 3 down to
 * 0; ImagePointToTile applies the slots from 0 up to 3, then zoom, centring and pan. The two
 * switches are inverses case by case, so a change in one needs its counterpart in the other, or
 * points drift on the way back. Work is done in float pixels and cut to integers at the end, and
 * no state is kept between calls.
 */
#include "TileMapping.h"

#include "ViewerTruncation.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace {

// Tile-relative values count in units of 1/100000 of the tile's width.
constexpr double RelativeUnit = 100000.0;

// Width 250 gives 400 units per pixel; a width of 0 or less counts as 2, so the division cannot
// meet zero.
double unitsPerPixel(int32_t tileWidth)
{
    return RelativeUnit / static_cast<double>(std::max(tileWidth, 2));
}

bool isActive(const TileTurnSlot& turn)
{
    return turn.Active == 1;
}

// NaN fails the comparison and infinity the finite test; both count as 1, because TilePointToImage
// divides by the result.
float usableZoom(float zoom)
{
    return zoom > 0.0f && std::isfinite(zoom) ? zoom : 1.0f;
}

// With the extra 1, 100 pixels become 10001, which comes back as 100.01 and is cut to 100 again.
// The largest int stays as it is, since adding 1 would overflow.
int32_t hundredthsPlusOne(float value)
{
    const int32_t hundredths = TruncateToInt(static_cast<double>(value * 100.0f));
    return hundredths == std::numeric_limits<int32_t>::max() ? hundredths : hundredths + 1;
}

} // namespace

double TileRelativeToPixels(int32_t tileWidth, double value)
{
    return value / unitsPerPixel(tileWidth);
}

double TilePixelsToRelative(int32_t tileWidth, double value)
{
    return value * unitsPerPixel(tileWidth);
}

void TilePointToImage(int32_t& x, int32_t& y, const TileTurnSlots& turns, float zoom, int32_t panY,
                      int32_t panX, int32_t imageHeight, int32_t imageWidth, int32_t tileHeight,
                      int32_t tileWidth)
{
    const float z = usableZoom(zoom);
    const float W = static_cast<float>(imageWidth);
    const float H = static_cast<float>(imageHeight);
    // Tile 512, image 256 at zoom 2 and pan 51: x = 300 gives 51 / 2 + 300 / 2 = 175.5 image
    // pixels.
    float u = ((W * z - static_cast<float>(tileWidth)) * 0.5f + static_cast<float>(panX)) / z +
              static_cast<float>(x) / z;
    float v = ((H * z - static_cast<float>(tileHeight)) * 0.5f + static_cast<float>(panY)) / z +
              static_cast<float>(y) / z;

    // The display is made by the slots in slot order; going back undoes them
    // in the reverse order.
    for (int32_t k = 3; k >= 0; --k) {
        const TileTurnSlot& slot = turns.Slot[k];
        if (!isActive(slot))
            continue;
        const bool kind2 = slot.Kind == 2;
        // Both old values are kept because the swapping cases overwrite one before reading the
        // other.
        const float pu = u;
        const float pv = v;
        switch (k) {
        case 0:
            if (!kind2) {
                u = pv;
                v = pu;
            }
            break;
        case 1:
            if (kind2) {
                // For a 64 x 32 image now shown as 32 x 64, W is 32: display point (22, 40) goes
                // back to (40, 32 - 22) = (40, 10).
                u = pv;
                v = W - pu;
            } else {
                u = W - pu;
            }
            break;
        case 2:
            if (kind2) {
                u = W - pu;
                v = H - pv;
            } else {
                u = H - pv;
                v = W - pu;
            }
            break;
        default:
            if (kind2) {
                u = H - pv;
                v = pu;
            } else {
                v = H - pv;
            }
            break;
        }
    }
    x = hundredthsPlusOne(u);
    y = hundredthsPlusOne(v);
}

void ImagePointToTile(int32_t& x, int32_t& y, const TileTurnSlots& turns, float zoom, int32_t panY,
                      int32_t panX, int32_t imageHeight, int32_t imageWidth, int32_t tileHeight,
                      int32_t tileWidth)
{
    const float z = usableZoom(zoom);
    const float W = static_cast<float>(imageWidth);
    const float H = static_cast<float>(imageHeight);
    float u = static_cast<float>(x) * 0.01f;
    float v = static_cast<float>(y) * 0.01f;

    for (int32_t k = 0; k < 4; ++k) {
        const TileTurnSlot& slot = turns.Slot[k];
        if (!isActive(slot))
            continue;
        const bool kind2 = slot.Kind == 2;
        const float pu = u;
        const float pv = v;
        switch (k) {
        case 0:
            if (!kind2) {
                u = pv;
                v = pu;
            }
            break;
        case 1:
            if (kind2) {
                u = W - pv;
                v = pu;
            } else {
                u = W - pu;
            }
            break;
        case 2:
            if (kind2) {
                u = W - pu;
                v = H - pv;
            } else {
                u = W - pv;
                v = H - pu;
            }
            break;
        default:
            if (kind2) {
                u = pv;
                v = H - pu;
            } else {
                v = H - pv;
            }
            break;
        }
    }
    // A positive pan moves the picture left: with tile 512, image 256, zoom 2 and pan 51, u =
    // 175.51 gives 0 - 51 + 351.02, cut to 300.
    x = TruncateToInt(static_cast<double>((static_cast<float>(tileWidth) - W * z) * 0.5f -
                                          static_cast<float>(panX) + u * z));
    y = TruncateToInt(static_cast<double>((static_cast<float>(tileHeight) - H * z) * 0.5f -
                                          static_cast<float>(panY) + v * z));
}

/*
 * Looks up the pixel shift of one black copy in a fixed table whose order matters, because screen
 * drawing takes only indices 0 to 7, the inner ring.
 */
#include "ShadowOffsets.h"

#include <array>

namespace {

struct ShadowOffset {
    int32_t dx;
    int32_t dy;
};

constexpr std::array<ShadowOffset, ShadowOffsetCount> ShadowOffsetTable{{
    {-1, 0}, {0, -1}, {1, 0}, {0, 1}, {-1, -1}, {1, 1}, {1, -1}, {-1, 1},
    {-2, 0}, {0, -2}, {2, 0}, {0, 2}, {-2, -2}, {2, 2}, {2, -2}, {-2, 2},
}};

} // namespace

void GetShadowOffset(int32_t index, int32_t& dx, int32_t& dy)
{
    if (index < 0 || index >= ShadowOffsetCount)
        return;
    dx = ShadowOffsetTable[static_cast<size_t>(index)].dx;
    dy = ShadowOffsetTable[static_cast<size_t>(index)].dy;
}

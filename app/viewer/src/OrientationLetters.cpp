// The orientation letters and the rotation record of an image shown turned or
// mirrored. Flip is the left-right mirror, reverse the top-bottom mirror, and
// a quarter turn is clockwise and applied after the mirrors.

#include "TFORM_MAIN.h"

#include "ImageStoreRecords.h"
#include "ImagingRecords.h"

#include <array>
#include <cstring>

void TFORM_MAIN::SwapOrientationLetters(const DataChange& change, char (&labels)[64])
{
    enum { T, B, L, R };
    // For each slot, [other kind, kind 2]: the old edge each new edge (T, B,
    // L, R) takes its label from.
    static constexpr std::array<std::array<std::array<int, 4>, 2>, 4> moves{{
        {{{L, R, T, B}, {T, B, L, R}}},   // flip, then a turn of 270 | nothing
        {{{T, B, R, L}, {L, R, B, T}}},   // flip | a turn of 90
        {{{R, L, B, T}, {B, T, R, L}}},   // flip, then a turn of 90 | flip and reverse
        {{{B, T, L, R}, {R, L, T, B}}},   // reverse | a turn of 270
    }};
    const TurnSlots slots = TurnSlotsOf(change.Orientation);
    for (int k = 0; k < 4; ++k) {
        if (slots.Slot[k].Active != 1)
            continue;
        const std::array<int, 4>& from = moves[size_t(k)][slots.Slot[k].Kind == 2 ? 1 : 0];
        char old[32];
        std::memcpy(old, labels, sizeof(old));
        for (int edge = 0; edge < 4; ++edge)
            std::memcpy(labels + 8 * edge, old + 8 * from[size_t(edge)], 8);
    }
}

void TFORM_MAIN::GetRotationState(::RotationState& state, int32_t series, int32_t image)
{
    state = ::RotationState{};
    const TurnSlots slots = ImageTurnSlots(series, image);
    for (int k = 0; k < 4; ++k) {
        if (slots.Slot[k].Active != 1)
            continue;
        const bool kind2 = slots.Slot[k].Kind == 2;
        switch (k) {
        case 0:
            if (!kind2) {
                state.Flipped = 1;
                state.Rotation = -90;
            }
            break;
        case 1:
            if (kind2)
                state.Rotation = 90;
            else
                state.Flipped = 1;
            break;
        case 2:
            state.Flipped = 1;
            if (kind2)
                state.Mirrored = 1;
            else
                state.Rotation = 90;
            break;
        default:
            if (kind2)
                state.Rotation = -90;
            else
                state.Mirrored = 1;
            break;
        }
    }
}

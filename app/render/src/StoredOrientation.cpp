/*
 * Works out from the eight orientation values which state an image is shown in, and brings pixels
 * into or out of that state. Values and pixels are handled by separate functions that share no
 * data, so the caller keeps them in step: PermuteOrientation goes with ApplyOrientationOperation
 * on each bitmap, and OrientationStateOf supplies the state for ApplyOrientationState.
 * UndoOrientationState must get the same state the bitmap is in, or it leaves the picture turned
 * or mirrored.
 */
#include "StoredOrientation.h"

#include <algorithm>

namespace {

constexpr int32_t TURN_CLOCKWISE = 9000;
constexpr int32_t TURN_ANTICLOCKWISE = 27000;

void flip(pBITMAPHANDLE bitmap) { L_FlipBitmap(bitmap); }
void reverse(pBITMAPHANDLE bitmap) { L_ReverseBitmap(bitmap); }
void turn(pBITMAPHANDLE bitmap, int32_t angle)
{
    L_RotateBitmap(bitmap, angle, ROTATE_RESIZE, ORIENTATION_TURN_FILL);
}

bool usable(const BITMAPHANDLE* bitmap) { return bitmap != nullptr && bitmap->IsAllocated(); }

} // namespace

// A permutation has a single 1, so at most one test matches. Flipping the start values gives 3, 2,
// 1, 8 and so on: o3 is 1 and o4 is 8, hence Flip.
OrientationState OrientationStateOf(const OrientationValues& o)
{
    if (o[1] == 1)
        return o[2] == 2 ? OrientationState::FileOrientation : OrientationState::FlipTurn27000;
    if (o[3] == 1)
        return o[4] == 2 ? OrientationState::Turn9000 : OrientationState::Flip;
    if (o[5] == 1)
        return o[6] == 2 ? OrientationState::FlipReverse : OrientationState::FlipTurn9000;
    if (o[7] == 1)
        return o[8] == 2 ? OrientationState::Turn27000 : OrientationState::Reverse;
    return OrientationState::FileOrientation;
}

bool IsQuarterTurnState(OrientationState state)
{
    switch (state) {
    case OrientationState::FlipTurn27000:
    case OrientationState::Turn9000:
    case OrientationState::FlipTurn9000:
    case OrientationState::Turn27000:
        return true;
    default:
        return false;
    }
}

// Stricter than OrientationStateOf: eight zeros fail here, yet that function maps them to
// FileOrientation.
bool IsFileOrientation(const OrientationValues& values)
{
    for (int i = 1; i <= 8; ++i)
        if (values[i] != i)
            return false;
    return true;
}

bool SameOrientation(const OrientationValues& a, const OrientationValues& b)
{
    return OrientationStateOf(a) == OrientationStateOf(b);
}

void PermuteOrientation(OrientationValues& values, OrientationOperation operation)
{
    // New oi := old o(order[i - 1]).
    static constexpr int kReverse[8] = {7, 6, 5, 4, 3, 2, 1, 8};
    static constexpr int kFlip[8] = {3, 2, 1, 8, 7, 6, 5, 4};
    static constexpr int kPlus90[8] = {7, 8, 1, 2, 3, 4, 5, 6};
    static constexpr int kMinus90[8] = {3, 4, 5, 6, 7, 8, 1, 2};
    const int* order = operation == OrientationOperation::Reverse ? kReverse
                       : operation == OrientationOperation::Flip  ? kFlip
                       : operation == OrientationOperation::TurnPlus90 ? kPlus90
                                                                        : kMinus90;
    // The copy is needed because slots are overwritten while others still have to be read. Two
    // TurnPlus90 from the start values give 5, 6, 7, 8, 1, 2, 3, 4, which is FlipReverse, the half
    // turn. Slot 0 keeps its value.
    int16_t old[9];
    std::copy(values, values + 9, old);
    for (int i = 1; i <= 8; ++i)
        values[i] = old[order[i - 1]];
}

void ApplyOrientationOperation(pBITMAPHANDLE bitmap, OrientationOperation operation)
{
    if (!usable(bitmap))
        return;
    switch (operation) {
    case OrientationOperation::Reverse:
        reverse(bitmap);
        break;
    case OrientationOperation::Flip:
        flip(bitmap);
        break;
    case OrientationOperation::TurnPlus90:
        turn(bitmap, TURN_CLOCKWISE);
        break;
    case OrientationOperation::TurnMinus90:
        turn(bitmap, TURN_ANTICLOCKWISE);
        break;
    }
}

// False is no failure: it also covers the states that mirror without exchanging width and height.
bool ApplyOrientationState(pBITMAPHANDLE bitmap, OrientationState state)
{
    if (!usable(bitmap))
        return false;
    switch (state) {
    case OrientationState::FileOrientation:
        return false;
    case OrientationState::FlipTurn27000:
        // The flip must come first; turning before it would give the FlipTurn9000 picture instead.
        flip(bitmap);
        turn(bitmap, TURN_ANTICLOCKWISE);
        return true;
    case OrientationState::Turn9000:
        turn(bitmap, TURN_CLOCKWISE);
        return true;
    case OrientationState::Flip:
        flip(bitmap);
        return false;
    case OrientationState::FlipReverse:
        flip(bitmap);
        reverse(bitmap);
        return false;
    case OrientationState::FlipTurn9000:
        flip(bitmap);
        turn(bitmap, TURN_CLOCKWISE);
        return true;
    case OrientationState::Turn27000:
        turn(bitmap, TURN_ANTICLOCKWISE);
        return true;
    case OrientationState::Reverse:
        reverse(bitmap);
        return false;
    }
    return false;
}

bool UndoOrientationState(pBITMAPHANDLE bitmap, OrientationState state)
{
    if (!usable(bitmap))
        return false;
    // The inverse operations in reverse order.
    switch (state) {
    case OrientationState::FileOrientation:
        return false;
    case OrientationState::FlipTurn27000:
        // 27000 + 9000 makes a full turn, and the second flip cancels the first. Flipping before
        // turning back would leave the picture upside down, turned by 180 degrees.
        turn(bitmap, TURN_CLOCKWISE);
        flip(bitmap);
        return true;
    case OrientationState::Turn9000:
        turn(bitmap, TURN_ANTICLOCKWISE);
        return true;
    case OrientationState::Flip:
        flip(bitmap);
        return false;
    case OrientationState::FlipReverse:
        // Mirrors across the two axes commute, so in this state the order is free.
        reverse(bitmap);
        flip(bitmap);
        return false;
    case OrientationState::FlipTurn9000:
        turn(bitmap, TURN_ANTICLOCKWISE);
        flip(bitmap);
        return true;
    case OrientationState::Turn27000:
        turn(bitmap, TURN_CLOCKWISE);
        return true;
    case OrientationState::Reverse:
        reverse(bitmap);
        return false;
    }
    return false;
}

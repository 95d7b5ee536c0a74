#pragma once
// The stored orientation of an image: eight 16-bit values o1..o8 (slots 1..8
// of DataChange::Orientation), always a permutation of 1..8, that record how
// the image is turned and mirrored relative to its file. A new record holds
// oi = i. Every orientation operation permutes the values and applies the
// same operation to every frame bitmap at the same time.
//
// The bitmap operations (display-bitmap kernel):
//   flip     L_FlipBitmap     the left-right mirror
//   reverse  L_ReverseBitmap  the top-bottom mirror
//   turn     L_RotateBitmap   clockwise in hundredths of a degree, taking the
//                             turned size, uncovered pixels palette entry 254
//
// Which of the eight states a record is in follows from where the 1 sits
// (o1, o3, o5 or o7) and whether a 2 comes right after it; the bitmap must
// then be brought from file orientation into that state like this:
//   o1 = 1, o2 = 2   the file's orientation       nothing
//   o1 = 1, o2 != 2  quarter turn                 flip, turn 27000
//   o3 = 1, o4 = 2   quarter turn                 turn 9000
//   o3 = 1, o4 != 2                               flip
//   o5 = 1, o6 = 2   half turn                    flip, reverse
//   o5 = 1, o6 != 2  quarter turn                 flip, turn 9000
//   o7 = 1, o8 = 2   quarter turn                 turn 27000
//   o7 = 1, o8 != 2                               reverse

#include "LeadBitmap.h"

#include <cstdint>

// Fill colour of a turn: palette entry 254 (black) in palette-index form.
constexpr COLORREF ORIENTATION_TURN_FILL = 0x010000FE;

// The orientation values as DataChange keeps them: slot 0 unused.
using OrientationValues = int16_t[9];

enum class OrientationState : int32_t {
    FileOrientation,   // o1 = 1, o2 = 2
    FlipTurn27000,     // o1 = 1, o2 != 2
    Turn9000,          // o3 = 1, o4 = 2
    Flip,              // o3 = 1, o4 != 2
    FlipReverse,       // o5 = 1, o6 = 2
    FlipTurn9000,      // o5 = 1, o6 != 2
    Turn27000,         // o7 = 1, o8 = 2
    Reverse,           // o7 = 1, o8 != 2
};

// The four operations of the viewer's buttons.
enum class OrientationOperation : int32_t {
    Reverse,      // top-bottom mirror: o7, o6, o5, o4, o3, o2, o1, o8
    Flip,         // left-right mirror: o3, o2, o1, o8, o7, o6, o5, o4
    TurnPlus90,   // clockwise:         o7, o8, o1, o2, o3, o4, o5, o6
    TurnMinus90,  // anticlockwise:     o3, o4, o5, o6, o7, o8, o1, o2
};

// The state the values describe. Values that are no permutation with 1 in
// o1, o3, o5 or o7 describe the file's orientation.
OrientationState OrientationStateOf(const OrientationValues& values);
// Whether the state shows the image turned by a quarter turn (width and
// height exchanged).
bool IsQuarterTurnState(OrientationState state);
// Whether the values are the start values oi = i.
bool IsFileOrientation(const OrientationValues& values);
// Whether two sets of values describe the same state.
bool SameOrientation(const OrientationValues& a, const OrientationValues& b);

// Permutes the values by one operation (the bitmaps are not touched).
void PermuteOrientation(OrientationValues& values, OrientationOperation operation);
// The bitmap half of one operation on one bitmap.
void ApplyOrientationOperation(pBITMAPHANDLE bitmap, OrientationOperation operation);

// Turns and mirrors a bitmap in file orientation into the state. Nothing
// happens to a bitmap without pixels. True when a quarter turn was applied.
bool ApplyOrientationState(pBITMAPHANDLE bitmap, OrientationState state);
// The inverse: brings a bitmap shown in the state back to file orientation.
bool UndoOrientationState(pBITMAPHANDLE bitmap, OrientationState state);

#pragma once
// The stored orientation of a loaded image applied to its frame bitmaps (the
// values themselves: StoredOrientation.h).

#include <cstdint>
#include <functional>

class TDataMan;

// Turns and mirrors one frame bitmap, built in file orientation, by the
// image's orientation values. The size fields are not touched: they follow
// the values, not the bitmaps.
void ApplyStoredOrientation(TDataMan& store, int32_t series, int32_t image, int32_t frame);
// Whether the image is shown turned by a quarter turn.
bool IsQuarterTurned(TDataMan& store, int32_t series, int32_t image);

// Replays every stored transform of the image on its frame bitmaps, keeping
// the size fields.
using ReplayStoredTransforms = std::function<void(int32_t series, int32_t image)>;

// With the series' ShareChanges: the image takes image 1's orientation
// (every built frame moved from its present orientation to image 1's, each
// exactly once; DisplayWidth and DisplayHeight exchanged once when the
// quarter-turn state changes) and image 1's inversion.
void ApplySeriesChangesToImage(TDataMan& store, int32_t series, int32_t image,
                               const ReplayStoredTransforms& replayTransforms);

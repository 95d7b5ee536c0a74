#pragma once
// The slices a reconstruction reads its source series as. A plain series
// gives one slice per image, in the order of its images. An enhanced
// (multi-frame) image that is the series' only image gives one slice per
// frame, each placed, scaled and measured by its functional groups, ordered
// along the frames' normal: the frame furthest along it first, so that an
// axial stack runs head end first as a prepared plain series does. Only
// parallel frames at even steps make a stack the reconstructions can read.

#include <cstdint>
#include <vector>

class TDataMan;

// Whether the slices make a source the reconstructions can read.
enum class MprStackCheck
{
    Usable,
    NoSlices,            // no record, no image, or a frame without a plane position
    MixedOrientation,    // frames of differing orientation
    VaryingSpacing,      // frames of differing pixel spacing or uneven steps between them
    ModalityLut,         // values that need a Modality LUT, which the reconstruction does not apply
};

// Why a stack is refused, for the log.
const char* MprStackCheckText(MprStackCheck check);

struct MprSourceSlice
{
    int32_t Image = 1;          // the store's image (1-based)
    int32_t Frame = 0;          // its frame (0-based; 0 for a single-frame image)
    float Position[3] = {};     // the first pixel's centre (mm)
    float Slope = 1.0f;         // 0 or unreadable reads 1
    float Intercept = 0.0f;
};

struct MprSourceStack
{
    bool Enhanced = false;      // the frames of one enhanced image
    MprStackCheck Check = MprStackCheck::NoSlices;
    std::vector<MprSourceSlice> Slices;

    int32_t Count() const { return static_cast<int32_t>(Slices.size()); }
    // Slice k (1-based), null outside 1..Count.
    const MprSourceSlice* Slice(int32_t k) const;
};

// Whether an image of the series in memory holds a Modality LUT Sequence:
// the reconstruction takes values through the rescale alone, so such a
// source would give stored values, not modality values.
bool MprSourceNeedsModalityLut(TDataMan& store, int32_t series);

// The slices of the series as the store holds it now; the check says
// nothing of Modality LUTs.
MprSourceStack ReadMprSourceStack(TDataMan& store, int32_t series);

/*
 * Turns a series into the ordered list of slices the engine reads, each with a position, a slope
 * and an intercept. A single loaded multi-frame image with frame groups is read frame by frame;
 * any other series is read image by image in store order. On the frame path the geometry is read
 * and sorted along the plane normal, then checked, and slices are filled in only when the check
 * passes. Whether a Modality LUT is present is a separate query that does not influence the check
 * result set here.
 */
#include "MprSourceStack.h"

#include "FrameGroups.h"
#include "ImageStoreRecords.h"
#include "ImagingEntries.h"
#include "ImagingRecords.h"
#include "TDataMan.h"

#include <algorithm>
#include <cmath>

namespace {

// Cosines that differ by less than this are one orientation.
constexpr float CosineTolerance = 1e-3f;
// Steps and spacings are even when each differs from the mean by no more
// than this share of it, or by this many millimetres.
constexpr double RelativeSpacingTolerance = 0.05;
constexpr double AbsoluteSpacingTolerance = 0.01;

constexpr uint16_t ModalityLutGroup = 0x0028;
constexpr uint16_t ModalityLutSequence = 0x3000;

bool evenTo(double value, double mean)
{
    // The larger allowance counts: around a mean of 5 a value may be off by 0.25, around 0.1 by
    // 0.01 instead of 0.005.
    return std::fabs(value - mean) <= std::max(AbsoluteSpacingTolerance, RelativeSpacingTolerance * std::fabs(mean));
}

bool hasModalityLut(const TImagingEntries* entries, HGLOBAL object)
{
    if (entries == nullptr || entries->P_GetDOSeq == nullptr || IsGlobalMarker(object))
        return false;
    int32_t items = 0;
    try {
        return entries->P_GetDOSeq(object, ModalityLutGroup, ModalityLutSequence, &items) > 0 && items > 0;
    } catch (...) {
        // An object the library cannot read holds no table we could apply.
        return false;
    }
}

void storedRescale(const TDataMan& store, int32_t series, int32_t image, MprSourceSlice& slice)
{
    if (const tagCW* cw = store.HasCWStruct(series, image)) {
        // A slope of 0 would turn every sample into the intercept, so it becomes 1, as does a
        // non-finite one. Without a CW record the slice keeps its default scale.
        slice.Slope = cw->RescaleSlope == 0.0f || !std::isfinite(cw->RescaleSlope) ? 1.0f : cw->RescaleSlope;
        slice.Intercept = std::isfinite(cw->RescaleIntercept) ? cw->RescaleIntercept : 0.0f;
    }
}

MprSourceStack plainStack(TDataMan& store, int32_t series, int32_t count)
{
    MprSourceStack stack;
    for (int32_t k = 1; k <= count; ++k) {
        MprSourceSlice slice;
        slice.Image = k;
        if (const DataChange* change = store.HasDataChange(series, k))
            std::copy(change->ImagePosition, change->ImagePosition + 3, slice.Position);
        storedRescale(store, series, k, slice);
        stack.Slices.push_back(slice);
    }
    // No spacing or orientation is compared on this path, so any series with at least one image
    // counts as usable.
    stack.Check = stack.Slices.empty() ? MprStackCheck::NoSlices : MprStackCheck::Usable;
    return stack;
}

bool sameCosines(const FrameGeometry& a, const FrameGeometry& b)
{
    for (int axis = 0; axis < 3; ++axis)
        if (std::fabs(a.RowCosines[axis] - b.RowCosines[axis]) > CosineTolerance ||
            std::fabs(a.ColumnCosines[axis] - b.ColumnCosines[axis]) > CosineTolerance)
            return false;
    return true;
}

// Needs at least one frame, because the first is read at once; ReadMprSourceStack ensures this by
// asking for a FrameCount above 1. Each frame is compared with the first and not with its
// neighbour, so small deviations cannot add up along the stack.
MprStackCheck checkFrames(const std::vector<FrameGeometry>& frames, const std::vector<double>& locations)
{
    const FrameGeometry& first = frames.front();
    for (const FrameGeometry& g : frames) {
        if (!g.HasPosition)
            return MprStackCheck::NoSlices;
        if (g.HasOrientation != first.HasOrientation || !sameCosines(g, first))
            return MprStackCheck::MixedOrientation;
        if (g.HasSpacing != first.HasSpacing || !evenTo(g.RowSpacing, first.RowSpacing) ||
            !evenTo(g.ColumnSpacing, first.ColumnSpacing))
            return MprStackCheck::VaryingSpacing;
    }
    if (locations.size() < 2)
        return MprStackCheck::Usable;
    // The locations come sorted, furthest along the normal first.
    const double mean = (locations.front() - locations.back()) / static_cast<double>(locations.size() - 1);
    // Written as a negation so that a NaN mean is rejected too.
    if (!(mean > AbsoluteSpacingTolerance))
        return MprStackCheck::VaryingSpacing;   // frames on one plane
    // The mean alone would hide a gap. Locations 20, 15, 10, 4 have a mean step of 5.33 with about
    // 0.27 allowed, so the first step of 5 already fails.
    for (size_t k = 1; k < locations.size(); ++k)
        if (!evenTo(locations[k - 1] - locations[k], mean))
            return MprStackCheck::VaryingSpacing;
    return MprStackCheck::Usable;
}

MprSourceStack frameStack(TDataMan& store, int32_t series, const DataChange& change, HGLOBAL object)
{
    MprSourceStack stack;
    stack.Enhanced = true;
    const TImagingEntries* entries = store.ImagingEntries();
    if (entries == nullptr || IsGlobalMarker(object))
        return stack;
    const int32_t count = change.FrameCount;
    std::vector<FrameGeometry> frames;
    frames.reserve(static_cast<size_t>(count));
    for (int32_t f = 0; f < count; ++f)
        frames.push_back(ReadFrameGeometry(*entries, object, f));
    // This reference and the pointers taken from it point into the vector, so frames must not grow
    // from here on.
    const FrameGeometry& first = frames.front();
    // Frames that name no orientation lie in the image's.
    const float* row = first.HasOrientation ? first.RowCosines : change.RowCosines;
    const float* column = first.HasOrientation ? first.ColumnCosines : change.ColumnCosines;

    std::vector<std::pair<double, int32_t>> order;
    for (int32_t f = 0; f < count; ++f) {
        double location = 0.0;
        // One frame without a position, or without a location along the normal, rejects the whole
        // stack, since its place in the order would be unknown.
        if (!frames[static_cast<size_t>(f)].HasPosition ||
            !PlaneLocation(frames[static_cast<size_t>(f)].Position, row, column, location)) {
            stack.Check = MprStackCheck::NoSlices;
            return stack;
        }
        order.emplace_back(location, f);
    }
    // Frames 0, 1, 2 at locations 0, 5, 10 come out as 2, 1, 0, so frame 2 becomes slice 1. Frames
    // at equal locations keep their frame order.
    std::stable_sort(order.begin(), order.end(),
                     [](const auto& a, const auto& b) { return a.first > b.first; });
    std::vector<double> locations;
    for (const auto& [location, f] : order)
        locations.push_back(location);
    stack.Check = checkFrames(frames, locations);
    // A rejected stack carries the reason in Check and no slices.
    if (stack.Check != MprStackCheck::Usable)
        return stack;

    for (const auto& [location, f] : order) {
        MprSourceSlice slice;
        slice.Frame = f;
        std::copy(frames[static_cast<size_t>(f)].Position, frames[static_cast<size_t>(f)].Position + 3,
                  slice.Position);
        // All frames belong to image 1, so its stored scale is the starting value for each.
        storedRescale(store, series, 1, slice);
        float slope = slice.Slope;
        float intercept = slice.Intercept;
        // The call works on copies, so a failed read or a non-finite number leaves the image's
        // scale intact. Slope and intercept are replaced only as a pair, never one without the
        // other.
        if (FrameGroupRescale(*entries, object, f, slope, intercept) && std::isfinite(slope) &&
            std::isfinite(intercept)) {
            slice.Slope = slope;
            slice.Intercept = intercept;
        }
        stack.Slices.push_back(slice);
    }
    return stack;
}

} // namespace

const char* MprStackCheckText(MprStackCheck check)
{
    switch (check) {
    case MprStackCheck::Usable:
        return "usable";
    case MprStackCheck::NoSlices:
        return "no slices with a plane position";
    case MprStackCheck::MixedOrientation:
        return "frames of differing orientation";
    case MprStackCheck::VaryingSpacing:
        return "a pixel spacing or a step between frames that varies";
    case MprStackCheck::ModalityLut:
        return "a Modality LUT Sequence, which the reconstruction does not apply";
    }
    return "unknown";
}

const MprSourceSlice* MprSourceStack::Slice(int32_t k) const
{
    // Slices are numbered from 1, so slice 1 is element 0; a number outside the stack gives null,
    // which callers must test for.
    if (k < 1 || k > Count())
        return nullptr;
    return &Slices[static_cast<size_t>(k - 1)];
}

bool MprSourceNeedsModalityLut(TDataMan& store, int32_t series)
{
    const SerieBilder* record = store.HasSerieBilder(series);
    // Images that are not loaded are skipped, so a table in one of them goes unnoticed. A series
    // without a record gives false.
    for (int32_t k = 1; record != nullptr && k <= record->ImageCount; ++k)
        if (store.IsImageLoaded(series, k) && hasModalityLut(store.ImagingEntries(), store.PeekHDO(series, k)))
            return true;
    return false;
}

MprSourceStack ReadMprSourceStack(TDataMan& store, int32_t series)
{
    const SerieBilder* record = store.HasSerieBilder(series);
    if (record == nullptr || record->ImageCount <= 0)
        return {};
    const DataChange* change = store.HasDataChange(series, 1);
    if (record->ImageCount == 1 && change != nullptr && change->FrameCount > 1 && store.IsImageLoaded(series, 1)) {
        const TImagingEntries* entries = store.ImagingEntries();
        // A moved-out object comes back here.
        HGLOBAL object = store.GetHDO(series, 1);
        // Without frame groups the multi-frame image falls through to the plain path and counts as
        // one slice.
        if (entries != nullptr && HasFrameGroups(*entries, object))
            return frameStack(store, series, *change, object);
    }
    return plainStack(store, series, record->ImageCount);
}

#pragma once
// What the synchronised scrolling and the 3D cursor share: the viewer windows
// of every monitor in walk order, the distance that stands for "no candidate
// yet", the move of a window to an image with its repaint, and the offset
// between the reference points of two synchronised series.

#include "ControllerGlobals.h"
#include "ImageStoreRecords.h"
#include "TDataMan.h"
#include "TFORM_MAIN.h"

#include <array>
#include <vector>

// A distance no real candidate reaches.
constexpr double SyncNoCandidate = 16777215.0;

// Every existing viewer window of the table, monitor by monitor, viewer 0
// to 15.
inline std::vector<TFORM_MAIN*> SyncWalkViewers(const ViewerTable& table)
{
    std::vector<TFORM_MAIN*> viewers;
    for (const auto& monitor : table) {
        for (TFORM_MAIN* viewer : monitor) {
            if (viewer != nullptr)
                viewers.push_back(viewer);
        }
    }
    return viewers;
}

// The shift that brings the centres of `series` into the space of
// `reference`: the difference of their reference points when both have one,
// else zero (also without a store).
inline std::array<float, 3> SyncReferenceOffset(const TDataMan* store, int32_t reference, int32_t series)
{
    std::array<float, 3> offset{};
    const SerieBilder* from = store != nullptr ? store->HasSerieBilder(reference) : nullptr;
    const SerieBilder* to = store != nullptr ? store->HasSerieBilder(series) : nullptr;
    if (from == nullptr || to == nullptr || !from->SyncReferenceSet || !to->SyncReferenceSet)
        return offset;
    for (size_t a = 0; a < 3; ++a)
        offset[a] = from->SyncReference[a] - to->SyncReference[a];
    return offset;
}

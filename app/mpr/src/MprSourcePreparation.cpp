/*
 * Readies a loaded series for reconstruction by unloading images outside its main plane and then
 * turning an ascending stack round. That work goes through the loader passed in and its store. The
 * remaining functions put questions about a series to the shared engine pointer and answer false
 * or 0 while it is null.
 */
#include "MprSourcePreparation.h"

#include "ImageStoreRecords.h"
#include "MprLoading.h"
#include "QVLog.h"
#include "SettingsGlobals.h"
#include "TDataMan.h"
#include "TFORM_MAIN.h"
#include "Tmprf.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <list>
#include <vector>

void PrepareMprSource(MprLoading& below, int32_t series)
{
    if (!OrientationSortBeforMprEnabled)
        return;
    // This must come before the direction test, which compares only the first and last image:
    // unloading can change which images stand there, and also the image count read below.
    DropMinorityPlanesOf(below, series);
    if (!IsAscendingStackOf(below, series))
        return;
    TDataMan& store = *below.Store();
    const SerieBilder* record = store.HasSerieBilder(series);
    const int32_t count = record != nullptr ? record->ImageCount : 0;
    {
        // A viewer of its own that is never shown brings the last image in.
        TFORM_MAIN viewer(nullptr, below.WindowContext(), 0, 0, 0, 0, 9999, 0);
        viewer.SeriesSlot = series;
        viewer.RepaintTile(1, count);
    }
    store.SwapSeries(series);
}

void DropMinorityPlanesOf(MprLoading& below, int32_t series)
{
    TDataMan* store = below.Store();
    if (!OrientationSortBeforMprEnabled || store == nullptr)
        return;
    const SerieBilder* record = store->HasSerieBilder(series);
    if (record == nullptr)
        return;
    // Groups 60, 61, 62 and the rest.
    std::array<std::vector<int>, 4> groups;
    for (int32_t k = 1; k <= record->ImageCount; ++k) {
        const DataChange* change = store->HasDataChange(series, k);
        const bool hasDataset =
            change != nullptr && (change->ServerDataset != nullptr || HoldsObject(store->PeekHDO(series, k)));
        // An image with neither a server dataset nor an object gets 63 and lands in the fourth
        // group. That group cannot win, so its images are unloaded as soon as some plane does.
        const int32_t plane = hasDataset ? below.GetImagePlaneKey(series, k) : 63;
        groups[plane >= 60 && plane <= 62 ? static_cast<size_t>(plane - 60) : 3].push_back(k);
    }
    int winner = -1;
    // A tie goes to the lower plane: with group sizes 5, 5 and 1, plane 60 wins. With 2, 2 and 1
    // no group has more than two images, and the series stays whole.
    for (int g = 0; g < 3 && winner < 0; ++g) {
        const size_t size = groups[static_cast<size_t>(g)].size();
        if (size > 2 && size >= groups[0].size() && size >= groups[1].size() && size >= groups[2].size())
            winner = g;
    }
    if (winner < 0)
        return;
    std::vector<int> dropped;
    for (int g = 0; g < 4; ++g)
        if (g != winner)
            dropped.insert(dropped.end(), groups[static_cast<size_t>(g)].begin(), groups[static_cast<size_t>(g)].end());
    if (dropped.empty())
        return;
    // The groups were joined one after another, so 2, 5 from one and 3 from the next must become
    // 2, 3, 5.
    std::sort(dropped.begin(), dropped.end());
    // Unloading works from the end of the list, so no image still to go is
    // renumbered before its turn.
    store->UnloadImages(series, std::list<int>(dropped.begin(), dropped.end()));
}

bool IsAscendingStackOf(MprLoading& below, int32_t series)
{
    if (!below.IsSeriesLoaded(series))
        return false;
    const SerieBilder* record = below.Store()->HasSerieBilder(series);
    if (record == nullptr || record->ImageCount < 1)
        return false;
    float x1 = 0, y1 = 0, z1 = 0, xn = 0, yn = 0, zn = 0;
    below.GetImageCentre(series, 1, x1, y1, z1);
    below.GetImageCentre(series, record->ImageCount, xn, yn, zn);
    const float dx = x1 - xn, dy = y1 - yn, dz = z1 - zn;
    // A tie between axes counts as z. With z at -100 for the first image and 50 for the last, dz
    // is -150 and the stack ascends; equal centres, as with a single image, give false.
    return std::fabs(dz) >= std::fabs(dx) && std::fabs(dz) >= std::fabs(dy) && dz < 0;
}

bool MprSourceAccepted(int32_t series)
{
    return mprf != nullptr && mprf->CheckSource(series) == MprStackCheck::Usable;
}

int32_t MprSourceSliceCount(int32_t series)
{
    return mprf != nullptr ? mprf->SourceStack(series).Count() : 0;
}

int32_t MprHeightFromSource(int32_t source, int32_t image)
{
    QV_LOG(QV_LOG_TRACE, "ReconstructImageHeightFromSource (source:" << source << ", image: " << image << ")");
    return mprf != nullptr ? mprf->HeightFromSource(source, image) : 0;
}

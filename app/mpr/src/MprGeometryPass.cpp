/*
 * Walks a series' images from 1 to its count and hands each one without a real data object to the
 * mprf method that the series' kind selects.
 */
#include "MprGeometryPass.h"

#include "OutputDebugString.h"
#include "TDataMan.h"
#include "Tmprf.h"

namespace {

void geometryOfImage(int32_t series, int32_t kind, int32_t image)
{
    // Kinds other than 10, 11 and 12 do nothing; mprf is used unchecked because RunMprGeometryPass
    // has already tested it.
    if (kind == 10)
        mprf->ReconstructFromRows(series, image, true);
    else if (kind == 11)
        mprf->ReconstructFromColumns(series, image, true);
    else if (kind == 12)
        mprf->ReconstructOblique(series, image, true);
}

} // namespace

void RunMprGeometryPass(int32_t series, bool reportEachFailure)
{
    TDataMan* store = mprf != nullptr ? mprf->Store() : nullptr;
    const SerieBilder* record = store != nullptr ? store->HasSerieBilder(series) : nullptr;
    if (record == nullptr)
        return;
    const int32_t kind = record->SeriesKind;
    const int32_t count = record->ImageCount;
    for (int32_t k = 1; k <= count; ++k) {
        // Its geometry would be read back from the series dataset over the
        // sizes of the computed image.
        if (IsRealHdo(store->PeekHDO(series, k)))
            continue;
        // If image 3 of 5 throws here, 4 and 5 are not visited; with the flag set they still are.
        if (!reportEachFailure) {
            geometryOfImage(series, kind, k);
            continue;
        }
        try {
            geometryOfImage(series, kind, k);
        } catch (...) {
            OutputDebugStringA("Exception while reconstrukting");
        }
    }
}

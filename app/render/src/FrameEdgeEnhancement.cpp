// Edge enhancement of one frame as the tile painter and the edge tool ask
// for it: the series' kernel on the frame's bitmap (EdgeEnhancement.h does
// the filtering).

#include "FrameEdgeEnhancement.h"

#include "EdgeEnhancement.h"
#include "LoadedImages.h"
#include "TDataMan.h"
#include "WindowValues.h"

void ApplyEdgeEnhancement(TDataMan& store, const TImagingEntries& entries, int32_t series, int32_t image,
                          int32_t frame, bool reapplyWindow)
{
    if (!IsStoredImageLoaded(store, series, image))
        return;
    const DataChange* change = store.HasDataChange(series, image);
    const SerieBilder* record = store.HasSerieBilder(series);
    if (change == nullptr || record == nullptr || frame < 0 || frame >= change->FrameCount)
        return;
    if (reapplyWindow) {
        const tagCW* cw = store.GetCWStruct(series, image);
        SetImageWindowValues(store, series, image, cw->Width, cw->Centre);
    }
    // The present bitmap is filtered; a frame not built yet has nothing to
    // sharpen.
    ApplyEdgeFilter(store.GetLeadBitmap(series, image, frame), record->EdgeStrength, record->EdgeDivisor,
                    change->Inverted, entries.P_NormalizeColors);
}

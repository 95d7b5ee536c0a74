// The slab pictures of the tile paint: the painted part of the display bitmap
// replaced by the projection of the bitmaps around the image.

#include "PendingPainter.h"

#include "ImageStoreRecords.h"
#include "LeadBitmap.h"
#include "TDataMan.h"
#include "TFORM_MAIN.h"
#include "ViewerControllerCalls.h"

#include <algorithm>
#include <cstring>
#include <vector>

int32_t SlabVariant(const SerieBilder* record)
{
    if (record == nullptr)
        return 0;
    return record->MprVariant1 ? 1 : record->MprVariant2 ? 2 : record->MprVariant3 ? 3 : record->MprVariant4 ? 4 : 0;
}

void CopySlabRect(TFORM_MAIN& viewer, int32_t variant, BITMAPHANDLE& target, const BITMAPHANDLE& bitmap,
                  int32_t series, int32_t image, int32_t left, int32_t top, int32_t width, int32_t height)
{
    L_InitBitmap(&target, sizeof(BITMAPHANDLE), width, height, 8);
    L_AllocateBitmap(&target, 1);
    L_CopyBitmapProperties(&target, &bitmap);
    // The controller form's slab of the variant (its step and slab width in
    // images); without it the target stays black.
    struct SlabOfVariant {
        const ViewerUpwardCalls::SlabCall* Call;
        int32_t Step;
        int32_t Width;
    };
    const ViewerUpwardCalls& calls = ViewerUpCalls;
    SlabOfVariant slab{nullptr, 1, 0};
    switch (variant) {
    case 1: slab = {&calls.SlabMaximum, 1, 50}; break;
    case 2: slab = {&calls.SlabMinimum, 1, 50}; break;
    case 3: slab = {&calls.SlabMean, 1, 10}; break;
    case 4: slab = {&calls.SlabBlend, 1, 50}; break;
    default: break;
    }
    if (slab.Call == nullptr || !*slab.Call || width <= 0 || height <= 0)
        return;
    // The slab covers the part of the rectangle that lies on the bitmap.
    const int32_t l = std::max(left, 0);
    const int32_t t = std::max(top, 0);
    const int32_t r = std::min(left + width, bitmap.Width);
    const int32_t b = std::min(top + height, bitmap.Height);
    if (r <= l || b <= t)
        return;
    const bool whole = l == left && t == top && r == left + width && b == top + height;
    BITMAPHANDLE part;
    BITMAPHANDLE& into = whole ? target : part;
    if (!whole) {
        L_InitBitmap(&part, sizeof(BITMAPHANDLE), r - l, b - t, 8);
        L_AllocateBitmap(&part, 1);
    }
    (*slab.Call)(&viewer, into, slab.Step, slab.Width, l, t, r, b, image, series);
    if (whole)
        return;
    // Into the black target at the part's place.
    std::vector<uint8_t> partRow(static_cast<size_t>(r - l));
    std::vector<uint8_t> targetRow(static_cast<size_t>(width));
    for (int32_t y = 0; y < b - t; ++y) {
        const int32_t targetY = y + t - top;
        L_GetBitmapRow(&part, partRow.data(), y, r - l);
        L_GetBitmapRow(&target, targetRow.data(), targetY, width);
        std::memcpy(targetRow.data() + (l - left), partRow.data(), partRow.size());
        L_PutBitmapRow(&target, targetRow.data(), targetY, width);
    }
}

void TFORM_MAIN::PaintSlabProjection(TilePaint& paint, int32_t variant, BITMAPHANDLE& target)
{
    const RECT& source = paint.Source;
    CopySlabRect(*this, variant, target, *paint.Bitmap, paint.Series, paint.Image, source.left, source.top,
                 source.right - source.left, source.bottom - source.top);
}

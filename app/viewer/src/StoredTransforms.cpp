// Frame bitmaps are built in file orientation, so an image's saved turns and
// flips are applied to them again here.

#include "StoredTransforms.h"

#include "StoredOrientation.h"
#include "TDataMan.h"

#include <utility>

void ApplyStoredTransforms(TDataMan* store, int32_t series, int32_t image, bool keepSize)
{
    if (store == nullptr || !store->IsImageLoaded(series, image))
        return;
    DataChange* change = store->HasDataChange(series, image);
    const tagCtrl* ctrl = store->GetControlStruct(series, image);
    if (change == nullptr || ctrl == nullptr)
        return;
    if (ctrl->BitDepth == 24 || (ctrl->ConvertOptions & 4) != 0)
        return;

    // The four slot tests pick exactly one state; every frame gets its
    // operations once.
    const OrientationState state = OrientationStateOf(change->Orientation);
    bool turned = false;
    for (int32_t frame = 0; frame < change->FrameCount; ++frame)
        turned = ApplyOrientationState(store->GetLeadBitmap(series, image, frame), state) || turned;

    // One exchange for the image, however many frames were turned.
    if (turned && !keepSize) {
        tagData* header = store->GetDataStruct(series, image);
        std::swap(header->DisplayWidth, header->DisplayHeight);
    }
}

// The operations on a loaded image's stored orientation.
//
// How the size fields and the bitmaps stay in step: DisplayWidth and
// DisplayHeight follow the orientation values (image reading exchanges them
// when it reads a stored quarter turn, the turn buttons when they turn). A
// frame bitmap is always built in file orientation and then turned once by
// the image's values (ApplyStoredOrientation), which does not touch the size
// fields. Taking over image 1's orientation moves every built frame from the
// image's present orientation to image 1's and exchanges the size fields
// once when that changes the quarter-turn state, so calling it again (after
// each further frame build) changes nothing.

#include "StoredOrientationImages.h"

#include "LeadBitmap.h"
#include "LoadedImages.h"
#include "QVLog.h"
#include "StoredOrientation.h"
#include "TDataMan.h"

#include <algorithm>
#include <utility>

namespace {

// Images whose frames the stored transforms leave alone.
bool excludedFromStoredTransforms(const tagCtrl* ctrl)
{
    return ctrl != nullptr && (ctrl->BitDepth == 24 || (ctrl->ConvertOptions & 4) != 0);
}

} // namespace

void ApplyStoredOrientation(TDataMan& store, int32_t series, int32_t image, int32_t frame)
{
    if (!IsStoredImageLoaded(store, series, image))
        return;
    DataChange* change = store.HasDataChange(series, image);
    if (change == nullptr || frame < 0 || frame >= change->FrameCount)
        return;
    ApplyOrientationState(store.GetLeadBitmap(series, image, frame), OrientationStateOf(change->Orientation));
}

bool IsQuarterTurned(TDataMan& store, int32_t series, int32_t image)
{
    if (!IsStoredImageLoaded(store, series, image))
        return false;
    const DataChange* change = store.HasDataChange(series, image);
    return change != nullptr && IsQuarterTurnState(OrientationStateOf(change->Orientation));
}

void ApplySeriesChangesToImage(TDataMan& store, int32_t series, int32_t image,
                               const ReplayStoredTransforms& replayTransforms)
{
    const SerieBilder* record = IsStoredSeriesLoaded(store, series) ? store.HasSerieBilder(series) : nullptr;
    if (record == nullptr || !record->ShareChanges)
        return;
    // Image 1 is the model itself.
    if (image == 1 || !IsStoredImageLoaded(store, series, image) || !IsStoredImageLoaded(store, series, 1))
        return;
    DataChange* change = store.HasDataChange(series, image);
    const DataChange* first = store.HasDataChange(series, 1);
    if (change == nullptr || first == nullptr)
        return;

    // Orientation.
    if (excludedFromStoredTransforms(store.GetControlStruct(series, image))) {
        // Its bitmaps are never turned by the stored transforms, so its
        // values keep describing them as they are.
        QV_LOG(QV_LOG_DEBUG, "ApplySeriesChangesToImage (serie: " << series << ", image: " << image
                                                                  << "): orientation not shared with this image");
    } else {
        const OrientationState from = OrientationStateOf(change->Orientation);
        const OrientationState to = OrientationStateOf(first->Orientation);
        if (from != to) {
            // Back to file orientation, then image 1's values are replayed.
            for (int32_t frame = 0; frame < change->FrameCount; ++frame)
                UndoOrientationState(store.GetLeadBitmap(series, image, frame), from);
            std::copy(std::begin(first->Orientation), std::end(first->Orientation), std::begin(change->Orientation));
            if (replayTransforms)
                replayTransforms(series, image);
            if (IsQuarterTurnState(from) != IsQuarterTurnState(to)) {
                tagData* header = store.GetDataStruct(series, image);
                std::swap(header->DisplayWidth, header->DisplayHeight);
            }
        } else {
            std::copy(std::begin(first->Orientation), std::end(first->Orientation), std::begin(change->Orientation));
        }
    }

    // Inversion: taken over once; frames already inverted stay so.
    if (first->Inverted && !change->Inverted) {
        change->Inverted = true;
        for (int32_t frame = 0; frame < change->FrameCount; ++frame) {
            BITMAPHANDLE* bitmap = store.GetLeadBitmap(series, image, frame);
            if (bitmap != nullptr && bitmap->IsAllocated())
                L_InvertBitmap(bitmap);
        }
    }
}

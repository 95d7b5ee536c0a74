// The Options of a hanging's viewport applied to the series its viewer
// shows: synchronised scrolling, inversion, turns and mirrors.

#include "HangingViewportOptions.h"

#include "ImageStoreRecords.h"
#include "LeadBitmap.h"
#include "StoredOrientation.h"
#include "TDataMan.h"
#include "TFORM_MAIN.h"

#include <utility>

namespace {

// Options bits.
constexpr int32_t OptionSync = 1;
constexpr int32_t OptionTurnPlus90 = 2;
constexpr int32_t OptionTurnMinus90 = 4;
// The two mirrors are named as the band's buttons are: the vertical flip puts
// the top at the bottom, the horizontal mirror exchanges left and right.
constexpr int32_t OptionVerticalFlip = 8;
constexpr int32_t OptionHorizontalMirror = 16;
constexpr int32_t OptionInvert = 32;

// The frame's display bitmap when it has been built, else null.
BITMAPHANDLE* BuiltHangingBitmap(TDataMan& store, int32_t slot, int32_t image, int32_t frame)
{
    BITMAPHANDLE* bitmap = store.GetLeadBitmap(slot, image, frame);
    return bitmap != nullptr && bitmap->IsAllocated() ? bitmap : nullptr;
}

// Image 1's orientation values changed by the operation, then given to
// every image of the series. Frames already built are turned from their
// image's former state into the new one (the loading turns the others from
// the values).
void PermuteSeriesOrientation(TDataMan& store, int32_t slot, int32_t images, OrientationOperation operation)
{
    DataChange* first = store.GetDataChange(slot, 1);
    if (first == nullptr)
        return;
    OrientationValues values{};
    for (int i = 0; i < DataChange::ORIENTATION_SLOTS; ++i)
        values[i] = first->Orientation[i];
    PermuteOrientation(values, operation);
    const OrientationState state = OrientationStateOf(values);
    for (int32_t image = 1; image <= images; ++image) {
        DataChange* change = store.GetDataChange(slot, image);
        if (change == nullptr)
            continue;
        OrientationValues former{};
        for (int i = 0; i < DataChange::ORIENTATION_SLOTS; ++i)
            former[i] = change->Orientation[i];
        const OrientationState before = OrientationStateOf(former);
        for (int32_t frame = 0; frame < change->FrameCount; ++frame)
            if (BITMAPHANDLE* bitmap = BuiltHangingBitmap(store, slot, image, frame)) {
                UndoOrientationState(bitmap, before);
                ApplyOrientationState(bitmap, state);
            }
        if (IsQuarterTurnState(before) != IsQuarterTurnState(state))
            if (tagData* header = store.HasDataStruct(slot, image))
                std::swap(header->DisplayWidth, header->DisplayHeight);
        for (int i = 0; i < DataChange::ORIENTATION_SLOTS; ++i)
            change->Orientation[i] = values[i];
    }
}

} // namespace

bool HasOptionBits(int32_t bits, int32_t options)
{
    return (options & bits) == bits;
}

void ApplyViewportOptions(TFORM_MAIN* viewer, int32_t options)
{
    TDataMan* store = viewer != nullptr ? viewer->Store() : nullptr;
    if (store == nullptr)
        return;
    const int32_t slot = viewer->SeriesSlot;
    SerieBilder* series = slot >= 0 && slot < NO_SERIES_SLOT ? store->HasSerieBilder(slot) : nullptr;
    if (series == nullptr)
        return;
    const int32_t images = series->ImageCount;
    series->SyncScroll = HasOptionBits(OptionSync, options);
    if (HasOptionBits(OptionInvert, options))
        for (int32_t image = 1; image <= images; ++image) {
            DataChange* change = store->GetDataChange(slot, image);
            if (change == nullptr || change->Inverted)
                continue;
            // Frames built already are inverted here, the others by the
            // loading from the flag.
            for (int32_t frame = 0; frame < change->FrameCount; ++frame)
                if (BITMAPHANDLE* bitmap = BuiltHangingBitmap(*store, slot, image, frame))
                    L_InvertBitmap(bitmap);
            change->Inverted = true;
        }
    // Turns before mirrors: the save form writes a turned and mirrored image
    // as "turn, then mirror", so this order shows it as it was saved.
    const std::pair<int32_t, OrientationOperation> steps[] = {
        {OptionTurnPlus90, OrientationOperation::TurnPlus90},
        {OptionTurnMinus90, OrientationOperation::TurnMinus90},
        {OptionVerticalFlip, OrientationOperation::Reverse},
        {OptionHorizontalMirror, OrientationOperation::Flip},
    };
    bool changed = HasOptionBits(OptionInvert, options);
    for (const auto& [bit, operation] : steps)
        if (HasOptionBits(bit, options)) {
            PermuteSeriesOrientation(*store, slot, images, operation);
            changed = true;
        }
    if (changed) {
        viewer->FreePaintDC();
        viewer->RepaintTiles(0, true);
    }
}

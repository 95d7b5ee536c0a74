// Coordinate mapping of the viewer window: tile-relative units, fitting an
// image into its tile, the mapping between tile and image points through the
// image's turn slots, pan clamping, zoom steps and the turned bitmap size.

#include "TFORM_MAIN.h"

#include "TDataMan.h"
#include "TImage.h"
#include "TileMapping.h"
#include "ViewerTruncation.h"
#include "ViewerStoreAccess.h"

#include <algorithm>
#include <utility>

namespace {

// Relates an image to the tile that shows it: size, position, zoom percentage and quarter turns.
// The zoom in percent is the image's FitPercent plus its ZoomOffset, which is kept relative to the
// tile width and must be converted before the two are added. FitImageToTile stores FitPercent and
// the zoom steps read it, so the fit has to match the present tile size before a step is taken.
// Turn state is decoded from an image's Orientation numbers into four slots, which both the fit
// and the bitmap size use. The two limits here are such percentages.
constexpr double SmallestZoom = 2.0;
constexpr double LargestZoom = 5000.0;

// Whether an active slot shows the image turned by a quarter turn: slots 0
// and 2 unless their kind is 2, slots 1 and 3 when it is.
bool slotExchangesSize(int32_t slot, const TFORM_MAIN::TurnSlot& turn)
{
    const bool kind2 = turn.Kind == 2;
    // The parity of the slot picks the rule: slot 0 with kind 0 exchanges width and height, slot 1
    // with kind 0 does not, and slot 1 with kind 2 does.
    return slot % 2 == 0 ? !kind2 : kind2;
}

bool isActive(const TFORM_MAIN::TurnSlot& turn)
{
    return turn.Active == 1;
}

// Takes the current zoom in percent; a limit belongs to the band above it, so 50 gives 3.
// zoomOutStepFor puts the same limit in the band below, so 48 steps in to 50 and back out to 48,
// and 50 goes to 53 and back. Change the two tables together.
int32_t zoomInStepFor(int32_t c)
{
    if (c < 50)
        return 2;
    if (c < 100)
        return 3;
    if (c < 150)
        return 5;
    if (c < 200)
        return 10;
    if (c < 300)
        return 20;
    if (c < 400)
        return 30;
    if (c < 500)
        return 40;
    if (c < 700)
        return 50;
    return 100;
}

int32_t zoomOutStepFor(int32_t c)
{
    if (c > 700)
        return -100;
    if (c > 500)
        return -50;
    if (c > 400)
        return -40;
    if (c > 300)
        return -30;
    if (c > 200)
        return -20;
    if (c > 150)
        return -10;
    if (c > 100)
        return -5;
    if (c > 50)
        return -3;
    return -2;
}

} // namespace

// ---- turn slots ---------------------------------------------------------------

TFORM_MAIN::TurnSlots TFORM_MAIN::TurnSlotsOf(const int16_t (&orientation)[9])
{
    TurnSlots turns;
    for (int32_t k = 0; k < 4; ++k) {
        // Slot k takes its active mark from element 2k+1 and its kind from 2k+2, so slot 3 reads 7
        // and 8, the last of the nine; element 0 is not used. Other values than 1 and 2 are
        // reduced to 0.
        turns.Slot[k].Active = orientation[2 * k + 1] == 1 ? 1 : 0;
        turns.Slot[k].Kind = orientation[2 * k + 2] == 2 ? 2 : 0;
    }
    return turns;
}

TFORM_MAIN::TurnSlots TFORM_MAIN::ImageTurnSlots(int32_t series, int32_t image)
{
    const DataChange* change = LoadedDataChange(Store(), series, image);
    if (change == nullptr)
        return {};
    const SerieBilder* record = Store()->HasSerieBilder(series);
    // With shared changes image 1 holds the turns for the whole series; if its change is not
    // loaded, the image's own are used.
    if (record != nullptr && record->ShareChanges && image != 1) {
        if (const DataChange* first = LoadedDataChange(Store(), series, 1))
            change = first;
    }
    return TurnSlotsOf(change->Orientation);
}

// ---- unit conversions ----------------------------------------------------------

double TFORM_MAIN::RelativeToPixels(int32_t tileWidth, double value)
{
    return TileRelativeToPixels(tileWidth, value);
}

double TFORM_MAIN::PixelsToRelative(int32_t tileWidth, double value)
{
    return TilePixelsToRelative(tileWidth, value);
}

double TFORM_MAIN::PanToPixels(int32_t tileWidth, double value)
{
    return RelativeToPixels(tileWidth, value);
}

double TFORM_MAIN::PixelsToPan(int32_t tileWidth, double value)
{
    return PixelsToRelative(tileWidth, value);
}

// ---- fitting -------------------------------------------------------------------------

void TFORM_MAIN::FitImageToTile(int32_t series, int32_t image, int32_t tileHeight, int32_t tileWidth)
{
    DataChange* change = LoadedDataChange(Store(), series, image);
    if (change == nullptr)
        return;
    const tagData* header = Store()->GetDataStruct(series, image);
    if (header == nullptr)
        return;
    double d = header->DisplayWidth;
    double e = header->DisplayHeight;

    // An image of a shared series whose bitmap is not built yet will show as
    // image 1 does: its size is exchanged when image 1's state and its own
    // (which the record's size follows) differ by a quarter turn. An image
    // already brought to image 1's state keeps its size.
    const BITMAPHANDLE* bitmap = Store()->GetLeadBitmap(series, image, 0);
    const SerieBilder* record = Store()->HasSerieBilder(series);
    if ((bitmap == nullptr || !bitmap->IsAllocated()) && record != nullptr && record->ShareChanges) {
        if (const DataChange* first = LoadedDataChange(Store(), series, 1)) {
            const auto exchanged = [](const int16_t (&orientation)[9]) {
                const TurnSlots turns = TurnSlotsOf(orientation);
                bool odd = false;
                // Each active exchanging slot flips the result, so two quarter turns cancel out
                // and only an odd number exchanges the size.
                for (int32_t k = 0; k < 4; ++k)
                    if (isActive(turns.Slot[k]) && slotExchangesSize(k, turns.Slot[k]))
                        odd = !odd;
                return odd;
            };
            if (exchanged(first->Orientation) != exchanged(change->Orientation))
                std::swap(d, e);
        }
    }
    // Both sizes are divisors below, so an empty image leaves the old fit untouched.
    if (d <= 0.0 || e <= 0.0)
        return;

    const double tw = tileWidth;
    const double th = tileHeight;
    // The smaller ratio lets the whole image fit. A 1000 x 500 image in a tile 500 wide and 400
    // high gives min(0.5, 0.8) = 0.5, hence left 0, top 75, right 500, bottom 325 and a FitPercent
    // of 50.
    const double s = std::min(tw / d, th / e);
    RECT rect;
    rect.left = TruncateToInt(tw / 2.0 - d * s / 2.0);
    rect.top = TruncateToInt(th / 2.0 - e * s / 2.0);
    rect.right = TruncateToInt(d * s + rect.left);
    rect.bottom = TruncateToInt(e * s + rect.top);
    // The scratch rectangle is shared and overwritten by each fit, so it describes the last image
    // fitted; without a scratch only FitPercent is kept.
    if (Context.Scratch != nullptr)
        Context.Scratch->PaintRect = rect;
    // Taken from the truncated rectangle, not from s: a 1000 x 3000 image in a 1000 x 1000 tile is
    // 333 pixels wide, giving 33.3 percent.
    change->FitPercent = static_cast<double>(rect.right - rect.left) / d * 100.0;
}

void TFORM_MAIN::FitAllImagesToTile()
{
    if (Store() == nullptr || PAN_TEMP_1 == nullptr)
        return;
    const SerieBilder* record = Store()->HasSerieBilder(SeriesSlot);
    if (record == nullptr || !Store()->IsSeriesLoaded(SeriesSlot))
        return;
    // Images count from 1, and the size of tile 1 stands for every tile.
    for (int32_t image = 1; image <= record->ImageCount; ++image)
        FitImageToTile(SeriesSlot, image, PAN_TEMP_1->height(), PAN_TEMP_1->width());
}

// ---- mapping ---------------------------------------------------------------------------

void TFORM_MAIN::ScreenToImage(int32_t& x, int32_t& y, const TurnSlots& turns, float zoom, int32_t panY,
                               int32_t panX, int32_t imageHeight, int32_t imageWidth, int32_t tileHeight,
                               int32_t tileWidth)
{
    // x and y are overwritten with the result. In the argument list panY comes before panX and
    // each height before its width, and the compiler would not notice a swap.
    TilePointToImage(x, y, turns, zoom, panY, panX, imageHeight, imageWidth, tileHeight, tileWidth);
}

void TFORM_MAIN::ImageToScreen(int32_t& x, int32_t& y, const TurnSlots& turns, float zoom, int32_t panY,
                               int32_t panX, int32_t imageHeight, int32_t imageWidth, int32_t tileHeight,
                               int32_t tileWidth)
{
    ImagePointToTile(x, y, turns, zoom, panY, panX, imageHeight, imageWidth, tileHeight, tileWidth);
}

// ---- pan and zoom ------------------------------------------------------------------------

void TFORM_MAIN::ClampPan(int32_t& panX, int32_t& panY, bool& corrected, double zoomOffset, double fitZoom,
                          int32_t tileHeight, int32_t tileWidth, int32_t imageHeight, int32_t imageWidth)
{
    corrected = false;
    // Both terms are percentages once the offset is converted; 0.01 turns their sum into a scale
    // factor.
    const double s = (RelativeToPixels(tileWidth, zoomOffset) + fitZoom) * 0.01;
    const int32_t zw = TruncateToInt(imageWidth * s);
    const int32_t zh = TruncateToInt(imageHeight * s);
    // The margin is a fifth of the tile width and serves the vertical limits too.
    const int32_t margin = TruncateToInt(tileWidth * 0.2);

    const int32_t cx = (tileWidth - zw) / 2;
    const int32_t cy = (tileHeight - zh) / 2;
    // Pan is subtracted from the centred position, so a positive pan moves the image left or up.
    // The vertical pan is also scaled by the tile width, which keeps one pan unit equally long on
    // both axes.
    const int32_t left = TruncateToInt(cx - PanToPixels(tileWidth, panX));
    const int32_t top = TruncateToInt(cy - PanToPixels(tileWidth, panY));
    const int32_t right = tileWidth - margin;
    const int32_t bottom = tileHeight - margin;

    // Every test looks at the position before any correction.
    if (left >= right - 2) {
        // Solves the formula for left backwards, so that the image's left edge lands on the limit.
        // With a tile width of 1000 and zw 500, cx is 250 and right is 800; the pan becomes minus
        // 550 pixels' worth, and 250 + 550 = 800.
        panX = TruncateToInt(-PixelsToPan(tileWidth, right - cx));
        corrected = true;
    }
    if (left + zw - 2 <= margin) {
        // Here the image's right edge is brought to the margin: in the same example the pan is
        // worth 550 pixels, left becomes -300 and the edge stands at 200.
        panX = TruncateToInt(-PixelsToPan(tileWidth, margin - cx - zw));
        corrected = true;
    }
    if (top + zh - 2 <= margin) {
        panY = TruncateToInt(-PixelsToPan(tileWidth, margin - cy - zh));
        corrected = true;
    }
    if (top >= bottom - 2) {
        panY = TruncateToInt(-PixelsToPan(tileWidth, bottom - cy));
        corrected = true;
    }
}

int32_t TFORM_MAIN::ZoomInStep(int32_t series, int32_t image)
{
    const DataChange* change = LoadedDataChange(Store(), series, image);
    if (change == nullptr)
        return 0;
    const int32_t tileWidth = PAN_TEMP_1 != nullptr ? PAN_TEMP_1->width() : 0;
    const double offsetPixels = RelativeToPixels(tileWidth, change->ZoomOffset);
    const int32_t current = TruncateToInt(offsetPixels + change->FitPercent);
    const int32_t step = zoomInStepFor(current);
    // This is the new offset, not the zoom. With a fit of 40 and an offset of 4930 the zoom is
    // 4970; a step of 100 would pass 5000, so the offset becomes 4960.
    const double value = static_cast<double>(current) + step > LargestZoom ? LargestZoom - change->FitPercent
                                                                           : offsetPixels + step;
    // Returns the complete new ZoomOffset in relative units, not an increment, and leaves the
    // image's change as it was; storing it is up to the caller.
    return TruncateToInt(PixelsToRelative(tileWidth, value));
}

int32_t TFORM_MAIN::ZoomOutStep(int32_t series, int32_t image)
{
    const DataChange* change = LoadedDataChange(Store(), series, image);
    if (change == nullptr)
        return 0;
    const int32_t tileWidth = PAN_TEMP_1 != nullptr ? PAN_TEMP_1->width() : 0;
    const double offsetPixels = RelativeToPixels(tileWidth, change->ZoomOffset);
    const int32_t current = TruncateToInt(offsetPixels + change->FitPercent);
    const int32_t step = zoomOutStepFor(current);
    // The step is negative. With a fit of 40 and an offset of -37 the zoom is 3; a step of -2
    // would fall below 2, so the offset becomes -38.
    const double value = static_cast<double>(current) + step < SmallestZoom ? SmallestZoom - change->FitPercent
                                                                            : offsetPixels + step;
    return TruncateToInt(PixelsToRelative(tileWidth, value));
}

// ---- bitmap size -------------------------------------------------------------------------

void TFORM_MAIN::UpdateTurnedBitmapSize(int32_t series, int32_t image)
{
    if (LoadedDataChange(Store(), series, image) == nullptr)
        return;
    const tagCtrl* control = Store()->GetControlStruct(series, image);
    if (control == nullptr || control->BitDepth == 24 || (control->ConvertOptions & 4) != 0)
        return;
    BITMAPHANDLE* bitmap = Store()->GetLeadBitmap(series, image, 0);
    // A bitmap that has a drawing context keeps its size.
    if (bitmap == nullptr || bitmap->DrawingContext != nullptr)
        return;

    // For a shared series these are normally image 1's turns, not the image's own.
    const TurnSlots turns = ImageTurnSlots(series, image);
    bool anyActive = false;
    bool exchange = false;
    for (int32_t k = 0; k < 4; ++k) {
        if (!isActive(turns.Slot[k]))
            continue;
        anyActive = true;
        exchange = slotExchangesSize(k, turns.Slot[k]);
    }
    if (!anyActive)
        return;
    // Both values are read before either is written, otherwise the second would copy the first.
    // Only the size fields change, no pixels move, and a repeated call with the same exchanging
    // turns swaps them back.
    const int32_t width = exchange ? bitmap->Height : bitmap->Width;
    const int32_t height = exchange ? bitmap->Width : bitmap->Height;
    bitmap->Width = width;
    bitmap->Height = height;
    // The row length must follow the new width: 512 x 256 at 16 bits becomes 256 wide, with 256 *
    // 16 / 8 = 512 bytes per line.
    bitmap->BytesPerLine = width * bitmap->BitsPerPixel / 8;
}

bool TFORM_MAIN::IsLowBitDepth(int32_t series, int32_t image)
{
    if (LoadedDataChange(Store(), series, image) == nullptr)
        return false;
    const tagCtrl* control = Store()->GetControlStruct(series, image);
    // A depth of 10 bits or less counts as low, and the lowest ConvertOptions bit makes any depth
    // count; without a control record the answer is false.
    return control != nullptr && (control->BitDepth < 11 || (control->ConvertOptions & 1) != 0);
}

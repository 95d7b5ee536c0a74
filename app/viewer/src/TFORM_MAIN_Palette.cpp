// The viewer palette and the loading-progress pie of the viewer window.

#include "TFORM_MAIN.h"

#include "QVLog.h"
#include "SettingsGlobals.h"
#include "TApplication.h"
#include "TDataMan.h"
#include "TImage.h"
#include "TItemData.h"
#include "ViewerControllerCalls.h"

#include <QApplication>

#include <array>
#include <cmath>

namespace {

using Channels = std::array<int32_t, 256>;

// The clamp guards the narrowing: a bare cast would wrap 256 to 0 and turn a full channel black.
uint8_t toByte(int32_t value)
{
    return static_cast<uint8_t>(std::clamp(value, 0, 255));
}

// One channel of the viewer palette (see BuildGradientPalette).
Channels gradientChannel(int32_t c1, int32_t c2, int32_t c3, bool highlight, uint32_t start, uint32_t length,
                         int32_t peak)
{
    // The first ramp fills all 256 entries, but only its lower half lasts. The loop after it
    // overwrites 128 to 255 with a ramp from entry 127 to c3. With c1 = 0 and c2 = c3 = 255,
    // entries 127 and 128 are both 127 and entry 255 is 255.
    Channels e{};
    for (int32_t i = 0; i <= 255; ++i)
        e[i] = c1 + MulDiv(i, c2 - c1, 255);
    const int32_t middle = e[127];
    for (int32_t i = 0; i <= 127; ++i)
        e[128 + i] = middle + MulDiv(i, c3 - middle, 127);

    // A band of one entry is its peak alone; a band that starts past the
    // palette has no entries.
    if (!highlight || length == 0 || start > 255)
        return e;
    // Start is at most 255 here, so the cast keeps its value and e[b] is inside the array. Capping
    // the length at 256 keeps b + 2 * l small enough for int32_t, whatever length was set.
    const int32_t b = static_cast<int32_t>(start);
    const int32_t l = static_cast<int32_t>(std::min<uint32_t>(length, 256));
    // The last step, i = l - 1, lands exactly on the target. A single entry has no step to divide
    // by, so it takes the target at once.
    auto ramp = [l](int32_t from, int32_t to, int32_t i) {
        return l == 1 ? to : from + MulDiv(i, to - from, l - 1);
    };
    const int32_t s = e[b];
    for (int32_t i = 0; i < l && b + i <= 255; ++i)
        e[b + i] = ramp(s, peak, i);
    // The band rises over l entries and falls back over the next l. With start 100 and length 10,
    // entries 100 to 109 climb to the peak, and 110 to 119 descend to the value of entry 120. That
    // entry lies beyond both ramps, so it still holds the plain gradient. Past the end of the
    // palette, entry 255 stands in for either one.
    const int32_t s2 = b + l - 1 < 255 ? e[b + l - 1] : e[255];
    const int32_t t = b + 2 * l < 255 ? e[b + 2 * l] : e[255];
    for (int32_t i = 0; i < l && b + l + i <= 255; ++i)
        e[b + l + i] = l == 1 ? t : s2 + MulDiv(i, t - s2, l - 1);
    return e;
}

} // namespace

// Each colour channel is interpolated on its own and the three are then zipped into entries. The
// highlight settings come from shared state, not from the arguments, so a change to them shows
// only in a palette built afterwards.
std::unique_ptr<GdiPalette> TFORM_MAIN::BuildGradientPalette(COLORREF colour1, COLORREF colour2, COLORREF colour3)
{
    const auto channel = [&](uint8_t (*part)(COLORREF)) {
        return gradientChannel(part(colour1), part(colour2), part(colour3), PaletteHighlightOn, HighlightStart,
                               HighlightLength, part(HighlightColor));
    };
    const Channels red = channel(GetRValue);
    const Channels green = channel(GetGValue);
    const Channels blue = channel(GetBValue);

    std::array<PALETTEENTRY, 256> entries{};
    for (size_t i = 0; i < entries.size(); ++i)
        entries[i] = PALETTEENTRY{toByte(red[i]), toByte(green[i]), toByte(blue[i]), 0};
    const auto reserved = [](COLORREF c) {
        return PALETTEENTRY{GetRValue(c), GetGValue(c), GetBValue(c), PC_RESERVED};
    };
    // These five entries are written after the gradient and replace whatever it or the highlight
    // band put there. The picture's own gradient therefore ends at entry 250.
    entries[251] = reserved(colTextAnnotation);
    entries[252] = reserved(colAktiveScanline);
    entries[253] = reserved(colScanline);
    entries[254] = reserved(RGB(0, 0, 0));
    entries[255] = reserved(RGB(255, 255, 255));

    std::unique_ptr<GdiPalette> palette = CreatePalette(0x300, 256);
    // A short count is reported to the user, but the palette is still returned with whatever was
    // set.
    const uint32_t set = SetPaletteEntries(palette.get(), 0, 256, entries.data());
    if (set != 256 && Application != nullptr)
        Application->MessageBox(TQVString(static_cast<int32_t>(set)), "Rerev - Palettenfehler", MB_ICONERROR);
    return palette;
}

namespace {

// Loading progress of the viewer's series in percent (fractions cut off).
int32_t loadingPercent(TDataMan* store, int32_t series, int32_t currentImage)
{
    IViewerController* controller = ViewerController();
    if (store == nullptr)
        return 0;
    // Here n is the number of images the series has so far and e the number expected. The item
    // data supplies e only while a controller exists; without a count from there, e falls back to
    // n.
    const SerieBilder* record = store->HasSerieBilder(series);
    const int32_t n = record != nullptr ? record->ImageCount : 0;
    int32_t e = 0;
    if (record != nullptr && controller != nullptr && record->ItemData != nullptr)
        e = record->ItemData->GetImageCount();
    if (e == 0)
        e = n;

    int32_t percent = 0;
    if (e >= 1) {
        // Once every expected image is listed, progress means images whose object is in memory.
        // Until then it is the listed share: 20 of 80 gives 25, and 3 of 7 gives 42 because the
        // fraction is cut off.
        if (n == e) {
            int32_t inMemory = 0;
            for (int32_t i = 1; i <= n; ++i) {
                if (store->PeekHDO(series, i) != nullptr)
                    ++inMemory;
            }
            percent = static_cast<int32_t>(static_cast<double>(inMemory) / e * 100.0);
        } else {
            percent = static_cast<int32_t>(static_cast<double>(n) / e * 100.0);
        }
    }

    // A multi-frame image counts its frames instead, every one of them, so
    // that a fully loaded image reaches 100 %. Frame 0 comes with the
    // image's object; a later frame has an object of its own.
    const DataChange* change =
        store->IsImageLoaded(series, currentImage) ? store->HasDataChange(series, currentImage) : nullptr;
    // This replaces the series figure computed above rather than adding to it. With 5 of 12 frames
    // built the result is 41.
    if (change != nullptr && change->FrameCount > 1) {
        int32_t built = 0;
        for (int32_t f = 0; f <= change->FrameCount - 1; ++f) {
            const tagFrameDataEx* frame = store->GetFrameData(series, currentImage, f);
            if ((frame != nullptr && frame->FrameHDO != nullptr) ||
                (f == 0 && store->PeekHDO(series, currentImage) != nullptr))
                ++built;
        }
        percent = static_cast<int32_t>(static_cast<double>(built) / change->FrameCount * 100.0);
    }
    return percent;
}

// The centre (32, 32) is that of the pie's box from 20 to 44. A radius of 100 lies far outside the
// circle, which is fine because Pie uses only the direction of the point, and the larger radius
// loses less of the angle to truncation. The sine is subtracted because y grows downwards.
POINT pointAtDegrees(double degrees)
{
    const double a = degrees * M_PI / 180.0;
    return POINT{static_cast<int32_t>(32.0 + 100.0 * std::cos(a)), static_cast<int32_t>(32.0 - 100.0 * std::sin(a))};
}

} // namespace

int32_t TFORM_MAIN::LoadingPercent()
{
    return loadingPercent(Store(), SeriesSlot, CurrentImage);
}

void TFORM_MAIN::DrawLoadingPie()
{
    // When loading has ended nothing more is drawn; the tile just shows the picture it already
    // has.
    if (!Loading) {
        PAN_TEMP_1->Invalidate();
        return;
    }
    QImage& picture = PAN_TEMP_1->Picture();
    if (picture.isNull()) {
        PAN_TEMP_1->Invalidate();
        return;
    }

    // Declared outside the block so that it outlives the device context it is selected into.
    std::unique_ptr<GdiPalette> palette;
    {
        DeviceContext dc(&picture);
        if (PaletteFromBitmap && Store() != nullptr && Store()->IsImageLoaded(SeriesSlot, 1))
            palette = L_CreatePaintPalette(&dc, Store()->GetLeadBitmap(SeriesSlot, 1, 0));
        if (!PaletteFromBitmap)
            palette = MakePalette();
        const HPALETTE previousPalette = SelectPalette(&dc, palette.get(), false);
        if (RealizePalette(&dc) == 0)
            QApplication::beep();

        const int32_t p = LoadingPercent();
        const GdiState previous = dc.State;
        SelectSolidPen(&dc, 1, colTextAnnotation);
        // The black disc wipes the slice of the previous call before the new one is drawn over it.
        SelectSolidBrush(&dc, RGB(0, 0, 0));
        Ellipse(&dc, 20, 20, 44, 44);
        SelectSolidBrush(&dc, colTextAnnotation);
        SetArcDirection(&dc, AD_CLOCKWISE);
        // Nothing loaded yet: the ring stays empty (start and end point would
        // coincide, which draws the whole ellipse).
        if (p > 0) {
            // 7.8539815 radians are 450 degrees, which is twelve o'clock. The end runs clockwise
            // from there by 3.6 degrees per percent: 25 % ends at 360 degrees, three o'clock. At
            // 100 % both points coincide at the top, which fills the whole ellipse.
            const POINT start = pointAtDegrees(7.8539815 * 180.0 / M_PI);
            const POINT end = pointAtDegrees(360.0 - (p * 3.6 - 90.0));
            Pie(&dc, 20, 20, 44, 44, start.x, start.y, end.x, end.y);
        }
        if (ShowIODStatus)
            DrawLoadingDots(&dc);
        dc.State = previous;
        SelectPalette(&dc, previousPalette, false);
    }
    PAN_TEMP_1->Invalidate();
}

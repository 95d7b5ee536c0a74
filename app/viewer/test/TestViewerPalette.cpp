// The viewer palette: the gradient over three colours, the highlight band and
// the reserved entries 251 to 255; and the loading pie that uses it.

#include "ViewerTestSupport.h"

#include "GdiDrawing.h"
#include "GlobalMemory.h"
#include "SettingsGlobals.h"
#include "TImage.h"

#include <array>

using namespace viewertest;

namespace {

// Channels widened from the BYTE members of RGBQUAD to int, so that they compare directly with the
// int channels of referenceChannel.
struct Rgb {
    int r, g, b;
};

// RGBQUAD stores blue first, so the channels are picked by name and not by position. The index
// must be below the size of Entries, as nothing checks it here.
Rgb paletteEntry(const GdiPalette& palette, int i)
{
    const RGBQUAD& e = palette.Entries[static_cast<size_t>(i)];
    return Rgb{e.rgbRed, e.rgbGreen, e.rgbBlue};
}

// The palette written out from its definition, one channel at a time.
std::array<int, 256> referenceChannel(int c1, int c2, int c3, bool highlight, int b, int l, int h)
{
    // Preconditions with the highlight on: b within 0 to 255, because e[b] is read unclamped, and
    // l at least 2, because both ramps divide by l - 1.
    std::array<int, 256> e{};
    for (int i = 0; i < 256; ++i)
        e[i] = c1 + MulDiv(i, c2 - c1, 255);
    // The second half starts from the rounded value of entry 127, so entry 128 repeats it, and i =
    // 127 lands exactly on c3 at entry 255. The first loop's values from 128 up are overwritten.
    const int s = e[127];
    for (int i = 0; i < 128; ++i)
        e[128 + i] = s + MulDiv(i, c3 - s, 127);
    if (highlight) {
        // The rise starts at the gradient value under the band's first entry and reaches h at its
        // l-th. With b = 100 and l = 10 it covers entries 100 to 109.
        const int up = e[b];
        for (int i = 0; i < l && b + i <= 255; ++i)
            e[b + i] = up + MulDiv(i, h - up, l - 1);
        // The peak the fall starts from, read back from the entry just written. The index is held
        // at 255 for a band that is cut off there.
        const int s2 = b + l - 1 < 255 ? e[b + l - 1] : e[255];
        // The fall aims at the first gradient entry after the whole band, 120 for b = 100 and l =
        // 10. It is read before the loop below, which may overwrite entry 255 when the band is cut
        // off.
        const int t = b + 2 * l < 255 ? e[b + 2 * l] : e[255];
        // The fall takes another l entries, 110 to 119 in the example. Its ends repeat their
        // neighbours: 110 equals the peak at 109, and 119 equals entry 120.
        for (int i = 0; i < l && b + l + i <= 255; ++i)
            e[b + l + i] = s2 + MulDiv(i, t - s2, l - 1);
    }
    return e;
}

class ViewerPalette : public ::testing::Test
{
protected:
    // Works out the expected channels from the viewer's present settings, so it must run before
    // any of them changes after MakePalette.
    void expectReference(const GdiPalette& palette)
    {
        const TFORM_MAIN& w = *v.viewer;
        const bool hl = w.PaletteHighlightOn;
        const int b = static_cast<int>(w.HighlightStart);
        const int l = static_cast<int>(w.HighlightLength);
        const auto red = referenceChannel(GetRValue(w.PaletteColor1), GetRValue(w.PaletteColor2),
                                          GetRValue(w.PaletteColor3), hl, b, l, GetRValue(w.HighlightColor));
        const auto green = referenceChannel(GetGValue(w.PaletteColor1), GetGValue(w.PaletteColor2),
                                            GetGValue(w.PaletteColor3), hl, b, l, GetGValue(w.HighlightColor));
        const auto blue = referenceChannel(GetBValue(w.PaletteColor1), GetBValue(w.PaletteColor2),
                                           GetBValue(w.PaletteColor3), hl, b, l, GetBValue(w.HighlightColor));
        // Stops at 250 because the last five entries hold fixed colours whatever the gradient or
        // the band gives there.
        for (int i = 0; i <= 250; ++i) {
            const Rgb e = paletteEntry(palette, i);
            EXPECT_EQ(e.r, red[i]) << "entry " << i;
            EXPECT_EQ(e.g, green[i]) << "entry " << i;
            EXPECT_EQ(e.b, blue[i]) << "entry " << i;
            EXPECT_EQ(palette.Entries[static_cast<size_t>(i)].rgbReserved, 0) << "entry " << i;
        }
    }

    // Members are constructed in this order, so the three colour settings hold their test values
    // before the viewer exists.
    ScopedGlobal<uint32_t> text{colTextAnnotation, RGB(1, 2, 3)};
    ScopedGlobal<uint32_t> active{colAktiveScanline, 65280};
    ScopedGlobal<uint32_t> scan{colScanline, 32896};
    ViewerInFrame v{0, 0, 100, 100};
};

TEST_F(ViewerPalette, DefaultColoursGiveTheTwoHalvesAndTheReservedEntries)
{
    const std::unique_ptr<GdiPalette> palette = v.viewer->MakePalette();
    ASSERT_EQ(palette->Entries.size(), 256u);
    const auto is = [&](int i, Rgb want) {
        const Rgb e = paletteEntry(*palette, i);
        EXPECT_EQ(e.r, want.r) << i;
        EXPECT_EQ(e.g, want.g) << i;
        EXPECT_EQ(e.b, want.b) << i;
    };
    // Colour 2 is 13495295: red 255, green 235, blue 205.
    is(0, {0, 0, 0});
    // Half way to colour 2: green is 235 x 127 / 255, rounded to 117, and blue is 205 x 127 / 255,
    // rounded to 102. The second half begins by repeating this entry.
    is(127, {127, 117, 102});
    is(128, {127, 117, 102});
    // Blue is 102 + 153 x 122 / 127, rounded to 249, while red and green round to 250.
    is(250, {250, 250, 249});
    is(251, {1, 2, 3});
    // A COLORREF keeps red in its lowest byte: 65280 is 0x00FF00, pure green, and 32896 is
    // 0x008080, red and green at 128 each.
    is(252, {0, 255, 0});
    is(253, {128, 128, 0});
    is(254, {0, 0, 0});
    is(255, {255, 255, 255});
    // PC_RESERVED keeps the system from matching other palettes' colours to these entries.
    for (int i = 251; i <= 255; ++i)
        EXPECT_EQ(palette->Entries[static_cast<size_t>(i)].rgbReserved, PC_RESERVED) << i;
    expectReference(*palette);
}

TEST_F(ViewerPalette, HighlightBandRisesToItsColourAndFallsBack)
{
    v.viewer->PaletteHighlightOn = true;
    const std::unique_ptr<GdiPalette> palette = v.viewer->MakePalette();
    // Start 100, length 10, colour 255 (pure red).
    EXPECT_EQ(paletteEntry(*palette, 100).r, 100);
    EXPECT_EQ(paletteEntry(*palette, 109).r, 255);
    EXPECT_EQ(paletteEntry(*palette, 109).g, 0);
    EXPECT_EQ(paletteEntry(*palette, 110).r, 255);
    EXPECT_EQ(paletteEntry(*palette, 119).r, paletteEntry(*palette, 120).r);
    EXPECT_EQ(paletteEntry(*palette, 99).r, 99);
    expectReference(*palette);
}

TEST_F(ViewerPalette, BandAtTheEndStopsAtEntry255)
{
    v.viewer->PaletteHighlightOn = true;
    // The rise fills 240 to 249 and the fall would run from 250 to 259, so it is cut at 255 and
    // aims at the gradient's own last entry.
    v.viewer->HighlightStart = 240;
    v.viewer->HighlightLength = 10;
    v.viewer->PaletteColor1 = RGB(10, 20, 30);
    v.viewer->PaletteColor3 = RGB(200, 100, 50);
    const std::unique_ptr<GdiPalette> palette = v.viewer->MakePalette();
    expectReference(*palette);
    // Without the reserved colour red would be 224 here: 255 + 5 x (200 - 255) / 9, rounded.
    EXPECT_EQ(paletteEntry(*palette, 255).r, 255);   // reserved white wins
}

TEST_F(ViewerPalette, BandOfOneEntryIsItsPeak)
{
    v.viewer->PaletteHighlightOn = true;
    v.viewer->HighlightStart = 50;
    // With a length of 1 a ramp has no second point to divide by, so this case is checked by
    // direct values and not through expectReference.
    v.viewer->HighlightLength = 1;
    v.viewer->HighlightColor = RGB(0, 200, 0);
    const std::unique_ptr<GdiPalette> palette = v.viewer->MakePalette();
    EXPECT_EQ(paletteEntry(*palette, 50).g, 200);
    EXPECT_EQ(paletteEntry(*palette, 50).r, 0);
    // The way back is the next paletteEntry of the gradient.
    const std::unique_ptr<GdiPalette> plain = [&] {
        // The first palette is an object of its own, so switching the band off and building again
        // leaves it unchanged for the comparison.
        v.viewer->PaletteHighlightOn = false;
        return v.viewer->MakePalette();
    }();
    // The fall is one entry long too and takes the value of its target, entry 50 + 2 x 1 = 52.
    EXPECT_EQ(paletteEntry(*palette, 51).g, paletteEntry(*plain, 52).g);
    EXPECT_EQ(paletteEntry(*palette, 52).g, paletteEntry(*plain, 52).g);
}

TEST_F(ViewerPalette, BandPastThePaletteIsIgnored)
{
    v.viewer->PaletteHighlightOn = true;
    // Beyond the last index, so referenceChannel cannot serve here; a palette built without the
    // band is the reference.
    v.viewer->HighlightStart = 300;
    const std::unique_ptr<GdiPalette> palette = v.viewer->MakePalette();
    v.viewer->PaletteHighlightOn = false;
    const std::unique_ptr<GdiPalette> plain = v.viewer->MakePalette();
    for (int i = 0; i < 256; ++i)
        EXPECT_EQ(palette->Entries[static_cast<size_t>(i)], plain->Entries[static_cast<size_t>(i)]) << i;
}

TEST_F(ViewerPalette, PaletteIndexColoursResolveThroughTheViewerPalette)
{
    const std::unique_ptr<GdiPalette> palette = v.viewer->MakePalette();
    QImage picture(2, 2, QImage::Format_RGB32);
    DeviceContext dc(&picture);
    // The context gets a raw pointer while the test keeps ownership; palette is declared before dc
    // and so outlives it.
    SelectPalette(&dc, palette.get(), false);
    EXPECT_EQ(RealizePalette(&dc), 256u);
    // The high byte 0x01 marks a palette index, the form PALETTEINDEX builds, and 0xFE is entry
    // 254, the reserved black.
    EXPECT_EQ(dc.ResolveColor(0x010000FE), QColor(0, 0, 0));
    EXPECT_EQ(dc.ResolveColor(PALETTEINDEX(252)), QColor(0, 255, 0));
    EXPECT_EQ(dc.ResolveColor(PALETTEINDEX(127)), QColor(127, 117, 102));
}

// ---- the loading pie ---------------------------------------------------------

class LoadingPie : public ::testing::Test
{
protected:
    // The body runs after the members are built, so the series is in the store before the viewer
    // is pointed at its slot and shown.
    LoadingPie()
    {
        store.loadSeries(6, 4);
        v.viewer->SeriesSlot = 6;
        v.viewer->Show();
    }

    ScopedGlobal<uint32_t> text{colTextAnnotation, RGB(250, 100, 0)};
    ScopedGlobal<bool> dots{ShowIODStatus, false};
    // Declared before the viewer, which is constructed with it and must be destroyed first.
    StoreScope store;
    ViewerInFrame v{50, 0, 200, 200, store};
};

TEST_F(LoadingPie, SeriesWithoutObjectsInMemoryIsAtZero)
{
    EXPECT_EQ(v.viewer->LoadingPercent(), 0);
}

TEST_F(LoadingPie, MultiFrameImageCountsEveryFrame)
{
    DataChange* change = store.store.GetDataChange(6, 2);
    // With more than one frame the percentage is that of the current image alone: image 2 reaches
    // 100 while the series' other images have no objects.
    change->FrameCount = 4;
    for (int32_t f = 0; f < 4; ++f)
        store.store.GetFrameData(6, 2, f)->FrameHDO = GlobalAlloc(GMEM_MOVEABLE, 16);
    v.viewer->CurrentImage = 2;
    // A fully built image is complete, its last frame included.
    EXPECT_EQ(v.viewer->LoadingPercent(), 100);
    GlobalFree(store.store.GetFrameData(6, 2, 3)->FrameHDO);
    // A frame counts by its handle, so the freed one is cleared as well: three of four frames give
    // 75, then two give 50.
    store.store.GetFrameData(6, 2, 3)->FrameHDO = nullptr;
    EXPECT_EQ(v.viewer->LoadingPercent(), 75);
    GlobalFree(store.store.GetFrameData(6, 2, 1)->FrameHDO);
    store.store.GetFrameData(6, 2, 1)->FrameHDO = nullptr;
    EXPECT_EQ(v.viewer->LoadingPercent(), 50);
}

TEST_F(LoadingPie, FrameZeroOfAMultiFrameImageComesWithTheImagesObject)
{
    DataChange* change = store.store.GetDataChange(6, 2);
    change->FrameCount = 2;
    v.viewer->CurrentImage = 2;
    EXPECT_EQ(v.viewer->LoadingPercent(), 0);
    // The test leaves the handle in frame 0's own data alone; the image's object stands for that
    // frame, giving one of two.
    store.store.SetHDO(6, 2, GlobalAlloc(GMEM_MOVEABLE, 16), false);
    EXPECT_EQ(v.viewer->LoadingPercent(), 50);
    store.store.GetFrameData(6, 2, 1)->FrameHDO = GlobalAlloc(GMEM_MOVEABLE, 16);
    EXPECT_EQ(v.viewer->LoadingPercent(), 100);
}

TEST_F(LoadingPie, DrawsTheRingAndTheSectorOnTileOne)
{
    v.viewer->PaletteFromBitmap = false;
    DataChange* change = store.store.GetDataChange(6, 1);
    // Two of five frames make 40 %, a sector of 0.4 x 360 = 144 degrees. That covers the whole
    // upper right quarter and ends before the lower left one, which starts at 180.
    change->FrameCount = 5;
    for (int32_t f = 0; f < 2; ++f)
        store.store.GetFrameData(6, 1, f)->FrameHDO = GlobalAlloc(GMEM_MOVEABLE, 16);
    v.viewer->CurrentImage = 1;
    ASSERT_EQ(v.viewer->LoadingPercent(), 40);

    v.viewer->Loading = true;
    v.viewer->DrawLoadingPie();
    const QImage& tile = v.viewer->FindTile(1)->Picture();
    const QColor annotation(250, 100, 0);
    // The ring, the filled sector clockwise from 12 o'clock (40 %: up to
    // 144 degrees) and the black rest of the disc.
    EXPECT_EQ(tile.pixelColor(20, 32), annotation);        // ring, left
    EXPECT_EQ(tile.pixelColor(36, 26), annotation);        // sector, upper right
    EXPECT_EQ(tile.pixelColor(27, 36), QColor(0, 0, 0));   // rest, lower left
    EXPECT_EQ(tile.pixelColor(60, 60), QColor(0, 0, 0));   // tile background (colViewportBack 0)
}

TEST_F(LoadingPie, NothingLoadedLeavesTheDiscEmpty)
{
    v.viewer->PaletteFromBitmap = false;
    v.viewer->Loading = true;
    v.viewer->DrawLoadingPie();
    const QImage& tile = v.viewer->FindTile(1)->Picture();
    EXPECT_EQ(tile.pixelColor(20, 32), QColor(250, 100, 0));
    // The same point that lies in the sector at 40 % stays black at 0 %, while the ring is drawn
    // regardless.
    EXPECT_EQ(tile.pixelColor(36, 26), QColor(0, 0, 0));
    EXPECT_EQ(tile.pixelColor(27, 36), QColor(0, 0, 0));
}

TEST_F(LoadingPie, NotLoadingDrawsNothing)
{
    v.viewer->Loading = false;
    // A copy and not a reference: QImage shares pixels only until one side is painted on, so this
    // keeps the state before the call.
    const QImage before = v.viewer->FindTile(1)->Picture();
    v.viewer->DrawLoadingPie();
    EXPECT_EQ(v.viewer->FindTile(1)->Picture(), before);
}

} // namespace

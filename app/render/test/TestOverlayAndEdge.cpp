// The overlay-plane burn-in and edge enhancement: finding
// the plane through the imaging library, the switches that stop it, bounds
// on short values, and the series' kernel on a frame.

#include "RenderTestSupport.h"
#include "FrameEdgeEnhancement.h"
#include "OverlayPlane.h"
#include "OverlayPlaneBurnIn.h"
#include "SettingsGlobals.h"
#include "WinKeyState.h"

#include <QKeyEvent>

#include <cstring>
#include <string>

using namespace rendertest;

namespace {

// What the stand-in imaging library answers for the object.
struct ObjectAnswers {
    intptr_t overlayData = 0;          // P_GetDoBinary's answer for (6000,3000)
    int32_t overlayLength = -1;        // P_GetDoBinaryLength's answer
    std::string overlayRows = "16";
    std::string overlayColumns = "16";
    int32_t bitPosition = -1;          // (6000,0102); -1 absent
    int32_t rows = 0, columns = 0, bitsAllocated = 0;   // (0028,...)
    int32_t pixelOffset = -1;
    int32_t pixelLength = 0;
    std::vector<uint8_t> bits;
    std::vector<int32_t> normalizeLevels;
};

ObjectAnswers& object()
{
    static ObjectAnswers answers;
    return answers;
}

void useFakeLibrary(TImagingEntries& entries)
{
    object() = ObjectAnswers{};
    entries.P_GetDoBinary = [](HGLOBAL, uint16_t group, uint16_t element) -> intptr_t {
        return group == 0x6000 && element == 0x3000 ? object().overlayData : -4;
    };
    entries.P_GetDoBinaryLength = [](HGLOBAL, uint16_t, uint16_t) -> int32_t { return object().overlayLength; };
    entries.P_GetDOString = [](HGLOBAL, uint16_t group, uint16_t element, char* buffer, int32_t max) -> int16_t {
        const std::string& text = group != 0x6000 ? std::string() : element == 0x0010 ? object().overlayRows
                                                                                       : object().overlayColumns;
        if (group != 0x6000 || text.empty())
            return -4;
        std::strncpy(buffer, text.c_str(), size_t(max - 1));
        return int16_t(text.size());
    };
    entries.P_GetDOInt = [](HGLOBAL, uint16_t group, uint16_t element, int32_t* value) -> int16_t {
        const ObjectAnswers& a = object();
        int32_t v = -1;
        if (group == 0x6000 && element == 0x0102)
            v = a.bitPosition;
        else if (group == 0x0028 && element == 0x0010)
            v = a.rows;
        else if (group == 0x0028 && element == 0x0011)
            v = a.columns;
        else if (group == 0x0028 && element == 0x0100)
            v = a.bitsAllocated;
        if (v < 0)
            return -4;
        *value = v;
        return 1;
    };
    entries.P_GetDOOffsetEx = [](HGLOBAL, int32_t* length) -> int32_t {
        *length = object().pixelLength;
        return object().pixelOffset;
    };
    entries.P_NormalizeColors = [](pBITMAPHANDLE, int32_t level) -> int16_t {
        object().normalizeLevels.push_back(level);
        return 0;
    };
}

BITMAPHANDLE flat(int32_t width, int32_t height, int32_t bits, uint8_t value)
{
    BITMAPHANDLE bitmap;
    L_InitBitmap(&bitmap, sizeof(BITMAPHANDLE), width, height, bits);
    L_AllocateBitmap(&bitmap, 1);
    std::fill(bitmap.Data.begin(), bitmap.Data.end(), value);
    return bitmap;
}

class Overlay : public StoreFixture
{
protected:
    Overlay() : showOverlay(ShowBinaryOverlay), border(ShowBlackOverlayBorder)
    {
        useFakeLibrary(entries);
        ShowBinaryOverlay = true;
        ShowBlackOverlayBorder = true;
        burnIn.MarkColour = [] { return COLORREF(15128749); };
        hdo = GlobalAlloc(GMEM_MOVEABLE, 64);
    }
    ~Overlay() override
    {
        ShowBinaryOverlay = showOverlay;
        ShowBlackOverlayBorder = border;
        GlobalFree(hdo);
    }
    // Overlay Data of 16 x 16 bits whose first byte is `first`.
    void overlayData(uint8_t first, int32_t length = 32)
    {
        object().bits.assign(32, 0);
        object().bits[0] = first;
        object().overlayData = reinterpret_cast<intptr_t>(object().bits.data());
        object().overlayLength = length;
    }

    bool showOverlay;
    bool border;
    HGLOBAL hdo = nullptr;
    // The controller form's Shift state and mark colour; Shift up unless a
    // test holds it.
    OverlayBurnInCalls burnIn{[] { return false; }, nullptr};
};

} // namespace

TEST_F(Overlay, FirstBitMarksTheTopLeftPixelWithItsBorder)
{
    overlayData(0x01);
    BITMAPHANDLE bitmap = flat(16, 16, 8, 100);
    EXPECT_TRUE(AddOverlayData(entries, burnIn, hdo, &bitmap, true));
    EXPECT_EQ(100, displayed(bitmap, 0, 0));   // testOnly draws nothing
    EXPECT_TRUE(AddOverlayData(entries, burnIn, hdo, &bitmap, false));
    EXPECT_EQ(255, displayed(bitmap, 0, 0));
    EXPECT_EQ(0, displayed(bitmap, 1, 0));
    EXPECT_EQ(0, displayed(bitmap, 0, 1));
    EXPECT_EQ(100, displayed(bitmap, 2, 0));
    EXPECT_EQ(100, displayed(bitmap, 1, 1));
}

TEST_F(Overlay, ShiftHeldOrSwitchOffDrawsNothing)
{
    overlayData(0x01);
    BITMAPHANDLE bitmap = flat(16, 16, 8, 100);
    burnIn.ShiftKeyDown = [] { return true; };
    EXPECT_FALSE(AddOverlayData(entries, burnIn, hdo, &bitmap, false));
    EXPECT_FALSE(AddOverlayData(entries, burnIn, hdo, &bitmap, true));
    burnIn.ShiftKeyDown = [] { return false; };
    ShowBinaryOverlay = false;
    EXPECT_FALSE(AddOverlayData(entries, burnIn, hdo, &bitmap, false));
    EXPECT_EQ(100, displayed(bitmap, 0, 0));
    ShowBinaryOverlay = true;
    BITMAPHANDLE empty;
    EXPECT_FALSE(AddOverlayData(entries, burnIn, hdo, &empty, false));
    EXPECT_FALSE(AddOverlayData(entries, burnIn, hdo, nullptr, false));
}

// The program sets no hook: a held Shift comes from the key events the
// program tracked, as the asynchronous key state answers it.
TEST_F(Overlay, ShiftHeldInTheTrackedKeyStateDrawsNothing)
{
    overlayData(0x01);
    BITMAPHANDLE bitmap = flat(16, 16, 8, 100);
    burnIn.ShiftKeyDown = nullptr;
    RecordKeyEvent(QKeyEvent(QEvent::KeyPress, Qt::Key_Shift, Qt::ShiftModifier));
    EXPECT_FALSE(AddOverlayData(entries, burnIn, hdo, &bitmap, false));
    EXPECT_EQ(100, displayed(bitmap, 0, 0));
    RecordKeyEvent(QKeyEvent(QEvent::KeyRelease, Qt::Key_Shift, Qt::NoModifier));
    EXPECT_TRUE(AddOverlayData(entries, burnIn, hdo, &bitmap, false));
    EXPECT_EQ(255, displayed(bitmap, 0, 0));
    ResetKeyStates();
}

TEST_F(Overlay, ColourBitmapsGetTheTextColourWithoutBorderWhenSwitchedOff)
{
    overlayData(0x01);
    ShowBlackOverlayBorder = false;
    BITMAPHANDLE bitmap = flat(16, 16, 24, 100);
    EXPECT_TRUE(AddOverlayData(entries, burnIn, hdo, &bitmap, false));
    const uint8_t* top = bitmap.Data.data() + size_t(15) * size_t(bitmap.BytesPerLine);
    EXPECT_EQ(230, top[0]);
    EXPECT_EQ(216, top[1]);
    EXPECT_EQ(173, top[2]);
    EXPECT_EQ(100, top[3]);   // no border
}

TEST_F(Overlay, NoOverlayInTheObject)
{
    BITMAPHANDLE bitmap = flat(16, 16, 8, 100);
    object().overlayData = 0;
    EXPECT_FALSE(AddOverlayData(entries, burnIn, hdo, &bitmap, true));
    EXPECT_TRUE(AddOverlayData(entries, burnIn, hdo, &bitmap, false));
    // Absent Overlay Data and no bit position in the pixels: none either.
    object().overlayData = -4;
    EXPECT_FALSE(AddOverlayData(entries, burnIn, hdo, &bitmap, true));
    // A library without the entry.
    entries.P_GetDoBinary = nullptr;
    EXPECT_FALSE(AddOverlayData(entries, burnIn, hdo, &bitmap, true));
    EXPECT_TRUE(AddOverlayData(entries, burnIn, hdo, &bitmap, false));
    const BITMAPHANDLE untouched = flat(16, 16, 8, 100);
    EXPECT_EQ(untouched.Data, bitmap.Data);
}

TEST_F(Overlay, ShortOverlayValueIsReadOnlyAsFarAsItGoes)
{
    // Two bytes of a 16 x 16 plane: bits beyond them count as clear.
    object().bits.assign(2, 0xFF);
    object().overlayData = reinterpret_cast<intptr_t>(object().bits.data());
    object().overlayLength = 2;
    ShowBlackOverlayBorder = false;
    BITMAPHANDLE bitmap = flat(16, 16, 8, 100);
    EXPECT_TRUE(AddOverlayData(entries, burnIn, hdo, &bitmap, false));
    EXPECT_EQ(255, displayed(bitmap, 15, 0));
    EXPECT_EQ(100, displayed(bitmap, 0, 1));

    // Without a known length nothing is drawn.
    entries.P_GetDoBinaryLength = nullptr;
    BITMAPHANDLE other = flat(16, 16, 8, 100);
    EXPECT_FALSE(AddOverlayData(entries, burnIn, hdo, &other, true));
    EXPECT_TRUE(AddOverlayData(entries, burnIn, hdo, &other, false));
    EXPECT_EQ(100, displayed(other, 0, 0));
}

TEST_F(Overlay, OverlaysOfAnotherSize)
{
    // 8 x 8 on 16 x 16: drawn at its origin, the top left pixel.
    overlayData(0x01);
    object().overlayRows = "8";
    object().overlayColumns = "8";
    BITMAPHANDLE bitmap = flat(16, 16, 8, 100);
    EXPECT_TRUE(AddOverlayData(entries, burnIn, hdo, &bitmap, false));
    EXPECT_EQ(255, displayed(bitmap, 0, 0));
    // 32 x 32 on 16 x 16: its top-left quarter.
    object().bits.assign(128, 0);
    object().bits[0] = 0x01;
    object().bits[4] = 0x02;   // bit 33: overlay row 1, column 1
    object().overlayData = reinterpret_cast<intptr_t>(object().bits.data());
    object().overlayLength = 128;
    object().overlayRows = "32";
    object().overlayColumns = "32";
    ShowBlackOverlayBorder = false;
    bitmap = flat(16, 16, 8, 100);
    EXPECT_TRUE(AddOverlayData(entries, burnIn, hdo, &bitmap, false));
    EXPECT_EQ(255, displayed(bitmap, 0, 0));
    EXPECT_EQ(255, displayed(bitmap, 1, 1));
    EXPECT_EQ(100, displayed(bitmap, 1, 0));

    const uint8_t bits[2] = {0x01, 0x00};
    EXPECT_TRUE(OverlayBitAt(OverlayPlane{bits, 2, 256, 256}, 0, 0));
    EXPECT_TRUE(OverlayBitAt(OverlayPlane{bits, 2, 4, 4}, 0, 0));
    EXPECT_FALSE(OverlayBitAt(OverlayPlane{bits, 2, 4, 4}, 0, 4));    // beyond the rows
    EXPECT_FALSE(OverlayBitAt(OverlayPlane{bits, 2, 8, 8}, 0, 3));    // beyond the value
    EXPECT_TRUE(OverlayBitAt(OverlayPlane{bits, 2, 4, 4, 3, 2}, 1, 2));  // at its origin 3\2
    EXPECT_FALSE(OverlayBitAt(OverlayPlane{bits, 2, 4, 4, 3, 2}, 0, 0));
}

TEST_F(Overlay, EmbeddedOverlayFromThePixelValues)
{
    // A 4 x 4 image of 16-bit pixels at offset 8 of the object; bit 15 set
    // in the top-left pixel and in the last column.
    GlobalFree(hdo);
    hdo = GlobalAlloc(GMEM_MOVEABLE, 8 + 32);
    auto* bytes = static_cast<uint8_t*>(GlobalLock(hdo));
    std::memset(bytes, 0, 40);
    bytes[8 + 1] = 0x80;                  // pixel (0, 0)
    bytes[8 + (0 * 4 + 3) * 2 + 1] = 0x80; // pixel (0, 3): last column
    bytes[8 + (1 * 4 + 1) * 2 + 1] = 0x80; // pixel (1, 1)
    GlobalUnlock(hdo);
    object().overlayData = -4;
    object().bitPosition = 15;
    object().rows = 4;
    object().columns = 4;
    object().bitsAllocated = 16;
    object().pixelOffset = 8;
    object().pixelLength = 32;

    const std::vector<uint8_t> bits = ExtractEmbeddedOverlay(entries, hdo);
    ASSERT_EQ(2u, bits.size());
    EXPECT_EQ(0x01 | 0x20, bits[0]);   // n = 0 and n = 5; the last column is not examined

    ShowBlackOverlayBorder = false;
    BITMAPHANDLE bitmap = flat(4, 4, 8, 100);
    EXPECT_TRUE(AddOverlayData(entries, burnIn, hdo, &bitmap, true));
    EXPECT_TRUE(AddOverlayData(entries, burnIn, hdo, &bitmap, false));
    EXPECT_EQ(255, displayed(bitmap, 0, 0));
    EXPECT_EQ(255, displayed(bitmap, 1, 1));
    EXPECT_EQ(100, displayed(bitmap, 3, 0));

    // Pixel data said to lie beyond the object, a length past its end, no
    // bit position, or a marker handle: no overlay, no read outside.
    object().pixelOffset = 64;
    EXPECT_TRUE(ExtractEmbeddedOverlay(entries, hdo).empty());
    object().pixelOffset = 8;
    object().pixelLength = 100000;
    EXPECT_EQ(bits, ExtractEmbeddedOverlay(entries, hdo));
    object().bitPosition = -1;
    EXPECT_TRUE(ExtractEmbeddedOverlay(entries, hdo).empty());
    object().bitPosition = 15;
    EXPECT_TRUE(ExtractEmbeddedOverlay(entries, HdoMarker(HDO_FAILED)).empty());
    EXPECT_TRUE(ExtractEmbeddedOverlay(entries, nullptr).empty());
}

namespace {

// A 5 x 5 grey picture of 100 with 160 in the middle.
class Edge : public StoreFixture
{
protected:
    Edge()
    {
        useFakeLibrary(entries);
        loadSeries(2, 1, 2, 5, 5);
        for (int32_t f = 0; f < 2; ++f) {
            BITMAPHANDLE* bitmap = store.GetLeadBitmap(2, 1, f);
            *bitmap = flat(5, 5, 8, 100);
            bitmap->Data[size_t(2) * 5 + 2] = 160;
        }
    }
    BITMAPHANDLE* frame(int32_t f) { return store.GetLeadBitmap(2, 1, f); }
};

} // namespace

TEST_F(Edge, DefaultKernelSharpensThePresentBitmap)
{
    ApplyEdgeEnhancement(store, entries, 2, 1, 1, false);
    // Centre: 160 + (8 * 160 - 8 * 100) / 12 = 200; its neighbours' filter
    // values are below 0 and add nothing; the library normalises to 250.
    EXPECT_EQ(200, displayed(*frame(1), 2, 2));
    EXPECT_EQ(100, displayed(*frame(1), 1, 2));
    EXPECT_EQ(100, displayed(*frame(1), 0, 0));
    EXPECT_EQ(std::vector<int32_t>{250}, object().normalizeLevels);
    EXPECT_EQ(160, displayed(*frame(0), 2, 2));   // only the frame asked for
    EXPECT_FALSE(store.HasDataChange(2, 1)->WindowChanged);
}

TEST_F(Edge, StrengthThreeSaturates)
{
    store.GetSerieBilder(2)->EdgeStrength = 3;
    ApplyEdgeEnhancement(store, entries, 2, 1, 0, false);
    // 160 + (24 * 160 - 24 * 100) / 12 = 280, held at the grey maximum.
    EXPECT_EQ(250, displayed(*frame(0), 2, 2));
}

TEST_F(Edge, InvertedImageIsFilteredAsStoredAndShownInvertedAgain)
{
    store.HasDataChange(2, 1)->Inverted = true;
    for (uint8_t& v : frame(0)->Data)
        v = uint8_t(250 - v);   // shown inverted: 150 with 90 in the middle
    ApplyEdgeEnhancement(store, entries, 2, 1, 0, false);
    // As stored the centre gains 40 (200), the rest stays: inverted 50 and 150.
    EXPECT_EQ(50, displayed(*frame(0), 2, 2));
    EXPECT_EQ(150, displayed(*frame(0), 1, 2));
}

TEST_F(Edge, ReapplyWindowMarksTheFramesBeforeFiltering)
{
    tagCW* cw = store.GetCWStruct(2, 1);
    cw->Width = 350;
    cw->Centre = 40;
    ApplyEdgeEnhancement(store, entries, 2, 1, 0, true);
    EXPECT_TRUE(store.HasDataChange(2, 1)->WindowChanged);
    EXPECT_TRUE(store.GetFrameData(2, 1, 0)->FrameWindowChanged);
    EXPECT_TRUE(store.GetFrameData(2, 1, 1)->FrameWindowChanged);
    EXPECT_EQ(350, cw->Width);
    EXPECT_EQ(40, cw->Centre);
    EXPECT_EQ(200, displayed(*frame(0), 2, 2));
}

TEST_F(Edge, NothingForMissingImagesFramesOrAZeroDivisor)
{
    const size_t stored = store.EntryCount();
    ApplyEdgeEnhancement(store, entries, 2, 2, 0, true);
    ApplyEdgeEnhancement(store, entries, 2, 1, 2, false);
    ApplyEdgeEnhancement(store, entries, 2, 1, -1, false);
    EXPECT_EQ(stored, store.EntryCount());
    store.GetSerieBilder(2)->EdgeDivisor = 0;
    ApplyEdgeEnhancement(store, entries, 2, 1, 0, false);
    EXPECT_EQ(160, displayed(*frame(0), 2, 2));
    // A frame not built yet.
    L_FreeBitmap(frame(1));
    store.GetSerieBilder(2)->EdgeDivisor = 12;
    ApplyEdgeEnhancement(store, entries, 2, 1, 1, false);
    EXPECT_FALSE(frame(1)->IsAllocated());
}

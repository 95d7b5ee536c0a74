// The record and the kernel operations: describe, allocate, free, copy,
// rectangle copy, palette, rows and the paint adjustment values.

#include "LeadBitmap.h"
#include "LeadTestSupport.h"

#include <gtest/gtest.h>

#include <vector>

using namespace leadtest;

namespace {

using Rows = std::vector<std::vector<uint8_t>>;

// Checks the BITMAPHANDLE record and the basic functions on it with bitmaps small enough to write
// their results out by hand. A record is described by L_InitBitmap and given pixels by
// L_AllocateBitmap, or comes ready made from the Grey8 and Colour24 helpers; an operation follows,
// and its return code and the pixels are compared. The row and rectangle functions count rows from
// the bottom, whereas Grey8 and Rows8 list them from the top as displayed, so expected values
// often look turned over. Refused calls are checked by their particular error code.
TEST(LeadBitmap, ZeroFilledRecordIsAnEmptyBitmap)
{
    BITMAPHANDLE b{};
    EXPECT_FALSE(b.IsAllocated());
    EXPECT_EQ(b.Width, 0);
    EXPECT_EQ(b.Flags & BITMAP_ALLOCATED, 0u);
    RGBQUAD entry{};
    // The palette is part of the record itself and can be read without pixels; the row and flip
    // calls below need pixels and report that there are none.
    EXPECT_EQ(L_GetBitmapColors(&b, 0, 1, &entry), LEAD_SUCCESS);
    uint8_t row[4];
    EXPECT_EQ(L_GetBitmapRow(&b, row, 0, 4), LEAD_ERROR_NO_BITMAP);
    EXPECT_EQ(L_FlipBitmap(&b), LEAD_ERROR_NO_BITMAP);
    L_FreeBitmap(&b); // harmless
    L_FreeBitmap(nullptr);
}

// Describing and allocating are two steps: after the first the size fields are set but no pixels
// exist.
TEST(LeadBitmap, InitDescribesAllocateGivesZeroPixels)
{
    BITMAPHANDLE b;
    ASSERT_EQ(L_InitBitmap(&b, sizeof(BITMAPHANDLE), 5, 3, 24), LEAD_SUCCESS);
    EXPECT_EQ(b.Width, 5);
    EXPECT_EQ(b.Height, 3);
    EXPECT_EQ(b.BitsPerPixel, 24);
    // 5 pixels of 3 bytes make 15; lines are not padded to a multiple of four, so the whole buffer
    // is 3 * 15 = 45 bytes.
    EXPECT_EQ(b.BytesPerLine, 15);
    EXPECT_FALSE(b.IsAllocated());
    ASSERT_EQ(L_AllocateBitmap(&b, 1), LEAD_SUCCESS);
    EXPECT_TRUE(b.Flags & BITMAP_ALLOCATED);
    ASSERT_EQ(b.Data.size(), 45u);
    for (uint8_t v : b.Data) {
        EXPECT_EQ(v, 0);
    }
    L_FreeBitmap(&b);
    EXPECT_FALSE(b.IsAllocated());
    EXPECT_TRUE(b.Data.empty());
    // Freeing drops the pixels but leaves the description in place.
    EXPECT_EQ(b.Width, 5);
}

// Each call has one bad argument, so the code returned belongs to that argument.
TEST(LeadBitmap, InitRefusesBadArguments)
{
    BITMAPHANDLE b;
    EXPECT_EQ(L_InitBitmap(nullptr, sizeof(BITMAPHANDLE), 1, 1, 8), LEAD_ERROR_NO_BITMAP);
    EXPECT_EQ(L_InitBitmap(&b, 168, 1, 1, 8), LEAD_ERROR_INV_STRUCT_SIZE);
    EXPECT_EQ(L_InitBitmap(&b, sizeof(BITMAPHANDLE), 0, 1, 8), LEAD_ERROR_INV_PARAMETER);
    EXPECT_EQ(L_InitBitmap(&b, sizeof(BITMAPHANDLE), 1, -4, 8), LEAD_ERROR_INV_PARAMETER);
    EXPECT_EQ(L_InitBitmap(&b, sizeof(BITMAPHANDLE), 1, 1, 16), LEAD_ERROR_INV_BITS_PER_PIXEL);
    ASSERT_EQ(L_InitBitmap(&b, sizeof(BITMAPHANDLE), 1, 1, 8), LEAD_SUCCESS);
    EXPECT_EQ(L_AllocateBitmap(&b, 0), LEAD_ERROR_INV_PARAMETER);
}

TEST(LeadBitmap, HugeSizeIsRefusedNotAllocated)
{
    BITMAPHANDLE b;
    // Describing this size succeeds, because nothing is reserved yet. Its pixels would take 100000
    // * 100000 * 3 = 30,000,000,000 bytes, more than 32 bits can count, and allocation must refuse
    // that without leaving a half-allocated record.
    ASSERT_EQ(L_InitBitmap(&b, sizeof(BITMAPHANDLE), 100000, 100000, 24), LEAD_SUCCESS);
    EXPECT_EQ(L_AllocateBitmap(&b, 1), LEAD_ERROR_NO_MEMORY);
    EXPECT_FALSE(b.IsAllocated());
}

// The grey ramp fills entries 0 to 250, not all 256: entry 125 is 125 * 255 / 250 = 127.5, rounded
// to 128, and entry 250 is already white. The entries after it are reserved and do not continue
// the ramp, as the black 254 shows.
TEST(LeadBitmap, InitGivesTheDefaultGreyPalette)
{
    BITMAPHANDLE b;
    ASSERT_EQ(L_InitBitmap(&b, sizeof(BITMAPHANDLE), 2, 2, 8), LEAD_SUCCESS);
    EXPECT_EQ(b.Palette[0], (RGBQUAD{0, 0, 0, 0}));
    EXPECT_EQ(b.Palette[125], (RGBQUAD{128, 128, 128, 0}));
    EXPECT_EQ(b.Palette[250], (RGBQUAD{255, 255, 255, 0}));
    EXPECT_EQ(b.Palette[254], (RGBQUAD{0, 0, 0, 0}));
    EXPECT_EQ(b.Palette[255], (RGBQUAD{255, 255, 255, 0}));
}

TEST(LeadBitmap, InitOfAnAllocatedBitmapReleasesItsPixels)
{
    BITMAPHANDLE b = Grey8({{1, 2}, {3, 4}});
    // A value other than the default, so that the last check can tell that initialising resets the
    // adjustments too.
    L_SetPaintContrast(&b, 300);
    ASSERT_EQ(L_InitBitmap(&b, sizeof(BITMAPHANDLE), 4, 4, 24), LEAD_SUCCESS);
    EXPECT_FALSE(b.IsAllocated());
    EXPECT_TRUE(b.Data.empty());
    EXPECT_EQ(b.PaintContrast, 0);
}

// Row 0 is the lowest displayed line for reading and writing alike; on success both functions
// return the number of bytes copied.
TEST(LeadBitmap, RowsCountFromTheBottom)
{
    BITMAPHANDLE b = Grey8({{1, 2, 3}, {4, 5, 6}});
    uint8_t row[3] = {};
    ASSERT_EQ(L_GetBitmapRow(&b, row, 0, 3), 3);
    EXPECT_EQ(std::vector<uint8_t>(row, row + 3), (std::vector<uint8_t>{4, 5, 6}));
    ASSERT_EQ(L_GetBitmapRow(&b, row, 1, 3), 3);
    EXPECT_EQ(std::vector<uint8_t>(row, row + 3), (std::vector<uint8_t>{1, 2, 3}));

    const uint8_t top[3] = {7, 8, 9};
    ASSERT_EQ(L_PutBitmapRow(&b, top, 1, 3), 3);
    EXPECT_EQ(Rows8(b), (Rows{{7, 8, 9}, {4, 5, 6}}));
}

TEST(LeadBitmap, RowFunctionsCopyAtMostOneRowAndRefuseBadRows)
{
    BITMAPHANDLE b = Grey8({{1, 2, 3}, {4, 5, 6}});
    uint8_t buffer[8] = {};
    // Eight bytes are asked for but a row has three, so three are copied and returned; a smaller
    // request is met exactly.
    EXPECT_EQ(L_GetBitmapRow(&b, buffer, 0, 8), 3);
    EXPECT_EQ(L_GetBitmapRow(&b, buffer, 0, 2), 2);
    // Two rows exist, 0 and 1, so row 2 is the first one outside.
    EXPECT_EQ(L_GetBitmapRow(&b, buffer, 2, 3), LEAD_ERROR_INV_PARAMETER);
    EXPECT_EQ(L_GetBitmapRow(&b, buffer, -1, 3), LEAD_ERROR_INV_PARAMETER);
    EXPECT_EQ(L_GetBitmapRow(&b, nullptr, 0, 3), LEAD_ERROR_INV_PARAMETER);
    EXPECT_EQ(L_PutBitmapRow(&b, buffer, 2, 3), LEAD_ERROR_INV_PARAMETER);
    EXPECT_EQ(L_PutBitmapRow(&b, buffer, 0, 0), LEAD_ERROR_INV_PARAMETER);
}

TEST(LeadBitmap, TwentyFourBitRowIsBlueGreenRed)
{
    BITMAPHANDLE b = Colour24(2, 1, Bgr{10, 20, 30});
    uint8_t row[6] = {};
    ASSERT_EQ(L_GetBitmapRow(&b, row, 0, 6), 6);
    EXPECT_EQ(std::vector<uint8_t>(row, row + 6), (std::vector<uint8_t>{10, 20, 30, 10, 20, 30}));
}

TEST(LeadBitmap, SizeFieldsBeyondThePixelsAreRefused)
{
    BITMAPHANDLE b = Grey8({{1, 2}, {3, 4}});
    // Three lines of 2 bytes need 6, but the buffer holds 4. Row 2 is within the changed height,
    // so the refusal comes from the record and not from the row number.
    b.Height = 3; // as a caller that rewrites the size fields might leave it
    uint8_t row[2];
    EXPECT_EQ(L_GetBitmapRow(&b, row, 2, 2), LEAD_ERROR_INV_RECORD);
    EXPECT_EQ(L_InvertBitmap(&b), LEAD_ERROR_INV_RECORD);
    b.Height = 2;
    // The height fits again, but one byte per line is too little for two 8-bit pixels.
    b.BytesPerLine = 1;
    EXPECT_EQ(L_FlipBitmap(&b), LEAD_ERROR_INV_RECORD);
}

TEST(LeadBitmap, TurnedSizeFieldsOfAFullBufferStayUsable)
{
    // Exchanging width and height (bytes per line following) keeps the
    // buffer size, so the record stays valid.
    BITMAPHANDLE b = Grey8({{1, 2, 3}, {4, 5, 6}});
    // Three lines of 2 bytes need the same 6 bytes as two lines of 3, so row 2 now lies inside the
    // buffer.
    b.Width = 2;
    b.Height = 3;
    b.BytesPerLine = 2;
    uint8_t row[2];
    EXPECT_EQ(L_GetBitmapRow(&b, row, 2, 2), 2);
}

TEST(LeadBitmap, PaletteRoundTrip)
{
    BITMAPHANDLE b = Grey8({{0}});
    std::vector<RGBQUAD> colours(256);
    for (int i = 0; i < 256; ++i) {
        // The three components run differently, so exchanged channels or shifted entries would
        // show in the comparison.
        colours[size_t(i)] = RGBQUAD{uint8_t(i), uint8_t(255 - i), uint8_t(i / 2), 0};
    }
    ASSERT_EQ(L_PutBitmapColors(&b, 0, 256, colours.data()), LEAD_SUCCESS);
    std::vector<RGBQUAD> back(256);
    ASSERT_EQ(L_GetBitmapColors(&b, 0, 256, back.data()), LEAD_SUCCESS);
    EXPECT_EQ(back, colours);

    const RGBQUAD two[2] = {{1, 2, 3, 0}, {4, 5, 6, 0}};
    // A partial write may end exactly at entry 255. Two entries starting at 255 would pass the end
    // and are refused below.
    ASSERT_EQ(L_PutBitmapColors(&b, 254, 2, two), LEAD_SUCCESS);
    RGBQUAD last{};
    ASSERT_EQ(L_GetBitmapColors(&b, 255, 1, &last), LEAD_SUCCESS);
    EXPECT_EQ(last, (RGBQUAD{4, 5, 6, 0}));
    EXPECT_EQ(L_PutBitmapColors(&b, 255, 2, two), LEAD_ERROR_INV_PARAMETER);
    EXPECT_EQ(L_GetBitmapColors(&b, -1, 2, back.data()), LEAD_ERROR_INV_PARAMETER);
    EXPECT_EQ(L_GetBitmapColors(&b, 0, 0, back.data()), LEAD_ERROR_INV_PARAMETER);
}

TEST(LeadBitmap, WholeCopyIsDeepAndCarriesPaletteAndAdjustments)
{
    BITMAPHANDLE source = Grey8({{1, 2}, {3, 4}});
    source.Palette[7] = RGBQUAD{9, 9, 9, 0};
    L_SetPaintContrast(&source, -400);
    L_SetPaintIntensity(&source, -40);
    // The target starts with another size and depth, so the copy has to replace its description as
    // well as its pixels.
    BITMAPHANDLE target = Colour24(5, 5, Bgr{1, 1, 1});
    ASSERT_EQ(L_CopyBitmap(&target, &source, sizeof(BITMAPHANDLE)), LEAD_SUCCESS);
    EXPECT_EQ(Rows8(target), (Rows{{1, 2}, {3, 4}}));
    EXPECT_EQ(target.BitsPerPixel, 8);
    EXPECT_EQ(target.Palette[7], (RGBQUAD{9, 9, 9, 0}));
    EXPECT_EQ(L_GetPaintContrast(&target), -400);
    EXPECT_EQ(L_GetPaintIntensity(&target), -40);
    // Writing into the copy must not reach the source; At8 counts y from the top, so (0, 1) is the
    // 3 in the lower line.
    target.Data[0] = 99;
    EXPECT_EQ(At8(source, 0, 1), 3);
    // A bitmap cannot be copied onto itself; the call is refused rather than treated as having
    // nothing to do.
    EXPECT_EQ(L_CopyBitmap(&target, &target, sizeof(BITMAPHANDLE)), LEAD_ERROR_INV_PARAMETER);
    BITMAPHANDLE empty;
    EXPECT_EQ(L_CopyBitmap(&target, &empty, sizeof(BITMAPHANDLE)), LEAD_ERROR_NO_BITMAP);
}

TEST(LeadBitmap, RectangleCopyTopCountsFromTheBottom)
{
    // Displayed:        storage rows (0 = bottom):
    //   1  2  3  4        row 2: 1 2 3 4
    //   5  6  7  8        row 1: 5 6 7 8
    //   9 10 11 12        row 0: 9 10 11 12
    BITMAPHANDLE source = Grey8({{1, 2, 3, 4}, {5, 6, 7, 8}, {9, 10, 11, 12}});
    BITMAPHANDLE target;
    L_InitBitmap(&target, sizeof(BITMAPHANDLE), 2, 2, 24);
    // Column 1 and row 0 from the bottom, two by two: columns 1 and 2 of the two lowest lines. The
    // target was only described, and as 24-bit; the copy allocates it.
    ASSERT_EQ(L_CopyBitmapRect(&target, &source, sizeof(BITMAPHANDLE), 1, 0, 2, 2), LEAD_SUCCESS);
    EXPECT_TRUE(target.IsAllocated());
    EXPECT_EQ(target.BitsPerPixel, 8) << "the copy takes the source's depth";
    EXPECT_EQ(Rows8(target), (Rows{{6, 7}, {10, 11}}));

    // Top 2 is the highest of the three rows. The target still holds the earlier copy and is
    // replaced by one of another shape.
    ASSERT_EQ(L_CopyBitmapRect(&target, &source, sizeof(BITMAPHANDLE), 0, 2, 4, 1), LEAD_SUCCESS);
    EXPECT_EQ(Rows8(target), (Rows{{1, 2, 3, 4}}));
}

TEST(LeadBitmap, RectangleCopyReachingOutsideIsBlackThere)
{
    BITMAPHANDLE source = Grey8({{1, 2}, {3, 4}});
    BITMAPHANDLE target;
    // Columns and rows -1 to 2 are asked for and only 0 and 1 exist, which leaves a border of one
    // zero pixel on every side.
    ASSERT_EQ(L_CopyBitmapRect(&target, &source, sizeof(BITMAPHANDLE), -1, -1, 4, 4), LEAD_SUCCESS);
    EXPECT_EQ(Rows8(target), (Rows{{0, 0, 0, 0}, {0, 1, 2, 0}, {0, 3, 4, 0}, {0, 0, 0, 0}}));
}

TEST(LeadBitmap, RectangleCopyRefusesEmptyOrOutsideRectangles)
{
    BITMAPHANDLE source = Grey8({{1, 2}, {3, 4}});
    BITMAPHANDLE target = Grey8({{5}});
    EXPECT_EQ(L_CopyBitmapRect(&target, &source, sizeof(BITMAPHANDLE), 0, 0, 0, 1), LEAD_ERROR_INV_RECT);
    // Column 2 is the first one past the right edge, so nothing of the rectangle overlaps the
    // source.
    EXPECT_EQ(L_CopyBitmapRect(&target, &source, sizeof(BITMAPHANDLE), 2, 0, 1, 1), LEAD_ERROR_INV_RECT);
    // Left plus width does not fit into 32 bits; a wrapped sum must not make the rectangle look as
    // if it overlapped.
    EXPECT_EQ(L_CopyBitmapRect(&target, &source, sizeof(BITMAPHANDLE), INT32_MAX, 0, INT32_MAX, 1),
              LEAD_ERROR_INV_RECT);
    EXPECT_EQ(Rows8(target), (Rows{{5}})) << "a refused copy leaves the target";
}

// Only the palette and the paint adjustments are taken over; the target keeps its own size.
TEST(LeadBitmap, PropertiesTakePaletteAndAdjustments)
{
    BITMAPHANDLE source = Grey8({{1}});
    source.Palette[3] = RGBQUAD{1, 2, 3, 0};
    L_SetPaintIntensity(&source, 250);
    BITMAPHANDLE target = Grey8({{1, 1}});
    ASSERT_EQ(L_CopyBitmapProperties(&target, &source), LEAD_SUCCESS);
    EXPECT_EQ(target.Palette[3], (RGBQUAD{1, 2, 3, 0}));
    EXPECT_EQ(target.PaintIntensity, 250);
    EXPECT_EQ(target.Width, 2);
}

TEST(LeadBitmap, PaintAdjustmentsAreClampedAndReadBack)
{
    BITMAPHANDLE b = Grey8({{1}});
    EXPECT_EQ(L_SetPaintContrast(&b, -400), LEAD_SUCCESS);
    EXPECT_EQ(L_SetPaintIntensity(&b, -40), LEAD_SUCCESS);
    EXPECT_EQ(L_GetPaintContrast(&b), -400);
    EXPECT_EQ(L_GetPaintIntensity(&b), -40);
    // Values outside -1000 to 1000 are stored as the nearer limit.
    L_SetPaintContrast(&b, -4000);
    L_SetPaintIntensity(&b, 2500);
    EXPECT_EQ(L_GetPaintContrast(&b), -1000);
    EXPECT_EQ(L_GetPaintIntensity(&b), 1000);
    EXPECT_EQ(L_SetPaintContrast(nullptr, 1), LEAD_ERROR_NO_BITMAP);
    // The getter has no error code for a null bitmap: its 0 looks the same as an unadjusted
    // contrast.
    EXPECT_EQ(L_GetPaintContrast(nullptr), 0);
}

// Copy construction and assignment of the record duplicate the pixel buffer, so plain C++ copies
// can be changed independently.
TEST(LeadBitmap, RecordCopyIsDeep)
{
    BITMAPHANDLE a = Grey8({{1, 2}});
    BITMAPHANDLE b = a;
    b.Data[0] = 9;
    EXPECT_EQ(a.Data[0], 1);
    BITMAPHANDLE c;
    c = a;
    EXPECT_EQ(c.Data, a.Data);
}

} // namespace

// Window entries and how a render chooses its window: the file's windows and
// lookup tables, the automatic levels, MONOCHROME1, a kept decoded frame,
// the density request and the display's colour tables.

#include "ImagingTestSupport.h"

#include <dcmtk/dcmdata/dcdeftag.h>
#include <dcmtk/dcmdata/dctk.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <utility>
#include <vector>
#include <memory>

using namespace imaging_test;

namespace {

// Owns the entries P_ReadWindowParameter appends.
struct WindowList {
    TVoiLutParamList Entries;
    // Frees whatever the list holds, including entries a test has pushed itself. Such an entry
    // must come from P_CreateVoiLutParam; one on the stack must not be put in the list.
    ~WindowList()
    {
        for (VoiLutParam* entry : Entries)
            P_DeleteVoiLutParam(entry);
    }
};

int ramp(int x, int y) { return x + 16 * y; }   // 0 .. 255 over a 16 x 16 image

// A record marked as filled: the render then takes slope and intercept from it and not from the
// file. Centre and width are left unset, which counts as having no window.
tagCW filled()
{
    tagCW cw;
    cw.Valid = 1;
    cw.RescaleSlope = 1.0f;
    return cw;
}

} // namespace

TEST(WindowEntries, WindowsOfTheFileThenTheAutomaticLevels)
{
    DcmFileFormat file = MakeGreyImage(16, 16, ramp);
    DcmDataset& ds = *file.getDataset();
    // The backslash separates the values of a DICOM element, so each of these three strings holds
    // two entries, matched by position.
    ds.putAndInsertString(DCM_WindowCenter, "40\\300.6");
    ds.putAndInsertString(DCM_WindowWidth, "400\\1500");
    ds.putAndInsertString(DCM_WindowCenterWidthExplanation, "WINDOW1\\BONE");
    Hdo hdo(FileBytes(file));
    WindowList list;
    DcmFileFormat* fileObject = nullptr;
    // Two windows of the file and three automatic levels. The 1 before the last argument asks for
    // the automatic levels; the tests that pass 0 there get the file's entries alone.
    ASSERT_EQ(5, P_ReadWindowParameter(hdo.get(), &list.Entries, &fileObject, 0, 1, 0));
    ASSERT_NE(nullptr, fileObject);
    // The file object handed back belongs to the caller. The entries are read after it is gone, so
    // they must not depend on it.
    P_DeleteFileFormat(fileObject);
    ASSERT_EQ(5u, list.Entries.size());
    EXPECT_EQ(0, list.Entries[0]->Kind);
    EXPECT_EQ(40, list.Entries[0]->Centre);
    EXPECT_EQ(400, list.Entries[0]->Width);
    EXPECT_STREQ("WINDOW1", list.Entries[0]->Name);
    // The windows of the file are numbered from 1, not from 0 like the list.
    EXPECT_EQ(1, list.Entries[0]->Number);
    // The file's values as they are, fractions too.
    EXPECT_DOUBLE_EQ(300.6, list.Entries[1]->Centre);
    EXPECT_EQ(2, list.Entries[1]->Number);
    EXPECT_STREQ("BONE", list.Entries[1]->Name);
    // Kind tells the entries apart: 0 is a window of the file, 1 a lookup table, 2 the range of
    // the pixels used, 3 the range of the stored bits and 4 the histogram.
    EXPECT_EQ(2, list.Entries[2]->Kind);
    EXPECT_STREQ("AutoLevel Used Pixel", list.Entries[2]->Name);
    EXPECT_EQ(3, list.Entries[3]->Kind);
    EXPECT_EQ(4, list.Entries[4]->Kind);
    EXPECT_STREQ("AutoLevel Histogram", list.Entries[4]->Name);
}

TEST(WindowEntries, AppendsAfterWhatTheListHolds)
{
    Hdo hdo = Hdo::FromFile("MR_small.dcm");
    WindowList list;
    VoiLutParam* manual = nullptr;
    ASSERT_EQ(ZV_OK, P_CreateVoiLutParam(&manual));
    // From here the list owns the entry, and its destructor deletes it together with the one read
    // from the file.
    list.Entries.push_back(manual);
    // The result counts the entries added, not those in the list: 1 here, while the list then
    // holds 2.
    ASSERT_EQ(1, P_ReadWindowParameter(hdo.get(), &list.Entries, nullptr, 0, 0, 0));
    ASSERT_EQ(2u, list.Entries.size());
    EXPECT_EQ(manual, list.Entries[0]);
    EXPECT_EQ(600, list.Entries[1]->Centre);
    EXPECT_EQ(1600, list.Entries[1]->Width);
}

TEST(WindowEntries, ColourImagesGetNoAutomaticLevels)
{
    Hdo hdo = Hdo::FromFile("SC_rgb_rle.dcm");
    WindowList list;
    // Automatic levels are asked for and still none is added. Zero entries is a valid result,
    // distinct from the two error codes below.
    EXPECT_EQ(0, P_ReadWindowParameter(hdo.get(), &list.Entries, nullptr, 0, 1, 0));
    EXPECT_TRUE(list.Entries.empty());
    EXPECT_EQ(ZV_ERR_ARGUMENT, P_ReadWindowParameter(hdo.get(), nullptr, nullptr, 0, 1, 0));
    EXPECT_EQ(ZV_ERR_NO_OBJECT, P_ReadWindowParameter(nullptr, &list.Entries, nullptr, 0, 1, 0));
}

TEST(WindowEntries, LookupTableIsReadAndRendered)
{
    DcmFileFormat file = MakeGreyImage(16, 16, ramp);
    DcmItem* item = nullptr;
    file.getDataset()->findOrCreateSequenceItem(DCM_VOILUTSequence, item, 0);
    // The descriptor gives the number of entries, the first stored value mapped and the bits of
    // each entry: 256 entries from value 0 on, 8 bits wide.
    const Uint16 descriptor[3] = {256, 0, 8};
    item->putAndInsertUint16Array(DCM_LUTDescriptor, descriptor, 3);
    std::vector<Uint16> table(256);
    for (int i = 0; i < 256; ++i)
        table[size_t(i)] = static_cast<Uint16>(255 - i);   // an inverting table
    item->putAndInsertUint16Array(DCM_LUTData, table.data(), 256);
    item->putAndInsertString(DCM_LUTExplanation, "INVERS");
    Hdo hdo(FileBytes(file));
    WindowList list;
    ASSERT_EQ(1, P_ReadWindowParameter(hdo.get(), &list.Entries, nullptr, 0, 0, 0));
    // The list keeps ownership; the pointer is good for the render below because the list lives
    // until the end of the test.
    VoiLutParam* lut = list.Entries[0];
    EXPECT_EQ(1, lut->Kind);
    EXPECT_STREQ("INVERS", lut->Name);
    ASSERT_EQ(256u, lut->LutData.size());

    BITMAPHANDLE bitmap;
    tagCW cw = filled();
    // A window unlike anything in the file or the table, so that a write to the record would show
    // in the last two checks.
    cw.Centre = 77;
    cw.Width = 11;
    ASSERT_EQ(ZV_OK, Render(hdo.get(), bitmap, &cw, 0, lut));
    EXPECT_EQ(250, GreyAt(bitmap, 0, 0));      // stored 0 -> table 255 -> brightest grey
    EXPECT_EQ(0, GreyAt(bitmap, 15, 15));      // stored 255 -> table 0
    EXPECT_NEAR(125, GreyAt(bitmap, 0, 8), 1); // stored 128 -> table 127
    // A table render leaves the window record alone.
    EXPECT_EQ(77, cw.Centre);
    EXPECT_EQ(11, cw.Width);
}

TEST(WindowChoice, TheEntryWindowWinsAndIsWrittenBack)
{
    DcmFileFormat file = MakeGreyImage(16, 16, ramp);
    Hdo hdo(FileBytes(file));
    VoiLutParam entry;
    entry.Kind = 0;
    entry.Centre = 128;
    // With width 2 the greys jump from black at 127 to white at 128, with nothing between.
    entry.Width = 2;   // a step at 128
    BITMAPHANDLE bitmap;
    tagCW cw = filled();
    // The record asks for a very wide window, under which both pixels would come out near middle
    // grey. Pure black and white therefore prove that the entry was used.
    cw.Centre = 0;
    cw.Width = 10000;
    ASSERT_EQ(ZV_OK, Render(hdo.get(), bitmap, &cw, 0, &entry));
    EXPECT_EQ(0, GreyAt(bitmap, 0, 7));      // 112
    EXPECT_EQ(250, GreyAt(bitmap, 15, 8));   // 143
    EXPECT_EQ(128, cw.Centre);
    EXPECT_EQ(2, cw.Width);
}

TEST(WindowChoice, AutomaticLevelIsComputedOnceAndStored)
{
    DcmFileFormat file = MakeGreyImage(16, 16, ramp);
    Hdo hdo(FileBytes(file));
    VoiLutParam used;
    used.Kind = 2;
    BITMAPHANDLE bitmap;
    tagCW cw = filled();
    // The level found is written into the entry. Its width counts both ends, 255 - 0 + 1 = 256,
    // and the centre is half of that.
    ASSERT_EQ(ZV_OK, Render(hdo.get(), bitmap, &cw, 0, &used));
    EXPECT_EQ(256, used.Width);    // values 0 .. 255
    EXPECT_EQ(128, used.Centre);
    EXPECT_EQ(0, GreyAt(bitmap, 0, 0));
    EXPECT_EQ(250, GreyAt(bitmap, 15, 15));

    VoiLutParam maxPixel;
    maxPixel.Kind = 3;
    // The record still carries the window of the render before; the entry's kind decides all the
    // same. The width is 2^16, however few of these values the image uses.
    ASSERT_EQ(ZV_OK, Render(hdo.get(), bitmap, &cw, 0, &maxPixel));
    EXPECT_EQ(65536, maxPixel.Width);   // 16 stored bits, unsigned

    VoiLutParam histogram;
    histogram.Kind = 4;
    ASSERT_EQ(ZV_OK, Render(hdo.get(), bitmap, &cw, 0, &histogram));
    // The ramp has each value from 0 to 255 once, so dropping one percent at either end leaves a
    // width of about 251.
    EXPECT_GT(histogram.Width, 240);    // 1st to 99th percentile of a flat ramp
    EXPECT_LT(histogram.Width, 256);
}

TEST(WindowChoice, WithoutAnyWindowTheRangeOrTheHistogramIsUsed)
{
    // One bright outlier: the range window keeps it, the histogram ignores it.
    DcmFileFormat file = MakeGreyImage(16, 16, [](int x, int y) { return x == 15 && y == 15 ? 4000 : x + 16 * y; });
    Hdo hdo(FileBytes(file));
    BITMAPHANDLE bitmap;
    tagCW cw = filled();
    ASSERT_EQ(ZV_OK, Render(hdo.get(), bitmap, &cw));
    // The values run from 0 to 4000 and both ends count, which gives 4001.
    EXPECT_EQ(4001, cw.Width);
    tagCW autoLevel = filled();
    autoLevel.AutoLevel = 1;
    ASSERT_EQ(ZV_OK, Render(hdo.get(), bitmap, &autoLevel));
    // The outlier is one pixel in 256, about 0.4 percent, and so falls in the top percent that the
    // histogram leaves out. It is then clipped to the brightest grey instead of stretching the
    // window.
    EXPECT_LT(autoLevel.Width, 300);
    EXPECT_EQ(250, GreyAt(bitmap, 15, 15));
}

TEST(WindowChoice, RescaleComesFromTheRecordOnceItIsFilled)
{
    DcmFileFormat file = MakeGreyImage(16, 16, ramp);
    file.getDataset()->putAndInsertString(DCM_RescaleIntercept, "-1000");
    Hdo hdo(FileBytes(file));
    BITMAPHANDLE fromFile, fromRecord;
    tagCW unfilled;   // Valid 0: the file's rescale
    // An unfilled record still supplies its window; only the rescale comes from the file. The
    // window reaches from about -950 to -850, and the rescaled pixels at the corners lie on either
    // side of it.
    unfilled.Centre = -900;
    unfilled.Width = 100;
    ASSERT_EQ(ZV_OK, Render(hdo.get(), fromFile, &unfilled));
    EXPECT_EQ(0, GreyAt(fromFile, 0, 0));      // -1000
    EXPECT_EQ(250, GreyAt(fromFile, 15, 15));  // -745
    tagCW record = filled();                   // slope 1, intercept 0
    record.Centre = 100;
    record.Width = 2;
    record.RescaleSlope = 0.0f;                // counts as 1
    // The file's intercept of -1000 must not be applied here. If it were, both pixels would lie
    // near -900, far below the window, and the second would be black as well.
    ASSERT_EQ(ZV_OK, Render(hdo.get(), fromRecord, &record));
    EXPECT_EQ(0, GreyAt(fromRecord, 3, 6));    // 99
    EXPECT_EQ(250, GreyAt(fromRecord, 4, 6));  // 100
}

TEST(WindowChoice, MonochromeOneIsInverted)
{
    DcmFileFormat file = MakeGreyImage(16, 16, ramp);
    file.getDataset()->putAndInsertString(DCM_PhotometricInterpretation, "MONOCHROME1");
    Hdo hdo(FileBytes(file));
    BITMAPHANDLE bitmap;
    tagCW cw = filled();
    // This window covers exactly 0 to 255, so without the inversion the two corners would have the
    // opposite greys.
    cw.Centre = 128;
    cw.Width = 256;
    ASSERT_EQ(ZV_OK, Render(hdo.get(), bitmap, &cw));
    EXPECT_EQ(250, GreyAt(bitmap, 0, 0));
    EXPECT_EQ(0, GreyAt(bitmap, 15, 15));
}

TEST(KeptImage, IsWindowedAgainAndDroppedWhenTheBytesChange)
{
    Hdo hdo = Hdo::FromFile("MR_small.dcm");
    tagCtrl ctrl;
    tagCW cw = filled();
    cw.Centre = 600;
    cw.Width = 1600;
    // Starts empty. The first call decodes the frame and leaves it here for the later calls; the
    // test owns it and frees it with P_DeleteImage at the end.
    ZvDecodedImage* kept = nullptr;
    BITMAPHANDLE first;
    ASSERT_EQ(ZV_OK, P_GenerateLeadBitmap(hdo.get(), &first, &ctrl, &cw, nullptr, nullptr, "", nullptr, nullptr,
                                          nullptr, nullptr, &kept, 0, 1, nullptr));
    ASSERT_NE(nullptr, kept);
    ZvDecodedImage* firstKept = kept;

    // Another window from the kept frame equals a fresh render.
    cw.Centre = 300;
    cw.Width = 500;
    BITMAPHANDLE again, fresh;
    ASSERT_EQ(ZV_OK, P_GenerateLeadBitmap(hdo.get(), &again, &ctrl, &cw, nullptr, nullptr, "", nullptr, nullptr,
                                          nullptr, nullptr, &kept, 0, 1, nullptr));
    // The same pointer shows that the kept frame was used again and not replaced.
    EXPECT_EQ(firstKept, kept);
    // The fresh render gets a copy of the record because a render may write its window back.
    tagCW cw2 = cw;
    ASSERT_EQ(ZV_OK, Render(hdo.get(), fresh, &cw2));
    EXPECT_EQ(fresh.Data, again.Data);

    // Byte-swapped pixel data: the kept frame no longer matches.
    const int32_t offset = P_GetDOOffsetEx(hdo.get(), nullptr);
    // Exchanges the bytes of each pair from the start of the pixel data to the end of the buffer.
    // The test i + 1 < size leaves an odd last byte alone.
    hdo.Edit([offset](uint8_t* data, size_t size) {
        for (size_t i = size_t(offset); i + 1 < size; i += 2)
            std::swap(data[i], data[i + 1]);
    });
    BITMAPHANDLE swapped;
    // Handle, window and kept frame are passed as before, so a different picture can only come
    // from the changed bytes.
    ASSERT_EQ(ZV_OK, P_GenerateLeadBitmap(hdo.get(), &swapped, &ctrl, &cw, nullptr, nullptr, "", nullptr, nullptr,
                                          nullptr, nullptr, &kept, 0, 1, nullptr));
    EXPECT_NE(again.Data, swapped.Data);
    P_DeleteImage(kept);
}

TEST(Density, StatisticsOfTheRectangleInModalityValues)
{
    DcmFileFormat file = MakeGreyImage(16, 16, ramp);
    file.getDataset()->putAndInsertString(DCM_RescaleIntercept, "-100");
    Hdo hdo(FileBytes(file));
    tagCtrl ctrl;
    tagCW cw = filled();
    // The record is filled, so the file's intercept is repeated in it; otherwise the statistics
    // would be in stored values.
    cw.RescaleIntercept = -100.0f;
    cw.Width = 100;
    DensityRequest request;
    request.Left = 2;
    request.Top = 1;
    request.Mode = 1;
    request.Width = 2;
    request.Height = 2;
    BITMAPHANDLE bitmap;
    ASSERT_EQ(ZV_OK, P_GenerateLeadBitmap(hdo.get(), &bitmap, &ctrl, &cw, nullptr, nullptr, "", nullptr, nullptr,
                                          nullptr, nullptr, nullptr, 0, 0, &request));
    // Values 18, 19, 34, 35 less 100.
    EXPECT_FLOAT_EQ(-73.5f, request.Average);
    EXPECT_EQ(-82, request.Minimum);
    EXPECT_EQ(-65, request.Maximum);
    // The deviation divides by the number of pixels, not by one less: the distances from the mean
    // are 8.5 and 7.5, twice each, so the root of 257 / 4 = 64.25 is 8.0156.
    EXPECT_NEAR(8.0156, request.Deviation, 1e-3);
    DensityRequest outside;
    outside.Left = 100;
    outside.Top = 100;
    outside.Width = 2;
    outside.Height = 2;
    ASSERT_EQ(ZV_OK, P_GenerateLeadBitmap(hdo.get(), &bitmap, &ctrl, &cw, nullptr, nullptr, "", nullptr, nullptr,
                                          nullptr, nullptr, nullptr, 0, 0, &outside));
    // A region off the image is no error: the bitmap is still rendered and the count of 0 tells
    // that the statistics cover nothing.
    EXPECT_EQ(0, outside.Counted);
    double value = 0.0;
    // This call takes no record and so uses the file's own rescale: column 3, row 2 holds 35, less
    // 100.
    EXPECT_EQ(1, P_Density(hdo.get(), 0, 3, 2, &value));
    EXPECT_DOUBLE_EQ(-65.0, value);
}

// The region is the ellipse inscribed in the box: the pixels whose centres
// lie in it, only those inside the frame.
TEST(Density, TheEllipseInTheBoxPicksThePixelsClippedToTheFrame)
{
    DcmFileFormat file = MakeGreyImage(16, 16, ramp);
    file.getDataset()->putAndInsertString(DCM_RescaleIntercept, "-100");
    Hdo hdo(FileBytes(file));
    tagCtrl ctrl;
    tagCW cw = filled();
    cw.RescaleIntercept = -100.0f;
    cw.Width = 100;
    struct Case {
        const char* name;
        int32_t left, top, width, height;
        std::vector<std::pair<int, int>> pixels;   // (column, row) expected inside
    };
    // In the first box the centre is (4,3) and both radii are 2. The corner pixel (2,1) has its
    // middle at (2.5,1.5), which gives 0.75² + 0.75² = 1.125, outside; its neighbour (3,1) gives
    // 0.25² + 0.75² = 0.625, inside. A 2 x 2 box gives 0.5 for each pixel, so its corners stay.
    // The boxes over the edge follow the same rule from their full size and are clipped
    // afterwards.
    const std::vector<Case> cases = {
        {"4 x 4 without its corners", 2, 1, 4, 4,
         {{3, 1}, {4, 1}, {2, 2}, {3, 2}, {4, 2}, {5, 2}, {2, 3}, {3, 3}, {4, 3}, {5, 3}, {3, 4}, {4, 4}}},
        {"2 x 2 is the whole block", 6, 6, 2, 2, {{6, 6}, {7, 6}, {6, 7}, {7, 7}}},
        {"half left of the frame", -2, 0, 4, 4, {{0, 0}, {0, 1}, {0, 2}, {0, 3}, {1, 1}, {1, 2}}},
        {"past the last row and column", 14, 14, 4, 4, {{14, 15}, {15, 14}, {15, 15}}},
        {"1 x 1", 3, 2, 1, 1, {{3, 2}}},
        {"no pixel of the frame", 16, 0, 2, 2, {}},
        {"empty box", 3, 3, 0, 2, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        DensityRequest request;
        request.Left = c.left;
        request.Top = c.top;
        request.Mode = 1;
        request.Width = c.width;
        request.Height = c.height;
        BITMAPHANDLE bitmap;
        ASSERT_EQ(ZV_OK, P_GenerateLeadBitmap(hdo.get(), &bitmap, &ctrl, &cw, nullptr, nullptr, "", nullptr, nullptr,
                                              nullptr, nullptr, nullptr, 0, 0, &request));
        if (c.pixels.empty()) {
            // Without pixels there is no mean or extreme to compare, and the division below would
            // be by zero.
            EXPECT_EQ(0, request.Counted);
            continue;
        }
        double sum = 0.0;
        // The start values lie far outside the -100 to 155 that the rescaled ramp can give, so the
        // first pixel replaces both.
        int lo = 1 << 30, hi = -(1 << 30);
        for (auto [x, y] : c.pixels) {
            const int v = ramp(x, y) - 100;
            sum += v;
            lo = std::min(lo, v);
            hi = std::max(hi, v);
        }
        const double mean = sum / double(c.pixels.size());
        double squares = 0.0;
        for (auto [x, y] : c.pixels)
            squares += (ramp(x, y) - 100 - mean) * (ramp(x, y) - 100 - mean);
        EXPECT_NEAR(mean, request.Average, 1e-4);
        EXPECT_NEAR(std::sqrt(squares / double(c.pixels.size())), request.Deviation, 1e-3);
        EXPECT_EQ(lo, request.Minimum);
        EXPECT_EQ(hi, request.Maximum);
    }
}

TEST(DisplayTable, TheShippedTableColoursTheGreyPaletteUntilSwitchedOff)
{
    const std::string path = std::string(DEVODIR_SOURCE_DATA) + "/program/crtlutL.dat";
    // Reading the table does not yet select it, so the plain render below still has the grey
    // palette.
    ASSERT_EQ(1, P_ReadLUT(1, path.c_str()));
    Hdo hdo = Hdo::FromFile("MR_small.dcm");
    tagCW cw = filled();
    cw.Centre = 600;
    cw.Width = 1600;
    BITMAPHANDLE plain, withTable, switchedOff;
    ASSERT_EQ(ZV_OK, Render(hdo.get(), plain, &cw));
    // The choice is made without a handle and holds for the renders that follow, until it is
    // changed.
    ASSERT_EQ(ZV_OK, P_SetLUTIndex(0, 0));
    ASSERT_EQ(ZV_OK, Render(hdo.get(), withTable, &cw));
    // The error is expected, and the call still has an effect: it ends the use of the first table.
    // It also leaves the grey ramp for the tests that run later.
    EXPECT_EQ(ZV_ERR_ABSENT, P_SetLUTIndex(1, 0));   // no second table: the grey ramp
    ASSERT_EQ(ZV_OK, Render(hdo.get(), switchedOff, &cw));
    EXPECT_EQ(plain.Data, withTable.Data);           // the table changes the palette only
    bool differs = false;
    // Only entries 0 to 250 carry the greys. One different entry is enough, since a colour table
    // may well agree with the ramp in places.
    for (int i = 0; i <= 250; ++i)
        differs = differs || !(plain.Palette[i] == withTable.Palette[i]);
    EXPECT_TRUE(differs);
    for (int i = 0; i < 256; ++i)
        EXPECT_EQ(plain.Palette[i], switchedOff.Palette[i]);
    // The reserved entries keep their colours.
    for (int i = 251; i < 256; ++i)
        EXPECT_EQ(plain.Palette[i], withTable.Palette[i]);
}

TEST(DisplayTable, BrokenFilesAreRefused)
{
    // A path that cannot be opened and a missing path give different codes.
    EXPECT_EQ(ZV_ERR_FILE, P_ReadLUT(1, "/nonexistent/crtlutL.dat"));
    EXPECT_EQ(ZV_ERR_ARGUMENT, P_ReadLUT(1, nullptr));
}

TEST(NormalizeColors, HoldsEightBitValuesToTheLevel)
{
    BITMAPHANDLE bitmap;
    ASSERT_EQ(LEAD_SUCCESS, L_InitBitmap(&bitmap, sizeof(BITMAPHANDLE), 4, 1, 8));
    ASSERT_EQ(LEAD_SUCCESS, L_AllocateBitmap(&bitmap, 1));
    bitmap.Data = {0, 250, 251, 255};
    EXPECT_EQ(ZV_OK, P_NormalizeColors(&bitmap, 250));
    // Values above the level are cut down to it and the others stay as they are. Nothing is
    // scaled: 250 remains 250.
    EXPECT_EQ((std::vector<uint8_t>{0, 250, 250, 250}), bitmap.Data);
    EXPECT_EQ(ZV_ERR_ARGUMENT, P_NormalizeColors(nullptr, 250));
}

// A picture of one value has no contrast: its automatic window shows it
// black whatever the sign of the value, as the viewer shows it with the
// window such files carry (nibabel's decimal_rescale.dcm: all 0, slope 2,
// intercept -4096, window 272/846), so its thumbnail is no white square.
struct ConstantCase
{
    int stored;
    const char* intercept;
};

class ConstantPicture : public ::testing::TestWithParam<ConstantCase>
{
};

TEST_P(ConstantPicture, IsBlackWithTheAutomaticWindow)
{
    // The lambda below has no capture, and it can read a local variable without one only if that
    // is static. The value is assigned separately because a static is initialised only once, while
    // the test runs for each case.
    static int stored = 0;
    stored = GetParam().stored;
    DcmFileFormat file = MakeGreyImage(8, 8, [](int, int) { return stored; });
    file.getDataset()->putAndInsertString(DCM_RescaleSlope, "2");
    file.getDataset()->putAndInsertString(DCM_RescaleIntercept, GetParam().intercept);
    Hdo hdo(FileBytes(file));
    BITMAPHANDLE automatic;
    tagCW unset;   // the thumbnail's record: no window, the file's rescale
    ASSERT_EQ(ZV_OK, Render(hdo.get(), automatic, &unset));
    for (int y = 0; y < 8; ++y)
        for (int x = 0; x < 8; ++x)
            EXPECT_EQ(0, GreyAt(automatic, x, y)) << x << "," << y;
}

// The rescaled values are -4096, 0, 11 and -800, so both signs and zero occur.
INSTANTIATE_TEST_SUITE_P(Values, ConstantPicture,
                         ::testing::Values(ConstantCase{0, "-4096"}, ConstantCase{0, "0"}, ConstantCase{7, "-3"},
                                           ConstantCase{100, "-1000"}));

// The first window of an image and the byte-order repair of two CT models.

#include "ImageStoreTestSupport.h"
#include "SettingsGlobals.h"
#include "WindowChoice.h"

#include <gtest/gtest.h>

#include <cstring>
#include <map>
#include <string>
#include <vector>

namespace {

// These tests pin down which window entry an image starts with and when the byte pairs of its
// pixel data are swapped. The window cases fill the entry list of an image in a shared store
// fixture, set the global preferences, call the selection and compare the position of the current
// entry in that list. The byte-order cases put a small block into the same store and replace two
// library entry points with lambdas. Those lambdas capture nothing, so each case passes them its
// header values and offset through function-local statics that must be set before the call.
VoiLutParam* entry(uint8_t kind)
{
    auto* e = new VoiLutParam;
    e->Kind = kind;
    return e;
}

// A series of four images in slot 0 of a store whose library gives its
// window entries back; the window preferences as the cases set them, put
// back after each.
class WindowChoice : public storetest::StoreFixture
{
protected:
    // The preferences are read here, before a case can change them. The order of the list has to
    // match the indices used in the destructor.
    WindowChoice()
        : savedPreferences{VOILutPreferAgfa, VOILutPreferLUT, VOILutEmptyCWLUT, VOILutMaxPixel, VOILutHistogram}
    {
        store.AllocSeries(0, 4);
        store.GetSerieBilder(0)->ImageCount = 4;
    }
    // The preferences are globals of the program, so a value left behind would change the outcome
    // of later tests in the same run.
    ~WindowChoice() override
    {
        VOILutPreferAgfa = savedPreferences[0];
        VOILutPreferLUT = savedPreferences[1];
        VOILutEmptyCWLUT = savedPreferences[2];
        VOILutMaxPixel = savedPreferences[3];
        VOILutHistogram = savedPreferences[4];
    }
    DataChange& image(int32_t i) { return *store.GetDataChange(0, i); }
    // Finds the current entry by pointer, not by kind, so two entries of kind 0 stay
    // distinguishable. The result is -1 for an empty list or when the current entry is not in it.
    int chosen(int32_t i)
    {
        const auto& list = image(i).VoiLutParmList;
        for (size_t k = 0; k < list.size(); ++k)
            if (list[k] == image(i).CurrentVoiLut)
                return static_cast<int>(k);
        return -1;
    }

    const bool savedPreferences[5];
};

struct PreferenceCase
{
    // Becomes the last part of the test's name, so it must be unique in the table and hold only
    // letters, digits and underscores.
    const char* name;
    std::vector<uint8_t> kinds;
    // Filled by position in the table: two values swapped there still compile and test another
    // preference.
    bool agfa, lut, emptyCw, maxPixel, histogram;
    int expected;   // position of the chosen entry, -1 none
};

class InitialWindow : public WindowChoice, public ::testing::WithParamInterface<PreferenceCase> {};

TEST_P(InitialWindow, PreferencesChooseTheEntry)
{
    const PreferenceCase& c = GetParam();
    for (uint8_t kind : c.kinds)
        image(1).VoiLutParmList.push_back(entry(kind));
    VOILutPreferAgfa = c.agfa;
    VOILutPreferLUT = c.lut;
    VOILutEmptyCWLUT = c.emptyCw;
    VOILutMaxPixel = c.maxPixel;
    VOILutHistogram = c.histogram;
    // The function gets no preferences as arguments, so the globals must be set by now.
    SelectInitialWindow(&store, 0, 1);
    EXPECT_EQ(chosen(1), c.expected);
    EXPECT_EQ(image(1).WindowSelected, c.expected >= 0);
}

// Neighbouring cases differ in one setting to show its effect: kinds {0, 5} give position 1 with
// the Agfa preference and 0 without it. With {0, 2, 3, 4}, the maximum pixel preference gives
// position 2 and the histogram preference position 3.
INSTANTIATE_TEST_SUITE_P(
    Table, InitialWindow,
    ::testing::Values(PreferenceCase{"AgfaFirst", {0, 5}, true, false, true, false, false, 1},
                      PreferenceCase{"AgfaOff", {0, 5}, false, false, true, false, false, 0},
                      PreferenceCase{"OnlyLut", {1}, true, false, true, false, false, 0},
                      PreferenceCase{"OnlyLutEmptyCwOff", {1}, true, false, false, false, false, 0},
                      PreferenceCase{"LutWithoutWindow", {2, 1}, true, false, true, false, false, 1},
                      PreferenceCase{"LutPreferred", {0, 1}, true, true, true, false, false, 1},
                      PreferenceCase{"MaxPixel", {0, 2, 3, 4}, true, false, true, true, false, 2},
                      PreferenceCase{"Histogram", {0, 2, 3, 4}, true, false, true, false, true, 3},
                      PreferenceCase{"Empty", {}, true, false, true, false, false, -1}),
    [](const ::testing::TestParamInfo<PreferenceCase>& info) { return std::string(info.param.name); });

TEST_F(WindowChoice, LaterImagesTakeTheFirstImagesPosition)
{
    for (uint8_t kind : {0, 0, 2})
        image(1).VoiLutParmList.push_back(entry(kind));
    // Position 1 rather than 0, so that the expected 1 on image 4 cannot come from simply taking
    // the first entry.
    image(1).CurrentVoiLut = image(1).VoiLutParmList[1];
    for (uint8_t kind : {0, 0})
        image(4).VoiLutParmList.push_back(entry(kind));
    // Set before the call, as the loop below expects a mark on each of the frames 0 to 2.
    image(4).FrameCount = 3;
    SelectWindowLikeFirstImage(&store, 0, 4);
    EXPECT_EQ(chosen(4), 1);
    EXPECT_TRUE(image(4).WindowSelected);
    EXPECT_TRUE(image(4).WindowChanged);
    for (int f = 0; f < 3; ++f)
        EXPECT_TRUE(store.GetFrameData(0, 4, f)->FrameWindowChanged) << f;

    // One window only: the current entry stays as it was, the frames are still marked.
    image(3).VoiLutParmList.push_back(entry(0));
    // Position 1 does not exist in a list of one. Starting from null shows that the call does not
    // fall back to position 0.
    image(3).CurrentVoiLut = nullptr;
    SelectWindowLikeFirstImage(&store, 0, 3);
    EXPECT_EQ(image(3).CurrentVoiLut, nullptr);
    EXPECT_TRUE(store.GetFrameData(0, 3, 0)->FrameWindowChanged);
}

TEST(SwapBytePairs, SwapsEveryPairUpToTheEnd)
{
    uint8_t block[10] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10};
    // The length counts bytes, not pairs: 10 bytes make five swaps, the last one at indices 8 and
    // 9.
    SwapBytePairs(block, sizeof block);
    const uint8_t expected[10] = {2, 1, 4, 3, 6, 5, 8, 7, 10, 9};   // ends 0A 09
    EXPECT_EQ(std::memcmp(block, expected, sizeof block), 0);
    uint8_t odd[3] = {1, 2, 3};
    SwapBytePairs(odd, 3);
    EXPECT_EQ(odd[0], 2);
    EXPECT_EQ(odd[1], 1);
    EXPECT_EQ(odd[2], 3);   // no pair
}

// The header values of a fake object, by tag.
std::map<uint32_t, std::string>& headerValues()
{
    static std::map<uint32_t, std::string> values;
    return values;
}

struct ToshibaCase
{
    const char* name;
    const char* model;
    bool creator;
    bool marker;
    bool swapped;
    // Table rows that give only five values get offset 4, which matches the block built in the
    // test.
    int32_t offset = 4;   // what the library gives as the pixel data offset (negative: none)
};

int32_t& libraryOffset()
{
    static int32_t offset = 4;
    return offset;
}

class ToshibaByteOrder : public WindowChoice, public ::testing::WithParamInterface<ToshibaCase> {};

TEST_P(ToshibaByteOrder, OnlyMarkedObjectsOfTheTwoModelsAreSwapped)
{
    const ToshibaCase& c = GetParam();
    // The map outlives a case, so a creator or marker of the previous one would otherwise still be
    // found.
    headerValues().clear();
    headerValues()[0x00081090] = c.model;
    if (c.creator)
        headerValues()[0x00090010] = "TOSHIBA_MEC_1.0";
    if (c.marker)
        headerValues()[0x00091001] = "x";
    entries.P_GetDOString = [](HGLOBAL, uint16_t g, uint16_t e, char* buffer, int32_t max) -> int16_t {
        // The key is the group in the upper and the element in the lower 16 bits: 0x0009 and
        // 0x0010 give 0x00090010. The group is widened first so that the shift is done unsigned.
        const auto it = headerValues().find(uint32_t{g} << 16 | e);
        if (it == headerValues().end())
            return -4;
        std::strncpy(buffer, it->second.c_str(), static_cast<size_t>(max));
        return static_cast<int16_t>(it->second.size());
    };
    // Pixel value: 6 bytes at offset 4, followed by 2 bytes that are not pixels.
    libraryOffset() = c.offset;
    entries.P_GetDOOffsetEx = [](HGLOBAL, int32_t* length) -> int32_t {
        if (length != nullptr)
            *length = libraryOffset() < 0 ? -1 : 6;
        return libraryOffset();
    };
    HGLOBAL block = GlobalAlloc(GHND, 12);
    const uint8_t bytes[12] = {0xA, 0xB, 0xC, 0xD, 1, 2, 3, 4, 5, 6, 0xE, 0xF};
    std::memcpy(GlobalLock(block), bytes, 12);
    GlobalUnlock(block);
    store.SetHDO(0, 1, block, true);
    image(1).PixelDataOffset = c.offset;   // as image reading stored it

    SwapToshibaPixelData(&store, entries, 0, 1);

    // The block is movable memory, so its bytes are reachable only while it is locked; they are
    // copied out before the unlock.
    const auto* after = static_cast<const uint8_t*>(GlobalLock(block));
    const std::vector<uint8_t> result(after, after + 12);
    GlobalUnlock(block);
    // Only the indices 4 to 9 change, 1 2 3 4 5 6 becoming 2 1 4 3 6 5.
    const std::vector<uint8_t> swapped{0xA, 0xB, 0xC, 0xD, 2, 1, 4, 3, 6, 5, 0xE, 0xF};
    EXPECT_EQ(result, c.swapped ? swapped : std::vector<uint8_t>(bytes, bytes + 12));
    store.SetHDO(0, 1, nullptr, true);
}

// A swap is expected for the two models when the creator is present and element 0009,1001 is
// absent. The last two rows meet these conditions too, so only their offset keeps the bytes
// unchanged.
INSTANTIATE_TEST_SUITE_P(Table, ToshibaByteOrder,
                         ::testing::Values(ToshibaCase{"NoCreator", "Xvision/EX", false, false, false},
                                           ToshibaCase{"CreatorOnly", "Xvision/EX", true, false, true},
                                           ToshibaCase{"CreatorAndMarker", "Xvision/EX", true, true, false},
                                           ToshibaCase{"Xpress", "TSX Xpress/EX", true, false, true},
                                           ToshibaCase{"OtherModel", "Aquilion", true, false, false},
                                           // No pixel data (or deflated): the header stays as it is.
                                           ToshibaCase{"NoPixelData", "Xvision/EX", true, false, false, -4},
                                           ToshibaCase{"OffsetZero", "Xvision/EX", true, false, false, 0}),
                         [](const ::testing::TestParamInfo<ToshibaCase>& info) { return std::string(info.param.name); });

} // namespace

// A series loaded whole from disc takes its files from the workers that read
// them ahead and holds the same objects a load without them holds.

#include "SeriesTestSupport.h"

#include "FileReadAhead.h"
#include "SettingsGlobals.h"

#include <algorithm>

namespace {

using namespace seriestest;

std::string blockBytes(HGLOBAL block)
{
    // The copy takes its length from GlobalSize and not from a terminator, so zero bytes inside
    // the pixel data are kept and a block longer than its file fails the comparison.
    const auto* data = static_cast<const char*>(GlobalLock(block));
    std::string copy(data, GlobalSize(block));
    GlobalUnlock(block);
    return copy;
}

class SeriesReadAhead : public ViewerSeriesForm
{
protected:
    SeriesReadAhead() { LoadOnlyFirstImage = false; }
    // LoadOnlyFirstImage is shared by the whole test program, so it goes back to true here, even
    // after a failed assertion.
    ~SeriesReadAhead() override { LoadOnlyFirstImage = true; }

    std::vector<std::string> files;
};

TEST_F(SeriesReadAhead, AWholeSeriesTakesItsFilesFromTheWorkersAndHoldsTheFilesBytes)
{
    constexpr int32_t Slices = 24;
    ASSERT_TRUE(useRealLibrary());
    files = WriteCtCopies(folder, itemData, Slices, "1.2.826.0.1.3680043.2.1143.7731", "AH");
    ASSERT_EQ(files.size(), static_cast<size_t>(Slices));
    form->Loader->GetSeries(&itemData);
    const int32_t slot = form->GetFreeSeriesSlot();
    int32_t taken = 0;
    // The read-ahead is gone once LoadSerie returns, so its count can only be sampled while the
    // load pumps messages; the maximum keeps the highest value seen.
    form->ProcessMessagesCall = [&] {
        if (form->Loader->SeriesReadAhead != nullptr)
            taken = std::max(taken, form->Loader->SeriesReadAhead->FilesTaken());
    };
    form->LoadSerie(viewer, slot, true, treeItem);
    EXPECT_EQ(form->Loader->SeriesReadAhead, nullptr);
    EXPECT_GT(taken, 0) << "the load read every file itself";
    for (int32_t k = 1; k <= Slices; ++k) {
        // Slots count objects from 1 and the list counts files from 0: object 1 is compared with
        // files[0], object 24 with files[23].
        HGLOBAL object = store.PeekHDO(slot, k);
        ASSERT_TRUE(IsRealHdo(object)) << k;
        EXPECT_EQ(blockBytes(object), devodirtest::readFile(files[static_cast<size_t>(k - 1)])) << k;
    }
}

} // namespace

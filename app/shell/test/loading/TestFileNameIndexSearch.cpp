// The search for an object already decoded for a file goes through the
// store's index of file names: after every operation that makes, renames,
// moves, exchanges or frees a file record, the index and the search must
// agree with the records.

#include "ReadingTestSupport.h"

#include <gtest/gtest.h>

#include <functional>
#include <ostream>
#include <string>
#include <vector>

namespace {

using readingtest::ReadingForm;

// Applies one change at a time to the same two filled slots, then asks the index and the search
// for each of these names and compares the answers with a plain walk over the records. The list
// holds the names fill() gives and the full file names the changes introduce, so names that no
// record holds are asked for as well. A change that brings in a new name is checked for it only if
// the name is added here.
const std::vector<std::string> Names = {"/a.dcm", "/b.dcm", "/c.dcm", "/d.dcm", "/e.dcm", "/renamed.dcm"};

class FileNameIndexing : public ReadingForm
{
protected:
    // Slot 0 holds /a, /b, /c; slot 2 holds /c, /d; every image has a block.
    void fill()
    {
        addSeries(0, {"/a.dcm", "/b.dcm", "/c.dcm"});
        addSeries(2, {"/c.dcm", "/d.dcm"});
    }

    // Image numbers start at 1, so image i takes files[i - 1]. The 16-byte block only serves as a
    // distinct handle by which a found object is recognised; its content is not read.
    void addSeries(int32_t slot, const std::vector<std::string>& files)
    {
        const auto count = static_cast<int32_t>(files.size());
        store.AllocSeries(slot, count);
        store.GetSerieBilder(slot)->ImageCount = count;
        for (int32_t i = 1; i <= count; ++i) {
            store.GetDATA(slot, i)->SetName(files[static_cast<size_t>(i - 1)]);
            store.SetHDO(slot, i, GlobalAlloc(GMEM_MOVEABLE, 16), true);
        }
    }

    // The first loaded image of the name in key order, found by looking at
    // every record.
    HGLOBAL walked(const std::string& name) const
    {
        for (const auto& [key, record] : store.GetDATATable()) {
            if (!record || record->Name() != name)
                continue;
            // A record of the right name without a block does not end the walk, since a later
            // record of the same name may have one.
            const HGLOBAL entry = store.PeekHDO(TDataMan::SeriesFromKey(key), TDataMan::ImageFromKey(key));
            if (entry != nullptr)
                return entry;
        }
        return nullptr;
    }

    // Looks at the names alone, whether or not the image has a block. The index is measured by
    // this, the search by walked(), and the two can differ: in RecordMadeOnAMiss image 9 is named
    // "/e.dcm" but never given a block.
    bool heldByARecord(const std::string& name) const
    {
        for (const auto& [key, record] : store.GetDATATable())
            if (record && record->Name() == name)
                return true;
        return false;
    }
};

struct StoreChange
{
    // Also becomes the last part of the test's name, so it may hold only letters, digits and
    // underscores.
    const char* name;
    std::function<void(TDataMan&)> change;
};

// GoogleTest finds this by argument-dependent lookup; without it a failure would print the
// parameter as raw bytes.
void PrintTo(const StoreChange& change, std::ostream* out)
{
    *out << change.name;
}

class FileNameIndexAfter : public FileNameIndexing, public ::testing::WithParamInterface<StoreChange> {};

// The change runs after fill(), and clearing the hook puts the real search in place. Comparing
// handles rather than mere success also checks which image is found when several records share a
// name.
TEST_P(FileNameIndexAfter, AgreesWithTheRecordsAndTheSearchFindsTheSameObject)
{
    fill();
    GetParam().change(store);
    form->Loader->FindDecodedObjectCall = nullptr;
    for (const std::string& name : Names) {
        EXPECT_EQ(store.FileNames().Holds(name), heldByARecord(name)) << name;
        EXPECT_EQ(form->Loader->FindDecodedObject(name, true), walked(name)) << name;
    }
}

// "/c.dcm" is held by image 3 of slot 0 and image 1 of slot 2, so several changes take a name from
// one holder while the other keeps it. OneOfTwoRenamed is such a case: the name must stay in the
// index and lead to slot 2.
INSTANTIATE_TEST_SUITE_P(
    Changes, FileNameIndexAfter,
    ::testing::Values(
        StoreChange{"Nothing", [](TDataMan&) {}},
        StoreChange{"Renamed", [](TDataMan& s) { s.GetDATA(0, 1)->SetName("/renamed.dcm"); }},
        StoreChange{"RenamedToAnotherImagesName", [](TDataMan& s) { s.GetDATA(2, 2)->SetName("/a.dcm"); }},
        StoreChange{"OneOfTwoRenamed", [](TDataMan& s) { s.GetDATA(0, 3)->SetName("/e.dcm"); }},
        StoreChange{"Emptied", [](TDataMan& s) { s.GetDATA(0, 2)->SetName(""); }},
        StoreChange{"RenamedFromItsOwnName",
                    [](TDataMan& s) {
                        tagDATA* record = s.GetDATA(0, 2);
                        // The new name is cut from the current one, "/b.dcm" to "/b". No other
                        // record holds "/b.dcm", so the index must no longer know it.
                        record->SetName(record->Name().substr(0, 2));
                    }},
        StoreChange{"NamedAgainAndThenRenamed",
                    [](TDataMan& s) {
                        tagDATA* record = s.GetDATA(0, 3);
                        // Giving a record the name it already has must leave nothing behind that
                        // outlasts the real rename. Afterwards "/e.dcm" leads to this image and
                        // "/c.dcm" only to image 1 of slot 2.
                        record->SetName(record->Name());
                        record->SetName(record->Name());
                        record->SetName("/e.dcm");
                    }},
        StoreChange{"AssignedFromAnotherRecord", [](TDataMan& s) { *s.GetDATA(0, 1) = *s.GetDATA(2, 2); }},
        StoreChange{"ImageUnloaded", [](TDataMan& s) { s.UnloadImage(0, 1); }},
        StoreChange{"ImagesUnloadedAndMoved", [](TDataMan& s) { s.UnloadImages(0, {1}); }},
        StoreChange{"SeriesUnloaded", [](TDataMan& s) { s.UnloadSeries(2); }},
        StoreChange{"SeriesReversed", [](TDataMan& s) { s.SwapSeries(0); }},
        StoreChange{"LoadedSlotAllocatedAgain", [](TDataMan& s) { s.AllocSeries(0, 1); }},
        StoreChange{"RecordMadeOnAMiss", [](TDataMan& s) { s.GetDATA(0, 9)->SetName("/e.dcm"); }},
        StoreChange{"HandleDropped", [](TDataMan& s) { s.SetHDO(2, 1, nullptr, true); }}),
    [](const ::testing::TestParamInfo<StoreChange>& info) { return std::string(info.param.name); });

} // namespace

#include "ImageStoreTestSupport.h"

#include <gtest/gtest.h>

namespace {

using DataManStore = storetest::StoreFixture;

using storetest::library;
using storetest::patternBlock;
using storetest::StoreFixture;

// What the entry holds before SetHDO.
enum class Old { None, Failed, Outsourced, NoContent, Real };

struct SetHdoCase
{
    Old old;
    bool release;
    bool newHandle;         // a new real handle, else null
    bool oldFreed;          // the old real handle was given back
};

void PrintTo(const SetHdoCase& c, std::ostream* os)
{
    static const char* names[] = {"none", "-1", "-2", "-4", "handle"};
    *os << "old " << names[static_cast<int>(c.old)] << (c.release ? ", release" : ", keep")
        << (c.newHandle ? ", new handle" : ", null");
}

class DataManSetHdo : public StoreFixture, public ::testing::WithParamInterface<SetHdoCase>
{
};

TEST_P(DataManSetHdo, ReleaseRules)
{
    const SetHdoCase c = GetParam();
    store.GetDataChange(1, 1);
    HGLOBAL old = nullptr;
    switch (c.old) {
    case Old::None: break;
    case Old::Failed: old = HdoMarker(HDO_FAILED); break;
    case Old::Outsourced: old = HdoMarker(HDO_OUTSOURCED); break;
    case Old::NoContent: old = HdoMarker(HDO_NO_CONTENT); break;
    case Old::Real: old = patternBlock(32, 1); break;
    }
    if (old != nullptr)
        store.SetHDO(1, 1, old, false);
    HGLOBAL fresh = c.newHandle ? patternBlock(16, 2) : nullptr;

    store.SetHDO(1, 1, fresh, c.release);

    EXPECT_EQ(store.PeekHDO(1, 1), fresh);
    if (c.oldFreed)
        EXPECT_EQ(library().freedDatasets, std::vector<HGLOBAL>{old});
    else
        EXPECT_TRUE(library().freedDatasets.empty());
    // A real handle that was not given back belongs to the caller now.
    if (c.old == Old::Real && !c.oldFreed)
        GlobalFree(old);
}

INSTANTIATE_TEST_SUITE_P(
    Table, DataManSetHdo,
    ::testing::Values(
        // release set: only a real handle is given back; markers are states
        SetHdoCase{Old::None, true, false, false}, SetHdoCase{Old::Failed, true, false, false},
        SetHdoCase{Old::Outsourced, true, false, false}, SetHdoCase{Old::NoContent, true, false, false},
        SetHdoCase{Old::Real, true, false, true}, SetHdoCase{Old::Failed, true, true, false},
        SetHdoCase{Old::Real, true, true, true},
        // release clear: the old handle is only dropped from the map
        SetHdoCase{Old::Real, false, false, false}, SetHdoCase{Old::Real, false, true, false},
        SetHdoCase{Old::Failed, false, true, false}));

TEST_F(DataManStore, StoringTheHandleThatIsThereFreesNothing)
{
    HGLOBAL handle = patternBlock(32, 1);
    store.SetHDO(1, 1, handle, true);
    store.SetHDO(1, 1, handle, true);
    EXPECT_EQ(store.PeekHDO(1, 1), handle);
    EXPECT_TRUE(library().freedDatasets.empty());
    EXPECT_EQ(GlobalSize(handle), 32u);   // still a live block
}

class DataManMarkers : public StoreFixture, public ::testing::WithParamInterface<intptr_t>
{
};

// -1 and -4 are states: deleting or unloading an image that holds one gives
// nothing to the library and frees nothing.
TEST_P(DataManMarkers, AreNeverFreed)
{
    const HGLOBAL marker = HdoMarker(GetParam());
    loadSeries(3, 2);
    const HGLOBAL real = store.PeekHDO(3, 2);
    store.SetHDO(3, 1, marker, true);
    library().freedDatasets.clear();
    EXPECT_EQ(store.GetHDO(3, 1), marker);
    store.deleteHDO(TDataMan::ImageKey(3, 1));
    EXPECT_EQ(store.PeekHDO(3, 1), nullptr);
    EXPECT_TRUE(library().freedDatasets.empty());
    store.SetHDO(3, 1, marker, true);
    store.UnloadSeries(3);
    EXPECT_EQ(library().freedDatasets, std::vector<HGLOBAL>{real});
}

INSTANTIATE_TEST_SUITE_P(Table, DataManMarkers, ::testing::Values(HDO_FAILED, HDO_NO_CONTENT));

TEST(DataManHandles, WithoutALibraryHandlesAreStillFreed)
{
    TDataMan store;   // no entry table: nothing to tell the library
    store.SetHDO(2, 1, patternBlock(10, 1), true);
    store.SetHDO(2, 1, patternBlock(10, 2), true);
    store.deleteHDO(TDataMan::ImageKey(2, 1));
    EXPECT_EQ(store.PeekHDO(2, 1), nullptr);
}

TEST_F(DataManStore, GetHdoGivesHandlesAndMarkersAsTheyAre)
{
    EXPECT_EQ(store.GetHDO(4, 1), nullptr);
    store.SetHDO(4, 1, HdoMarker(HDO_FAILED), true);
    EXPECT_EQ(store.GetHDO(4, 1), HdoMarker(HDO_FAILED));
    HGLOBAL handle = patternBlock(8, 1);
    store.SetHDO(4, 2, handle, true);
    EXPECT_EQ(store.GetHDO(4, 2), handle);
    // A -2 without its pages cannot come back: null, and the entry stays.
    store.SetHDO(4, 3, HdoMarker(HDO_OUTSOURCED), true);
    EXPECT_EQ(store.GetHDO(4, 3), nullptr);
    EXPECT_EQ(store.PeekHDO(4, 3), HdoMarker(HDO_OUTSOURCED));
}

} // namespace

// The store's index of file names counts every record that holds a name, so
// that the search for another image of the same file can ask it first; a
// copy of a record is no holder.

#include "TDataMan.h"

#include <gtest/gtest.h>

#include <type_traits>

namespace {

// The characters of a stored name cannot be written past SetName.
static_assert(!std::is_assignable_v<decltype(std::declval<tagDATA&>().FileName[0]), char>);

TEST(FileNameIndex, CountsEveryHolderOfAName)
{
    FileNameIndex index;
    index.Add("/x.dcm");
    index.Add("/x.dcm");
    index.Add("");
    EXPECT_EQ(index.Size(), 1u);
    index.Remove("/x.dcm");
    EXPECT_TRUE(index.Holds("/x.dcm"));
    index.Remove("/x.dcm");
    EXPECT_FALSE(index.Holds("/x.dcm"));
    index.Remove("/never.dcm");   // a name not held changes nothing
    EXPECT_EQ(index.Size(), 0u);
    EXPECT_FALSE(index.Holds(""));
}

TEST(FileNameIndex, ARecordCopyBelongsToNoIndexAndAFreedStoreLeavesNothing)
{
    TDataMan store;
    store.GetDATA(0, 1)->SetName("/x.dcm");
    {
        tagDATA copy(*store.GetDATA(0, 1));
        EXPECT_EQ(copy.Name(), "/x.dcm");
        copy.SetName("/y.dcm");
        EXPECT_FALSE(store.FileNames().Holds("/y.dcm"));
    }
    EXPECT_TRUE(store.FileNames().Holds("/x.dcm"));
    store.UnloadSeries(0);
    EXPECT_EQ(store.FileNames().Size(), 0u);
}

} // namespace

// From a loaded series or a viewer back to its study tree item.

#include "NavigationWindowSupport.h"

#include "ImageStoreRecords.h"
#include "TDataMan.h"
#include "TFORM_MAIN.h"
#include "TOpticalDriveData.h"
#include "ViewerControllerCalls.h"

#include <filesystem>

using navtest::NavigationWindowTest;

namespace {

// Follows the way back from a loaded series slot, or from a viewer showing that slot, to the tree
// item it was opened from. A test builds patient, study and series rows with Add, and Load ties a
// slot to one of them by storing the item and its data record in the slot. The lookups must then
// return that item or nullptr, in the navigator's own tree or on a folder page. The form only
// borrows the fixture's store, so the teardown order matters.
class ViewerTreeLookups : public NavigationWindowTest
{
protected:
    ViewerTreeLookups() { form->Context.Store = &store; }
    ~ViewerTreeLookups() override
    {
        // The window goes first, while the store is still attached and alive, because deleting
        // tree items also clears the records held in the slots. Then the slots are emptied and the
        // form lets go of the store, which as a member is destroyed after this body.
        window.reset();
        for (int32_t slot = 0; slot < 999; ++slot)
            store.UnloadSeries(slot);
        form->Context.Store = nullptr;
    }

    // The series in the slot, opened from the item.
    void Load(int32_t slot, TElTreeItem* item)
    {
        // The slot has to be allocated before GetSerieBilder can be used on it. The record is
        // shared with the item and not copied, and that pointer is what ties the two together.
        store.AllocSeries(slot, 1);
        store.GetSerieBilder(slot)->ItemData = Data(item);
        store.GetSerieBilder(slot)->TreeItem = item;
    }

    TDataMan store;
};

// An extra series row stands before the wanted one, so returning the first series of the study
// would fail. Slot 6 separates the two lookups: the series search refuses a study, the viewport
// search accepts an item of any level.
TEST_F(ViewerTreeLookups, FindsTheSeriesItemOfASlot)
{
    TElTreeItem* patient = Add(nullptr, 'P');
    TElTreeItem* study = Add(patient, 'S');
    Add(study, 's');
    TElTreeItem* wanted = Add(study, 's');
    Load(4, wanted);
    // A study whose record is the slot's is no series item.
    Load(6, study);

    EXPECT_EQ(form->FindSeriesTreeItem(window->ElTree1, 4), wanted);
    EXPECT_EQ(form->FindSeriesItemInNavigator(4), wanted);
    EXPECT_EQ(form->FindSeriesTreeItem(window->ElTree1, 6), nullptr);
    EXPECT_EQ(form->FindSeriesTreeItem(window->ElTree1, 8), nullptr) << "an empty slot";
    EXPECT_EQ(form->FindSeriesTreeItem(nullptr, 4), nullptr);

    // The lookup needs nothing but SeriesSlot from the viewer, so one viewer serves all cases.
    TFORM_MAIN viewer(nullptr, NewViewerContext(), 0, 0, 100, 100, 1, 0);
    viewer.SeriesSlot = 4;
    EXPECT_EQ(form->FindTreeItemOfViewport(&viewer), wanted);
    viewer.SeriesSlot = 6;
    EXPECT_EQ(form->FindTreeItemOfViewport(&viewer), study) << "any level, by the record";
    viewer.SeriesSlot = NO_SERIES_SLOT;
    EXPECT_EQ(form->FindTreeItemOfViewport(&viewer), nullptr);
    EXPECT_EQ(form->FindTreeItemOfViewport(nullptr), nullptr);
}

// The broken patient comes before an intact branch that holds the wanted series. Getting nullptr
// therefore proves that the walk stopped there and did not step over the broken item.
TEST_F(ViewerTreeLookups, AnItemWithoutRecordOrRowEndsTheWalk)
{
    struct Case
    {
        bool dropRow; // false: the first item has no record at all
        const char* line;
    };
    for (const Case& c : {Case{false, "Invalid TreeItem. Data Tag empty."},
                          Case{true, "Invalid TreeItem. No Dicom Dataset in Tag."}}) {
        window->ElTree1->Items().Clear();
        TElTreeItem* broken = Add(nullptr, 'P');
        if (c.dropRow) {
            // The dataset is freed by hand before the pointer is cleared; the record itself stays
            // on the item.
            delete Data(broken)->GetDataset();
            Data(broken)->SetDataset(nullptr);
        } else {
            // Dataset and record are both freed, and Data is set to null so that clearing the tree
            // later does not meet a freed record.
            delete Data(broken)->GetDataset();
            delete Data(broken);
            broken->Data = nullptr;
        }
        TElTreeItem* wanted = Add(Add(Add(nullptr, 'P'), 'S'), 's');
        Load(2, wanted);
        devodirtest::LogCapture log;
        EXPECT_EQ(form->FindSeriesTreeItem(window->ElTree1, 2), nullptr) << c.line;
        EXPECT_EQ(log.count(c.line), 1u) << log.text();
        // Counts the part both messages share: one in total means the other message was not logged
        // as well.
        EXPECT_EQ(log.count("Invalid TreeItem"), 1u) << log.text();
        store.UnloadSeries(2);
    }
}

// Both trees hold rows with the same series UID, 1.2.3.4. Only the side tree's item has its record
// in slot 0, so a comparison by UID would wrongly find the navigator's row.
TEST_F(ViewerTreeLookups, AnEqualRowOfAnotherTreeIsNotTheSeries)
{
    const std::vector<navtest::Tag> row = {{0x0020, 0x000E, "1.2.3.4"}};
    Add(Add(Add(nullptr, 'P', nullptr, row), 'S', nullptr, row), 's', nullptr, row);
    TElTree side;
    // This tree is not the window's own, so it needs a deletion handler for its items' records.
    side.OnItemDeletion = [this](TElTree*, TElTreeItem* item) { form->FreeItemData(item); };
    TElTreeItem* sideSeries = Add(Add(Add(nullptr, 'P', &side, row), 'S', &side, row), 's', &side, row);
    Load(0, sideSeries);

    EXPECT_EQ(form->FindSeriesTreeItem(window->ElTree1, 0), nullptr);
    EXPECT_EQ(form->FindSeriesTreeItem(&side, 0), sideSeries);
    EXPECT_EQ(form->FindSeriesItemInNavigator(0), nullptr);
    side.Items().Clear();
}

TEST_F(ViewerTreeLookups, TheNavigatorSearchGoesOnToTheFolderPages)
{
    // Gives the main tree a series of its own, so the search has to pass a non-matching one before
    // it reaches the pages.
    Add(Add(Add(nullptr, 'P'), 'S'), 's');
    const TQVString folder = TQVString(temp.path()) + "/Studies";
    std::filesystem::create_directories(std::string(folder));
    window->AddDirectoryTab(folder, "");
    TOpticalDriveData* record = TNavigationForm::PageRecord(window->FindDriveTab(folder));
    ASSERT_NE(record, nullptr);
    ASSERT_NE(record->Tree, nullptr);
    TElTreeItem* wanted = Add(Add(Add(nullptr, 'P', record->Tree), 'S', record->Tree), 's', record->Tree);
    Load(10, wanted);

    // Searching one tree does not spill over into others; only the navigator search goes on to the
    // pages.
    EXPECT_EQ(form->FindSeriesTreeItem(window->ElTree1, 10), nullptr);
    EXPECT_EQ(form->FindSeriesItemInNavigator(10), wanted);
}

TEST_F(ViewerTreeLookups, ASeriesWhoseItemWasDeletedIsFoundNowhere)
{
    TElTreeItem* study = Add(Add(nullptr, 'P'), 'S');
    TElTreeItem* gone = Add(study, 's');
    TElTreeItem* stays = Add(study, 's');
    Load(12, gone);
    Load(14, stays);
    window->ElTree1->Items().DeleteItem(gone);

    // The series is still loaded in slot 12, but deleting the item has cleared its link, so no
    // lookup can return a dangling item.
    EXPECT_EQ(store.GetSerieBilder(12)->ItemData, nullptr);
    EXPECT_EQ(form->FindSeriesTreeItem(window->ElTree1, 12), nullptr);
    EXPECT_EQ(form->FindSeriesItemInNavigator(12), nullptr);
    TFORM_MAIN viewer(nullptr, NewViewerContext(), 0, 0, 100, 100, 1, 0);
    viewer.SeriesSlot = 12;
    EXPECT_EQ(form->FindTreeItemOfViewport(&viewer), nullptr);
    // Emptying the whole tree (a rescan) forgets every record.
    viewer.SeriesSlot = 14;
    // Checked before the tree is emptied, so the nullptr that follows can only come from Clear.
    EXPECT_EQ(form->FindTreeItemOfViewport(&viewer), stays);
    window->ElTree1->Items().Clear();
    EXPECT_EQ(form->FindTreeItemOfViewport(&viewer), nullptr);
    EXPECT_EQ(form->FindSeriesItemInNavigator(14), nullptr);
}

} // namespace

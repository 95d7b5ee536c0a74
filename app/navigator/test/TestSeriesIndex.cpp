// The series lookup of a study of many series answers through an index of
// the study's children by series UID; it must give exactly the child a walk
// over the study's series finds first, whatever happened to the children.

#include "NavigatorTestSupport.h"

#include "RowValues.h"
#include "SettingsGlobals.h"
#include "TElTree.h"
#include "TItemData.h"

#include <random>

using navtest::Row;
using navtest::Tag;

namespace {

class SeriesIndex : public navtest::StudyTreeTest
{
protected:
    SeriesIndex()
    {
        Insert(navtest::SeriesRow("0"));
        study = tree->Items().GetFirstNode()->GetFirstChild();
    }

    // The first child of the study whose row IsSameSeries accepts.
    TElTreeItem* Walk(IQVDataset* row)
    {
        for (TElTreeItem* item = study->GetFirstChild(); item; item = item->GetNextSibling()) {
            IQVDataset* itemRow = Record(item) ? Record(item)->GetDataset() : nullptr;
            if (itemRow != nullptr && form->IsSameSeries(itemRow, row))
                return item;
        }
        return nullptr;
    }

    // A series row from small pools, so that several children share a UID
    // and are told apart by the image-range values; now and then a value
    // is missing.
    static std::unique_ptr<QVDicomDataset> RandomRow(std::mt19937& random)
    {
        std::vector<Tag> tags;
        if (random() % 10 != 0)
            tags.push_back({0x0020, 0x000E, "1.2.3." + std::to_string(random() % 30)});
        if (random() % 10 != 0)
            tags.push_back({0x9911, 0x10B2, std::to_string(random() % 3)});
        if (random() % 3 != 0)
            tags.push_back({0x9911, 0x10B3, std::to_string(random() % 2)});
        return Row(tags);
    }

    // A child of the study with that row, as a series item is (one without
    // a row now and then).
    void AddChild(std::mt19937& random)
    {
        TElTreeItem* item = tree->Items().AddChild(study, "series");
        auto record = std::make_unique<TItemData>(random() % 12 != 0 ? RandomRow(random).release() : nullptr);
        record->SetSeries(1);
        item->Data = record.release();
    }

    void ExpectSameAsWalk(std::mt19937& random, const char* when)
    {
        for (int q = 0; q < 40; ++q) {
            auto query = RandomRow(random);
            TElTreeItem* expected = Walk(query.get());
            ASSERT_EQ(form->FindSeriesItem(query.get(), tree.get(), nullptr, study), expected)
                << when << ", " << study->Count() << " children";
            found += expected != nullptr ? 1 : 0;
            asked += 1;
        }
    }

    TElTreeItem* study = nullptr;
    int found = 0;
    int asked = 0;
};

TEST_F(SeriesIndex, AnswersAsTheFirstMatchWalkWhateverHappensToTheChildren)
{
    std::mt19937 random(7);
    tree->OnCompareItems = [](TElTree*, TElTreeItem* a, int32_t& r, TElTreeItem* b) {
        r = a->Index() % 3 - b->Index() % 3;
    };
    for (int round = 0; round < 8; ++round) {
        OldSeriesSeparation = round % 2 == 1;
        // From a few children, walked, past the count where the index
        // takes over.
        for (int i = 0; i < 10; ++i) {
            AddChild(random);
            ExpectSameAsWalk(random, "after an append");
        }
        for (int i = 0; i < 30; ++i)
            AddChild(random);
        ExpectSameAsWalk(random, "after appends");
        tree->Sort(true);
        ExpectSameAsWalk(random, "after sorting");
        for (int i = 0; i < 3; ++i)
            study->Child(static_cast<int32_t>(random() % study->Count()))->Delete();
        ExpectSameAsWalk(random, "after deletions");
        study->GetLastChild()->MoveToIns(study, 0);
        ExpectSameAsWalk(random, "after a move to the front");
        study->Child(1)->MoveToIns(study->Parent(), 0);
        ExpectSameAsWalk(random, "after a move away");
        // A child that comes in between, of a UID others may have.
        TElTreeItem* other = tree->Items().AddChild(study->Parent(), "other");
        other->Data = std::make_unique<TItemData>(RandomRow(random).release()).release();
        other->MoveToIns(study, 2);
        ExpectSameAsWalk(random, "after a move in");
        while (study->Count() > 20)
            study->GetLastChild()->Delete();
        ExpectSameAsWalk(random, "after deleting the last children");
    }
    // The queries found series often, and missed often.
    EXPECT_GT(found, asked / 4);
    EXPECT_LT(found, asked);
}

} // namespace

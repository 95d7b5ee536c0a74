// The patient lookup of the study trees answers through an index; it must
// give exactly the item a walk over the top level finds first, whatever the
// merge settings and whatever happened to the tree.

#include "NavigatorTestSupport.h"

#include "RowValues.h"
#include "SettingsGlobals.h"
#include "TElTree.h"
#include "TItemData.h"

#include <random>

using navtest::Row;
using navtest::Tag;

namespace {

class PatientIndex : public navtest::StudyTreeTest
{
protected:
    // The first top-level item whose row IsSamePatient accepts.
    TElTreeItem* Walk(IQVDataset* row)
    {
        for (TElTreeItem* item = tree->Items().GetFirstNode(); item; item = item->GetNextSibling()) {
            IQVDataset* itemRow = Record(item) ? Record(item)->GetDataset() : nullptr;
            if (itemRow != nullptr && form->IsSamePatient(itemRow, row))
                return item;
        }
        return nullptr;
    }

    // A random patient row from small pools, so that rows agree on some
    // values and not on others; now and then a value is missing or differs
    // only in case.
    std::unique_ptr<QVDicomDataset> RandomRow(std::mt19937& random, int serial)
    {
        static const char* families[] = {"Doe", "DOE", "Roe", "Poe"};
        static const char* givens[] = {"John", "JOHN", "Jane"};
        static const char* births[] = {"19500102", "19600101"};
        static const char* sexes[] = {"M", "F", "m"};
        static const char* ids[] = {"123", "124", "A7"};
        std::vector<Tag> tags;
        if (random() % 8 != 0)
            tags.push_back({0x0010, 0x0010, std::string(families[random() % 4]) + "^" + givens[random() % 3]});
        if (random() % 8 != 0)
            tags.push_back({0x0010, 0x0030, births[random() % 2]});
        if (random() % 8 != 0)
            tags.push_back({0x0010, 0x0040, sexes[random() % 3]});
        if (random() % 8 != 0)
            tags.push_back({0x0010, 0x0020, ids[random() % 3]});
        const std::string study = "1.2." + std::to_string(serial);
        tags.push_back({0x0020, 0x000D, study});
        tags.push_back({0x0008, 0x0060, "CT"});
        tags.push_back({0x0008, 0x0020, "2020030" + std::to_string(random() % 9 + 1)});
        tags.push_back({0x0020, 0x000E, study + ".1"});
        tags.push_back({0x9911, 0x10B2, "0"});
        return Row(tags);
    }

    void ExpectSameAsWalk(std::mt19937& random, const char* when)
    {
        for (int q = 0; q < 25; ++q) {
            auto query = RandomRow(random, 100000 + q);
            TElTreeItem* expected = Walk(query.get());
            ASSERT_EQ(form->FindPatientItem(query.get(), tree.get(), nullptr), expected) << when;
            found += expected != nullptr ? 1 : 0;
            asked += 1;
        }
    }
    int found = 0;
    int asked = 0;
};

TEST_F(PatientIndex, AnswersAsTheFirstMatchWalkUnderEveryMergeSetting)
{
    bool* const flags[] = {&MergeOnPatientFamilyName, &MergeOnPatientGivenName, &MergeOnPatientBirthDate,
                           &MergeOnPatientSex, &MergeOnPatientID};
    std::mt19937 random(11);
    for (uint32_t bits = 0; bits < 32; ++bits) {
        for (int i = 0; i < 5; ++i)
            *flags[i] = (bits >> i) & 1u;
        tree->Items().Clear();
        for (int i = 0; i < 40; ++i)
            Insert(RandomRow(random, i));
        ExpectSameAsWalk(random, "after inserts");
        tree->Sort(true);
        ExpectSameAsWalk(random, "after sorting");
        for (int i = 0; i < 3 && tree->Items().RootCount() > 1; ++i)
            tree->Items().RootItem(static_cast<int32_t>(random() % tree->Items().RootCount()))->Delete();
        ExpectSameAsWalk(random, "after deletions");
        TElTreeItem* moved = tree->Items().RootItem(tree->Items().RootCount() - 1);
        moved->MoveToIns(nullptr, 0);
        ExpectSameAsWalk(random, "after a move to the top");
        // A patient item moved under another item leaves the top level.
        if (tree->Items().RootCount() > 2)
            tree->Items().RootItem(1)->MoveToIns(tree->Items().RootItem(0), 0);
        ExpectSameAsWalk(random, "after a move down");
        for (int i = 0; i < 10; ++i)
            Insert(RandomRow(random, 1000 + i));
        ExpectSameAsWalk(random, "after more inserts");
        // The settings change under a built index.
        *flags[bits % 5] = !*flags[bits % 5];
        ExpectSameAsWalk(random, "after a settings change");
    }
    // The queries found patients often, and missed often.
    EXPECT_GT(found, asked / 4);
    EXPECT_LT(found, asked);
}

TEST_F(PatientIndex, ARowLackingAComparedValueMatchesNothing)
{
    MergeOnPatientFamilyName = MergeOnPatientGivenName = MergeOnPatientBirthDate = MergeOnPatientSex = true;
    MergeOnPatientID = false;
    Insert(navtest::SeriesRow("1.1"));
    auto noId = navtest::SeriesRow("1.2", {{0x0010, 0x0020, "<none>"}});
    EXPECT_EQ(form->FindPatientItem(noId.get(), tree.get(), nullptr), nullptr);
    auto sameId = navtest::SeriesRow("1.3");
    EXPECT_EQ(form->FindPatientItem(sameId.get(), tree.get(), nullptr), tree->Items().GetFirstNode());
}

// What the index read of an item's row stands for it while the item holds
// that row; a row set again, another one or the same one changed, is
// compared afresh.
TEST_F(PatientIndex, ARowSetAgainIsComparedAfresh)
{
    Insert(navtest::SeriesRow("1.1"));
    Insert(navtest::SeriesRow("2.1", {{0x0010, 0x0010, "ROE^JANE"}}));
    TElTreeItem* doe = tree->Items().RootItem(0);
    TItemData* record = Record(doe);
    auto query = navtest::SeriesRow("1.2");
    ASSERT_EQ(form->FindPatientItem(query.get(), tree.get(), nullptr), doe);

    rowvalues::Put(record->GetDataset(), 0x0010, 0x0010, "POE^JIM");
    record->SetDataset(record->GetDataset());
    EXPECT_EQ(Walk(query.get()), nullptr);
    EXPECT_EQ(form->FindPatientItem(query.get(), tree.get(), nullptr), nullptr);

    IQVDataset* changed = record->GetDataset();
    record->SetDataset(navtest::SeriesRow("1.1").release());
    delete changed;
    EXPECT_EQ(Walk(query.get()), doe);
    EXPECT_EQ(form->FindPatientItem(query.get(), tree.get(), nullptr), doe);
}

} // namespace

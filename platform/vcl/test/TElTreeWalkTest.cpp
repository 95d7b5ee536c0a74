// Positions, walks and counts of the study tree after moves, deletions and
// sorting, checked against a plain walk of the tree's structure.

#include "TElTree.h"

#include <gtest/gtest.h>

#include <QTreeWidgetItemIterator>

#include <algorithm>
#include <ostream>

#include <random>
#include <string>
#include <vector>

namespace {

// Depth-first through Child(i), without the kept positions.
void Walk(TElTreeItem* item, std::vector<TElTreeItem*>& out)
{
    // The item goes in before its children, which makes this preorder: the order in which Item(i)
    // and GetNext() are expected to run.
    out.push_back(item);
    for (int32_t i = 0; i < item->Count(); ++i)
        Walk(item->Child(i), out);
}

// Joins the walks of the top-level items in order, so the index in the result is the position the
// tree should give the item. It uses nothing but RootCount, RootItem, Count and Child, which keeps
// it independent of the Item(i) and GetNext() it is compared with. An empty tree gives an empty
// list.
std::vector<TElTreeItem*> Expected(TElTree& tree)
{
    std::vector<TElTreeItem*> out;
    for (int32_t i = 0; i < tree.Items().RootCount(); ++i)
        Walk(tree.Items().RootItem(i), out);
    return out;
}

// The tree sorts by caption.
void SortByText(TElTree& tree)
{
    // The result goes out through r: -1, 1, or 0 when neither caption is less than the other.
    tree.OnCompareItems = [](TElTree*, TElTreeItem* a, int32_t& r, TElTreeItem* b) {
        r = a->Text() < b->Text() ? -1 : (b->Text() < a->Text() ? 1 : 0);
    };
}

::testing::AssertionResult Consistent(TElTree& tree)
{
    const std::vector<TElTreeItem*> all = Expected(tree);
    // The totals are compared first, so a wrong count is reported as such and not as a wrong item
    // further down.
    if (tree.Items().Count() != static_cast<int32_t>(all.size()))
        return ::testing::AssertionFailure() << "Count " << tree.Items().Count() << " for " << all.size();
    for (size_t i = 0; i < all.size(); ++i) {
        TElTreeItem* item = all[i];
        // Ascending access, each position one after the last; the loop below repeats it from the
        // end.
        if (tree.Items().Item(static_cast<int32_t>(i)) != item)
            return ::testing::AssertionFailure() << "Item(" << i << ")";
        // The successor in preorder is the first child if there is one, else the next sibling of
        // the item or of its nearest ancestor that has one. The last item of the tree must answer
        // null.
        TElTreeItem* next = i + 1 < all.size() ? all[i + 1] : nullptr;
        if (item->GetNext() != next)
            return ::testing::AssertionFailure() << "GetNext of " << item->Text();
        // Size of the item's own level: the parent's children, or the top level when Parent() is
        // null. The same choice returns in each lookup below.
        const int32_t n = item->Parent() ? item->Parent()->Count() : tree.Items().RootCount();
        // Index() is checked by a round trip: whatever it says, the item at that place of the
        // level must be this one.
        const int32_t index = item->Index();
        TElTreeItem* self = item->Parent() ? item->Parent()->Child(index) : tree.Items().RootItem(index);
        if (self != item)
            return ::testing::AssertionFailure() << "Index of " << item->Text();
        // The last of a level has no next sibling. With n = 3, index 1 expects the item at 2,
        // while index 2 gives 3 < 3, false, and expects null.
        TElTreeItem* after = index + 1 < n ? (item->Parent() ? item->Parent()->Child(index + 1)
                                                             : tree.Items().RootItem(index + 1))
                                           : nullptr;
        if (item->GetNextSibling() != after)
            return ::testing::AssertionFailure() << "GetNextSibling of " << item->Text();
        // The same at the front: index 0 expects null, not the parent or the last item of another
        // level.
        TElTreeItem* before = index > 0 ? (item->Parent() ? item->Parent()->Child(index - 1)
                                                          : tree.Items().RootItem(index - 1))
                                        : nullptr;
        if (item->GetPrevSibling() != before)
            return ::testing::AssertionFailure() << "GetPrevSibling of " << item->Text();
    }
    // Item() backwards and at random places too.
    for (size_t i = all.size(); i-- > 0;)
        if (tree.Items().Item(static_cast<int32_t>(i)) != all[i])
            return ::testing::AssertionFailure() << "Item(" << i << ") backwards";
    // One past the end and -1 must both give null. For an empty tree the first of them is Item(0).
    if (tree.Items().Item(static_cast<int32_t>(all.size())) != nullptr || tree.Items().Item(-1) != nullptr)
        return ::testing::AssertionFailure() << "Item out of range";
    return ::testing::AssertionSuccess();
}

// Random picks and additions of the random-change tests below.
struct RandomSteps
{
    // Both references belong to the test, which must keep the tree and the generator alive as long
    // as this object. Sharing the generator puts these picks and the test's own draws in one
    // sequence.
    TElTree& tree;
    std::mt19937& random;
    // Counts additions and is never taken back, so two items of a run cannot have the same caption
    // even when their numbers agree: "17#0" and "17#5".
    int made = 0;

    // Any item of the tree, or null when it is empty.
    TElTreeItem* any()
    {
        // The empty tree is handled first, because the remainder by n would divide by zero.
        const int32_t n = tree.Items().Count();
        return n == 0 ? nullptr : tree.Items().Item(static_cast<int32_t>(random() % n));
    }
    // A new item at the top level one time in `topOneIn`, else under any
    // item; its caption a number below `numbers` and a serial.
    void add(unsigned topOneIn, unsigned numbers)
    {
        // With topOneIn = 3 a third of the additions go to the top level on purpose. On an empty
        // tree any() gives null as well, so the first item lands there whatever was drawn.
        TElTreeItem* parent = random() % topOneIn == 0 ? nullptr : any();
        tree.Items().AddChild(parent, std::to_string(random() % numbers) + "#" + std::to_string(made++));
    }
};

// Mixes additions, deletions, moves and sorts and compares the whole tree with the plain walk
// after each step, so the step that spoils a kept position is the one reported. At the end it
// empties the tree and counts the deletion events.
TEST(TElTreeWalks, StayRightThroughRandomChanges)
{
    // A fixed seed repeats the same draws on the next run, so a reported step number can be looked
    // at again.
    std::mt19937 random(7);
    TElTree tree;
    int deletions = 0;
    // Deletions inside the loop raise this count too, which is why it is set back before the final
    // Clear().
    tree.OnItemDeletion = [&](TElTree*, TElTreeItem*) { ++deletions; };
    SortByText(tree);
    RandomSteps steps{tree, random};
    const auto any = [&] { return steps.any(); };
    for (int step = 0; step < 400; ++step) {
        // Three of the six outcomes add, against one that deletes, so that the tree tends to grow
        // although a deletion may hit an item with children.
        switch (random() % 6) {
        case 0:
        case 1:
        case 2:
            steps.add(3, 1000);
            break;
        case 3:
            // On an empty tree any() gives null and the step changes nothing; the moves below are
            // guarded the same way.
            if (TElTreeItem* item = any())
                tree.Items().DeleteItem(item);
            break;
        case 4:
            // The target is drawn without regard to the item, so it can be the item itself or one
            // below it, and the index of 0 to 4 can lie beyond the target's children. The tree has
            // to stay consistent after these requests too.
            if (TElTreeItem* item = any())
                item->MoveToIns(random() % 2 ? nullptr : any(), static_cast<int32_t>(random() % 5));
            break;
        default:
            tree.Sort(random() % 2 == 0);
            break;
        }
        // ASSERT ends the test at the first mismatch, so no later step works on a tree already
        // known to be wrong.
        ASSERT_TRUE(Consistent(tree)) << "after step " << step;
    }
    // Has to be read before Clear(), after which the count is 0.
    const int32_t left = tree.Items().Count();
    deletions = 0;
    tree.Items().Clear();
    // One event for each item at any depth, not just for the top-level ones.
    EXPECT_EQ(deletions, left);
    EXPECT_EQ(tree.Items().Count(), 0);
    // This count comes from the Qt widget, the one above from the model; both have to be empty.
    EXPECT_EQ(tree.topLevelItemCount(), 0);
}

// Every level of the tree in caption order.
::testing::AssertionResult SortedEverywhere(TElTree& tree)
{
    // Compares neighbours only, which is enough for a whole level. Equal captions pass, and so do
    // levels with one item or none.
    const auto sorted = [](const std::vector<TElTreeItem*>& level) {
        for (size_t i = 1; i < level.size(); ++i)
            if (level[i]->Text() < level[i - 1]->Text())
                return false;
        return true;
    };
    // The top level has no parent item that could list it, so it is gathered here and not in the
    // loop below.
    std::vector<TElTreeItem*> roots;
    for (int32_t i = 0; i < tree.Items().RootCount(); ++i)
        roots.push_back(tree.Items().RootItem(i));
    if (!sorted(roots))
        return ::testing::AssertionFailure() << "top level out of order";
    for (TElTreeItem* item : Expected(tree)) {
        std::vector<TElTreeItem*> children;
        for (int32_t i = 0; i < item->Count(); ++i)
            children.push_back(item->Child(i));
        if (!sorted(children))
            return ::testing::AssertionFailure() << "children of " << item->Text() << " out of order";
    }
    return ::testing::AssertionSuccess();
}

// A recursive sort passes levels whose items have no children without
// visiting them; whatever adds, moves and deletions made of the tree (items
// gaining and losing children at every depth), it still sorts every level.
TEST(TElTreeWalks, RecursiveSortReachesEveryLevelThroughChanges)
{
    // The seed differs from that of the test above, which gives another sequence of changes.
    std::mt19937 random(23);
    TElTree tree;
    SortByText(tree);
    RandomSteps steps{tree, random};
    const auto any = [&] { return steps.any(); };
    // The largest size seen so far, kept to show at the end that the sorts had real work to do.
    int32_t largest = 0;
    // Items without children, whose deletion or move leaves a parent childless.
    const auto leaf = [&]() -> TElTreeItem* {
        // Tries eight random picks and then gives up, so null can mean an empty tree or just bad
        // luck. The callers skip the change in that case.
        for (int tries = 0; tries < 8; ++tries)
            if (TElTreeItem* item = any(); item != nullptr && !item->HasChildren())
                return item;
        return nullptr;
    };
    for (int step = 0; step < 400; ++step) {
        switch (random() % 7) {
        case 0:
        case 1:
        case 2:
            steps.add(4, 1000);
            break;
        case 3:
            // Half the picks ask for an item without children, to make parents childless more
            // often than a plain random pick would.
            if (TElTreeItem* item = random() % 2 ? any() : leaf())
                tree.Items().DeleteItem(item);
            break;
        case 4:
        case 5:
            if (TElTreeItem* item = random() % 2 ? any() : leaf())
                item->MoveToIns(random() % 3 == 0 ? nullptr : any(), static_cast<int32_t>(random() % 5));
            break;
        default:
            // Reached in one of seven steps and true in one of forty of those, so the tree is
            // emptied about once in 280 steps; otherwise the step only sorts.
            if (random() % 40 == 0)
                tree.Items().Clear();
            break;
        }
        // Sorting after each single change means that a level the sort wrongly passes over shows
        // up at once, before another change can hide it.
        tree.Sort(true);
        ASSERT_TRUE(SortedEverywhere(tree)) << "after step " << step;
        ASSERT_TRUE(Consistent(tree)) << "after step " << step;
        largest = std::max(largest, tree.Items().Count());
    }
    // The peak is tested and not the final size, because a late Clear() may leave few items.
    EXPECT_GT(largest, 25);
}

// The view's items at every level in the model's order and expansion, each
// under the view item of its parent: a depth-first walk of the view meets
// exactly the model's items in the model's order.
::testing::AssertionResult ViewMirrors(TElTree& tree)
{
    const std::vector<TElTreeItem*> all = Expected(tree);
    size_t at = 0;
    // The iterator also enters collapsed items, so hidden branches are compared as well. The
    // position `at` moves along with it through the model's list.
    for (QTreeWidgetItemIterator it(&tree); *it; ++it, ++at) {
        TElTreeItem* item = tree.ItemOf(*it);
        // The bound is tested first; a view with more items than the model would otherwise read
        // past the end of the list.
        if (at >= all.size() || item != all[at])
            return ::testing::AssertionFailure() << "view item " << at << " out of order";
        // For a top-level view item parent() is null, and ItemOf() of that has to equal the
        // model's null Parent().
        if (tree.ItemOf((*it)->parent()) != item->Parent())
            return ::testing::AssertionFailure() << "view parent of " << item->Text();
        if ((*it)->isExpanded() != item->Expanded())
            return ::testing::AssertionFailure() << "view expansion of " << item->Text();
    }
    // A view that holds too few items ends the loop early without a mismatch, and only this
    // comparison finds it.
    if (at != all.size())
        return ::testing::AssertionFailure() << "view holds " << at << " of " << all.size();
    return ::testing::AssertionSuccess();
}

// Sorting lets the view's items follow the model's order in one step; over
// random trees with expanded items, a selection and sorts of the top level
// or of every level, the view stays the model's mirror and keeps the
// selected item.
TEST(TElTreeWalks, ViewFollowsEverySort)
{
    std::mt19937 random(11);
    TElTree tree;
    // Only the first two characters count, so "47#3" and "47#12" compare as equal. Such ties leave
    // their order to the sort, and the view has to take over whichever order the model ends up
    // with.
    tree.OnCompareItems = [](TElTree*, TElTreeItem* a, int32_t& r, TElTreeItem* b) {
        r = a->Text().compare(0, 2, b->Text(), 0, 2);
    };
    RandomSteps steps{tree, random};
    const auto any = [&] { return steps.any(); };
    for (int step = 0; step < 300; ++step) {
        switch (random() % 5) {
        case 0:
        case 1:
            // Numbers below 100 make equal beginnings likely; the other tests draw from 1000.
            steps.add(3, 100);
            break;
        case 2:
            if (TElTreeItem* item = any())
                random() % 2 ? item->Expand(false) : item->Collapse(false);
            break;
        case 3:
            // On an empty tree this passes null, so a step may also select nothing.
            tree.SetSelected(any());
            break;
        default: {
            // Read just before the sort, since earlier steps may have changed the selection; it
            // may be null, and then has to stay null.
            TElTreeItem* selected = tree.Selected();
            tree.Sort(random() % 3 != 0);
            EXPECT_EQ(tree.Selected(), selected) << "after step " << step;
            break;
        }
        }
        ASSERT_TRUE(ViewMirrors(tree)) << "after step " << step;
    }
}

// One change to a prepared tree and whether it must move the version on. Two suites share the
// type: in the first a and b are top-level items, in the second they are children of one parent.
struct RootsCase
{
    // Becomes part of the test's name, where GoogleTest takes only letters, digits and
    // underscores.
    const char* name;
    // A plain function pointer, so the lambdas in the tables cannot capture and must reach
    // everything through these three arguments.
    void (*change)(TElTree& tree, TElTreeItem* a, TElTreeItem* b);
    bool moves;
};

// GoogleTest finds this by its name and prints the case's name instead of its bytes.
void PrintTo(const RootsCase& c, std::ostream* os)
{
    *os << c.name;
}

class RootsVersion : public testing::TestWithParam<RootsCase>
{
};

TEST_P(RootsVersion, MovesOnWhenTheTopLevelLosesItemsOrOrder)
{
    TElTree tree;
    SortByText(tree);
    // "b" is added before "a", so that sorting and moving "a" to index 0 both really change the
    // order.
    TElTreeItem* b = tree.Items().AddChild(nullptr, "b");
    TElTreeItem* a = tree.Items().AddChild(nullptr, "a");
    tree.Items().AddChild(b, "child");
    // Taken after the setup, so that only the tested change can make a difference.
    const uint64_t before = tree.Items().RootsVersion();
    GetParam().change(tree, a, b);
    // Only a difference is asked for; by how much the version moves on is left open.
    EXPECT_EQ(tree.Items().RootsVersion() != before, GetParam().moves);
    EXPECT_TRUE(Consistent(tree));
}

// Appending leaves the positions of the present top-level items as they were, so the version
// stays; removing or reordering them moves it on. Changes below the top level do not count.
INSTANTIATE_TEST_SUITE_P(
    Changes, RootsVersion,
    testing::Values(
        RootsCase{"AppendRoot", [](TElTree& t, TElTreeItem*, TElTreeItem*) { t.Items().AddChild(nullptr, "c"); }, false},
        RootsCase{"AddChild", [](TElTree& t, TElTreeItem* a, TElTreeItem*) { t.Items().AddChild(a, "c"); }, false},
        RootsCase{"DeleteChild", [](TElTree&, TElTreeItem*, TElTreeItem* b) { b->Child(0)->Delete(); }, false},
        RootsCase{"DeleteRoot", [](TElTree&, TElTreeItem* a, TElTreeItem*) { a->Delete(); }, true},
        RootsCase{"MoveRoot", [](TElTree&, TElTreeItem* a, TElTreeItem*) { a->MoveToIns(nullptr, 0); }, true},
        RootsCase{"MoveUnder", [](TElTree&, TElTreeItem* a, TElTreeItem* b) { a->MoveToIns(b, 0); }, true},
        RootsCase{"SortRoots", [](TElTree& t, TElTreeItem*, TElTreeItem*) { t.Sort(false); }, true},
        RootsCase{"Clear", [](TElTree& t, TElTreeItem*, TElTreeItem*) { t.Items().Clear(); }, true}),
    [](const testing::TestParamInfo<RootsCase>& info) { return std::string(info.param.name); });

// An item's children version moves on as the top level's does, for its own
// children; a change elsewhere leaves it alone.
class ChildrenVersion : public testing::TestWithParam<RootsCase>
{
};

TEST_P(ChildrenVersion, MovesOnWhenTheChildrenLoseItemsOrOrder)
{
    TElTree tree;
    SortByText(tree);
    TElTreeItem* parent = tree.Items().AddChild(nullptr, "parent");
    // Supplies the child that the "MoveIn" case takes away. Its own version may therefore change
    // and is not compared.
    TElTreeItem* other = tree.Items().AddChild(nullptr, "other");
    TElTreeItem* b = tree.Items().AddChild(parent, "b");
    TElTreeItem* a = tree.Items().AddChild(parent, "a");
    tree.Items().AddChild(b, "grandchild");
    tree.Items().AddChild(other, "x");
    TElTreeItem* bystander = tree.Items().AddChild(nullptr, "bystander");
    tree.Items().AddChild(bystander, "y");
    // `parent` and `bystander` are asked again after the change, so no case in the table may
    // delete either of them.
    const uint64_t before = parent->ChildrenVersion();
    const uint64_t bystanderBefore = bystander->ChildrenVersion();
    GetParam().change(tree, a, b);
    EXPECT_EQ(parent->ChildrenVersion() != before, GetParam().moves);
    // Holds for the recursive sort too: the bystander has a single child, whose order cannot
    // change.
    EXPECT_EQ(bystander->ChildrenVersion(), bystanderBefore);
    EXPECT_TRUE(Consistent(tree));
}

INSTANTIATE_TEST_SUITE_P(
    Changes, ChildrenVersion,
    testing::Values(
        RootsCase{"AppendChild",
                  [](TElTree& t, TElTreeItem* a, TElTreeItem*) { t.Items().AddChild(a->Parent(), "c"); }, false},
        RootsCase{"AddGrandchild", [](TElTree& t, TElTreeItem* a, TElTreeItem*) { t.Items().AddChild(a, "c"); },
                  false},
        RootsCase{"DeleteGrandchild", [](TElTree&, TElTreeItem*, TElTreeItem* b) { b->Child(0)->Delete(); }, false},
        RootsCase{"DeleteLastChild", [](TElTree&, TElTreeItem* a, TElTreeItem*) { a->Delete(); }, true},
        RootsCase{"MoveWithin", [](TElTree&, TElTreeItem* a, TElTreeItem*) { a->MoveToIns(a->Parent(), 0); }, true},
        RootsCase{"MoveAway", [](TElTree&, TElTreeItem* a, TElTreeItem*) { a->MoveToIns(nullptr, 0); }, true},
        RootsCase{"MoveIn",
                  [](TElTree& t, TElTreeItem* a, TElTreeItem*) {
                      // The top level is parent, other, bystander in order of creation, so
                      // RootItem(1) is `other` and its child "x". It goes in at index 1, between
                      // "b" and "a".
                      t.Items().RootItem(1)->Child(0)->MoveToIns(a->Parent(), 1);
                  },
                  true},
        RootsCase{"SortChildren", [](TElTree& t, TElTreeItem*, TElTreeItem*) { t.Sort(true); }, true}),
    [](const testing::TestParamInfo<RootsCase>& info) { return std::string(info.param.name); });

} // namespace

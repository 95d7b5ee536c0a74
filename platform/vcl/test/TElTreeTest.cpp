#include "TElTree.h"

#include <gtest/gtest.h>

#include <QHeaderView>
#include <QImage>
#include <QTreeWidgetItem>
#include <QTreeWidgetItemIterator>

#include <random>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

// Captions of the children of parent (null: the top level), in order.
std::string Order(TElTree& tree, TElTreeItem* parent)
{
    std::string out;
    const int32_t n = parent ? parent->Count() : tree.Items().RootCount();
    for (int32_t i = 0; i < n; ++i) {
        TElTreeItem* item = parent ? parent->Child(i) : tree.Items().RootItem(i);
        out += item->Text();
    }
    return out;
}

// Captions of the Qt mirror, in the order the view shows them.
std::string QtOrder(TElTree& tree, TElTreeItem* parent)
{
    std::string out;
    if (!parent) {
        for (int i = 0; i < tree.topLevelItemCount(); ++i) {
            out += tree.topLevelItem(i)->text(0).toStdString();
        }
        return out;
    }
    QTreeWidgetItem* qtParent = nullptr;
    for (int i = 0; i < tree.topLevelItemCount() && !qtParent; ++i) {
        if (tree.ItemOf(tree.topLevelItem(i)) == parent) {
            qtParent = tree.topLevelItem(i);
        }
    }
    if (qtParent) {
        for (int i = 0; i < qtParent->childCount(); ++i) {
            out += qtParent->child(i)->text(0).toStdString();
        }
    }
    return out;
}

// Compares by the first character of the caption only, so "a1" and "a2"
// compare equal and must keep their order.
void CompareFirstChar(TElTree*, TElTreeItem* a, int32_t& result, TElTreeItem* b)
{
    result = static_cast<unsigned char>(a->Text()[0]) - static_cast<unsigned char>(b->Text()[0]);
}

} // namespace

TEST(TElTree, AddWalkAndPlace)
{
    TElTree tree;
    TElTreeItem* p = tree.Items().AddChild(nullptr, "P");
    TElTreeItem* s1 = tree.Items().AddChild(p, "S1");
    TElTreeItem* s2 = tree.Items().AddChild(p, "S2");
    TElTreeItem* x = tree.Items().AddChild(s1, "X");
    TElTreeItem* q = tree.Items().AddChild(nullptr, "Q");

    EXPECT_EQ(tree.Items().Count(), 5);
    std::string walk;
    for (TElTreeItem* i = tree.Items().GetFirstNode(); i; i = i->GetNext()) {
        walk += i->Text() + ",";
    }
    EXPECT_EQ(walk, "P,S1,X,S2,Q,");
    EXPECT_EQ(tree.Items().Item(3), s2);
    EXPECT_EQ(tree.Items().Item(5), nullptr);
    EXPECT_EQ(x->Parent(), s1);
    EXPECT_EQ(x->Level(), 2);
    EXPECT_EQ(s2->Index(), 1);
    EXPECT_EQ(s1->GetNextSibling(), s2);
    EXPECT_EQ(s2->GetPrevSibling(), s1);
    EXPECT_EQ(s1->GetPrevSibling(), nullptr);
    EXPECT_EQ(q->Index(), 1);
    EXPECT_TRUE(x->IsUnder(p));
    EXPECT_EQ(tree.topLevelItemCount(), 2);
}

TEST(TElTree, MoveToTopKeepsChildrenAndExpansion)
{
    TElTree tree;
    tree.Items().AddChild(nullptr, "A");
    TElTreeItem* b = tree.Items().AddChild(nullptr, "B");
    tree.Items().AddChild(b, "b1");
    b->Expand(false);
    b->MoveToIns(nullptr, 0);
    EXPECT_EQ(Order(tree, nullptr), "BA");
    EXPECT_EQ(QtOrder(tree, nullptr), "BA");
    EXPECT_EQ(b->Count(), 1);
    EXPECT_TRUE(b->Expanded());
    EXPECT_TRUE(tree.topLevelItem(0)->isExpanded());
    // An item cannot move under itself.
    b->MoveToIns(b->Child(0), 0);
    EXPECT_EQ(b->Parent(), nullptr);
}

TEST(TElTree, SortIsStableAndUsesTheHandlerNotTheText)
{
    TElTree tree;
    for (const char* caption : {"b2", "a1", "c1", "b1", "a2", "a0"}) {
        tree.Items().AddChild(nullptr, caption);
    }
    int begins = 0;
    int ends = 0;
    tree.OnSortBegin = [&](TElTree*) { ++begins; };
    tree.OnSortEnd = [&](TElTree*) { ++ends; };
    tree.OnCompareItems = CompareFirstChar;
    tree.Sort(false);
    // Items equal by the handler keep the order they had.
    EXPECT_EQ(Order(tree, nullptr), "a1a2a0b2b1c1");
    EXPECT_EQ(QtOrder(tree, nullptr), "a1a2a0b2b1c1");
    EXPECT_EQ(begins, 1);
    EXPECT_EQ(ends, 1);

    // A handler answering 0 for everything leaves the order alone.
    tree.OnCompareItems = [](TElTree*, TElTreeItem*, int32_t& r, TElTreeItem*) { r = 0; };
    tree.Sort(true);
    EXPECT_EQ(Order(tree, nullptr), "a1a2a0b2b1c1");
}

// Sort keys: a level where every item has a key is ordered by the keys
// (stably) without asking the compare handler; one item without a key
// leaves the whole level to the handler; a level of one item asks nothing.
struct KeyedSortCase
{
    const char* name;
    // Captions of the top level; each has one child "x" with one child "y".
    std::vector<std::string> roots;
    // Items whose caption starts with this character get no key.
    char keyless;
    std::string expected;
    bool handlerAsked;
};

class KeyedSort : public ::testing::TestWithParam<KeyedSortCase>
{
};

TEST_P(KeyedSort, OrderAndWhoDecides)
{
    const KeyedSortCase& c = GetParam();
    TElTree tree;
    for (const std::string& caption : c.roots) {
        TElTreeItem* root = tree.Items().AddChild(nullptr, caption);
        tree.Items().AddChild(tree.Items().AddChild(root, "x"), "y");
    }
    int compared = 0;
    std::vector<std::string> keyed;
    tree.OnCompareItems = [&](TElTree* sender, TElTreeItem* a, int32_t& r, TElTreeItem* b) {
        ++compared;
        CompareFirstChar(sender, a, r, b);
    };
    // The key is the first character: the order the handler gives.
    tree.OnSortKey = [&](TElTree*, TElTreeItem* item, std::string& key) {
        keyed.push_back(item->Text());
        if (item->Text()[0] == c.keyless) {
            return false;
        }
        key = item->Text().substr(0, 1);
        return true;
    };
    tree.Sort(true);
    EXPECT_EQ(Order(tree, nullptr), c.expected);
    EXPECT_EQ(QtOrder(tree, nullptr), c.expected);
    EXPECT_EQ(compared > 0, c.handlerAsked);
    // Only the top level has more than one item; its items are asked once
    // each at most (the first keyless one ends the asking).
    for (const std::string& caption : keyed) {
        EXPECT_NE(caption, "x");
        EXPECT_NE(caption, "y");
    }
    EXPECT_LE(keyed.size(), c.roots.size());
    for (int32_t i = 0; i < tree.Items().RootCount(); ++i) {
        TElTreeItem* root = tree.Items().RootItem(i);
        EXPECT_EQ(root->Index(), i);
        ASSERT_EQ(root->Count(), 1);
        EXPECT_EQ(root->Child(0)->Text(), "x");
        EXPECT_EQ(Order(tree, root), "x");
        EXPECT_EQ(QtOrder(tree, root), "x");
    }
}

INSTANTIATE_TEST_SUITE_P(
    TElTree, KeyedSort,
    ::testing::Values(KeyedSortCase{"AllKeyed", {"b2", "a1", "c1", "b1", "a2", "a0"}, '-', "a1a2a0b2b1c1", false},
                      KeyedSortCase{"OneKeyless", {"b2", "a1", "-1", "b1", "a2"}, '-', "-1a1a2b2b1", true},
                      KeyedSortCase{"HighBytesAfterAscii", {"\xC3\xA4z", "z1", "Zq", "z0"}, '-', "Zqz1z0\xC3\xA4z", false},
                      KeyedSortCase{"OneItem", {"a"}, '-', "a", false},
                      KeyedSortCase{"Empty", {}, '-', "", false}),
    [](const ::testing::TestParamInfo<KeyedSortCase>& info) { return std::string(info.param.name); });

// Reordering is no change of selection: the selected and current patient
// stay so, and nobody is told otherwise.
TEST(TElTree, SortAndMoveKeepTheSelection)
{
    TElTree tree;
    for (const char* caption : {"c", "b", "a"})
        tree.Items().AddChild(nullptr, caption);
    QTreeWidgetItem* qtB = nullptr;
    for (int i = 0; i < tree.topLevelItemCount(); ++i)
        if (tree.topLevelItem(i)->text(0) == "b")
            qtB = tree.topLevelItem(i);
    ASSERT_NE(qtB, nullptr);
    tree.setCurrentItem(qtB);
    int changes = 0;
    QObject::connect(&tree, &QTreeWidget::currentItemChanged, [&changes] { ++changes; });
    QObject::connect(&tree, &QTreeWidget::itemSelectionChanged, [&changes] { ++changes; });

    tree.OnCompareItems = [](TElTree*, TElTreeItem* x, int32_t& r, TElTreeItem* y) {
        r = x->Text().compare(y->Text());
    };
    tree.Sort(false);
    ASSERT_EQ(QtOrder(tree, nullptr), "abc");
    TElTreeItem* b = tree.ItemOf(tree.currentItem());
    ASSERT_NE(b, nullptr);
    EXPECT_EQ(b->Text(), "b");
    ASSERT_EQ(tree.selectedItems().size(), 1);
    EXPECT_EQ(tree.ItemOf(tree.selectedItems().front())->Text(), "b");

    b->MoveToIns(nullptr, 0);
    EXPECT_EQ(QtOrder(tree, nullptr), "bac");
    ASSERT_NE(tree.currentItem(), nullptr);
    EXPECT_EQ(tree.ItemOf(tree.currentItem())->Text(), "b");
    ASSERT_EQ(tree.selectedItems().size(), 1);
    EXPECT_EQ(tree.ItemOf(tree.selectedItems().front())->Text(), "b");
    EXPECT_EQ(changes, 0);
}

TEST(TElTree, RecursiveSortReachesChildren)
{
    TElTree tree;
    TElTreeItem* p = tree.Items().AddChild(nullptr, "P");
    tree.Items().AddChild(p, "z");
    tree.Items().AddChild(p, "y");
    tree.OnCompareItems = CompareFirstChar;
    tree.Sort(false);
    EXPECT_EQ(Order(tree, p), "zy");
    tree.Sort(true);
    EXPECT_EQ(Order(tree, p), "yz");
    EXPECT_EQ(QtOrder(tree, p), "yz");
}

// The view's item of a row, found through the view.
QTreeWidgetItem* QtItem(TElTree& tree, TElTreeItem* item)
{
    for (QTreeWidgetItemIterator it(&tree); *it; ++it) {
        if (tree.ItemOf(*it) == item) {
            return *it;
        }
    }
    return nullptr;
}

// A sort of every level reorders the view's items at every level and keeps
// what the view showed: the expansion of each item (also of an expanded
// item under a collapsed one), the selected and current item, no signals.
TEST(TElTree, RecursiveSortKeepsTheViewOfEveryLevel)
{
    TElTree tree;
    TElTreeItem* c = tree.Items().AddChild(nullptr, "c");
    TElTreeItem* a = tree.Items().AddChild(nullptr, "a");
    TElTreeItem* b = tree.Items().AddChild(nullptr, "b");
    TElTreeItem* a2 = tree.Items().AddChild(a, "2");
    TElTreeItem* a1 = tree.Items().AddChild(a, "1");
    tree.Items().AddChild(a2, "y");
    tree.Items().AddChild(a2, "x");
    TElTreeItem* c9 = tree.Items().AddChild(c, "9");
    tree.Items().AddChild(c9, "z");
    tree.Items().AddChild(b, "5");
    a->Expand(false);
    a2->Expand(false);
    c9->Expand(false); // under the collapsed c
    tree.SetSelected(a1);
    int changes = 0;
    QObject::connect(&tree, &QTreeWidget::currentItemChanged, [&changes] { ++changes; });
    QObject::connect(&tree, &QTreeWidget::itemSelectionChanged, [&changes] { ++changes; });

    tree.OnCompareItems = [](TElTree*, TElTreeItem* x, int32_t& r, TElTreeItem* y) {
        r = x->Text().compare(y->Text());
    };
    tree.Sort(true);
    EXPECT_EQ(QtOrder(tree, nullptr), "abc");
    EXPECT_EQ(QtOrder(tree, a), "12");
    EXPECT_EQ(Order(tree, a2), "xy");
    ASSERT_NE(QtItem(tree, a2), nullptr);
    ASSERT_EQ(QtItem(tree, a2)->childCount(), 2);
    EXPECT_EQ(QtItem(tree, a2)->child(0)->text(0), "x");
    EXPECT_EQ(a->Count(), 2);
    for (TElTreeItem* item = tree.Items().GetFirstNode(); item; item = item->GetNext()) {
        SCOPED_TRACE(item->Text());
        ASSERT_NE(QtItem(tree, item), nullptr);
        EXPECT_EQ(QtItem(tree, item)->isExpanded(), item->Expanded());
    }
    EXPECT_TRUE(QtItem(tree, a2)->isExpanded());
    EXPECT_TRUE(QtItem(tree, c9)->isExpanded());
    EXPECT_FALSE(QtItem(tree, c)->isExpanded());
    EXPECT_EQ(tree.Selected(), a1);
    EXPECT_EQ(tree.ItemFocused(), a1);
    EXPECT_EQ(changes, 0);

    // A handler that throws leaves every item in the view.
    tree.OnCompareItems = [](TElTree*, TElTreeItem*, int32_t&, TElTreeItem*) { throw std::runtime_error("compare"); };
    EXPECT_THROW(tree.Sort(true), std::runtime_error);
    EXPECT_EQ(QtOrder(tree, nullptr), "abc");
    EXPECT_EQ(QtOrder(tree, a), "12");
    EXPECT_TRUE(QtItem(tree, a2)->isExpanded());
}

TEST(TElTree, InconsistentHandlerNeverBreaksTheTree)
{
    TElTree tree;
    for (int i = 0; i < 200; ++i) {
        tree.Items().AddChild(nullptr, std::to_string(i));
    }
    std::mt19937 random(7);
    tree.OnCompareItems = [&](TElTree*, TElTreeItem*, int32_t& r, TElTreeItem*) {
        r = static_cast<int32_t>(random() % 3) - 1;
    };
    tree.Sort(true);
    EXPECT_EQ(tree.Items().RootCount(), 200);
    EXPECT_EQ(tree.topLevelItemCount(), 200);
}

TEST(TElTree, DeletionHandlerRunsChildrenFirstAndOnDestruction)
{
    std::vector<std::string> deleted;
    {
        TElTree tree;
        tree.OnItemDeletion = [&](TElTree*, TElTreeItem* item) { deleted.push_back(item->Text()); };
        TElTreeItem* p = tree.Items().AddChild(nullptr, "P");
        TElTreeItem* s = tree.Items().AddChild(p, "S");
        tree.Items().AddChild(s, "X");
        tree.Items().AddChild(nullptr, "Q");
        s->Delete();
        EXPECT_EQ(deleted, (std::vector<std::string>{"X", "S"}));
        EXPECT_EQ(p->Count(), 0);
        EXPECT_EQ(tree.Items().Count(), 2);
        deleted.clear();
    }
    // The tree's destruction deletes what is left, through the handler.
    EXPECT_EQ(deleted, (std::vector<std::string>{"Q", "P"}));
}

// Styles keep their place and picture while more are added, and go with
// their item (the sanitizer run checks the freeing).
TEST(TElTree, StylesStayPutWhileMoreAreAdded)
{
    TElTree tree;
    TElTreeItem* item = tree.Items().AddChild(nullptr, "I");
    std::vector<TElCellStyle*> styles;
    for (int i = 0; i < 4; ++i) {
        styles.push_back(item->AddStyle());
        styles.back()->Tag = i + 1;
        styles.back()->SetPicture(std::make_unique<QImage>(i + 1, 1, QImage::Format_ARGB32));
        ASSERT_EQ(item->StylesCount(), i + 1);
    }
    for (int i = 0; i < 4; ++i) {
        ASSERT_EQ(item->Styles(i), styles[static_cast<size_t>(i)]);
        EXPECT_EQ(item->Styles(i)->Tag, i + 1);
        EXPECT_EQ(item->Styles(i)->Picture()->width(), i + 1);
    }
    EXPECT_EQ(item->Styles(-1), nullptr);
    EXPECT_EQ(item->Styles(4), nullptr);
    // Moving the item moves nothing of its styles.
    tree.Items().AddChild(nullptr, "J");
    item->MoveToIns(nullptr, 1);
    EXPECT_EQ(item->Styles(0), styles[0]);
    EXPECT_EQ(item->Styles(3), styles[3]);
    EXPECT_EQ(tree.Items().RootItem(0)->StylesCount(), 0);
    EXPECT_EQ(tree.Items().RootItem(0)->Styles(0), nullptr);
    item->Delete();
    EXPECT_EQ(tree.Items().Count(), 1);
}

TEST(TElTree, StylesChecksHeightAndUpdateMode)
{
    TElTree tree;
    TElTreeItem* item = tree.Items().AddChild(nullptr, "I");
    TElCellStyle* style = item->AddStyle();
    EXPECT_EQ(item->StylesCount(), 1);
    EXPECT_EQ(item->Styles(0), style);
    EXPECT_EQ(item->Styles(1), nullptr);
    EXPECT_EQ(style->Picture(), nullptr);
    style->SetPicture(std::make_unique<QImage>());
    ASSERT_NE(style->Picture(), nullptr);

    item->SetShowCheckBox(true);
    item->SetChecked(true);
    EXPECT_EQ(tree.topLevelItem(0)->checkState(0), Qt::Checked);

    item->SetOwnerHeight(false);
    item->SetHeight(30);
    EXPECT_EQ(tree.topLevelItem(0)->sizeHint(0).height(), 30);

    tree.Items().BeginUpdate();
    tree.Items().BeginUpdate();
    tree.Items().EndUpdate();
    EXPECT_TRUE(tree.IsUpdating());
    tree.Items().EndUpdate();
    EXPECT_FALSE(tree.IsUpdating());
    tree.Items().EndUpdate(); // an extra end does not go below zero
    EXPECT_FALSE(tree.IsUpdating());

    tree.SetSelected(item);
    EXPECT_EQ(tree.Selected(), item);
}

// Captions set in turns (a patient's own, then the one its rows share) are
// shared, and every item keeps its own caption, in the model and in the
// view, whatever the sequence and however many distinct captions there are.
TEST(TElTree, CaptionsGivenInTurnsAreSharedAndStayRight)
{
    TElTree tree;
    const std::string blank(122, ' ');
    const std::vector<std::string> sequence = {"P1", blank, blank, "P2", blank, "P3", blank, "A", "B", "C",
                                               "D",  "E",   "A",   "F",  blank, "",  "",    blank, "P1"};
    std::vector<TElTreeItem*> items;
    for (const std::string& caption : sequence)
        items.push_back(tree.Items().AddChild(nullptr, caption));
    // One item's caption changed later changes no other.
    items[1]->SetText("changed");
    std::vector<std::string> expected = sequence;
    expected[1] = "changed";
    for (size_t i = 0; i < items.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(items[i]->Text(), expected[i]);
        EXPECT_EQ(tree.topLevelItem(static_cast<int>(i))->text(0).toStdString(), expected[i]);
    }
    // The rows' caption given between patients is one string.
    EXPECT_EQ(&items[2]->Text(), &items[4]->Text());
    EXPECT_EQ(&items[4]->Text(), &items[6]->Text());
    // An item without a caption answers the empty text.
    EXPECT_EQ(tree.Items().AddItem(nullptr)->Text(), "");
}

namespace {

// A row of a four-column tree: the caption and three column texts.
TElTreeItem* AddRow(TElTree& tree, const char* caption, const char* column1)
{
    TElTreeItem* row = tree.Items().AddItem(nullptr);
    row->SetText(caption);
    row->SetColumnText(0, column1);
    row->SetColumnText(1, "host");
    return row;
}

TEST(TElTreeSortMode, OnAddRowsSortIntoPlaceByTheSortColumnWithoutRegardToCase)
{
    TElTree tree;
    tree.SetHeaderSectionCount(3);
    tree.SetSortMode(TSortMode::smAddClick);
    AddRow(tree, "c", "1");
    AddRow(tree, "A", "3");
    AddRow(tree, "b", "2");
    AddRow(tree, "a", "4");
    // Equal texts (A, a) keep the order they came in.
    EXPECT_EQ("Aabc", Order(tree, nullptr));
    EXPECT_EQ("Aabc", QtOrder(tree, nullptr));

    // A click on the second section sorts by its texts, and later rows follow it.
    tree.header()->sectionClicked(1);
    EXPECT_EQ(1, tree.SortSection());
    EXPECT_EQ("cbAa", Order(tree, nullptr));
    AddRow(tree, "d", "0");
    EXPECT_EQ("dcbAa", Order(tree, nullptr));
    EXPECT_EQ("dcbAa", QtOrder(tree, nullptr));
}

TEST(TElTreeSortMode, TheCompareHandlerDecidesWhereThereIsOneAndNoneSortsWithoutAMode)
{
    TElTree tree;
    tree.SetSortMode(TSortMode::smAdd);
    // Reverse order of captions.
    tree.OnCompareItems = [](TElTree*, TElTreeItem* a, int32_t& result, TElTreeItem* b) {
        result = b->Text().compare(a->Text());
    };
    for (const char* caption : {"a", "c", "b"})
        AddRow(tree, caption, "x");
    EXPECT_EQ("cba", Order(tree, nullptr));
    // smAdd does not sort on a header click.
    tree.header()->sectionClicked(0);
    EXPECT_EQ("cba", Order(tree, nullptr));

    TElTree unsorted;
    for (const char* caption : {"b", "a"})
        AddRow(unsorted, caption, "x");
    unsorted.header()->sectionClicked(0);
    EXPECT_EQ("ba", Order(unsorted, nullptr));
}

TEST(TElTreeSortMode, DescendingTurnsEveryOrderRoundButEqualItemsKeepTheirs)
{
    // By the handler, on adding and by Sort.
    TElTree tree;
    tree.SetSortMode(TSortMode::smAdd);
    tree.SetSortDescending(true);
    tree.OnCompareItems = CompareFirstChar;
    for (const char* caption : {"b1", "a1", "c1", "b2", "a2"})
        AddRow(tree, caption, "x");
    EXPECT_EQ("c1b1b2a1a2", Order(tree, nullptr));
    EXPECT_EQ("c1b1b2a1a2", QtOrder(tree, nullptr));
    tree.SetSortDescending(false);
    tree.Sort(false);
    EXPECT_EQ("a1a2b1b2c1", Order(tree, nullptr));

    // By keys.
    TElTree keyed;
    keyed.SetSortDescending(true);
    keyed.OnCompareItems = CompareFirstChar;
    keyed.OnSortKey = [](TElTree*, TElTreeItem* item, std::string& key) {
        key = item->Text().substr(0, 1);
        return true;
    };
    for (const char* caption : {"b1", "a1", "b2", "c1"})
        AddRow(keyed, caption, "x");
    keyed.Sort(false);
    EXPECT_EQ("c1b1b2a1", Order(keyed, nullptr));

    // By the sort column's text.
    TElTree texts;
    texts.SetSortMode(TSortMode::smAdd);
    texts.SetSortDescending(true);
    for (const char* caption : {"b", "A", "c", "a"})
        AddRow(texts, caption, "x");
    EXPECT_EQ("cbAa", Order(texts, nullptr));
}

} // namespace

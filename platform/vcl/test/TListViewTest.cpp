#include "TListView.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace {

// A Data payload that counts its frees.
struct Payload
{
    int* frees;
    ~Payload() { ++*frees; }
};

} // namespace

TEST(TListView, DeletionHandlerFreesDataOnDeleteClearAndDestruction)
{
    int frees = 0;
    {
        TListView list;
        list.OnDeletion = [](TListView*, TListItem* item) { delete static_cast<Payload*>(item->Data); };
        for (int i = 0; i < 4; ++i) {
            list.Items().Add()->Data = new Payload{&frees};
        }
        EXPECT_TRUE(list.Items().Delete(1));
        EXPECT_EQ(frees, 1);
        EXPECT_FALSE(list.Items().Delete(7));
        list.Items().Item(0)->Delete();
        EXPECT_EQ(frees, 2);
        EXPECT_EQ(list.Items().Count(), 2);
    }
    EXPECT_EQ(frees, 4);
}

TEST(TListView, ItemsOutsideAListAndAssign)
{
    auto outside = std::make_unique<TListItem>();
    outside->Caption = "c";
    outside->SetSubItem(4, "/a/IM1");
    EXPECT_EQ(outside->SubItems.size(), 5u);
    EXPECT_EQ(outside->SubItem(4), "/a/IM1");
    EXPECT_EQ(outside->SubItem(9), "");
    EXPECT_EQ(outside->ListView(), nullptr);
    EXPECT_EQ(outside->Index(), -1);
    outside->Delete(); // nothing outside a list

    int data = 0;
    outside->Data = &data;
    TListItem copy;
    copy.Assign(*outside);
    EXPECT_EQ(copy.Caption, "c");
    EXPECT_EQ(copy.SubItem(4), "/a/IM1");
    EXPECT_EQ(copy.Data, nullptr); // owned data is never shared by a copy

    TListView list;
    TListItem* raw = outside.get();
    EXPECT_TRUE(list.Items().AddItem(std::move(outside)));
    EXPECT_EQ(raw->ListView(), &list);
    EXPECT_EQ(raw->Index(), 0);
}

TEST(TListView, CustomSortIsStable)
{
    TListView list;
    for (const char* caption : {"b1", "a1", "b2", "a2", "a3"}) {
        list.Items().Add()->Caption = caption;
    }
    ASSERT_TRUE(list.CustomSort([](TListItem* a, TListItem* b, intptr_t) { return a->Caption[0] - b->Caption[0]; }, 0));
    std::string order;
    for (int i = 0; i < list.Items().Count(); ++i) {
        order += list.Items()[i]->Caption;
    }
    EXPECT_EQ(order, "a1a2a3b1b2");
    EXPECT_FALSE(list.CustomSort(TLVCompare(), 0));
}

// An order found elsewhere is taken only as a permutation of the items;
// moving the items hands them over, Data and all, without a deletion.
TEST(TListView, ApplyOrderAndMoveItemsTo)
{
    TListView list;
    for (const char* caption : {"a", "b", "c"})
        list.Items().Add()->Caption = caption;
    const auto captions = [](const TListView& l) {
        std::string text;
        for (int32_t i = 0; i < l.Items().Count(); ++i)
            text += l.Items().Item(i)->Caption;
        return text;
    };
    EXPECT_FALSE(list.ApplyOrder({0, 1}));
    EXPECT_FALSE(list.ApplyOrder({0, 0, 1}));
    EXPECT_FALSE(list.ApplyOrder({0, 1, 3}));
    EXPECT_EQ(captions(list), "abc");
    EXPECT_TRUE(list.ApplyOrder({2, 0, 1}));
    EXPECT_EQ(captions(list), "cab");

    int data = 7;
    list.Items().Item(0)->Data = &data;
    int deleted = 0;
    list.OnDeletion = [&deleted](TListView*, TListItem*) { ++deleted; };
    TListView to;
    to.Items().Add()->Caption = "x";
    list.MoveItemsTo(to);
    EXPECT_EQ(deleted, 0);
    EXPECT_EQ(list.Items().Count(), 0);
    EXPECT_EQ(captions(to), "xcab");
    EXPECT_EQ(to.Items().Item(1)->Data, &data);
    EXPECT_EQ(to.Items().Item(1)->ListView(), &to);
    EXPECT_EQ(to.Items().IndexOf(to.Items().Item(3)), 3);
}

// A move of a million rows lets its caller in after each item (the windows
// answer), and the lists it sees then are whole: the source empty, the
// target with every item in order; each item names its new list at the end.
TEST(TListView, MoveItemsToLetsTheCallerInWithTheListsWhole)
{
    for (const int32_t before : {0, 2}) {
        TListView list;
        for (int32_t i = 0; i < 100; ++i)
            list.Items().Add()->Tag = i;
        TListView to;
        for (int32_t i = 0; i < before; ++i)
            to.Items().Add()->Tag = -1;
        int32_t calls = 0;
        bool whole = true;
        list.MoveItemsTo(to, [&] {
            ++calls;
            whole = whole && list.Items().Count() == 0 && to.Items().Count() == before + 100 &&
                    to.Items().Item(before + 99)->Tag == 99;
        });
        EXPECT_EQ(calls, 100) << before;
        EXPECT_TRUE(whole) << before;
        for (int32_t i = 0; i < to.Items().Count(); ++i) {
            EXPECT_EQ(to.Items().Item(i)->Tag, i < before ? -1 : i - before);
            EXPECT_EQ(to.Items().Item(i)->ListView(), &to);
        }
    }
}

/*
 * Keeps the rows of a list as owned items, each with a pointer back to its list. Insert and
 * AddItem set that pointer. Delete calls the list's OnDeletion while the item is still whole and
 * frees it afterwards; Clear and the list's destructor go through Delete for each item. Sorting
 * and moving pass on only the owning pointers, so an item keeps its address and no deletion
 * handler runs.
 */
#include "TListView.h"

#include "StableSort.h"

#include <algorithm>
#include <iterator>

TQVString TListItem::SubItem(size_t i) const
{
    return i < SubItems.size() ? SubItems[i] : TQVString();
}

void TListItem::SetSubItem(size_t i, const TQVString& text)
{
    // With two texts present, setting sub-item 4 grows the list to five and leaves 2 and 3 empty.
    if (SubItems.size() <= i) {
        SubItems.resize(i + 1);
    }
    SubItems[i] = text;
}

void TListItem::Assign(const TListItem& other)
{
    if (&other == this) {
        return;
    }
    Caption = other.Caption;
    SubItems = other.SubItems;
    ImageIndex = other.ImageIndex;
    Checked = other.Checked;
    Selected = other.Selected;
    Tag = other.Tag;
}

int32_t TListItem::Index() const
{
    return m_list ? m_list->Items().IndexOf(this) : -1;
}

void TListItem::Delete()
{
    if (m_list) {
        // Frees this very object, so neither this method nor its caller may touch the item
        // afterwards.
        m_list->Items().Delete(Index());
    }
}

TListItems::~TListItems() = default;

TListItem* TListItems::Item(int32_t i) const
{
    if (i < 0 || i >= Count()) {
        return nullptr;
    }
    return m_items[static_cast<size_t>(i)].get();
}

TListItem* TListItems::Add()
{
    return Insert(Count());
}

TListItem* TListItems::Insert(int32_t i)
{
    i = std::clamp(i, 0, Count());
    auto item = std::make_unique<TListItem>();
    item->m_list = &m_owner;
    // Taken before the move below, which leaves item empty.
    TListItem* raw = item.get();
    m_items.insert(m_items.begin() + i, std::move(item));
    return raw;
}

bool TListItems::AddItem(std::unique_ptr<TListItem> item)
{
    if (!item || item->m_list) {
        return false;
    }
    item->m_list = &m_owner;
    m_items.push_back(std::move(item));
    return true;
}

bool TListItems::Delete(int32_t i)
{
    if (i < 0 || i >= Count()) {
        return false;
    }
    // The handler sees the item still in the list; it is taken out after.
    TListItem* item = m_items[static_cast<size_t>(i)].get();
    m_owner.notifyDeletion(item);
    // The handler may have changed the list; find the item again, where it
    // was first: emptying a list of many thousand items from its end would
    // otherwise search the whole list for each of them.
    const int32_t at = i < Count() && m_items[static_cast<size_t>(i)].get() == item ? i : IndexOf(item);
    // IndexOf gives -1 when the handler has moved the item to another list; that list owns it now,
    // so nothing is erased here.
    if (at >= 0) {
        m_items.erase(m_items.begin() + at);
    }
    return true;
}

void TListItems::Clear()
{
    // Taking the last item each time spares the vector from shifting the others. Asking for the
    // count anew on each round allows for a handler that changes the list.
    while (!m_items.empty()) {
        Delete(Count() - 1);
    }
}

int32_t TListItems::IndexOf(const TListItem* item) const
{
    for (size_t i = 0; i < m_items.size(); ++i) {
        if (m_items[i].get() == item) {
            return static_cast<int32_t>(i);
        }
    }
    return -1;
}

TListView::TListView() : m_items(*this) {}

TListView::~TListView()
{
    // Must run here, while OnDeletion still exists. The destructor of m_items alone would free the
    // items without calling the handler.
    m_items.Clear();
}

void TListView::notifyDeletion(TListItem* item)
{
    if (OnDeletion) {
        OnDeletion(this, item);
    }
}

bool TListView::CustomSort(const TLVCompare& compare, intptr_t param)
{
    if (!compare) {
        return false;
    }
    std::vector<TListItem*> order;
    order.reserve(m_items.m_items.size());
    for (const auto& item : m_items.m_items) {
        order.push_back(item.get());
    }
    // Sorts plain pointers while the list still owns the items, so a compare that throws leaves
    // the list as it was.
    vcl::StableSortByCompare<TListItem*>(order, [&](TListItem* const& a, TListItem* const& b) {
        return compare(a, b, param);
    });
    // Release and re-own in the new order (the callback cannot change the
    // set of items, only read them).
    for (auto& item : m_items.m_items) {
        (void)item.release();
    }
    // The slots are empty after the release, so reset frees nothing and gives each item exactly
    // one owner again.
    for (size_t i = 0; i < order.size(); ++i) {
        m_items.m_items[i].reset(order[i]);
    }
    return true;
}

bool TListView::ApplyOrder(const std::vector<size_t>& order)
{
    auto& items = m_items.m_items;
    if (order.size() != items.size()) {
        return false;
    }
    // Equal length, positions in range and no position twice together make a permutation. For
    // three items {2, 0, 1} puts the last one first, while {0, 0, 1} is refused at its second 0.
    // All of it is checked before the first move, since a repeated position would fetch an already
    // emptied pointer.
    std::vector<bool> seen(order.size(), false);
    for (const size_t from : order) {
        if (from >= order.size() || seen[from]) {
            return false;
        }
        seen[from] = true;
    }
    std::vector<std::unique_ptr<TListItem>> sorted;
    sorted.reserve(items.size());
    for (const size_t from : order) {
        sorted.push_back(std::move(items[from]));
    }
    items = std::move(sorted);
    return true;
}

void TListView::MoveItemsTo(TListView& to)
{
    MoveItemsTo(to, {});
}

void TListView::MoveItemsTo(TListView& to, const std::function<void()>& between)
{
    if (&to == this) {
        return;
    }
    auto& items = m_items.m_items;
    auto& target = to.m_items.m_items;
    const size_t first = target.size();
    // The owners move first, without touching the items: a million items
    // spread over the heap are what takes long.
    if (first == 0) {
        target.swap(items);
    } else {
        target.reserve(first + items.size());
        std::move(items.begin(), items.end(), std::back_inserter(target));
    }
    // After the move branch the vector still holds its emptied pointers, which would count as
    // rows.
    items.clear();
    // Starts at the first item taken over; those before it already name this target as their list.
    for (size_t i = first; i < target.size(); ++i) {
        target[i]->m_list = &to;
        if (between) {
            between();
        }
    }
}

#pragma once
// The list-view rows of the class library: an item with a caption, its
// sub-items (column texts from column 1 on) and a Data pointer, the item
// collection of a list, and the list with its deletion handler and custom
// sort. The lists the program keeps are hidden work lists, so the list is a
// plain object, not a widget.
//
// Ownership: a list owns its items. Whatever an item's Data points to
// belongs to the code that put it there; the lists of the program free it in
// their OnDeletion handler, which runs for every item the list deletes
// (Delete, Clear, the list's destruction). An item may also exist outside any
// list (made with `new TListItem`); then its owner frees Data and the item.

#include "TQVString.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

class TListView;
class TListItems;

class TListItem
{
public:
    // An item outside any list.
    TListItem() = default;
    ~TListItem() = default;
    TListItem(const TListItem&) = delete;
    TListItem& operator=(const TListItem&) = delete;

    TQVString Caption;
    // Column texts from column 1 on; sub-item i is column i + 1.
    std::vector<TQVString> SubItems;
    // Not owned by the item (see the file comment).
    void* Data = nullptr;
    int32_t ImageIndex = -1;
    bool Checked = false;
    bool Selected = false;
    intptr_t Tag = 0;

    // Sub-item i, or the empty text when the item has fewer.
    TQVString SubItem(size_t i) const;
    // Sets sub-item i, adding empty ones before it when needed.
    void SetSubItem(size_t i, const TQVString& text);

    // Copies caption, sub-items, image index, check and selection state and
    // tag from `other`. Data is not copied: it is owned, so a copy must get
    // its own (the callers set a copy of the dataset).
    void Assign(const TListItem& other);

    // The list the item belongs to, or null outside a list.
    TListView* ListView() const { return m_list; }
    // Position in its list, -1 outside a list.
    int32_t Index() const;
    // Deletes the item from its list (the deletion handler runs). Does
    // nothing for an item outside a list, which its owner deletes.
    void Delete();

private:
    friend class TListItems;
    friend class TListView;
    TListView* m_list = nullptr;
};

// The items of one list, in list order.
class TListItems
{
public:
    explicit TListItems(TListView& owner) : m_owner(owner) {}
    ~TListItems();
    TListItems(const TListItems&) = delete;
    TListItems& operator=(const TListItems&) = delete;

    int32_t Count() const { return static_cast<int32_t>(m_items.size()); }
    // Item i, or null when i is out of range.
    TListItem* Item(int32_t i) const;
    TListItem* operator[](int32_t i) const { return Item(i); }
    // A new empty item at the end.
    TListItem* Add();
    // A new empty item at position i (clamped to 0..Count).
    TListItem* Insert(int32_t i);
    // Takes over an item made outside a list and puts it at the end; false
    // (and nothing done) for null or an item that already is in a list.
    bool AddItem(std::unique_ptr<TListItem> item);
    // Deletes item i (the deletion handler runs first); false when out of range.
    bool Delete(int32_t i);
    // Deletes every item, from the last to the first.
    void Clear();
    int32_t IndexOf(const TListItem* item) const;
    void BeginUpdate() { ++m_updateCount; }
    void EndUpdate()
    {
        if (m_updateCount > 0) {
            --m_updateCount;
        }
    }
    int32_t UpdateCount() const { return m_updateCount; }

private:
    friend class TListView;
    TListView& m_owner;
    std::vector<std::unique_ptr<TListItem>> m_items;
    int32_t m_updateCount = 0;
};

// The sort callback of CustomSort: negative puts a before b.
using TLVCompare = std::function<int(TListItem* a, TListItem* b, intptr_t param)>;

class TListView
{
public:
    TListView();
    // Deletes every item; the deletion handler runs for each.
    ~TListView();
    TListView(const TListView&) = delete;
    TListView& operator=(const TListView&) = delete;

    TListItems& Items() { return m_items; }
    const TListItems& Items() const { return m_items; }

    // Runs for each item the list deletes, before it is freed; the place
    // where the owner of Data frees it.
    std::function<void(TListView* sender, TListItem* item)> OnDeletion;

    // Sorts the items by the callback; stable, so items that compare 0 keep
    // their order. False without a callback.
    bool CustomSort(const TLVCompare& compare, intptr_t param);
    // Puts the items in the order given by their present positions (each
    // position once): a sort made elsewhere, on keys taken from the items,
    // applied in one pass. False, and nothing changed, for anything but a
    // permutation of 0..Count-1.
    bool ApplyOrder(const std::vector<size_t>& order);
    // Moves every item to the end of `to`, in order, Data and all: no
    // deletion handler runs, `to`'s handler is theirs from now on.
    void MoveItemsTo(TListView& to);
    // The same for a list of a million rows, whose items take a second and
    // more to be handed over one by one: `between` runs after each item, so
    // the caller can let the windows answer. The lists are whole before it
    // first runs (this one empty, `to` with every item in order); only the
    // items' own ListView() still names this list until they are reached,
    // so nothing `between` runs may reach `to`'s items meanwhile.
    void MoveItemsTo(TListView& to, const std::function<void()>& between);

    intptr_t Tag = 0;

private:
    friend class TListItems;
    void notifyDeletion(TListItem* item);
    TListItems m_items;
};

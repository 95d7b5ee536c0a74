#pragma once
// The study tree control: items with a data pointer, a caption and column
// texts, a hint, check boxes, cell styles carrying a picture, an own row
// height, expansion, parent/index/move, walks in tree order, counted update
// mode, a recursive sort through the compare handler and a drag-start event.
// A Qt tree widget shows the items; the item model (order, parents, data)
// lives here.
//
// Sorting never uses Qt's sort by column text: Sort asks OnCompareItems for
// pairs of siblings and sorts stably, so an answer of 0 keeps the tree's
// order, and an inconsistent handler can give an odd order but never a
// crash. Where OnSortKey gives every item of a level a key, the keys order
// that level instead (each item is read once).
//
// Rows are painted into one picture per row: the background (plain or a
// horizontal gradient over the tree's width), the selection colour from the
// start of the text cell, the plus or minus picture of an item with children
// and the caption; then OnItemPostDraw draws on that picture (it can read
// what lies below, for blending), and the picture is copied to the view.
//
// Ownership: the tree owns its items. Whatever an item's Data points to
// belongs to the code that put it there; the trees of the program free it in
// OnItemDeletion, which runs for every item the tree deletes (children
// before their parent), also when the tree itself is destroyed.

#include "DeferredPicture.h"
#include "InProgramDrag.h"
#include "TElTreeBlocks.h"
#include "TQVString.h"

#include <QColor>
#include <QFont>
#include <QImage>
#include <QTreeWidget>

#include <array>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

class QTreeWidgetItem;
class TImageList;
class TElTreeItem;

// The children of an item, or the top level of a tree, in their order.
using TElTreeItemList =
    std::vector<std::unique_ptr<TElTreeItem>, TElTreeBlockAllocator<std::unique_ptr<TElTreeItem>>>;

class TElTree;
class TElTreeItems;

// When a tree sorts by itself (its sort modes): never, when a row gets
// the text of the sort column (as it does right after it was added), when a
// header section is clicked (that section becomes the sort column), or both.
enum class TSortMode
{
    smNone,
    smAdd,
    smClick,
    smAddClick
};

// One cell style of an item: the picture the row drawing shows.
class TElCellStyle
{
public:
    TElCellStyle();
    ~TElCellStyle();
    TElCellStyle(const TElCellStyle&) = delete;
    TElCellStyle& operator=(const TElCellStyle&) = delete;

    // The picture; null until one is set.
    QImage* Picture() const { return m_picture.get(); }
    void SetPicture(std::unique_ptr<QImage> picture);
    intptr_t Tag = 0;

private:
    std::unique_ptr<QImage> m_picture;
};

class TElTreeItem
{
public:
    ~TElTreeItem();
    TElTreeItem(const TElTreeItem&) = delete;
    TElTreeItem& operator=(const TElTreeItem&) = delete;
    // Items (and their Qt items) come from blocks the trees keep for them:
    // a tree emptied and filled again at archive size takes its rows from
    // one place in memory, instead of from the heap's many small pieces
    // of the rows it freed, far apart and long out of the caches.
    static void* operator new(std::size_t size);
    static void operator delete(void* item, std::size_t size);

    // Caption (column 0). The reference stays valid until the caption is
    // set again or the item goes (sorting compares captions without copies).
    const TQVString& Text() const { return m_text ? *m_text : NoText(); }
    void SetText(const TQVString& text);
    // Texts of the further columns; column i + 1 is ColumnText[i].
    TQVString ColumnText(size_t i) const;
    void SetColumnText(size_t i, const TQVString& text);
    TQVString Hint() const { return m_hint; }
    void SetHint(const TQVString& hint);
    // The hint shown over column i + 1 (the caption's is Hint).
    TQVString ColumnHint(size_t i) const;
    void SetColumnHint(size_t i, const TQVString& hint);

    // Not owned by the item (see the file comment).
    void* Data = nullptr;
    intptr_t Tag = 0;
    int32_t ImageIndex = -1;

    // Check box.
    bool ShowCheckBox() const { return m_showCheckBox; }
    void SetShowCheckBox(bool show);
    bool Checked() const { return m_checked; }
    void SetChecked(bool checked);

    // Row height: the tree's own (OwnerHeight on) or the item's Height.
    bool OwnerHeight() const { return m_ownerHeight; }
    void SetOwnerHeight(bool owner);
    int32_t Height() const { return m_height; }
    void SetHeight(int32_t height);

    // Cell styles; the item owns them.
    TElCellStyle* AddStyle();
    int32_t StylesCount() const { return (m_firstStyle ? 1 : 0) + static_cast<int32_t>(m_moreStyles.size()); }
    TElCellStyle* Styles(int32_t i) const;

    // Place in the tree.
    TElTree* Tree() const { return m_tree; }
    TElTreeItem* Parent() const { return m_parent; }
    // Index among its siblings (kept with the item: constant time).
    int32_t Index() const;
    // 0 for a top-level item.
    int32_t Level() const;
    int32_t Count() const { return static_cast<int32_t>(m_children.size()); }
    bool HasChildren() const { return !m_children.empty(); }
    // Child i, or null when out of range.
    TElTreeItem* Child(int32_t i) const;
    TElTreeItem* GetFirstChild() const { return Child(0); }
    TElTreeItem* GetLastChild() const { return Child(Count() - 1); }
    TElTreeItem* GetNextSibling() const;
    TElTreeItem* GetPrevSibling() const;
    // The next item in tree order (depth first), or null after the last.
    TElTreeItem* GetNext() const;
    // Whether `item` lies below this one.
    bool IsUnder(const TElTreeItem* item) const;
    // Changes whenever the children lose one or change their order
    // (deletion, moves away or in, sorting), not when one is appended; a
    // lookup kept beside the children (ChildrenIndex) is built again when it
    // moves on and takes in appended children as it finds them.
    uint64_t ChildrenVersion() const { return m_childrenVersion; }
    // Such a lookup, made and read by whoever needs one (the study trees'
    // series of a study); it goes with the item.
    std::shared_ptr<void> ChildrenIndex;

    // The row's caption and column texts in italics; off by default.
    bool Italic() const { return m_italic; }
    void SetItalic(bool italic);

    bool Expanded() const { return m_expanded; }
    void Expand(bool recursive);
    void Collapse(bool recursive);

    // Moves the item (with its children) under newParent (null: top level)
    // at position index among the new siblings (clamped). Nothing when
    // newParent is the item itself or lies below it.
    void MoveToIns(TElTreeItem* newParent, int32_t index);
    // Asks the tree to repaint the row.
    void RedrawItem(bool wholeLine);
    // Deletes the item and its children from the tree.
    void Delete();

private:
    friend class TElTreeItems;
    friend class TElTree;
    TElTreeItem(TElTree* tree, TElTreeItem* parent);
    static const TQVString& NoText();
    TElTreeItemList& siblings() const;
    // Positions from `from` on, after the list changed there.
    static void renumber(TElTreeItemList& list, size_t from);
    void applyHeight();
    void applyCheck();
    void applyExpanded();

    TElTree* m_tree;
    TElTreeItem* m_parent;
    // Position among the siblings, renumbered whenever the list changes.
    int32_t m_index = 0;
    // How many of the children have children themselves: a recursive sort
    // passes the children of a level where none has (the series of a
    // study) without visiting them.
    int32_t m_branchChildren = 0;
    uint64_t m_childrenVersion = 0;
    QTreeWidgetItem* m_qt = nullptr;
    TElTreeItemList m_children;
    // The first style lives in the item (a row mostly has one, and an
    // archive-size tree feels two allocations per row); the picture stays
    // where it is while more styles are added.
    std::optional<TElCellStyle> m_firstStyle;
    std::vector<std::unique_ptr<TElCellStyle>> m_moreStyles;
    // Shared by the rows given the same caption one after the other.
    std::shared_ptr<const TQVString> m_text;
    std::vector<TQVString> m_columns;
    TQVString m_hint;
    bool m_showCheckBox = false;
    bool m_checked = false;
    bool m_ownerHeight = true;
    int32_t m_height = 0;
    bool m_expanded = false;
    bool m_italic = false;
};

// The items of one tree.
class TElTreeItems
{
public:
    explicit TElTreeItems(TElTree& tree) : m_tree(tree) {}
    ~TElTreeItems();
    TElTreeItems(const TElTreeItems&) = delete;
    TElTreeItems& operator=(const TElTreeItems&) = delete;

    // A new item at the end of parent's children (null: the top level).
    TElTreeItem* AddItem(TElTreeItem* parent);
    // The same with a caption.
    TElTreeItem* AddChild(TElTreeItem* parent, const TQVString& caption);
    // Number of all items (kept, no walk).
    int32_t Count() const { return m_count; }
    // Item i in tree order, or null. Asking for rising i steps on from the
    // item found last, so a loop over all items is linear.
    TElTreeItem* Item(int32_t i) const;
    int32_t RootCount() const { return static_cast<int32_t>(m_roots.size()); }
    TElTreeItem* RootItem(int32_t i) const;
    TElTreeItem* GetFirstNode() const { return RootItem(0); }
    // Deletes the item with its children (deletion handler for each,
    // children first); nothing for null or an item of another tree.
    void DeleteItem(TElTreeItem* item);
    // Deletes every item.
    void Clear();

    // Counted update mode: the tree does not repaint while it is on, and
    // the view learns of changed captions, heights and hints when it ends.
    void BeginUpdate();
    void EndUpdate();
    bool IsUpdating() const { return m_updateCount > 0; }

    // Changes whenever the top level loses items or changes its order
    // (deletion, moves, sorting, Clear), not when items are appended to it;
    // lookups kept beside the tree rebuild when it moves on.
    uint64_t RootsVersion() const { return m_rootsVersion; }
    // Raised by every Clear: a walk over copies of the tree's rows that lets
    // messages run in between learns that the tree was emptied meanwhile.
    uint64_t ClearGeneration() const { return m_clearGeneration; }

private:
    friend class TElTreeItem;
    friend class TElTree;
    void changed(bool roots);
    // The same for a change among parent's children (null: the top level)
    // that is more than an append.
    void reordered(TElTreeItem* parent);
    // The count of children with children of parent (null: the top level).
    int32_t& branchCount(TElTreeItem* parent) { return parent ? parent->m_branchChildren : m_branchRoots; }
    // Keep those counts after the item joined its parent's children, and
    // after an item (with children when `branch`) left parent's children.
    void joined(TElTreeItem* item);
    void left(TElTreeItem* parent, bool branch);

    TElTree& m_tree;
    TElTreeItemList m_roots;
    int32_t m_updateCount = 0;
    int32_t m_branchRoots = 0;
    int32_t m_count = 0;
    uint64_t m_version = 0;
    uint64_t m_rootsVersion = 0;
    uint64_t m_clearGeneration = 0;
    // The item found last by Item() and the structure it was found in.
    mutable int32_t m_lastIndex = -1;
    mutable TElTreeItem* m_lastItem = nullptr;
    mutable uint64_t m_lastVersion = 0;
};

// The picture one row is painted into, handed to OnItemPostDraw with the
// colour and font the tree drew the caption in.
struct TElRowCanvas
{
    QImage Image;
    QColor TextColor;
    QFont Font;
    // Painted only to learn WidthNeeded: an owner's drawing leaves out what
    // costs more than drawing (asking for pictures).
    bool Measuring = false;
    // The tree's width at which every text of the row shows whole: the
    // caption's, raised by an owner's drawing for the texts and marks it
    // lays out from the tree's right edge.
    int32_t WidthNeeded = 0;
};

class TElTree : public QTreeWidget, public IDragTarget
{
public:
    explicit TElTree(QWidget* parent = nullptr);
    // Deletes every item (the deletion handler runs for each) before the
    // widget goes.
    ~TElTree() override;

    TElTreeItems& Items() { return m_items; }
    const TElTreeItems& Items() const { return m_items; }
    bool IsUpdating() const { return m_items.IsUpdating(); }

    // The compare handler: result negative puts item1 before item2, positive
    // after it, 0 keeps their order.
    std::function<void(TElTree* sender, TElTreeItem* item1, int32_t& result, TElTreeItem* item2)> OnCompareItems;
    // Optional keys for sorting: asked once per item of a level before the
    // level is sorted. When it answers true for every item of the level, the
    // level is sorted by the keys (byte order, stable) and OnCompareItems is
    // not asked there; one false answer leaves the level to OnCompareItems.
    // The keys must give the order the compare handler gives. A sort then
    // reads each item once instead of in every comparison, which is what an
    // archive-size level, far larger than the caches, pays for.
    std::function<bool(TElTree* sender, TElTreeItem* item, std::string& key)> OnSortKey;
    // Runs for every item the tree deletes, before it is freed.
    std::function<void(TElTree* sender, TElTreeItem* item)> OnItemDeletion;
    // The user changed an item's check mark (a click on its box); marks set
    // with SetChecked never run it.
    std::function<void(TElTree* sender, TElTreeItem* item)> OnItemChecked;
    std::function<void(TElTree* sender)> OnSortBegin;
    std::function<void(TElTree* sender)> OnSortEnd;
    // After the tree painted a row: the row's picture (the tree's width by
    // the row's height), the item's rectangle in it (left: the start of the
    // text cell, top 0, right the tree's width, the height of the row).
    std::function<void(TElTree* sender, TElRowCanvas& canvas, const QRect& rect, TElTreeItem* item)> OnItemPostDraw;
    // A mouse button pressed on the rows (position in the rows' area).
    std::function<void(TElTree* sender, Qt::MouseButton button, Qt::KeyboardModifiers shift, int32_t x, int32_t y)>
        OnMouseDown;
    std::function<void(TElTree* sender)> OnDblClick;
    std::function<void(TElTree* sender)> OnResize;
    // The start of a drag out of the tree: the left button was pressed on
    // an item and the mouse, the button still held, has moved at least the
    // platform's drag distance from the press, across or down. Once per
    // press; the moves of the press select nothing (the press selected the
    // item). The handler carries the drag itself.
    std::function<void(TElTree* sender)> OnOleDragStart;

    // The in-program drag (InProgramDrag.h). With DragAllowed, the start of
    // a drag (as for OnOleDragStart) asks OnCanDrag about the pressed item,
    // runs OnStartDrag and drags the tree itself as the source; the release
    // then drops it on the accepting control under the pointer instead of
    // running OnMouseUp. Positions are in the rows' area.
    bool DragAllowed = false;
    std::function<void(TElTree* sender, TElTreeItem* item, bool& canDrag)> OnCanDrag;
    std::function<void(TElTree* sender)> OnStartDrag;
    // As a target: whether the tree takes the source (false without a
    // handler), and the drop.
    std::function<void(TElTree* sender, QObject* source, int32_t x, int32_t y, bool& accept)> OnDragOver;
    std::function<void(TElTree* sender, QObject* source, int32_t x, int32_t y)> OnDragDrop;
    // A mouse button released on the rows (not at the end of a drag).
    std::function<void(TElTree* sender, Qt::MouseButton button, Qt::KeyboardModifiers shift, int32_t x, int32_t y)>
        OnMouseUp;
    // The context menu asked for at (x, y) in the rows' area; a handler that
    // sets handled keeps Qt's own handling away.
    std::function<void(TElTree* sender, QPoint position, bool& handled)> OnContextPopup;

    QWidget* DragClient() override;
    bool DragOver(QObject* source, int32_t x, int32_t y) override;
    void DragDrop(QObject* source, int32_t x, int32_t y) override;

    // Row painting.
    QColor BkColor{Qt::white};
    bool GradientBackground = false;
    QColor GradientStartColor{Qt::white};
    QColor GradientEndColor{Qt::white};
    QColor TextColor{Qt::black};
    QColor FocusedSelectColor{Qt::black};
    QColor FocusedSelectTextColor{Qt::white};
    QColor HideSelectColor{Qt::gray};
    QColor HideSelectTextColor{Qt::white};
    // A picture at the top-left corner of the rows' area under the rows (it
    // replaces colour and gradient where it reaches; not tiled), drawn when
    // the rows are first painted where its maker defers it.
    DeferredPicture BackgroundPicture;
    // The look the skin gives: header, lines, scroll bars and the drag marks.
    QColor HeaderColor{Qt::lightGray};
    QColor HeaderFontColor{Qt::black};
    QColor LinesColor{Qt::gray};
    QColor ScrollBarColor{Qt::lightGray};
    QColor ScrollBarArrowColor{Qt::black};
    QColor DragAcceptColor{Qt::green};
    QColor DragDenyColor{Qt::red};
    QColor LineHintColor{Qt::lightGray};
    bool LineHints = true;
    bool ScrollTracking = false;
    bool BorderNone = false;
    // Applies header, scroll bar and border settings above to the widget.
    void ApplyLook();
    // The selection is not shown while the tree has no focus.
    bool HideSelection = false;
    // Pictures of collapsed and expanded items with children; null: none.
    // Their top-left pixel's colour is transparent.
    QImage PlusPicture;
    QImage MinusPicture;
    // The item pictures by ImageIndex, drawn at the start of the text cell
    // before the caption; none when null (not owned).
    const TImageList* Images = nullptr;
    // Width of one level of indentation (also the plus/minus cell).
    int32_t ItemIndent() const { return indentation(); }
    void SetItemIndent(int32_t indent) { setIndentation(indent); }
    // The start of the text cell of an item of this level; an item with a
    // check box has its text cell CheckBoxCellWidth pixels (or the box's
    // width) further right.
    int32_t TextCellLeft(int32_t level) const { return (level + 1) * ItemIndent(); }
    static constexpr int32_t CheckBoxCellWidth = 30;
    // The item's check box in its row (left and size from the style, where
    // Qt takes the user's click; top 0); empty without a check box.
    QRect CheckBoxRect(TElTreeItem* item) const;
    // The row of the item in the rows' area; empty when it is not shown.
    QRect ItemRect(TElTreeItem* item) const;
    // How wide the rows' area must be for the longest caption to show whole
    // where the row paint puts it (after the indentation, check box and
    // picture); blank captions, which their owners draw, count nothing.
    int32_t CaptionsWidth() const;
    // The same for one item of this tree.
    int32_t CaptionWidth(TElTreeItem* item) const;
    // The item's row as the tree paints it (what OnItemPostDraw gets), in a
    // picture of its own; a null picture for an item not in this tree.
    QImage PaintRow(TElTreeItem* item, bool focused);
    // The tree's width at which the item's row, painted as PaintRow does,
    // cuts none of its texts (0 for an item not in this tree).
    int32_t RowWidthNeeded(TElTreeItem* item);
    // The largest of RowWidthNeeded over the first `most` items in the
    // tree's order: each is a paint of its own, so a tree of thousands of
    // rows is measured only as far as a person looks at first.
    int32_t RowsWidthNeeded(int32_t most);

    // Header sections (the columns; shown with ShowColumns).
    bool ShowColumns() const { return !isHeaderHidden(); }
    void SetShowColumns(bool show) { setHeaderHidden(!show); }
    int32_t HeaderSectionCount() const { return columnCount(); }
    void SetHeaderSectionCount(int32_t count) { setColumnCount(count); }
    TQVString HeaderSectionText(int32_t i) const;
    void SetHeaderSectionText(int32_t i, const TQVString& text);
    int32_t HeaderSectionWidth(int32_t i) const;
    void SetHeaderSectionWidth(int32_t i, int32_t width);
    // A hidden section shows neither its header nor its column texts; every
    // section is shown by default.
    bool HeaderSectionVisible(int32_t i) const;
    void SetHeaderSectionVisible(int32_t i, bool visible);

    // In-place editing of the captions (column 0, never the column texts):
    // a click on the selected row or F2 opens an editor on it, and the text
    // the user confirms becomes the row's caption (a tree that sorts on its
    // captions puts the row into place). A double click never edits. Off by
    // default.
    bool CanEdit() const { return m_canEdit; }
    void SetCanEdit(bool canEdit);

    // The focused item (the current one), or null.
    TElTreeItem* ItemFocused() const;
    void SetItemFocused(TElTreeItem* item);

    // Sorts the top level (and with recursive every level) by
    // OnCompareItems; stable. Nothing without a handler.
    void Sort(bool recursive);

    // The tree's own sorting (TSortMode). A level sorts by OnCompareItems,
    // or without one by the sort column's text (column 0 is the caption),
    // without regard to case; rows of equal text keep their order.
    TSortMode SortMode() const { return m_sortMode; }
    void SetSortMode(TSortMode mode);
    // Descending: every sort of the tree (Sort, SortLevel, the sorts on
    // adding and on a header click) puts the order the compare handler, the
    // keys or the texts give the other way round; items that compare equal
    // still keep their order. Ascending by default.
    bool SortDescending() const { return m_sortDescending; }
    void SetSortDescending(bool descending) { m_sortDescending = descending; }
    int32_t SortSection() const;
    void SetSortSection(int32_t section);
    // Sorts the children of parent (null: the top level) as above.
    void SortLevel(TElTreeItem* parent);

    // The row's item for a Qt item of this tree, or null.
    TElTreeItem* ItemOf(const QTreeWidgetItem* item) const;
    // The selected item, or null.
    TElTreeItem* Selected() const;
    void SetSelected(TElTreeItem* item);

    intptr_t Tag = 0;
    // A lookup that code working on the tree keeps with it (the navigator's
    // patient index); the tree only holds it and frees it with itself.
    std::shared_ptr<void> MatchIndex;

    // Qt's public edit(index) beside the guarded one below.
    using QTreeWidget::edit;

protected:
    // Of an editable tree's rows only the caption opens an editor.
    bool edit(const QModelIndex& index, EditTrigger trigger, QEvent* event) override;
    void drawRow(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    // The area below the last row shows the rows' background.
    void paintEvent(QPaintEvent* event) override;

private:
    friend class TElTreeItem;
    friend class TElTreeItems;
    friend class TElQtItem;
    void paintRowInto(TElRowCanvas& canvas, TElTreeItem* item, bool focused);
    // The item's row painted into a picture of its own, as wide as the tree.
    TElRowCanvas paintedRow(TElTreeItem* item, bool focused, bool measuring);
    // The width of the tree beside its rows' view: its frame and the
    // vertical scroll bar, counted whether the bar shows yet or not.
    int rowsViewMargin() const;
    void sortChildren(TElTreeItemList& children, TElTreeItem* parent, bool recursive);
    // Puts the level's items into `order` (a permutation of them).
    void applyOrder(TElTreeItemList& children, TElTreeItem* parent, const std::vector<TElTreeItem*>& order);
    // A row's text of that column changed / a header section was clicked.
    void textChanged(TElTreeItem* item, int32_t column);
    void headerClicked(int32_t section);
    bool m_canEdit = false;
    TSortMode m_sortMode = TSortMode::smNone;
    int32_t m_sortSection = 0;
    bool m_sortDescending = false;
    bool m_sorting = false;
    // The level's items in sorted order through OnSortKey; false when a key
    // is missing (order is then unspecified).
    bool sortByKeys(const TElTreeItemList& children, std::vector<TElTreeItem*>& order);
    // Qt's items of the level (or of the whole tree) follow the model's order.
    void placeQtChildren(TElTreeItem* parent);
    void placeQtTree();
    static QList<QTreeWidgetItem*> qtItemsOf(const TElTreeItemList& children);
    // Runs a Qt sort; false when Qt did not sort.
    bool qtSortFollowed(const std::function<void()>& sort);
    // Runs the deletion handler for the item's subtree (children first);
    // the number of items.
    int32_t notifyDeletion(TElTreeItem* item);
    // Rows given one of the captions set last (the drawn study and series
    // rows between patient rows) share one caption and one Qt text: a few
    // captions set last, as they are and for Qt, the latest first.
    void shareCaption(const TQVString& caption, std::shared_ptr<const TQVString>& text, QString& qtText);

    TElTreeItems m_items;
    // A left press on an item may become a drag; where it was.
    enum class DragState
    {
        None,
        Pressed,
        Dragging
    };
    DragState m_drag = DragState::None;
    // The running drag is the in-program one.
    bool m_inProgramDrag = false;
    // Starts the drag of the pressed item once the mouse moved far enough.
    void startInProgramDrag();
    QPoint m_dragPress;
    // Top of the row being painted in the rows' area (for the background
    // picture).
    int m_paintRowTop = 0;
    struct SharedCaption
    {
        std::shared_ptr<const TQVString> text;
        QString qt;
    };
    std::array<SharedCaption, 4> m_lastCaptions;
    // While a recursive sort runs, Qt's items follow once at its end; a
    // level that changed order leaves that owed.
    bool m_qtFollowsLater = false;
    bool m_qtOwesOrder = false;
    // Answers Qt's items gave while Qt sorted (see TElQtItem).
    mutable uint64_t m_qtSortAnswers = 0;
    // Rows' captions, heights or hints changed in update mode without the
    // view being told; it lays its rows out again when the mode ends.
    bool m_viewOwesLayout = false;
};

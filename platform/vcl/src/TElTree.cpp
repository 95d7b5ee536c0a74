#include "TElTree.h"

#include "QVTextHelpers.h"
#include "StableSort.h"

#include <QHeaderView>
#include <QImage>
#include <QItemSelectionModel>
#include <QList>
#include <QSignalBlocker>
#include <QTreeWidgetItem>

#include <algorithm>
#include <memory_resource>

namespace {

// Qt items are taken out of the view and put back to reorder them, which
// clears the selection and the current item and reports both as changed.
// Reordering changes neither: they are noted and put back, without signals.
class SelectionKeeper
{
public:
    explicit SelectionKeeper(QTreeWidget& tree)
        : m_tree(tree), m_selected(tree.selectedItems()), m_current(tree.currentItem()), m_treeSignals(&tree),
          m_selectionSignals(tree.selectionModel())
    {
    }
    ~SelectionKeeper()
    {
        // Taking the current item out lets Qt select a neighbour.
        m_tree.clearSelection();
        if (m_current != nullptr && m_current->treeWidget() == &m_tree)
            m_tree.setCurrentItem(m_current, 0, QItemSelectionModel::NoUpdate);
        for (QTreeWidgetItem* item : m_selected)
            if (item->treeWidget() == &m_tree)
                item->setSelected(true);
        // The view learns of selections through the blocked signals.
        m_tree.viewport()->update();
    }
    SelectionKeeper(const SelectionKeeper&) = delete;
    SelectionKeeper& operator=(const SelectionKeeper&) = delete;

private:
    QTreeWidget& m_tree;
    QList<QTreeWidgetItem*> m_selected;
    QTreeWidgetItem* m_current;
    QSignalBlocker m_treeSignals;
    QSignalBlocker m_selectionSignals;
};

constexpr int ItemPointerRole = Qt::UserRole + 1;

std::pmr::memory_resource& TreeItemPool()
{
    return TElTreeBlocks();
}

QString toQt(const TQVString& text)
{
    return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

} // namespace

// Blocks freed go back to it, never to the heap: the rows of the next fill
// come from the same blocks, in address order. The trees are built on the GUI
// thread, but a record may be freed wherever its last holder lets it go, so
// the pool takes its (uncontended) lock. It lives as long as the program
// (items of trees destroyed late in the program's exit still go back to it).
#if defined(__SANITIZE_ADDRESS__)
#define DEVODIR_TREE_BLOCKS_FROM_HEAP 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define DEVODIR_TREE_BLOCKS_FROM_HEAP 1
#endif
#endif

std::pmr::memory_resource& TElTreeBlocks()
{
#ifdef DEVODIR_TREE_BLOCKS_FROM_HEAP
    // Under the address sanitizer each piece is an allocation of its own, so
    // that a use after free of an item or record is still reported.
    return *std::pmr::new_delete_resource();
#else
    static auto* const pool = new std::pmr::synchronized_pool_resource();
    return *pool;
#endif
}

template <class T>
T* TElTreeBlockAllocator<T>::allocate(std::size_t n)
{
    return static_cast<T*>(TElTreeBlocks().allocate(n * sizeof(T), alignof(T)));
}

template <class T>
void TElTreeBlockAllocator<T>::deallocate(T* block, std::size_t n) noexcept
{
    TElTreeBlocks().deallocate(block, n * sizeof(T), alignof(T));
}

template struct TElTreeBlockAllocator<std::unique_ptr<TElTreeItem>>;
template struct TElTreeBlockAllocator<char>;

// The Qt item of a row keeps the values the tree sets on its first column
// (caption, height, hint, the row's item) in members of its own: Qt would
// keep them in lists it allocates per item, which an archive-size tree feels.
class TElQtItem final : public QTreeWidgetItem
{
public:
    explicit TElQtItem(TElTreeItem* owner)
        : QTreeWidgetItem(QTreeWidgetItem::UserType), m_owner(reinterpret_cast<quintptr>(owner))
    {
    }

    // From the tree items' blocks; Qt deletes its items through their
    // virtual destructor, which gives them back there.
    static void* operator new(std::size_t size) { return TreeItemPool().allocate(size, alignof(TElQtItem)); }
    static void operator delete(void* item, std::size_t size)
    {
        TreeItemPool().deallocate(item, size, alignof(TElQtItem));
    }

    // Qt orders a level by the rows' places among their siblings in the
    // tree's own items: the tree sorts those and then lets Qt follow in one
    // step (Qt's text order is never used). The place is kept here as well,
    // so that Qt's sort of an archive-size tree reads only its own items.
    // Each answer is counted, so the tree sees whether Qt sorted at all.
    bool operator<(const QTreeWidgetItem& other) const override
    {
        if (other.type() != QTreeWidgetItem::UserType) {
            return QTreeWidgetItem::operator<(other);
        }
        if (auto* tree = static_cast<TElTree*>(treeWidget())) {
            ++tree->m_qtSortAnswers;
        }
        return m_position < static_cast<const TElQtItem&>(other).m_position;
    }

    // The row's place among its siblings (the owner's index).
    void SetPosition(int32_t position) { m_position = position; }

    QVariant data(int column, int role) const override
    {
        if (column == 0) {
            if (const QVariant* kept = keptFor(role))
                return *kept;
            if (role == ItemPointerRole)
                return QVariant::fromValue(m_owner);
        }
        return QTreeWidgetItem::data(column, role);
    }

    void setData(int column, int role, const QVariant& value) override
    {
        QVariant* kept = column == 0 ? keptFor(role) : nullptr;
        if (kept == nullptr) {
            QTreeWidgetItem::setData(column, role, value);
            return;
        }
        // As Qt's own items: a change is told to the view, an equal value not.
        if (kept->isValid() == value.isValid() && *kept == value)
            return;
        *kept = value;
        // In update mode (a bulk fill sets caption, height and hint of every
        // new row) the view is not told of each change: it lays its rows out
        // again once the mode ends.
        TElTree* tree = owner()->Tree();
        if (tree->IsUpdating()) {
            tree->m_viewOwesLayout = true;
            return;
        }
        emitDataChanged();
    }

private:
    const TElTreeItem* owner() const { return reinterpret_cast<const TElTreeItem*>(m_owner); }
    const QVariant* keptFor(int role) const { return const_cast<TElQtItem*>(this)->keptFor(role); }
    QVariant* keptFor(int role)
    {
        switch (role) {
        case Qt::DisplayRole:
        case Qt::EditRole:
            return &m_caption;
        case Qt::SizeHintRole:
            return &m_sizeHint;
        case Qt::ToolTipRole:
            return &m_toolTip;
        default:
            return nullptr;
        }
    }

    quintptr m_owner;
    int32_t m_position = 0;
    QVariant m_caption;
    QVariant m_sizeHint;
    QVariant m_toolTip;
};

void TElTreeItem::renumber(TElTreeItemList& list, size_t from)
{
    for (size_t i = from; i < list.size(); ++i) {
        list[i]->m_index = static_cast<int32_t>(i);
        static_cast<TElQtItem*>(list[i]->m_qt)->SetPosition(static_cast<int32_t>(i));
    }
}

// ---- TElCellStyle ----------------------------------------------------------

TElCellStyle::TElCellStyle() = default;
TElCellStyle::~TElCellStyle() = default;

void TElCellStyle::SetPicture(std::unique_ptr<QImage> picture)
{
    m_picture = std::move(picture);
}

// ---- TElTreeItem -------------------------------------------------------------

TElTreeItem::TElTreeItem(TElTree* tree, TElTreeItem* parent) : m_tree(tree), m_parent(parent)
{
    m_qt = new TElQtItem(this);
}

void* TElTreeItem::operator new(std::size_t size)
{
    return TreeItemPool().allocate(size, alignof(TElTreeItem));
}

void TElTreeItem::operator delete(void* item, std::size_t size)
{
    TreeItemPool().deallocate(item, size, alignof(TElTreeItem));
}

const TQVString& TElTreeItem::NoText()
{
    static const TQVString empty;
    return empty;
}

// The Qt item is deleted by the tree (it takes its Qt children with it).
TElTreeItem::~TElTreeItem() = default;

void TElTreeItem::SetText(const TQVString& text)
{
    QString qtText;
    m_tree->shareCaption(text, m_text, qtText);
    m_qt->setText(0, qtText);
    m_tree->textChanged(this, 0);
}

TQVString TElTreeItem::ColumnText(size_t i) const
{
    return i < m_columns.size() ? m_columns[i] : TQVString();
}

void TElTreeItem::SetColumnText(size_t i, const TQVString& text)
{
    if (m_columns.size() <= i) {
        m_columns.resize(i + 1);
    }
    m_columns[i] = text;
    m_qt->setText(static_cast<int>(i + 1), toQt(text));
    m_tree->textChanged(this, static_cast<int32_t>(i + 1));
}

void TElTreeItem::SetHint(const TQVString& hint)
{
    m_hint = hint;
    m_qt->setToolTip(0, toQt(hint));
}

TQVString TElTreeItem::ColumnHint(size_t i) const
{
    return m_qt->toolTip(static_cast<int>(i + 1)).toStdString();
}

void TElTreeItem::SetColumnHint(size_t i, const TQVString& hint)
{
    m_qt->setToolTip(static_cast<int>(i + 1), toQt(hint));
}

void TElTreeItem::SetShowCheckBox(bool show)
{
    m_showCheckBox = show;
    applyCheck();
}

void TElTreeItem::SetChecked(bool checked)
{
    m_checked = checked;
    applyCheck();
}

void TElTreeItem::applyCheck()
{
    if (m_showCheckBox) {
        // The state first: every change Qt reports from here on already
        // equals the model, so none of them looks like the user's tick.
        m_qt->setCheckState(0, m_checked ? Qt::Checked : Qt::Unchecked);
        m_qt->setFlags(m_qt->flags() | Qt::ItemIsUserCheckable);
    } else {
        m_qt->setFlags(m_qt->flags() & ~Qt::ItemIsUserCheckable);
        m_qt->setData(0, Qt::CheckStateRole, QVariant());
    }
}

void TElTreeItem::SetOwnerHeight(bool owner)
{
    m_ownerHeight = owner;
    applyHeight();
}

void TElTreeItem::SetHeight(int32_t height)
{
    m_height = std::max(0, height);
    applyHeight();
}

void TElTreeItem::SetItalic(bool italic)
{
    if (m_italic == italic)
        return;
    m_italic = italic;
    RedrawItem(true);
}

void TElTreeItem::applyHeight()
{
    m_qt->setSizeHint(0, m_ownerHeight ? QSize() : QSize(0, m_height));
}

TElCellStyle* TElTreeItem::AddStyle()
{
    if (!m_firstStyle) {
        return &m_firstStyle.emplace();
    }
    m_moreStyles.push_back(std::make_unique<TElCellStyle>());
    return m_moreStyles.back().get();
}

TElCellStyle* TElTreeItem::Styles(int32_t i) const
{
    if (i < 0 || i >= StylesCount()) {
        return nullptr;
    }
    // The item owns its styles; a style is changed through its item as the
    // ones held by pointer are.
    return i == 0 ? const_cast<TElCellStyle*>(&*m_firstStyle) : m_moreStyles[static_cast<size_t>(i) - 1].get();
}

TElTreeItemList& TElTreeItem::siblings() const
{
    return m_parent ? m_parent->m_children : m_tree->m_items.m_roots;
}

int32_t TElTreeItem::Index() const
{
    const auto& list = siblings();
    const auto i = static_cast<size_t>(m_index);
    return i < list.size() && list[i].get() == this ? m_index : -1;
}

int32_t TElTreeItem::Level() const
{
    int32_t level = 0;
    for (const TElTreeItem* p = m_parent; p; p = p->m_parent) {
        ++level;
    }
    return level;
}

TElTreeItem* TElTreeItem::Child(int32_t i) const
{
    if (i < 0 || i >= Count()) {
        return nullptr;
    }
    return m_children[static_cast<size_t>(i)].get();
}

TElTreeItem* TElTreeItem::GetNextSibling() const
{
    const auto& list = siblings();
    const auto next = static_cast<size_t>(m_index) + 1;
    return next < list.size() ? list[next].get() : nullptr;
}

TElTreeItem* TElTreeItem::GetPrevSibling() const
{
    const auto& list = siblings();
    return m_index > 0 && static_cast<size_t>(m_index) <= list.size() ? list[static_cast<size_t>(m_index) - 1].get()
                                                                      : nullptr;
}

TElTreeItem* TElTreeItem::GetNext() const
{
    if (!m_children.empty()) {
        return m_children.front().get();
    }
    for (const TElTreeItem* p = this; p; p = p->m_parent) {
        if (TElTreeItem* next = p->GetNextSibling()) {
            return next;
        }
    }
    return nullptr;
}

bool TElTreeItem::IsUnder(const TElTreeItem* item) const
{
    for (const TElTreeItem* p = m_parent; p; p = p->m_parent) {
        if (p == item) {
            return true;
        }
    }
    return false;
}

void TElTreeItem::Expand(bool recursive)
{
    m_expanded = true;
    m_qt->setExpanded(true);
    if (recursive) {
        for (auto& child : m_children) {
            child->Expand(true);
        }
    }
}

void TElTreeItem::Collapse(bool recursive)
{
    m_expanded = false;
    m_qt->setExpanded(false);
    if (recursive) {
        for (auto& child : m_children) {
            child->Collapse(true);
        }
    }
}

// A Qt item taken out of its place and put back loses its expansion in the
// view (the whole subtree comes back collapsed); the model's state is put
// back on the whole subtree. Collapsed items need no call, which a sort of
// an archive-size tree would otherwise make for every item.
void TElTreeItem::applyExpanded()
{
    if (m_expanded) {
        m_qt->setExpanded(true);
    }
    for (auto& child : m_children) {
        child->applyExpanded();
    }
}

void TElTreeItem::MoveToIns(TElTreeItem* newParent, int32_t index)
{
    if (newParent == this || (newParent && newParent->IsUnder(this)) ||
        (newParent && newParent->m_tree != m_tree)) {
        return;
    }
    const SelectionKeeper keeper(*m_tree);
    m_tree->m_items.reordered(m_parent);
    m_tree->m_items.reordered(newParent);
    auto& from = siblings();
    const int32_t oldIndex = Index();
    std::unique_ptr<TElTreeItem> self = std::move(from[static_cast<size_t>(oldIndex)]);
    from.erase(from.begin() + oldIndex);
    TElTreeItem::renumber(from, static_cast<size_t>(oldIndex));
    m_tree->m_items.left(m_parent, HasChildren());
    if (m_parent) {
        m_parent->m_qt->takeChild(oldIndex);
    } else {
        m_tree->takeTopLevelItem(oldIndex);
    }

    m_parent = newParent;
    auto& to = siblings();
    index = std::clamp(index, 0, static_cast<int32_t>(to.size()));
    to.insert(to.begin() + index, std::move(self));
    TElTreeItem::renumber(to, static_cast<size_t>(index));
    m_tree->m_items.joined(this);
    if (m_parent) {
        m_parent->m_qt->insertChild(index, m_qt);
    } else {
        m_tree->insertTopLevelItem(index, m_qt);
    }
    applyExpanded();
}

void TElTreeItem::RedrawItem(bool)
{
    if (!m_tree->IsUpdating()) {
        m_tree->viewport()->update(m_tree->visualItemRect(m_qt));
    }
}

void TElTreeItem::Delete()
{
    m_tree->m_items.DeleteItem(this);
}

// ---- TElTreeItems ------------------------------------------------------------

TElTreeItems::~TElTreeItems() = default;

TElTreeItem* TElTreeItems::AddItem(TElTreeItem* parent)
{
    if (parent && parent->m_tree != &m_tree) {
        return nullptr;
    }
    std::unique_ptr<TElTreeItem> item(new TElTreeItem(&m_tree, parent));
    TElTreeItem* raw = item.get();
    changed(false);
    ++m_count;
    raw->m_index = static_cast<int32_t>(parent ? parent->m_children.size() : m_roots.size());
    static_cast<TElQtItem*>(raw->m_qt)->SetPosition(raw->m_index);
    if (parent) {
        // Room for two at once: a patient of an archive mostly has a study
        // or two, and growing from one to two costs an allocation and a
        // copy per patient.
        if (parent->m_children.empty()) {
            parent->m_children.reserve(2);
        }
        parent->m_children.push_back(std::move(item));
        parent->m_qt->addChild(raw->m_qt);
        // A Qt parent shows its expansion only once it has children.
        parent->m_qt->setExpanded(parent->m_expanded);
    } else {
        m_roots.push_back(std::move(item));
        m_tree.addTopLevelItem(raw->m_qt);
    }
    if (m_tree.m_canEdit)
        raw->m_qt->setFlags(raw->m_qt->flags() | Qt::ItemIsEditable);
    joined(raw);
    return raw;
}

void TElTreeItems::joined(TElTreeItem* item)
{
    TElTreeItem* parent = item->m_parent;
    if (item->HasChildren()) {
        ++branchCount(parent);
    }
    if (parent != nullptr && parent->m_children.size() == 1) {
        ++branchCount(parent->m_parent);
    }
}

void TElTreeItems::left(TElTreeItem* parent, bool branch)
{
    if (branch) {
        --branchCount(parent);
    }
    if (parent != nullptr && parent->m_children.empty()) {
        --branchCount(parent->m_parent);
    }
}

TElTreeItem* TElTreeItems::AddChild(TElTreeItem* parent, const TQVString& caption)
{
    TElTreeItem* item = AddItem(parent);
    if (item) {
        item->SetText(caption);
    }
    return item;
}

TElTreeItem* TElTreeItems::Item(int32_t i) const
{
    if (i < 0 || i >= m_count) {
        return nullptr;
    }
    int32_t at = 0;
    TElTreeItem* item = GetFirstNode();
    // Step on from the item found last when it lies before.
    if (m_lastVersion == m_version && m_lastItem != nullptr && m_lastIndex <= i) {
        at = m_lastIndex;
        item = m_lastItem;
    }
    while (item && at < i) {
        item = item->GetNext();
        ++at;
    }
    m_lastIndex = i;
    m_lastItem = item;
    m_lastVersion = m_version;
    return item;
}

void TElTreeItems::changed(bool roots)
{
    ++m_version;
    if (roots) {
        ++m_rootsVersion;
    }
}

void TElTreeItems::reordered(TElTreeItem* parent)
{
    changed(parent == nullptr);
    if (parent != nullptr) {
        ++parent->m_childrenVersion;
    }
}

TElTreeItem* TElTreeItems::RootItem(int32_t i) const
{
    if (i < 0 || i >= RootCount()) {
        return nullptr;
    }
    return m_roots[static_cast<size_t>(i)].get();
}

void TElTreeItems::DeleteItem(TElTreeItem* item)
{
    if (!item || item->m_tree != &m_tree || item->Index() < 0) {
        return;
    }
    const int32_t deleted = m_tree.notifyDeletion(item);
    // The handler may have moved things; find the item's place again.
    auto& list = item->siblings();
    const int32_t index = item->Index();
    reordered(item->m_parent);
    m_count -= deleted;
    // Taken out at its known place, then deleted with its Qt children.
    if (index >= 0) {
        if (item->m_parent) {
            item->m_parent->m_qt->takeChild(index);
        } else {
            m_tree.takeTopLevelItem(index);
        }
    }
    delete item->m_qt;
    if (index >= 0) {
        TElTreeItem* parent = item->m_parent;
        const bool branch = item->HasChildren();
        list.erase(list.begin() + index);
        TElTreeItem::renumber(list, static_cast<size_t>(index));
        left(parent, branch);
    }
}

void TElTreeItems::Clear()
{
    ++m_clearGeneration;
    if (m_roots.empty()) {
        return;
    }
    // Every item is told first (the last top-level item first, children
    // before parents), then the Qt items go at once.
    for (auto it = m_roots.rbegin(); it != m_roots.rend(); ++it) {
        m_tree.notifyDeletion(it->get());
    }
    changed(true);
    m_tree.clear();
    m_roots.clear();
    m_count = 0;
    m_branchRoots = 0;
}

void TElTreeItems::BeginUpdate()
{
    if (m_updateCount++ == 0) {
        m_tree.setUpdatesEnabled(false);
    }
}

void TElTreeItems::EndUpdate()
{
    if (m_updateCount == 0) {
        return;
    }
    if (--m_updateCount == 0) {
        m_tree.setUpdatesEnabled(true);
        if (m_tree.m_viewOwesLayout) {
            m_tree.m_viewOwesLayout = false;
            m_tree.scheduleDelayedItemsLayout();
        }
        m_tree.viewport()->update();
    }
}

// ---- TElTree -----------------------------------------------------------------

TElTree::TElTree(QWidget* parent) : QTreeWidget(parent), m_items(*this)
{
    setHeaderHidden(true);
    setSortingEnabled(false);
    setSelectionMode(QAbstractItemView::SingleSelection);
    setExpandsOnDoubleClick(false);
    // The user's clicks on the branch marks change Qt's state; the model follows.
    QObject::connect(this, &QTreeWidget::itemExpanded, this, [this](QTreeWidgetItem* qt) {
        if (TElTreeItem* item = ItemOf(qt))
            item->m_expanded = true;
    });
    QObject::connect(this, &QTreeWidget::itemCollapsed, this, [this](QTreeWidgetItem* qt) {
        if (TElTreeItem* item = ItemOf(qt))
            item->m_expanded = false;
    });
    QObject::connect(header(), &QHeaderView::sectionClicked, this, [this](int section) { headerClicked(section); });
    // A mark set from code reaches Qt already equal to the model, so only the
    // user's own ticks differ here and reach the check handler.
    QObject::connect(this, &QTreeWidget::itemChanged, this, [this](QTreeWidgetItem* qt, int column) {
        TElTreeItem* item = column == 0 ? ItemOf(qt) : nullptr;
        if (item == nullptr)
            return;
        // A caption set from code reaches Qt equal to the model as well; only
        // the user's edit differs.
        if (m_canEdit) {
            const TQVString edited = qt->text(0).toStdString();
            if (edited != item->Text()) {
                item->m_text = std::make_shared<const TQVString>(edited);
                textChanged(item, 0);
            }
        }
        if (!item->m_showCheckBox)
            return;
        const bool checked = qt->checkState(0) == Qt::Checked;
        if (checked == item->m_checked)
            return;
        item->m_checked = checked;
        if (OnItemChecked)
            OnItemChecked(this, item);
    });
}

TElTree::~TElTree()
{
    // Emptying the view changes its selection and current item; nobody may
    // be told of that about a tree that is going away (handlers would run on
    // an object half destroyed, and on owners already gone).
    blockSignals(true);
    m_items.Clear();
}

int32_t TElTree::notifyDeletion(TElTreeItem* item)
{
    // Children first, each before it is freed.
    int32_t count = 1;
    for (auto& child : item->m_children) {
        count += notifyDeletion(child.get());
    }
    if (OnItemDeletion) {
        OnItemDeletion(this, item);
    }
    return count;
}

void TElTree::Sort(bool recursive)
{
    if (!OnCompareItems) {
        return;
    }
    if (OnSortBegin) {
        OnSortBegin(this);
    }
    if (recursive) {
        // Every level of the model is sorted first; then Qt's items follow
        // in one step, also when a compare handler throws. Moving them
        // level by level would walk each moved item's subtree twice (out
        // and back in), which costs more than the sort itself in an
        // archive-size tree.
        struct FollowAtEnd
        {
            TElTree& tree;
            ~FollowAtEnd()
            {
                tree.m_qtFollowsLater = false;
                if (tree.m_qtOwesOrder) {
                    tree.m_qtOwesOrder = false;
                    tree.placeQtTree();
                }
            }
        } followAtEnd{*this};
        m_qtFollowsLater = true;
        sortChildren(m_items.m_roots, nullptr, true);
    } else {
        sortChildren(m_items.m_roots, nullptr, false);
    }
    if (OnSortEnd) {
        OnSortEnd(this);
    }
}

void TElTree::sortChildren(TElTreeItemList& children, TElTreeItem* parent, bool recursive)
{
    // A level of one item has no order to find (most study and series
    // levels of a patient tree): nothing is asked or allocated for it.
    if (children.size() >= 2) {
        std::vector<TElTreeItem*> order;
        order.reserve(children.size());
        if (!sortByKeys(children, order)) {
            order.clear();
            for (auto& child : children) {
                order.push_back(child.get());
            }
            vcl::StableSortByCompare<TElTreeItem*>(order, [this](TElTreeItem* const& a, TElTreeItem* const& b) {
                int32_t result = 0;
                OnCompareItems(this, a, result, b);
                return m_sortDescending ? (result > 0 ? -1 : (result < 0 ? 1 : 0)) : result;
            });
        }
        applyOrder(children, parent, order);
    }
    // Children without children of their own have nothing to sort; a
    // level with none that has is not walked again.
    if (recursive && m_items.branchCount(parent) > 0) {
        for (auto& child : children) {
            sortChildren(child->m_children, child.get(), true);
        }
    }
}

void TElTree::applyOrder(TElTreeItemList& children, TElTreeItem* parent, const std::vector<TElTreeItem*>& order)
{
    bool changed = false;
    for (size_t i = 0; i < order.size(); ++i) {
        if (children[i].get() != order[i]) {
            changed = true;
        }
        (void)children[i].release();
    }
    for (size_t i = 0; i < order.size(); ++i) {
        children[i].reset(order[i]);
    }
    if (changed) {
        TElTreeItem::renumber(children, 0);
        m_items.reordered(parent);
        if (m_qtFollowsLater) {
            m_qtOwesOrder = true;
        } else {
            placeQtChildren(parent);
        }
    }
}

int32_t TElTree::SortSection() const
{
    return m_sortSection;
}

void TElTree::SetSortMode(TSortMode mode)
{
    m_sortMode = mode;
    header()->setSectionsClickable(mode == TSortMode::smClick || mode == TSortMode::smAddClick);
}

void TElTree::SetSortSection(int32_t section)
{
    m_sortSection = section < 0 ? 0 : section;
}

void TElTree::SortLevel(TElTreeItem* parent)
{
    if (parent != nullptr && parent->m_tree != this)
        return;
    TElTreeItemList& children = parent ? parent->m_children : m_items.m_roots;
    if (children.size() < 2)
        return;
    if (OnCompareItems) {
        sortChildren(children, parent, false);
        return;
    }
    // By the sort column's text, without regard to case; equal texts keep
    // their order.
    struct Keyed
    {
        TQVString key;
        TElTreeItem* item;
    };
    std::vector<Keyed> keyed;
    keyed.reserve(children.size());
    for (auto& child : children) {
        const TQVString text = m_sortSection == 0 ? child->Text() : child->ColumnText(size_t(m_sortSection - 1));
        keyed.push_back({AnsiLowerCase(text), child.get()});
    }
    std::stable_sort(keyed.begin(), keyed.end(), [this](const Keyed& a, const Keyed& b) {
        return m_sortDescending ? b.key < a.key : a.key < b.key;
    });
    std::vector<TElTreeItem*> order;
    order.reserve(keyed.size());
    for (const Keyed& entry : keyed)
        order.push_back(entry.item);
    applyOrder(children, parent, order);
}

void TElTree::SetCanEdit(bool canEdit)
{
    m_canEdit = canEdit;
    setEditTriggers(canEdit ? QAbstractItemView::SelectedClicked | QAbstractItemView::EditKeyPressed
                            : QAbstractItemView::NoEditTriggers);
    for (int32_t i = 0; i < m_items.Count(); ++i) {
        QTreeWidgetItem* qt = m_items.Item(i)->m_qt;
        qt->setFlags(canEdit ? qt->flags() | Qt::ItemIsEditable : qt->flags() & ~Qt::ItemIsEditable);
    }
}

bool TElTree::edit(const QModelIndex& index, EditTrigger trigger, QEvent* event)
{
    // Qt hands the check box clicks to the delegate from here as well, so
    // only an editor on a column text of an editable tree is refused (the
    // rows of a tree that cannot edit carry no editable flag).
    if (m_canEdit && index.column() != 0)
        return false;
    return QTreeWidget::edit(index, trigger, event);
}

void TElTree::textChanged(TElTreeItem* item, int32_t column)
{
    // A row sorts into place as it gets its texts, which follow its adding.
    if ((m_sortMode == TSortMode::smAdd || m_sortMode == TSortMode::smAddClick) && column == m_sortSection &&
        !m_sorting) {
        m_sorting = true;
        SortLevel(item->m_parent);
        m_sorting = false;
    }
}

void TElTree::headerClicked(int32_t section)
{
    if (m_sortMode != TSortMode::smClick && m_sortMode != TSortMode::smAddClick)
        return;
    m_sortSection = section;
    SortLevel(nullptr);
}

bool TElTree::sortByKeys(const TElTreeItemList& children, std::vector<TElTreeItem*>& order)
{
    if (!OnSortKey) {
        return false;
    }
    struct Keyed
    {
        std::string key;
        TElTreeItem* item;
    };
    std::vector<Keyed> keyed(children.size());
    for (size_t i = 0; i < children.size(); ++i) {
        keyed[i].item = children[i].get();
        if (!OnSortKey(this, keyed[i].item, keyed[i].key)) {
            return false;
        }
    }
    std::stable_sort(keyed.begin(), keyed.end(), [this](const Keyed& a, const Keyed& b) {
        return m_sortDescending ? b.key < a.key : a.key < b.key;
    });
    for (const Keyed& entry : keyed) {
        order.push_back(entry.item);
    }
    return true;
}

bool TElTree::qtSortFollowed(const std::function<void()>& sort)
{
    // Qt leaves its items as they are while its model is in the middle of
    // a change (a sort asked for from a handler of its signals); an order
    // that changed asks at least one question, so none means Qt did not
    // sort.
    m_qtSortAnswers = 0;
    sort();
    return m_qtSortAnswers != 0;
}

// The Qt items of a level, in the level's order.
QList<QTreeWidgetItem*> TElTree::qtItemsOf(const TElTreeItemList& children)
{
    QList<QTreeWidgetItem*> items;
    items.reserve(static_cast<qsizetype>(children.size()));
    for (const auto& child : children) {
        items.append(child->m_qt);
    }
    return items;
}

void TElTree::placeQtChildren(TElTreeItem* parent)
{
    auto& children = parent ? parent->m_children : m_items.m_roots;
    QTreeWidgetItem* qtParent = parent ? parent->m_qt : invisibleRootItem();
    const SelectionKeeper keeper(*this);
    // In the view: Qt reorders the level in place (its items' answers give
    // the model's order), keeping selection and expansion, and walks no
    // subtree.
    if ((parent == nullptr || qtParent->treeWidget() == this) &&
        qtSortFollowed([qtParent] { qtParent->sortChildren(0, Qt::AscendingOrder); })) {
        return;
    }
    // The whole level is taken out and put back in one step each.
    (void)qtParent->takeChildren();
    qtParent->addChildren(qtItemsOf(children));
    for (auto& child : children) {
        child->applyExpanded();
    }
}

void TElTree::placeQtTree()
{
    const SelectionKeeper keeper(*this);
    // Qt sorts every level in one step (one layout change for the view).
    if (qtSortFollowed([this] { model()->sort(0, Qt::AscendingOrder); })) {
        return;
    }
    // Else the top level leaves the view, every level is put in order while
    // out, and the top level comes back with its expansion.
    QTreeWidgetItem* root = invisibleRootItem();
    (void)root->takeChildren();
    const std::function<void(TElTreeItemList&, QTreeWidgetItem*)> place =
        [&place](TElTreeItemList& children, QTreeWidgetItem* qtParent) {
            if (children.empty()) {
                return;
            }
            (void)qtParent->takeChildren();
            for (auto& child : children) {
                place(child->m_children, child->m_qt);
            }
            qtParent->addChildren(qtItemsOf(children));
        };
    place(m_items.m_roots, root);
    for (auto& item : m_items.m_roots) {
        item->applyExpanded();
    }
}

void TElTree::shareCaption(const TQVString& caption, std::shared_ptr<const TQVString>& text, QString& qtText)
{
    // A tree of patients takes turns between a patient's own caption and
    // the one its study and series rows share; keeping a few lets each of
    // them be shared instead of made anew at every turn.
    auto found = std::find_if(m_lastCaptions.begin(), m_lastCaptions.end(),
                              [&caption](const SharedCaption& kept) { return kept.text && *kept.text == caption; });
    if (found == m_lastCaptions.end()) {
        found = m_lastCaptions.end() - 1;
        found->text = std::make_shared<const TQVString>(caption);
        found->qt = toQt(caption);
    }
    // The latest first.
    std::rotate(m_lastCaptions.begin(), found, found + 1);
    text = m_lastCaptions.front().text;
    qtText = m_lastCaptions.front().qt;
}

TElTreeItem* TElTree::ItemOf(const QTreeWidgetItem* item) const
{
    if (!item || item->treeWidget() != this) {
        return nullptr;
    }
    return reinterpret_cast<TElTreeItem*>(item->data(0, ItemPointerRole).value<quintptr>());
}

TElTreeItem* TElTree::Selected() const
{
    const auto items = selectedItems();
    return items.isEmpty() ? nullptr : ItemOf(items.front());
}

void TElTree::SetSelected(TElTreeItem* item)
{
    clearSelection();
    if (item && item->m_tree == this) {
        item->m_qt->setSelected(true);
        setCurrentItem(item->m_qt);
    }
}

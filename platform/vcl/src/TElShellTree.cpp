/*
 * Builds a folder tree piece by piece. Every item carries its full path and an unread mark;
 * readChildren lists the folder on disc, adds an item for each subfolder and clears the mark. It
 * is reached from expanding an item, from the tree being shown and from openDownTo, which walks a
 * path name by name for SetSelectedPath and ShowFolder. The mark makes repeated calls harmless, so
 * callers need not check it.
 */
#include "TElShellTree.h"

#include <QHeaderView>
#include <QPalette>

#include <algorithm>
#include <filesystem>
#include <cstdint>
#include <system_error>
#include <vector>

namespace {

constexpr int ShellPathRole = Qt::UserRole;
// A folder whose children are not read yet carries this role.
constexpr int ShellUnreadRole = Qt::UserRole + 1;

// The names of the folder's subfolders, without those that begin with ".";
// at most `most` of them.
std::vector<std::string> subfolderNames(const std::string& folder, size_t most)
{
    std::vector<std::string> names;
    std::error_code error;
    // Errors go to error codes instead of exceptions: a folder that cannot be opened gives an
    // empty list, and an entry whose kind cannot be told is left out. A link to a folder counts as
    // a folder, since is_directory follows links.
    std::filesystem::directory_iterator it(folder, std::filesystem::directory_options::skip_permission_denied, error);
    for (; !error && it != std::filesystem::directory_iterator() && names.size() < most; it.increment(error)) {
        const std::string name = it->path().filename().string();
        std::error_code kindError;
        if (!name.empty() && name[0] != '.' && it->is_directory(kindError))
            names.push_back(name);
    }
    return names;
}

} // namespace

TElShellTree::TElShellTree(QWidget* parent) : QTreeWidget(parent)
{
    setColumnCount(1);
    header()->hide();
    setSelectionMode(QAbstractItemView::SingleSelection);
    QTreeWidgetItem* root = addFolder(nullptr, "/", "/");
    // Expanded before the signal is connected, so this does not read "/"; showEvent or openDownTo
    // does that later.
    root->setExpanded(true);
    connect(this, &QTreeWidget::itemExpanded, this, [this](QTreeWidgetItem* item) { readChildren(item); });
    connect(this, &QTreeWidget::currentItemChanged, this, [this](QTreeWidgetItem*, QTreeWidgetItem*) {
        if (OnAfterSelectionChange)
            OnAfterSelectionChange();
    });
}

void TElShellTree::showEvent(QShowEvent* event)
{
    readChildren(topLevelItem(0));
    QTreeWidget::showEvent(event);
}

QTreeWidgetItem* TElShellTree::addFolder(QTreeWidgetItem* parent, const QString& name, const QString& path)
{
    auto* item = parent != nullptr ? new QTreeWidgetItem(parent) : new QTreeWidgetItem(this);
    item->setText(0, name);
    item->setData(0, ShellPathRole, path);
    item->setData(0, ShellUnreadRole, true);
    item->setChildIndicatorPolicy(QTreeWidgetItem::ShowIndicator);
    return item;
}

void TElShellTree::readChildren(QTreeWidgetItem* item)
{
    if (item == nullptr || !item->data(0, ShellUnreadRole).toBool())
        return;
    // Cleared before reading and not set again, so each folder is read once and its items stay as
    // that reading found them.
    item->setData(0, ShellUnreadRole, false);
    const std::string folder = item->data(0, ShellPathRole).toString().toStdString();
    std::vector<std::string> names = subfolderNames(folder, SIZE_MAX);
    // Plain byte order: "Zoo" comes before "apple".
    std::sort(names.begin(), names.end());
    for (const std::string& name : names) {
        // Only the root's path ends in a slash: "/" gives "/usr", and "/usr" gives "/usr/lib",
        // with no doubled slash.
        const std::string path = folder == "/" ? "/" + name : folder + "/" + name;
        QTreeWidgetItem* child = addFolder(item, QString::fromStdString(name), QString::fromStdString(path));
        // A folder without subfolders shows no expander; looked at only
        // when its parent opens, so the tree never walks the whole disc.
        if (subfolderNames(path, 1).empty())
            child->setChildIndicatorPolicy(QTreeWidgetItem::DontShowIndicator);
    }
    if (names.empty())
        item->setChildIndicatorPolicy(QTreeWidgetItem::DontShowIndicator);
}

TQVString TElShellTree::SelectedPath() const
{
    const QTreeWidgetItem* item = currentItem();
    return item == nullptr ? TQVString() : TQVString(item->data(0, ShellPathRole).toString().toStdString());
}

QTreeWidgetItem* TElShellTree::openDownTo(const TQVString& path)
{
    std::error_code error;
    // Normalising works on the text alone: "/usr/./lib/../share/" becomes "/usr/share/". The
    // closing slash yields an empty last part, which the loop skips. For "/" there are no parts,
    // and the root item is the result.
    const std::filesystem::path target = std::filesystem::path(std::string(path)).lexically_normal();
    if (!target.is_absolute() || !std::filesystem::is_directory(target, error))
        return nullptr;
    QTreeWidgetItem* item = topLevelItem(0);
    for (const auto& part : target.relative_path()) {
        const std::string name = part.string();
        if (name.empty())
            continue;
        // Items exist only for folders already read, so each level is read before its names are
        // searched. Expanding would not do for the root: it is already expanded and sends no
        // signal.
        readChildren(item);
        QTreeWidgetItem* next = nullptr;
        for (int i = 0; i < item->childCount() && next == nullptr; ++i)
            if (item->child(i)->text(0).toStdString() == name)
                next = item->child(i);
        // Reached for an existing folder that the tree leaves out, such as one below a name that
        // begins with ".".
        if (next == nullptr)
            return nullptr;
        item->setExpanded(true);
        item = next;
    }
    return item;
}

bool TElShellTree::SetSelectedPath(const TQVString& path)
{
    QTreeWidgetItem* item = openDownTo(path);
    if (item == nullptr)
        return false;
    // Runs OnAfterSelectionChange through the signal, but only if the current item really changes.
    setCurrentItem(item);
    scrollToItem(item);
    return true;
}

bool TElShellTree::ShowFolder(const TQVString& path)
{
    QTreeWidgetItem* item = openDownTo(path);
    if (item == nullptr)
        return false;
    // Read explicitly because an item already expanded, as the root is from the start, sends no
    // signal. The subfolders must be there before scrolling, or the folder could not be brought to
    // the top with them below it.
    readChildren(item);
    item->setExpanded(true);
    scrollToItem(item, QAbstractItemView::PositionAtTop);
    return true;
}

void TElShellTree::SetColours(const QColor& background, const QColor& text, const QColor& selection,
                              const QColor& selectionText)
{
    // Starts from the present palette, so the roles not set here keep their colours. The selection
    // looks the same with and without the focus.
    QPalette colours = palette();
    colours.setColor(QPalette::Base, background);
    colours.setColor(QPalette::Window, background);
    colours.setColor(QPalette::Text, text);
    colours.setColor(QPalette::Highlight, selection);
    colours.setColor(QPalette::HighlightedText, selectionText);
    colours.setColor(QPalette::Inactive, QPalette::Highlight, selection);
    colours.setColor(QPalette::Inactive, QPalette::HighlightedText, selectionText);
    setPalette(colours);
}

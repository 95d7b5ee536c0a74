#pragma once
// The folder tree: the file system's folders from the root "/" down (the
// mounted volumes are folders under it), folders only, names that begin with
// "." left out, sorted by name. A folder's subfolders are read when it is
// first expanded; those of "/" when the tree first shows (or a path is chosen
// before), so that a tree on a page nobody opens reads no folder. Choosing a
// folder, by the user or by code, runs OnAfterSelectionChange; SelectedPath
// gives its full path. GUI thread only.

#include "TQVString.h"

#include <QColor>
#include <QTreeWidget>

#include <cstdint>
#include <functional>

class TElShellTree : public QTreeWidget
{
public:
    explicit TElShellTree(QWidget* parent = nullptr);

    // The chosen folder's full path; empty when none is chosen.
    TQVString SelectedPath() const;
    // Opens the tree down to the folder and chooses it; false (nothing
    // changed) when the path is no folder the tree shows.
    bool SetSelectedPath(const TQVString& path);
    // Opens the tree down to the folder and shows it with its subfolders at
    // the top, choosing nothing; false when the path is no folder the tree
    // shows.
    bool ShowFolder(const TQVString& path);

    // The look: background, text and the selection's colours.
    void SetColours(const QColor& background, const QColor& text, const QColor& selection,
                    const QColor& selectionText);

    std::function<void()> OnAfterSelectionChange;
    intptr_t Tag = 0;

protected:
    void showEvent(QShowEvent* event) override;

private:
    // The folder's item with every folder above it expanded; null when the
    // path is no folder the tree shows.
    QTreeWidgetItem* openDownTo(const TQVString& path);
    QTreeWidgetItem* addFolder(QTreeWidgetItem* parent, const QString& name, const QString& path);
    void readChildren(QTreeWidgetItem* item);
};

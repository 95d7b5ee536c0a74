#pragma once
// The class library's pop-up menu and its entries. An entry has a caption
// ("-" is a separator), a tick, an enabled state, a `Tag` (a number or a
// pointer), an image index, a column break (it starts a new column) and
// entries of its own (a submenu); the entry owns them. Click runs OnClick.
//
// Popup does not block: it runs OnPopup (which may rebuild the entries),
// shows a Qt menu built from the entries at the screen point and returns; a
// chosen entry runs its Click later, from the event loop. Tests call the
// entries' Click directly. A menu shown before is closed by the next Popup
// and by rebuilding; a Qt action never outlives its entry.

#include "TQVString.h"

#include <QMenu>
#include <QObject>
#include <QPointer>

#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

class TMenuItem : public QObject
{
public:
    TMenuItem() = default;
    explicit TMenuItem(const TQVString& caption) : m_caption(caption) {}

    TQVString Caption() const { return m_caption; }
    void SetCaption(const TQVString& caption) { m_caption = caption; }
    bool IsSeparator() const { return m_caption == "-"; }
    bool Checked = false;
    bool Enabled = true;
    // Starts a new column of the menu.
    bool Break = false;
    int32_t ImageIndex = -1;
    intptr_t Tag = 0;
    std::function<void(TMenuItem* sender)> OnClick;

    // Submenu entries.
    TMenuItem* Add(std::unique_ptr<TMenuItem> item);
    TMenuItem* Add(const TQVString& caption);
    int32_t Count() const { return static_cast<int32_t>(m_items.size()); }
    // Entry i, null out of range.
    TMenuItem* Items(int32_t i) const;
    TMenuItem* Parent() const { return m_parent; }
    void Clear() { m_items.clear(); }

    // Runs OnClick with this entry as sender (nothing for a disabled entry).
    void Click();

private:
    TQVString m_caption;
    TMenuItem* m_parent = nullptr;
    std::vector<std::unique_ptr<TMenuItem>> m_items;
};

class TPopupMenu
{
public:
    TPopupMenu();
    ~TPopupMenu();
    TPopupMenu(const TPopupMenu&) = delete;
    TPopupMenu& operator=(const TPopupMenu&) = delete;

    // The top-level entries.
    TMenuItem& Items() { return m_items; }
    // The control the menu was opened for (set by the opener); not owned.
    QObject* PopupComponent = nullptr;
    std::function<void(TPopupMenu* sender)> OnPopup;
    intptr_t Tag = 0;

    // Runs OnPopup and shows the menu at the screen point without waiting.
    void Popup(int32_t x, int32_t y);
    // The menu shown last while it is open; null otherwise.
    QMenu* ShownMenu() const { return m_shown && m_shown->isVisible() ? m_shown.data() : nullptr; }
    // Closes a shown menu.
    void CloseMenu();

private:
    TMenuItem m_items;
    QPointer<QMenu> m_shown;
};

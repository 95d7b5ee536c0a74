#include "TPopupMenu.h"

#include <QMenu>

TMenuItem* TMenuItem::Add(std::unique_ptr<TMenuItem> item)
{
    if (!item)
        return nullptr;
    item->m_parent = this;
    m_items.push_back(std::move(item));
    return m_items.back().get();
}

TMenuItem* TMenuItem::Add(const TQVString& caption)
{
    return Add(std::make_unique<TMenuItem>(caption));
}

TMenuItem* TMenuItem::Items(int32_t i) const
{
    if (i < 0 || i >= Count())
        return nullptr;
    return m_items[static_cast<size_t>(i)].get();
}

void TMenuItem::Click()
{
    if (Enabled && OnClick)
        OnClick(this);
}

namespace {

void BuildMenu(QMenu& menu, TMenuItem& items)
{
    for (int32_t i = 0; i < items.Count(); ++i) {
        TMenuItem* item = items.Items(i);
        // Qt menus have no column breaks; a separator marks where the column
        // would start.
        if (item->IsSeparator() || (item->Break && i > 0)) {
            menu.addSeparator();
            if (item->IsSeparator())
                continue;
        }
        const QString caption = QString::fromStdString(item->Caption());
        if (item->Count() > 0) {
            QMenu* sub = menu.addMenu(caption);
            sub->setEnabled(item->Enabled);
            BuildMenu(*sub, *item);
            continue;
        }
        QAction* action = menu.addAction(caption);
        action->setEnabled(item->Enabled);
        action->setCheckable(item->Checked);
        action->setChecked(item->Checked);
        QPointer<TMenuItem> guarded(item);
        QObject::connect(action, &QAction::triggered, action, [guarded] {
            if (guarded)
                guarded->Click();
        });
    }
}

} // namespace

TPopupMenu::TPopupMenu() = default;

TPopupMenu::~TPopupMenu()
{
    CloseMenu();
}

void TPopupMenu::CloseMenu()
{
    if (m_shown) {
        m_shown->close();
        m_shown->deleteLater();
        m_shown.clear();
    }
}

void TPopupMenu::Popup(int32_t x, int32_t y)
{
    CloseMenu();
    if (OnPopup)
        OnPopup(this);
    // Closed, the menu only hides: it goes at the next popup or with this
    // object. Deleted on closing, it could go while an entry's handler that
    // lets pending events run is still called from its own mouse handler.
    auto* menu = new QMenu();
    BuildMenu(*menu, m_items);
    m_shown = menu;
    menu->popup(QPoint(x, y));
}

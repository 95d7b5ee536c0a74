#pragma once
// The named parts of a print window page: its "PAPER_BACK", the paper
// "VP_Back" on that, and on the paper the logo strip "Logo" holding "Image".

#include "TPanel.h"

#include <QString>
#include <QWidget>

// The direct child of that name and type, null when there is none.
template <typename T>
T* DirectChild(const QWidget* parent, const char* name)
{
    if (parent == nullptr)
        return nullptr;
    return dynamic_cast<T*>(parent->findChild<QWidget*>(QString::fromLatin1(name), Qt::FindDirectChildrenOnly));
}

// The paper of a page: its "PAPER_BACK" and the "VP_Back" on it.
inline TPanel* PaperOfPage(const QWidget* page)
{
    return DirectChild<TPanel>(DirectChild<TPanel>(page, "PAPER_BACK"), "VP_Back");
}

/*
 * Ties the Esc key to a callback through one named QShortcut child of the window, which later
 * calls find again.
 */
#include "EscapeAction.h"

#include <QKeySequence>
#include <QShortcut>
#include <QWidget>

void SetEscapeAction(QWidget* window, std::function<void()> action)
{
    if (window == nullptr)
        return;
    // Owned by the window: it ends with it.
    auto* shortcut = window->findChild<QShortcut*>("EscapeAction", Qt::FindDirectChildrenOnly);
    if (shortcut == nullptr) {
        shortcut = new QShortcut(QKeySequence(Qt::Key_Escape), window);
        shortcut->setObjectName("EscapeAction");
        shortcut->setContext(Qt::WindowShortcut);
    }
    // Drops the earlier action's connection; otherwise one press would run both.
    shortcut->disconnect();
    QObject::connect(shortcut, &QShortcut::activated, window, [action = std::move(action)] {
        if (action)
            action();
    });
}

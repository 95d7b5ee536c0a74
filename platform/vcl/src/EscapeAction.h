#pragma once
// Esc pressed anywhere in a window runs an action of its form: a dialog's
// cancel, a tool window's close, as people expect of a dialog.

#include <functional>

class QWidget;

// A second call for the same window replaces the action of the first.
void SetEscapeAction(QWidget* window, std::function<void()> action);

#pragma once
// The window binding of a QWidget top-level window (see WindowBinding in
// WinWindows.h). Header-only, so that this library needs no Qt Widgets;
// whoever includes it links Qt6::Widgets (the class library does).
//
// Changing the stay-on-top hint of a shown widget makes Qt hide it; the
// binding shows it again, so the change keeps the window on the screen.

#include "WinWindows.h"

#include <QPointer>
#include <QWidget>

inline WindowBinding WidgetWindowBinding(QWidget* widget)
{
    QPointer<QWidget> guarded(widget);
    WindowBinding binding;
    binding.setStaysOnTop = [guarded](bool on) {
        if (!guarded || guarded->windowFlags().testFlag(Qt::WindowStaysOnTopHint) == on)
            return;
        const bool shown = guarded->isVisible();
        guarded->setWindowFlag(Qt::WindowStaysOnTopHint, on);
        if (shown)
            guarded->show();
    };
    binding.raise = [guarded] {
        if (guarded)
            guarded->raise();
    };
    binding.activate = [guarded] {
        if (guarded)
            guarded->activateWindow();
    };
    binding.move = [guarded](int32_t x, int32_t y) {
        if (guarded)
            guarded->move(x, y);
    };
    binding.resize = [guarded](int32_t width, int32_t height) {
        if (guarded)
            guarded->resize(width, height);
    };
    return binding;
}

// RegisterWindow for a QWidget with its binding.
inline HWND RegisterWidgetWindow(QWidget* widget, const TQVString& className, WindowProc handler,
                                 bool reachableFromOtherInstances = false)
{
    WindowOptions options;
    options.reachableFromOtherInstances = reachableFromOtherInstances;
    options.binding = WidgetWindowBinding(widget);
    return RegisterWindow(widget, className, std::move(handler), std::move(options));
}

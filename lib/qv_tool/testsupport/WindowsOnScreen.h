#pragma once
// What a screenshot waits for before it grabs the screen: every shown window
// is on the screen and painted as its widgets stand, and the test's own state
// (a text set, an image loaded, a row listed) holds. A wait for these states,
// never for a time: a busy machine takes longer, never gives another picture.
// For test programs with Qt Widgets only.

#include "DevodirTestSupport.h"

#include <QApplication>
#include <QGuiApplication>
#include <QImage>
#include <QPixmap>
#include <QScreen>
#include <QWidget>
#include <QWindow>

#include <gtest/gtest.h>

#include <unistd.h>

#include <chrono>
#include <functional>
#include <string>

namespace devodirtest {

// Runs the event loop until `done` holds (true) or WaitBound has passed
// (false). Each pass first syncs with the window system, so that the answers
// to every request made so far (a window's exposure among them) are taken
// in, and hands out the posted events: the deferred layouts and the paints
// that updates asked for, each painted and put on the screen as it is taken.
inline bool PumpEventsUntil(const std::function<bool()>& done)
{
    const auto giveUp = std::chrono::steady_clock::now() + WaitBound;
    for (;;) {
        QGuiApplication::sync();
        QCoreApplication::sendPostedEvents();
        if (done())
            return true;
        if (std::chrono::steady_clock::now() > giveUp)
            return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        ::usleep(2000);
    }
}

// The shown top-level windows not yet on the screen, named for a failure
// message; empty when every one is. A window counts once the window system
// has exposed it and its widget has taken the exposure, which paints it then
// and there. Windows kept off the screen on purpose, and those of no size,
// which the window system never maps, are not waited for.
inline std::string WindowsNotOnScreen()
{
    std::string missing;
    for (QWidget* widget : QApplication::topLevelWidgets()) {
        if (!widget->isVisible() || widget->testAttribute(Qt::WA_DontShowOnScreen) ||
            widget->testAttribute(Qt::WA_OutsideWSRange))
            continue;
        const QWindow* window = widget->windowHandle();
        if (window != nullptr && window->isExposed() && widget->testAttribute(Qt::WA_Mapped))
            continue;
        const QString name = !widget->objectName().isEmpty() ? widget->objectName() : widget->windowTitle();
        missing += std::string(missing.empty() ? "" : ", ") + widget->metaObject()->className() + " \"" +
                   name.toStdString() + "\"";
    }
    return missing;
}

// Runs the event loop until every shown window is on the screen and painted
// and `ready` holds (an empty `ready` always holds); fails after WaitBound
// with what did not happen. Once it succeeds the screen shows the windows as
// they stand.
inline ::testing::AssertionResult WaitUntilOnScreen(const std::function<bool()>& ready = {},
                                                    const std::string& readyMeans = "the test's own state")
{
    std::string missing;
    bool readyHolds = false;
    const bool shown = PumpEventsUntil([&] {
        missing = WindowsNotOnScreen();
        readyHolds = !ready || ready();
        return missing.empty() && readyHolds;
    });
    if (shown) {
        // What the last pass posted anew (the paint a label's new text asks
        // for) is painted too.
        QGuiApplication::sync();
        QCoreApplication::sendPostedEvents();
        return ::testing::AssertionSuccess();
    }
    ::testing::AssertionResult failure = ::testing::AssertionFailure();
    failure << "after " << WaitBound.count() << " s:";
    if (!missing.empty())
        failure << " not exposed and painted on the screen: " << missing << ";";
    if (!readyHolds)
        failure << " " << readyMeans << " did not come about";
    return failure;
}

// The whole screen as the window system shows it.
inline QImage GrabScreen()
{
    QScreen* screen = QGuiApplication::primaryScreen();
    return screen != nullptr ? screen->grabWindow(0).toImage().convertToFormat(QImage::Format_RGB32) : QImage();
}

// The whole screen once every shown window is on it. A wait that fails fails
// the test, but not at once: the picture and the checks on it still say what
// did show.
inline QImage GrabScreenOnceShown()
{
    EXPECT_TRUE(WaitUntilOnScreen());
    return GrabScreen();
}

} // namespace devodirtest

#pragma once
// What the viewer window tests share: the application object made once per
// test process (offscreen), a global setting changed for one test, an image
// store of the test's own, a viewer window placed in a shown parent the way
// the monitor frames hold them, and the screenshot tests' child run on an X
// server of its own (Xvfb).

#include "DevodirTestSupport.h"
#include "TApplication.h"
#include "TDataMan.h"
#include "TFORM_MAIN.h"
#include "ViewerControllerCalls.h"
#include "WinCursorPos.h"
#include "WinGuiThread.h"
#include "WindowsOnScreen.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QGuiApplication>
#include <QScreen>
#include <QColor>
#include <QImage>
#include <QPixmap>
#include <QRect>
#include <QWidget>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <memory>
#include <set>
#include <string>

namespace viewertest {

inline TApplication& application()
{
    if (Application == nullptr) {
        if (std::getenv("QT_QPA_PLATFORM") == nullptr)
            ::setenv("QT_QPA_PLATFORM", "offscreen", 1);
        // Qt takes the name of the test program that runs.
        static std::string name = std::filesystem::canonical("/proc/self/exe").filename().string();
        static int argc = 1;
        static char* argv[] = {name.data(), nullptr};
        new TApplication(argc, argv);   // lives until the process ends, as the program's does
        AttachGuiThread();
    }
    return *Application;
}

using devodirtest::ScopedGlobal;

// The pointer placed for the scope: a button held still is one whose
// pointer stays where it went down when the hold timer runs.
class PointerPlaced
{
public:
    explicit PointerPlaced(QPoint at) { PlaceCursorPos(at); }
    ~PointerPlaced() { PlaceCursorPos(std::nullopt); }
    PointerPlaced(const PointerPlaced&) = delete;
    PointerPlaced& operator=(const PointerPlaced&) = delete;
};

// A store of its own for the windows made with it (ViewerInFrame), handed
// to them in their context.
class StoreScope
{
public:
    StoreScope() = default;
    StoreScope(const StoreScope&) = delete;
    StoreScope& operator=(const StoreScope&) = delete;

    // A loaded series of count images with their change records.
    void loadSeries(int32_t slot, int32_t count)
    {
        store.AllocSeries(slot, count);
        store.GetSerieBilder(slot)->ImageCount = count;
        for (int32_t i = 1; i <= count; ++i)
            store.GetDataChange(slot, i);
    }

    TDataMan store;
};

// A shown parent of 1000 x 800 (the monitor frame's part) and a viewer
// window in it with the given bounds.
struct ViewerInFrame {
    ViewerInFrame(int32_t left, int32_t top, int32_t width, int32_t height, int32_t monitor = 5)
        : ViewerInFrame(left, top, width, height, nullptr, monitor)
    {
    }
    // The same window over a store of its own.
    ViewerInFrame(int32_t left, int32_t top, int32_t width, int32_t height, StoreScope& store,
                  int32_t monitor = 5)
        : ViewerInFrame(left, top, width, height, &store.store, monitor)
    {
    }
    ViewerInFrame(int32_t left, int32_t top, int32_t width, int32_t height, TDataMan* store, int32_t monitor)
    {
        application();
        frame = std::make_unique<QWidget>();
        frame->resize(1000, 800);
        frame->show();
        ViewerContext context = NewViewerContext();
        if (store != nullptr)
            context.Store = store;
        viewer = new TFORM_MAIN(frame.get(), std::move(context), left, top, width, height, 1, 1);
        viewer->MonitorIndex = monitor;
    }

    // The window as it shows on the screen.
    QImage render() const { return viewer->grab().toImage().convertToFormat(QImage::Format_RGB32); }

    std::unique_ptr<QWidget> frame;
    TFORM_MAIN* viewer = nullptr;   // owned by the frame
};

// A screenshot child's picture: the X server's screen within `area`, saved
// as PNG at `path` (the file its parent named).
inline ::testing::AssertionResult saveScreenArea(const QRect& area, const char* path)
{
    if (QGuiApplication::primaryScreen() == nullptr)
        return ::testing::AssertionFailure() << "no screen";
    const QImage shot = devodirtest::GrabScreen().copy(area);
    if (!shot.save(QString::fromLocal8Bit(path), "PNG"))
        return ::testing::AssertionFailure() << "cannot save " << path;
    return ::testing::AssertionSuccess();
}

struct ShotRun {
    std::filesystem::path shot; // <build>/screenshots/<name>
    int status = -1;            // the child's exit status
    std::string log;            // what the child and the X server wrote
};

// What a screenshot test reads of its picture: how many pixels of an area
// pass a test of their colour, how many colours an area holds (an image
// holds many, an empty tile one).
inline int32_t countPixels(const QImage& picture, const QRect& area, const std::function<bool(const QColor&)>& test)
{
    int32_t count = 0;
    for (int32_t y = area.top(); y <= area.bottom(); ++y)
        for (int32_t x = area.left(); x <= area.right(); ++x)
            count += test(picture.pixelColor(x, y)) ? 1 : 0;
    return count;
}

// The largest difference of one colour channel between two pictures of one
// size.
inline int32_t largestChannelDifference(const QImage& a, const QImage& b)
{
    int32_t largest = 0;
    for (int32_t y = 0; y < a.height(); ++y)
        for (int32_t x = 0; x < a.width(); ++x) {
            const QRgb p = a.pixel(x, y);
            const QRgb q = b.pixel(x, y);
            largest = std::max({largest, std::abs(qRed(p) - qRed(q)), std::abs(qGreen(p) - qGreen(q)),
                                std::abs(qBlue(p) - qBlue(q))});
        }
    return largest;
}

inline size_t distinctColours(const QImage& picture, const QRect& area)
{
    std::set<QRgb> colours;
    for (int32_t y = area.top(); y <= area.bottom(); ++y)
        for (int32_t x = area.left(); x <= area.right(); ++x)
            colours.insert(picture.pixel(x, y));
    return colours.size();
}

// Near black and near white, as text, frames and saturated image parts are.
inline bool darkPixel(const QColor& c)
{
    return std::max({c.red(), c.green(), c.blue()}) < 40;
}
inline bool lightPixel(const QColor& c)
{
    return std::min({c.red(), c.green(), c.blue()}) > 200;
}

// The body of the program's floating forms (cine, palette editor, density).
inline const QColor FloatingFormBody(28, 55, 55);
// A point of a skinned form's body: the skin's base colour blended with the
// skin's background picture, teal and blue tones (never grey, black or white).
inline bool skinBodyPixel(const QColor& c)
{
    return c.green() - c.red() >= 20 && c.blue() - c.red() >= 20;
}

// A screenshot test runs twice: the parent case (which needs xvfb-run,
// devodirtest::SetupXvfb) starts this test program again under xvfb-run for
// the child case, which finds where to save the shot in its variable and
// grabs the X server's screen.
// Runs the cases of `childFilter` of this test program on a new X server of
// `screen` ("<width>x<height>"), with `variable` naming the shot's file. The
// test program lies in <build>/app; the shot goes to <build>/screenshots,
// where an old one is removed first.
inline ShotRun runShotChild(const char* variable, const std::string& name, const std::string& childFilter,
                            const std::string& screen)
{
    const std::filesystem::path program = std::filesystem::canonical("/proc/self/exe");
    const std::filesystem::path folder = program.parent_path().parent_path() / "screenshots";
    std::filesystem::create_directories(folder);
    ShotRun run;
    run.shot = folder / name;
    std::filesystem::remove(run.shot);
    devodirtest::TempFolder work("devodir-shot");
    const std::string log = work.file("xvfb.log");
    const std::string command = "QT_QPA_PLATFORM=xcb " + std::string(variable) + "='" + run.shot.string() +
                                "' xvfb-run -a -s '-screen 0 " + screen + "x24' '" + program.string() +
                                "' --gtest_filter=" + childFilter + " " + devodirtest::kRunChildCases + " > '" + log + "' 2>&1";
    run.status = std::system(command.c_str());
    run.log = devodirtest::readFile(log);
    return run;
}

} // namespace viewertest

#pragma once
// What the viewer window tests share: the application object made once per
// test process (offscreen), a global setting changed for one test, an image
// store installed as the program's store, and a viewer window placed in a
// shown parent the way the monitor frames hold them.

#include "DevodirTestSupport.h"
#include "TApplication.h"
#include "TDataMan.h"
#include "TFORM_MAIN.h"
#include "WinGuiThread.h"

#include <gtest/gtest.h>

#include <QImage>
#include <QWidget>

#include <cstdlib>
#include <memory>

namespace viewertest {

inline TApplication& application()
{
    if (Application == nullptr) {
        if (std::getenv("QT_QPA_PLATFORM") == nullptr)
            ::setenv("QT_QPA_PLATFORM", "offscreen", 1);
        static int argc = 1;
        static char name[] = "app_viewer_tests";
        static char* argv[] = {name, nullptr};
        new TApplication(argc, argv);   // lives until the process ends, as the program's does
        AttachGuiThread();
    }
    return *Application;
}

// Sets a global for the scope and gives the old value back.
template <class T>
class ScopedGlobal
{
public:
    ScopedGlobal(T& global, T value) : m_global(global), m_saved(global) { m_global = value; }
    ~ScopedGlobal() { m_global = m_saved; }
    ScopedGlobal(const ScopedGlobal&) = delete;
    ScopedGlobal& operator=(const ScopedGlobal&) = delete;

private:
    T& m_global;
    T m_saved;
};

// A store of its own as the program's store for the scope.
class StoreScope
{
public:
    StoreScope() : m_saved(DataMan) { DataMan = &store; }
    ~StoreScope() { DataMan = m_saved; }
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

private:
    TDataMan* m_saved;
};

// A shown parent of 1000 x 800 (the monitor frame's part) and a viewer
// window in it with the given bounds.
struct ViewerInFrame {
    ViewerInFrame(int32_t left, int32_t top, int32_t width, int32_t height, int32_t monitor = 5)
    {
        application();
        frame = std::make_unique<QWidget>();
        frame->resize(1000, 800);
        frame->show();
        viewer = new TFORM_MAIN(frame.get(), left, top, width, height, 1, 1);
        viewer->MonitorIndex = monitor;
    }

    // The window as it shows on the screen.
    QImage render() const { return viewer->grab().toImage().convertToFormat(QImage::Format_RGB32); }

    std::unique_ptr<QWidget> frame;
    TFORM_MAIN* viewer = nullptr;   // owned by the frame
};

} // namespace viewertest

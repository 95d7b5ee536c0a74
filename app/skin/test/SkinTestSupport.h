#pragma once
// What the skin engine's pixel tests share. The skin pictures are read once
// per process, so this test program writes its own skin folder before the
// first skinned form: a black background picture of 1280 x 1024, small
// pictures of its own for the other files, and no "grip_leftright.bmp" (the
// one missing file). The first skinned form is built by the environment with
// the log captured; then the folder is deleted, so every later form shows
// that nothing is read again.

#include "DevodirTestSupport.h"
#include "TApplication.h"
#include "WinGuiThread.h"

#include <QColor>
#include <QCoreApplication>
#include <QImage>

#include <cstdlib>
#include <string>

namespace skintest {

inline TApplication& application()
{
    if (Application == nullptr) {
        if (std::getenv("QT_QPA_PLATFORM") == nullptr)
            ::setenv("QT_QPA_PLATFORM", "offscreen", 1);
        static int argc = 1;
        static char name[] = "app_skin_tests";
        static char* argv[] = {name, nullptr};
        new TApplication(argc, argv);
        AttachGuiThread();
    }
    return *Application;
}

inline void settle()
{
    for (int i = 0; i < 5; ++i)
        QCoreApplication::processEvents();
}

// What the environment saw while the first skinned form was built.
struct FirstLoad
{
    std::string Log;
    bool FormBuilt = false;
    std::string Folder;
};
const FirstLoad& firstLoad();

// Each channel within one level of the expected value.
inline ::testing::AssertionResult Near(const QColor& actual, int red, int green, int blue)
{
    if (std::abs(actual.red() - red) <= 1 && std::abs(actual.green() - green) <= 1 &&
        std::abs(actual.blue() - blue) <= 1)
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "(" << actual.red() << ", " << actual.green() << ", " << actual.blue()
                                         << ") is not (" << red << ", " << green << ", " << blue << ")";
}

// A background picture whose pixel (x, y) is red x, green y, blue 0.
inline QImage CoordinatePicture(int width, int height)
{
    QImage picture(width, height, QImage::Format_ARGB32);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            picture.setPixel(x, y, qRgba(x & 0xFF, y & 0xFF, 0, 1));
    return picture;
}

// The colour a background blend (alpha 120) of a source colour gives on the
// base colour.
inline QColor BlendOnBase(int red, int green, int blue)
{
    const auto channel = [](int base, int source) {
        return (source * 120 + 127) / 255 + (base * 254 + 127) / 255;
    };
    return QColor(channel(28, red), channel(55, green), channel(55, blue));
}

} // namespace skintest

// The skin's background picture fitted to the largest monitor, and the skin
// files read once each: the same pixels as a black picture of the new size
// with the old one stretched over it, from the program's own skin.

#include "DevodirTestSupport.h"
#include "GlyphStretch.h"
#include "MonitorWindows.h"
#include "SkinCalls.h"
#include "SkinPictures.h"

#include <gtest/gtest.h>

#include <QImage>

#include <cstring>
#include <filesystem>

namespace {

std::string ProgramSkinFolder()
{
    return (std::filesystem::path(DEVODIR_PROGRAM).parent_path() / "skin").string() + "/";
}

// How the background was fitted before: a black picture of the new size with
// the old one stretched smoothly over the whole of it.
QImage FittedOverBlack(const QImage& picture, int32_t width, int32_t height)
{
    const QImage old = picture.convertToFormat(QImage::Format_RGB32);
    QImage resized(width, height, QImage::Format_RGB32);
    resized.fill(Qt::black);
    StretchHalftone(resized, resized.rect(), old);
    SetSkinBitmapAlpha(resized);
    return resized;
}

TEST(SkinBackgroundFit, TheFittedBackgroundHasThePixelsOfTheStretchOverBlack)
{
    SkinPictureSet skin;
    LoadSkinPictures(skin, ProgramSkinFolder());
    ASSERT_FALSE(skin.Aurora.isNull()) << ProgramSkinFolder();
    QImage small(7, 5, QImage::Format_RGB32);
    for (int y = 0; y < small.height(); ++y)
        for (int x = 0; x < small.width(); ++x)
            small.setPixel(x, y, qRgb(x * 36, y * 50, (x + y) * 20));
    SetSkinBitmapAlpha(small);
    struct Case
    {
        const char* name;
        QImage picture;
        int32_t maxWidth, maxHeight;
        QSize size;
    };
    const Case cases[] = {
        {"the skin on one full-HD monitor", skin.Aurora, 1920, 1080, {1920, 1200}},
        {"the skin on a small monitor", skin.Aurora, 800, 600, {1200, 1200}},
        {"the skin on a wide monitor", skin.Aurora, 2560, 1440, {2560, 1440}},
        {"a small picture", small, 1300, 1250, {1300, 1250}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QImage fitted = c.picture;
        FitSkinBackground(fitted, c.maxWidth, c.maxHeight);
        const QImage expected = FittedOverBlack(c.picture, c.size.width(), c.size.height());
        ASSERT_EQ(fitted.size(), c.size);
        EXPECT_EQ(fitted.format(), QImage::Format_ARGB32);
        EXPECT_TRUE(fitted == expected);
    }
}

TEST(SkinBackgroundFit, TheBackgroundFileIsReadOnceForBackgroundAndSheet)
{
    SkinPictureSet skin;
    LoadSkinPictures(skin, ProgramSkinFolder());
    ASSERT_FALSE(skin.Aurora.isNull());
    EXPECT_TRUE(skin.AuroraSheet == skin.Aurora);
    EXPECT_EQ(skin.AuroraSheet.constBits(), skin.Aurora.constBits());
    // Each is a picture of its own as soon as one changes.
    skin.Aurora.setPixel(0, 0, 0x01FF0000u);
    EXPECT_NE(skin.AuroraSheet.pixel(0, 0), 0x01FF0000u);
    QImage fromFile(QString::fromStdString(ProgramSkinFolder() + "aurorabig.bmp"), "BMP");
    SetSkinBitmapAlpha(fromFile);
    EXPECT_TRUE(skin.AuroraSheet == fromFile);
}

} // namespace

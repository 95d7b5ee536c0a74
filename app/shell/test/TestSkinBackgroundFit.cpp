// The skin's background picture fitted to the largest monitor, and the skin
// files read once each: the same pixels as a black picture of the new size
// with the old one stretched over it, from the program's own skin.

#include "DevodirTestSupport.h"
#include "QVLog.h"
#include "GlyphStretch.h"
#include "MonitorWindows.h"
#include "SkinCalls.h"
#include "SkinPictures.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QImage>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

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

// --- The process's skin read ahead, in a child process ------------------------

// The skin files of the program without the named ones, in a folder of the
// test's own.
std::string SkinFolderWithout(devodirtest::TempFolder& folder, const std::vector<std::string>& left)
{
    const std::filesystem::path target = std::filesystem::path(folder.path()) / "skin";
    std::filesystem::create_directories(target);
    for (const auto& entry : std::filesystem::directory_iterator(ProgramSkinFolder())) {
        const std::string name = entry.path().filename().string();
        if (std::find(left.begin(), left.end(), name) == left.end())
            std::filesystem::copy_file(entry.path(), target / name);
    }
    return target.string() + "/";
}

// Runs in the child only, where nothing has read the process's skin: the set
// is read ahead from one folder and first asked for with another (or the
// same) folder set; it must equal the set read in place from the folder
// asked for, with the same ERROR lines.
TEST(SkinReadAheadChild, DISABLED_TheFirstAskGivesTheSetOfTheFolderAskedFor)
{
    const char* aheadFolder = std::getenv("DEVODIR_SKIN_AHEAD_FOLDER");
    const char* askedFolder = std::getenv("DEVODIR_SKIN_ASKED_FOLDER");
    ASSERT_NE(aheadFolder, nullptr) << "runs as the child of SkinReadAhead.TheSetTakenEqualsTheSetReadInPlace";
    ASSERT_NE(askedFolder, nullptr);
    ASSERT_FALSE(SkinPicturesLoaded());
    // As in the program, the workers run beside an application object: a
    // thread that used Qt without one keeps its thread data at exit.
    int argc = 1;
    char name[] = "app_shell_tests";
    char* argv[] = {name, nullptr};
    std::unique_ptr<QCoreApplication> application;
    if (QCoreApplication::instance() == nullptr)
        application = std::make_unique<QCoreApplication>(argc, argv);
    SetSkinFolder(aheadFolder);
    ReadSkinPicturesAhead([](const QImage& background) {
        QImage fitted = background;
        FitSkinBackground(fitted, 1920, 1080);
        return fitted;
    });
    SetSkinFolder(askedFolder);
    std::string takenLog;
    const SkinPictureSet* taken = nullptr;
    {
        devodirtest::LogCapture log(QV_LOG_INFO);
        taken = &SkinPictures();
        takenLog = log.text();
    }
    std::string inPlaceLog;
    SkinPictureSet inPlace;
    {
        devodirtest::LogCapture log(QV_LOG_INFO);
        LoadSkinPictures(inPlace, askedFolder);
        inPlaceLog = log.text();
    }
    const auto lines = [](const std::string& text) {
        std::vector<std::string> found;
        for (const std::string& line : devodirtest::splitLines(text)) {
            const size_t at = line.find("Cannot load skin picture ");
            if (at != std::string::npos)
                found.push_back(line.substr(at, line.find('\t', at) - at));
        }
        return found;
    };
    // Every expected file that is missing is told once, in the files' order.
    std::vector<std::string> told;
    std::vector<std::string> seen;
    for (const char* name : SkinPictureFiles()) {
        const std::string file = name;
        if (file == "KV.bmp" || file == "Home.bmp" || std::find(seen.begin(), seen.end(), file) != seen.end())
            continue;
        seen.push_back(file);
        if (!std::filesystem::exists(askedFolder + file))
            told.push_back("Cannot load skin picture " + std::string(askedFolder) + file);
    }
    EXPECT_EQ(lines(takenLog), told);
    EXPECT_EQ(lines(inPlaceLog), told);

    const auto pictures = [](const SkinPictureSet& set) {
        return std::vector<const QImage*>{&set.Aurora,        &set.AuroraSheet,  &set.Puzzle,
                                          &set.KV,            &set.Home,         &set.MenuLeft,
                                          &set.MenuMiddle,    &set.MenuRight,    &set.MenuDef,
                                          &set.MenuOver,      &set.MenuSel,      &set.MenuBottom,
                                          &set.CaptionGlyphs, &set.CaptionGlyphsPinned, &set.BandGlyphs,
                                          &set.BandGlyphsPinned, &set.CornerGlyphs, &set.BackDef,
                                          &set.BackOver,      &set.BackClick,    &set.GripBottom,
                                          &set.GripLeftRight, &set.HintInfo};
    };
    const std::vector<const QImage*> got = pictures(*taken);
    const std::vector<const QImage*> expected = pictures(inPlace);
    ASSERT_EQ(got.size(), SkinPictureCount);
    for (size_t i = 0; i < got.size(); ++i) {
        SCOPED_TRACE(SkinPictureFiles()[i]);
        EXPECT_EQ(got[i]->isNull(), expected[i]->isNull());
        EXPECT_EQ(got[i]->format(), expected[i]->format());
        EXPECT_TRUE(*got[i] == *expected[i]);
    }
    // The sheet shares the background's pixels, as when read in place.
    EXPECT_EQ(taken->AuroraSheet.constBits(), taken->Aurora.constBits());

    // The background prepared ahead is the fit of the background taken,
    // given once, and only while that background is unchanged.
    QImage background = taken->Aurora;
    if (std::getenv("DEVODIR_SKIN_CHANGE_BACKGROUND") != nullptr)
        background.setPixel(0, 0, background.pixel(0, 0) ^ 0x00FFFFFFu);
    const QImage prepared = TakePreparedSkinBackground(background);
    if (std::string(aheadFolder) != askedFolder || std::getenv("DEVODIR_SKIN_CHANGE_BACKGROUND") != nullptr) {
        EXPECT_TRUE(prepared.isNull());
    } else {
        QImage fitted = inPlace.Aurora;
        FitSkinBackground(fitted, 1920, 1080);
        EXPECT_EQ(prepared.size(), SkinBackgroundSize(1920, 1080));
        EXPECT_TRUE(prepared == fitted);
    }
    EXPECT_TRUE(TakePreparedSkinBackground(background).isNull()) << "given once";
}

TEST(SkinReadAhead, TheSetTakenEqualsTheSetReadInPlace)
{
    devodirtest::TempFolder folder("devodir-skin-ahead");
    const std::string whole = ProgramSkinFolder();
    const std::string withoutSome = SkinFolderWithout(folder, {"puzzle.bmp", "KV.bmp", "grip_bottom.bmp"});
    struct Case
    {
        const char* name;
        std::string ahead;
        std::string asked;
        bool changeBackground;
    };
    const Case cases[] = {
        {"the program's skin", whole, whole, false},
        {"files missing: their ERROR lines told when taken", withoutSome, withoutSome, false},
        {"the folder set otherwise before the first ask", whole, withoutSome, false},
        {"the background changed before its prepared fit is asked for", whole, whole, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<std::string> environment = {"DEVODIR_SKIN_AHEAD_FOLDER=" + c.ahead,
                                                "DEVODIR_SKIN_ASKED_FOLDER=" + c.asked};
        if (c.changeBackground)
            environment.push_back("DEVODIR_SKIN_CHANGE_BACKGROUND=1");
        std::string output;
        const int status = devodirtest::RunTestsInChild(
            "SkinReadAheadChild.DISABLED_TheFirstAskGivesTheSetOfTheFolderAskedFor", environment, output);
        EXPECT_EQ(status, 0) << output;
        EXPECT_NE(output.find("[  PASSED  ] 1 test"), std::string::npos) << output;
    }
}

} // namespace

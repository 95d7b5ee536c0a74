// The menu band of the real program on an X server (Xvfb with one 1920 x 1080
// screen) with the band pinned open: section 1's glyphs, the eight tab
// captions, the window-button strip and a button's hint. The screen is saved as
// screenshots/menu-band.png in the build folder for review.

#include "DevodirTestSupport.h"
#include "TestShellSupport.h"

#include "QVIconImporter.h"
#include "TVistaOptik.h"

#include <QCursor>
#include <QGuiApplication>
#include <QImage>
#include <QPixmap>
#include <QScreen>

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

using namespace shelltest;

namespace {

constexpr int BandShotWidth = 1920;
constexpr int BandShotHeight = 1080;
// Section 1 on a 1920-pixel monitor at the default measures: 16 glyphs of 49
// pixels, 63 apart, from x 463 at top 40.
constexpr int BandFirstGlyphX = 463;
constexpr int BandGlyphTop = 40;
constexpr int BandGlyphSize = 49;
constexpr int BandGlyphStep = 63;
constexpr int BandStripX = 1755;
constexpr int BandSectionOneCommands[] = {250, 530, 490, 390, 480, 620, 310, 700,
                                          710, 880, 720, 1280, 1410, 1420, 1430, 1490};

std::string BandScreenshotFolder()
{
    return (std::filesystem::path(DEVODIR_PROGRAM).parent_path().parent_path() / "screenshots").string();
}

// Whether the screen shows the glyph at (x, y): every pixel of the glyph
// that is not its transparent colour (bottom left) is on the screen.
bool ShowsGlyph(const QImage& shot, int command, int x, int y)
{
    const QImage glyph =
        QVIconImporter().LoadGlyph(command, BandGlyphSize, BandGlyphSize, true)->convertToFormat(QImage::Format_RGB32);
    const QRgb key = glyph.pixel(0, glyph.height() - 1) & 0xFFFFFFu;
    int compared = 0;
    for (int gy = 0; gy < glyph.height(); ++gy) {
        for (int gx = 0; gx < glyph.width(); ++gx) {
            const QRgb want = glyph.pixel(gx, gy) & 0xFFFFFFu;
            if (want == key)
                continue;
            if ((shot.pixel(x + gx, y + gy) & 0xFFFFFFu) != want)
                return false;
            ++compared;
        }
    }
    return compared > 0;
}

bool ShowsSectionOne(const QImage& shot)
{
    if (shot.width() != BandShotWidth || shot.height() != BandShotHeight)
        return false;
    int k = 0;
    for (const int command : BandSectionOneCommands) {
        if (!ShowsGlyph(shot, command, BandFirstGlyphX + k * BandGlyphStep, BandGlyphTop))
            return false;
        ++k;
    }
    return true;
}

// Each of the four window-button cells of the strip holds pixels of its own,
// unlike the band just left of the strip.
bool ShowsTheStrip(const QImage& shot)
{
    const QRgb beside = shot.pixel(BandStripX - 20, 10);
    for (const QRect& cell : TVistaOptik::BandButtonRects(165)) {
        bool drawn = false;
        const QRect at = cell.translated(BandStripX, 0);
        for (int x = at.left(); x <= at.right() && !drawn; ++x)
            for (int y = at.top(); y <= at.bottom() && !drawn; ++y)
                drawn = shot.pixel(x, y) != beside;
        if (!drawn)
            return false;
    }
    return true;
}

// The number of captions in the tab row: runs of columns holding caption
// pixels (light on the dark skin), apart by more than a word gap, left of the
// window-button strip.
int TabCaptionCount(const QImage& shot)
{
    int count = 0;
    int lastLit = -1000;
    for (int x = 0; x < BandStripX - 5; ++x) {
        bool lit = false;
        for (int y = 4; y < 28 && !lit; ++y) {
            const QRgb p = shot.pixel(x, y);
            lit = qRed(p) >= 200 && qGreen(p) >= 200 && qBlue(p) >= 200;
        }
        if (!lit)
            continue;
        if (x - lastLit > 20)
            ++count;
        lastLit = x;
    }
    return count;
}

// A hint window below the pointer: a row of white frame pixels.
bool ShowsAHintBelow(const QImage& shot, QPoint pointer)
{
    for (int y = pointer.y(); y < pointer.y() + 80; ++y) {
        int run = 0;
        for (int x = std::max(0, pointer.x() - 200); x < std::min(BandShotWidth, pointer.x() + 400); ++x) {
            run = (shot.pixel(x, y) & 0xFFFFFFu) == 0xFFFFFFu ? run + 1 : 0;
            if (run >= 60)
                return true;
        }
    }
    return false;
}

TEST(MenuBandXvfbChild, DISABLED_WatchesTheBand)
{
    const char* out = std::getenv("DEVODIR_BAND_OUT");
    if (out == nullptr)
        GTEST_SKIP() << "runs as the child of MenuBandScreenshot.TheProgramShowsSectionOne";
    shelltest::application();
    QScreen* screen = QGuiApplication::primaryScreen();
    ASSERT_NE(screen, nullptr);
    const auto grab = [screen] { return screen->grabWindow(0).toImage().convertToFormat(QImage::Format_RGB32); };
    // A bound for a broken start only; the band normally shows within seconds.
    const auto giveUp = std::chrono::steady_clock::now() + std::chrono::seconds(120);
    QImage last;
    bool seen = false;
    while (std::chrono::steady_clock::now() < giveUp && !seen) {
        last = grab();
        seen = ShowsSectionOne(last);
        if (!seen)
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    std::ostringstream text;
    text << "section 1 " << (seen ? "seen" : "not seen") << "\n";
    text << "strip " << (seen && ShowsTheStrip(last) ? "seen" : "not seen") << "\n";
    text << "tab captions " << TabCaptionCount(last) << "\n";

    // The pointer rests on the first button until its hint shows.
    const QPoint pointer(BandFirstGlyphX + 20, BandGlyphTop + 20);
    QCursor::setPos(screen, pointer);
    bool hint = false;
    // A bound for a broken hint only; the hint normally shows within a second.
    const auto hintGiveUp = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (seen && std::chrono::steady_clock::now() < hintGiveUp && !hint) {
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
        QCoreApplication::processEvents();
        last = grab();
        hint = ShowsAHintBelow(last, pointer);
    }
    text << "hint " << (hint ? "seen" : "not seen") << "\n";
    std::filesystem::create_directories(BandScreenshotFolder());
    last.save(QString::fromStdString(BandScreenshotFolder() + "/menu-band.png"), "PNG");
    writeFile(out, text.str());
}

TEST(MenuBandScreenshot, TheProgramShowsSectionOne)
{
    ASSERT_TRUE(devodirtest::SetupXvfb());
    const std::filesystem::path program = DEVODIR_PROGRAM;
    ASSERT_TRUE(std::filesystem::exists(program)) << program;

    TempFolder config("devodir-band-config");
    TempFolder work("devodir-band-work");
    // The demo configuration with the band pinned open.
    writeFile(config.file("zuvor.ini"),
              readFile((std::filesystem::path(DEVODIR_DATA_DIR) / "demo" / "zuvor.ini").string()) + "HideTopMenu=0\n");
    const WatchedRun run =
        RunWatchedUnderXvfb(program.string(), "MenuBandXvfbChild.DISABLED_WatchesTheBand", config.path(), work.path(),
                            BandShotWidth, BandShotHeight, {"DEVODIR_BAND_OUT=" + work.file("seen.txt")});
    ASSERT_EQ(run.status, 0) << run.log;
    EXPECT_EQ(readFile(work.file("seen.txt")), "section 1 seen\nstrip seen\ntab captions 8\nhint seen\n")
        << run.log;
    EXPECT_TRUE(std::filesystem::exists(BandScreenshotFolder() + "/menu-band.png"));
}

} // namespace

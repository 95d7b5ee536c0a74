// The scout thumbnail in the top-left corner of a tile: a generated coronal
// localiser in the companion slot of a generated axial series, with the scan
// lines of the series on it, and real files as foreign or broken scouts.

#include "BitmapsTestSupport.h"

#include "DevodirTestSupport.h"
#include "ImageStoreRecords.h"
#include "ImageStoreState.h"
#include "SettingsGlobals.h"
#include "StoredTransforms.h"
#include "ViewerTestSupport.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QImage>

#include <algorithm>
#include <array>
#include <functional>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace {

using bitmapstest::BitmapsFixture;
using viewertest::ScopedGlobal;

constexpr int32_t Companion = 3;   // Slot + 1
constexpr int32_t ScoutSlices = 20;     // axial slice i at z = i mm
constexpr int32_t Shown = 10;      // the painted slice
constexpr const char* Study = "1.2.840.99";
constexpr const char* Frame = "1.2.840.99.1";
constexpr COLORREF ThumbActiveRed = RGB(255, 0, 0);
constexpr COLORREF ThumbPlainGreen = RGB(0, 255, 0);
constexpr COLORREF TextYellow = RGB(255, 255, 0);
constexpr COLORREF ThumbOutlineMagenta = RGB(255, 0, 255);
const std::string TestFiles = "/usr/lib/python3/dist-packages/pydicom/data/test_files/";

QRgb rgbOf(COLORREF c)
{
    return qRgb(GetRValue(c), GetGValue(c), GetBValue(c));
}

bool isColour(const QImage& picture, int32_t x, int32_t y, COLORREF colour)
{
    return picture.rect().contains(x, y) && (picture.pixel(x, y) | 0xFF000000) == rgbOf(colour);
}

bool scoutColourNear(const QImage& picture, int32_t x, int32_t y, COLORREF colour, int32_t radius = 1)
{
    for (int32_t dy = -radius; dy <= radius; ++dy)
        for (int32_t dx = -radius; dx <= radius; ++dx)
            if (isColour(picture, x + dx, y + dy, colour))
                return true;
    return false;
}

int32_t countColour(const QImage& picture, const QRect& area, COLORREF colour)
{
    int32_t n = 0;
    for (int32_t y = area.top(); y <= area.bottom(); ++y)
        for (int32_t x = area.left(); x <= area.right(); ++x)
            n += isColour(picture, x, y, colour) ? 1 : 0;
    return n;
}

// The rows of column x in [top, bottom] that have the colour.
std::vector<int32_t> rowsOf(const QImage& picture, int32_t x, int32_t top, int32_t bottom, COLORREF colour)
{
    std::vector<int32_t> rows;
    for (int32_t y = top; y <= bottom; ++y)
        if (isColour(picture, x, y, colour))
            rows.push_back(y);
    return rows;
}

void keepScoutShot(const QImage& picture, const std::string& name)
{
    if (const char* folder = std::getenv("DEVODIR_SHOTS"))
        picture.save(QString::fromStdString(std::string(folder) + "/" + name + ".png"));
}

class ScoutThumbnail : public BitmapsFixture
{
protected:
    ScoutThumbnail()
    {
        useRealLibrary();
        ScreenColorSet[0] = RGB(0, 0, 255);
        ScreenColorSet[1] = ThumbActiveRed;
        ScreenColorSet[2] = ThumbPlainGreen;
        ScreenColorSet[6] = TextYellow;
        ScreenColorSet[9] = RGB(1, 2, 3);
        axialSeries();
        allocate(Companion, 2);
        localiser(1);
        localiser(2);
        store.GetDataChange(Slot, 1)->ScoutCandidates = {"1"};
        store.GetSerieBilder(Slot)->ScoutImage = 1;
        viewer->ScoutInsetShown = true;
        viewer->SwitchButtonsOn = true;
    }

    // A 64 x 64 grey picture at the plane (position, row, column) with 1 mm
    // pixels, in memory.
    DataChange& image(int32_t slot, int32_t index, std::array<float, 3> position, std::array<float, 3> row,
                      std::array<float, 3> column, int32_t instance, uint8_t grey)
    {
        DataChange& c = *store.GetDataChange(slot, index);
        std::copy(position.begin(), position.end(), c.ImagePosition);
        std::copy(row.begin(), row.end(), c.RowCosines);
        std::copy(column.begin(), column.end(), c.ColumnCosines);
        c.RowSpacing = c.ColumnSpacing = c.PixelSpacing = 1.0f;
        c.ScanRows = c.ScanColumns = 64;
        c.ScanImageNumber = instance;
        c.StudyInstanceUID = Study;
        c.FrameOfReferenceUID = Frame;
        c.FrameCount = 1;
        store.GetDataStruct(slot, index)->DisplayWidth = 64;
        store.GetDataStruct(slot, index)->DisplayHeight = 64;
        store.GetControlStruct(slot, index)->Width = 64;
        store.GetControlStruct(slot, index)->Height = 64;
        BITMAPHANDLE& b = *store.GetLeadBitmap(slot, index, 0);
        L_InitBitmap(&b, sizeof(BITMAPHANDLE), 64, 64, 8);
        L_AllocateBitmap(&b, 1);
        const std::vector<uint8_t> line(64, grey);
        for (int32_t r = 0; r < 64; ++r)
            L_PutBitmapRow(&b, line.data(), r, 64);
        store.SetHDO(slot, index, GlobalAlloc(GHND, 16), true);
        return c;
    }

    void axialSeries()
    {
        allocate(Slot, ScoutSlices);
        for (int32_t i = 1; i <= ScoutSlices; ++i)
            image(Slot, i, {0, 0, float(i)}, {1, 0, 0}, {0, 1, 0}, i, 120);
    }

    // The coronal plane y = 32, rows going down from z = 50.
    DataChange& localiser(int32_t index)
    {
        return image(Companion, index, {0, 32, 50}, {1, 0, 0}, {0, 0, -1}, index, 100);
    }

    QImage paint(int32_t side = 512, int32_t mode = 0, int32_t shown = Shown)
    {
        QImage picture(side, side, QImage::Format_RGB32);
        picture.fill(Qt::darkCyan);
        {
            DeviceContext dc(&picture);
            viewer->ShowLeadREP(&dc, shown, mode, 0);
        }
        return picture;
    }

    // The thumbnail step alone on a picture of width x height, with the
    // paint's font.
    TFORM_MAIN::TilePaint step(QImage& picture, bool& ended, int32_t mode = 0)
    {
        DeviceContext dc(&picture);
        auto font = CreateFont(-12, 0, 0, 0, 900, 0, 0, 0, 0, 0, 0, 3, 0, "Arial");
        TFORM_MAIN::TilePaint paint;
        paint.Dc = &dc;
        paint.Series = Slot;
        paint.Image = Shown;
        paint.Mode = mode;
        paint.W = picture.width();
        paint.H = picture.height();
        paint.Font = font.get();
        ActiveColorSet = ScreenColorSet;
        ended = viewer->PaintScoutThumbnail(paint);
        TFORM_MAIN::TilePaint result;
        result.ScoutThumbnailDrawn = paint.ScoutThumbnailDrawn;
        result.FrameOfReferenceMismatch = paint.FrameOfReferenceMismatch;
        return result;
    }

    // The y where the thumbnail starts under the corner icons' band.
    int32_t bandHeight()
    {
        auto font = CreateFont(-12, 0, 0, 0, 900, 0, 0, 0, 0, 0, 0, 3, 0, "Arial");
        return viewer->TextHeightInFont("9", font.get()) + 4;
    }

    ScopedGlobal<uint32_t> outline{colTextAnnotation, ThumbOutlineMagenta};
    ScopedGlobal<ColorSet> screen{ScreenColorSet, ScreenColorSet};
    ScopedGlobal<ColorSet> active{ActiveColorSet, ActiveColorSet};
    ScopedGlobal<bool> strict{FrameOfRefStrict, false};
    ScopedGlobal<bool> cache{UseScrollCache, false};
    ScopedGlobal<bool> shadowActive{ScanlineActiveShadow, false};
    ScopedGlobal<bool> shadowPlain{ScanlineInactiveShadow, false};
    ScopedGlobal<bool> antiAliased{AntiAliasedScanline, false};
    ScopedGlobal<int32_t> fontQuality{FontQuality, 3};
};

TEST_F(ScoutThumbnail, IsDrawnOnlyWhenAllItsConditionsHold)
{
    struct Case {
        const char* Name;
        std::function<void()> Change;
        bool Drawn;
    };
    const Case cases[] = {
        {"all hold", [] {}, true},
        {"companion not loaded", [this] { store.UnloadSeries(Companion); }, false},
        {"inset switched off", [this] { viewer->ScoutInsetShown = false; }, false},
        {"no scout image", [this] { store.GetSerieBilder(Slot)->ScoutImage = -1; }, false},
        {"scout lines always", [this] { store.GetSerieBilder(Slot)->ScoutLinesAlways = true; }, false},
        {"scout lines shown", [this] { store.GetSerieBilder(Slot)->ShowScoutLines = true; }, false},
        {"plain picture", [this] { viewer->ScoutInsetSuppressed = true; }, false},
        {"dose report", [this] { store.GetDataChange(Slot, Shown)->DoseReport = true; }, false},
        {"no pixel spacing", [this] { store.GetDataChange(Slot, Shown)->PixelSpacing = 0.0f; },
         false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        c.Change();
        QImage picture(512, 512, QImage::Format_RGB32);
        picture.fill(Qt::darkCyan);
        bool ended = true;
        const TFORM_MAIN::TilePaint result = step(picture, ended);
        EXPECT_FALSE(ended);
        EXPECT_EQ(result.ScoutThumbnailDrawn, c.Drawn);
        EXPECT_EQ(scoutColourNear(picture, 2, 60, ThumbOutlineMagenta), c.Drawn);
        // Back to the state every case starts from.
        if (!store.IsSeriesLoaded(Companion)) {
            allocate(Companion, 2);
            localiser(1);
            localiser(2);
        }
        viewer->ScoutInsetShown = true;
        viewer->ScoutInsetSuppressed = false;
        store.GetSerieBilder(Slot)->ScoutImage = 1;
        store.GetSerieBilder(Slot)->ScoutLinesAlways = false;
        store.GetSerieBilder(Slot)->ShowScoutLines = false;
        store.GetDataChange(Slot, Shown)->DoseReport = false;
        store.GetDataChange(Slot, Shown)->PixelSpacing = 1.0f;
    }
}

TEST_F(ScoutThumbnail, SmallTilesOfAGridHaveNone)
{
    viewer->TileLayoutCode = 5;   // 2 x 2
    const QImage picture = paint(240);
    EXPECT_FALSE(scoutColourNear(picture, 2, 40, ThumbOutlineMagenta));
}

// A tile is small, and goes without its thumbnail, when it is narrower than
// 250 or lower than 300 in a grid of two tiles or more; the one tile of a
// 1 x 1 grid is never small.
TEST_F(ScoutThumbnail, ATileIsSmallByItsSizeOnlyInAGridOfSeveral)
{
    struct Case {
        int32_t LayoutCode;
        int32_t Width;
        int32_t Height;
        bool Drawn;
    };
    const Case cases[] = {
        {1, 249, 400, true},    // 1 x 1: never small
        {1, 400, 299, true},
        {2, 249, 400, false},   // 1 x 2
        {3, 249, 400, false},   // 2 x 1
        {3, 400, 299, false},
        {3, 250, 300, true},    // at the limits: not small
        {5, 250, 300, true},    // 2 x 2
        {12, 249, 300, false},  // 3 x 3
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "layout " << c.LayoutCode << ", " << c.Width << " x " << c.Height);
        viewer->TileLayoutCode = c.LayoutCode;
        QImage picture(c.Width, c.Height, QImage::Format_RGB32);
        picture.fill(Qt::darkCyan);
        {
            DeviceContext dc(&picture);
            viewer->ShowLeadREP(&dc, Shown, 0, 0);
        }
        EXPECT_EQ(scoutColourNear(picture, 2, 40, ThumbOutlineMagenta), c.Drawn);
    }
}

TEST_F(ScoutThumbnail, SitsUnderTheIconBandWithItsLabelsAndOutline)
{
    store.GetDataChange(Slot, 1)->ScoutCandidates = {"1", "2"};
    const QImage picture = paint();
    keepScoutShot(picture, "scout-thumbnail");
    const int32_t tw = 128;   // 25 % of 512
    const int32_t th = 128;   // the scout's aspect
    const int32_t y0 = bandHeight();
    // The band above the thumbnail is black where no label is.
    EXPECT_EQ(picture.pixel(8, y0 - 2) | 0xFF000000, qRgb(0, 0, 0));
    // The scout picture (grey 100 of the palette's 250) under the band.
    EXPECT_NEAR(qGray(picture.pixel(100, y0 + 4)), 102, 6);
    // The outline from (2, 2) to (tw - 1, th + y0 - 1).
    EXPECT_TRUE(scoutColourNear(picture, 2, y0 + 40, ThumbOutlineMagenta));
    EXPECT_TRUE(scoutColourNear(picture, tw - 1, y0 + 40, ThumbOutlineMagenta));
    EXPECT_TRUE(scoutColourNear(picture, 100, th + y0 - 1, ThumbOutlineMagenta));
    EXPECT_TRUE(scoutColourNear(picture, 100, 2, ThumbOutlineMagenta));
    EXPECT_FALSE(scoutColourNear(picture, tw + 3, y0 + 40, ThumbOutlineMagenta));
    // "×" right-aligned at tw - 2, "« 1 »" centred at tw / 2.
    EXPECT_GT(countColour(picture, QRect(tw - 14, 1, 12, y0), TextYellow), 3);
    EXPECT_EQ(countColour(picture, QRect(tw, 0, 10, y0), TextYellow), 0);
    EXPECT_GT(countColour(picture, QRect(tw / 2 - 6, 3, 12, y0), TextYellow), 3);

    // With one candidate only the "×".
    store.GetDataChange(Slot, 1)->ScoutCandidates = {"1"};
    const QImage single = paint();
    EXPECT_GT(countColour(single, QRect(tw - 14, 1, 12, y0), TextYellow), 3);
    EXPECT_EQ(countColour(single, QRect(tw / 2 - 6, 3, 12, y0), TextYellow), 0);
}

TEST_F(ScoutThumbnail, OnTheDragPictureAndWhilePrintingItSitsAtTheTopWithoutLabels)
{
    store.GetDataChange(Slot, 1)->ScoutCandidates = {"1", "2"};
    struct Case {
        const char* Name;
        int32_t Mode;
        bool PrintPage;
        int32_t Side;
        int32_t Tw;
    } const cases[] = {
        {"drag picture", -2, false, 216, 54},
        {"print page", 0, true, 512, 128},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        viewer->PrintPageLayout = c.PrintPage;
        const QImage picture = paint(c.Side, c.Mode);
        viewer->PrintPageLayout = false;
        EXPECT_TRUE(scoutColourNear(picture, c.Tw / 2, c.Tw - 1, ThumbOutlineMagenta));   // th - 1 at y0 = 0
        EXPECT_NEAR(qGray(picture.pixel(c.Tw / 2, 4)), 102, 6);
        EXPECT_EQ(countColour(picture, QRect(0, 0, c.Tw, 14), TextYellow), 0);
    }
}

TEST_F(ScoutThumbnail, TheLocaliserShowsTheFirstLastAndActiveLinesScaledToTheThumbnail)
{
    const QImage picture = paint();
    keepScoutShot(picture, "scout-thumbnail-lines");
    const int32_t y0 = bandHeight();
    // k = 128 / 64 = 2: slice z lies on thumbnail row y0 + 2 (50 - z).
    const int32_t x = 100;
    const std::vector<int32_t> green = rowsOf(picture, x, y0, y0 + 127, ThumbPlainGreen);
    const std::vector<int32_t> red = rowsOf(picture, x, y0, y0 + 127, ThumbActiveRed);
    ASSERT_FALSE(green.empty());
    ASSERT_FALSE(red.empty());
    const auto near = [](const std::vector<int32_t>& rows, int32_t y) {
        return std::any_of(rows.begin(), rows.end(), [y](int32_t r) { return std::abs(r - y) <= 2; });
    };
    EXPECT_TRUE(near(green, y0 + 2 * (50 - 1))) << "first slice";
    EXPECT_TRUE(near(green, y0 + 2 * (50 - ScoutSlices))) << "last slice";
    EXPECT_TRUE(near(red, y0 + 2 * (50 - Shown))) << "shown slice";
    // Nothing else: every line pixel is one of the three rows.
    for (int32_t r : green)
        EXPECT_TRUE(std::abs(r - (y0 + 98)) <= 2 || std::abs(r - (y0 + 60)) <= 2) << r;
    for (int32_t r : red)
        EXPECT_LE(std::abs(r - (y0 + 80)), 2) << r;

    // The first slice painted: its own line is the red one, no green there.
    const QImage first = paint(512, 0, 1);
    EXPECT_FALSE(near(rowsOf(first, x, y0, y0 + 127, ThumbPlainGreen), y0 + 98));
    EXPECT_TRUE(near(rowsOf(first, x, y0, y0 + 127, ThumbActiveRed), y0 + 98));
}

TEST_F(ScoutThumbnail, AnotherFrameOfReferenceOfTheStudyDrawsAndWarns)
{
    store.GetDataChange(Companion, 1)->FrameOfReferenceUID = "1.2.840.99.7";
    QImage picture(512, 512, QImage::Format_RGB32);
    bool ended = true;
    const TFORM_MAIN::TilePaint result = step(picture, ended);
    EXPECT_FALSE(ended);
    EXPECT_TRUE(result.ScoutThumbnailDrawn);
    EXPECT_TRUE(result.FrameOfReferenceMismatch);
}

TEST_F(ScoutThumbnail, AForeignScoutInMemoryGivesWayToTheNextCandidateInOneRepaint)
{
    // Image 1 of the companion is a real MR of another study.
    store.UnloadImage(Companion, 1);
    ASSERT_EQ(world.loader->BildInSpeicher(TestFiles + "MR_small.dcm", false, Companion, 1, false), 0);
    world.loader->AddScanlineInfoToStruct(Companion, 1);
    // Reading a file into the slot leaves it a series of that one image.
    store.GetSerieBilder(Companion)->ImageCount = 2;
    localiser(2);
    ASSERT_NE(store.GetDataChange(Companion, 1)->StudyInstanceUID, TQVString(Study));
    store.GetDataChange(Slot, 1)->ScoutCandidates = {"1", "2"};
    QImage picture(512, 512, QImage::Format_RGB32);
    bool ended = false;
    const TFORM_MAIN::TilePaint result = step(picture, ended);
    EXPECT_TRUE(ended);
    EXPECT_FALSE(result.ScoutThumbnailDrawn);
    EXPECT_EQ(store.GetSerieBilder(Slot)->ScoutImage, 2);
    EXPECT_EQ(store.GetDataChange(Slot, 1)->ScoutCandidates, TTextList({"2"}));

    // The posted repaint paints the window once, now with candidate 2.
    QImage tilePicture(512, 512, QImage::Format_RGB32);
    tilePicture.fill(Qt::darkCyan);
    viewer->PAN_TEMP_1->SetPicture(std::move(tilePicture));
    devodirtest::LogCapture log(QV_LOG_TRACE);
    QCoreApplication::processEvents();
    EXPECT_EQ(log.count("Paint GetClipBox"), 1u);
    const QImage tile = viewer->PAN_TEMP_1->Picture().convertToFormat(QImage::Format_RGB32);
    EXPECT_TRUE(scoutColourNear(tile, 2, 60, ThumbOutlineMagenta));
    EXPECT_EQ(store.GetSerieBilder(Slot)->ScoutImage, 2);
}

TEST_F(ScoutThumbnail, WithNoCandidateLeftTheThumbnailDisappears)
{
    store.GetDataChange(Companion, 1)->StudyInstanceUID = "1.2.840.77";
    QImage picture(512, 512, QImage::Format_RGB32);
    bool ended = false;
    step(picture, ended);
    EXPECT_TRUE(ended);
    EXPECT_EQ(store.GetSerieBilder(Slot)->ScoutImage, -1);
    EXPECT_FALSE(viewer->ScoutInsetShown);
    QCoreApplication::processEvents();
    const QImage next = paint();
    EXPECT_FALSE(scoutColourNear(next, 2, 60, ThumbOutlineMagenta));
}

TEST_F(ScoutThumbnail, AForeignScoutNotInMemoryIsShownWithoutLines)
{
    // Listed with its size, of another study, its object not in memory and
    // no file to read it from.
    store.GetDataChange(Companion, 1)->StudyInstanceUID = "1.2.840.77";
    store.SetHDO(Companion, 1, nullptr, true);
    L_FreeBitmap(store.GetLeadBitmap(Companion, 1, 0));
    QImage picture(512, 512, QImage::Format_RGB32);
    picture.fill(Qt::darkCyan);
    bool ended = true;
    const TFORM_MAIN::TilePaint result = step(picture, ended);
    EXPECT_FALSE(ended);
    EXPECT_TRUE(result.ScoutThumbnailDrawn);
    EXPECT_EQ(store.GetSerieBilder(Slot)->ScoutImage, 1);
    EXPECT_TRUE(viewer->ScoutInsetShown);
    const int32_t y0 = bandHeight();
    const QRect inside(4, y0 + 2, 120, 120);
    EXPECT_EQ(countColour(picture, inside, ThumbPlainGreen), 0);
    EXPECT_EQ(countColour(picture, inside, ThumbActiveRed), 0);
    EXPECT_EQ(picture.pixel(64, y0 + 64) | 0xFF000000, qRgb(0, 0, 0));
}

TEST_F(ScoutThumbnail, ANonDicomScoutFileLogsTheLoadAndLeavesTheThumbnailEmpty)
{
    const std::string path = folder.file("scout.txt");
    devodirtest::writeFile(path, std::string("\x89PNG\r\n\x1a\n\0\0\0\rIHDR", 16));
    store.SetHDO(Companion, 1, nullptr, true);
    L_FreeBitmap(store.GetLeadBitmap(Companion, 1, 0));
    store.GetDATA(Companion, 1)->SetName(path);
    devodirtest::LogCapture log(QV_LOG_TRACE);
    QImage picture(512, 512, QImage::Format_RGB32);
    bool ended = true;
    const TFORM_MAIN::TilePaint result = step(picture, ended);
    // The read was tried and its picture failed; the scout keeps its place
    // (it cannot be told to belong elsewhere) and shows an empty thumbnail.
    EXPECT_FALSE(ended);
    EXPECT_EQ(log.count("LoadImage (serie:3, image: 1)"), 1u) << log.text();
    EXPECT_EQ(log.count("LoadImageFinal: frame 0 of " + path + " failed"), 1u) << log.text();
    EXPECT_TRUE(result.ScoutThumbnailDrawn);
    EXPECT_EQ(store.GetSerieBilder(Slot)->ScoutImage, 1);
    EXPECT_EQ(picture.pixel(64, bandHeight() + 64) | 0xFF000000, qRgb(0, 0, 0));
    EXPECT_EQ(countColour(picture, QRect(4, bandHeight() + 2, 120, 120), ThumbActiveRed), 0);
}

TEST_F(ScoutThumbnail, AMultiFrameImageAtFrame5StillShowsTheOneFrameScout)
{
    // The shown image is a real RT dose of several frames, at frame 5; the
    // scout belongs to its study.
    store.UnloadImage(Slot, Shown);
    ASSERT_EQ(world.loader->BildInSpeicher(TestFiles + "rtdose.dcm", false, Slot, Shown, false), 0);
    world.loader->AddScanlineInfoToStruct(Slot, Shown);
    DataChange& dose = *store.GetDataChange(Slot, Shown);
    ASSERT_GT(dose.FrameCount, 5);
    dose.CurrentFrame = 5;
    dose.PixelSpacing = 1.0f;
    for (int32_t i = 1; i <= 2; ++i) {
        store.GetDataChange(Companion, i)->StudyInstanceUID = dose.StudyInstanceUID;
        store.GetDataChange(Companion, i)->FrameOfReferenceUID = dose.FrameOfReferenceUID;
    }
    const QImage picture = paint();
    keepScoutShot(picture, "scout-thumbnail-multiframe");
    const int32_t y0 = bandHeight();
    EXPECT_TRUE(scoutColourNear(picture, 2, y0 + 40, ThumbOutlineMagenta));
    EXPECT_NEAR(qGray(picture.pixel(100, y0 + 4)), 102, 6);
}

std::vector<std::array<COLORREF, 3>> thumbnailColourCalls;

int16_t recordThumbnailColours(COLORREF text, COLORREF first, COLORREF second)
{
    thumbnailColourCalls.push_back({text, first, second});
    return 0;
}

TEST_F(ScoutThumbnail, TheLibraryHasTheLineColoursSwappedBeforeTheActiveLine)
{
    world.entries.P_SetDefaultColors = &recordThumbnailColours;
    thumbnailColourCalls.clear();
    QImage picture(512, 512, QImage::Format_RGB32);
    bool ended = true;
    step(picture, ended);
    const std::vector<std::array<COLORREF, 3>> expected{{RGB(0, 0, 255), ThumbPlainGreen, ThumbActiveRed},
                                                        {RGB(0, 0, 255), ThumbActiveRed, ThumbPlainGreen}};
    EXPECT_EQ(expected, thumbnailColourCalls);
}

// ---- scout lines on a localiser tile, end to end ------------------------------------------

// Orientation values with slot `slot` (1..4) active, of kind 2 or not.
std::array<int16_t, 9> thumbnailOrientationWith(int slot, bool kind2)
{
    std::array<int16_t, 9> o{0, 1, 2, 3, 4, 5, 6, 7, 8};
    const int first = 2 * slot - 1;
    std::swap(o[size_t(first)], o[1]);
    const int16_t kind = kind2 ? 2 : 3;
    const auto at = std::find(o.begin() + 1, o.end(), kind);
    std::swap(*at, o[size_t(first + 1)]);
    return o;
}

// The localiser in a window of its own, crossed by the axial series whose
// slice `Shown` was made active last.
class LocaliserTile : public ScoutThumbnail
{
protected:
    static constexpr int32_t Side = 300;

    LocaliserTile()
    {
        tile = std::make_unique<TFORM_MAIN>(nullptr, world.context(), 0, 0, 600, 600, 1, 0);
        tile->SeriesSlot = Companion;
        tile->SwitchButtonsOn = false;
        store.GetSerieBilder(Companion)->ShowScoutLines = true;
    }

    // The localiser's picture as stored: grey, with a bright row at each of
    // the slices 1, Shown and ScoutSlices (the coronal rows go down from z = 50),
    // a bright band along the head (top) edge and a lighter one along the
    // patient's right (left) edge.
    void storedPicture()
    {
        BITMAPHANDLE& b = *store.GetLeadBitmap(Companion, 1, 0);
        L_InitBitmap(&b, sizeof(BITMAPHANDLE), 64, 64, 8);
        L_AllocateBitmap(&b, 1);
        for (int32_t r = 0; r < 64; ++r) {
            const int32_t y = 63 - r;
            const int32_t z = 50 - y;
            const bool marker = z == 1 || z == Shown || z == ScoutSlices || y < 3;
            std::vector<uint8_t> line(64, marker ? 250 : 100);
            if (!marker)
                std::fill(line.begin(), line.begin() + 3, uint8_t(180));
            L_PutBitmapRow(&b, line.data(), r, 64);
        }
    }

    // The edge (0 top, 1 bottom, 2 left, 3 right) of the tile whose strip
    // has the mean grey nearest `grey`.
    static int32_t edgeNear(const QImage& picture, int32_t grey)
    {
        // Inside the tile's border, within the bands (3 image pixels are 14
        // tile pixels).
        const QRect strips[4] = {QRect(40, 4, Side - 80, 5), QRect(40, Side - 9, Side - 80, 5),
                                 QRect(4, 40, 5, Side - 80), QRect(Side - 9, 40, 5, Side - 80)};
        int32_t best = 0;
        double bestDistance = 1e9;
        for (int32_t edge = 0; edge < 4; ++edge) {
            double sum = 0;
            for (int32_t y = strips[edge].top(); y <= strips[edge].bottom(); ++y)
                for (int32_t x = strips[edge].left(); x <= strips[edge].right(); ++x)
                    sum += qGray(picture.pixel(x, y));
            const double distance = std::abs(sum / (strips[edge].width() * strips[edge].height()) - grey);
            if (distance < bestDistance) {
                bestDistance = distance;
                best = edge;
            }
        }
        return best;
    }

    QImage paintTile(bool lines)
    {
        store.GetSerieBilder(Companion)->ShowScoutLines = lines;
        QImage picture(Side, Side, QImage::Format_RGB32);
        picture.fill(Qt::darkCyan);
        {
            DeviceContext dc(&picture);
            tile->ShowLeadREP(&dc, 1, 0, 0);
        }
        return picture;
    }

    std::unique_ptr<TFORM_MAIN> tile;
    ScopedGlobal<int32_t> activeSeries{LastActiveSeries, Slot};
    ScopedGlobal<int32_t> activeImage{LastActiveImage, Shown};
    ScopedGlobal<int32_t> activeWidth{ScanlineWidthActive, 1};
    ScopedGlobal<int32_t> plainWidth{ScanlineWidthInactive, 1};
    ScopedGlobal<bool> reduce{ReduceVisibleScanlines, true};
};

TEST_F(LocaliserTile, TheLinesLieOnTheMarkerRowsInEveryOrientationStateAndBeyondTheTileEdge)
{
    struct Case {
        int Slot;
        bool Kind2;
        bool ZoomedAndPanned;
    } const cases[] = {
        {1, true, false},  {1, false, false}, {2, true, false}, {2, false, false}, {3, true, false},
        {3, false, false}, {4, true, false},  {4, false, false}, {2, true, true},  {4, false, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE("slot " + std::to_string(c.Slot) + (c.Kind2 ? " kind 2" : "") +
                     (c.ZoomedAndPanned ? " zoomed and panned" : ""));
        DataChange& change = *store.GetDataChange(Companion, 1);
        const std::array<int16_t, 9> o = thumbnailOrientationWith(c.Slot, c.Kind2);
        std::copy(o.begin(), o.end(), change.Orientation);
        storedPicture();
        ::ApplyStoredTransforms(&store, Companion, 1, false);
        tile->FitImageToTile(Companion, 1, Side, Side);
        change.ZoomOffset = c.ZoomedAndPanned ? TFORM_MAIN::PixelsToRelative(Side, 150.0) : 0.0;
        change.PanX = c.ZoomedAndPanned ? static_cast<int32_t>(TFORM_MAIN::PixelsToPan(Side, 60.0)) : 0;
        change.PanY = c.ZoomedAndPanned ? static_cast<int32_t>(TFORM_MAIN::PixelsToPan(Side, -50.0)) : 0;

        const QImage plain = paintTile(false);
        const QImage lined = paintTile(true);
        keepScoutShot(lined, "localiser-" + std::to_string(c.Slot) + (c.Kind2 ? "k" : "") + (c.ZoomedAndPanned ? "z" : ""));
        const auto onMarker = [&](int32_t x, int32_t y) {
            for (int32_t dy = -2; dy <= 2; ++dy)
                for (int32_t dx = -2; dx <= 2; ++dx)
                    if (plain.rect().contains(x + dx, y + dy) && qGray(plain.pixel(x + dx, y + dy)) > 200)
                        return true;
            return false;
        };
        int32_t red = 0;
        int32_t green = 0;
        int32_t off = 0;
        // Inside the tile border.
        for (int32_t y = 4; y < Side - 4; ++y)
            for (int32_t x = 4; x < Side - 4; ++x) {
                const bool isRed = isColour(lined, x, y, ThumbActiveRed);
                const bool isGreen = isColour(lined, x, y, ThumbPlainGreen);
                red += isRed ? 1 : 0;
                green += isGreen ? 1 : 0;
                off += ((isRed || isGreen) && !onMarker(x, y)) ? 1 : 0;
            }
        EXPECT_GT(red, 100);
        EXPECT_GT(green, 200);   // the first and the last line
        EXPECT_EQ(off, 0);

        // The letters of the stored edges (head at the top, the patient's
        // right on the left) move with the picture: where the head band
        // shows, "H", where the right band shows, "R".
        if (!c.ZoomedAndPanned) {
            char labels[64] = {};
            std::strcpy(labels + 0, "H");
            std::strcpy(labels + 8, "F");
            std::strcpy(labels + 16, "R");
            std::strcpy(labels + 24, "L");
            TFORM_MAIN::SwapOrientationLetters(change, labels);
            EXPECT_STREQ("H", labels + 8 * edgeNear(plain, 255));
            EXPECT_STREQ("R", labels + 8 * edgeNear(plain, 183));
        }
        change.ZoomOffset = 0.0;
        change.PanX = change.PanY = 0;
    }
}

} // namespace

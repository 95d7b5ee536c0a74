// Presses on the corner icons and on the listed presentation-state layers,
// and the region export: where its files go, how they are named and coded,
// what they hold, and the messages when it cannot write.

#include "GestureTestSupport.h"

#include <QDir>
#include <QImage>

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <vector>

namespace {

using gesturetest::GestureTile;
using viewertest::ScopedGlobal;
namespace fs = std::filesystem;

class LayersAndIcons : public GestureTile
{
protected:
    // The pixels of the right half where two paints differ, top to bottom.
    static std::vector<QPoint> differences(const QImage& a, const QImage& b)
    {
        std::vector<QPoint> found;
        for (int32_t y = 0; y < a.height(); ++y)
            for (int32_t x = a.width() / 2; x < a.width(); ++x)
                if (a.pixel(x, y) != b.pixel(x, y))
                    found.push_back(QPoint(x, y));
        return found;
    }

    ScopedGlobal<uint32_t> shown{colPRAnnotation, RGB(255, 0, 255)};
    ScopedGlobal<uint32_t> hidden{colPRAnnotationFill, RGB(0, 255, 255)};
};

TEST_F(LayersAndIcons, IconThreeFlipsTheSeriesAndEveryImagesCopyButNotOnItsEdge)
{
    readSlices(3);
    viewer = makeViewer();
    viewer->CurrentImage = 1;
    form->ViewerGrid->SelectViewport(viewer, nullptr, false, false);
    viewer->SwitchButtonsOn = true;
    viewer->RepaintTiles(0, true);
    CurrentMouseTool = MouseTool{4};
    int32_t height = 0, width = 0, top = 0, left = 0;
    viewer->CornerIconRect(TileSide, TileSide, 3, 0, height, width, top, left);
    ASSERT_GT(width, 2);
    // On the edge: no hit; the press goes on to the line tool, whose drag
    // draws a line.
    stroke({left, top + height / 2}, {{TileSide / 2, TileSide / 2}});
    EXPECT_FALSE(store.GetSerieBilder(Slot)->ShareChanges);
    EXPECT_EQ(annotations().size(), 1u);
    annotations().clear();
    click({left + width / 2, top + height / 2});
    EXPECT_TRUE(store.GetSerieBilder(Slot)->ShareChanges);
    for (int32_t image = 1; image <= 3; ++image)
        EXPECT_TRUE(change(image).FollowsSeriesChanges) << image;
    EXPECT_TRUE(annotations().empty());
    click({left + width / 2, top + height / 2});
    EXPECT_FALSE(store.GetSerieBilder(Slot)->ShareChanges);
    EXPECT_FALSE(change(3).FollowsSeriesChanges);
}

// Icons 4 (scout lines), 8 ("M", the measurement legend), 1 ("A",
// annotations of all images) and 10 ("P", the layer list) each flip one
// switch of the series, back again at the next press; a drag begun on an
// icon's edge misses it and goes on to the line tool.
TEST_F(LayersAndIcons, IconsFourEightOneAndTenFlipTheirSeriesSwitches)
{
    struct IconCase {
        int32_t Icon;
        bool SerieBilder::*Switch;
    };
    const IconCase cases[] = {
        {4, &SerieBilder::ShowAllScoutLines},
        {8, &SerieBilder::ShowAnnotationLegend},
        {1, &SerieBilder::AnnotationsAllImages},
        {10, &SerieBilder::ShowPRGraphics},
    };
    openWith(4);
    viewer->SwitchButtonsOn = true;
    SerieBilder* record = store.GetSerieBilder(Slot);
    for (const IconCase& c : cases) {
        SCOPED_TRACE(c.Icon);
        int32_t height = 0, width = 0, top = 0, left = 0;
        viewer->CornerIconRect(TileSide, TileSide, c.Icon, 0, height, width, top, left);
        ASSERT_GT(width, 2);
        ASSERT_GT(height, 2);
        const bool before = record->*c.Switch;
        // The icon's top edge: no hit, a line starts there.
        stroke({left + width / 2, top}, {{TileSide / 2, TileSide / 2}});
        EXPECT_EQ(record->*c.Switch, before);
        EXPECT_EQ(annotations().size(), 1u);
        annotations().clear();

        click({left + width / 2, top + height / 2});
        EXPECT_EQ(record->*c.Switch, !before);
        EXPECT_TRUE(annotations().empty());
        EXPECT_TRUE(drawingClosed());
        click({left + 1, top + height - 1});
        EXPECT_EQ(record->*c.Switch, before);
        EXPECT_TRUE(annotations().empty());
    }
    // Without the icons shown the same press draws.
    viewer->SwitchButtonsOn = false;
    int32_t height = 0, width = 0, top = 0, left = 0;
    viewer->CornerIconRect(TileSide, TileSide, 8, 0, height, width, top, left);
    const bool legend = record->ShowAnnotationLegend;
    stroke({left + width / 2, top + height / 2}, {{TileSide / 2, TileSide / 2}});
    EXPECT_EQ(record->ShowAnnotationLegend, legend);
    EXPECT_EQ(annotations().size(), 1u);
}

TEST_F(LayersAndIcons, PressesOnLayerNamesShowAndHideLayers)
{
    openWith(4);
    QVAnnotationText* first = addLayerText("Erste", 10, 100);
    QVAnnotationText* second = addLayerText("Zweite", 10, 110);
    store.GetSerieBilder(Slot)->ShowPRGraphics = true;
    viewer->RepaintTiles(0, true);
    // The names' pixels: where the tile changes with the colour of shown
    // layers (right half; the layers' own texts stand on the left).
    const QImage magenta = tilePicture(viewer);
    colPRAnnotation = RGB(0, 255, 0);
    viewer->RepaintTiles(0, true);
    const std::vector<QPoint> names = differences(magenta, tilePicture(viewer));
    ASSERT_FALSE(names.empty());
    const QPoint onFirst = names.front();
    const QPoint onSecond = names.back();
    EXPECT_EQ(viewer->LayerNameAt(Slot, 1, onFirst.x(), onFirst.y()), "Erste");
    EXPECT_EQ(viewer->LayerNameAt(Slot, 1, onSecond.x(), onSecond.y()), "Zweite");
    // Between the two names, on black, and off the tile: nothing.
    const int32_t between = (onFirst.y() + onSecond.y()) / 2;
    EXPECT_EQ(viewer->LayerNameAt(Slot, 1, 300, between), "");
    EXPECT_EQ(viewer->LayerNameAt(Slot, 1, onFirst.x(), 9000), "");

    // A plain click on a shown name hides every layer.
    click(onFirst);
    EXPECT_FALSE(first->GetVisible());
    EXPECT_FALSE(second->GetVisible());
    EXPECT_TRUE(annotations().empty());
    // A plain click on a hidden name shows only it.
    click(onSecond);
    EXPECT_FALSE(first->GetVisible());
    EXPECT_TRUE(second->GetVisible());
    // Ctrl toggles only the one.
    down(onFirst, Qt::ControlModifier);
    up(onFirst, Qt::ControlModifier);
    EXPECT_TRUE(first->GetVisible());
    EXPECT_TRUE(second->GetVisible());

    // With the layer list off nothing is found.
    store.GetSerieBilder(Slot)->ShowPRGraphics = false;
    EXPECT_EQ(viewer->LayerNameAt(Slot, 1, onFirst.x(), onFirst.y()), "");
}

// The legend's lines (with their numbers) and the layer names (in the
// label font they are written in) end inside the tile however close to its
// right edge the settings put them: close to the edge they show exactly the
// pixels they show far from it.
TEST_F(LayersAndIcons, TheLegendAndTheLayerNamesEndInsideTheTile)
{
    ScopedGlobal<int32_t> legendLine{AnnotationLegendStartLine, 7};
    ScopedGlobal<int32_t> legendColumn{AnnotationLegendStartColumn, 0};
    ScopedGlobal<bool> resultColours{LegendAnnotationColor, true};
    ScopedGlobal<uint32_t> lines{colAnnotation, RGB(0, 0, 255)};
    openWith(7);
    // Two distances on the left half: "1: ..." and "2: ..." in the legend.
    stroke({40, 100}, {{200, 300}});
    stroke({40, 400}, {{220, 420}});
    ASSERT_EQ(annotations().size(), 2u);
    store.GetSerieBilder(Slot)->ShowAnnotationLegend = true;
    addLayerText("Befund Wirbelkörper", 10, 110);
    store.GetSerieBilder(Slot)->ShowPRGraphics = true;
    viewer->OverlayTextOn = true;

    // The pixels a text colour paints: where two paints in two colours
    // differ.
    const auto written = [this](uint32_t& colour) {
        const uint32_t kept = colour;
        colour = RGB(255, 0, 255);
        viewer->RepaintTiles(0, true);
        const QImage one = tilePicture(viewer);
        colour = RGB(0, 255, 0);
        viewer->RepaintTiles(0, true);
        const QImage other = tilePicture(viewer);
        colour = kept;
        std::vector<QPoint> found;
        for (int32_t y = 0; y < one.height(); ++y)
            for (int32_t x = 0; x < one.width(); ++x)
                if (one.pixel(x, y) != other.pixel(x, y))
                    found.push_back(QPoint(x, y));
        return found;
    };
    const std::vector<QPoint> legendAtTheEdge = written(colAnnotation);
    const std::vector<QPoint> namesAtTheEdge = written(colPRAnnotation);
    AnnotationLegendStartColumn = 8;
    const std::vector<QPoint> legendAwayFromIt = written(colAnnotation);
    const std::vector<QPoint> namesAwayFromIt = written(colPRAnnotation);
    EXPECT_GT(legendAwayFromIt.size(), 50u);
    EXPECT_GT(namesAwayFromIt.size(), 50u);
    EXPECT_EQ(legendAtTheEdge.size(), legendAwayFromIt.size()) << "the legend's line ends are cut off";
    EXPECT_EQ(namesAtTheEdge.size(), namesAwayFromIt.size()) << "the layer name is cut off";

    // A press on the name's last letter finds it where it is drawn.
    ASSERT_FALSE(namesAtTheEdge.empty());
    const QPoint last = *std::max_element(namesAtTheEdge.begin(), namesAtTheEdge.end(),
                                          [](QPoint a, QPoint b) { return a.x() < b.x(); });
    EXPECT_GT(last.x(), TileSide - 8);
    AnnotationLegendStartColumn = 0;
    EXPECT_EQ(viewer->LayerNameAt(Slot, 1, last.x(), last.y()), "Befund Wirbelkörper");
}

class RegionExport : public GestureTile
{
protected:
    RegionExport() { SCExportPath = folder.path(); }

    std::vector<fs::path> written(const fs::path& in) const
    {
        std::vector<fs::path> files;
        if (fs::is_directory(in))
            for (const auto& entry : fs::directory_iterator(in))
                if (entry.is_regular_file())
                    files.push_back(entry.path());
        return files;
    }

    devodirtest::TempFolder folder{"devodir-export"};
    ScopedGlobal<int32_t> type{SCExportType, 1};
    ScopedGlobal<bool> subdir{SCExportSubdir, true};
    ScopedGlobal<int32_t> colour{SCExportColorIn, 0};
    ScopedGlobal<int32_t> quality{SCExportQualityIn, 0};
};

TEST_F(RegionExport, NamesAndQualities)
{
    openWith(21);
    EXPECT_EQ(viewer->ExportNameStem("Muster^Erika"), "Muster, Erika");
    EXPECT_EQ(viewer->ExportNameStem("Muster^Erika^^^"), "Muster, Erika");
    EXPECT_EQ(viewer->ExportNameStem("Doe/John.Jr"), "Doe, John Jr");
    const int32_t expected[] = {100, 90, 80, 70, 60, 50, 40, 30, 20, 10, 0};
    for (int32_t index = 0; index <= 10; ++index)
        EXPECT_EQ(TFORM_MAIN::ExportJpegQuality(index), expected[index]) << index;
    EXPECT_EQ(TFORM_MAIN::ExportJpegQuality(-1), 0);
}

TEST_F(RegionExport, TheRegionsPixelsGoIntoTheFileAndTheRectangleIsGone)
{
    openWith(21);
    stroke({100, 120}, {{200, 200}, {300, 260}});
    EXPECT_TRUE(drawingClosed());
    EXPECT_TRUE(annotations().empty());
    const fs::path patientFolder = fs::path(folder.path()) / "CompressedSamples, CT1";
    const std::vector<fs::path> files = written(patientFolder);
    ASSERT_EQ(files.size(), 1u);
    EXPECT_EQ(files[0].extension(), ".bmp");
    const QImage saved(QString::fromStdString(files[0].string()));
    ASSERT_FALSE(saved.isNull());
    {
        std::ifstream header(files[0], std::ios::binary);
        char bytes[30] = {};
        header.read(bytes, sizeof bytes);
        EXPECT_EQ(bytes[28], 24);
    }
    EXPECT_EQ(saved.convertToFormat(QImage::Format_RGB32),
              tilePicture(viewer).copy(100, 120, 200, 140).convertToFormat(QImage::Format_RGB32));

    // 32 bit; a region of 5 x 300 exports the whole tile; no file replaced.
    SCExportColorIn = 1;
    stroke({100, 100}, {{105, 400}});
    const std::vector<fs::path> both = written(patientFolder);
    ASSERT_EQ(both.size(), 2u);
    const fs::path second = both[0] == files[0] ? both[1] : both[0];
    const QImage whole(QString::fromStdString(second.string()));
    EXPECT_EQ(whole.size(), QSize(TileSide, TileSide));
    std::ifstream header(second, std::ios::binary);
    char bytes[30] = {};
    header.read(bytes, sizeof bytes);
    EXPECT_EQ(bytes[28], 32);
}

TEST_F(RegionExport, JpegWithoutSubfolderNeverReplacesAFile)
{
    openWith(21);
    SCExportType = 2;
    SCExportSubdir = false;
    SCExportQualityIn = 3;
    // Every name of the next seconds is taken already.
    const uint32_t now = GetTickCount();
    for (uint32_t tick = now; tick < now + 3000; ++tick)
        std::ofstream(fs::path(folder.path()) / (std::to_string(tick) + ".jpg"));
    stroke({100, 120}, {{300, 260}});
    const std::vector<fs::path> files = written(folder.path());
    ASSERT_EQ(files.size(), 3001u);
    size_t nonEmpty = 0;
    fs::path jpeg;
    for (const fs::path& f : files)
        if (fs::file_size(f) > 0) {
            ++nonEmpty;
            jpeg = f;
        }
    ASSERT_EQ(nonEmpty, 1u);
    const QImage saved(QString::fromStdString(jpeg.string()));
    EXPECT_EQ(saved.size(), QSize(200, 140));
}

TEST_F(RegionExport, MessagesForAMissingPathAndAFolderThatCannotBeMade)
{
    openWith(21);
    SCExportPath = "";
    stroke({100, 120}, {{300, 260}});
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_EQ(messages[0].kind, 0);
    EXPECT_EQ(messages[0].text, "Bitte stellen Sie einen gültigen Export Pfad ein.");
    EXPECT_EQ(messages[0].detail, "Einstellung unter:  Hauptmenü / Einstellungen / Export");
    // The rectangle stays as an annotation.
    ASSERT_EQ(annotations().size(), 1u);
    EXPECT_EQ(annotations()[0]->GetType(), AnnotationExportRegion);

    // A plain file where the export folder should be.
    const fs::path blocker = fs::path(folder.path()) / "blocker";
    std::ofstream(blocker) << "x";
    SCExportPath = blocker.string();
    stroke({100, 120}, {{300, 260}});
    ASSERT_EQ(messages.size(), 2u);
    EXPECT_EQ(messages[1].text, "Export Verzeichnis kann nicht angelegt werden.");
    EXPECT_EQ(messages[1].detail, "Verzeichnis:  " + blocker.string() + "/CompressedSamples, CT1/");
    EXPECT_EQ(written(folder.path()).size(), 1u);
}

TEST_F(RegionExport, AFailedWriteIsLoggedWithItsPath)
{
    openWith(21);
    // Without the sub-folder the file goes straight into the export folder,
    // which is not made: here it does not exist.
    SCExportSubdir = false;
    SCExportPath = (fs::path(folder.path()) / "fehlt").string();
    devodirtest::LogCapture log(QV_LOG_ERROR);
    stroke({100, 120}, {{300, 260}});
    EXPECT_TRUE(messages.empty());
    EXPECT_FALSE(fs::exists(fs::path(std::string(SCExportPath))));
    EXPECT_EQ(log.count("The exported region could not be written to " + std::string(SCExportPath) + "/"), 1u) << log.text();
}

} // namespace

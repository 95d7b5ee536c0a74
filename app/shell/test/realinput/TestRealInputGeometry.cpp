// The screen held against phantoms whose geometry the test knows, written by
// python3-pydicom into a folder the program opens at its start: scout lines
// on coronal localisers with square pixels and with pixels closer in rows or
// in columns, cut by axial and by tilted slices, each line within a
// millimetre of where the planes truly cross; one-row lines of a picture with
// non-square pixels, each shown where its row lies; and lengths, areas and
// angles measured on pictures of square and of non-square pixels and on one
// without any spacing (read in pixels), fitted, at 100 % and enlarged, in
// 2 x 2 and in 1 x 1, each against the grid the picture is known to have. The pictures go to
// <build>/screenshots/realinput/geometry-*.png.

#include "DevodirTestSupport.h"
#include "RealInputSupport.h"

#include <gtest/gtest.h>

#include <QPointF>

#include <algorithm>
#include <array>
#include <filesystem>
#include <functional>
#include <memory>
#include <cmath>
#include <optional>
#include <string>
#include <vector>

// A namespace of its own: the test programs are built in unity batches,
// where the other files' unnamed namespaces are this one's too.
namespace realinput::geometry {

// The phantoms. Every picture is flat grey but for what it shows; stored
// values 300, 500 and 700 (the three localisers) and 900 (the slices) are
// told apart by their grey on the screen. The localisers are coronal
// (y = 0), 300 mm wide from x = -150 and 150 mm high from z = 75 down,
// with their spacings as named. The slices are 256 x 256 pixels of 1 mm.
constexpr const char* PhantomWriter = R"(
import math, struct, sys
from pydicom.dataset import Dataset, FileMetaDataset
from pydicom.uid import ExplicitVRLittleEndian, generate_uid

folder, kind = sys.argv[1], sys.argv[2]
study = generate_uid()
frame = generate_uid()
CT = '1.2.840.10008.5.1.4.1.1.2'

def write(name, series, number, instance, rows, cols, spacing, position, orientation, pixels, description,
          localizer=False):
    meta = FileMetaDataset()
    meta.MediaStorageSOPClassUID = CT
    meta.MediaStorageSOPInstanceUID = generate_uid()
    meta.TransferSyntaxUID = ExplicitVRLittleEndian
    ds = Dataset()
    ds.file_meta = meta
    ds.is_little_endian = True
    ds.is_implicit_VR = False
    ds.SOPClassUID = CT
    ds.SOPInstanceUID = meta.MediaStorageSOPInstanceUID
    ds.StudyInstanceUID = study
    ds.SeriesInstanceUID = series
    ds.FrameOfReferenceUID = frame
    ds.PatientName = 'Geometrie^Phantom'
    ds.PatientID = 'GEO-1'
    ds.PatientBirthDate = '19700101'
    ds.PatientSex = 'O'
    ds.StudyID = '1'
    ds.AccessionNumber = 'GEO1'
    ds.StudyDate = '20240101'
    ds.StudyTime = '120000'
    ds.Modality = 'CT'
    ds.SeriesNumber = number
    ds.InstanceNumber = instance
    ds.SeriesDescription = description
    # The coronal pictures are plain series of their own, each in a viewport
    # (localisers marked as such go together into the scout of the slices).
    ds.ImageType = ['ORIGINAL', 'PRIMARY', 'OTHER' if localizer else 'AXIAL']
    ds.Rows = rows
    ds.Columns = cols
    if spacing:
        ds.PixelSpacing = ['%g' % spacing[0], '%g' % spacing[1]]
    if position:
        ds.ImagePositionPatient = ['%.4f' % v for v in position]
        ds.ImageOrientationPatient = ['%.6f' % v for v in orientation]
        ds.SliceThickness = '1'
    ds.SamplesPerPixel = 1
    ds.PhotometricInterpretation = 'MONOCHROME2'
    ds.BitsAllocated = 16
    ds.BitsStored = 16
    ds.HighBit = 15
    ds.PixelRepresentation = 0
    ds.RescaleIntercept = '0'
    ds.RescaleSlope = '1'
    ds.WindowCenter = '500'
    ds.WindowWidth = '1000'
    ds.PixelData = struct.pack('<%dH' % (rows * cols), *pixels)
    ds.save_as('%s/%s' % (folder, name), write_like_original=False)

if kind in ('axial', 'tilted'):
    tilt = math.radians(20 if kind == 'tilted' else 0)
    row = (math.cos(tilt), 0.0, math.sin(tilt))
    column = (0.0, 1.0, 0.0)
    slices = generate_uid()
    for n, z in enumerate((45, 15, -15, -45) if kind == 'tilted' else (60, 20, -20, -60)):
        position = [-127.5 * row[i] - 127.5 * column[i] for i in range(3)]
        position[2] += z
        write('SLICE%d.dcm' % n, slices, 1, n + 1, 256, 256, (1.0, 1.0), position, row + column,
              [900] * (256 * 256), 'Schichten')
    for number, (rs, cs, value) in enumerate(((1.0, 1.0, 300), (0.625, 1.0, 500), (1.0, 0.625, 700))):
        rows, cols = int(round(150 / rs)), int(round(300 / cs))
        write('LOCALIZER%d.dcm' % number, generate_uid(), number + 2, 1, rows, cols, (rs, cs),
              (-150 + cs / 2, 0.0, 75 - rs / 2), (1.0, 0.0, 0.0, 0.0, 0.0, -1.0), [value] * (rows * cols),
              'Topogramm %g %g' % (rs, cs), localizer=True)
elif kind == 'rows':
    # Beside the one-row lines, bands 5 mm high (10 rows, stored 600) every
    # 40 mm from rows 20 - 29 on, in columns 150 - 199: where the rows lie
    # on the screen however the picture is zoomed.
    pixels = []
    for r in range(400):
        value = 900 if r in (41, 84, 126, 161, 204, 246, 281, 324, 366) else 300
        band = 600 if r % 80 >= 20 and r % 80 < 30 else value
        pixels += [value] * 150 + [band] * 50 + [value] * 300
    write('ROWS.dcm', generate_uid(), 1, 1, 400, 500, (0.5, 0.8), (-200.0, -100.0, 0.0),
          (1.0, 0.0, 0.0, 0.0, 1.0, 0.0), pixels, 'Zeilen')
elif kind == 'measure':
    # 320 mm square with square pixels, with rows closer than columns, and
    # 400 pixels square without any spacing; a grid of lines 2 mm (2 pixels)
    # wide every 40 mm (50 pixels), stored 200 above the ground.
    for number, (rows, cols, spacing, value) in enumerate(((640, 640, (0.5, 0.5), 300), (640, 400, (0.5, 0.8), 500),
                                                          (400, 400, None, 700))):
        rs, cs = spacing if spacing else (1.0, 1.0)
        step = 40.0 if spacing else 50.0
        def on(i, s, n):
            at = (i + 0.5) * s
            k = round(at / step)
            return 0 < k * step < n * s and abs(at - k * step) <= 1.0
        across = [on(r, rs, rows) for r in range(rows)]
        down = [on(c, cs, cols) for c in range(cols)]
        pixels = [value + 200 if across[r] or down[c] else value for r in range(rows) for c in range(cols)]
        write('MEASURE%d.dcm' % number, generate_uid(), number + 1, 1, rows, cols, spacing, None, None,
              pixels, 'Messen %d' % number)
)";

// The rows of the "rows" phantom that hold a one-row line: rows 8k + 1,
// 8k + 4 and 8k + 6, the three of every eight that a nearest-pixel copy of
// eight rows into five leaves out.
constexpr std::array<int, 9> LineRows = {41, 84, 126, 161, 204, 246, 281, 324, 366};

bool WritePhantom(const devodirtest::TempFolder& folder, const std::string& kind, std::string& error)
{
    devodirtest::writeFile(folder.file("write.py"), PhantomWriter);
    const std::string log = folder.file("write.log");
    const int status = devodirtest::SpawnAndWait({"/usr/bin/python3", folder.file("write.py"), folder.path(), kind},
                                                 devodirtest::EnvironmentReplacing({}, {}), log);
    if (status != 0)
        error = "python3-pydicom did not write the phantom (" + std::to_string(status) +
                "): " + devodirtest::readFile(log);
    std::filesystem::remove(folder.file("write.py"));
    std::filesystem::remove(log);
    return status == 0;
}

constexpr const char* Settings = "[ViewerSettings]\r\nUseDatabase=0\r\nKVHttpPort=0\r\nScoutAllLines=1\r\n"
                                 "ScoutScanlinesAllImages=1\r\n";

bool GreyPixel(QRgb p)
{
    return std::abs(qRed(p) - qGreen(p)) <= 2 && std::abs(qGreen(p) - qBlue(p)) <= 2;
}

// The scout lines' colours: olive for the lines, green for the active one,
// alone or smoothed into the image under them; the grey image and the
// light blue texts are neither.
bool LinePixel(QRgb p)
{
    return qBlue(p) < qGreen(p) - 30 && std::max(qRed(p), qGreen(p)) > 40;
}

// The flat grey of a picture and the part of the screen it covers.
struct ShownPicture
{
    int Grey = -1;
    QRect Place;
};

// The commonest grey of an area other than the dark ground, and the
// bounding box of its pixels.
ShownPicture PictureIn(const QImage& screen, const QRect& area)
{
    std::array<int, 256> count{};
    for (int y = area.top(); y <= area.bottom(); y += 2)
        for (int x = area.left(); x <= area.right(); x += 2) {
            const QRgb p = screen.pixel(x, y);
            if (GreyPixel(p) && qGreen(p) > 30)
                ++count[size_t(qGreen(p))];
        }
    const auto commonest = std::max_element(count.begin(), count.end());
    ShownPicture shown;
    if (*commonest < 2000)
        return shown;
    shown.Grey = int(commonest - count.begin());
    for (int y = area.top(); y <= area.bottom(); ++y)
        for (int x = area.left(); x <= area.right(); ++x) {
            const QRgb p = screen.pixel(x, y);
            if (GreyPixel(p) && std::abs(qGreen(p) - shown.Grey) <= 3)
                shown.Place |= QRect(x, y, 1, 1);
        }
    return shown;
}

// The centres of the runs of line pixels down a column inside a box (runs
// apart by more than two rows count apart).
std::vector<double> LineCentresDown(const QImage& screen, int x, int top, int bottom)
{
    std::vector<double> centres;
    int first = -1;
    int last = -1;
    const auto close = [&] {
        if (first >= 0)
            centres.push_back((first + last) / 2.0);
        first = -1;
    };
    for (int y = top; y <= bottom; ++y) {
        if (!LinePixel(screen.pixel(x, y)))
            continue;
        if (first >= 0 && y - last > 3)
            close();
        if (first < 0)
            first = y;
        last = y;
    }
    close();
    return centres;
}

class RealInputGeometry : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(DesktopToolsInstalled());
        ASSERT_TRUE(devodirtest::SetupPydicomFile(devodirtest::pydicomFile("CT_small.dcm")));
        display = std::make_unique<XDisplay>();
        ASSERT_TRUE(display->running()) << "Xvfb (or its window manager) did not start";
        input = std::make_unique<Input>(*display);
    }

    // The program started on a phantom of the kind; true once `shown` holds
    // on the screen.
    void start(const std::string& kind, const std::function<bool(const QImage&)>& shown)
    {
        std::string error;
        ASSERT_TRUE(WritePhantom(folder, kind, error)) << error;
        run = std::make_unique<ProgramRun>(*display, Settings, std::vector<std::string>{"PATH:" + folder.path()});
        ASSERT_TRUE(WaitUntil([&] { return shown(display->grab()); }, 90))
            << "the phantom is not shown: "
            << SavePicture(display->grab(), NameInRun("geometry-" + kind + "-not-shown")) << run->logTail();
    }

    // Where the navigation window the start opened covers the screen (it
    // stays beside the viewers); empty when it shows nowhere.
    static QRect NavigationWindowOn(const QImage& screen)
    {
        const std::optional<QPoint> corner = NavigationWindowAt(screen);
        return corner ? QRect(*corner, NavigatorSize).adjusted(-4, -4, 4, 4) : QRect();
    }

    // The screen once two grabs a moment apart are the same.
    QImage stillScreen() { return display->stillGrab(QRect(0, 0, ScreenWidth, ScreenHeight), WaitSeconds, 300); }

    devodirtest::TempFolder folder{"devodir-realinput-geometry"};
    std::unique_ptr<XDisplay> display;
    std::unique_ptr<Input> input;
    std::unique_ptr<ProgramRun> run;
};

// ---- scout lines on localisers ------------------------------------------------------

struct ScoutCase
{
    const char* Name;
    const char* Kind;
    double Tilt;                    // degrees about the front-to-back axis
    std::array<double, 4> Slices;   // z of each slice's centre
};

class RealInputScoutGeometry : public RealInputGeometry, public ::testing::WithParamInterface<ScoutCase>
{};

// The slices' image clicked makes its first slice the source: every
// localiser shows the four slices' lines. Each line is read down columns
// of the middle of each localiser, apart from the corner texts and the
// labels at the lines' ends, and compared with where its plane cuts the
// localiser: z = z0 + tan(tilt) x, shown 75 mm - z below the localiser's top
// edge at the scale the localiser's 300 mm width is shown at.
TEST_P(RealInputScoutGeometry, EveryLineLiesWithinAMillimetreOfWhereThePlanesCross)
{
    const ScoutCase& c = GetParam();
    const auto pictures = [](const QImage& screen) {
        std::vector<ShownPicture> shown;
        for (int v = 0; v < 4; ++v)
            shown.push_back(PictureIn(screen, ViewportArea(v)));
        return shown;
    };
    ASSERT_NO_FATAL_FAILURE(start(c.Kind, [&](const QImage& screen) {
        const std::vector<ShownPicture> shown = pictures(screen);
        return std::all_of(shown.begin(), shown.end(), [](const ShownPicture& p) { return p.Grey >= 0; });
    }));
    const std::string picture = NameInRun(std::string("geometry-scout-") + c.Name);
    std::vector<ShownPicture> shown = pictures(stillScreen());
    // The slices are the brightest picture, the localisers by their stored
    // values: square pixels, rows closer, columns closer.
    std::vector<int> order = {0, 1, 2, 3};
    std::sort(order.begin(), order.end(), [&](int a, int b) { return shown[size_t(a)].Grey < shown[size_t(b)].Grey; });
    const QRect slices = shown[size_t(order[3])].Place;
    input->click(slices.center());
    const std::array<const char*, 3> localiserNames = {"square", "rows closer", "columns closer"};
    const auto linesOn = [&](const QImage& screen, const QRect& place) {
        return LineCentresDown(screen, place.center().x(), place.top(), place.bottom()).size();
    };
    const bool drawn = WaitUntil(
        [&] {
            const QImage screen = display->grab();
            return std::all_of(order.begin(), order.begin() + 3,
                               [&](int v) { return linesOn(screen, shown[size_t(v)].Place) >= 3; });
        },
        WaitSeconds);
    const QImage screen = stillScreen();
    const std::string saved = SavePicture(screen, picture);
    ASSERT_TRUE(drawn) << "the localisers do not show the slices' lines: " << saved << run->logTail();

    const QRect covered = NavigationWindowOn(screen);
    const double tangent = std::tan(c.Tilt * M_PI / 180.0);
    for (size_t k = 0; k < 3; ++k) {
        SCOPED_TRACE(localiserNames[k]);
        const QRect place = shown[size_t(order[k])].Place;
        const double perMm = place.width() / 300.0;
        // Square pixels on the screen: the 150 mm height at the same scale.
        EXPECT_NEAR(place.height() / perMm, 150.0, 1.5) << "the localiser is shown " << place.width() << " x "
                                                        << place.height() << ": " << saved;
        std::array<int, 4> columns{};
        std::array<int, 4> found{};
        double worst = 0;
        for (int x = place.left() + place.width() / 5; x <= place.right() - place.width() / 5; x += 7) {
            const double across = (x + 0.5 - place.left()) / perMm - 150.0;   // patient x
            const std::vector<double> centres = LineCentresDown(screen, x, place.top(), place.bottom());
            for (size_t s = 0; s < c.Slices.size(); ++s) {
                const double down = 75.0 - (c.Slices[s] + tangent * across);
                const double truth = place.top() + down * perMm;
                if (down < 3.0 || down > 147.0 || covered.contains(QPoint(x, int(truth))))
                    continue;
                ++columns[s];
                double nearest = 1e9;
                for (double y : centres)
                    nearest = std::min(nearest, std::fabs(y + 0.5 - truth) / perMm);
                worst = std::max(worst, nearest);
                found[s] += nearest <= 1.0 ? 1 : 0;
            }
        }
        for (size_t s = 0; s < c.Slices.size(); ++s) {
            EXPECT_GE(columns[s], 10) << "too little of the line of the slice at z = " << c.Slices[s] << " is seen";
            EXPECT_GE(found[s], columns[s] * 9 / 10)
                << "the line of the slice at z = " << c.Slices[s] << " lies within 1 mm of its place in " << found[s]
                << " of " << columns[s] << " columns (farthest " << worst << " mm): " << saved;
        }
    }
    EXPECT_TRUE(run->logLinesAt("ERROR").empty()) << run->logTail();
}

INSTANTIATE_TEST_SUITE_P(Slices, RealInputScoutGeometry,
                         ::testing::Values(ScoutCase{"Axial", "axial", 0.0, {60, 20, -20, -60}},
                                           ScoutCase{"Tilted", "tilted", 20.0, {45, 15, -15, -45}}),
                         [](const ::testing::TestParamInfo<ScoutCase>& info) { return info.param.Name; });

// ---- measurements -------------------------------------------------------------------

// The pages of the menu band, from its first ("Allgemein"), and their
// buttons, from the first of a page, with how many buttons each page shows.
constexpr size_t BandPages = 8;
constexpr size_t MeasurementsPage = 3;
constexpr size_t MeasurementsButtons = 14;
constexpr size_t ZoomPage = 6;
constexpr size_t ZoomButtons = 8;
enum class Tool { Distance = 4, Area = 7, Angle = 10 };
enum class ZoomButton { Hundred = 3, Dynamic = 6 };
// The navigation window's close button from its top-left corner.
const QPoint NavigatorClose(638, 9);

// How a picture is shown while it is measured: in which layout of the
// monitor (the start's 2 x 2, or 1 x 1 by F1) and at which zoom: fitted to
// its tile as it opens, "Zoom auf 100%", or enlarged by a drag of "Zoom
// dynamisch" down from its middle.
enum class Layout { TwoByTwo, OneByOne };
enum class Zoom { Fit, Hundred, Dragged };
struct ViewCase
{
    const char* Name;
    Layout In;
    Zoom At;
};

// Every layout at every zoom.
const std::array<ViewCase, 6> ViewCases = {{{"Fit2x2", Layout::TwoByTwo, Zoom::Fit},
                                            {"Hundred2x2", Layout::TwoByTwo, Zoom::Hundred},
                                            {"Dragged2x2", Layout::TwoByTwo, Zoom::Dragged},
                                            {"Fit1x1", Layout::OneByOne, Zoom::Fit},
                                            {"Hundred1x1", Layout::OneByOne, Zoom::Hundred},
                                            {"Dragged1x1", Layout::OneByOne, Zoom::Dragged}}};

std::string ViewName(const ::testing::TestParamInfo<ViewCase>& info)
{
    return info.param.Name;
}

// A measurement on one of the three pictures of the "measure" phantom:
// drawn by drags (a distance, an angle's two legs) or clicks (an area's
// corners) at screen offsets from the middle of the picture's shown part,
// and the unit its reading names.
struct MeasureCase
{
    const char* Name;
    int Picture;            // 0: square pixels, 1: rows closer, 2: no spacing
    Tool With;
    std::vector<QPoint> Points;
    const char* Unit;
};

// The grid of the "measure" phantom as the screen shows it: screen pixels
// per millimetre (per image pixel on the picture without spacing) across
// and down, from the lines' places.
struct ShownGrid
{
    double PerUnitX = 0;
    double PerUnitY = 0;
    std::string Problem;
};

// The centres of the runs of grid pixels (brighter than the picture's
// ground) along a row or column of the screen between `from` and `to`;
// none when a run is longer than a grid line can be (the row lies on a line
// across) or touches an end (a line cut by the tile's edge).
std::vector<double> GridLinesAlong(const QImage& screen, bool across, int at, int from, int to, int ground)
{
    constexpr int LongestLine = 40;
    std::vector<double> centres;
    int first = -1;
    for (int i = from; i <= to + 1; ++i) {
        const QRgb p = i <= to ? (across ? screen.pixel(i, at) : screen.pixel(at, i)) : qRgb(0, 0, 0);
        const bool line = i <= to && GreyPixel(p) && qGreen(p) >= ground + 20;
        if (line && first < 0)
            first = i;
        if (line || first < 0)
            continue;
        if (i - first > LongestLine)
            return {};
        if (first > from && i - 1 < to)
            centres.push_back((first + i - 1) / 2.0);
        first = -1;
    }
    return centres;
}

// Lines every `step` units (40 mm, 50 pixels): the screen's scale from the
// first and last line seen along rows and columns near the middle of `area`.
ShownGrid GridIn(const QImage& screen, const QRect& area, int ground, double step)
{
    ShownGrid grid;
    const auto scale = [&](bool across, double& perUnit) {
        for (int d = 0; d <= 60; d += 3)
            for (int sign : {1, -1}) {
                const int at = across ? area.center().y() + sign * d : area.center().x() + sign * d;
                const std::vector<double> lines =
                    across ? GridLinesAlong(screen, true, at, area.left(), area.right(), ground)
                           : GridLinesAlong(screen, false, at, area.top(), area.bottom(), ground);
                if (lines.size() < 2)
                    continue;
                const double gap = (lines.back() - lines.front()) / double(lines.size() - 1);
                for (size_t k = 1; k < lines.size(); ++k)
                    if (std::fabs(lines[k] - lines[k - 1] - gap) > 2.0) {
                        grid.Problem += std::string(across ? "across" : "down") + ": the grid's lines lie " +
                                        std::to_string(lines[k] - lines[k - 1]) + " pixels apart where the others " +
                                        std::to_string(gap) + "; ";
                        return;
                    }
                perUnit = gap / step;
                return;
            }
        grid.Problem += std::string(across ? "across" : "down") + ": fewer than two grid lines seen; ";
    };
    scale(true, grid.PerUnitX);
    scale(false, grid.PerUnitY);
    return grid;
}

// Whether a tile wears the selected viewport's frame: a yellow line down
// its left edge.
bool FramedAsSelected(const QImage& screen, const QRect& tile)
{
    int yellow = 0;
    for (int y = tile.top(); y <= tile.bottom(); ++y)
        for (int x = tile.left(); x < tile.left() + 25; ++x) {
            const QRgb p = screen.pixel(x, y);
            yellow += qRed(p) >= 240 && qGreen(p) >= 240 && qBlue(p) <= 30 ? 1 : 0;
        }
    return yellow >= tile.height() / 2;
}

// The checks of a picture in each layout and at each zoom.
class RealInputViewGeometry : public RealInputGeometry, public ::testing::WithParamInterface<ViewCase>
{
protected:
    // In 1 x 1: the first viewport selected by a click on the ground beside
    // its picture (`first`, as 2 x 2 shows it) and alone on the monitor.
    void intoLayout(const ShownPicture& first, const std::string& name)
    {
        if (GetParam().In != Layout::OneByOne)
            return;
        const QRect screenArea(0, 0, ScreenWidth, ScreenHeight);
        const std::optional<QPoint> ground = GroundOf(ViewportArea(0), first.Place);
        ASSERT_TRUE(ground.has_value()) << "no ground beside the picture";
        // Once the start has done its steps, which select the viewport of
        // the series loaded last.
        ASSERT_TRUE(run->waitForLog("Start-up phase end of sequence", WaitSeconds)) << run->logTail();
        input->click(*ground);
        ASSERT_TRUE(WaitUntil([&] { return FramedAsSelected(display->grab(), ViewportArea(0)); }, WaitSeconds))
            << "the first viewport is not selected: " << SavePicture(display->grab(), name + "-not-selected");
        input->key("F1");
        ASSERT_TRUE(WaitUntil(
            [&] { return PictureIn(display->grab(), screenArea).Place.height() > first.Place.height() * 3 / 2; },
            WaitSeconds))
            << "F1 did not show the first picture alone: " << SavePicture(display->grab(), name + "-no-1x1")
            << run->logTail();
    }

    // A button of a page of the menu band, brought in at the screen's top
    // edge; then the pointer off the band, which goes up again. The band
    // lies over no picture's middle, and a right click on a picture would
    // close what the tool before has open there.
    void fromBand(size_t page, size_t buttons, size_t button, const std::string& name)
    {
        std::optional<MenuBandPlaces> band = BandBroughtIn(*display, *input, 1);
        // Every page's tab once the band is all down.
        ASSERT_TRUE(band.has_value() &&
                    WaitUntil([&] { return (band = MenuBandOn(display->grab()))->Tabs.size() == BandPages; },
                              WaitSeconds))
            << "the band shows no page " << page + 1 << ": " << SavePicture(display->grab(), name + "-no-band");
        input->click(band->Tabs[page]);
        ASSERT_TRUE(WaitUntil([&] { return MenuBandOn(display->grab()).Buttons.size() == buttons; }, WaitSeconds))
            << "the band's page " << page + 1 << " shows " << MenuBandOn(display->grab()).Buttons.size()
            << " buttons: " << SavePicture(display->grab(), name + "-no-page");
        const MenuBandPlaces shown = MenuBandOn(stillScreen());
        ASSERT_EQ(shown.Buttons.size(), buttons);
        input->click(shown.Buttons[button]);
        input->moveTo(QPoint(ScreenWidth / 2, ScreenHeight - 20));
        ASSERT_TRUE(WaitUntil([&] { return !BandShown(display->grab()); }, WaitSeconds))
            << "the band stays: " << SavePicture(display->grab(), name + "-band-stays");
    }

    // The tile the picture shows in.
    QRect tileOf(const QRect& picture) const
    {
        if (GetParam().In == Layout::OneByOne)
            return QRect(0, 0, ScreenWidth, ScreenHeight);
        return ViewportArea((picture.center().x() >= ScreenWidth / 2 ? 1 : 0) +
                            (picture.center().y() >= ScreenHeight / 2 ? 2 : 0));
    }

    // The dark ground of a tile beside its picture, where no tool draws:
    // left of it below the orientation letter, else below it between the
    // corner texts; none when the picture covers the tile.
    static std::optional<QPoint> GroundOf(const QRect& tile, const QRect& picture)
    {
        const QPoint left(tile.left() + 60, tile.center().y() + 60);
        if (picture.left() > left.x() + 10)
            return left;
        if (picture.bottom() < tile.bottom() - 10)
            return QPoint(tile.center().x(), (picture.bottom() + tile.bottom()) / 2);
        return std::nullopt;
    }

    // The picture's viewport selected by a click on the ground beside it in
    // 2 x 2 and the navigation window closed, then zoomed as the case
    // says; where the picture shows then.
    void zoom(ShownPicture& shown, const std::string& name)
    {
        const QRect tile = tileOf(shown.Place);
        const std::optional<QPoint> ground = GroundOf(tile, shown.Place);
        ASSERT_TRUE(ground.has_value()) << "no ground beside the picture";
        // The one viewport of 1 x 1 stays selected, where the click would
        // be the measuring tool's.
        if (GetParam().In == Layout::TwoByTwo)
            input->click(*ground);
        // The navigation window the start opened lies over the pictures.
        if (const std::optional<QPoint> navigator = NavigationWindowAt(stillScreen()))
            input->click(*navigator + NavigatorClose);
        ASSERT_TRUE(WaitUntil([&] { return !NavigationWindowAt(display->grab()).has_value(); }, WaitSeconds))
            << "the navigation window stays over the pictures: " << SavePicture(display->grab(), name + "-navigator");
        const QPoint middle = shown.Place.center();
        if (GetParam().At == Zoom::Hundred) {
            ASSERT_NO_FATAL_FAILURE(fromBand(ZoomPage, ZoomButtons, size_t(ZoomButton::Hundred), name));
        } else if (GetParam().At == Zoom::Dragged) {
            ASSERT_NO_FATAL_FAILURE(fromBand(ZoomPage, ZoomButtons, size_t(ZoomButton::Dynamic), name));
            input->drag(1, middle, middle + QPoint(0, 150));
        }
        if (GetParam().At != Zoom::Fit) {
            ASSERT_TRUE(WaitUntil([&] { return PictureIn(display->grab(), tile).Place != shown.Place; }, WaitSeconds))
                << "the zoom did not change the picture: " << SavePicture(display->grab(), name + "-not-zoomed");
        }
        shown = PictureIn(stillScreen(), tile);
        ASSERT_GE(shown.Grey, 0) << SavePicture(display->grab(), name + "-gone");
    }
};

class RealInputMeasureGeometry : public RealInputViewGeometry
{};

// Lengths, areas and angles on pictures of square pixels, of rows closer
// than columns and without any spacing (measured in pixels and saying so),
// fitted, at 100 % and enlarged, in 2 x 2 and in 1 x 1. Each is held
// against the picture's grid, a line every 40 mm (50 pixels without
// spacing) as the phantom is written: the screen's scale, read from the
// lines' places, turns the drawn screen points into the true size.
TEST_P(RealInputMeasureGeometry, EveryMeasurementReadsThePhantomsTrueSize)
{
    const ViewCase& view = GetParam();
    const auto pictures = [](const QImage& screen) {
        std::vector<ShownPicture> shown;
        for (int v = 0; v < 3; ++v)
            shown.push_back(PictureIn(screen, ViewportArea(v)));
        return shown;
    };
    ASSERT_NO_FATAL_FAILURE(start("measure", [&](const QImage& screen) {
        const std::vector<ShownPicture> shown = pictures(screen);
        return std::all_of(shown.begin(), shown.end(), [](const ShownPicture& p) { return p.Grey >= 0; });
    }));
    std::vector<ShownPicture> shown = pictures(stillScreen());
    std::sort(shown.begin(), shown.end(), [](const ShownPicture& a, const ShownPicture& b) { return a.Grey < b.Grey; });
    const std::string picture = NameInRun(std::string("geometry-measure-") + view.Name);
    input->focusAt(shown[0].Place.center());
    stillScreen();
    const QRect screenArea(0, 0, ScreenWidth, ScreenHeight);
    ASSERT_NO_FATAL_FAILURE(intoLayout(shown[0], picture));
    const std::array<double, 3> step = {40.0, 40.0, 50.0};
    // The units of the scale: millimetres, or image pixels.
    const std::array<const char*, 3> unit = {"mm", "mm", "px"};
    const std::vector<MeasureCase> rows = {
        {"distance-square", 0, Tool::Distance, {{-150, 40}, {150, 40}}, " mm"},
        {"distance-square-down", 0, Tool::Distance, {{-100, -120}, {-100, 80}}, " mm"},
        {"area-square", 0, Tool::Area, {{-80, -80}, {80, -80}, {80, 80}, {-80, 80}, {-80, -80}}, "²"},
        {"angle-square", 0, Tool::Angle, {{-160, 60}, {0, 60}, {0, 60}, {80, -20}}, "°"},
        {"distance-rows-closer", 1, Tool::Distance, {{-150, 40}, {150, 40}}, " mm"},
        {"distance-rows-closer-down", 1, Tool::Distance, {{-100, -120}, {-100, 80}}, " mm"},
        {"area-rows-closer", 1, Tool::Area, {{-80, -80}, {80, -80}, {80, 80}, {-80, 80}, {-80, -80}}, "²"},
        {"angle-rows-closer", 1, Tool::Angle, {{-160, 60}, {0, 60}, {0, 60}, {80, -20}}, "°"},
        {"distance-uncalibrated", 2, Tool::Distance, {{-150, 40}, {150, 40}}, " px"},
        {"distance-uncalibrated-down", 2, Tool::Distance, {{-100, -120}, {-100, 80}}, " px"},
        {"area-uncalibrated", 2, Tool::Area, {{-80, -80}, {80, -80}, {80, 80}, {-80, 80}, {-80, -80}}, " px²"},
    };
    int current = -1;
    ShownPicture place;
    ShownGrid grid;
    for (const MeasureCase& row : rows) {
        SCOPED_TRACE(row.Name);
        const std::string name = picture + "-" + row.Name;
        if (row.Picture != current) {
            current = row.Picture;
            if (view.In == Layout::OneByOne) {
                // The next series in the one viewport.
                if (current > 0) {
                    input->focusAt(QPoint(60, ScreenHeight / 2 + 60));
                    input->key("Next");
                }
                ASSERT_TRUE(WaitUntil([&] { return PictureIn(display->grab(), screenArea).Grey ==
                                                   shown[size_t(current)].Grey; },
                                      WaitSeconds))
                    << "the viewport does not show picture " << current << ": "
                    << SavePicture(display->grab(), name + "-not-shown") << run->logTail();
                place = PictureIn(stillScreen(), screenArea);
            } else {
                place = shown[size_t(current)];
            }
            ASSERT_NO_FATAL_FAILURE(zoom(place, name));
            // The grid away from the tile's edges, where the ruler and the
            // corner texts stand.
            const QRect inside = place.Place & tileOf(place.Place).adjusted(80, 80, -80, -80);
            const QImage screen = stillScreen();
            const std::string saved = SavePicture(screen, name + "-zoomed");
            grid = GridIn(screen, inside, place.Grey, step[size_t(current)]);
            ASSERT_TRUE(grid.Problem.empty()) << grid.Problem << saved;
            // Square pixels on the screen, whatever the picture's spacing.
            EXPECT_NEAR(grid.PerUnitY / grid.PerUnitX, 1.0, 0.01)
                << grid.PerUnitX << " pixels per " << unit[size_t(current)] << " across, " << grid.PerUnitY
                << " down: " << saved;
            // At 100 % an image pixel is a screen pixel (0.5 mm on the
            // square picture).
            if (view.At == Zoom::Hundred && current != 1) {
                EXPECT_NEAR(grid.PerUnitX, current == 0 ? 2.0 : 1.0, 0.02) << saved;
            }
        }
        const QPoint centre = place.Place.center();
        ASSERT_NO_FATAL_FAILURE(fromBand(MeasurementsPage, MeasurementsButtons, size_t(row.With), name));
        const std::string kind = row.With == Tool::Distance ? "distance" : row.With == Tool::Area ? "area" : "angle";
        const size_t seen = Occurrences(run->log(), "Annotation made: " + kind + " on image ");
        if (row.With == Tool::Area) {
            for (const QPoint& p : row.Points)
                input->click(centre + p);
        } else {
            for (size_t i = 0; i + 1 < row.Points.size(); i += 2)
                input->drag(1, centre + row.Points[i], centre + row.Points[i + 1]);
            input->moveTo(QPoint(centre.x(), centre.y() + 150));
        }
        const std::optional<std::string> reading = NextMeasurementReading(*run, "made", kind, seen);
        const std::string saved = SavePicture(stillScreen(), name);
        ASSERT_TRUE(reading.has_value()) << "no " << kind << " made: " << saved << run->logTail();
        const std::optional<double> value = ReadingValue(*reading);
        ASSERT_TRUE(value.has_value()) << "reads \"" << *reading << "\": " << saved;
        EXPECT_NE(reading->find(row.Unit), std::string::npos) << "reads \"" << *reading << "\"";
        // The drawn points in the picture's units.
        std::vector<QPointF> drawn;
        for (const QPoint& p : row.Points)
            drawn.emplace_back(p.x() / grid.PerUnitX, p.y() / grid.PerUnitY);
        double expected = 0;
        double tolerance = 0;
        if (row.With == Tool::Distance) {
            const QPointF d = drawn[1] - drawn[0];
            expected = std::hypot(d.x(), d.y());
            // A pixel of the screen, or a hundredth.
            tolerance = std::max(1.0 / grid.PerUnitX, expected * 0.01);
        } else if (row.With == Tool::Area) {
            for (size_t i = 0; i + 1 < drawn.size(); ++i)
                expected += drawn[i].x() * drawn[i + 1].y() - drawn[i + 1].x() * drawn[i].y();
            expected = std::fabs(expected) / 2;
            // The pixels inside the outline are counted.
            tolerance = expected * 0.03;
        } else {
            const QPointF a = drawn[0] - drawn[1];
            const QPointF b = drawn[3] - drawn[2];
            expected = std::fabs(std::atan2(a.x() * b.y() - a.y() * b.x(), a.x() * b.x() + a.y() * b.y())) * 180.0 /
                       M_PI;
            tolerance = 0.5;
        }
        EXPECT_NEAR(*value, expected, tolerance) << "reads \"" << *reading << "\" at " << grid.PerUnitX
                                                 << " screen pixels per " << unit[size_t(row.Picture)] << ": "
                                                 << saved;
    }
    EXPECT_TRUE(run->logLinesAt("ERROR").empty()) << run->logTail();
}

INSTANTIATE_TEST_SUITE_P(Views, RealInputMeasureGeometry,
                         ::testing::ValuesIn(ViewCases), ViewName);

// ---- one-row lines of non-square pixels ---------------------------------------------

// Rows 0.5 mm apart, columns 0.8 mm: the picture (400 mm wide, 200 mm high)
// is shown with square pixels, and each one-row line in it, wherever its row
// lies among the eight that five shown rows stand for, is shown at its
// place, (row + 0.5) x 0.5 mm from the picture's top edge, fitted, at 100 %
// and enlarged, in 2 x 2 and in 1 x 1. Where the rows lie on the screen the
// picture's bands tell: 5 mm high every 40 mm, their middles 12.5 mm + k x
// 40 mm from the top edge.
class RealInputRowGeometry : public RealInputViewGeometry
{};

// The middles of the runs of band pixels (the bands' grey, between the
// ground's and the lines') at least four rows long down a column between
// `top` and `bottom`, none touching either end, where the column `apart`
// (outside the bands, across the lines) shows the ground: a line smoothed
// over several rows passes through the bands' grey too.
std::vector<double> BandsDown(const QImage& screen, int x, int apart, int top, int bottom, int ground, int line)
{
    std::vector<double> middles;
    const int band = (ground + line) / 2;
    int first = -1;
    for (int y = top; y <= bottom + 1; ++y) {
        const bool in = y <= bottom && std::abs(qGreen(screen.pixel(x, y)) - band) <= 25 &&
                        std::abs(qGreen(screen.pixel(apart, y)) - ground) <= 15;
        if (in && first < 0)
            first = y;
        if (in || first < 0)
            continue;
        if (y - first >= 4 && first > top && y - 1 < bottom)
            middles.push_back((first + y) / 2.0);
        first = -1;
    }
    return middles;
}

TEST_P(RealInputRowGeometry, EveryOneRowLineOfNonSquarePixelsIsShownAtItsRow)
{
    const ViewCase& view = GetParam();
    ASSERT_NO_FATAL_FAILURE(
        start("rows", [](const QImage& screen) { return PictureIn(screen, ViewportArea(0)).Grey >= 0; }));
    const std::string picture = NameInRun(std::string("geometry-rows-") + view.Name);
    ShownPicture shown = PictureIn(stillScreen(), ViewportArea(0));
    input->focusAt(shown.Place.center());
    stillScreen();
    ASSERT_NO_FATAL_FAILURE(intoLayout(shown, picture));
    shown = PictureIn(stillScreen(), tileOf(shown.Place));
    ASSERT_GE(shown.Grey, 0);
    // Fitted, the whole picture shows: its middle, 100 mm below its top.
    const double fittedPerMm = shown.Place.width() / 400.0;
    EXPECT_NEAR(shown.Place.height() / fittedPerMm, 200.0, 1.5)
        << "shown " << shown.Place.width() << " x " << shown.Place.height();
    const double fittedMiddle = shown.Place.center().y();
    ASSERT_NO_FATAL_FAILURE(zoom(shown, picture));
    input->moveTo(QPoint(shown.Place.center().x(), ScreenHeight - 5));
    const QImage screen = stillScreen();
    const std::string saved = SavePicture(screen, picture);
    const QRect tile = tileOf(shown.Place);
    // The part of the picture clear of the corner texts.
    const QRect inside = shown.Place & tile.adjusted(0, 20, 0, -20);
    const int lineGrey = std::min(255, shown.Grey + 153);

    // The bands, down the first column left of the middle that shows two.
    std::vector<double> bands;
    int x = inside.center().x();
    for (; x > inside.left() && bands.size() < 2; x -= 5)
        bands = BandsDown(screen, x, inside.center().x(), inside.top(), inside.bottom(), shown.Grey, lineGrey);
    ASSERT_GE(bands.size(), 2u) << "the bands are not shown: " << saved;
    const double perMm = (bands.back() - bands.front()) / (40.0 * double(bands.size() - 1));
    // Which band is the first: the picture's middle stays within 20 mm of
    // where it was fitted.
    const double firstMm = 100.0 + (bands.front() - fittedMiddle) / perMm;
    const int k = int(std::lround((firstMm - 12.5) / 40.0));
    // Where the top edge lies, from every band seen.
    double top = 0;
    for (size_t i = 0; i < bands.size(); ++i)
        top += bands[i] - (12.5 + 40.0 * double(k + int(i))) * perMm;
    top /= double(bands.size());

    const int column = inside.center().x();
    int seen = 0;
    for (int row : LineRows) {
        const double truth = top + (row + 0.5) * 0.5 * perMm;
        if (truth < inside.top() + 2 * perMm || truth > inside.bottom() - 2 * perMm)
            continue;
        ++seen;
        int brightest = 0;
        for (int y = int(truth - perMm); y <= int(truth + perMm) + 1; ++y)
            brightest = std::max(brightest, qGreen(screen.pixel(column, y)));
        // The line (stored 900) against the ground (300): at least a quarter
        // of the difference of their greys.
        EXPECT_GE(brightest, shown.Grey + 38) << "the line of row " << row << " is not shown within 1 mm of screen row "
                                              << truth << " (" << perMm << " pixels per mm): " << saved;
    }
    EXPECT_GE(seen, 3) << "too few of the lines are in view: " << saved;
    EXPECT_TRUE(run->logLinesAt("ERROR").empty()) << run->logTail();
}

INSTANTIATE_TEST_SUITE_P(Views, RealInputRowGeometry,
                         ::testing::ValuesIn(ViewCases), ViewName);

} // namespace realinput::geometry

// The developer forms: annotations made from typed coordinates on the active
// viewport's CT_small image, the per-image value lines, the simulated
// connection loss and the memory dump.

#include "GrabTestSupport.h"

#include "HubMessages.h"
#include "LayerHooks.h"
#include "OutputDebugString.h"
#include "QVIODServer.h"
#include "TAnnotationSimulator.h"
#include "TElMemo.h"
#include "TElPageControl.h"
#include "TMeasurement.h"
#include "TPanel.h"
#include "TTimer.h"
#include "TzColorBtn.h"
#include "TzComboBox.h"
#include "VclControls.h"

#include <QCoreApplication>
#include <QFontInfo>

#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace {

using grabtest::CtSmallTile;
using viewertest::ScopedGlobal;

// Reads in binary mode so the bytes come back unchanged. A file that cannot be opened gives an
// empty string, the same as an empty file, so a test that cares about the difference checks
// existence or size separately.
std::string readWhole(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// ---- making annotations ---------------------------------------------------------

class AnnotationSimulatorForm : public CtSmallTile
{
protected:
    // The member form is already built when this body runs, so the global points at a finished
    // object from the start.
    AnnotationSimulatorForm()
    {
        AnnotationSimulator = &simulator;
        // The form finds the active viewport through the program's hooks.
        SetLayerHooks();
    }
    // The destructor body runs before the members are destroyed, so the global is cleared while
    // the form still exists.
    ~AnnotationSimulatorForm() override { AnnotationSimulator = nullptr; }

    // Opening the image alone does not make its viewport the active one; Selected does. Tests that
    // need an inactive viewport set it back to false.
    TFORM_MAIN* openActive()
    {
        TFORM_MAIN* viewer = open();
        viewer->Selected = true;
        return viewer;
    }

    // Fills the form as a user would: `kind` is the index in the kind list, -1 for none. Fields
    // beyond the given points are emptied, so text from an earlier call in the same test cannot
    // leak into the next annotation. With three points, P4X and P4Y end up empty.
    void type(int32_t kind, std::vector<std::pair<const char*, const char*>> points)
    {
        simulator.zcType->SetItemIndex(kind);
        TEdit* edits[4][2] = {{simulator.P1X, simulator.P1Y},
                              {simulator.P2X, simulator.P2Y},
                              {simulator.P3X, simulator.P3Y},
                              {simulator.P4X, simulator.P4Y}};
        for (size_t n = 0; n < 4; ++n) {
            edits[n][0]->SetText(n < points.size() ? points[n].first : "");
            edits[n][1]->SetText(n < points.size() ? points[n].second : "");
        }
    }

    // The annotations of image 1, frame 0, by reference, so a test can also clear the stored list.
    TAnnotationList& frameList() { return store.GetFrameData(Slot, 1, 0)->Annotations; }

    TAnnotationSimulator simulator{nullptr};
};

TEST_F(AnnotationSimulatorForm, IsTheSkinnedAnnotationsFormWithItsKinds)
{
    EXPECT_EQ(simulator.Caption(), "Annotations");
    EXPECT_EQ(simulator.size(), QSize(782, 478));
    ASSERT_EQ(simulator.zcType->count(), 7);
    const char* kinds[] = {"Linie", "Kreis", "Rechteck", "Distanz", "Dichte", "Pfeil", "Winkel"};
    for (int i = 0; i < 7; ++i)
        EXPECT_EQ(simulator.zcType->itemText(i).toStdString(), kinds[i]);
    // No kind is preselected, so pressing the create button without a kind is a state a user can
    // reach; a test below covers it.
    EXPECT_EQ(simulator.zcType->ItemIndex(), -1);
    // QFontInfo reports the family really used after font matching, where the font itself would
    // only repeat the family asked for.
    EXPECT_EQ(QFontInfo(simulator.font()).family(), QString("DejaVu Sans"));
    EXPECT_EQ(simulator.btnCreate->Caption(), "anlegen");
    EXPECT_EQ(simulator.dump->Caption(), "dump");
    // Its window takes part in keeping the tool windows on top.
    EXPECT_NE(simulator.Handle(), nullptr);
}

// Typed positions are stored in hundredths of an image pixel: 10 becomes 1000 and 110 becomes
// 11000. The picture of 128 pixels fills a tile of 512, a factor of 4, so the line from column 10
// to 110 in row 20 is looked for from 40 to 440 in row 80.
TEST_F(AnnotationSimulatorForm, LinieMakesALineWithTheTypedImagePositionsDrawnOnTheFirstTile)
{
    TFORM_MAIN* viewer = openActive();
    type(0, {{"10", "20"}, {"110", "20"}});
    simulator.btnCreate->Click();
    ASSERT_EQ(frameList().size(), 1u);
    auto* line = dynamic_cast<QVAnnotationPointList*>(frameList().front().get());
    ASSERT_NE(line, nullptr);
    EXPECT_EQ(line->GetType(), AnnotationLine);
    ASSERT_EQ(line->GetPointCount(), 2);
    EXPECT_EQ(line->GetPoint(0)->imageX, 1000);
    EXPECT_EQ(line->GetPoint(0)->imageY, 2000);
    EXPECT_EQ(line->GetPoint(1)->imageX, 11000);
    EXPECT_EQ(line->GetPoint(1)->imageY, 2000);
    // Tile row 80 from column 40 to 440 in the annotation colour.
    const QImage tile = tilePicture(viewer);
    int32_t coloured = 0;
    for (int32_t x = 40; x <= 440; ++x)
        coloured += tile.pixelColor(x, 80) == QColor(173, 255, 47) ? 1 : 0;
    // The loop looks at 401 columns, so up to 10 of them may differ from the exact colour.
    EXPECT_GT(coloured, 390);
}

struct KindCase {
    int32_t index;
    int32_t type;
    int32_t points;
    // Whether the annotation must also be a QVAnnotationFloat.
    bool values;
};

// Three points are typed for each kind. The two-point kinds must ignore the third, while the angle
// takes it and fills its fourth point from the empty fields.
TEST_F(AnnotationSimulatorForm, WinkelTakesFourPointsEveryOtherKindTwo)
{
    openActive();
    const KindCase cases[] = {
        {0, AnnotationLine, 2, false},     {1, AnnotationEllipse, 2, false}, {2, AnnotationRectangle, 2, false},
        {3, AnnotationDistance, 2, true},  {4, AnnotationDensity, 2, true},  {5, AnnotationArrow, 2, false},
        {6, AnnotationAngle, 4, true},
    };
    for (const KindCase& c : cases) {
        // Cleared for each case, so front() is the annotation just made and the size check counts
        // that one alone.
        frameList().clear();
        type(c.index, {{"10", "20"}, {"40", "50"}, {"70", "80"}});
        simulator.btnCreate->Click();
        ASSERT_EQ(frameList().size(), 1u) << c.index;
        auto* annotation = dynamic_cast<QVAnnotationPointList*>(frameList().front().get());
        ASSERT_NE(annotation, nullptr);
        EXPECT_EQ(annotation->GetType(), c.type) << c.index;
        EXPECT_EQ(annotation->GetPointCount(), c.points) << c.index;
        EXPECT_EQ(dynamic_cast<QVAnnotationFloat*>(annotation) != nullptr, c.values) << c.index;
        if (c.points == 4) {
            // The third as typed, the empty fourth at (0, 0).
            EXPECT_EQ(annotation->GetPoint(2)->imageX, 7000);
            EXPECT_EQ(annotation->GetPoint(2)->imageY, 8000);
            EXPECT_EQ(annotation->GetPoint(3)->imageX, 0);
            EXPECT_EQ(annotation->GetPoint(3)->imageY, 0);
        }
    }
}

// Takes away one condition at a time: first the kind is missing with an active viewport, then the
// viewport is inactive with a valid kind.
TEST_F(AnnotationSimulatorForm, WithoutAKindOrAnActiveViewportNothingIsKept)
{
    TFORM_MAIN* viewer = openActive();
    type(-1, {{"10", "20"}, {"110", "20"}});
    // Calls the handler directly, so nothing in the button itself can be the reason that the list
    // stays empty.
    simulator.btnCreateClick(simulator.btnCreate);
    EXPECT_TRUE(frameList().empty());
    viewer->Selected = false;
    type(3, {{"10", "20"}, {"110", "20"}});
    simulator.btnCreateClick(simulator.btnCreate);
    EXPECT_TRUE(frameList().empty());
}

// A number at the start of the text still counts: " 12abc" skips the blank, stops at the first
// letter and gives 12, stored as 1200. "zehn" and the empty text give 0, and the sign of "-3" is
// kept as -300.
TEST_F(AnnotationSimulatorForm, TextThatIsNoNumberCountsAsZero)
{
    openActive();
    type(0, {{"zehn", " 12abc"}, {"-3", ""}});
    simulator.btnCreate->Click();
    ASSERT_EQ(frameList().size(), 1u);
    auto* line = dynamic_cast<QVAnnotationPointList*>(frameList().front().get());
    EXPECT_EQ(line->GetPoint(0)->imageX, 0);
    EXPECT_EQ(line->GetPoint(0)->imageY, 1200);
    EXPECT_EQ(line->GetPoint(1)->imageX, -300);
    EXPECT_EQ(line->GetPoint(1)->imageY, 0);
}

// ---- the memory dump ------------------------------------------------------------

class MemoryDump : public AnnotationSimulatorForm
{
protected:
    // The address is typed as decimal text in the first field and the byte count in the second.
    // The count is signed so that a negative entry can be tried.
    void dumpAt(const void* address, int64_t count)
    {
        simulator.Edit1->SetText(std::to_string(reinterpret_cast<uintptr_t>(address)));
        simulator.Edit2->SetText(std::to_string(count));
        simulator.dump->Click();
    }
    std::string path() const { return TAnnotationSimulator::DumpFilePath(); }
};

// The range starts at 100 and ends at 4421 inside a buffer of 5000, so a wrong start or length
// changes the result. The byte pattern repeats only after 256 bytes, which makes small shifts
// visible.
TEST_F(MemoryDump, WritesExactlyTheBytesOfTheRangeForThisUserOnly)
{
    EXPECT_EQ(path(), folder.path() + "/dump.dat");
    std::string buffer(5000, '\0');
    for (size_t i = 0; i < buffer.size(); ++i)
        buffer[i] = static_cast<char>(i * 7 + 3);
    dumpAt(buffer.data() + 100, 4321);
    EXPECT_EQ(readWhole(path()), buffer.substr(100, 4321));
    // lstat looks at the path itself, so a link there would be reported as a link and not as the
    // file it points to.
    struct stat st {};
    ASSERT_EQ(::lstat(path().c_str(), &st), 0);
    EXPECT_TRUE(S_ISREG(st.st_mode));
    // The mask covers all permission bits, including the set-id and sticky bits: just reading and
    // writing for the owner may be set.
    EXPECT_EQ(st.st_mode & 07777, 0600u);

    // An old file is replaced by the new dump.
    dumpAt(buffer.data(), 10);
    // The new dump is shorter than the old one, 10 bytes after 4321, so any tail left from the old
    // file would show.
    EXPECT_EQ(readWhole(path()), buffer.substr(0, 10));
}

// Two pages are mapped and the second is given back, which leaves a known border: the last byte of
// the first page is readable and the next address is not.
TEST_F(MemoryDump, AnUnmappedRangeWritesWhatWasReadableAndNothingFaults)
{
    const long page = ::sysconf(_SC_PAGESIZE);
    void* mapped = ::mmap(nullptr, static_cast<size_t>(2 * page), PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS,
                          -1, 0);
    ASSERT_NE(mapped, MAP_FAILED);
    auto* bytes = static_cast<char*>(mapped);
    std::fill(bytes, bytes + page, 'a');
    ASSERT_EQ(::munmap(bytes + page, static_cast<size_t>(page)), 0);

    // Begins right behind the border, so nothing is readable. The file must still be created, with
    // length 0.
    dumpAt(bytes + page, 64);
    ASSERT_TRUE(std::filesystem::exists(path()));
    EXPECT_EQ(std::filesystem::file_size(path()), 0u);

    // Begins 100 bytes before the border and asks for 1000: only the 100 readable bytes are
    // written.
    dumpAt(bytes + page - 100, 1000);
    EXPECT_EQ(readWhole(path()), std::string(100, 'a'));

    // Address 0, a negative and a zero count.
    dumpAt(nullptr, 16);
    // The dump before left 100 bytes, so length 0 shows that the file was replaced although
    // nothing could be read.
    EXPECT_EQ(std::filesystem::file_size(path()), 0u);
    // The page is readable here, so the negative count alone has to keep the dump empty.
    dumpAt(bytes, -5);
    EXPECT_EQ(std::filesystem::file_size(path()), 0u);
    ::munmap(bytes, static_cast<size_t>(page));
}

// The link itself must give way to a regular file: the target keeps its text, and the path holds
// the dumped bytes.
TEST_F(MemoryDump, ALinkPlantedAtThePathIsNotFollowed)
{
    const std::string victim = folder.file("victim.txt");
    std::ofstream(victim) << "keep";
    std::filesystem::create_symlink(victim, path());
    const std::string buffer = "secret bytes";
    dumpAt(buffer.data(), static_cast<int64_t>(buffer.size()));
    EXPECT_EQ(readWhole(victim), "keep");
    EXPECT_FALSE(std::filesystem::is_symlink(path()));
    EXPECT_EQ(readWhole(path()), buffer);
}

// The buffer of 12305 bytes spans several pages of 4096 bytes. The pattern repeats every 251
// bytes, which does not divide 4096, so a page skipped or read twice would change the result.
TEST(MemoryDumpRead, ReadsAcrossPagesAndStopsAtTheFirstHole)
{
    std::vector<char> buffer(3 * 4096 + 17);
    for (size_t i = 0; i < buffer.size(); ++i)
        buffer[i] = static_cast<char>(i % 251);
    const auto at = reinterpret_cast<uintptr_t>(buffer.data());
    EXPECT_EQ(TAnnotationSimulator::ReadOwnMemory(at + 5, buffer.size() - 5),
              std::string(buffer.begin() + 5, buffer.end()));
    // Start plus count does not fit in 64 bits: the sum would wrap round to 89. The result must be
    // empty.
    EXPECT_EQ(TAnnotationSimulator::ReadOwnMemory(UINT64_MAX - 10, 100), "");
    // The address is readable, so the zero count alone decides.
    EXPECT_EQ(TAnnotationSimulator::ReadOwnMemory(at, 0), "");
}

// ---- the measurement form ---------------------------------------------------------

class MeasurementForm : public CtSmallTile
{
protected:
    MeasurementForm()
    {
        Measurement = &measurement;
        SetLayerHooks();
    }
    // The server record lives in a list outside the fixture, so it is removed here as well to keep
    // it from reaching a later test.
    ~MeasurementForm() override
    {
        Measurement = nullptr;
        RemoveIODServer("default");
    }

    // Splitting an empty string gives a list with one empty entry. The empty memo is therefore
    // handled first, so that the size of the list is the number of lines.
    QStringList memoLines() const
    {
        const QString text = measurement.ElMemo1->toPlainText();
        return text.isEmpty() ? QStringList() : text.split('\n');
    }

    TMeasurement measurement{nullptr};
};

TEST_F(MeasurementForm, IsTheSkinnedMeasurementFormWithOnlyItsBottomPanelShown)
{
    EXPECT_EQ(measurement.Caption(), "Measurement");
    EXPECT_EQ(measurement.size(), QSize(1140, 692));
    EXPECT_NE(measurement.Handle(), nullptr);
    // isVisible() is false for any control of a hidden window. The form must be shown first, or
    // the checks for hidden controls would hold without proving anything.
    measurement.Show();
    EXPECT_TRUE(measurement.BottomPanel->isVisible());
    const TMeasurement& m = measurement;
    for (QWidget* control : std::initializer_list<QWidget*>{m.Panel1, m.btnSaveMammo, m.zColorBtn1, m.edPath,
                                                            m.ElMemo1, m.zColorBtn2, m.Edit1, m.TabControl1})
        EXPECT_FALSE(control->isVisible()) << control->objectName().toStdString();
    EXPECT_EQ(measurement.edPath->Text(), "2");
    // The field counts seconds, the timer milliseconds: 5 here matches the interval of 5000 below.
    EXPECT_EQ(measurement.Edit1->Text(), "5");
    EXPECT_EQ(QFontInfo(measurement.font()).family(), QString("DejaVu Sans"));
    EXPECT_FALSE(measurement.restartTimer->Enabled());
    EXPECT_EQ(measurement.restartTimer->Interval(), 5000u);
    const QFont memo = measurement.ElMemo1->font();
    EXPECT_EQ(QFontInfo(memo).family(), QString("Liberation Mono"));
    EXPECT_TRUE(memo.bold());
    EXPECT_EQ(memo.pixelSize(), 13);
    EXPECT_EQ(measurement.ElMemo1->FontColor(), QColor(255, 0, 0));
    measurement.Hide();
}

// The image number is padded to three places: "  7", " 42", "123". The digits after it are the
// nine orientation values written without separators, 0 to 8 for an unturned image.
TEST_F(MeasurementForm, ValueLinesAlignTheImageNumberAndShowOrientationZoomAndMissingBitmaps)
{
    // Only the records are allocated and no file is read, which is why the lines end in "No
    // Bitmap".
    allocate(Slot + 1, 123);
    DataChange& seventh = change(7, Slot + 1);
    seventh.ZoomOffset = -39062.5;
    seventh.FitPercent = 400.0;
    EXPECT_EQ(TMeasurement::SeriesValueLine(store, Slot + 1, 7).toStdString(),
              "  7    012345678    Zoom:-39062.5   SZoom:400    No Bitmap   ");
    EXPECT_EQ(TMeasurement::SeriesValueLine(store, Slot + 1, 42).toStdString(),
              " 42    012345678    Zoom:0   SZoom:0    No Bitmap   ");
    EXPECT_TRUE(TMeasurement::SeriesValueLine(store, Slot + 1, 123).startsWith("123    012345678"));
    // The third value is replaced, so "2" becomes "-3" in the row of digits: 01-3345678.
    change(5, Slot + 1).Orientation[2] = -3;
    EXPECT_TRUE(TMeasurement::SeriesValueLine(store, Slot + 1, 5).startsWith("  5    01-3345678    "));
}

// The buttons are first pressed without a viewport, then with one that is not selected; neither
// may write a line.
TEST_F(MeasurementForm, SeriesDetailsListTheActiveViewportsImagesAndTheMemoOnlyGrows)
{
    measurement.btnSaveMammo->Click();
    EXPECT_TRUE(memoLines().isEmpty());
    TFORM_MAIN* viewer = open();
    // Not the active viewport yet.
    measurement.btnSaveMammo->Click();
    EXPECT_TRUE(memoLines().isEmpty());
    viewer->Selected = true;
    measurement.btnSaveMammo->Click();
    measurement.zColorBtn1->Click();
    const QStringList lines = memoLines();
    ASSERT_EQ(lines.size(), 2);
    // CT_small's bitmap is there.
    EXPECT_TRUE(lines[0].startsWith("  1    012345678    Zoom:0   SZoom:400")) << lines[0].toStdString();
    EXPECT_FALSE(lines[0].contains("No Bitmap"));
    // The two buttons write the same line, and the second press keeps the first line.
    EXPECT_EQ(lines[0], lines[1]);
}

// Seconds typed in Edit1 become milliseconds. Zero and text that is no number leave the last valid
// interval of 2000 in place. The button then switches the timer on and off.
TEST_F(MeasurementForm, TheTimerMarksTheDefaultServerAndReportsTheLossOncePerTick)
{
    measurement.Edit1->SetText("2");
    EXPECT_EQ(measurement.restartTimer->Interval(), 2000u);
    measurement.Edit1->SetText("0");
    EXPECT_EQ(measurement.restartTimer->Interval(), 2000u);
    measurement.Edit1->SetText("kein");
    EXPECT_EQ(measurement.restartTimer->Interval(), 2000u);
    measurement.zColorBtn2->Click();
    EXPECT_TRUE(measurement.restartTimer->Enabled());
    measurement.zColorBtn2->Click();
    EXPECT_FALSE(measurement.restartTimer->Enabled());

    std::vector<std::string> debug;
    // The sink refers to the local vector, so the previous sink is put back before the test ends.
    const DebugOutputSink previous = SetDebugOutputSink([&](const std::string& text) { debug.push_back(text); });
    // Without a "default" record a tick does nothing.
    measurement.restartTimer->OnTimer();
    // Delivers whatever the tick may have queued, so that the final count also covers the tick
    // without a record.
    QCoreApplication::processEvents();
    QVIODServer server;
    server.name = "default";
    server.reconnect = false;
    // The record is registered by address: the tick's mark is read from this local object, which
    // must be taken out of the list before it goes out of scope.
    AddIODServer(&server);
    measurement.restartTimer->OnTimer();
    EXPECT_TRUE(server.reconnect);
    QCoreApplication::processEvents();
    // Reset, so that the second tick has to set the mark again by itself.
    server.reconnect = false;
    measurement.restartTimerTimer(measurement.restartTimer);
    EXPECT_TRUE(server.reconnect);
    QCoreApplication::processEvents();
    SetDebugOutputSink(previous);
    RemoveIODServer("default");
    const std::string received = " " + std::string(78, '-') + " 3391 received";
    // Three ticks ran, and the two with a registered server reported one line each.
    EXPECT_EQ(std::count(debug.begin(), debug.end(), received), 2);
}

} // namespace

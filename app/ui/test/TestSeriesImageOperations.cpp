// The menu band's series image operations on images read from generated
// DICOM files through the real imaging library: the orientation marks and
// the shown bitmaps after command sequences, frames and images built later,
// which images and viewers a command reaches, invert, the two zooms, deleting
// every annotation, the cine playbacks around a change, the dispatch through
// the tool ids, and the screen under an X server.

#include "../../viewer/test/BitmapsTestSupport.h"
#include "../../viewer/test/DragTestSupport.h"

#include "QVAnnotationPointList.h"
#include "ControllerGlobals.h"
#include "LeadBitmap.h"
#include "MessageBoxFlags.h"
#include "MouseToolState.h"
#include "QVLanguage.h"
#include "SettingsGlobals.h"
#include "TApplication.h"
#include "TFORM_MAIN.h"
#include "TFORM_MAIN_Repaint.h"
#include "TImage.h"
#include "TNavigationForm.h"
#include "TNEWDATAFORM.h"
#include "TNEWTOPFORM_R.h"
#include "WindowsOnScreen.h"

#include <QGuiApplication>
#include <QPixmap>
#include <QScreen>
#include <QTransform>

#include <gtest/gtest.h>

#include <array>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

// A named namespace: the test files of this folder are compiled in batches.
namespace seriesopstest {

using viewertest::ScopedGlobal;

// The tool ids of the eight commands and their handlers on the band.
const std::map<int32_t, void (TNEWTOPFORM_R::*)(QObject*)> SeriesCommands = {
    {280, &TNEWTOPFORM_R::SpeedButton15Click}, {380, &TNEWTOPFORM_R::SpeedButton24Click},
    {370, &TNEWTOPFORM_R::SpeedButton25Click}, {430, &TNEWTOPFORM_R::SpeedButton26Click},
    {340, &TNEWTOPFORM_R::SpeedButton13Click}, {550, &TNEWTOPFORM_R::SpeedButton41Click},
    {560, &TNEWTOPFORM_R::SpeedButton40Click}, {140, &TNEWTOPFORM_R::SpeedButton51Click},
};

using Marks = std::array<int16_t, 8>;
// The marks of an image on which no command has acted. They behave like a ring that runs clockwise
// from the top left corner: 1 top left, 2 top, 3 top right, and so on to 8 on the left.
constexpr Marks FileMarks{1, 2, 3, 4, 5, 6, 7, 8};

// The corners of a shown picture.
enum class Corner { TopLeft, TopRight, BottomRight, BottomLeft };

const char* CornerName(Corner corner)
{
    switch (corner) {
    case Corner::TopLeft: return "top left";
    case Corner::TopRight: return "top right";
    case Corner::BottomRight: return "bottom right";
    case Corner::BottomLeft: return "bottom left";
    }
    // Reached only for a value outside the enumeration, which a cast from int can produce.
    return "?";
}

// The picture as the command's words say the screen must show it, made with
// Qt's own transforms: 280 ("horizontal") left and right changing places,
// 380 ("vertikal") top and bottom, 430 a clockwise quarter turn, 370 a
// counter-clockwise one.
QImage Expected(QImage picture, const std::vector<int32_t>& commands)
{
    // Each command works on the result of the one before, so the order matters: 430 then 280
    // differs from 280 then 430. Ids that move no pixels, such as 340, leave the picture as it is.
    for (const int32_t command : commands) {
        if (command == 280)
            picture = picture.mirrored(true, false);
        else if (command == 380)
            picture = picture.mirrored(false, true);
        else if (command == 430)
            picture = picture.transformed(QTransform().rotate(90));
        else if (command == 370)
            picture = picture.transformed(QTransform().rotate(-90));
    }
    return picture;
}

// The corner whose 8 x 8 block carries the bright marker; -1 as int when no
// corner alone is bright.
int BrightCorner(const QImage& picture)
{
    int found = -1;
    int count = 0;
    const int w = picture.width();
    const int h = picture.height();
    // The probes stand in the order of Corner, so the index found can be compared with a cast
    // Corner. Each lies three pixels inside the picture, well within the 8 x 8 marker, and w - 4
    // is the mirror image of 3.
    const std::array<QPoint, 4> probes{QPoint(3, 3), QPoint(w - 4, 3), QPoint(w - 4, h - 4), QPoint(3, h - 4)};
    for (int k = 0; k < 4; ++k) {
        // The ramp of MarkerFrame ends at 159 and the marker is 255, so a limit of 235 separates
        // the two with room for small changes in display.
        if (qGray(picture.pixel(probes[static_cast<size_t>(k)])) > 235) {
            found = k;
            ++count;
        }
    }
    // Two bright corners count as no result, just as none does; a picture that is bright
    // throughout therefore cannot pass.
    return count == 1 ? found : -1;
}

Marks MarksOf(const DataChange& change)
{
    Marks marks{};
    // The marks in use are the entries 1 to 8 of Orientation, moved down by one for the array
    // compared here.
    for (size_t p = 0; p < 8; ++p)
        marks[p] = change.Orientation[p + 1];
    return marks;
}

// An 8-bit frame of columns x rows: a dark ramp and the bright 8 x 8 marker
// in the top left corner; seed tells frames apart.
std::vector<uint8_t> MarkerFrame(int32_t columns, int32_t rows, int32_t seed)
{
    std::vector<uint8_t> values(static_cast<size_t>(columns * rows));
    // A column counts double in the ramp, so exchanging rows and columns changes the picture. Row
    // 10, column 20 and seed 1 give 10 + 40 + 5 = 55; the remainder of 160 keeps the ramp darker
    // than the marker.
    for (int32_t r = 0; r < rows; ++r)
        for (int32_t c = 0; c < columns; ++c)
            values[static_cast<size_t>(r * columns + c)] =
                static_cast<uint8_t>(r < 8 && c < 8 ? 255 : (r + 2 * c + 5 * seed) % 160);
    return values;
}

// An annotation that counts how often it is freed.
class CountingAnnotation : public QVAnnotationPointList
{
public:
    // The count outlives the store, which frees what is left after the test.
    explicit CountingAnnotation(std::shared_ptr<int> freed)
        : QVAnnotationPointList(AnnotationLine), m_freed(std::move(freed))
    {
    }
    // Counts each destruction, so a test sees both an annotation that was kept and one that was
    // freed.
    ~CountingAnnotation() override { ++*m_freed; }

private:
    std::shared_ptr<int> m_freed;
};

// Puts a menu band on the viewers and the store of the drag fixture, so that commands run as in
// the program. A test reads a series, places a viewer, builds frames, selects the viewer and only
// then runs commands, since these act on the selected viewer and on frames already built.
class SeriesImageOperations : public dragtest::RealImageDrag
{
protected:
    // The names do not bind a modality to a slot; the synchronisation tests read CT series into
    // all three.
    static constexpr int32_t CtSlot = 0;
    static constexpr int32_t UsSlot = 2;
    static constexpr int32_t OtherSlot = 4;

    SeriesImageOperations()
    {
        band = std::make_unique<TNEWTOPFORM_R>(
            nullptr, MenuBandCommandCalls(form->Context.Viewers, form->Context.Store));
        // Code that looks for the band through the global table finds this one while the test
        // runs.
        MenuBands[0] = band.get();
    }
    ~SeriesImageOperations() override
    {
        // Playbacks have to end here, because the base fixture takes down its viewers and images
        // only after this destructor has run.
        for (auto& row : ViewportGrid)
            for (TFORM_MAIN* viewer : row)
                if (viewer != nullptr)
                    viewer->StopCine();
        // Put back before the member band is destroyed, which happens after this body, so the
        // global does not point to a dead band.
        MenuBands[0] = savedBand;
    }

    // Runs a command the way the band's buttons do.
    void run(int32_t command) { (band.get()->*SeriesCommands.at(command))(band.get()); }
    void run(const std::vector<int32_t>& commands)
    {
        for (const int32_t command : commands)
            run(command);
    }

    // A series of `count` images of columns x rows pixels and `frames`
    // frames each, every frame with the marker in its top left corner.
    void readSeries(int32_t slot, int32_t count, int32_t columns, int32_t rows, int32_t frames, const char* modality)
    {
        ASSERT_TRUE(useRealLibrary());
        allocate(slot, count);
        // Images count from 1 and frames from 0 throughout these tests.
        for (int32_t k = 1; k <= count; ++k) {
            std::vector<std::vector<uint8_t>> pixels;
            // The seed k + f tells the frames of one image apart, and likewise the same frame of
            // different images. Image 1 frame 1 and image 2 frame 0 share seed 2 and thus look the
            // same.
            for (int32_t f = 0; f < frames; ++f)
                pixels.push_back(MarkerFrame(columns, rows, k + f));
            const std::string path = bitmapstest::writeFrames(
                folder, "s" + std::to_string(slot) + "-" + std::to_string(k) + ".dcm", columns, rows, pixels, modality);
            // The pixels take the real way through a file and the loader, and 0 is the loader's
            // answer for success.
            ASSERT_EQ(form->Loader->BildInSpeicher(path, false, slot, k, false), 0) << path;
        }
    }
    // A CT series whose images all follow the series' changes, as the
    // loading of a CT series marks them.
    void readCt(int32_t slot, int32_t count, int32_t columns, int32_t rows)
    {
        readSeries(slot, count, columns, rows, 1, "CT");
        for (int32_t k = 1; k <= count; ++k)
            change(k, slot).FollowsSeriesChanges = true;
        // The sharing has two levels: a flag on each image and this one on the series. The zoom
        // tests clear the first and keep the second.
        store.GetSerieBilder(slot)->ShareChanges = true;
    }
    // An ultrasound series; no image follows the series' changes.
    void readUs(int32_t slot, int32_t count, int32_t columns, int32_t rows, int32_t frames)
    {
        readSeries(slot, count, columns, rows, frames, "US");
    }

    // Builds a frame's display bitmap as the viewer does.
    void build(TFORM_MAIN* viewer, int32_t slot, int32_t image, int32_t frame)
    {
        viewer->LoadImageFinal(slot, image, frame, false);
        ASSERT_TRUE(bitmap(slot, image, frame).IsAllocated()) << slot << "/" << image << "/" << frame;
    }
    // Makes a built frame unbuilt again (a fresh record, as before loading).
    void unbuild(int32_t slot, int32_t image, int32_t frame) { bitmap(slot, image, frame) = BITMAPHANDLE(); }

    BITMAPHANDLE& bitmap(int32_t slot, int32_t image, int32_t frame)
    {
        // Returns a reference so that unbuild can replace the record inside the store. The series
        // must have been read before, since the pointer is followed at once.
        return *store.GetLeadBitmap(slot, image, frame);
    }
    QImage picture(int32_t slot, int32_t image, int32_t frame)
    {
        return bitmapstest::pictureOf(bitmap(slot, image, frame));
    }
    tagData& header(int32_t slot, int32_t image) { return *store.GetDataStruct(slot, image); }

    // A shown viewer of the series at ViewportGrid[monitor][index].
    TFORM_MAIN* viewerAt(size_t monitor, size_t index, int32_t slot)
    {
        // makeViewer enters the viewer in row 0 of the grid, so the place index + 8 * monitor
        // keeps viewers of different monitors apart until they are moved. Monitor 1, index 0 is
        // made at place 8 and then moved to [1][0].
        TFORM_MAIN* viewer = makeViewer(index + 8 * monitor, slot);
        // Cleared before the next line and not after it: for monitor 0 both lines mean the same
        // cell, and the other order would remove the viewer again.
        ViewportGrid[0][index + 8 * monitor] = nullptr;
        ViewportGrid[monitor][index] = viewer;
        viewer->MonitorIndex = static_cast<int32_t>(monitor);
        return viewer;
    }
    void select(TFORM_MAIN* viewer)
    {
        // The selection is cleared on both monitors first, so that exactly one viewer is the
        // active one.
        for (auto& row : ViewportGrid)
            for (TFORM_MAIN* other : row)
                if (other != nullptr)
                    other->Selected = false;
        viewer->Selected = true;
    }

    // Initialised before the constructor's body overwrites the global, so it holds the former
    // band.
    TNEWTOPFORM_R* savedBand = MenuBands[0];
    std::unique_ptr<TNEWTOPFORM_R> band;
    // Viewers on two monitors.
    ScopedGlobal<int32_t> monitors{MonitorCount, 2};
    std::shared_ptr<int> freed = std::make_shared<int>(0);
    std::shared_ptr<int> freedGraphics = std::make_shared<int>(0);
};

// ---- command sequences on new images ------------------------------------------------

struct SequenceCase {
    // Becomes part of the test's name, so GoogleTest requires it to be unique and made of letters,
    // digits and underscores.
    const char* name;
    std::vector<int32_t> commands;
    Marks marks;
    Corner marker;   // where the top left marker stands afterwards
};

void PrintTo(const SequenceCase& c, std::ostream* os)
{
    *os << c.name;
}

// The marks follow from the ring: 280 exchanges left and right, so the top left place shows 3, the
// former top right. 430 brings the bottom left corner to the top left, so the list begins with 7.
// Two sequences that lead to the same picture must also lead to the same marks, as 430, 280 and
// 370, 380 do.
const SequenceCase SequenceCases[] = {
    {"MirrorHorizontallyLeftToRight", {280}, {3, 2, 1, 8, 7, 6, 5, 4}, Corner::TopRight},
    {"MirrorHorizontallyTwice", {280, 280}, FileMarks, Corner::TopLeft},
    {"MirrorVerticallyTopToBottom", {380}, {7, 6, 5, 4, 3, 2, 1, 8}, Corner::BottomLeft},
    {"MirrorVerticallyTwice", {380, 380}, FileMarks, Corner::TopLeft},
    {"TurnClockwise", {430}, {7, 8, 1, 2, 3, 4, 5, 6}, Corner::TopRight},
    {"TurnCounterClockwise", {370}, {3, 4, 5, 6, 7, 8, 1, 2}, Corner::BottomLeft},
    {"TurnClockwiseThenMirrorHorizontally", {430, 280}, {1, 8, 7, 6, 5, 4, 3, 2}, Corner::TopLeft},
    {"TurnCounterClockwiseThenMirrorVertically", {370, 380}, {1, 8, 7, 6, 5, 4, 3, 2}, Corner::TopLeft},
    {"FourTurnsCounterClockwise", {370, 370, 370, 370}, FileMarks, Corner::TopLeft},
    {"TurnBothWays", {430, 370}, FileMarks, Corner::TopLeft},
    {"BothMirrorsAreAHalfTurn", {280, 380}, {5, 6, 7, 8, 1, 2, 3, 4}, Corner::BottomRight},
};

// The shared fixture is not parameterised itself, so the case table comes in through this second
// base.
class SeriesOpsSequences : public SeriesImageOperations, public ::testing::WithParamInterface<SequenceCase> {};

TEST_P(SeriesOpsSequences, SquareCtSliceShowsTheFileMirroredOrTurnedAsTheWordsSay)
{
    // A square image keeps its size in a quarter turn, so this test is about pixels and marks
    // alone.
    readCt(CtSlot, 1, Side, Side);
    TFORM_MAIN* viewer = viewerAt(0, 0, CtSlot);
    build(viewer, CtSlot, 1, 0);
    // Taken from the display bitmap and not from the file's values, so both sides of the later
    // comparison went through the same display steps.
    const QImage file = picture(CtSlot, 1, 0);
    // The expected corners below are worth something only if the marker starts at the top left.
    ASSERT_EQ(BrightCorner(file), static_cast<int>(Corner::TopLeft));
    select(viewer);

    run(GetParam().commands);

    EXPECT_EQ(MarksOf(change(1, CtSlot)), GetParam().marks);
    const QImage shown = picture(CtSlot, 1, 0);
    EXPECT_EQ(shown, Expected(file, GetParam().commands));
    EXPECT_EQ(BrightCorner(shown), static_cast<int>(GetParam().marker)) << CornerName(GetParam().marker);
}

TEST_P(SeriesOpsSequences, WideTwoFrameImageTurnsItsSizeAndAFrameBuiltLaterFollows)
{
    // 64 columns x 32 rows, frame 1 not built when the commands run.
    readUs(UsSlot, 1, 64, 32, 2);
    TFORM_MAIN* viewer = viewerAt(0, 0, UsSlot);
    // Both frames are built once to take their reference pictures; frame 1 is then made unbuilt
    // again for the test proper.
    build(viewer, UsSlot, 1, 0);
    build(viewer, UsSlot, 1, 1);
    const QImage file0 = picture(UsSlot, 1, 0);
    const QImage file1 = picture(UsSlot, 1, 1);
    // With equal frames a mix-up of the two would go unnoticed.
    ASSERT_NE(file0, file1);
    unbuild(UsSlot, 1, 1);
    ASSERT_EQ(header(UsSlot, 1).DisplayWidth, 64);
    ASSERT_EQ(header(UsSlot, 1).DisplayHeight, 32);
    // No image of this series follows the series' changes, so a command reaches only the image
    // marked as active.
    change(1, UsSlot).ActiveImage = true;
    select(viewer);

    run(GetParam().commands);

    EXPECT_EQ(MarksOf(change(1, UsSlot)), GetParam().marks);
    const QImage expected0 = Expected(file0, GetParam().commands);
    EXPECT_EQ(picture(UsSlot, 1, 0), expected0);
    EXPECT_EQ(BrightCorner(picture(UsSlot, 1, 0)), static_cast<int>(GetParam().marker));
    // The size fields follow the bitmap: exchanged once per quarter turn.
    EXPECT_EQ(header(UsSlot, 1).DisplayWidth, expected0.width());
    EXPECT_EQ(header(UsSlot, 1).DisplayHeight, expected0.height());
    EXPECT_FALSE(bitmap(UsSlot, 1, 1).IsAllocated()) << "a frame not built is left alone";

    // Building applies the marks stored by the commands, so the late frame must look as if it had
    // been there when they ran.
    build(viewer, UsSlot, 1, 1);
    EXPECT_EQ(picture(UsSlot, 1, 1), Expected(file1, GetParam().commands));
}

INSTANTIATE_TEST_SUITE_P(Sequences, SeriesOpsSequences, ::testing::ValuesIn(SequenceCases),
                         [](const ::testing::TestParamInfo<SequenceCase>& info) { return info.param.name; });

// ---- the orientation letters follow the picture -----------------------------------

// The letters of an axial slice (anterior on top, the patient's right on the
// screen's left) after the commands, in the order top, bottom, left, right,
// and the corner the file's top-left marker stands in.
struct LetterCase {
    const char* name;
    std::vector<int32_t> commands;
    const char* letters;
    Corner marker;
};

void PrintTo(const LetterCase& c, std::ostream* os)
{
    *os << c.name;
}

// Without a command the letters are "APRL". 430 moves the left edge to the top and the bottom edge
// to the left, which gives "RLPA". A following 280 exchanges the last two letters for "RLAP", a
// following 380 the first two for "LRPA".
const LetterCase LetterCases[] = {
    {"HorizontalExchangesLeftAndRight", {280}, "APLR", Corner::TopRight},
    {"VerticalExchangesTopAndBottom", {380}, "PARL", Corner::BottomLeft},
    {"TurnedClockwise", {430}, "RLPA", Corner::TopRight},
    {"TurnedClockwiseThenHorizontal", {430, 280}, "RLAP", Corner::TopLeft},
    {"TurnedClockwiseThenVertical", {430, 380}, "LRPA", Corner::BottomRight},
};

class SeriesOpsLetters : public SeriesImageOperations, public ::testing::WithParamInterface<LetterCase> {};

TEST_P(SeriesOpsLetters, TheLettersMoveWithThePixels)
{
    readCt(CtSlot, 1, Side, Side);
    TFORM_MAIN* viewer = viewerAt(0, 0, CtSlot);
    build(viewer, CtSlot, 1, 0);
    const QImage file = picture(CtSlot, 1, 0);
    select(viewer);

    run(GetParam().commands);

    const QImage shown = picture(CtSlot, 1, 0);
    EXPECT_EQ(shown, Expected(file, GetParam().commands));
    EXPECT_EQ(BrightCorner(shown), static_cast<int>(GetParam().marker)) << CornerName(GetParam().marker);
    // Four texts of 8 bytes each: top at 0, bottom at 8, left at 16 and right at 24. The zeros end
    // each one-letter text.
    char labels[64] = {};
    const char fileLetters[] = "APRL";
    for (int edge = 0; edge < 4; ++edge)
        labels[8 * edge] = fileLetters[edge];
    // Rearranges the texts in place by the marks the commands left in the change record, so pixels
    // and letters are checked against the same state.
    TFORM_MAIN::SwapOrientationLetters(change(1, CtSlot), labels);
    const std::string letters{labels[0], labels[8], labels[16], labels[24]};
    EXPECT_EQ(letters, GetParam().letters);
}

INSTANTIATE_TEST_SUITE_P(Letters, SeriesOpsLetters, ::testing::ValuesIn(LetterCases),
                         [](const ::testing::TestParamInfo<LetterCase>& info) { return info.param.name; });

// ---- which images a command reaches ------------------------------------------------

TEST_F(SeriesImageOperations, CtSeriesTurnsEveryBuiltImageAndAnImageLoadedLaterShowsTheSeriesOrientation)
{
    readCt(CtSlot, 3, 64, 32);
    TFORM_MAIN* viewer = viewerAt(0, 0, CtSlot);
    for (int32_t k = 1; k <= 3; ++k)
        build(viewer, CtSlot, k, 0);
    const QImage file3 = picture(CtSlot, 3, 0);
    // Image 3 was built only for its reference picture and now counts as not yet loaded.
    unbuild(CtSlot, 3, 0);
    const QImage file2 = picture(CtSlot, 2, 0);
    select(viewer);

    run(430);

    const Marks turned{7, 8, 1, 2, 3, 4, 5, 6};
    EXPECT_EQ(MarksOf(change(1, CtSlot)), turned);
    EXPECT_EQ(MarksOf(change(2, CtSlot)), turned);
    EXPECT_EQ(picture(CtSlot, 2, 0), Expected(file2, {430}));
    EXPECT_EQ(header(CtSlot, 2).DisplayWidth, 32);
    // An image whose frame 0 is not built is passed over entirely: its marks and its size stay
    // those of the file until it is built.
    EXPECT_EQ(MarksOf(change(3, CtSlot)), FileMarks) << "its frame 0 was not built";
    EXPECT_EQ(header(CtSlot, 3).DisplayWidth, 64);
    EXPECT_FALSE(bitmap(CtSlot, 3, 0).IsAllocated());

    // Loaded now: the series' orientation.
    build(viewer, CtSlot, 3, 0);
    // Building copies the series' orientation to the image, and its size fields change from 64 x
    // 32 to 32 x 64 along with the pixels.
    EXPECT_EQ(MarksOf(change(3, CtSlot)), turned);
    EXPECT_EQ(picture(CtSlot, 3, 0), Expected(file3, {430}));
    EXPECT_EQ(header(CtSlot, 3).DisplayWidth, 32);
    EXPECT_EQ(header(CtSlot, 3).DisplayHeight, 64);
}

TEST_F(SeriesImageOperations, UltrasoundSeriesChangesOnlyTheActiveImage)
{
    readUs(UsSlot, 3, 48, 48, 1);
    TFORM_MAIN* viewer = viewerAt(0, 0, UsSlot);
    for (int32_t k = 1; k <= 3; ++k)
        build(viewer, UsSlot, k, 0);
    std::vector<QImage> before;
    for (int32_t k = 1; k <= 3; ++k)
        before.push_back(picture(UsSlot, k, 0));
    change(2, UsSlot).ActiveImage = true;
    select(viewer);

    // One command that changes the marks and one that changes only the flag, so both kinds of
    // change are shown to stay with image 2.
    for (const int32_t command : {280, 340}) {
        run(command);
    }

    EXPECT_EQ(MarksOf(change(1, UsSlot)), FileMarks);
    EXPECT_EQ(MarksOf(change(3, UsSlot)), FileMarks);
    EXPECT_EQ(MarksOf(change(2, UsSlot)), (Marks{3, 2, 1, 8, 7, 6, 5, 4}));
    EXPECT_FALSE(change(1, UsSlot).Inverted);
    EXPECT_FALSE(change(3, UsSlot).Inverted);
    EXPECT_TRUE(change(2, UsSlot).Inverted);
    // The list starts at 0 and the images at 1, so before[0] belongs to image 1.
    EXPECT_EQ(picture(UsSlot, 1, 0), before[0]);
    EXPECT_EQ(picture(UsSlot, 3, 0), before[2]);
    EXPECT_NE(picture(UsSlot, 2, 0), before[1]);
}

// ---- synchronised viewers ------------------------------------------------------------

struct SyncCase {
    const char* name;
    bool syncZoomMove;
    // Whether the viewer on the other monitor is expected to take part in the change.
    bool secondChanges;
};

void PrintTo(const SyncCase& c, std::ostream* os)
{
    *os << c.name;
}

class SeriesOpsSyncScope : public SeriesImageOperations, public ::testing::WithParamInterface<SyncCase> {};

TEST_P(SeriesOpsSyncScope, SynchronisedViewersOnBothMonitorsChangeOnlyWithSyncZoomMove)
{
    ScopedGlobal<bool> sync{SyncZoomMove, GetParam().syncZoomMove};
    readCt(CtSlot, 1, Side, Side);
    readCt(UsSlot, 1, Side, Side);
    readCt(OtherSlot, 1, Side, Side);
    TFORM_MAIN* active = viewerAt(0, 0, CtSlot);
    TFORM_MAIN* second = viewerAt(1, 0, UsSlot);
    TFORM_MAIN* third = viewerAt(0, 1, OtherSlot);
    // Only the first two series scroll in step. The third does not, and so it must stay as it is
    // even when SyncZoomMove is on.
    store.GetSerieBilder(CtSlot)->SyncScroll = true;
    store.GetSerieBilder(UsSlot)->SyncScroll = true;
    std::vector<QImage> tiles;
    for (TFORM_MAIN* viewer : {active, second, third}) {
        build(viewer, viewer->SeriesSlot, 1, 0);
        // Painted before the command so that the saved tile is current. Clearing the flag
        // afterwards means that only the command can have set it when it is checked.
        viewer->RepaintTiles(0, true);
        viewer->ScoutRedrawFlag = false;
        tiles.push_back(tilePicture(viewer));
    }
    select(active);

    run(280);

    const Marks mirrored{3, 2, 1, 8, 7, 6, 5, 4};
    EXPECT_EQ(MarksOf(change(1, CtSlot)), mirrored);
    EXPECT_TRUE(active->ScoutRedrawFlag);
    EXPECT_NE(tilePicture(active), tiles[0]);
    EXPECT_EQ(MarksOf(change(1, UsSlot)), GetParam().secondChanges ? mirrored : FileMarks);
    EXPECT_EQ(second->ScoutRedrawFlag, GetParam().secondChanges);
    // The pixels must differ exactly when the second viewer is meant to change, so a missing
    // repaint fails and an unwanted one that alters the tile fails too.
    EXPECT_EQ(tilePicture(second) != tiles[1], GetParam().secondChanges) << "repainted with its change";
    EXPECT_EQ(MarksOf(change(1, OtherSlot)), FileMarks);
    EXPECT_FALSE(third->ScoutRedrawFlag);
    EXPECT_EQ(tilePicture(third), tiles[2]);
}

INSTANTIATE_TEST_SUITE_P(Scope, SeriesOpsSyncScope,
                         ::testing::Values(SyncCase{"SyncZoomMoveOff", false, false},
                                           SyncCase{"SyncZoomMoveOn", true, true}),
                         [](const ::testing::TestParamInfo<SyncCase>& info) { return info.param.name; });

// ---- invert -----------------------------------------------------------------------------

TEST_F(SeriesImageOperations, InvertTwiceRestoresFlagAndPixelsAndAFrameNotBuiltIsLeftAlone)
{
    readUs(UsSlot, 1, 40, 24, 2);
    TFORM_MAIN* viewer = viewerAt(0, 0, UsSlot);
    build(viewer, UsSlot, 1, 0);
    build(viewer, UsSlot, 1, 1);
    // Kept for the comparisons below, because the next line replaces the record in the store.
    const BITMAPHANDLE frame1 = bitmap(UsSlot, 1, 1);
    unbuild(UsSlot, 1, 1);
    const BITMAPHANDLE original = bitmap(UsSlot, 1, 0);
    change(1, UsSlot).ActiveImage = true;
    select(viewer);

    run(340);
    EXPECT_TRUE(change(1, UsSlot).Inverted);
    BITMAPHANDLE inverted = original;
    // The expected picture is made with the imaging library's own inversion and then compared
    // pixel by pixel.
    L_InvertBitmap(&inverted);
    EXPECT_TRUE(bitmapstest::samePixels(bitmap(UsSlot, 1, 0), inverted));
    EXPECT_FALSE(bitmap(UsSlot, 1, 1).IsAllocated());
    // Inverting moves no pixels, so the marks stay in file order.
    EXPECT_EQ(MarksOf(change(1, UsSlot)), FileMarks);

    // The frame built now comes out inverted, as the flag says.
    build(viewer, UsSlot, 1, 1);
    BITMAPHANDLE invertedFrame1 = frame1;
    L_InvertBitmap(&invertedFrame1);
    EXPECT_TRUE(bitmapstest::samePixels(bitmap(UsSlot, 1, 1), invertedFrame1));

    run(340);
    EXPECT_FALSE(change(1, UsSlot).Inverted);
    EXPECT_TRUE(bitmapstest::samePixels(bitmap(UsSlot, 1, 0), original));
    // Frame 1 was inverted while it was being built and not by a command; the second inversion
    // must restore it all the same.
    EXPECT_TRUE(bitmapstest::samePixels(bitmap(UsSlot, 1, 1), frame1));
}

// ---- zoom 100 % and fit zoom -----------------------------------------------------------------

struct ZoomCase {
    const char* name;
    int32_t command;
    bool ct;
};

void PrintTo(const ZoomCase& c, std::ostream* os)
{
    *os << c.name;
}

class SeriesOpsZooms : public SeriesImageOperations, public ::testing::WithParamInterface<ZoomCase> {};

TEST_P(SeriesOpsZooms, PanIsClearedAndTheZoomWrittenOnTheImagesOfTheSeries)
{
    const int32_t slot = GetParam().ct ? CtSlot : UsSlot;
    if (GetParam().ct)
        readCt(slot, 3, 40, 40);
    else
        readUs(slot, 3, 40, 40, 1);
    TFORM_MAIN* viewer = viewerAt(0, 0, slot);
    for (int32_t k = 1; k <= 3; ++k) {
        build(viewer, slot, k, 0);
        // The per-image flag is cleared, and yet every image of the CT series is expected to
        // change below. The zoom commands therefore do not depend on it.
        change(k, slot).FollowsSeriesChanges = false;
        // The values differ per image (11, 22, 33 and -7, -14, -21), so an untouched image is
        // recognised by its own numbers.
        change(k, slot).PanX = 11 * k;
        change(k, slot).PanY = -7 * k;
        change(k, slot).ZoomOffset = 1234.0;
    }
    change(2, slot).ActiveImage = true;
    // The command fits the images to tile 1 again before it reads image 1's
    // fit percentage.
    change(1, slot).FitPercent = -5.0;
    viewer->Smooth = false;
    select(viewer);
    // A tool with a pending restore, so that the checks can see the command fall back to tool 0
    // and clear the flag.
    CurrentMouseTool = MouseTool{12};
    ToolRestorePending = true;

    run(GetParam().command);

    EXPECT_FALSE(ToolRestorePending);
    EXPECT_EQ(CurrentMouseTool, MouseTool{0});
    EXPECT_TRUE(viewer->Smooth);
    // The fit was set to -5 before, so a positive value proves that the command fitted the image
    // anew. With a fit of 250 and a tile 500 wide, command 550 gives (100 - 250) * (100000 / 500)
    // = -30000; command 560 gives 0.
    const double fit = change(1, slot).FitPercent;
    EXPECT_GT(fit, 0.0);
    // One image pixel on one screen pixel: 100 % less the fit, in the tile
    // width's relative unit, cut to a whole number.
    const double zoom =
        GetParam().command == 550 ? std::trunc((100.0 - fit) * (100000.0 / viewer->PAN_TEMP_1->width())) : 0.0;
    for (int32_t k = 1; k <= 3; ++k) {
        // On CT the whole series changes, on ultrasound only image 2, the active one.
        const bool changed = GetParam().ct || k == 2;
        const DataChange& c = change(k, slot);
        EXPECT_EQ(c.PanX, changed ? 0 : 11 * k) << k;
        EXPECT_EQ(c.PanY, changed ? 0 : -7 * k) << k;
        EXPECT_EQ(c.ZoomOffset, changed ? zoom : 1234.0) << k;
    }
}

INSTANTIATE_TEST_SUITE_P(Zoom, SeriesOpsZooms,
                         ::testing::Values(ZoomCase{"HundredOnCt", 550, true}, ZoomCase{"HundredOnUs", 550, false},
                                           ZoomCase{"FitOnCt", 560, true}, ZoomCase{"FitOnUs", 560, false}),
                         [](const ::testing::TestParamInfo<ZoomCase>& info) { return info.param.name; });

TEST_F(SeriesImageOperations, WithoutAnActiveViewerTheZoomsAndDeletingOnlyResetTheTool)
{
    readCt(CtSlot, 1, 40, 40);
    TFORM_MAIN* viewer = viewerAt(0, 0, CtSlot);
    build(viewer, CtSlot, 1, 0);
    store.GetFrameData(CtSlot, 1, 0)->Annotations.push_back(std::make_unique<CountingAnnotation>(freed));
    viewer->Selected = false;
    // The last two commands serve as a contrast: without an active viewer they do not touch the
    // tool either. Pan and tool are set again in each round because a round may change them.
    for (const int32_t command : {550, 560, 140, 380, 340}) {
        change(1, CtSlot).PanX = 5;
        CurrentMouseTool = MouseTool{12};
        ToolRestorePending = true;
        run(command);
        const bool resetsTool = command == 550 || command == 560 || command == 140;
        EXPECT_EQ(ToolRestorePending, !resetsTool) << command;
        EXPECT_EQ(CurrentMouseTool, MouseTool{resetsTool ? 0 : 12}) << command;
        EXPECT_EQ(change(1, CtSlot).PanX, 5) << command;
    }
    EXPECT_EQ(*freed, 0);
    EXPECT_EQ(MarksOf(change(1, CtSlot)), FileMarks);
    EXPECT_FALSE(change(1, CtSlot).Inverted);
}

// ---- delete all annotations ----------------------------------------------------------------

TEST_F(SeriesImageOperations, DeletingFreesEveryDrawnAnnotationOnceAndKeepsThePresentationGraphics)
{
    readUs(UsSlot, 2, 40, 40, 2);
    readUs(OtherSlot, 1, 40, 40, 1);
    TFORM_MAIN* viewer = viewerAt(0, 0, UsSlot);
    TFORM_MAIN* other = viewerAt(1, 0, OtherSlot);
    build(viewer, UsSlot, 1, 0);
    // Two images with two frames and two annotations each make the 8 named in the question. The
    // presentation graphics have a counter of their own, so freeing one of them by mistake would
    // show.
    for (int32_t k = 1; k <= 2; ++k) {
        for (int32_t f = 0; f < 2; ++f) {
            tagFrameDataEx& data = *store.GetFrameData(UsSlot, k, f);
            data.Annotations.push_back(std::make_unique<CountingAnnotation>(freed));
            data.Annotations.push_back(std::make_unique<CountingAnnotation>(freed));
            data.PRGraphics.push_back(std::make_unique<CountingAnnotation>(freedGraphics));
        }
    }
    store.GetFrameData(OtherSlot, 1, 0)->Annotations.push_back(std::make_unique<CountingAnnotation>(freed));
    // Points to an annotation the command is about to free, so the global has to be null
    // afterwards and not left dangling.
    CurrentAnnotation = store.GetFrameData(UsSlot, 2, 1)->Annotations.front().get();
    // Synchronisation plays no part here.
    ScopedGlobal<bool> sync{SyncZoomMove, true};
    store.GetSerieBilder(UsSlot)->SyncScroll = true;
    store.GetSerieBilder(OtherSlot)->SyncScroll = true;
    viewer->Smooth = false;
    select(viewer);
    ToolRestorePending = true;
    // The person is asked first, and answers "OK".
    std::vector<std::string> questions;
    ASSERT_NE(Application, nullptr);
    // Takes the place of the real message box, which would wait for a person, and records the
    // question.
    Application->MessageBoxHook = [&questions](const TQVString& text, const TQVString&, uint32_t flags) {
        questions.push_back(text);
        // The mask picks out the bits for the default button. With the second button as default,
        // pressing Enter at once does not delete anything.
        EXPECT_EQ(flags & MB_DEFMASK, MB_DEFBUTTON2) << "the default is not \"Abbrechen\"";
        return IDOK;
    };

    run(140);
    // The hook refers to the local list of questions and must be gone before that list is.
    Application->MessageBoxHook = nullptr;

    ASSERT_EQ(questions.size(), 1u);
    EXPECT_EQ(questions[0].substr(0, 18), "Alle 8 Annotatione");
    EXPECT_EQ(*freed, 8);
    EXPECT_EQ(*freedGraphics, 0);
    EXPECT_EQ(CurrentAnnotation, nullptr);
    for (int32_t k = 1; k <= 2; ++k) {
        for (int32_t f = 0; f < 2; ++f) {
            EXPECT_TRUE(store.GetFrameData(UsSlot, k, f)->Annotations.empty()) << k << "/" << f;
            EXPECT_EQ(store.GetFrameData(UsSlot, k, f)->PRGraphics.size(), 1u) << k << "/" << f;
        }
    }
    EXPECT_EQ(store.GetFrameData(OtherSlot, 1, 0)->Annotations.size(), 1u);
    EXPECT_FALSE(ToolRestorePending);
    EXPECT_TRUE(viewer->Smooth);
    EXPECT_TRUE(viewer->Selected) << "selected again";
    EXPECT_FALSE(other->Selected);
    // The ninth annotation belongs to the other series, and the counter moves to 9 only now that
    // the test removes it.
    store.GetFrameData(OtherSlot, 1, 0)->Annotations.clear();
    EXPECT_EQ(*freed, 9);
}

// The question's "Abbrechen" keeps every annotation, also the one being
// drawn; a single annotation goes without a question.
TEST_F(SeriesImageOperations, DeletingAsksBeforeMoreThanOneAndAbbrechenKeepsThem)
{
    readUs(UsSlot, 2, 40, 40, 2);
    TFORM_MAIN* viewer = viewerAt(0, 0, UsSlot);
    build(viewer, UsSlot, 1, 0);
    select(viewer);
    ASSERT_NE(Application, nullptr);
    int asked = 0;
    Application->MessageBoxHook = [&asked](const TQVString&, const TQVString&, uint32_t) {
        ++asked;
        return IDCANCEL;
    };
    // The two annotations lie on different images and frames, so the question shows that the
    // command counts over the whole series.
    store.GetFrameData(UsSlot, 1, 0)->Annotations.push_back(std::make_unique<CountingAnnotation>(freed));
    store.GetFrameData(UsSlot, 2, 1)->Annotations.push_back(std::make_unique<CountingAnnotation>(freed));
    run(140);
    EXPECT_EQ(asked, 1);
    EXPECT_EQ(*freed, 0);
    EXPECT_EQ(store.GetFrameData(UsSlot, 1, 0)->Annotations.size(), 1u);
    EXPECT_EQ(store.GetFrameData(UsSlot, 2, 1)->Annotations.size(), 1u);

    // Removed directly, without the command, to leave exactly one annotation for the next run.
    store.GetFrameData(UsSlot, 2, 1)->Annotations.clear();
    EXPECT_EQ(*freed, 1);
    run(140);
    Application->MessageBoxHook = nullptr;
    EXPECT_EQ(asked, 1) << "asked before deleting one annotation";
    EXPECT_EQ(*freed, 2);
    EXPECT_TRUE(store.GetFrameData(UsSlot, 1, 0)->Annotations.empty());
}

// ---- cine playbacks around a change ----------------------------------------------------------

TEST_F(SeriesImageOperations, PausingStopsThePlaybacksOfTheSeriesAndResumingStartsThemTheSameWay)
{
    // Three frames each: a playback of the frames of one image never ends by
    // itself while the test waits.
    readSeries(CtSlot, 3, 32, 32, 3, "US");
    readCt(OtherSlot, 3, 32, 32);
    TFORM_MAIN* images = viewerAt(0, 0, CtSlot);
    TFORM_MAIN* frames = viewerAt(0, 1, CtSlot);
    TFORM_MAIN* elsewhere = viewerAt(1, 0, OtherSlot);
    // One viewer plays the images of the series and the other the frames of one image. The pause
    // has to remember which, or the playback would be resumed in the wrong way.
    images->StartCineImages(nullptr);
    frames->StartCineFrames(nullptr);
    elsewhere->StartCineImages(nullptr);

    const std::vector<TFORM_MAIN::PausedCine> paused = TFORM_MAIN::PauseCineOfSeries(CtSlot);

    ASSERT_EQ(paused.size(), 2u);
    EXPECT_EQ(paused[0].Viewer, images);
    EXPECT_FALSE(paused[0].Frames);
    EXPECT_EQ(paused[1].Viewer, frames);
    EXPECT_TRUE(paused[1].Frames);
    for (TFORM_MAIN* viewer : {images, frames}) {
        EXPECT_FALSE(viewer->CineRunning);
        // Checked besides the running flag: the flag alone could be off while the playback still
        // exists.
        EXPECT_FALSE(viewer->CinePlaybackExists()) << "joined";
    }
    // This viewer shows another series, so the pause must leave its playback running.
    EXPECT_TRUE(elsewhere->CineRunning);

    TFORM_MAIN::ResumeCine(paused);
    EXPECT_TRUE(images->CineRunning);
    EXPECT_TRUE(frames->CineRunning);
    EXPECT_TRUE(frames->CinePlaybackExists());
}

TEST_F(SeriesImageOperations, APlaybackThatEndedIsNotStartedAgain)
{
    readCt(CtSlot, 3, 32, 32);
    TFORM_MAIN* viewer = viewerAt(0, 0, CtSlot);
    viewer->StartCineImages(nullptr);
    // The flag is off but the playback is still there. The pause clears it away and does not list
    // it, so that resuming does not start it again.
    viewer->CineRunning = false;   // the playback ended by itself
    const std::vector<TFORM_MAIN::PausedCine> paused = TFORM_MAIN::PauseCineOfSeries(CtSlot);
    EXPECT_TRUE(paused.empty());
    EXPECT_FALSE(viewer->CinePlaybackExists());
}

TEST_F(SeriesImageOperations, ARunningCineOfATargetRunsAgainAfterTheCommand)
{
    readCt(CtSlot, 3, 32, 32);
    TFORM_MAIN* viewer = viewerAt(0, 0, CtSlot);
    // All three are built because a command passes over images whose frame 0 is not, and image 2
    // is checked at the end.
    for (int32_t k = 1; k <= 3; ++k)
        build(viewer, CtSlot, k, 0);
    select(viewer);
    for (const int32_t command : {280, 380, 430, 370, 340, 550, 560}) {
        viewer->StartCineImages(nullptr);
        ASSERT_TRUE(viewer->CineRunning);
        run(command);
        EXPECT_TRUE(viewer->CineRunning) << command;
        EXPECT_TRUE(viewer->CinePlaybackExists()) << command;
        // Stopped after each round so that the next command meets a playback started afresh.
        viewer->StopCine();
    }
    // 280 and 380 together are a half turn, 430 and 370 cancel each other, and the other three
    // commands leave the marks alone.
    EXPECT_EQ(MarksOf(change(2, CtSlot)), (Marks{5, 6, 7, 8, 1, 2, 3, 4}));
}

// ---- the dispatch through the tool ids -------------------------------------------------------------

TEST_F(SeriesImageOperations, EachCommandReachesItsHandlerThroughTheToolIds)
{
    // The global text table is set aside for the test and put back at the end.
    auto savedTexts = std::move(TextTable);
    TextTable =
        std::make_unique<QVLanguage>("Deutsch", (devodirtest::dataFolder() / "program" / "qvlanguage.dat").string());
    {
        // Stands in a block of its own, so the form is destroyed while the table it was created
        // with is still in place.
        TNavigationForm navigation(nullptr);
        readCt(CtSlot, 1, 40, 40);
        TFORM_MAIN* viewer = viewerAt(0, 0, CtSlot);
        build(viewer, CtSlot, 1, 0);
        select(viewer);
        store.GetFrameData(CtSlot, 1, 0)->Annotations.push_back(std::make_unique<CountingAnnotation>(freed));

        navigation.ExecuteTool(280);
        EXPECT_EQ(MarksOf(change(1, CtSlot)), (Marks{3, 2, 1, 8, 7, 6, 5, 4}));
        // Each command is undone before the next one is checked: 280 and 380 by repeating them,
        // 430 by 370.
        navigation.ExecuteTool(280);
        navigation.ExecuteTool(380);
        EXPECT_EQ(MarksOf(change(1, CtSlot)), (Marks{7, 6, 5, 4, 3, 2, 1, 8}));
        navigation.ExecuteTool(380);
        navigation.ExecuteTool(430);
        EXPECT_EQ(MarksOf(change(1, CtSlot)), (Marks{7, 8, 1, 2, 3, 4, 5, 6}));
        navigation.ExecuteTool(370);
        EXPECT_EQ(MarksOf(change(1, CtSlot)), FileMarks);
        navigation.ExecuteTool(340);
        EXPECT_TRUE(change(1, CtSlot).Inverted);
        change(1, CtSlot).PanX = 9;
        navigation.ExecuteTool(560);
        EXPECT_EQ(change(1, CtSlot).PanX, 0);
        EXPECT_EQ(change(1, CtSlot).ZoomOffset, 0.0);
        navigation.ExecuteTool(550);
        // The image of 40 x 40 is enlarged to fill the tile, so its fit is above 100 % and the way
        // back to 100 % is a negative offset.
        EXPECT_LT(change(1, CtSlot).ZoomOffset, 0.0);
        // Only one annotation exists, so the command deletes it without asking and needs no answer
        // here.
        navigation.ExecuteTool(140);
        EXPECT_EQ(*freed, 1);
    }
    TextTable = std::move(savedTexts);
}

// ---- the screen under an X server ---------------------------------------------------------------

constexpr int ScreenWidth = 1920;
// Used both for the virtual screen that is started and for the size the child expects, so the two
// agree.
constexpr int ScreenHeight = 1080;

// Where the marker stands on the screen: the quadrant of the tile (around
// the image's centre) holding the centre of the white pixels; -1 when none.
int MarkerQuadrant(const QImage& screen, const QRect& tile)
{
    int64_t sumX = 0;
    int64_t sumY = 0;
    int64_t count = 0;
    // The tile's frame is left out.
    for (int y = tile.top() + 8; y <= tile.bottom() - 8; ++y) {
        for (int x = tile.left() + 8; x <= tile.right() - 8; ++x) {
            const QRgb c = screen.pixel(x, y);
            // All three channels must be bright, which leaves coloured lines and texts out of the
            // average.
            if (qRed(c) > 240 && qGreen(c) > 240 && qBlue(c) > 240) {
                sumX += x;
                sumY += y;
                ++count;
            }
        }
    }
    // Returned before the divisions below, which would otherwise divide by zero.
    if (count == 0)
        return -1;
    // Compares the average position with the tile's middle. In a tile from 0 to 999 the middle is
    // 499, so pixels averaging 900 stand on the right; an average exactly in the middle counts as
    // left or top.
    const bool right = sumX / count > tile.center().x();
    const bool bottom = sumY / count > tile.center().y();
    if (!bottom)
        return static_cast<int>(right ? Corner::TopRight : Corner::TopLeft);
    return static_cast<int>(right ? Corner::BottomRight : Corner::BottomLeft);
}

// Runs only as the child of ImageOperationsScreen.MarkerSeriesUnderXvfb.
TEST_F(SeriesImageOperations, DISABLED_ScreenChild)
{
    // The variable serves as the switch as well as the target folder: without it the test skips
    // itself.
    const char* out = std::getenv("DEVODIR_IMAGE_OPS_SCREENSHOTS");
    if (out == nullptr)
        GTEST_SKIP() << "runs as the child of ImageOperationsScreen.MarkerSeriesUnderXvfb";
    QScreen* screen = QGuiApplication::primaryScreen();
    ASSERT_NE(screen, nullptr);
    ASSERT_EQ(screen->geometry().size(), QSize(ScreenWidth, ScreenHeight));
    frame->setGeometry(0, 0, ScreenWidth, ScreenHeight);
    frame->show();
    readCt(CtSlot, 2, Side, Side);
    TFORM_MAIN* viewer = viewerAt(0, 0, CtSlot);
    build(viewer, CtSlot, 1, 0);
    select(viewer);

    const std::filesystem::path folder = out;
    std::filesystem::create_directories(folder);
    // Repaints, waits until the picture has reached the screen, saves it and checks the marker.
    // Grabbing without the wait could show the state before the command.
    const auto shot = [&](const std::string& name, Corner expected) {
        viewer->RepaintTiles(0, true);
        ASSERT_TRUE(devodirtest::WaitUntilOnScreen()) << name;
        const QImage grabbed = devodirtest::GrabScreen();
        EXPECT_TRUE(grabbed.save(QString::fromStdString((folder / ("image-ops-" + name + ".png")).string())));
        // The tile in screen coordinates, which are also those of the grabbed picture.
        const QRect tile(viewer->PAN_TEMP_1->mapToGlobal(QPoint(0, 0)), viewer->PAN_TEMP_1->size());
        EXPECT_EQ(MarkerQuadrant(grabbed, tile), static_cast<int>(expected)) << name;
    };
    shot("before", Corner::TopLeft);
    run(280);
    shot("mirrored-280", Corner::TopRight);
    // The second 280 undoes the first, so the clockwise turn starts from the file's picture and
    // brings the marker from the top left to the top right.
    run(280);
    run(430);
    shot("turned-430", Corner::TopRight);
    run(380);
    shot("turned-430-mirrored-380", Corner::BottomRight);
}

TEST(ImageOperationsScreen, MarkerSeriesUnderXvfb)
{
    ASSERT_TRUE(devodirtest::SetupXvfb());
    // The test starts its own program file again, with a filter that selects only the child.
    const std::filesystem::path program = std::filesystem::canonical("/proc/self/exe");
    const std::filesystem::path screenshots = program.parent_path().parent_path() / "screenshots";
    devodirtest::TempFolder work("devodir-image-ops-screen");

    // DISPLAY is taken out and not replaced, because xvfb-run sets it for the server it starts.
    const std::vector<std::string> environment = devodirtest::EnvironmentReplacing(
        {"QT_QPA_PLATFORM", "DISPLAY"},
        {"QT_QPA_PLATFORM=xcb", "DEVODIR_IMAGE_OPS_SCREENSHOTS=" + screenshots.string()});

    const std::string log = work.file("xvfb.log");
    // With -a xvfb-run looks for a free display number, so a server already running does not get
    // in the way. The child's output goes to the log, which the checks below read and print on
    // failure.
    const int status = devodirtest::SpawnAndWait(
        {"xvfb-run", "-a", "-s",
         "-screen 0 " + std::to_string(ScreenWidth) + "x" + std::to_string(ScreenHeight) + "x24 -br",
         program.string(), "--gtest_filter=SeriesImageOperations.DISABLED_ScreenChild",
         devodirtest::kRunChildCases},
        environment, log);
    const std::string output = devodirtest::readFile(log);
    ASSERT_EQ(status, 0) << output;
    // A skipped test also ends with status 0, so the log is searched for the skip mark to make
    // sure the child did its work.
    EXPECT_EQ(output.find("[  SKIPPED ]"), std::string::npos) << output;
    // These names must match those the child passes to shot.
    for (const char* name : {"before", "mirrored-280", "turned-430", "turned-430-mirrored-380"})
        EXPECT_TRUE(std::filesystem::exists(screenshots / ("image-ops-" + std::string(name) + ".png"))) << name;
}

} // namespace seriesopstest

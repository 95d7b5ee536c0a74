// Display bitmaps per frame, built from real files through the real imaging
// library and compared with the library's own render of the same frame.

#include "BitmapsTestSupport.h"

#include "SettingsGlobals.h"
#include "StoredOrientation.h"
#include "ViewerTestSupport.h"
#include "WindowValues.h"

#include <dcmtk/dcmdata/dcdeftag.h>

#include <algorithm>
#include <ostream>
#include <sstream>
#include <string>
#include <vector>

namespace {

using bitmapstest::BitmapsFixture;
using bitmapstest::pictureOf;
using bitmapstest::samePixels;
using viewertest::ScopedGlobal;

std::string pydicom(const char* name)
{
    return devodirtest::pydicomFile(name).string();
}

// ---- frames on demand -------------------------------------------------------------

struct FileCase {
    const char* name;
    const char* file;
    // Depth of the built display bitmap, not of the pixels stored in the file.
    int32_t bitsPerPixel;
    bool colour;
};

// googletest finds this by its name and argument type and prints the case name in place of the raw
// bytes of the struct.
void PrintTo(const FileCase& c, std::ostream* os)
{
    *os << c.name;
}

class FramesOnDemand : public BitmapsFixture, public ::testing::WithParamInterface<FileCase> {};

// Compares each built frame with direct(), which renders the same frame through the library
// without the viewer. Building the last frame before frame 0 shows that no call depends on an
// earlier frame or builds its neighbours.
TEST_P(FramesOnDemand, EachCallBuildsItsFrameAsTheLibraryRendersIt)
{
    ASSERT_TRUE(useRealLibrary());
    read(1, pydicom(GetParam().file));
    DataChange& c = change(1);
    ASSERT_GE(c.FrameCount, 1);
    for (int32_t f = 0; f < c.FrameCount; ++f)
        EXPECT_FALSE(bitmap(1, f).IsAllocated());

    // Last frame first, then frame 0: each call builds its own frame only.
    const int32_t last = c.FrameCount - 1;
    viewer->LoadImageFinal(Slot, 1, last, false);
    ASSERT_TRUE(bitmap(1, last).IsAllocated());
    // With one frame, last is 0 and that frame has just been built, so the check applies to
    // multi-frame files only.
    if (last > 0) {
        EXPECT_FALSE(bitmap(1, 0).IsAllocated());
    }
    viewer->LoadImageFinal(Slot, 1, 0, false);

    for (const int32_t f : {0, last}) {
        const BITMAPHANDLE& built = bitmap(1, f);
        EXPECT_EQ(built.BitsPerPixel, GetParam().bitsPerPixel);
        // The bitmap follows the display size in the header, while the control record further down
        // follows the rows and columns of the file.
        EXPECT_EQ(built.Width, header(1).DisplayWidth);
        EXPECT_EQ(built.Height, header(1).DisplayHeight);
        const BITMAPHANDLE reference = direct(1, f);
        EXPECT_EQ(pictureOf(built), pictureOf(reference)) << "frame " << f;
    }
    // Frames between the first and the last. The loop is empty for files of one or two frames; for
    // the 15 dose frames it covers 1 to 13.
    for (int32_t f = 1; f < last; ++f)
        EXPECT_FALSE(bitmap(1, f).IsAllocated()) << "frame " << f << " was never asked for";
    EXPECT_EQ(c.ColorImage, GetParam().colour);
    EXPECT_FALSE(c.bInvalidFile);
    EXPECT_FALSE(c.WindowChanged);
    const tagCtrl& ctrl = *store.GetControlStruct(Slot, 1);
    EXPECT_EQ(ctrl.Width, c.Columns);
    EXPECT_EQ(ctrl.Height, c.Rows);
    EXPECT_EQ(ctrl.Frame, 0);   // the last build leaves its frame
    // The image was fitted into the tile.
    const double side = std::max(header(1).DisplayWidth, header(1).DisplayHeight);
    // The longer side fills the tile: 128 pixels in 512 give 400 percent. The tolerance is one
    // tile pixel expressed in percent, about 0.78 for 128 pixels.
    EXPECT_NEAR(c.FitPercent, TileSide / side * 100.0, 100.0 / side + 1e-9);
}

// Grey files must give 8 bits and colour files 24, each with one frame and with several.
INSTANTIATE_TEST_SUITE_P(Pydicom, FramesOnDemand,
                         ::testing::Values(FileCase{"CT", "CT_small.dcm", 8, false},
                                           FileCase{"MR", "MR_small.dcm", 8, false},
                                           FileCase{"Rgb", "SC_rgb_small_odd.dcm", 24, true},
                                           FileCase{"DoseFrames", "rtdose.dcm", 8, false},
                                           FileCase{"RgbRleTwoFrames", "SC_rgb_rle_2frame.dcm", 24, true}),
                         [](const ::testing::TestParamInfo<FileCase>& info) { return std::string(info.param.name); });

// Frame numbers start at 0, so for this single-frame file 1 lies just behind the end and -1 before
// the start. Such a request must not mark the image as invalid either.
TEST_F(BitmapsFixture, AFrameOutsideTheImageBuildsNothingButTheImageIsStillFitted)
{
    ASSERT_TRUE(useRealLibrary());
    read(1, pydicom("CT_small.dcm"));
    viewer->LoadImageFinal(Slot, 1, 1, false);
    viewer->LoadImageFinal(Slot, 1, -1, false);
    EXPECT_FALSE(bitmap(1, 0).IsAllocated());
    EXPECT_DOUBLE_EQ(change(1).FitPercent, 400.0);   // 128 pixels in a 512 tile
    EXPECT_FALSE(change(1).bInvalidFile);
}

TEST_F(BitmapsFixture, WindowChangesMarkEveryFrameForRebuilding)
{
    ASSERT_TRUE(useRealLibrary());
    read(1, pydicom("rtdose.dcm"));
    DataChange& c = change(1);
    ASSERT_EQ(c.FrameCount, 15);
    c.CurrentVoiLut = nullptr;   // the window record alone decides
    viewer->LoadImageFinal(Slot, 1, 3, false);
    ASSERT_TRUE(bitmap(1, 3).IsAllocated());
    // Kept to prove later that the new window really changes the picture.
    const BITMAPHANDLE before = bitmap(1, 3);

    // A quarter of the old width, but at least 2, with the centre moved up by a quarter of the old
    // width. A window of width 400 and centre 40 would become 100 and 140.
    const double width = std::max(window(1).Width / 4, 2.0);
    const double centre = window(1).Centre + window(1).Width / 4;
    ::SetImageWindowValues(store, Slot, 1, width, centre);
    EXPECT_TRUE(c.WindowChanged);
    // The marks are set on all 15 frames, including those that have no bitmap yet.
    for (int32_t f = 0; f < c.FrameCount; ++f)
        EXPECT_TRUE(store.GetFrameData(Slot, 1, f)->FrameWindowChanged) << "frame " << f;

    // The painter's rebuild of the frame shown.
    c.CurrentFrame = 3;
    // Takes the frame to rebuild from CurrentFrame, so frame 3 is rendered again, the one kept in
    // `before`. Afterwards both the mark of the image and that of the frame are gone.
    viewer->ApplyWindowToImage(Slot, 1);
    EXPECT_FALSE(c.WindowChanged);
    EXPECT_FALSE(store.GetFrameData(Slot, 1, 3)->FrameWindowChanged);
    EXPECT_EQ(window(1).Width, width);
    EXPECT_EQ(pictureOf(bitmap(1, 3)), pictureOf(direct(1, 3)));
    // Without this check the comparison above would also pass if the window had no effect.
    EXPECT_NE(pictureOf(bitmap(1, 3)), pictureOf(before));

    // A frame built later takes the new window and is no longer marked.
    viewer->LoadImageFinal(Slot, 1, 7, false);
    EXPECT_FALSE(store.GetFrameData(Slot, 1, 7)->FrameWindowChanged);
    EXPECT_EQ(pictureOf(bitmap(1, 7)), pictureOf(direct(1, 7)));
}

// For colour the window is not rendered into the pixels. Width 300 and centre 40 are stored on the
// bitmap with their signs turned, as contrast -300 and intensity -40.
TEST_F(BitmapsFixture, AColourImageChangesWindowThroughThePaintAdjustmentsOnly)
{
    ASSERT_TRUE(useRealLibrary());
    read(1, pydicom("SC_rgb_small_odd.dcm"));
    viewer->LoadImageFinal(Slot, 1, 0, false);
    ASSERT_TRUE(change(1).ColorImage);
    // The copied record keeps the address of the pixel buffer, so the later comparison of Data
    // shows whether the buffer was replaced.
    const BITMAPHANDLE before = bitmap(1, 0);
    ASSERT_EQ(before.BitsPerPixel, 24);

    ::SetImageWindowValues(store, Slot, 1, 300, 40);
    viewer->ApplyWindowToImage(Slot, 1);

    EXPECT_EQ(bitmap(1, 0).Data, before.Data);   // the pixels are not rendered again
    EXPECT_EQ(bitmap(1, 0).PaintContrast, -300);
    EXPECT_EQ(bitmap(1, 0).PaintIntensity, -40);
    EXPECT_FALSE(::UsesWindowLevel(store, Slot, 1));
}

// ---- colour detection ----------------------------------------------------------------

struct ColourCase {
    const char* name;
    const char* photometric;
    int32_t frame;
    // ColorImage as it stands before the build; `expected` is its value afterwards.
    bool before;
    bool expected;
};

void PrintTo(const ColourCase& c, std::ostream* os)
{
    *os << c.name;
}

class ColourDetection : public BitmapsFixture, public ::testing::WithParamInterface<ColourCase> {};

// The file is a grey one and only the photometric text in the record is replaced, so the text
// decides and not the pixels.
TEST_P(ColourDetection, FrameZeroDecidesAndNothingClearsIt)
{
    ASSERT_TRUE(useRealLibrary());
    const ColourCase& p = GetParam();
    read(1, pydicom("rtdose.dcm"));
    change(1).Photometric = p.photometric;
    change(1).ColorImage = p.before;
    viewer->LoadImageFinal(Slot, 1, p.frame, false);
    EXPECT_EQ(change(1).ColorImage, p.expected);
}

// Building frame 0 can set the flag but not clear it: MONOCHROME2 leaves a flag that is already
// true. Building frame 2 of an image marked RGB leaves the flag false.
INSTANTIATE_TEST_SUITE_P(Cases, ColourDetection,
                         ::testing::Values(ColourCase{"PaletteColour", "PALETTE COLOR", 0, false, true},
                                           ColourCase{"Ybr422", "YBR_FULL_422", 0, false, true},
                                           ColourCase{"Monochrome", "MONOCHROME2", 0, false, false},
                                           ColourCase{"MonochromeKeepsTheFlag", "MONOCHROME2", 0, true, true},
                                           ColourCase{"LaterFrameOfRgb", "RGB", 2, false, false}),
                         [](const ::testing::TestParamInfo<ColourCase>& info) { return std::string(info.param.name); });

// ---- automatic level ------------------------------------------------------------

struct LevelCase {
    const char* name;
    const char* modality;
    // Value of the global Autolevel setting during the case.
    bool setting;
    // AutoLevel in the window record before the build; `expected` is the value after it.
    int32_t before;
    int32_t expected;
};

void PrintTo(const LevelCase& c, std::ostream* os)
{
    *os << c.name;
}

class AutomaticLevel : public BitmapsFixture, public ::testing::WithParamInterface<LevelCase> {};

// CT_small is saved again with another modality and without its window, so that neither the file
// nor the record supplies one and the library has to find the levels.
TEST_P(AutomaticLevel, CrAlwaysOthersOnlyWithTheSetting)
{
    ASSERT_TRUE(useRealLibrary());
    const LevelCase& p = GetParam();
    DcmFileFormat file;
    ASSERT_TRUE(file.loadFile(pydicom("CT_small.dcm").c_str()).good());
    file.getDataset()->putAndInsertString(DCM_Modality, p.modality);
    // Centre and width are both removed, since the image must be read without a window of its own.
    file.getDataset()->findAndDeleteElement(DCM_WindowCenter);
    file.getDataset()->findAndDeleteElement(DCM_WindowWidth);
    const std::string path = folder.file("level.dcm");
    ASSERT_TRUE(file.saveFile(path.c_str(), EXS_LittleEndianExplicit).good());
    read(1, path);

    ScopedGlobal<bool> autolevel(Autolevel, p.setting);
    // A lookup table would take the place of the levelling under test.
    change(1).CurrentVoiLut = nullptr;
    window(1).Width = 0;   // no window: the library levels by itself
    window(1).AutoLevel = p.before;
    viewer->LoadImageFinal(Slot, 1, 0, false);

    EXPECT_EQ(window(1).AutoLevel, p.expected);
    // The picture is the library's with that switch.
    tagCtrl ctrl = *store.GetControlStruct(Slot, 1);
    // Works on a copy, so that the reference render cannot change the record of the image.
    tagCW cw = window(1);
    // Zero again, so that the reference is levelled by the library as well, whatever the build has
    // left in the record.
    cw.Width = 0;
    cw.AutoLevel = p.expected;
    BITMAPHANDLE reference;
    // Calls the library entry directly; a negative result is a failure.
    ASSERT_GE(world.entries.PV_DO2LEAD(store.GetHDO(Slot, 1), &reference, &ctrl, &cw), 0);
    EXPECT_EQ(pictureOf(bitmap(1, 0)), pictureOf(reference));
}

// CR switches levelling on even with the setting off, in capital or small letters. For CT the
// setting off forces 0, and the setting on leaves the record's value, 0 or 1, as it was.
INSTANTIATE_TEST_SUITE_P(Cases, AutomaticLevel,
                         ::testing::Values(LevelCase{"CrWithSettingOff", "CR", false, 0, 1},
                                           LevelCase{"CrLowerCase", "cr", false, 0, 1},
                                           LevelCase{"CtWithSettingOff", "CT", false, 1, 0},
                                           LevelCase{"CtWithSettingOnKeeps1", "CT", true, 1, 1},
                                           LevelCase{"CtWithSettingOnKeeps0", "CT", true, 0, 0}),
                         [](const ::testing::TestParamInfo<LevelCase>& info) { return std::string(info.param.name); });

// Counterpart to the cases above: rendering the same image with AutoLevel 0 must give a different
// picture, or those comparisons could not tell the two ways of levelling apart.
TEST_F(BitmapsFixture, CrRendersWithTheHistogramLevel)
{
    ASSERT_TRUE(useRealLibrary());
    DcmFileFormat file;
    ASSERT_TRUE(file.loadFile(pydicom("CT_small.dcm").c_str()).good());
    file.getDataset()->putAndInsertString(DCM_Modality, "CR");
    file.getDataset()->findAndDeleteElement(DCM_WindowCenter);
    file.getDataset()->findAndDeleteElement(DCM_WindowWidth);
    const std::string path = folder.file("cr.dcm");
    ASSERT_TRUE(file.saveFile(path.c_str(), EXS_LittleEndianExplicit).good());
    read(1, path);
    ScopedGlobal<bool> autolevel(Autolevel, false);
    change(1).CurrentVoiLut = nullptr;
    window(1).Width = 0;
    viewer->LoadImageFinal(Slot, 1, 0, false);

    // Not the full range of the values: the 1st to 99th percentile.
    tagCtrl ctrl = *store.GetControlStruct(Slot, 1);
    tagCW fullRange = window(1);
    fullRange.Width = 0;
    fullRange.AutoLevel = 0;
    BITMAPHANDLE range;
    ASSERT_GE(world.entries.PV_DO2LEAD(store.GetHDO(Slot, 1), &range, &ctrl, &fullRange), 0);
    EXPECT_NE(pictureOf(bitmap(1, 0)), pictureOf(range));
}

// ---- stored orientation ----------------------------------------------------------

struct TurnCase {
    const char* name;
    // Value for ShareChanges of the series: with true, image 2 takes over the turn made on image
    // 1.
    bool shared;
};

void PrintTo(const TurnCase& c, std::ostream* os)
{
    *os << c.name;
}

class SeriesTurn : public BitmapsFixture, public ::testing::WithParamInterface<TurnCase> {};

// Image 1 turned clockwise; image 2 has two frames of 5 x 3 pixels.
TEST_P(SeriesTurn, EachFrameIsTurnedOnceAndTheSizeExchangedOnce)
{
    ASSERT_TRUE(useRealLibrary());
    // The frames are not square, so a missing or doubled exchange of width and height shows. Their
    // contents differ, so one frame cannot pass for the other.
    const std::string path = bitmapstest::writeFrames(
        folder, "frames.dcm", 5, 3, {bitmapstest::distinctFrame(5, 3, 0), bitmapstest::distinctFrame(5, 3, 1)});
    read(1, path);
    read(2, path);
    store.GetSerieBilder(Slot)->ShareChanges = GetParam().shared;
    // One fixed window for both images and the reference renders.
    for (const int32_t i : {1, 2}) {
        change(i).CurrentVoiLut = nullptr;
        window(i).Centre = 128;
        window(i).Width = 256;
    }
    // Rendered before anything is turned; the expected pictures of image 2 are made from these
    // two.
    const BITMAPHANDLE file0 = direct(2, 0);
    const BITMAPHANDLE file1 = direct(2, 1);

    // The turn button on image 1: values and size.
    PermuteOrientation(change(1).Orientation, OrientationOperation::TurnPlus90);
    // Image 1 gets both halves of a turn here: its orientation values and its display size, from 5
    // x 3 to 3 x 5. Building it must then turn the pixels but leave the size alone.
    std::swap(header(1).DisplayWidth, header(1).DisplayHeight);
    viewer->LoadImageFinal(Slot, 1, 0, false);
    // direct() does not apply the stored orientation, so the expected picture is turned by hand.
    EXPECT_EQ(pictureOf(bitmap(1, 0)), bitmapstest::turnedClockwise(pictureOf(direct(1, 0))));
    EXPECT_EQ(header(1).DisplayWidth, bitmap(1, 0).Width);
    EXPECT_EQ(header(1).DisplayHeight, bitmap(1, 0).Height);

    // In the shared series the first build of image 2 takes over the orientation and exchanges its
    // size. The build of frame 1 must turn its own pixels without exchanging the size back.
    viewer->LoadImageFinal(Slot, 2, 0, false);
    viewer->LoadImageFinal(Slot, 2, 1, false);
    // Building frame 0 once more must not turn the others again.
    L_FreeBitmap(&bitmap(2, 0));
    // Resetting the record after freeing it makes the frame count as not built, so the next call
    // builds it again.
    bitmap(2, 0) = BITMAPHANDLE();
    viewer->LoadImageFinal(Slot, 2, 0, false);

    const bool turned = GetParam().shared;
    const QImage expected0 = turned ? bitmapstest::turnedClockwise(pictureOf(file0)) : pictureOf(file0);
    const QImage expected1 = turned ? bitmapstest::turnedClockwise(pictureOf(file1)) : pictureOf(file1);
    EXPECT_EQ(pictureOf(bitmap(2, 0)), expected0);
    EXPECT_EQ(pictureOf(bitmap(2, 1)), expected1);
    for (const int32_t f : {0, 1}) {
        EXPECT_EQ(header(2).DisplayWidth, bitmap(2, f).Width) << "frame " << f;
        EXPECT_EQ(header(2).DisplayHeight, bitmap(2, f).Height) << "frame " << f;
    }
    // Two exchanges would give 5 in the shared case as well, so this value shows that there was
    // exactly one.
    EXPECT_EQ(header(2).DisplayWidth, turned ? 3 : 5);
    EXPECT_EQ(SameOrientation(change(2).Orientation, change(1).Orientation), turned);
    EXPECT_EQ(IsFileOrientation(change(2).Orientation), !turned);
}

INSTANTIATE_TEST_SUITE_P(Cases, SeriesTurn,
                         ::testing::Values(TurnCase{"SharedSeries", true}, TurnCase{"OwnChanges", false}),
                         [](const ::testing::TestParamInfo<TurnCase>& info) { return std::string(info.param.name); });

// ---- failures -----------------------------------------------------------------------

class LibraryFailure : public BitmapsFixture
{
protected:
    // A file whose pixel data ends after `keptFrames` of its two frames.
    std::string shortFile(int32_t keptFrames)
    {
        std::vector<std::vector<uint8_t>> frames;
        for (int32_t f = 0; f < keptFrames; ++f)
            frames.push_back(bitmapstest::distinctFrame(6, 4, f));
        // The next frame cut short after four bytes: it begins in the pixel
        // data, so the file still has a frame there, which cannot be shown.
        frames.push_back(std::vector<uint8_t>(4, 0));
        const std::string path = bitmapstest::writeFrames(folder, "short.dcm", 6, 4, frames);
        DcmFileFormat file;
        // The function returns a value, so the ASSERT macros, which need a void function, cannot
        // be used here.
        EXPECT_TRUE(file.loadFile(path.c_str()).good());
        // The header claims two frames however many were written, so with `keptFrames` 0 even the
        // first frame is incomplete.
        file.getDataset()->putAndInsertString(DCM_NumberOfFrames, "2");
        EXPECT_TRUE(file.saveFile(path.c_str(), EXS_LittleEndianExplicit).good());
        return path;
    }
};

// The first attempt must leave a lasting mark: the second call finds it and neither decodes nor
// logs again.
TEST_F(LibraryFailure, ASingleFrameImageIsMarkedInvalidLoggedAndNotTriedAgain)
{
    ASSERT_TRUE(useRealLibrary());
    DcmFileFormat file;
    ASSERT_TRUE(file.loadFile(pydicom("CT_small.dcm").c_str()).good());
    const Uint16 few[4] = {1, 2, 3, 4};
    file.getDataset()->putAndInsertUint16Array(DCM_PixelData, few, 4);   // far fewer than 128 x 128
    const std::string path = folder.file("cut.dcm");
    ASSERT_TRUE(file.saveFile(path.c_str(), EXS_LittleEndianExplicit).good());
    read(1, path);

    devodirtest::LogCapture log(QV_LOG_WARN);
    viewer->LoadImageFinal(Slot, 1, 0, false);
    const BITMAPHANDLE& b = bitmap(1, 0);
    EXPECT_FALSE(b.IsAllocated());   // no black picture that looks like an image
    // A failed frame has no pixels, just like a frame that was not built yet. This check tells the
    // two apart.
    EXPECT_TRUE(TFORM_MAIN::IsFailedFrameBitmap(&b));
    EXPECT_TRUE(change(1).bInvalidFile);
    EXPECT_FALSE(change(1).StateText.empty());
    EXPECT_EQ(log.count("Invalid file loaded: " + path), 1u);
    EXPECT_GE(log.count(change(1).StateText), 1u);
    // Every warning says something: no line ends at its level.
    for (const std::string& line : log.lines()) {
        const size_t level = line.find("[WARN ]");
        // The level text is seven characters long, so the search for a visible character starts
        // right behind it.
        if (level != std::string::npos) {
            EXPECT_NE(line.find_first_not_of(" \t\r", level + 7), std::string::npos) << log.text();
        }
    }
    EXPECT_GT(change(1).FitPercent, 0.0);              // the end steps ran

    viewer->LoadImageFinal(Slot, 1, 0, false);
    // Still one in total, so the second call added no line.
    EXPECT_EQ(log.count("Invalid file loaded: "), 1u);
}

// An image whose object is gone: the log names the file and the library's
// reason, and writes no line without a text.
TEST_F(LibraryFailure, AnImageWithoutItsObjectIsLoggedInLinesThatSaySomething)
{
    ASSERT_TRUE(useRealLibrary());
    const std::string path = pydicom("CT_small.dcm");
    read(1, path);
    // The record and file name stay, but the object to decode from is gone.
    store.SetHDO(Slot, 1, nullptr, true);

    devodirtest::LogCapture log(QV_LOG_WARN);
    viewer->LoadImageFinal(Slot, 1, 0, false);

    EXPECT_TRUE(change(1).bInvalidFile);
    EXPECT_EQ(log.count("Invalid file loaded: " + path), 1u);
    EXPECT_EQ(log.count("Kein Bildobjekt vorhanden"), 1u);
    for (const std::string& line : log.lines()) {
        // Time, level, thread, then the message.
        std::vector<std::string> fields;
        std::istringstream in(line);
        for (std::string field; std::getline(in, field, '\t');)
            fields.push_back(field);
        // A line that ends at its third tab gives only three fields, because getline returns no
        // empty last field. This check catches that case and the next one an empty field in
        // between.
        ASSERT_GE(fields.size(), 4u) << line;
        EXPECT_FALSE(fields[3].empty()) << "a log line without text: " << line;
    }
}

TEST_F(LibraryFailure, StopOnFailureSkipsTheEndSteps)
{
    ASSERT_TRUE(useRealLibrary());
    read(1, shortFile(0));
    // Treated as a single-frame image, because in a multi-frame image one bad frame does not make
    // the whole image invalid.
    change(1).FrameCount = 1;
    viewer->LoadImageFinal(Slot, 1, 0, true);
    EXPECT_TRUE(change(1).bInvalidFile);
    // The last argument makes the call return at the failure, before the image is fitted to the
    // tile.
    EXPECT_EQ(change(1).FitPercent, 0.0);
}

TEST_F(LibraryFailure, OneBadFrameLeavesTheOtherFramesViewable)
{
    ASSERT_TRUE(useRealLibrary());
    read(1, shortFile(1));
    ASSERT_EQ(change(1).FrameCount, 2);
    devodirtest::LogCapture log(QV_LOG_WARN);
    // The bad frame is asked for first, so its failure has every chance to block the good frame
    // built after it.
    viewer->LoadImageFinal(Slot, 1, 1, false);
    viewer->LoadImageFinal(Slot, 1, 0, false);

    EXPECT_TRUE(TFORM_MAIN::IsFailedFrameBitmap(&bitmap(1, 1)));
    EXPECT_FALSE(change(1).bInvalidFile);
    ASSERT_TRUE(bitmap(1, 0).IsAllocated());
    EXPECT_EQ(pictureOf(bitmap(1, 0)), pictureOf(direct(1, 0)));
    EXPECT_EQ(log.count("Invalid file loaded: "), 1u);
}

// Through the tile painter: the bad frame shows the state screen, the good
// frame its picture.
TEST_F(LibraryFailure, ThePainterShowsTheStateScreenForTheBadFrameOnly)
{
    ASSERT_TRUE(useRealLibrary());
    read(1, shortFile(1));
    // With the scroll cache off, each paint has to work from the frame's own bitmap and not from a
    // stored picture.
    ScopedGlobal<bool> cache(UseScrollCache, false);
    // Paints one frame into a throwaway picture and returns the outcome the painter recorded. The
    // inner block ends the device context before the picture it draws on goes away.
    auto paint = [&](int32_t frame) {
        change(1).CurrentFrame = frame;
        QImage picture(300, 300, QImage::Format_RGB32);
        picture.fill(Qt::black);
        {
            DeviceContext dc(&picture);
            viewer->ShowLeadREP(&dc, 1, 0, 0);
        }
        return viewer->LastPaintOutcome;
    };
    EXPECT_EQ(paint(1), TFORM_MAIN::PaintOutcome::StateScreen);
    EXPECT_EQ(paint(0), TFORM_MAIN::PaintOutcome::Painted);
    // Back to the bad frame: the good paint in between must not have changed what is known about
    // it.
    EXPECT_EQ(paint(1), TFORM_MAIN::PaintOutcome::StateScreen);
    EXPECT_FALSE(change(1).bInvalidFile);
    EXPECT_TRUE(bitmap(1, 0).IsAllocated());
}

TEST_F(LibraryFailure, AnOfflineImageStartsTheRequestOfItsStudy)
{
    ASSERT_TRUE(useRealLibrary());
    read(1, shortFile(0));
    change(1).FrameCount = 1;
    // The same failure as for a local file, but the log line names an offline file and a request
    // for the slot is recorded.
    change(1).Offline = true;
    ASSERT_TRUE(world.offlineRequests.empty());
    devodirtest::LogCapture log(QV_LOG_WARN);
    viewer->LoadImageFinal(Slot, 1, 0, false);
    EXPECT_EQ(log.count("Offline file loaded: "), 1u);
    EXPECT_EQ(world.offlineRequests, std::vector<int32_t>{Slot});
}

// ---- reuse of an identical decoded image -------------------------------------------------

int generateCalls = 0;
// The library entry is a plain function pointer and cannot carry captured state, so the real entry
// and the counter are kept at namespace scope.
TP_GenerateLeadBitmap realGenerate = nullptr;

// Stands in for the library's decoding entry: counts the call and passes all arguments on
// unchanged, so the images stay real.
int16_t countingGenerate(HGLOBAL hdo, pBITMAPHANDLE bitmap, tagCtrl* ctrl, tagCW* cw, tagFrameData* frameData,
                         VoiLutParam* voi, const char* fileName, std::string* stateText, std::string* stateTextMore,
                         DcmFileFormat** laterFile, DcmFileFormat** keptFile, ZvDecodedImage** keptImage,
                         int32_t keepFile, int32_t keepImage, DensityRequest* density)
{
    ++generateCalls;
    return realGenerate(hdo, bitmap, ctrl, cw, frameData, voi, fileName, stateText, stateTextMore, laterFile,
                        keptFile, keptImage, keepFile, keepImage, density);
}

class Reuse : public BitmapsFixture
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(useRealLibrary());
        // The real entry must be saved before it is replaced, or the counting function would call
        // itself without end.
        realGenerate = world.entries.P_GenerateLeadBitmap;
        world.entries.P_GenerateLeadBitmap = countingGenerate;
        // The counter outlives a test, so it is reset before image 1 is built. Each test then
        // starts with a count of 1 and the same file waiting undecoded as image 2.
        generateCalls = 0;
        path = pydicom("MR_small.dcm");
        read(1, path);
        read(2, path);
        viewer->LoadImageFinal(Slot, 1, 0, false);
        ASSERT_EQ(generateCalls, 1);
    }

    std::string path;
};

TEST_F(Reuse, AnIdenticalFileIsCopiedNotDecoded)
{
    // Values set by hand on image 1, so image 2 can only have them if the window record was copied
    // from there.
    window(1).Table = {7, 8, 9};
    window(1).AutoLevel = 1;
    viewer->LoadImageFinal(Slot, 2, 0, false);
    EXPECT_EQ(generateCalls, 1);
    EXPECT_TRUE(samePixels(bitmap(2, 0), bitmap(1, 0)));
    // The whole window record, its table a copy of its own.
    EXPECT_EQ(window(2).Table, (std::vector<uint16_t>{7, 8, 9}));
    // Different addresses show a deep copy: clearing the table of image 1 below must leave the
    // three entries here.
    EXPECT_NE(window(2).Table.data(), window(1).Table.data());
    EXPECT_EQ(window(2).AutoLevel, 1);
    EXPECT_EQ(window(2).Centre, window(1).Centre);
    window(1).Table.clear();
    EXPECT_EQ(window(2).Table.size(), 3u);
    EXPECT_FALSE(change(2).WindowChanged);
}

TEST_F(Reuse, RestoreTakesTheSourcesFirstWindowTextAndUndoesItsInversion)
{
    // Each text holds width, broken bar and centre; the first gives 400 and 40. The literals are
    // split because a hex escape would otherwise swallow the digits that follow it.
    change(1).WindowTexts = {TQVString("400\xC2\xA6" "40"), TQVString("1\xC2\xA6" "2")};
    // Image 1 is shown inverted.
    L_InvertBitmap(&bitmap(1, 0));
    // Pixels and flag are inverted together; the flag is what tells the copy that the source
    // pixels have to be inverted back.
    change(1).Inverted = true;
    change(2).RestoreWindow = true;
    // Rendered by the library without the inversion, as image 2 should look after the copy.
    const BITMAPHANDLE plain = direct(1, 0);

    viewer->LoadImageFinal(Slot, 2, 0, false);
    EXPECT_EQ(generateCalls, 1);
    EXPECT_EQ(window(2).Width, 400);
    EXPECT_EQ(window(2).Centre, 40);
    EXPECT_EQ(pictureOf(bitmap(2, 0)), pictureOf(plain));   // this image is not inverted
    // The copied pixels show the source's window: rebuilt at the next paint.
    EXPECT_TRUE(change(2).WindowChanged);
    EXPECT_TRUE(store.GetFrameData(Slot, 2, 0)->FrameWindowChanged);
}

TEST_F(Reuse, WithTheSwitchOffOrATurnedSourceTheImageIsDecoded)
{
    world.reuseIdenticalImages = false;
    // The same file is there to copy from, but the switch is off, so the count rises to 2.
    viewer->LoadImageFinal(Slot, 2, 0, false);
    EXPECT_EQ(generateCalls, 2);

    world.reuseIdenticalImages = true;
    L_FreeBitmap(&bitmap(2, 0));
    bitmap(2, 0) = BITMAPHANDLE();
    // Only the orientation values of image 1 change. It no longer shows the file as stored, so its
    // pixels may not be copied and image 2 is decoded a third time.
    PermuteOrientation(change(1).Orientation, OrientationOperation::Flip);
    viewer->LoadImageFinal(Slot, 2, 0, false);
    EXPECT_EQ(generateCalls, 3);
    EXPECT_EQ(pictureOf(bitmap(2, 0)), pictureOf(direct(2, 0)));
}

TEST_F(Reuse, AFailedFrameIsNoSource)
{
    // Image 2's frame failed before; image 1 of the same file decodes anew.
    L_FreeBitmap(&bitmap(1, 0));
    // Sets the size without allocating pixels, which is the form a failed frame is recognised by.
    L_InitBitmap(&bitmap(1, 0), sizeof(BITMAPHANDLE), 64, 64, 8);
    ASSERT_TRUE(TFORM_MAIN::IsFailedFrameBitmap(&bitmap(1, 0)));
    viewer->LoadImageFinal(Slot, 2, 0, false);
    // Copying would have passed the failure on; decoding again gives image 2 a real bitmap.
    EXPECT_EQ(generateCalls, 2);
    EXPECT_TRUE(bitmap(2, 0).IsAllocated());
}

} // namespace

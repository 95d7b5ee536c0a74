// The first tile's corner texts as a person reads them after a start on a
// folder (PATH:): a short CT series whose picture has two grey values (a
// thresholded slice, a phantom) shows its patient like any other series,
// also when the image server delivers it on a call; a scanner's text page of
// the same kind (no place in the patient, no original acquisition) shows no
// texts, and the tile says that they are hidden. And a configuration folder
// that cannot take its copy of the overlay layouts still shows every image
// with its patient. The pictures go to
// <build>/screenshots/realinput/corner-*.png.

#include "DevodirTestSupport.h"
#include "PeerPorts.h"
#include "RealInputSupport.h"
#include "ZazTestServer.h"

#include <dcmtk/config/osconfig.h>
#include <dcmtk/dcmdata/dcdeftag.h>
#include <dcmtk/dcmdata/dcfilefo.h>
#include <dcmtk/dcmdata/dcmetinf.h>
#include <dcmtk/dcmdata/dcuid.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

// A namespace of its own: the test programs are built in unity batches,
// where the other files' unnamed namespaces are this one's too.
namespace realinput::corner {

// The first tile of the 2 x 2 layout, left of the navigation window: its
// top-left corner holds the patient's lines (name, birth date, sex, ID),
// its bottom-left one the study's (date, time, modality, series, image).
// Both begin right of the series' scroll bar and the tile's border.
const QRect TopLeftCorner(19, 0, 400, 150);
const QRect BottomLeftCorner(19, 390, 400, 148);
// Where the tile's picture lies, clear of its texts.
const QRect TilePicture(300, 150, 300, 240);

// The lines of text in an area: the runs of pixel rows that hold the
// overlay's text colour.
int TextLines(const QImage& screen, const QRect& area)
{
    int lines = 0;
    bool inLine = false;
    for (int y = area.top(); y <= area.bottom(); ++y) {
        bool text = false;
        for (int x = area.left(); x <= area.right() && !text; ++x)
            text = OverlayTextPixel(screen.pixel(x, y));
        lines += text && !inLine ? 1 : 0;
        inLine = text;
    }
    return lines;
}

// How the copies of pydicom's CT_small are written: as many slices of one
// series, with or without their place in the patient, of an image type.
struct SeriesKind
{
    const char* Name;
    int Slices;
    bool Placed;
    const char* ImageType;
    bool TextsShown;
};

// The accession the copies carry, by which a call asks for them; CT_small's
// patient ID.
constexpr const char* TwoToneAccession = "ACC-TWO-TONE";
constexpr const char* TwoTonePatient = "1CT1";

// CT_small thresholded: every pixel at stored 0 or 2000 (-1024 or 976 HU),
// which any window shows in two grey values; each copy a slice of its own
// 5 mm below the one before. Without a place, Image Position, Image
// Orientation and Slice Location are left out.
bool WriteTwoToneSeries(const std::string& folder, const SeriesKind& kind, std::string& error)
{
    DcmFileFormat file;
    if (!file.loadFile(devodirtest::pydicomFile("CT_small.dcm").c_str()).good()) {
        error = "CT_small.dcm (package python3-pydicom) cannot be read";
        return false;
    }
    DcmDataset& data = *file.getDataset();
    // Signed stored values in a value of 16-bit words.
    const Uint16* words = nullptr;
    unsigned long count = 0;
    if (!data.findAndGetUint16Array(DCM_PixelData, words, &count).good() || count == 0) {
        error = "CT_small.dcm holds no 16-bit pixels";
        return false;
    }
    const auto stored = [&](unsigned long k) { return static_cast<double>(static_cast<Sint16>(words[k])); };
    double sum = 0;
    for (unsigned long k = 0; k < count; ++k)
        sum += stored(k);
    const double mean = sum / static_cast<double>(count);
    std::vector<Uint16> twoTone(count);
    for (unsigned long k = 0; k < count; ++k)
        twoTone[k] = stored(k) < mean ? 0 : 2000;
    char seriesUid[100];
    dcmGenerateUniqueIdentifier(seriesUid, SITE_SERIES_UID_ROOT);
    bool written = data.putAndInsertUint16Array(DCM_PixelData, twoTone.data(), count).good() &&
                   data.putAndInsertString(DCM_SeriesInstanceUID, seriesUid).good() &&
                   data.putAndInsertString(DCM_AccessionNumber, TwoToneAccession).good() &&
                   data.putAndInsertString(DCM_ImageType, kind.ImageType).good() &&
                   data.putAndInsertString(DCM_WindowCenter, "0").good() &&
                   data.putAndInsertString(DCM_WindowWidth, "400").good();
    data.findAndDeleteElement(DCM_PixelPaddingValue);
    if (!kind.Placed) {
        data.findAndDeleteElement(DCM_ImagePositionPatient);
        data.findAndDeleteElement(DCM_ImageOrientationPatient);
        data.findAndDeleteElement(DCM_SliceLocation);
    }
    for (int k = 1; written && k <= kind.Slices; ++k) {
        char sopUid[100];
        dcmGenerateUniqueIdentifier(sopUid, SITE_INSTANCE_UID_ROOT);
        const std::string position = "-158.135803\\-179.035797\\" + std::to_string(-75.7 - 5.0 * k);
        written = data.putAndInsertString(DCM_SOPInstanceUID, sopUid).good() &&
                  file.getMetaInfo()->putAndInsertString(DCM_MediaStorageSOPInstanceUID, sopUid).good() &&
                  data.putAndInsertString(DCM_InstanceNumber, std::to_string(k).c_str()).good() &&
                  (!kind.Placed || data.putAndInsertString(DCM_ImagePositionPatient, position.c_str()).good()) &&
                  file.saveFile((folder + "/CT" + std::to_string(k) + ".dcm").c_str(), EXS_LittleEndianExplicit)
                      .good();
    }
    if (!written)
        error = "the copies of CT_small cannot be written to " + folder;
    return written;
}

const std::string FolderSettings = "[ViewerSettings]\r\nUseDatabase=0\r\nKVHttpPort=0\r\n";

// The screen once the first tile shows its picture and something in its
// top-left corner (its texts, or the word that they are hidden), and has
// settled; a null picture when that did not come within the bound.
QImage FirstTileRead(const XDisplay& display)
{
    const bool shown = WaitUntil(
        [&] {
            const QImage screen = display.grab();
            return LitPixels(screen, TilePicture) > 2000 && TextLines(screen, TopLeftCorner) > 0;
        },
        WaitSeconds);
    if (!shown)
        return {};
    QImage last = display.grab();
    WaitUntil(
        [&] {
            QImage next = display.grab();
            const bool same = next == last;
            last = std::move(next);
            return same;
        },
        3, 250);
    return last;
}

// Whether the first tile shows the patient's lines at its top left and the
// study's at its foot; the screen kept as `picture`.
::testing::AssertionResult FirstTileShowsPatientAndStudy(const XDisplay& display, const ProgramRun& run,
                                                         const std::string& picture)
{
    const QImage screen = FirstTileRead(display);
    if (screen.isNull())
        return ::testing::AssertionFailure() << "the image shows no text in its top-left corner: "
                                             << SavePicture(display.grab(), picture + "-nothing") << run.logTail();
    const std::string saved = SavePicture(screen, picture);
    const int top = TextLines(screen, TopLeftCorner);
    const int bottom = TextLines(screen, BottomLeftCorner);
    if (top < 3 || bottom < 4)
        return ::testing::AssertionFailure() << top << " of the patient's lines and " << bottom
                                             << " of the study's: " << saved;
    return ::testing::AssertionSuccess();
}

class RealInputTwoToneSeries : public ::testing::TestWithParam<SeriesKind>
{
};

// Each kind of series opened from its folder: the patient's and the study's
// lines in the first tile, or, for the text page, one line that says the
// texts are hidden and nothing at the foot; the same after a click on the
// picture and, in a series of several slices, after a wheel notch.
TEST_P(RealInputTwoToneSeries, ShowsItsPatientUnlessItIsATextPage)
{
    const SeriesKind& kind = GetParam();
    ASSERT_TRUE(DesktopToolsInstalled());
    ASSERT_TRUE(devodirtest::SetupPydicomFile(devodirtest::pydicomFile("CT_small.dcm")));
    devodirtest::TempFolder folder("devodir-realinput-two-tone");
    std::string error;
    ASSERT_TRUE(WriteTwoToneSeries(folder.path(), kind, error)) << error;
    XDisplay display;
    ASSERT_TRUE(display.running()) << "Xvfb (or its window manager) did not start";
    Input input(display);
    ProgramRun run(display, FolderSettings, {"PATH:" + folder.path()});
    const std::string picture = NameInRun(std::string("corner-") + kind.Name);

    const auto expectCornersRead = [&](const QImage& screen, const std::string& when) {
        ASSERT_FALSE(screen.isNull()) << "the first tile shows nothing in its top-left corner " << when << ": "
                                      << SavePicture(display.grab(), picture + "-nothing") << run.logTail();
        SavePicture(screen, picture + "-" + when);
        const int top = TextLines(screen, TopLeftCorner);
        const int bottom = TextLines(screen, BottomLeftCorner);
        if (kind.TextsShown) {
            EXPECT_GE(top, 3) << "the patient's lines are missing " << when;
            EXPECT_GE(bottom, 4) << "the study's lines are missing " << when;
        } else {
            EXPECT_EQ(top, 1) << "the hidden texts are not told in one line " << when;
            EXPECT_EQ(bottom, 0) << "a text page shows the study's lines " << when;
        }
    };

    expectCornersRead(FirstTileRead(display), "opened");
    input.click(TilePicture.center());
    expectCornersRead(FirstTileRead(display), "clicked");
    if (kind.Slices > 1) {
        const QImage before = display.grab();
        input.wheel(1);
        // The next slice shows its own image number at the foot.
        const bool stepped = WaitUntil(
            [&] {
                const QImage now = display.grab();
                return DifferentPixels(before, now, TopLeftCorner) + DifferentPixels(before, now, BottomLeftCorner) > 0;
            },
            WaitSeconds);
        ASSERT_TRUE(stepped) << "the wheel did not step to the next slice: "
                             << SavePicture(display.grab(), picture + "-not-stepped");
        expectCornersRead(FirstTileRead(display), "wheel");
    }
    EXPECT_TRUE(run.logLinesAt("ERROR").empty()) << run.logTail();
}

INSTANTIATE_TEST_SUITE_P(
    Kinds, RealInputTwoToneSeries,
    ::testing::Values(SeriesKind{"OneSlice", 1, true, "ORIGINAL\\PRIMARY\\AXIAL", true},
                      SeriesKind{"SevenSlices", 7, true, "ORIGINAL\\PRIMARY\\AXIAL", true},
                      SeriesKind{"DerivedWithItsPlace", 2, true, "DERIVED\\SECONDARY\\AXIAL", true},
                      SeriesKind{"OriginalWithoutAPlace", 2, false, "ORIGINAL\\PRIMARY\\AXIAL", true},
                      SeriesKind{"TextPage", 1, false, "DERIVED\\SECONDARY\\OTHER", false}),
    [](const ::testing::TestParamInfo<SeriesKind>& info) { return std::string(info.param.Name); });

// The call to the program's call port ("/loadstudy") made by curl until the
// program takes it (200): a program not yet connected to its image server
// answers 503. Whether it was taken within the bound.
bool StudyCallTaken(uint16_t port, const std::string& query)
{
    devodirtest::TempFolder out("devodir-corner-call");
    return WaitUntil(
        [&] {
            const std::string file = out.file("answer");
            devodirtest::SpawnAndWait({"curl", "-s", "-o", "/dev/null", "--max-time", "60", "-w", "%{http_code}",
                                       "http://127.0.0.1:" + std::to_string(port) + "/loadstudy?" + query},
                                      devodirtest::EnvironmentReplacing({}, {}), file);
            return std::atoi(devodirtest::readFile(file).c_str()) == 200;
        },
        WaitSeconds * 2, 500);
}

// The same short series on the image server, opened by a call in database
// mode: the image the server delivers keeps its texts too.
TEST(RealInputTwoToneFromTheServer, AShortTwoValuedSeriesTheServerDeliversShowsItsPatient)
{
    ASSERT_TRUE(DesktopToolsInstalled());
    ASSERT_TRUE(devodirtest::SetupProgram("curl", "curl"));
    ASSERT_TRUE(devodirtest::SetupPydicomFile(devodirtest::pydicomFile("CT_small.dcm")));
    zaztest::ZazTestServer zaz;
    const std::filesystem::path study = zaz.root() / "two-tone";
    std::filesystem::create_directories(study);
    std::string error;
    ASSERT_TRUE(WriteTwoToneSeries(study.string(), SeriesKind{"FromTheServer", 3, true, "ORIGINAL\\PRIMARY\\AXIAL", true},
                                   error))
        << error;
    std::filesystem::copy_file(std::string(DEVODIR_SOURCE_DIR) + "/data/program/RAZUzoruv.ini",
                               zaz.config() / "RAZUzoruv.ini");
    zaz.start();
    XDisplay display;
    ASSERT_TRUE(display.running()) << "Xvfb (or its window manager) did not start";
    const uint16_t port = zaztest::FreeLoopbackPort();
    ProgramRun run(display,
                   "[ViewerSettings]\r\nUseDatabase=1\r\nKVHttpPort=" + std::to_string(port) +
                       "\r\nIODServer=127.0.0.1\r\nIODControlPort=" + std::to_string(zaz.controlPort()) +
                       "\r\nIODDataPort=" + std::to_string(zaz.dataPort()) + "\r\n",
                   std::vector<std::string>{});
    ASSERT_TRUE(StudyCallTaken(port, std::string("ai_id=") + TwoToneAccession + "&pa_id=" + TwoTonePatient))
        << run.logTail();
    ASSERT_TRUE(run.waitForLog("First study image painted ")) << run.logTail();
    EXPECT_TRUE(FirstTileShowsPatientAndStudy(display, run, NameInRun("corner-from-the-server")));
}

// The configuration folder cannot take its copies of the overlay files (a
// folder stands under each name, as a read-only or full home leaves the copy
// unmade, also for root): the program reads the layouts it ships, and the
// image shows its patient and its study.
TEST(RealInputOverlayCopy, AFolderThatCannotTakeTheOverlayCopyStillShowsThePatient)
{
    ASSERT_TRUE(DesktopToolsInstalled());
    ASSERT_TRUE(devodirtest::SetupPydicomFile(devodirtest::pydicomFile("CT_small.dcm")));
    devodirtest::TempFolder folder("devodir-realinput-overlay-copy");
    std::filesystem::copy_file(devodirtest::pydicomFile("CT_small.dcm"), folder.file("CT_small.dcm"));
    XDisplay display;
    ASSERT_TRUE(display.running()) << "Xvfb (or its window manager) did not start";
    ProgramRun run(display, FolderSettings, {"PATH:" + folder.path()}, [](const std::string& work) {
        std::filesystem::create_directories(work + "/IODOverlay.ini/kept");
        std::filesystem::create_directories(work + "/overlay.ini/kept");
    });
    EXPECT_TRUE(FirstTileShowsPatientAndStudy(display, run, NameInRun("corner-without-overlay-copy")));
    EXPECT_NE(run.log().find("IODOverlay.ini is read instead"), std::string::npos) << run.logTail();
}

} // namespace realinput::corner

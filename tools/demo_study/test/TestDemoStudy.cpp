// The demo study as the tool writes it: the same bytes on every run, 121
// files DCMTK reads, exact geometry, the topogram a scout for the imaging
// library, the patient's name through the character set, and a marker in
// every file that tells its series and instance.

#include "DemoStudy.h"

#include "DevodirTestSupport.h"
#include "GlobalMemory.h"
#include "ImagingEntries.h"

#include <dcmtk/config/osconfig.h>
#include <dcmtk/dcmdata/dctk.h>
#include <dcmtk/oflog/oflog.h>

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include <sys/wait.h>

using devodirtest::TempFolder;
using devodirtest::readFile;

namespace {

// The quotes let the folder name contain spaces. The result is the raw status of std::system, not
// the exit code: 0 means the tool succeeded, and an exit code of 2 arrives as 512 on Linux.
int runTool(const std::string& folder)
{
    const std::string command = std::string(MAKE_DEMO_STUDY) + " '" + folder + "'";
    return std::system(command.c_str());
}

// The study written once by the tool for every test of the file.
class DemoStudyFiles : public ::testing::Test
{
public:
    // Runs once before the first test of the suite. The tests only read the study, so they can
    // share it and run in any order.
    static void SetUpTestSuite()
    {
        OFLog::configure(OFLogger::ERROR_LOG_LEVEL);
        folder_ = std::make_unique<TempFolder>("demo-study");
        ASSERT_EQ(runTool(folder_->path() + "/study"), 0);
    }
    static void TearDownTestSuite() { folder_.reset(); }

    static std::string study() { return folder_->path() + "/study"; }
    static std::string file(int32_t n) { return study() + "/" + ctstudy::DemoFileName(n); }

    // Every file's dataset, loaded once.
    static DcmDataset& dataset(int32_t n)
    {
        // The map lives until the process ends, so a returned reference stays valid while other
        // files are loaded. Tests share these datasets and must not change them.
        static std::map<int32_t, std::unique_ptr<DcmFileFormat>> files;
        std::unique_ptr<DcmFileFormat>& loaded = files[n];
        if (!loaded) {
            loaded = std::make_unique<DcmFileFormat>();
            // A file that fails to load is reported here once; the caller still gets a dataset,
            // and later calls for the same file do not try again.
            EXPECT_TRUE(loaded->loadFile(file(n).c_str()).good()) << file(n);
        }
        return *loaded->getDataset();
    }

    // Reads the first `count` values of a multi-valued element. A missing value fails the
    // expectation and stays 0, so the test goes on with a full-sized vector.
    static std::vector<double> decimals(DcmDataset& d, const DcmTagKey& tag, size_t count)
    {
        std::vector<double> values(count);
        for (size_t i = 0; i < count; ++i)
            EXPECT_TRUE(d.findAndGetFloat64(tag, values[i], static_cast<unsigned long>(i)).good()) << tag;
        return values;
    }

    // Goes through the text form so that binary elements such as Rows and text elements such as
    // Series Number are read alike. An absent element gives -1.
    static long integer(DcmDataset& d, const DcmTagKey& tag)
    {
        Sint32 value = -1;
        OFString text;
        if (d.findAndGetOFString(tag, text).good())
            value = std::atoi(text.c_str());
        return value;
    }

    // Returns all values joined by backslashes, as in "x\y\z" for a position, and an empty string
    // when the element is absent.
    static std::string text(DcmDataset& d, const DcmTagKey& tag)
    {
        OFString value;
        d.findAndGetOFStringArray(tag, value);
        return value.c_str();
    }

private:
    static std::unique_ptr<TempFolder> folder_;
};

std::unique_ptr<TempFolder> DemoStudyFiles::folder_;

// The three corners of an image that span it (first pixel, end of the first
// row, end of the first column), in mm.
struct Plane
{
    // `origin` is a point in mm, while `row` and `column` are the unit directions from the file;
    // corners() scales them by the image's extent.
    std::array<double, 3> origin, row, column;

    // The cross product of row and column. For a coronal image with row (1, 0, 0) and column (0,
    // 0, -1) it is (0, 1, 0), towards the patient's back.
    std::array<double, 3> normal() const
    {
        return {row[1] * column[2] - row[2] * column[1], row[2] * column[0] - row[0] * column[2],
                row[0] * column[1] - row[1] * column[0]};
    }
    std::array<std::array<double, 3>, 4> corners(double extent) const
    {
        std::array<std::array<double, 3>, 4> c{};
        for (int i = 0; i < 3; ++i) {
            c[0][i] = origin[i];
            c[1][i] = origin[i] + row[i] * extent;
            c[2][i] = origin[i] + column[i] * extent;
            c[3][i] = origin[i] + (row[i] + column[i]) * extent;
        }
        return c;
    }
    // Signed distance in mm: positive on the side the normal points to, negative on the other, 0
    // in the plane. It is in mm because the normal of two perpendicular unit vectors has length 1.
    double distance(const std::array<double, 3>& p) const
    {
        const std::array<double, 3> n = normal();
        return (p[0] - origin[0]) * n[0] + (p[1] - origin[1]) * n[1] + (p[2] - origin[2]) * n[2];
    }
    // Whether the other image's rectangle reaches from one side of this
    // plane to the other.
    bool crossedBy(const Plane& other, double extent) const
    {
        // Both comparisons are strict, so a rectangle that lies in the plane or merely touches it
        // does not cross it.
        bool below = false, above = false;
        for (const auto& corner : other.corners(extent)) {
            below = below || distance(corner) < 0;
            above = above || distance(corner) > 0;
        }
        return below && above;
    }
};

// The orientation element holds the row direction in its first three values and the column
// direction in its last three.
Plane planeOf(DcmDataset& d)
{
    const std::vector<double> p = DemoStudyFiles::decimals(d, DCM_ImagePositionPatient, 3);
    const std::vector<double> o = DemoStudyFiles::decimals(d, DCM_ImageOrientationPatient, 6);
    return Plane{{p[0], p[1], p[2]}, {o[0], o[1], o[2]}, {o[3], o[4], o[5]}};
}

TEST(DemoStudyTool, TwoRunsWriteTheSameBytes)
{
    TempFolder folder("demo-study-twice");
    ASSERT_EQ(runTool(folder.path() + "/a"), 0);
    ASSERT_EQ(runTool(folder.path() + "/b"), 0);
    std::set<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(folder.path() + "/a"))
        names.insert(entry.path().filename().string());
    std::set<std::string> other;
    for (const auto& entry : std::filesystem::directory_iterator(folder.path() + "/b"))
        other.insert(entry.path().filename().string());
    ASSERT_EQ(names.size(), 121u);
    // Stops the test when the names differ, so the loop below finds each name in both folders.
    ASSERT_EQ(names, other);
    // The numbers are padded to four digits, so the set's alphabetical order is also the numerical
    // one and its ends are the first and last file.
    EXPECT_EQ(*names.begin(), "IM0001");
    EXPECT_EQ(*names.rbegin(), "IM0121");
    for (const std::string& name : names)
        EXPECT_TRUE(readFile(folder.path() + "/a/" + name) == readFile(folder.path() + "/b/" + name)) << name;
}

// The parent of the requested folder is a regular file, so the folder cannot be created. The
// second call passes no argument at all, which the tool answers with its usage and a non-zero
// status.
TEST(DemoStudyTool, AFolderThatCannotBeMadeIsAnErrorNotACrash)
{
    TempFolder folder("demo-study-blocked");
    devodirtest::writeFile(folder.path() + "/file", "x");
    EXPECT_NE(runTool(folder.path() + "/file/study"), 0);
    EXPECT_NE(std::system((std::string(MAKE_DEMO_STUDY) + " 2>/dev/null").c_str()), 0);
}

// Neither the tool nor the script takes a switch for the folder to write:
// "--help" prints how it is called, any other switch is refused, and no
// folder named after the switch is left in the working folder.
TEST(DemoStudyTool, ASwitchIsNeverTakenForTheFolder)
{
    struct Case {
        std::string program;
        std::string argument;
        int status;
    };
    const std::vector<Case> cases = {
        {MAKE_DEMO_STUDY, "--help", 0}, {MAKE_DEMO_STUDY, "-h", 0}, {MAKE_DEMO_STUDY, "--out", 2},
        {DEMO_STUDY_SCRIPT, "--help", 0}, {DEMO_STUDY_SCRIPT, "-h", 0}, {DEMO_STUDY_SCRIPT, "--out", 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.program + " " + c.argument);
        TempFolder folder("demo-study-switch");
        // The command runs inside a fresh folder, so anything created under the switch's name
        // would turn up there and be caught below.
        const std::string command = "cd '" + folder.path() + "' && '" + c.program + "' " + c.argument +
                                    " >out.txt 2>err.txt";
        const int status = std::system(command.c_str());
        // WEXITSTATUS has a meaning only for a process that ended normally, so this is settled
        // first.
        ASSERT_TRUE(WIFEXITED(status));
        EXPECT_EQ(WEXITSTATUS(status), c.status);
        // Requested help belongs on standard output, while the usage after a refused call goes to
        // standard error.
        const std::string told = readFile(folder.path() + (c.status == 0 ? "/out.txt" : "/err.txt"));
        EXPECT_NE(told.find("usage:"), std::string::npos) << told;
        EXPECT_FALSE(std::filesystem::exists(folder.path() + "/" + c.argument));
        EXPECT_FALSE(std::filesystem::exists(folder.path() + "/" + c.argument + ".tmp"));
    }
}

// Checks the elements common to all files, and collects the UIDs on the way to check afterwards
// that instances differ and that each series keeps one UID.
TEST_F(DemoStudyFiles, DcmtkReadsEveryFileAsACtImageOfTheOneStudy)
{
    std::set<std::string> sops;
    std::map<long, std::set<std::string>> seriesUids;
    for (int32_t n = 1; n <= ctstudy::DemoFileCount; ++n) {
        // Loaded apart from the shared dataset because the transfer syntax stands in the file's
        // meta header, which dataset() does not return.
        DcmFileFormat format;
        ASSERT_TRUE(format.loadFile(file(n).c_str()).good()) << n;
        OFString transfer;
        format.getMetaInfo()->findAndGetOFString(DCM_TransferSyntaxUID, transfer);
        EXPECT_EQ(transfer, UID_LittleEndianExplicitTransferSyntax);
        DcmDataset& d = dataset(n);
        EXPECT_EQ(text(d, DCM_SOPClassUID), UID_CTImageStorage);
        EXPECT_EQ(text(d, DCM_SpecificCharacterSet), "ISO_IR 100");
        EXPECT_EQ(text(d, DCM_Modality), "CT");
        EXPECT_EQ(text(d, DCM_PatientID), "DEMO-0001");
        EXPECT_EQ(text(d, DCM_PatientSex), "O");
        EXPECT_FALSE(text(d, DCM_PatientBirthDate).empty());
        EXPECT_FALSE(text(d, DCM_StudyDate).empty());
        EXPECT_FALSE(text(d, DCM_StudyTime).empty());
        EXPECT_FALSE(text(d, DCM_AccessionNumber).empty());
        EXPECT_FALSE(text(d, DCM_ManufacturerModelName).empty());
        EXPECT_EQ(text(d, DCM_StudyDescription), "CT Thorax Abdomen");
        EXPECT_EQ(text(d, DCM_StudyInstanceUID), text(dataset(1), DCM_StudyInstanceUID));
        EXPECT_EQ(text(d, DCM_FrameOfReferenceUID), text(dataset(1), DCM_FrameOfReferenceUID));
        // rfind with position 0 can match only at the start, so this tests the prefix. 2.25 is the
        // root for UIDs made from a UUID.
        EXPECT_EQ(text(d, DCM_StudyInstanceUID).rfind("2.25.", 0), 0u);
        EXPECT_EQ(integer(d, DCM_Rows), 512);
        EXPECT_EQ(integer(d, DCM_Columns), 512);
        EXPECT_EQ(integer(d, DCM_BitsAllocated), 16);
        EXPECT_EQ(integer(d, DCM_BitsStored), 12);
        EXPECT_EQ(integer(d, DCM_HighBit), 11);
        EXPECT_EQ(integer(d, DCM_PixelRepresentation), 0);
        EXPECT_EQ(text(d, DCM_RescaleSlope), "1");
        EXPECT_EQ(text(d, DCM_RescaleIntercept), "-1024");
        const long series = integer(d, DCM_SeriesNumber);
        ASSERT_GE(series, 1);
        ASSERT_LE(series, 4);
        const std::string seriesUid = text(d, DCM_SeriesInstanceUID);
        // Two characters are enough for the dot and the number because series run from 1 to 4:
        // series 3 ends in ".3".
        EXPECT_EQ(seriesUid.substr(seriesUid.size() - 2), "." + std::to_string(series));
        seriesUids[series].insert(seriesUid);
        // insert reports false for a value already in the set, so a repeated instance UID fails at
        // the file that repeats it.
        EXPECT_TRUE(sops.insert(text(d, DCM_SOPInstanceUID)).second) << n;
    }
    ASSERT_EQ(seriesUids.size(), 4u);
    for (const auto& [series, uids] : seriesUids)
        EXPECT_EQ(uids.size(), 1u) << series;
    // File 1 is the topogram, and files 2 and 42 (1 + 40 + 1) open the two axial series. These
    // show the same positions with different windows: 40/400 spans about -160 to 240 HU for soft
    // tissue, -600/1500 about -1350 to 150 HU for the lungs.
    EXPECT_EQ(text(dataset(1), DCM_SeriesDescription), "Topogramm");
    EXPECT_EQ(text(dataset(2), DCM_WindowCenter), "40");
    EXPECT_EQ(text(dataset(2), DCM_WindowWidth), "400");
    EXPECT_EQ(text(dataset(42), DCM_WindowCenter), "-600");
    EXPECT_EQ(text(dataset(42), DCM_WindowWidth), "1500");
}

TEST_F(DemoStudyFiles, SlicesLieFiveMillimetresApartInInstanceOrder)
{
    struct Case
    {
        long series;
        int32_t firstFile;
        int axis;          // the coordinate that changes from slice to slice
        double first;
        double step;
        std::array<double, 6> orientation;
    };
    // The axial series run downwards from z = 10 to 10 - 39 x 5 = -185, the coronal one backwards
    // from y = -80 to -80 + 39 x 5 = 115.
    const Case cases[] = {
        {2, 2, 2, ctstudy::DemoTopZ, -5, {1, 0, 0, 0, 1, 0}},
        {3, 42, 2, ctstudy::DemoTopZ, -5, {1, 0, 0, 0, 1, 0}},
        {4, 82, 1, ctstudy::DemoFrontY, 5, {1, 0, 0, 0, 0, -1}},
    };
    for (const Case& c : cases) {
        // The two coordinates that must not change along a series are compared with those of its
        // first slice; only the moving one is worked out from the table.
        const std::vector<double> firstPosition = decimals(dataset(c.firstFile), DCM_ImagePositionPatient, 3);
        for (int32_t k = 0; k < ctstudy::DemoSlicesPerSeries; ++k) {
            DcmDataset& d = dataset(c.firstFile + k);
            SCOPED_TRACE("series " + std::to_string(c.series) + " slice " + std::to_string(k));
            EXPECT_EQ(integer(d, DCM_SeriesNumber), c.series);
            EXPECT_EQ(integer(d, DCM_InstanceNumber), k + 1);
            const std::vector<double> position = decimals(d, DCM_ImagePositionPatient, 3);
            for (int axis = 0; axis < 3; ++axis)
                EXPECT_DOUBLE_EQ(position[static_cast<size_t>(axis)],
                                 axis == c.axis ? c.first + c.step * k : firstPosition[static_cast<size_t>(axis)]);
            const std::vector<double> orientation = decimals(d, DCM_ImageOrientationPatient, 6);
            for (size_t i = 0; i < 6; ++i)
                EXPECT_DOUBLE_EQ(orientation[i], c.orientation[i]);
            EXPECT_DOUBLE_EQ(decimals(d, DCM_SliceLocation, 1)[0], c.first + c.step * k);
            EXPECT_DOUBLE_EQ(decimals(d, DCM_SliceThickness, 1)[0], 5);
            EXPECT_DOUBLE_EQ(decimals(d, DCM_SpacingBetweenSlices, 1)[0], 5);
            const std::vector<double> spacing = decimals(d, DCM_PixelSpacing, 2);
            EXPECT_DOUBLE_EQ(spacing[0], ctstudy::DemoPixelSpacing);
            EXPECT_DOUBLE_EQ(spacing[1], ctstudy::DemoPixelSpacing);
        }
    }
    // Series 2 and 3 cover the same positions; the field is centred on the patient.
    EXPECT_EQ(text(dataset(2), DCM_ImagePositionPatient), text(dataset(42), DCM_ImagePositionPatient));
    // Files 41 and 81 are the last slices of the two axial series; with the first slices equal and
    // the steps checked above, the whole ranges agree.
    EXPECT_EQ(text(dataset(41), DCM_ImagePositionPatient), text(dataset(81), DCM_ImagePositionPatient));
    // The position names the centre of the first pixel, not its edge: 512 x 0.78125 = 400 mm puts
    // the edge at -200, and half a pixel further in is -199.609375.
    EXPECT_DOUBLE_EQ(decimals(dataset(2), DCM_ImagePositionPatient, 1)[0], -200 + ctstudy::DemoPixelSpacing / 2);
}

TEST_F(DemoStudyFiles, TheTopogramCrossesEveryAxialSlice)
{
    // The edge length of every image in mm, 512 x 0.78125 = 400.
    const double extent = ctstudy::DemoImageSize * ctstudy::DemoPixelSpacing;
    const Plane topogram = planeOf(dataset(1));
    EXPECT_EQ(integer(dataset(1), DCM_SeriesNumber), 1);
    // Files 2 to 81 are both axial series. The crossing is tested both ways, since one rectangle
    // can pass through the other's infinite plane while missing its actual area.
    for (int32_t n = 2; n <= 81; ++n) {
        const Plane axial = planeOf(dataset(n));
        EXPECT_TRUE(axial.crossedBy(topogram, extent)) << n;
        EXPECT_TRUE(topogram.crossedBy(axial, extent)) << n;
    }
    // The coronal slices are parallel to it: no line.
    EXPECT_FALSE(topogram.crossedBy(planeOf(dataset(82)), extent));
}

// Hands each file's bytes to the library through a global memory handle and expects exactly 1 for
// file 1 and 0 for the other 120.
TEST_F(DemoStudyFiles, TheImagingLibraryTakesOnlyTheTopogramForAScout)
{
    std::string error;
    void* module = LoadRuntimeLibrary(ZIRIVAV_LIBRARY, &error);
    ASSERT_NE(module, nullptr) << error;
    TImagingEntries entries;
    ResolveImagingEntries(entries, module, nullptr);
    ASSERT_NE(entries.P_IsScout, nullptr);
    for (int32_t n = 1; n <= ctstudy::DemoFileCount; ++n) {
        const std::string bytes = readFile(file(n));
        // Movable memory is known by a handle, not an address: GlobalLock yields the pointer for
        // the copy, and the block is unlocked again before the handle is passed on.
        HGLOBAL object = GlobalAlloc(GMEM_MOVEABLE, bytes.size());
        ASSERT_NE(object, nullptr);
        std::memcpy(GlobalLock(object), bytes.data(), bytes.size());
        GlobalUnlock(object);
        EXPECT_EQ(entries.P_IsScout(object), n == 1 ? 1 : 0) << n;
        // The test still owns the block after the call and frees it in each round.
        GlobalFree(object);
    }
}

TEST_F(DemoStudyFiles, ThePatientsNameReadsThroughTheCharacterSet)
{
    // Uses its own copy because convertToUTF8 changes the dataset in place; on the shared one,
    // tests that run later would no longer find ISO_IR 100.
    DcmFileFormat format;
    ASSERT_TRUE(format.loadFile(file(7).c_str()).good());
    OFString raw;
    format.getDataset()->findAndGetOFString(DCM_PatientName, raw);
    // The literal is split because B is a hexadecimal digit and would otherwise be read as part of
    // the escape. Byte DC is U+00DC in Latin-1, which UTF-8 writes as the two bytes C3 9C.
    EXPECT_EQ(std::string(raw.c_str()), "PHANTOM^\xDC" "BUNG");
    ASSERT_TRUE(format.convertToUTF8().good());
    OFString name;
    format.getDataset()->findAndGetOFString(DCM_PatientName, name);
    EXPECT_EQ(std::string(name.c_str()), "PHANTOM^\xC3\x9C" "BUNG");
}

// Compares two independent sources in each file, the marker drawn in the pixels and the numbers in
// the header.
TEST_F(DemoStudyFiles, EveryFilesMarkerTellsItsSeriesAndInstance)
{
    for (int32_t n = 1; n <= ctstudy::DemoFileCount; ++n) {
        DcmDataset& d = dataset(n);
        const Uint16* pixels = nullptr;
        unsigned long count = 0;
        // `pixels` points into the dataset's own memory, so it is not freed here and is valid as
        // long as the shared dataset is.
        ASSERT_TRUE(d.findAndGetUint16Array(DCM_PixelData, pixels, &count).good()) << n;
        ASSERT_EQ(count, 512u * 512u);
        const std::optional<ctstudy::StudyMarker> marker = ctstudy::DecodeStudyMarker(pixels, 512);
        ASSERT_TRUE(marker.has_value()) << n;
        EXPECT_EQ(marker->Series, integer(d, DCM_SeriesNumber)) << n;
        EXPECT_EQ(marker->Instance, integer(d, DCM_InstanceNumber)) << n;
        // Ones and zeros are the extremes of the scale, so every window shows
        // them as its lightest and darkest grey.
        EXPECT_EQ(pixels[40 * 512 + 150], 4095) << n;   // the start cell
        // Column 144 + 16 x 13 = 352 is the first column of the fourteenth cell. With the
        // intercept of -1024, a stored 4095 is +3071 HU.
        EXPECT_EQ(pixels[32 * 512 + 144 + 16 * 13], 4095) << n;   // the stop cell
    }
}

TEST(DemoStudyMarker, DecodesWhatItDrawsAndRefusesAPictureWithoutOne)
{
    // The cases cover the edges of the bit fields: all ones (15 in 4 bits, 255 in 8), all zeros,
    // where only the start and stop cells are bright, and alternating bits (0101 and 10101010).
    // {4, 40} is the study's last image.
    const ctstudy::StudyMarker cases[] = {{1, 1}, {4, 40}, {15, 255}, {0, 0}, {5, 170}};
    for (const ctstudy::StudyMarker& marker : cases) {
        std::vector<uint16_t> pixels(512 * 512, 1024);
        ctstudy::DrawStudyMarker(pixels, 512, marker);
        EXPECT_EQ(ctstudy::DecodeStudyMarker(pixels.data(), 512), marker);
    }
    // A uniform picture has no bright start cell, so nothing may be decoded, not even as {0, 0}.
    // The second width, 100, is narrower than the marker's right edge at column 367.
    const std::vector<uint16_t> plain(512 * 512, 1024);
    EXPECT_FALSE(ctstudy::DecodeStudyMarker(plain.data(), 512).has_value());
    EXPECT_FALSE(ctstudy::DecodeStudyMarker(plain.data(), 100).has_value());
}

// Samples one point per tissue. A smaller y is nearer the front and a positive x is on the
// patient's left. The two nodule points differ only in z, so they show that the nodule ends
// between -40 and -50 and lung follows.
TEST(DemoStudyPhantom, ThePlanesShowTheBodyItsLungsSpineAortaAndNodule)
{
    EXPECT_EQ(ctstudy::PhantomHounsfield(0, -150, -50), -1000);   // in front of the body
    EXPECT_EQ(ctstudy::PhantomHounsfield(0, -100, -50), 40);      // soft tissue
    EXPECT_EQ(ctstudy::PhantomHounsfield(-80, -5, -70), -850);    // right lung
    EXPECT_EQ(ctstudy::PhantomHounsfield(80, -5, -70), -850);     // left lung
    EXPECT_EQ(ctstudy::PhantomHounsfield(18, 35, -100), 180);     // aorta
    EXPECT_EQ(ctstudy::PhantomHounsfield(-80, -20, -40), 30);     // nodule
    EXPECT_EQ(ctstudy::PhantomHounsfield(-80, -20, -50), -850);   // beyond the nodule
    EXPECT_EQ(ctstudy::PhantomHounsfield(0, 62, -50), 300);       // a vertebral body (level 14 of 32)
    EXPECT_EQ(ctstudy::PhantomHounsfield(0, 62, -62), 80);        // a disc (level 2)
}

// A DICOM decimal string holds at most 16 characters. Values that fit must come out exactly,
// negative zero loses its sign, and an endless fraction or a tiny value with sign and exponent
// must still stay within the limit.
TEST(DemoStudyWriter, DecimalStringsFitADecimalStringElement)
{
    EXPECT_EQ(ctstudy::DecimalString(0), "0");
    EXPECT_EQ(ctstudy::DecimalString(-0.0), "0");
    EXPECT_EQ(ctstudy::DecimalString(-199.609375), "-199.609375");
    EXPECT_EQ(ctstudy::DecimalString(0.78125), "0.78125");
    EXPECT_LE(ctstudy::DecimalString(1.0 / 3).size(), 16u);
    EXPECT_LE(ctstudy::DecimalString(-1e-300).size(), 16u);
}

TEST(DemoStudyWriter, APixelCountThatIsNotRowsTimesColumnsIsRefused)
{
    TempFolder folder("demo-study-writer");
    // Starts from a valid small slice and drops one pixel, so the count is the only thing wrong
    // with it.
    ctstudy::CtSlice slice = ctstudy::TestCtSlice(1, 4, 4, "2.25.1.1", "2.25.1");
    slice.Pixels.pop_back();
    std::string error;
    EXPECT_FALSE(ctstudy::WriteCtSliceFile(folder.path() + "/x", slice, error));
    EXPECT_FALSE(error.empty());
    // The refusal must leave nothing behind under the requested name.
    EXPECT_FALSE(std::filesystem::exists(folder.path() + "/x"));
}

} // namespace

// A damaged file opened from the command line with the real program: a file
// of a few kilobytes declaring two thousand million frames is loaded as the
// frames its pixel data holds, the log stays short, and SIGTERM ends the
// program. A file of zeros beside two images is refused at once. A JPEG-LS
// ultrasound image whose meta group length is wrong and whose data set
// breaks off inside an item is told as a damaged file.

#include "TestProgramRun.h"

#include "CtSliceWriter.h"

#include <dcmtk/dcmdata/dcdeftag.h>
#include <dcmtk/dcmdata/dcdict.h>
#include <dcmtk/dcmdata/dcitem.h>
#include <dcmtk/dcmdata/dcsequen.h>
#include <dcmtk/dcmdata/dcfilefo.h>
#include <dcmtk/dcmdata/dcuid.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <csignal>
#include <iostream>
#include <string>
#include <vector>

using namespace programtest;

namespace {

constexpr Uint16 Side = 64;
// Far more than a start and an import of one file log.
constexpr size_t LogBound = size_t{4} << 20;

// One 64 x 64 frame of 8-bit pixels under a Number of Frames of 2,000,000,000.
void WriteFrameCountBomb(const std::string& path)
{
    DcmFileFormat file;
    DcmDataset& ds = *file.getDataset();
    ds.putAndInsertString(DCM_SOPClassUID, UID_SecondaryCaptureImageStorage);
    ds.putAndInsertString(DCM_SOPInstanceUID, "2.25.145003.1.1");
    ds.putAndInsertString(DCM_StudyInstanceUID, "2.25.145003");
    ds.putAndInsertString(DCM_SeriesInstanceUID, "2.25.145003.1");
    ds.putAndInsertString(DCM_PatientName, "FRAMES^MANY");
    ds.putAndInsertString(DCM_PatientID, "F145");
    ds.putAndInsertString(DCM_Modality, "OT");
    ds.putAndInsertString(DCM_SeriesNumber, "1");
    ds.putAndInsertString(DCM_InstanceNumber, "1");
    ds.putAndInsertString(DCM_NumberOfFrames, "2000000000");
    ds.putAndInsertUint16(DCM_SamplesPerPixel, 1);
    ds.putAndInsertString(DCM_PhotometricInterpretation, "MONOCHROME2");
    ds.putAndInsertUint16(DCM_Rows, Side);
    ds.putAndInsertUint16(DCM_Columns, Side);
    ds.putAndInsertUint16(DCM_BitsAllocated, 8);
    ds.putAndInsertUint16(DCM_BitsStored, 8);
    ds.putAndInsertUint16(DCM_HighBit, 7);
    ds.putAndInsertUint16(DCM_PixelRepresentation, 0);
    std::vector<Uint8> pixels(size_t(Side) * Side);
    for (size_t i = 0; i < pixels.size(); ++i)
        pixels[i] = static_cast<Uint8>(i * 7);
    ds.putAndInsertUint8Array(DCM_PixelData, pixels.data(), static_cast<unsigned long>(pixels.size()));
    ASSERT_TRUE(file.saveFile(path.c_str(), EXS_LittleEndianExplicit).good());
}

size_t Count(const std::string& text, const std::string& what)
{
    size_t n = 0;
    for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1))
        ++n;
    return n;
}

TEST(HostileFileProcess, AFrameCountThePixelsCannotHoldLeavesAShortLogAndSigtermEndsTheProgram)
{
    TempFolder folder("frame-count-bomb");
    WriteFrameCountBomb(folder.file("IM1"));
    ASSERT_LT(std::filesystem::file_size(folder.file("IM1")), 9000u);

    ProgramRun run;
    run.useOneFullHdScreen();
    run.start(DEVODIR_PROGRAM, {QString::fromStdString("PATH:" + folder.path())});
    // The import opens the file's series, and the viewer loads its frames;
    // a loop over every declared frame would fill the log first.
    ASSERT_TRUE(run.waitForLogWhere(
        [](const std::string& log) {
            return log.find("Start-up phase import opening the series") != std::string::npos ||
                   log.size() > LogBound;
        },
        120))
        << run.log().substr(0, 4000) << run.standardError();
    ASSERT_FALSE(run.finished()) << run.log().substr(0, 4000);

    const auto sent = std::chrono::steady_clock::now();
    ::kill(run.pid(), SIGTERM);
    EXPECT_EQ(run.waitForExit(), 157) << "SIGTERM did not end the program";
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - sent).count();
    // The time is told, not judged: the machine may be busy.
    std::cout << "ended " << seconds << " s after SIGTERM\n";
    RecordProperty("seconds_to_end", std::to_string(seconds));

    const std::string log = run.log();
    EXPECT_LT(log.size(), LogBound) << "the log grew with the declared frames";
    EXPECT_LT(Count(log, "ERROR"), 100u) << log.substr(0, 4000);
}

// What lies beside two images in a folder opened with "PATH:".
struct BesideCase
{
    const char* label;
    // The bytes before the zeros (none: zeros from the first byte).
    std::string head;
};

std::ostream& operator<<(std::ostream& out, const BesideCase& c) { return out << c.label; }

class ZerosBesideImages : public ::testing::TestWithParam<BesideCase>
{
};

// A file of 16 MB of zeros (a copy that never got its data, a sparse file)
// beside two images: the import is done within seconds, the log holds a
// handful of lines about it, and the program takes SIGTERM at once.
TEST_P(ZerosBesideImages, TheImportEndsAtOnceWithAShortLog)
{
    const BesideCase& c = GetParam();
    TempFolder folder("zeros-beside-images");
    for (int k = 1; k <= 2; ++k) {
        ctstudy::CtSlice slice = ctstudy::TestCtSlice(k, 32, 32, "2.25.162.2.1", "2.25.162.2");
        slice.PatientName = "NULLEN^TEST";
        slice.PatientId = "Z162";
        std::string error;
        ASSERT_TRUE(ctstudy::WriteCtSliceFile(folder.file("IM" + std::to_string(k)), slice, error)) << error;
    }
    constexpr size_t ZeroBytes = size_t{16} << 20;
    std::string zeros = c.head;
    zeros.resize(ZeroBytes, '\0');
    writeFile(folder.file("NULLEN"), zeros);

    ProgramRun run;
    run.useOneFullHdScreen();
    run.start(DEVODIR_PROGRAM, {QString::fromStdString("PATH:" + folder.path())});
    // The bound is for a machine busy with other work; the import takes
    // well under a second here.
    constexpr int ImportBoundSeconds = 60;
    ASSERT_TRUE(run.waitForLogWhere(
        [](const std::string& log) {
            return log.find("Start-up phase import pictures and index made") != std::string::npos ||
                   log.size() > LogBound;
        },
        ImportBoundSeconds))
        << "waited for the import's end\n" << run.log().substr(0, 4000) << run.standardError();
    ASSERT_FALSE(run.finished()) << run.log().substr(0, 4000);
    const std::string log = run.log();
    EXPECT_LT(log.size(), LogBound) << "the log grew with the zeros";
    EXPECT_LE(Count(log, folder.file("NULLEN")), 3u) << log.substr(0, 8000);
    EXPECT_LE(Count(log, "found twice"), 1u) << log.substr(0, 8000);
    // Both images were imported.
    const std::string index = readFile(folder.file("content.inv"));
    EXPECT_EQ(index.substr(0, 3), "2\r\n") << index;

    ::kill(run.pid(), SIGTERM);
    EXPECT_EQ(run.waitForExit(), 157) << "SIGTERM did not end the program";
}

INSTANTIATE_TEST_SUITE_P(
    Files, ZerosBesideImages,
    ::testing::Values(BesideCase{"Zeros", ""},
                      // A preamble and "DICM", then nothing but zeros: the
                      // toolkit walks it, and its warnings are told once.
                      BesideCase{"ZerosAfterThePreamble", std::string(128, '\0') + "DICM"}),
    [](const ::testing::TestParamInfo<BesideCase>& info) { return std::string(info.param.label); });

// The bytes of a JPEG-LS ultrasound image (pydicom's JPEG-LS MR, made an
// ultrasound object with its region sequence) with two faults: the meta
// group length is six bytes too large, and the region item breaks off after
// its first element, where the sequence's delimiter follows at once.
std::string DamagedUltrasound()
{
    DcmFileFormat file;
    const std::string source = devodirtest::pydicomFile("MR_small_jpeg_ls_lossless.dcm").string();
    EXPECT_TRUE(file.loadFile(source.c_str()).good()) << source;
    DcmDataset& ds = *file.getDataset();
    ds.putAndInsertString(DCM_Modality, "US");
    ds.putAndInsertString(DCM_SOPClassUID, UID_UltrasoundImageStorage);
    file.getMetaInfo()->putAndInsertString(DCM_MediaStorageSOPClassUID, UID_UltrasoundImageStorage);
    DcmItem* region = nullptr;
    EXPECT_TRUE(ds.findOrCreateSequenceItem(DCM_SequenceOfUltrasoundRegions, region, 0).good());
    region->putAndInsertUint16(DCM_RegionSpatialFormat, 1);
    region->putAndInsertUint16(DCM_RegionDataType, 1);
    region->putAndInsertUint32(DCM_RegionFlags, 0);
    region->putAndInsertUint32(DCM_RegionLocationMinX0, 0);
    region->putAndInsertUint32(DCM_RegionLocationMaxX1, 63);
    devodirtest::TempFolder folder("damaged-us");
    const std::string whole = folder.file("whole.dcm");
    EXPECT_TRUE(file.saveFile(whole.c_str(), EXS_Unknown, EET_UndefinedLength).good());
    std::string bytes = readFile(whole);
    // The meta group length's value: (0002,0000) "UL", 4, value.
    const size_t groupLength = 132 + 8;
    EXPECT_EQ(bytes.compare(132, 6, std::string("\x02\x00\x00\x00UL", 6)), 0);
    uint32_t length = 0;
    std::memcpy(&length, bytes.data() + groupLength, 4);
    length += 6;
    std::memcpy(bytes.data() + groupLength, &length, 4);
    // The sequence, undefined in length, and its item's first element
    // (RegionSpatialFormat: a tag, "US", 2, a value of 2 bytes).
    const std::string sequence("\x18\x00\x11\x60SQ\x00\x00\xff\xff\xff\xff\xfe\xff\x00\xe0\xff\xff\xff\xff", 20);
    const size_t at = bytes.find(sequence);
    EXPECT_NE(at, std::string::npos);
    const size_t itemFirstEnd = at + sequence.size() + 10;
    const std::string itemEnd("\xfe\xff\x0d\xe0\x00\x00\x00\x00", 8);
    const size_t delimiter = bytes.find(itemEnd, itemFirstEnd);
    EXPECT_NE(delimiter, std::string::npos);
    bytes.erase(itemFirstEnd, delimiter + itemEnd.size() - itemFirstEnd);
    return bytes;
}

TEST(HostileFileProcess, AnUltrasoundImageBrokenOffInsideAnItemIsToldAsDamaged)
{
    ASSERT_TRUE(devodirtest::SetupPydicomFile(devodirtest::pydicomFile("MR_small_jpeg_ls_lossless.dcm")));
    const std::string bytes = DamagedUltrasound();
    ASSERT_FALSE(testing::Test::HasFailure());
    TempFolder folder("damaged-us-folder");
    writeFile(folder.file("US1"), bytes);
    // DCMTK's own reading finds both faults.
    if (devodirtest::SetupProgram("dcmdump", "dcmtk")) {
        const std::string dump = folder.file("dump.txt");
        std::system(("dcmdump '" + folder.file("US1") + "' > '" + dump + "' 2>&1").c_str());
        const std::string text = readFile(dump);
        EXPECT_NE(text.find("Group Length of Meta Information Header has incorrect value"), std::string::npos) << text;
        EXPECT_NE(text.find("Parse error in sequence item"), std::string::npos) << text;
        std::filesystem::remove(dump);
    }
    ProgramRun run;
    run.start(DEVODIR_PROGRAM, {QString::fromStdString("PATH:" + folder.path())});
    std::string told;
    ASSERT_TRUE(pumpUntil([&] {
        told += run.standardError();
        return told.find("MessageBox [Devodir - Import]") != std::string::npos || run.finished();
    }, 120)) << run.log();
    ASSERT_TRUE(pumpUntil([&] {
        told += run.standardError();
        return told.find("beschädigt") != std::string::npos || told.find("kein Bild.") != std::string::npos ||
               run.finished();
    }, 60)) << told;
    EXPECT_NE(told.find("1 von 1 Dateien aus " + folder.path() + " wurde nicht importiert:\nUS1 (Die Bilddatei ist "
                        "beschädigt)"),
              std::string::npos)
        << told;
    EXPECT_EQ(told.find("enthält kein Bild"), std::string::npos) << told;
    EXPECT_FALSE(run.finished());
    ::kill(run.pid(), SIGTERM);
    EXPECT_EQ(run.waitForExit(), 157);
}

} // namespace

// A damaged file opened from the command line with the real program: a file
// of a few kilobytes declaring two thousand million frames is loaded as the
// frames its pixel data holds, the log stays short, and SIGTERM ends the
// program. A file of zeros beside two images is refused at once.

#include "TestProgramRun.h"

#include "CtSliceWriter.h"

#include <dcmtk/dcmdata/dcdeftag.h>
#include <dcmtk/dcmdata/dcfilefo.h>
#include <dcmtk/dcmdata/dcuid.h>

#include <gtest/gtest.h>

#include <chrono>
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

} // namespace

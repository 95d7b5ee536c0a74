// A damaged file opened from the command line with the real program: a file
// of a few kilobytes declaring two thousand million frames is loaded as the
// frames its pixel data holds, the log stays short, and SIGTERM ends the
// program.

#include "TestProgramRun.h"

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

} // namespace

// The program started with "PATH:<folder>" on a folder whose content.inv
// lists many files, as a user starts it: an Xvfb of its own without a window
// manager, the xcb platform. The benchmark plays the window manager's part
// in one respect only: it pings the program's windows (_NET_WM_PING) every
// few milliseconds and times the answers, from the start of the import (the
// start's own work before it is not the import's) until the first image is
// painted and a little after.
//
//   BM_ProgramIndexImport/<shape>/<rows>   Counters:
//            ping_ms      the longest a ping of the probe waited for its
//                         answer (goal: at most 250 at 1 x and 20 x size)
//            peak_mb      the program's highest resident memory (VmHWM)
//            first_image_s  the first image's time after the start (the
//                         n of "First study image painted <n> ms")
//            ping_at_s    when the longest wait ended, in seconds after
//                         the import began
//            answers      the pings answered (none: the probe saw nothing)
//   shapes:  rows    one patient, series of 1,000 files each (50,000,
//                    200,000 and 1,000,000 rows)
//            series  one patient, series of one file each (250 and 5,000)
//            start   one file: the start's own answers, to set beside them
//
//   BM_ProgramFolderOpen/<shape>/<files>   ping_ms, peak_mb, ping_at_s and
//                    answers as above, up to opened_s: when the import opens
//                    the folder's study (its "opening the series" phase; a
//                    scan shows its first file earlier, while it scans), for
//                    folders whose files are each an image of their own (as a
//                    user's folder holds them, not links to one image):
//            scan    20,000 one-file series of a 16 x 16 image, no index: the
//                    first open scans every file
//            index   the same folder opened again from the index and the
//                    pictures its first open left (the index is the fast
//                    path: it should not be slower than the scan)
//            zeros   two images and a file of 16 MB of zeros beside them,
//                    scanned (opened_s: the import's end, its pictures and
//                    index made)
//
// With BENCH_KEEP_LOG=<file> each start's log is kept there, to see where a
// long wait fell. BENCH_PROGRAM=<path> starts another build of the program
// (an earlier one, for figures before a change).
//
// The files are hard links to a few copies of one small CT image: the index
// names files that are there, each row with that image's SOP instance UID,
// and a million of them cost only their names.

#include "ImportStartWatch.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

namespace {

namespace fs = std::filesystem;

constexpr const char* ImportBeginsLine = "Start-up phase import begins";
// The bound on one start: a start that shows no image by then is reported.
constexpr int WaitSeconds = 240;
// How long the probe goes on after the first image: the import's last steps.
constexpr int SettleSeconds = 3;
// Files per series of the rows shape.
constexpr int FilesPerSeries = 1000;
// The names one copy of the image gets.
constexpr int LinksPerCopy = 50000;

enum class Shape
{
    Rows,
    Series,
    Start
};

const fs::path& work()
{
    static const benchsupport::OwnedWorkFolder folder("devodir-programimport");
    return folder.path();
}

// The UIDs of the image: its study's, and its own SOP instance UID (the one
// WriteSmallCtImage gives it below the study's).
constexpr const char* ImageStudyUid = "2.25.4711";
constexpr const char* ImageInstanceUid = "2.25.4711.1.1.1";

// One CT image of 64 x 64 pixels, written once.
const fs::path& image()
{
    static const fs::path path = [] {
        const fs::path made = work() / "image.dcm";
        return benchsupport::WriteSmallCtImage(made, ImageStudyUid, "Index^Bench", "IDX-1") ? made
                                                                                            : fs::path();
    }();
    return path;
}

// The folder of that shape and size: its files (hard links to the image)
// and its content.inv, made once.
fs::path folder(Shape shape, int rows)
{
    const fs::path path = work() / (std::to_string(int(shape)) + "-" + std::to_string(rows));
    if (fs::exists(path / "content.inv"))
        return path;
    fs::create_directories(path);
    std::string text = std::to_string(rows);
    text.reserve(static_cast<size_t>(rows) * 160);
    for (int r = 0; r < rows; ++r) {
        const int series = shape == Shape::Rows ? r / FilesPerSeries + 1 : r + 1;
        const int instance = shape == Shape::Rows ? r % FilesPerSeries + 1 : 1;
        const std::string name = "IM" + std::to_string(r);
        // A file takes at most 65,000 links on ext4: each copy of the image
        // serves a share of the names.
        const fs::path source = work() / ("image-" + std::to_string(int(shape)) + "-" + std::to_string(rows) + "-" +
                                          std::to_string(r / LinksPerCopy) + ".dcm");
        std::error_code ec;
        if (r % LinksPerCopy == 0)
            fs::copy_file(image(), source, fs::copy_options::overwrite_existing, ec);
        if (!ec)
            fs::create_hard_link(source, path / name, ec);
        if (ec)
            return fs::path();
        // Every row names the SOP instance UID of the file it lists, as an
        // index made from these files does: the program shows no file whose
        // own UID differs from its row's (a file replaced since the index).
        const std::string s = std::to_string(series);
        text += "\r\nIndex^Bench;;;IDX-1;;;01.01.2020\xA7" + std::string(ImageStudyUid) + ";;;" + s + ";;;" +
                std::to_string(instance) + ";;;" + name + ";;;19700101;;;CT;;;F;;;Thorax;;;" +
                ImageInstanceUid + ";;;Serie " + s + ";;;0;;;" + ImageStudyUid + "." + s +
                ";;;1;;;16;;;64;;;64";
    }
    std::ofstream(path / "content.inv", std::ios::binary) << text;
    return path;
}

// The program the benchmarks start: BENCH_PROGRAM, else the build's.
fs::path Program()
{
    const char* other = std::getenv("BENCH_PROGRAM");
    return other != nullptr && *other != '\0' ? fs::path(other) : benchsupport::ProgramPath();
}

enum class FolderShape
{
    Scan,
    Index,
    Zeros
};

// A 16 x 16 CT image of a series (and instance) of its own.
bool WriteTinyImage(const fs::path& path, int number)
{
    const std::string uid = "2.25.7162." + std::to_string(number);
    DcmFileFormat file;
    DcmDataset& ds = *file.getDataset();
    ds.putAndInsertString(DCM_SOPClassUID, UID_CTImageStorage);
    ds.putAndInsertString(DCM_SOPInstanceUID, (uid + ".1.1").c_str());
    ds.putAndInsertString(DCM_StudyInstanceUID, "2.25.7162");
    ds.putAndInsertString(DCM_SeriesInstanceUID, (uid + ".1").c_str());
    ds.putAndInsertString(DCM_PatientName, "Folder^Bench");
    ds.putAndInsertString(DCM_PatientID, "FOLDER-1");
    ds.putAndInsertString(DCM_Modality, "CT");
    ds.putAndInsertString(DCM_StudyDate, "20200101");
    ds.putAndInsertString(DCM_SeriesNumber, std::to_string(number).c_str());
    ds.putAndInsertString(DCM_InstanceNumber, "1");
    benchsupport::PutCtPixelModule(ds, 16);
    std::vector<Uint16> pixels(16 * 16);
    for (size_t i = 0; i < pixels.size(); ++i)
        pixels[i] = static_cast<Uint16>((i * 37 + static_cast<size_t>(number)) & 0xfff);
    ds.putAndInsertUint16Array(DCM_PixelData, pixels.data(), static_cast<unsigned long>(pixels.size()));
    return file.saveFile(path.c_str(), EXS_LittleEndianExplicit).good();
}

// The folder of `files` one-file series (made once), or of two images and
// 16 MB of zeros; empty when it could not be made.
fs::path FilesFolder(FolderShape shape, int files)
{
    const bool zeros = shape == FolderShape::Zeros;
    const fs::path path = work() / (zeros ? "zeros" : "series-" + std::to_string(files));
    const fs::path done = work() / (path.filename().string() + ".made");
    if (fs::exists(done))
        return path;
    fs::remove_all(path);
    fs::create_directories(path);
    for (int n = 1; n <= files; ++n)
        if (!WriteTinyImage(path / ("IM" + std::to_string(n)), n))
            return fs::path();
    if (zeros) {
        std::ofstream out(path / "NULLEN", std::ios::binary);
        out << std::string(size_t{16} << 20, '\0');
        if (!out)
            return fs::path();
    }
    std::ofstream(done) << "made\n";
    return path;
}

void ForgetIndex(const fs::path& folder)
{
    std::error_code ignored;
    fs::remove(folder / "content.inv", ignored);
    fs::remove_all(folder / "Thumb", ignored);
}

void BM_ProgramFolderOpen(benchmark::State& state, FolderShape shape)
{
    if (!benchsupport::CanStartProgram(state, fs::exists(Program()), "the program is missing"))
        return;
    const int files = static_cast<int>(state.range(0));
    const fs::path made = FilesFolder(shape, files);
    if (made.empty()) {
        state.SkipWithError("the folder could not be made");
        return;
    }
    // The index and the pictures the index shape opens from: a first open's.
    if (shape == FolderShape::Index && !fs::exists(made / "content.inv")) {
        ForgetIndex(made);
        benchsupport::StartedProgram first(work() / "start", "PATH:" + made.string(), Program());
        for (int waited = 0; waited < WaitSeconds * 10 && first.running() &&
                             first.log().find("Start-up phase import pictures and index made") == std::string::npos;
             ++waited)
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
        if (!fs::exists(made / "content.inv")) {
            state.SkipWithError(("the first open wrote no index: " + first.tail()).c_str());
            return;
        }
    }
    // The watch ends with the study's opening (the zeros: with the
    // import's end, which comes after it there).
    const char* const shownLine = shape == FolderShape::Zeros ? "Start-up phase import pictures and index made"
                                                              : "Start-up phase import opening the series";
    const benchsupport::ImportFigures figures = benchsupport::WatchImportStarts(
        state,
        [&] {
            if (shape != FolderShape::Index)
                ForgetIndex(made);
            return benchsupport::StartedProgram(work() / "start", "PATH:" + made.string(), Program());
        },
        {.importBegins = ImportBeginsLine,
         .waitSeconds = WaitSeconds,
         .settleSeconds = SettleSeconds,
         .endLine = shownLine});
    figures.Report(state, "opened_s");
    state.counters["answers"] = static_cast<double>(figures.answers);
    state.counters["files"] = files;
}

void BM_ProgramIndexImport(benchmark::State& state, Shape shape)
{
    if (!benchsupport::CanStartProgram(state, fs::exists(benchsupport::ProgramPath()) && !image().empty(),
                                       "the program or the image is missing"))
        return;
    const int rows = static_cast<int>(state.range(0));
    const fs::path made = folder(shape, rows);
    if (made.empty()) {
        state.SkipWithError("the folder could not be made");
        return;
    }
    // The index is read again by every start: one left by the last start's
    // import would be the same.
    const benchsupport::ImportFigures figures = benchsupport::WatchImportStarts(
        state, [&] { return benchsupport::StartedProgram(work() / "start", "PATH:" + made.string()); },
        {.importBegins = ImportBeginsLine, .waitSeconds = WaitSeconds, .settleSeconds = SettleSeconds});
    figures.Report(state, "first_image_s");
    state.counters["answers"] = static_cast<double>(figures.answers);
    state.counters["rows"] = rows;
}

BENCHMARK_CAPTURE(BM_ProgramIndexImport, start, Shape::Start)
    ->Arg(1)->UseManualTime()->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_ProgramIndexImport, rows, Shape::Rows)
    ->Arg(50000)->Arg(200000)->Arg(1000000)->UseManualTime()->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_ProgramIndexImport, series, Shape::Series)
    ->Arg(250)->Arg(5000)->UseManualTime()->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_ProgramFolderOpen, scan, FolderShape::Scan)
    ->Arg(20000)->UseManualTime()->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_ProgramFolderOpen, index, FolderShape::Index)
    ->Arg(20000)->UseManualTime()->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_ProgramFolderOpen, zeros, FolderShape::Zeros)
    ->Arg(2)->UseManualTime()->Iterations(1)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();

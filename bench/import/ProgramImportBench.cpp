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
// With BENCH_KEEP_LOG=<file> each start's log is kept there, to see where a
// long wait fell.
//
// The files are hard links to a few copies of one small CT image: the index
// names files that are there, and a million of them cost only their names.

#include "ImportStartWatch.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <string>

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

// One CT image of 64 x 64 pixels, written once.
const fs::path& image()
{
    static const fs::path path = [] {
        const fs::path made = work() / "image.dcm";
        return benchsupport::WriteSmallCtImage(made, "2.25.4711", "Index^Bench", "IDX-1") ? made : fs::path();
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
        const std::string s = std::to_string(series);
        text += "\r\nIndex^Bench;;;IDX-1;;;01.01.2020\xA7" "2.25.4711;;;" + s + ";;;" + std::to_string(instance) +
                ";;;" + name + ";;;19700101;;;CT;;;F;;;Thorax;;;2.25.4711." + s + "." + std::to_string(instance) +
                ";;;Serie " + s + ";;;0;;;2.25.4711." + s + ";;;1;;;16;;;64;;;64";
    }
    std::ofstream(path / "content.inv", std::ios::binary) << text;
    return path;
}

void BM_ProgramIndexImport(benchmark::State& state, Shape shape)
{
    if (!fs::exists(benchsupport::ProgramPath()) || image().empty()) {
        state.SkipWithError("the program or the image is missing");
        return;
    }
    if (benchsupport::XDisplay().empty()) {
        state.SkipWithError("Xvfb did not start (package xvfb)");
        return;
    }
    const int rows = static_cast<int>(state.range(0));
    const fs::path made = folder(shape, rows);
    if (made.empty()) {
        state.SkipWithError("the folder could not be made");
        return;
    }
    double ping = 0;
    double peak = 0;
    double firstImage = 0;
    double pingAt = 0;
    long answers = 0;
    for (auto _ : state) {
        // The index is read again by every start: one left by the last
        // start's import would be the same.
        benchsupport::StartedProgram program(work() / "start", "PATH:" + made.string());
        benchsupport::WmPingProbe probe(benchsupport::XDisplay());
        if (!probe.Ready()) {
            state.SkipWithError("the probe cannot reach the X server");
            break;
        }
        const benchsupport::ImportStart start =
            benchsupport::WatchImportStart(program, probe, ImportBeginsLine, WaitSeconds, SettleSeconds);
        if (start.pingMs > ping) {
            ping = start.pingMs;
            pingAt = start.pingAtS;
        }
        peak = std::max(peak, start.peakBytes);
        answers += start.answers;
        if (!start.Shown()) {
            state.SkipWithError(start.Failure(WaitSeconds, program.tail()).c_str());
            break;
        }
        firstImage = static_cast<double>(start.shownAtMs) / 1000.0;
        state.SetIterationTime(firstImage);
    }
    state.counters["ping_ms"] = ping;
    state.counters["peak_mb"] = peak / (1024 * 1024);
    state.counters["first_image_s"] = firstImage;
    state.counters["ping_at_s"] = pingAt;
    state.counters["answers"] = static_cast<double>(answers);
    state.counters["rows"] = rows;
}

BENCHMARK_CAPTURE(BM_ProgramIndexImport, start, Shape::Start)
    ->Arg(1)->UseManualTime()->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_ProgramIndexImport, rows, Shape::Rows)
    ->Arg(50000)->Arg(200000)->Arg(1000000)->UseManualTime()->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_ProgramIndexImport, series, Shape::Series)
    ->Arg(250)->Arg(5000)->UseManualTime()->Iterations(1)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();

// The program as a user runs it on a folder of 512 x 512 CT slices: started
// with "PATH:<folder>" on an Xvfb of its own (xcb, a session bus), the
// series read whole into the store, then paged through with the wheel
// (XTest button 5 at the image, one notch at a time, each step waited for
// as its tile's paint). The folders (one axial series of 50 or 500 slices,
// the demo study's first axial slice 1 mm apart) are written once under the
// build folder and opened through fresh hard-linked copies.
//
//   BM_FolderOpen/first/<n>   a copy without content.inv and Thumb/: the
//                             import scans every file, draws the pictures and
//                             writes the index.
//   BM_FolderOpen/index/<n>   a copy the program scanned once: the import
//                             reads the index.
//
// The iteration's time is the open's work: from the start until the series
// is in the store whole and (first open) content.inv is written. Counters:
//   rss_loaded_mb, peak_loaded_mb  resident memory then, and its highest
//   peak_paged_mb, rss_paged_mb    the highest and the resident memory after
//                                  paging PagedImages images (or all but one)
//   page_ms                        the mean time of one wheel step's paint
//   cpu_s                          the program's CPU time (all threads) at the
//                                  end of the open's work
//   pixel_mb                       the series' pixel bytes

#include "BenchSupport.h"
#include "ProgramStartSupport.h"
#include "CtSliceWriter.h"
#include "DemoStudy.h"

#include <dcmtk/config/osconfig.h>
#include <dcmtk/oflog/oflog.h>

#include <benchmark/benchmark.h>

#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <algorithm>
#include <map>
#include <string>
#include <thread>

namespace {

namespace fs = std::filesystem;

constexpr int WaitSeconds = 120;
constexpr int32_t PagedImages = 400;
constexpr int SliceBytes = 512 * 512 * 2;
// A series read whole, as the loader logs it at DEBUG.
constexpr const char* SeriesReadLine = "Series read whole: ";
constexpr const char* IndexMadeLine = "Start-up phase import pictures and index made";
// One line per tile paint.
constexpr const char* PaintLine = "Paint GetClipBox";

enum class OpenKind { First, Index };

fs::path workFolder()
{
    return benchsupport::WorkFolder("devodir-openbench");
}

// The series of `slices` slices, written once beside the benchmark.
fs::path writtenSeries(int32_t slices)
{
    std::error_code ec;
    const fs::path exe = fs::read_symlink("/proc/self/exe", ec);
    const fs::path made = exe.parent_path() / "bench-data" / ("open-ct-" + std::to_string(slices));
    if (fs::exists(made / ctstudy::LongSeriesFileName(slices)))
        return made;
    OFLog::configure(OFLogger::ERROR_LOG_LEVEL);
    std::string error;
    if (!ctstudy::WriteLongAxialSeries(made.string(), slices, ".open" + std::to_string(slices),
                                       "Axial " + std::to_string(slices), error))
        return fs::path();
    return made;
}

// A fresh copy of the series' slices (hard links: they are only read).
fs::path freshCopy(const fs::path& series, const std::string& name)
{
    const fs::path copy = workFolder() / name;
    fs::remove_all(copy);
    fs::create_directories(copy);
    for (const auto& entry : fs::directory_iterator(series)) {
        if (!entry.is_regular_file())
            continue;
        std::error_code ec;
        fs::create_hard_link(entry.path(), copy / entry.path().filename(), ec);
        if (ec)
            fs::copy_file(entry.path(), copy / entry.path().filename());
    }
    return copy;
}

// The log of a start read as it grows: only what was added since the last look.
class GrowingLog
{
public:
    explicit GrowingLog(fs::path folder) : m_folder(std::move(folder)) {}

    // Reads the whole lines added since the last look; how often `part`
    // occurs in them.
    size_t read(const char* part)
    {
        size_t found = 0;
        std::error_code ec;
        for (const auto& entry : fs::directory_iterator(m_folder, ec)) {
            std::ifstream in(entry.path(), std::ios::binary);
            std::streamoff& offset = m_offsets[entry.path().string()];
            in.seekg(offset);
            std::string added((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
            // Only whole lines: a line being written is read at the next look.
            const size_t end = added.rfind('\n');
            if (end == std::string::npos)
                continue;
            added.resize(end + 1);
            offset += static_cast<std::streamoff>(added.size());
            for (size_t at = added.find(part); at != std::string::npos; at = added.find(part, at + 1))
                ++found;
            m_text += added;
        }
        return found;
    }
    const std::string& text() const { return m_text; }

private:
    fs::path m_folder;
    std::map<std::string, std::streamoff> m_offsets;
    std::string m_text;
};

// Runs xdotool on the benchmark's X server; whether it ran.
bool xdotool(const std::string& arguments)
{
    const std::string command = "DISPLAY=" + benchsupport::XDisplay() + " xdotool " + arguments + " >/dev/null 2>&1";
    return std::system(command.c_str()) == 0;
}

// Waits until `done` holds or the program ends or the bound passes.
template <typename Done>
bool waitFor(benchsupport::StartedProgram& program, Done done)
{
    const auto giveUp = std::chrono::steady_clock::now() + std::chrono::seconds(WaitSeconds);
    while (std::chrono::steady_clock::now() < giveUp) {
        if (done())
            return true;
        if (!program.running())
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return false;
}

constexpr double MiB = 1024.0 * 1024.0;

// A copy the program scanned once (content.inv and Thumb/ written).
fs::path indexedCopy(const fs::path& series, std::string& error)
{
    const fs::path copy = freshCopy(series, "indexed");
    benchsupport::StartedProgram program(workFolder() / "index-start", "PATH:" + copy.string());
    GrowingLog log(workFolder() / "index-start" / "tmp" / "Devodir" / "Log");
    if (!waitFor(program, [&] {
            log.read("");
            return log.text().find(IndexMadeLine) != std::string::npos && fs::exists(copy / "content.inv");
        }))
        error = "the scan of the indexed copy did not finish: " + program.tail();
    return copy;
}

void BM_FolderOpen(benchmark::State& state, OpenKind kind)
{
    const int32_t slices = static_cast<int32_t>(state.range(0));
    if (!fs::exists(benchsupport::ProgramPath()) || benchsupport::XDisplay().empty()) {
        state.SkipWithError("the program or Xvfb is missing");
        return;
    }
    if (!xdotool("getmouselocation")) {
        state.SkipWithError("xdotool is missing (package xdotool)");
        return;
    }
    const fs::path series = writtenSeries(slices);
    if (series.empty()) {
        state.SkipWithError("the series could not be written");
        return;
    }
    fs::path indexed;
    if (kind == OpenKind::Index) {
        std::string error;
        indexed = indexedCopy(series, error);
        if (!error.empty()) {
            state.SkipWithError(error.c_str());
            return;
        }
    }
    for (auto _ : state) {
        const fs::path folder = kind == OpenKind::First ? freshCopy(series, "first") : indexed;
        const fs::path root = workFolder() / "start";
        const auto began = std::chrono::steady_clock::now();
        benchsupport::StartedProgram program(root, "PATH:" + folder.string());
        GrowingLog log(root / "tmp" / "Devodir" / "Log");
        size_t paints = 0;
        const bool opened = waitFor(program, [&] {
            paints += log.read(PaintLine);
            const std::string& text = log.text();
            return text.find(SeriesReadLine) != std::string::npos &&
                   (kind == OpenKind::Index ||
                    (text.find(IndexMadeLine) != std::string::npos && fs::exists(folder / "content.inv")));
        });
        const double openSeconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - began).count();
        if (!opened) {
            state.SkipWithError(("the series was not read whole: " + program.tail()).c_str());
            break;
        }
        state.SetIterationTime(openSeconds);
        state.counters["cpu_s"] = program.cpuSeconds();
        state.counters["rss_loaded_mb"] = program.statusBytes("VmRSS") / MiB;
        state.counters["peak_loaded_mb"] = program.peakBytes() / MiB;

        // The wheel at the series' image (the first viewport of the start's
        // two by two, the upper left quarter of the screen), one notch at a
        // time, each waited for as a new paint of the tile.
        xdotool("mousemove " + std::to_string(benchsupport::ProgramScreenWidth / 4) + " " +
                std::to_string(benchsupport::ProgramScreenHeight / 4));
        const int32_t steps = std::min(PagedImages, slices - 1);
        double pageSeconds = 0;
        for (int32_t step = 0; step < steps; ++step) {
            paints += log.read(PaintLine);
            const size_t before = paints;
            const auto sent = std::chrono::steady_clock::now();
            xdotool("click 5");
            if (!waitFor(program, [&] { return (paints += log.read(PaintLine)) > before; })) {
                state.SkipWithError(("wheel step " + std::to_string(step + 1) + " was not painted: " +
                                     program.tail()).c_str());
                return;
            }
            pageSeconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - sent).count();
        }
        state.counters["page_ms"] = steps > 0 ? pageSeconds * 1000 / steps : 0;
        state.counters["peak_paged_mb"] = program.peakBytes() / MiB;
        state.counters["rss_paged_mb"] = program.statusBytes("VmRSS") / MiB;
        state.counters["pixel_mb"] = static_cast<double>(slices) * SliceBytes / MiB;
    }
}
BENCHMARK_CAPTURE(BM_FolderOpen, first, OpenKind::First)
    ->Arg(50)
    ->Arg(500)
    ->UseManualTime()
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_FolderOpen, index, OpenKind::Index)
    ->Arg(500)
    ->UseManualTime()
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond);

} // namespace

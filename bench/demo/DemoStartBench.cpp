// Starting the program on the demo study until its first image is painted,
// against reading the study's bytes. The study (121 CT files, 512 x 512,
// about 63 MB) is written once into a work folder before the runs.
//
//   BM_ReadStudyBytes           every file of the study read whole (warm
//                               cache, as the starts see it): the baseline.
//   BM_StartToFirstImage/scan   the program started offscreen (one 1920 x 1080
//                               screen) with "PATH:<copy>" on a fresh copy
//                               without content.inv and Thumb/ (the import
//                               scans every file); the iteration's time is
//                               the n of its log line "First study image
//                               painted <n> ms after start".
//   BM_StartToFirstImage/index  the same on a copy that holds content.inv and
//                               Thumb/ (the import reads the index).
//   BM_StartToFirstImage/xcb_scan, /xcb_index
//                               the same on an X server as a user starts it:
//                               an Xvfb of 1920 x 1080 x 24 and a session
//                               bus the benchmark starts and ends itself,
//                               the xcb platform.
//   BM_StartToFirstImage/index_phases, /xcb_index_phases
//                               the index start offscreen and under xcb with the log at DEBUG:
//                               one counter per start phase, the mean of its
//                               "Start-up phase <phase>: <n> ms after start"
//                               lines (the first image's time is the
//                               iteration's; DEBUG logging adds to it).
//   BM_StartToFirstImage/large_scan, /large_scan_phases
//                               the offscreen scan start on a folder of one
//                               axial CT series of 500 slices of 512 x 512
//                               (about 256 MB, written once under the build
//                               folder from the demo study's first axial
//                               slice); counter demo_ratio: its first image /
//                               the demo study's scan start measured in the
//                               same run (BM_StartToFirstImage/scan). The
//                               phases variant logs at DEBUG and adds the
//                               import's phase counters.
// Counter ratio: the start's time / the time of BM_ReadStudyBytes.

#include "BenchSupport.h"
#include "ProgramStartSupport.h"
#include "CtSliceWriter.h"
#include "DemoStudy.h"

#include <dcmtk/config/osconfig.h>
#include <dcmtk/oflog/oflog.h>

#include <benchmark/benchmark.h>

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <thread>
#include <vector>

namespace {

namespace fs = std::filesystem;

constexpr const char* FirstImageLine = "First study image painted ";
constexpr const char* PhaseLine = "Start-up phase ";
constexpr const char* EndOfSequence = "Start-up phase end of sequence";
constexpr int WaitSeconds = 120;

enum class Platform { Offscreen, Xcb };
enum class LogLevel { Info, Debug };

// The start phases reported, by their log text, with the counter's name.
struct Phase
{
    const char* text;
    const char* counter;
};
constexpr Phase ReportedPhases[] = {
    {"application", "application"},
    {"start screen", "start_screen"},
    {"message loop", "message_loop"},
    {"forms of the process entry", "entry_forms"},
    {"sequence", "sequence"},
    {"libraries", "libraries"},
    {"sizes", "sizes"},
    {"Erstelle: Viewports", "monitor_windows"},
    {"Erstelle: Center Window Form", "tool_forms"},
    {"stored form sizes", "stored_sizes"},
    {"imaging defaults", "imaging_defaults"},
    {"web portal or disc", "portal_or_disc"},
    {"command line", "command_line"},
    {"import opening the series", "opening_series"},
    {"import begins", "import_begins"},
    {"import first image shown", "import_first_image"},
    {"import rows read", "import_rows_read"},
    {"import pictures and index made", "import_pictures_index"},
};

// The large folder: one axial series of this many slices.
constexpr int32_t LargeSeriesSlices = 500;

fs::path workFolder()
{
    return benchsupport::WorkFolder("devodir-demobench");
}

// The study, written once.
const fs::path& study()
{
    static const fs::path folder = [] {
        OFLog::configure(OFLogger::ERROR_LOG_LEVEL);
        const fs::path made = workFolder() / "study";
        std::string error;
        if (!ctstudy::WriteDemoStudy(made.string(), error))
            return fs::path();
        return made;
    }();
    return folder;
}

// The large series, written once under the build folder (kept between
// runs: writing 256 MB takes seconds); the slices are those of the demo
// study's first axial slice, 1 mm apart, each with its own instance.
const fs::path& largeSeries()
{
    static const fs::path folder = [] {
        OFLog::configure(OFLogger::ERROR_LOG_LEVEL);
        std::error_code ec;
        const fs::path exe = fs::read_symlink("/proc/self/exe", ec);
        const fs::path made = exe.parent_path() / "bench-data" / "large-ct-500";
        if (fs::exists(made / ctstudy::LongSeriesFileName(LargeSeriesSlices)))
            return made;
        std::string error;
        if (!ctstudy::WriteLongAxialSeries(made.string(), LargeSeriesSlices, ".500", "Axial 500", error))
            return fs::path();
        return made;
    }();
    return folder;
}

// A fresh copy of the large series' files (hard links: the files are only
// read, and a copy of 256 MB per start would take longer than the start).
fs::path freshLargeCopy()
{
    const fs::path copy = workFolder() / "large";
    fs::remove_all(copy);
    fs::create_directories(copy);
    for (const auto& entry : fs::directory_iterator(largeSeries())) {
        std::error_code ec;
        fs::create_hard_link(entry.path(), copy / entry.path().filename(), ec);
        if (ec)
            fs::copy_file(entry.path(), copy / entry.path().filename());
    }
    return copy;
}

// The files of the study alone, copied into a fresh folder.
fs::path freshCopy(const std::string& name)
{
    const fs::path copy = workFolder() / name;
    fs::remove_all(copy);
    fs::create_directories(copy);
    for (int32_t n = 1; n <= ctstudy::DemoFileCount; ++n)
        fs::copy_file(study() / ctstudy::DemoFileName(n), copy / ctstudy::DemoFileName(n));
    return copy;
}

// One start of the program on a study folder, in folders of its own.
class ProgramStart
{
public:
    explicit ProgramStart(const fs::path& folder, Platform platform = Platform::Offscreen,
                          LogLevel level = LogLevel::Info)
        : m_root(workFolder() / "start")
    {
        benchsupport::MakeStartFolders(m_root);
        std::ofstream(m_root / "cfg" / "screens.json")
            << R"({"screens":[{"name":"A","x":0,"y":0,"width":1920,"height":1080,"logicalDpi":96}]})";

        std::vector<std::string> settings;
        if (platform == Platform::Xcb) {
            settings.push_back("QT_QPA_PLATFORM=xcb");
            settings.push_back("DISPLAY=" + benchsupport::XDisplay());
            // Under X the program gets the benchmark's own session bus.
            if (!benchsupport::SessionBusAddress().empty())
                settings.push_back("DBUS_SESSION_BUS_ADDRESS=" + benchsupport::SessionBusAddress());
        } else {
            settings.push_back("QT_QPA_PLATFORM=offscreen:configfile=" + (m_root / "cfg" / "screens.json").string());
        }
        settings.push_back("KV_CFG_PATH=" + (m_root / "cfg").string());
        settings.push_back("TMPDIR=" + (m_root / "tmp").string());
        settings.push_back("XDG_RUNTIME_DIR=" + (m_root / "run").string());
        settings.push_back("DEVODIR_UNATTENDED=1");
        settings.push_back("KV_LOGENABLED=1");
        settings.push_back(level == LogLevel::Debug ? "KV_LOGLEVEL=DEBUG" : "KV_LOGLEVEL=INFO");
        m_pid = platform == Platform::Xcb
                    ? benchsupport::SpawnProgram("PATH:" + folder.string(), settings,
                                                 {"DISPLAY", "WAYLAND_DISPLAY", "DBUS_SESSION_BUS_ADDRESS"},
                                                 (m_root / "output.txt").string())
                    : benchsupport::SpawnProgram("PATH:" + folder.string(), settings, {"DISPLAY", "WAYLAND_DISPLAY"},
                                                 (m_root / "output.txt").string());
    }
    ~ProgramStart()
    {
        if (m_pid > 0) {
            ::kill(m_pid, SIGTERM);
            int status = 0;
            ::waitpid(m_pid, &status, 0);
        }
    }
    ProgramStart(const ProgramStart&) = delete;
    ProgramStart& operator=(const ProgramStart&) = delete;

    bool started() const { return m_pid > 0; }

    std::string log() const { return benchsupport::StartLog(m_root); }

    // The n of the first-image line; -1 when it did not come within the bound
    // or the program ended first. With `sequenceEnd` it also waits for the
    // end of the start-up sequence (a DEBUG line).
    long waitForFirstImage(bool sequenceEnd = false)
    {
        const auto giveUp = std::chrono::steady_clock::now() + std::chrono::seconds(WaitSeconds);
        while (std::chrono::steady_clock::now() < giveUp) {
            const std::string text = log();
            const size_t at = text.find(FirstImageLine);
            if (at != std::string::npos && text.find(" ms after start", at) != std::string::npos &&
                (!sequenceEnd || text.find(EndOfSequence) != std::string::npos))
                return std::atol(text.c_str() + at + std::strlen(FirstImageLine));
            int status = 0;
            if (::waitpid(m_pid, &status, WNOHANG) == m_pid) {
                m_pid = -1;
                return -1;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        return -1;
    }

    std::string tail() const { return benchsupport::StartTail(m_root, 3000); }

private:
    fs::path m_root;
    pid_t m_pid = -1;
};

// Seconds to read every file of the study whole.
double readStudyOnce(int64_t& bytes)
{
    const auto begin = std::chrono::steady_clock::now();
    bytes = 0;
    for (int32_t n = 1; n <= ctstudy::DemoFileCount; ++n) {
        const std::string data = benchsupport::ReadWholeFile(study() / ctstudy::DemoFileName(n));
        benchmark::DoNotOptimize(data.data());
        bytes += static_cast<int64_t>(data.size());
    }
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - begin).count();
}

double g_readSeconds = 0;

void BM_ReadStudyBytes(benchmark::State& state)
{
    if (study().empty()) {
        state.SkipWithError("the demo study could not be written");
        return;
    }
    int64_t bytes = 0;
    readStudyOnce(bytes);   // into the page cache
    double total = 0;
    int64_t runs = 0;
    for (auto _ : state) {
        const double seconds = readStudyOnce(bytes);
        state.SetIterationTime(seconds);
        total += seconds;
        ++runs;
    }
    g_readSeconds = runs > 0 ? total / static_cast<double>(runs) : 0;
    state.SetBytesProcessed(bytes * runs);
}
BENCHMARK(BM_ReadStudyBytes)->UseManualTime()->Iterations(3)->Unit(benchmark::kMillisecond);

enum class ImportMode { Scan, Index, LargeScan };

// The mean first image of the demo study's offscreen scan start of this run.
double g_demoScanSeconds = 0;

// A copy that holds content.inv and Thumb/: a fresh copy the program scanned once.
const fs::path& indexedCopy(std::string& error)
{
    static fs::path copy;
    if (!copy.empty())
        return copy;
    const fs::path made = freshCopy("indexed");
    ProgramStart start(made);
    if (!start.started() || start.waitForFirstImage() < 0) {
        error = "the scan of the indexed copy did not finish: " + start.tail();
        return copy;
    }
    // The index follows the first image: it is written once every picture is made.
    const auto giveUp = std::chrono::steady_clock::now() + std::chrono::seconds(WaitSeconds);
    while (!fs::exists(made / "content.inv") && std::chrono::steady_clock::now() < giveUp)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    if (!fs::exists(made / "content.inv")) {
        error = "the scan of the indexed copy wrote no content.inv: " + start.tail();
        return copy;
    }
    copy = made;
    return copy;
}

// The n of the log's line "Start-up phase <phase>: <n> ms after start"; -1
// when there is none.
long phaseMilliseconds(const std::string& log, const std::string& phase)
{
    const std::string line = PhaseLine + phase + ": ";
    const size_t at = log.find(line);
    return at == std::string::npos ? -1 : std::atol(log.c_str() + at + line.size());
}

struct StartCase
{
    ImportMode mode;
    Platform platform;
    LogLevel level;
};

void BM_StartToFirstImage(benchmark::State& state, StartCase start)
{
    const ImportMode mode = start.mode;
    if (study().empty() || !fs::exists(benchsupport::ProgramPath())) {
        state.SkipWithError("the demo study or the program is missing");
        return;
    }
    if (mode == ImportMode::LargeScan && largeSeries().empty()) {
        state.SkipWithError("the 500-slice series could not be written");
        return;
    }
    if (start.platform == Platform::Xcb && benchsupport::XDisplay().empty()) {
        state.SkipWithError("Xvfb did not start (package xvfb)");
        return;
    }
    if (g_readSeconds <= 0) {
        int64_t bytes = 0;
        readStudyOnce(bytes);
        g_readSeconds = readStudyOnce(bytes);
    }
    fs::path indexed;
    if (mode == ImportMode::Index) {
        std::string error;
        indexed = indexedCopy(error);
        if (indexed.empty()) {
            state.SkipWithError(error.c_str());
            return;
        }
    }
    const bool phases = start.level == LogLevel::Debug;
    double total = 0;
    int64_t runs = 0;
    std::vector<double> phaseTotals(std::size(ReportedPhases), 0.0);
    std::vector<int64_t> phaseRuns(std::size(ReportedPhases), 0);
    for (auto _ : state) {
        // The copy is made outside the measured time: only the start counts.
        const fs::path folder = mode == ImportMode::Scan        ? freshCopy("scan")
                                : mode == ImportMode::LargeScan ? freshLargeCopy()
                                                                : indexed;
        ProgramStart program(folder, start.platform, start.level);
        const long ms = program.started() ? program.waitForFirstImage(phases) : -1;
        if (ms < 0) {
            const std::string message =
                "no first-image line within " + std::to_string(WaitSeconds) + " s: " + program.tail();
            state.SkipWithError(message.c_str());
            break;
        }
        state.SetIterationTime(static_cast<double>(ms) / 1000.0);
        total += static_cast<double>(ms) / 1000.0;
        ++runs;
        if (!phases)
            continue;
        const std::string log = program.log();
        for (size_t n = 0; n < std::size(ReportedPhases); ++n) {
            const long at = phaseMilliseconds(log, ReportedPhases[n].text);
            if (at < 0)
                continue;
            phaseTotals[n] += static_cast<double>(at);
            ++phaseRuns[n];
        }
    }
    if (runs > 0 && g_readSeconds > 0)
        state.counters["ratio"] = total / static_cast<double>(runs) / g_readSeconds;
    if (runs > 0 && mode == ImportMode::Scan && start.platform == Platform::Offscreen &&
        start.level == LogLevel::Info)
        g_demoScanSeconds = total / static_cast<double>(runs);
    if (runs > 0 && mode == ImportMode::LargeScan && g_demoScanSeconds > 0)
        state.counters["demo_ratio"] = total / static_cast<double>(runs) / g_demoScanSeconds;
    for (size_t n = 0; n < std::size(ReportedPhases); ++n)
        if (phaseRuns[n] > 0)
            state.counters[ReportedPhases[n].counter] = phaseTotals[n] / static_cast<double>(phaseRuns[n]);
}
BENCHMARK_CAPTURE(BM_StartToFirstImage, scan, StartCase{ImportMode::Scan, Platform::Offscreen, LogLevel::Info})
    ->UseManualTime()
    ->Iterations(3)
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_StartToFirstImage, index, StartCase{ImportMode::Index, Platform::Offscreen, LogLevel::Info})
    ->UseManualTime()
    ->Iterations(3)
    ->Unit(benchmark::kMillisecond);
// The offscreen index start's phases, to set beside /xcb_index_phases.
BENCHMARK_CAPTURE(BM_StartToFirstImage, index_phases,
                  StartCase{ImportMode::Index, Platform::Offscreen, LogLevel::Debug})
    ->UseManualTime()
    ->Iterations(3)
    ->Unit(benchmark::kMillisecond);
// After /scan: its mean is the demo start the ratio is taken to.
BENCHMARK_CAPTURE(BM_StartToFirstImage, large_scan,
                  StartCase{ImportMode::LargeScan, Platform::Offscreen, LogLevel::Info})
    ->UseManualTime()
    ->Iterations(3)
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_StartToFirstImage, large_scan_phases,
                  StartCase{ImportMode::LargeScan, Platform::Offscreen, LogLevel::Debug})
    ->UseManualTime()
    ->Iterations(3)
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_StartToFirstImage, xcb_scan, StartCase{ImportMode::Scan, Platform::Xcb, LogLevel::Info})
    ->UseManualTime()
    ->Iterations(3)
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_StartToFirstImage, xcb_index, StartCase{ImportMode::Index, Platform::Xcb, LogLevel::Info})
    ->UseManualTime()
    ->Iterations(3)
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_StartToFirstImage, xcb_index_phases, StartCase{ImportMode::Index, Platform::Xcb, LogLevel::Debug})
    ->UseManualTime()
    ->Iterations(3)
    ->Unit(benchmark::kMillisecond);

} // namespace

#pragma once
// What the benchmarks of the program's imports share: the small CT image
// their files are links to, the watch over one start from the line that
// begins the import until the first image is painted and a little after,
// and the iterations of a benchmark made of such starts.

#include "BenchSupport.h"
#include "ProgramStartSupport.h"
#include "WmPingProbe.h"

#include <dcmtk/config/osconfig.h>
#include <dcmtk/dcmdata/dctk.h>
#include <dcmtk/oflog/oflog.h>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <limits>
#include <string>
#include <thread>
#include <vector>

namespace benchsupport
{

// One CT image of 64 x 64 pixels of that patient, its UIDs below `uid`.
inline bool WriteSmallCtImage(const std::filesystem::path& path, const std::string& uid, const char* patientName,
                              const char* patientId)
{
    OFLog::configure(OFLogger::ERROR_LOG_LEVEL);
    DcmFileFormat file;
    DcmDataset& ds = *file.getDataset();
    ds.putAndInsertString(DCM_SOPClassUID, UID_CTImageStorage);
    ds.putAndInsertString(DCM_SOPInstanceUID, (uid + ".1.1.1").c_str());
    ds.putAndInsertString(DCM_StudyInstanceUID, uid.c_str());
    ds.putAndInsertString(DCM_SeriesInstanceUID, (uid + ".1").c_str());
    ds.putAndInsertString(DCM_PatientName, patientName);
    ds.putAndInsertString(DCM_PatientID, patientId);
    ds.putAndInsertString(DCM_Modality, "CT");
    ds.putAndInsertString(DCM_StudyDate, "20200101");
    ds.putAndInsertString(DCM_SeriesNumber, "1");
    ds.putAndInsertString(DCM_InstanceNumber, "1");
    PutCtPixelModule(ds, 64);
    std::vector<Uint16> pixels(64 * 64);
    for (size_t i = 0; i < pixels.size(); ++i)
        pixels[i] = static_cast<Uint16>((i * 37) & 0xfff);
    ds.putAndInsertUint16Array(DCM_PixelData, pixels.data(), static_cast<unsigned long>(pixels.size()));
    return file.saveFile(path.c_str(), EXS_LittleEndianExplicit).good();
}

// What one start showed.
struct ImportStart
{
    double pingMs = 0;    // the longest a ping waited since the import began
    double pingAtS = 0;   // when that wait ended, after the import began
    double peakBytes = 0; // the program's highest resident memory
    long shownAtMs = -1;  // the first image's time after the start, -1 none
    long answers = 0;     // the pings answered
    bool importing = false;
    bool ended = false;  // the program ended meanwhile
    bool tooBig = false; // it grew past the bound and was left

    bool Shown() const { return importing && !ended && !tooBig && shownAtMs >= 0; }
    // Why the start gave no figure, with what was seen and the log's end.
    std::string Failure(int waitSeconds, const std::string& tail) const
    {
        return std::string(tooBig ? "past the memory bound" : ended ? "the program ended"
                                                          : !importing ? "no import began"
                                                                       : "no first image") +
               " within " + std::to_string(waitSeconds) + " s (longest ping " +
               std::to_string(static_cast<long>(pingMs)) + " ms, ended " +
               std::to_string(static_cast<long>(pingAtS * 1000)) + " ms after the import began; peak " +
               std::to_string(static_cast<long>(peakBytes / (1024 * 1024))) + " MB): " + tail;
    }
};

// Pings the program's windows every few milliseconds; the waits count from
// the log's `importBegins` line, and the watch ends `settleSeconds` after
// the first image was painted, when the program ends, after `waitSeconds`,
// or when its memory grows past `memoryBound` bytes. `endLine` (when set)
// stands for the first image's line: an import that shows no image ends
// there, and its time is that line's after the start.
inline ImportStart WatchImportStart(StartedProgram& program, WmPingProbe& probe, const char* importBegins,
                                    int waitSeconds, int settleSeconds,
                                    double memoryBound = std::numeric_limits<double>::infinity(),
                                    const char* endLine = nullptr)
{
    static constexpr const char* FirstImageLine = "First study image painted ";
    ImportStart start;
    const auto begin = std::chrono::steady_clock::now();
    const auto giveUp = begin + std::chrono::seconds(waitSeconds);
    auto settled = std::chrono::steady_clock::time_point::max();
    auto importBegan = begin;
    auto nextLook = begin;
    while (std::chrono::steady_clock::now() < std::min(giveUp, settled)) {
        probe.Step();
        const auto now = std::chrono::steady_clock::now();
        if (now >= nextLook && start.shownAtMs < 0) {
            nextLook = now + std::chrono::milliseconds(start.importing ? 200 : 20);
            start.peakBytes = std::max(start.peakBytes, program.peakBytes());
            if (start.peakBytes > memoryBound) {
                start.tooBig = true;
                break;
            }
            const std::string text = program.log();
            if (!start.importing && text.find(importBegins) != std::string::npos) {
                start.importing = true;
                importBegan = now;
                probe.Restart();
            }
            const size_t at = text.find(FirstImageLine);
            if (endLine == nullptr && at != std::string::npos && text.find(" ms after start", at) != std::string::npos) {
                start.shownAtMs = std::atol(text.c_str() + at + std::strlen(FirstImageLine));
                settled = now + std::chrono::seconds(settleSeconds);
            }
            // "<endLine>: <n> ms after start"
            const size_t end = endLine != nullptr ? text.find(endLine) : std::string::npos;
            if (end != std::string::npos && text.find(" ms after start", end) != std::string::npos) {
                start.shownAtMs = std::atol(text.c_str() + end + std::strlen(endLine) + 2);
                settled = now + std::chrono::seconds(settleSeconds);
            }
            if (!program.running()) {
                start.ended = true;
                break;
            }
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    start.pingMs = probe.LongestMs();
    start.pingAtS = std::chrono::duration<double>(probe.LongestEnd() - importBegan).count();
    start.peakBytes = std::max(start.peakBytes, program.peakBytes());
    start.answers = probe.Answers();
    return start;
}

// Whether the benchmark can start the program: what it starts and opens is
// there (`present`; else it is skipped as `missing`) and the X server runs.
inline bool CanStartProgram(benchmark::State& state, bool present, const char* missing)
{
    if (!present) {
        state.SkipWithError(missing);
        return false;
    }
    if (XDisplay().empty()) {
        state.SkipWithError("Xvfb did not start (package xvfb)");
        return false;
    }
    return true;
}

// How the starts of one benchmark are watched (WatchImportStart's lines and
// bounds).
struct ImportWatch {
    const char* importBegins;
    int waitSeconds;
    int settleSeconds;
    double memoryBound = std::numeric_limits<double>::infinity();
    const char* endLine = nullptr;
};

// What the starts of one benchmark showed together.
struct ImportFigures {
    double pingMs = 0;    // the longest wait of all starts
    double pingAtS = 0;   // when that wait ended, after its import began
    double peakBytes = 0; // the highest resident memory of all starts
    double shownS = 0;    // the last start's first image (or end line)
    long answers = 0;     // the pings answered in all starts

    // The counters ping_ms, peak_mb, ping_at_s and the shown time under the
    // name `shownCounter`.
    void Report(benchmark::State& state, const char* shownCounter) const
    {
        state.counters["ping_ms"] = pingMs;
        state.counters["peak_mb"] = peakBytes / (1024 * 1024);
        state.counters[shownCounter] = shownS;
        state.counters["ping_at_s"] = pingAtS;
    }
};

// The benchmark's iterations: each starts the program by `startProgram`
// (which returns its StartedProgram), pings its windows while `watch`
// watches the start, and takes the time of its first image as its own; a
// start that shows none skips the benchmark with the reason.
template <typename StartProgram>
ImportFigures WatchImportStarts(benchmark::State& state, StartProgram startProgram, const ImportWatch& watch)
{
    ImportFigures figures;
    for (auto _ : state) {
        StartedProgram program = startProgram();
        WmPingProbe probe(XDisplay());
        if (!probe.Ready()) {
            state.SkipWithError("the probe cannot reach the X server");
            break;
        }
        const ImportStart start = WatchImportStart(program, probe, watch.importBegins, watch.waitSeconds,
                                                   watch.settleSeconds, watch.memoryBound, watch.endLine);
        if (start.pingMs > figures.pingMs) {
            figures.pingMs = start.pingMs;
            figures.pingAtS = start.pingAtS;
        }
        figures.peakBytes = std::max(figures.peakBytes, start.peakBytes);
        figures.answers += start.answers;
        if (!start.Shown()) {
            state.SkipWithError(start.Failure(watch.waitSeconds, program.tail()).c_str());
            break;
        }
        figures.shownS = static_cast<double>(start.shownAtMs) / 1000.0;
        state.SetIterationTime(figures.shownS);
    }
    return figures;
}

} // namespace benchsupport

// A store job whose tool prints megabytes of warning lines besides the
// responses of its 20 files (as dcmsend does for a file with zero bytes after
// its data set), against the same tool with its output thrown away: the job
// reads the output once, line by line as it comes, so it takes about the
// tool's own time. The argument is the megabytes printed. On the build
// machine (load about 30 on 8 cores) the tool alone took 0.08, 0.16 and
// 0.58 s for 1, 4 and 20 MB, the job 0.12, 0.20 and 1.0 s; parsing all the
// output not yet parsed again after every read of 5119 bytes, as the job
// once did, took 0.66, 7.7 and 207 s.

#include "BenchSupport.h"
#include "QVSingleMoveHandler.h"
#include "QVSpawn.h"
#include "SettingsGlobals.h"

#include <benchmark/benchmark.h>

#include <fstream>
#include <string>

namespace {

constexpr int FileCount = 20;

// One megabyte of dcmsend's warning lines.
const std::string& warningFile()
{
    static const std::string path = [] {
        const std::string file =
            (benchsupport::WorkFolder("devodir-store-output-bench") / "warnings.txt").string();
        const std::string line =
            "W: DcmItem: Non-standard VR '  ' (00\\00) encountered while parsing element "
            "(0000,0000), assuming 2 byte length field\n";
        std::ofstream out(file, std::ios::binary);
        for (size_t written = 0; written + line.size() <= 1000000; written += line.size())
            out << line;
        return file;
    }();
    return path;
}

// The stand-in store tool: per file, an equal share of the warnings, then
// the file's response.
std::string toolScript(int64_t megabytes)
{
    const std::string path = (benchsupport::WorkFolder("devodir-store-output-bench") /
                              ("store-" + std::to_string(megabytes) + ".sh"))
                                 .string();
    std::ofstream out(path, std::ios::binary);
    out << "#!/bin/sh\nm=0\nf=0\n"
        << "while [ $f -lt " << FileCount << " ]; do\n"
        << "  while [ $m -lt $(( (f + 1) * " << megabytes << " / " << FileCount << " )) ]; do cat '"
        << warningFile() << "'; m=$((m + 1)); done\n"
        << "  echo 'I: Received C-STORE Response (Success)'\n  f=$((f + 1))\ndone\n";
    out.close();
    std::filesystem::permissions(path, std::filesystem::perms::owner_all);
    return path;
}

void ToolAlone(benchmark::State& state)
{
    const std::string tool = toolScript(state.range(0));
    for (auto _ : state) {
        std::string output;
        int error = 0;
        if (RunProgramCapture({"/bin/sh", "-c", "'" + tool + "' > /dev/null"}, output, error) != 0)
            state.SkipWithError("the tool failed");
    }
    state.SetBytesProcessed(state.iterations() * state.range(0) * 1000000);
}

void StoreJob(benchmark::State& state)
{
    StoreTool = toolScript(state.range(0));
    StoreParams = "";
    const std::string list = (benchsupport::WorkFolder("devodir-store-output-bench") / "Send1.txt").string();
    std::string entries;
    for (int i = 0; i < FileCount; ++i)
        entries += "\"/data/" + std::to_string(i) + ".dcm\"\r\n";
    for (auto _ : state) {
        state.PauseTiming();
        std::ofstream(list, std::ios::binary) << entries;
        QVSingleMoveHandler job("127.0.0.1", 104, "STORESCP", "DEVODIR", "", list, 1, "P", "S", false, "");
        state.ResumeTiming();
        job.Resume();
        job.WaitFor();
        if (job.GetRecord().GetStatus() != "Fertig" ||
            job.GetRecord().GetProgress() !=
                std::to_string(FileCount) + " von " + std::to_string(FileCount) + " Bildern")
            state.SkipWithError(
                ("the job ended as " + job.GetRecord().GetProgress() + " " + job.GetRecord().GetStatus())
                    .c_str());
    }
    state.SetBytesProcessed(state.iterations() * state.range(0) * 1000000);
}

} // namespace

BENCHMARK(ToolAlone)->Arg(1)->Arg(4)->Arg(20)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(StoreJob)->Arg(1)->Arg(4)->Arg(20)->Unit(benchmark::kMillisecond)->UseRealTime();

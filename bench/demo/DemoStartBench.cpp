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
// Counter ratio: the start's time / the time of BM_ReadStudyBytes. There is
// no goal yet.

#include "BenchSupport.h"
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

extern char** environ;

namespace {

namespace fs = std::filesystem;

constexpr const char* FirstImageLine = "First study image painted ";
constexpr int WaitSeconds = 120;

fs::path workFolder()
{
    return benchsupport::WorkFolder("devodir-demobench");
}

std::string readWhole(const fs::path& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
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

fs::path programPath()
{
    std::error_code ec;
    const fs::path exe = fs::read_symlink("/proc/self/exe", ec);
    return exe.parent_path().parent_path() / "bin" / "devodir";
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
    explicit ProgramStart(const fs::path& folder) : m_root(workFolder() / "start")
    {
        fs::remove_all(m_root);
        for (const char* name : {"cfg", "tmp", "run"})
            fs::create_directories(m_root / name);
        ::chmod((m_root / "run").c_str(), 0700);
        std::ofstream(m_root / "cfg" / "zuvor.ini") << "[ViewerSettings]\r\nUseDatabase=0\r\nKVHttpPort=0\r\n";
        std::ofstream(m_root / "cfg" / "screens.json")
            << R"({"screens":[{"name":"A","x":0,"y":0,"width":1920,"height":1080,"logicalDpi":96}]})";

        std::vector<std::string> environment;
        for (char** e = environ; *e != nullptr; ++e) {
            const std::string entry = *e;
            bool own = false;
            for (const char* name : {"QT_QPA_PLATFORM=", "KV_CFG_PATH=", "TMPDIR=", "XDG_RUNTIME_DIR=",
                                     "DEVODIR_UNATTENDED=", "KV_LOGENABLED=", "KV_LOGLEVEL="})
                own = own || entry.rfind(name, 0) == 0;
            if (!own)
                environment.push_back(entry);
        }
        environment.push_back("QT_QPA_PLATFORM=offscreen:configfile=" + (m_root / "cfg" / "screens.json").string());
        environment.push_back("KV_CFG_PATH=" + (m_root / "cfg").string());
        environment.push_back("TMPDIR=" + (m_root / "tmp").string());
        environment.push_back("XDG_RUNTIME_DIR=" + (m_root / "run").string());
        environment.push_back("DEVODIR_UNATTENDED=1");
        environment.push_back("KV_LOGENABLED=1");
        environment.push_back("KV_LOGLEVEL=INFO");

        const std::string program = programPath().string();
        const std::string argument = "PATH:" + folder.string();
        std::vector<char*> argv{const_cast<char*>(program.c_str()), const_cast<char*>(argument.c_str()), nullptr};
        std::vector<char*> envp;
        for (std::string& entry : environment)
            envp.push_back(entry.data());
        envp.push_back(nullptr);
        const std::string output = (m_root / "output.txt").string();
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
        posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, output.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        posix_spawn_file_actions_adddup2(&actions, STDOUT_FILENO, STDERR_FILENO);
        if (posix_spawn(&m_pid, program.c_str(), &actions, nullptr, argv.data(), envp.data()) != 0)
            m_pid = -1;
        posix_spawn_file_actions_destroy(&actions);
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

    std::string log() const
    {
        std::string text;
        std::error_code ec;
        for (const auto& entry : fs::directory_iterator(m_root / "tmp" / "Devodir" / "Log", ec))
            text += readWhole(entry.path());
        return text;
    }

    // The n of the first-image line; -1 when it did not come within the bound
    // or the program ended first.
    long waitForFirstImage()
    {
        const auto giveUp = std::chrono::steady_clock::now() + std::chrono::seconds(WaitSeconds);
        while (std::chrono::steady_clock::now() < giveUp) {
            const std::string text = log();
            const size_t at = text.find(FirstImageLine);
            if (at != std::string::npos && text.find(" ms after start", at) != std::string::npos)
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

    std::string tail() const
    {
        const std::string text = log() + readWhole(m_root / "output.txt");
        return text.substr(text.size() > 3000 ? text.size() - 3000 : 0);
    }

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
        const std::string data = readWhole(study() / ctstudy::DemoFileName(n));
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

enum class ImportMode { Scan, Index };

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

void BM_StartToFirstImage(benchmark::State& state, ImportMode mode)
{
    if (study().empty() || !fs::exists(programPath())) {
        state.SkipWithError("the demo study or the program is missing");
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
    double total = 0;
    int64_t runs = 0;
    for (auto _ : state) {
        // The copy is made outside the measured time: only the start counts.
        const fs::path folder = mode == ImportMode::Scan ? freshCopy("scan") : indexed;
        ProgramStart start(folder);
        const long ms = start.started() ? start.waitForFirstImage() : -1;
        if (ms < 0) {
            const std::string message = "no first-image line within " + std::to_string(WaitSeconds) + " s: " + start.tail();
            state.SkipWithError(message.c_str());
            break;
        }
        state.SetIterationTime(static_cast<double>(ms) / 1000.0);
        total += static_cast<double>(ms) / 1000.0;
        ++runs;
    }
    if (runs > 0 && g_readSeconds > 0)
        state.counters["ratio"] = total / static_cast<double>(runs) / g_readSeconds;
}
BENCHMARK_CAPTURE(BM_StartToFirstImage, scan, ImportMode::Scan)
    ->UseManualTime()
    ->Iterations(3)
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_StartToFirstImage, index, ImportMode::Index)
    ->UseManualTime()
    ->Iterations(3)
    ->Unit(benchmark::kMillisecond);

} // namespace

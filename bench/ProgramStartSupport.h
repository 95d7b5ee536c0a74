#pragma once
// What the benchmarks that start the program share: where the program lies
// beside them, the X server and session bus they start for it, its start
// folders and the start itself with an environment of the benchmark's own.

#include "ReportingServer.h"

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <initializer_list>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

namespace benchsupport
{

constexpr int ProgramScreenWidth = 1920;
constexpr int ProgramScreenHeight = 1080;

// build/bin/devodir beside the bench folder.
inline std::filesystem::path ProgramPath()
{
    std::error_code ec;
    const std::filesystem::path exe = std::filesystem::read_symlink("/proc/self/exe", ec);
    return exe.parent_path().parent_path() / "bin" / "devodir";
}

// ":<n>" of an Xvfb of 1920 x 1080 x 24 on the first free display, started
// once; empty when it did not start.
inline const std::string& XDisplay()
{
    static const ReportingServer server({"Xvfb", "-screen", "0",
                                         std::to_string(ProgramScreenWidth) + "x" +
                                             std::to_string(ProgramScreenHeight) + "x24",
                                         "-nolisten", "tcp", "-noreset", "-displayfd"},
                                        "");
    static const std::string display = server.line().empty() ? std::string() : ":" + server.line();
    return display;
}

// A session bus as every desktop session has one: without it the toolkit's
// accessibility bridge spends the start looking for a bus that no user's
// session lacks. Empty when the daemon did not start.
inline const std::string& SessionBusAddress()
{
    static const ReportingServer bus({"dbus-daemon", "--session", "--nofork", "--nopidfile"}, "--print-address=");
    return bus.line();
}

// The folders of one start below root (cfg, tmp, run), made afresh, and a
// zuvor.ini without the database and the HTTP call server.
inline void MakeStartFolders(const std::filesystem::path& root)
{
    std::filesystem::remove_all(root);
    for (const char* name : {"cfg", "tmp", "run"})
        std::filesystem::create_directories(root / name);
    ::chmod((root / "run").c_str(), 0700);
    std::ofstream(root / "cfg" / "zuvor.ini") << "[ViewerSettings]\r\nUseDatabase=0\r\nKVHttpPort=0\r\n";
}

// Starts the program (the build's, or the copy at `programPath`) with one
// argument (none when empty), its output (and errors) into `output`: the
// benchmark's environment without the variables `dropped` names, with
// `settings` ("NAME=value") in place of its own. -1 when it did not start.
inline pid_t SpawnProgram(const std::string& argument, const std::vector<std::string>& settings,
                          std::initializer_list<const char*> dropped, const std::string& output,
                          const std::filesystem::path& programPath = ProgramPath())
{
    std::vector<std::string> environment;
    for (char** e = environ; *e != nullptr; ++e) {
        const std::string entry = *e;
        const std::string name = entry.substr(0, entry.find('=') + 1);
        bool own = false;
        for (const char* drop : dropped)
            own = own || name == std::string(drop) + "=";
        for (const std::string& setting : settings)
            own = own || setting.rfind(name, 0) == 0;
        if (!own)
            environment.push_back(entry);
    }
    environment.insert(environment.end(), settings.begin(), settings.end());
    const std::string program = programPath.string();
    std::string argumentText = argument;
    std::vector<char*> argv{const_cast<char*>(program.c_str())};
    if (!argumentText.empty())
        argv.push_back(argumentText.data());
    argv.push_back(nullptr);
    std::vector<char*> envp;
    for (std::string& entry : environment)
        envp.push_back(entry.data());
    envp.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, output.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    posix_spawn_file_actions_adddup2(&actions, STDOUT_FILENO, STDERR_FILENO);
    pid_t pid = -1;
    if (posix_spawn(&pid, program.c_str(), &actions, nullptr, argv.data(), envp.data()) != 0)
        pid = -1;
    posix_spawn_file_actions_destroy(&actions);
    return pid;
}

inline std::string ReadWholeFile(const std::filesystem::path& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// The log of the start with that root: every file of its log folder.
inline std::string StartLog(const std::filesystem::path& root)
{
    std::string text;
    std::error_code ec;
    for (const auto& entry : std::filesystem::directory_iterator(root / "tmp" / "Devodir" / "Log", ec))
        text += ReadWholeFile(entry.path());
    return text;
}

// The last `length` characters of the start's log and output, for a message.
inline std::string StartTail(const std::filesystem::path& root, size_t length)
{
    const std::string text = StartLog(root) + ReadWholeFile(root / "output.txt");
    return text.substr(text.size() > length ? text.size() - length : 0);
}

// One start of the program as a user starts it (xcb on the benchmark's X
// server, its DEBUG log), in folders of its own below `root`; ended (SIGKILL)
// with the object. With BENCH_KEEP_LOG=<file> its log is kept there.
class StartedProgram
{
public:
    StartedProgram(const std::filesystem::path& root, const std::string& argument,
                   const std::filesystem::path& programPath = ProgramPath())
        : m_root(root)
    {
        MakeStartFolders(m_root);
        std::vector<std::string> settings{"QT_QPA_PLATFORM=xcb", "DISPLAY=" + XDisplay(),
                                          "KV_CFG_PATH=" + (m_root / "cfg").string(),
                                          "TMPDIR=" + (m_root / "tmp").string(),
                                          "XDG_RUNTIME_DIR=" + (m_root / "run").string(), "DEVODIR_UNATTENDED=1",
                                          // The start's phases are DEBUG lines.
                                          "KV_LOGENABLED=1", "KV_LOGLEVEL=DEBUG"};
        if (!SessionBusAddress().empty())
            settings.push_back("DBUS_SESSION_BUS_ADDRESS=" + SessionBusAddress());
        m_pid = SpawnProgram(argument, settings, {"WAYLAND_DISPLAY", "DBUS_SESSION_BUS_ADDRESS"},
                             (m_root / "output.txt").string(), programPath);
    }
    ~StartedProgram()
    {
        if (const char* keep = std::getenv("BENCH_KEEP_LOG"))
            std::ofstream(keep, std::ios::binary) << log();
        if (m_pid > 0) {
            ::kill(m_pid, SIGKILL);
            int status = 0;
            ::waitpid(m_pid, &status, 0);
        }
    }
    StartedProgram(const StartedProgram&) = delete;
    StartedProgram& operator=(const StartedProgram&) = delete;

    bool running()
    {
        int status = 0;
        if (m_pid > 0 && ::waitpid(m_pid, &status, WNOHANG) == m_pid)
            m_pid = -1;
        return m_pid > 0;
    }

    std::string log() const { return StartLog(m_root); }

    // The highest resident memory of the program so far, in bytes.
    double peakBytes() const { return statusBytes("VmHWM"); }

    // A memory value of the program's /proc status ("VmRSS", "VmHWM") in
    // bytes; 0 when missing.
    double statusBytes(const std::string& key) const
    {
        std::ifstream status("/proc/" + std::to_string(m_pid) + "/status");
        std::string line;
        while (std::getline(status, line))
            if (line.rfind(key + ":", 0) == 0)
                return std::atof(line.c_str() + key.size() + 1) * 1024;
        return 0;
    }

    // The CPU time the program took so far, user and system, of all its
    // threads (those that ended too), in seconds.
    double cpuSeconds() const
    {
        const std::string stat = ReadWholeFile("/proc/" + std::to_string(m_pid) + "/stat");
        // Fields after the command's closing parenthesis: state is the 3rd
        // field of the line, utime the 14th and stime the 15th.
        const size_t close = stat.rfind(')');
        if (close == std::string::npos)
            return 0;
        std::istringstream fields(stat.substr(close + 2));
        std::string field;
        double ticks = 0;
        for (int n = 3; n <= 15 && fields >> field; ++n)
            if (n >= 14)
                ticks += std::atof(field.c_str());
        return ticks / static_cast<double>(::sysconf(_SC_CLK_TCK));
    }

    std::string tail() const { return StartTail(m_root, 2000); }

private:
    std::filesystem::path m_root;
    pid_t m_pid = -1;
};

} // namespace benchsupport

#pragma once
// Small RAII helpers every test folder uses: a temporary folder, an
// environment variable or C locale for the extent of a test, whole files read
// and written, the log opened in a temporary folder (or the log stream sent to
// a file) and read back, a socket file nobody can open, the text of an
// exception, the folders of test data, and what scripts/setup provides.

#include "IQVCriticalSection.h"
#include "QVException.h"
#include "QVLog.h"
#include "TQVGuard.h"
#include "TQVString.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <locale.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <sys/un.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <chrono>
#include <condition_variable>
#include <clocale>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <functional>
#include <initializer_list>
#include <memory>
#include <mutex>
#include <optional>
#include <sstream>
#include <thread>
#include <stdexcept>
#include <string>
#include <vector>

extern char** environ;

namespace devodirtest {

// A fresh folder below the temporary folder ($TMPDIR, else /tmp), removed
// with everything in it at the end.
class TempFolder
{
public:
    explicit TempFolder(const std::string& prefix = "devodir-test")
    {
        std::string pattern = (std::filesystem::temp_directory_path() / (prefix + "-XXXXXX")).string();
        if (::mkdtemp(pattern.data()) == nullptr)
            throw std::runtime_error("mkdtemp failed for " + pattern);
        m_path = pattern;
    }
    ~TempFolder()
    {
        std::error_code ec;
        std::filesystem::remove_all(m_path, ec);
    }
    TempFolder(const TempFolder&) = delete;
    TempFolder& operator=(const TempFolder&) = delete;

    const std::string& path() const { return m_path; }
    // A name inside the folder.
    TQVString file(const std::string& name) const { return TQVString(m_path + "/" + name); }
    TQVString operator/(const std::string& name) const { return file(name); }

private:
    std::string m_path;
};

// Sets a global for the scope and gives the old value back.
template <class T>
class ScopedGlobal
{
public:
    ScopedGlobal(T& global, T value) : m_global(global), m_saved(global) { m_global = value; }
    ~ScopedGlobal() { m_global = m_saved; }
    ScopedGlobal(const ScopedGlobal&) = delete;
    ScopedGlobal& operator=(const ScopedGlobal&) = delete;

private:
    T& m_global;
    T m_saved;
};

// Sets (or with nullopt unsets) a variable and restores it afterwards.
class ScopedEnv
{
public:
    ScopedEnv(const char* name, std::optional<std::string> value) : m_name(name)
    {
        if (const char* old = std::getenv(name))
            m_old = std::string(old);
        if (value)
            ::setenv(name, value->c_str(), 1);
        else
            ::unsetenv(name);
    }
    ~ScopedEnv()
    {
        if (m_old)
            ::setenv(m_name.c_str(), m_old->c_str(), 1);
        else
            ::unsetenv(m_name.c_str());
    }
    ScopedEnv(const ScopedEnv&) = delete;
    ScopedEnv& operator=(const ScopedEnv&) = delete;

private:
    std::string m_name;
    std::optional<std::string> m_old;
};

// A configuration folder, a temporary folder and a runtime folder of the
// test's own, set before anything reads them.
class IsolatedEnvironment
{
public:
    IsolatedEnvironment()
        : m_configEnv("KV_CFG_PATH", m_config.path()), m_tempEnv("TMPDIR", m_temp.path()),
          m_runtimeEnv("XDG_RUNTIME_DIR", m_runtime.path())
    {
    }
    const TempFolder& config() const { return m_config; }
    const TempFolder& temp() const { return m_temp; }
    const TempFolder& runtime() const { return m_runtime; }

private:
    TempFolder m_config;
    TempFolder m_temp;
    TempFolder m_runtime;
    ScopedEnv m_configEnv;
    ScopedEnv m_tempEnv;
    ScopedEnv m_runtimeEnv;
};

// Switches one category (all by default) of the C locale for the extent of a
// test; ok() tells whether the machine has the locale.
class ScopedCLocale
{
public:
    explicit ScopedCLocale(const char* name, int category = LC_ALL) : m_category(category)
    {
        const char* old = std::setlocale(category, nullptr);
        m_old = old != nullptr ? old : "C";
        m_ok = std::setlocale(category, name) != nullptr;
    }
    ~ScopedCLocale() { std::setlocale(m_category, m_old.c_str()); }
    ScopedCLocale(const ScopedCLocale&) = delete;
    ScopedCLocale& operator=(const ScopedCLocale&) = delete;

    bool ok() const { return m_ok; }

private:
    int m_category;
    std::string m_old;
    bool m_ok = false;
};

// The bytes of a file; empty when it cannot be read.
inline std::string readFile(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::ostringstream bytes;
    bytes << in.rdbuf();
    return bytes.str();
}

// Replaces a file's bytes; a file that cannot be written fails the test.
inline void writeFile(const std::string& path, const std::string& bytes)
{
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    if (!out.good())
        ADD_FAILURE() << "cannot write " << path;
}

// The names in a folder, sorted: what a write left there (a stray temporary
// file, say).
inline std::vector<std::string> fileNamesIn(const std::string& folder)
{
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(folder))
        names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

inline std::vector<std::string> splitLines(const std::string& text)
{
    std::vector<std::string> result;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);)
        result.push_back(line);
    return result;
}

// One log line: level tag ("[ERROR]" ...) and message.
struct LogLine
{
    std::string level;
    std::string message;
};

// The run's log opened in a temporary folder at a level (TRACE by default),
// with an optional lock, as the process entry opens it; closed at the end.
class OpenedLog
{
public:
    explicit OpenedLog(const char* level = "TRACE", std::unique_ptr<IQVCriticalSection> lock = nullptr)
        : m_folder("devodir-log"), m_enabled("KV_LOGENABLED", std::string("1")),
          m_level("KV_LOGLEVEL", std::string(level))
    {
        ResetLogForTests();
        std::tm start{};
        start.tm_year = 2019 - 1900;
        start.tm_mon = 1;
        start.tm_mday = 1;
        start.tm_hour = 3;
        start.tm_min = 4;
        start.tm_sec = 5;
        OpenLogIn(m_folder.path(), start, std::move(lock));
    }
    ~OpenedLog() { ResetLogForTests(); }
    OpenedLog(const OpenedLog&) = delete;
    OpenedLog& operator=(const OpenedLog&) = delete;

    const std::string& folder() const { return m_folder.path(); }
    std::string content() const { return readFile(LogFilePath()); }

    // The lines after the two header lines, as written.
    std::vector<std::string> bodyLines() const
    {
        std::vector<std::string> all = splitLines(content());
        if (all.size() >= 2)
            all.erase(all.begin(), all.begin() + 2);
        return all;
    }

    // Every log line split into level tag and message; the header is no log line.
    std::vector<LogLine> entries() const
    {
        std::vector<LogLine> result;
        for (const std::string& line : splitLines(content())) {
            // timestamp \t level \t thread \t message \t\t\t\t [ FILE: ... ]
            const size_t t1 = line.find('\t');
            const size_t t2 = t1 == std::string::npos ? t1 : line.find('\t', t1 + 1);
            const size_t t3 = t2 == std::string::npos ? t2 : line.find('\t', t2 + 1);
            const size_t tail = t3 == std::string::npos ? t3 : line.rfind("\t\t\t\t[ FILE:");
            if (tail == std::string::npos || tail < t3)
                continue;
            result.push_back({line.substr(t1 + 1, t2 - t1 - 1), line.substr(t3 + 1, tail - t3 - 1)});
        }
        return result;
    }

    // The messages of one level tag, in order.
    std::vector<std::string> messages(const std::string& level) const
    {
        std::vector<std::string> result;
        for (const LogLine& line : entries()) {
            if (line.level == level)
                result.push_back(line.message);
        }
        return result;
    }

    size_t count(const std::string& level, const std::string& message) const
    {
        const std::vector<std::string> all = messages(level);
        return static_cast<size_t>(std::count(all.begin(), all.end(), message));
    }

    size_t countStartingWith(const std::string& level, const std::string& prefix) const
    {
        const std::vector<std::string> all = messages(level);
        return static_cast<size_t>(std::count_if(all.begin(), all.end(), [&](const std::string& message) {
            return message.rfind(prefix, 0) == 0;
        }));
    }

    bool has(const std::string& level, const std::string& message) const { return count(level, message) > 0; }
    bool hasStartingWith(const std::string& level, const std::string& prefix) const
    {
        return countStartingWith(level, prefix) > 0;
    }

private:
    TempFolder m_folder;
    ScopedEnv m_enabled;
    ScopedEnv m_level;
};

// Sends the log stream, at a threshold (every level by default), to a file of
// its own for the life of the object, without opening the run's log.
class LogCapture
{
public:
    explicit LogCapture(int32_t threshold = QV_LOG_TRACE)
        : m_folder("devodir-logcapture"), m_path(m_folder.file("capture.log")), m_stream(m_path, std::ios::binary),
          m_savedStream(::LogStream), m_savedThreshold(::LogLevelThreshold), m_savedLock(::LogLock)
    {
        // Without an open log there is no lock, and connection threads that
        // log at once would write over each other's lines in the stream.
        if (::LogLock == nullptr)
            ::LogLock = &captureLock();
        QVGuard guard(::LogLock, false, true);
        ::LogStream = &m_stream;
        ::LogLevelThreshold = threshold;
    }
    ~LogCapture()
    {
        {
            // A line being written when the capture ends still goes to our stream.
            QVGuard guard(::LogLock, false, true);
            ::LogStream = m_savedStream;
            ::LogLevelThreshold = m_savedThreshold;
        }
        ::LogLock = m_savedLock;
    }
    LogCapture(const LogCapture&) = delete;
    LogCapture& operator=(const LogCapture&) = delete;

    std::string text()
    {
        QVGuard guard(::LogLock, false, true);
        m_stream.flush();
        return readFile(m_path);
    }
    std::vector<std::string> lines() { return splitLines(text()); }
    // How many lines hold the text.
    size_t count(const std::string& text)
    {
        const std::vector<std::string> all = lines();
        return static_cast<size_t>(std::count_if(all.begin(), all.end(), [&](const std::string& line) {
            return line.find(text) != std::string::npos;
        }));
    }

private:
    // Lives as long as the process: a thread may still hold it after the
    // capture that handed it out has ended.
    static IQVCriticalSection& captureLock()
    {
        class Lock : public IQVCriticalSection
        {
        public:
            void enter() override { m_mutex.lock(); }
            void leave() override { m_mutex.unlock(); }

        private:
            std::recursive_mutex m_mutex;
        };
        static Lock lock;
        return lock;
    }

    TempFolder m_folder;
    std::string m_path;
    std::ofstream m_stream;
    std::ofstream* m_savedStream;
    int32_t m_savedThreshold;
    IQVCriticalSection* m_savedLock;
};

// A Unix-domain socket bound at a path and not listening: a name that exists,
// is no folder and that open() refuses, whoever asks. Closed (and the name left
// in place, as a crashed server leaves it) at destruction.
class SocketFile
{
public:
    explicit SocketFile(const std::string& path) : m_fd(::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0))
    {
        sockaddr_un address{};
        address.sun_family = AF_UNIX;
        EXPECT_LT(path.size(), sizeof address.sun_path) << path;
        std::strncpy(address.sun_path, path.c_str(), sizeof address.sun_path - 1);
        m_bound = m_fd >= 0 && ::bind(m_fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0;
        EXPECT_TRUE(m_bound) << path;
    }
    ~SocketFile()
    {
        if (m_fd >= 0)
            ::close(m_fd);
    }
    SocketFile(const SocketFile&) = delete;
    SocketFile& operator=(const SocketFile&) = delete;

    bool bound() const { return m_bound; }

private:
    int m_fd;
    bool m_bound = false;
};

// The reason of the E that the action throws, "(no exception)" when it throws
// none; info, when given, receives the exception's extra information.
template <class E = QVException>
std::string messageOf(const std::function<void()>& action, std::string* info = nullptr)
{
    try {
        action();
    } catch (const E& e) {
        if (info != nullptr)
            *info = e.getInfo();
        return e.what();
    }
    return "(no exception)";
}

// What operator<< writes of a value.
template <class T>
std::string printed(const T& value)
{
    std::ostringstream out;
    out << value;
    return out.str();
}

// The repository's data folder. CTest names it; a test program started by
// hand, from whatever working folder, finds it in the first folder above its
// executable that holds the sources (the build folders live in the checkout).
// This header's own path is relative to the build folder when ccache's base
// folder rewrote it, so it serves only when absolute or nothing else is found.
inline std::filesystem::path dataFolder()
{
    if (const char* env = std::getenv("DEVODIR_TEST_DATA"); env != nullptr && *env != '\0')
        return env;
    const std::filesystem::path besideThisHeader =
        std::filesystem::path(__FILE__).parent_path() / ".." / ".." / ".." / "data";
    std::error_code ignored;
    if (besideThisHeader.is_absolute() && std::filesystem::is_directory(besideThisHeader / "program", ignored))
        return besideThisHeader;
    const std::filesystem::path program = std::filesystem::read_symlink("/proc/self/exe", ignored);
    for (std::filesystem::path folder = program.parent_path(); folder.has_relative_path();
         folder = folder.parent_path()) {
        if (std::filesystem::is_directory(folder / "data" / "program", ignored)
            && std::filesystem::exists(folder / "CMakeLists.txt", ignored))
            return folder / "data";
    }
    return besideThisHeader;
}

// Debian's python3-pydicom ships these real DICOM files.
inline const std::string kPydicomTestFiles = "/usr/lib/python3/dist-packages/pydicom/data/test_files";

inline std::filesystem::path pydicomFile(const std::string& name)
{
    return std::filesystem::path(kPydicomTestFiles) / name;
}

inline std::filesystem::path pydicomCharsetFile(const std::string& name)
{
    return std::filesystem::path("/usr/lib/python3/dist-packages/pydicom/data/charset_files") / name;
}

// A parent/child test's child half is named DISABLED_...: it runs only when
// its parent starts this program again for it (RunTestsInChild, the screen
// tests under xvfb-run) with --gtest_also_run_disabled_tests, never as a case
// of its own that would only skip.
inline const std::string kRunChildCases = "--gtest_also_run_disabled_tests";

// The variables a screen test's child that shows pages in Qt WebEngine runs
// with, written before xvfb-run in its command: the xcb platform, the
// engine's sandbox and GPU off (a root or container run has neither); under
// AddressSanitizer also its new/delete size check, which Chromium's own code
// inside WebEngine trips (it frees some objects through a base of another
// size).
inline std::string WebEngineChildEnvironment()
{
    const char* asan = std::getenv("ASAN_OPTIONS");
    const std::string sanitizer =
        asan != nullptr ? "ASAN_OPTIONS='" + std::string(asan) + ":new_delete_type_mismatch=0' " : std::string();
    return sanitizer + "QT_QPA_PLATFORM=xcb QTWEBENGINE_DISABLE_SANDBOX=1 "
                       "QTWEBENGINE_CHROMIUM_FLAGS='--no-sandbox --disable-gpu --disable-background-networking' ";
}

// Waits for a child of the test to end, at most `bound`: past it the child is
// killed, the test fails naming `what`, and the killed child's status is
// given. The child's id, as waitpid gives it (-1 when it is no child).
inline pid_t WaitForChild(pid_t child, int& status, const std::string& what,
                          std::chrono::seconds bound = std::chrono::minutes(5))
{
    const auto giveUp = std::chrono::steady_clock::now() + bound;
    for (;;) {
        const pid_t ended = waitpid(child, &status, WNOHANG);
        if (ended != 0)
            return ended;
        if (std::chrono::steady_clock::now() > giveUp) {
            ::kill(child, SIGKILL);
            ADD_FAILURE() << what << " did not end within " << bound.count() << " s";
            return waitpid(child, &status, 0);
        }
        ::usleep(2000);
    }
}

// Runs the tests of `filter` (child halves included) in a new process of this
// test program, with the process's environment where `extraEnvironment`
// ("NAME=value" entries) replaces or adds variables. The exit status (-1 when
// the child could not run or did not exit), and stdout and stderr of the child
// in `output`.
inline int RunTestsInChild(const std::string& filter, const std::vector<std::string>& extraEnvironment,
                           std::string& output)
{
    std::vector<std::string> environment;
    for (char** e = environ; *e != nullptr; ++e) {
        const std::string entry = *e;
        bool replaced = false;
        for (const std::string& extra : extraEnvironment)
            replaced = replaced || entry.compare(0, extra.find('=') + 1, extra, 0, extra.find('=') + 1) == 0;
        if (!replaced)
            environment.push_back(entry);
    }
    environment.insert(environment.end(), extraEnvironment.begin(), extraEnvironment.end());
    std::vector<char*> envp;
    for (std::string& e : environment)
        envp.push_back(e.data());
    envp.push_back(nullptr);

    TempFolder folder("devodir-child");
    const std::string outputFile = folder.file("child.txt");
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, outputFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    posix_spawn_file_actions_adddup2(&actions, STDOUT_FILENO, STDERR_FILENO);
    std::string program = "/proc/self/exe";
    std::string filterArgument = "--gtest_filter=" + filter;
    std::string childCases = kRunChildCases;
    char* argv[] = {program.data(), filterArgument.data(), childCases.data(), nullptr};
    pid_t child = 0;
    const int spawned = posix_spawn(&child, program.c_str(), &actions, nullptr, argv, envp.data());
    posix_spawn_file_actions_destroy(&actions);
    if (spawned != 0) {
        output = std::string("posix_spawn: ") + std::strerror(spawned);
        return -1;
    }
    int status = 0;
    if (WaitForChild(child, status, "the child case " + filter, std::chrono::minutes(15)) != child)
        status = -1;
    output = readFile(outputFile);
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// Whether an executable of that name is in one of PATH's folders.
inline bool OnPath(const std::string& program)
{
    const char* path = std::getenv("PATH");
    std::istringstream folders(path != nullptr ? path : "");
    std::string folder;
    while (std::getline(folders, folder, ':'))
        if (!folder.empty() && ::access((folder + "/" + program).c_str(), X_OK) == 0)
            return true;
    return false;
}

// What a test needs that scripts/setup installs or sets up (a program on
// PATH, the German locale, python3-pydicom's files, the imaging plug-in): a
// missing one fails the test, naming it, instead of skipping it unseen.
//   ASSERT_TRUE(devodirtest::SetupProvides(OnPath("dcmdump"), "dcmdump (package dcmtk)"));
inline ::testing::AssertionResult SetupProvides(bool present, const std::string& what)
{
    if (present)
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << what << " is missing; scripts/setup installs it";
}

// A program on PATH that scripts/setup installs, and its Debian package.
inline ::testing::AssertionResult SetupProgram(const std::string& program, const std::string& package)
{
    return SetupProvides(OnPath(program), program + " (package " + package + ")");
}

// The German locale the tests of regional settings run under.
inline const char* const kGermanLocale = "de_DE.UTF-8";
inline ::testing::AssertionResult SetupGermanLocale()
{
    const locale_t german = ::newlocale(LC_ALL_MASK, kGermanLocale, static_cast<locale_t>(nullptr));
    if (german != static_cast<locale_t>(nullptr))
        ::freelocale(german);
    return SetupProvides(german != static_cast<locale_t>(nullptr), std::string("the locale ") + kGermanLocale);
}

// xvfb-run and Xvfb, for the tests that take screenshots on an X server of
// their own.
inline ::testing::AssertionResult SetupXvfb()
{
    return SetupProvides(OnPath("xvfb-run") && OnPath("Xvfb"), "xvfb-run and Xvfb (packages xvfb, xauth)");
}

// One of python3-pydicom's test files (pydicomFile).
inline ::testing::AssertionResult SetupPydicomFile(const std::filesystem::path& file)
{
    return SetupProvides(std::filesystem::exists(file), file.string() + " (package python3-pydicom)");
}

// This process's environment without the variables named, with the given
// "NAME=value" entries added: what a child gets that has some variables of
// its own, such as a program run on an X server of its own.
inline std::vector<std::string> EnvironmentReplacing(std::initializer_list<const char*> names,
                                                     const std::vector<std::string>& added)
{
    std::vector<std::string> environment;
    for (char** e = environ; *e != nullptr; ++e) {
        const std::string entry(*e);
        const bool replaced = std::any_of(names.begin(), names.end(), [&entry](const char* name) {
            const size_t length = std::strlen(name);
            return entry.size() > length && entry.compare(0, length, name) == 0 && entry[length] == '=';
        });
        if (!replaced)
            environment.push_back(entry);
    }
    environment.insert(environment.end(), added.begin(), added.end());
    return environment;
}

// Runs a program (looked up in PATH) with exactly the given environment,
// standard input from /dev/null and both outputs into outputFile, and waits
// for it: its exit status, -1 when it could not start or did not exit.
inline int SpawnAndWait(const std::vector<std::string>& arguments, const std::vector<std::string>& environment,
                        const std::string& outputFile)
{
    std::vector<char*> argv;
    for (const std::string& a : arguments)
        argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    std::vector<char*> envp;
    for (const std::string& e : environment)
        envp.push_back(const_cast<char*>(e.c_str()));
    envp.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, outputFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    posix_spawn_file_actions_adddup2(&actions, STDOUT_FILENO, STDERR_FILENO);
    pid_t child = 0;
    const int spawned = posix_spawnp(&child, argv[0], &actions, nullptr, argv.data(), envp.data());
    posix_spawn_file_actions_destroy(&actions);
    if (spawned != 0)
        return -1;
    // A tool of a test ends in seconds; one that hangs is killed at the
    // bound, and the call fails saying so.
    int status = 0;
    if (WaitForChild(child, status, arguments.front()) != child)
        return -1;
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// A test that changes the working folder (the program's start does, into its
// program folder, often a temporary one the test then removes) gets the
// process's first folder back when it ends, so later tests of the same
// process, and the programs they start, do not run in a removed folder.
class RestoreWorkingFolder : public ::testing::EmptyTestEventListener
{
public:
    explicit RestoreWorkingFolder(std::string folder) : m_folder(std::move(folder)) {}

    void OnTestEnd(const ::testing::TestInfo&) override
    {
        if (!m_folder.empty() && ::chdir(m_folder.c_str()) != 0)
            std::fprintf(stderr, "cannot return to the folder %s: %s\n", m_folder.c_str(), std::strerror(errno));
    }

private:
    std::string m_folder;
};

// GoogleTest's brief output (CTest's shards) counts a process's skipped cases
// without naming them; this names each one as the full output does, so that
// scripts/test can list every skip.
class NameSkippedCases : public ::testing::EmptyTestEventListener
{
public:
    void OnTestEnd(const ::testing::TestInfo& test) override
    {
        if (GTEST_FLAG_GET(brief) && test.result() != nullptr && test.result()->Skipped())
            std::printf("[  SKIPPED ] %s.%s\n", test.test_suite_name(), test.name());
    }
};

// CTest runs each test program in shards, telling every process its shard
// through GoogleTest's sharding variables. GoogleTest has chosen the process's
// cases before any environment is set up; the variables are then dropped, so
// a test that starts this program again for a child case (RunTestsInChild, the
// screen tests under xvfb-run) runs that case and not only its shard of it.
// The same set-up installs the working folder's guard and the skips' names
// above.
//
// Instances of the program meet in the user's runtime folder: each finds the
// others' controller windows there, and the one in front takes the HTTP call
// server and the RIS link from the rest. Test processes run side by side
// (CTest's shards, other programs' tests) and would be such instances to each
// other: a shard's call server stopped by another shard's window coming to
// the front. So each test process gets a runtime folder of its own, which the
// children it starts inherit (a child case, a peer process of the same user);
// a fixture that needs another sets XDG_RUNTIME_DIR for its extent. The
// temporary folder goes the same way: the program keeps its log, downloads
// and updates under fixed names in $TMPDIR/Devodir.
class TestProcessEnvironment : public ::testing::Environment
{
public:
    static constexpr const char* OwnRuntimeVariable = "DEVODIR_TEST_RUNTIME_DIR";

    void SetUp() override
    {
        ::unsetenv("GTEST_TOTAL_SHARDS");
        ::unsetenv("GTEST_SHARD_INDEX");
        if (std::getenv(OwnRuntimeVariable) == nullptr)
            m_runtime = std::make_unique<OwnRuntime>();
        std::error_code error;
        const std::filesystem::path folder = std::filesystem::current_path(error);
        if (!error)
            ::testing::UnitTest::GetInstance()->listeners().Append(new RestoreWorkingFolder(folder.string()));
        ::testing::UnitTest::GetInstance()->listeners().Append(new NameSkippedCases);
    }

    void TearDown() override { m_runtime.reset(); }

private:
    struct OwnRuntime
    {
        TempFolder folder{"devodir-test-runtime"};
        TempFolder temp{"devodir-test-tmp"};
        ScopedEnv marker{OwnRuntimeVariable, folder.path()};
        ScopedEnv runtime{"XDG_RUNTIME_DIR", folder.path()};
        ScopedEnv tempEnv{"TMPDIR", temp.path()};
    };
    // Set when this process made the folders; removed after the last case.
    std::unique_ptr<OwnRuntime> m_runtime;
};

inline ::testing::Environment* const TestProcessSetUp =
    ::testing::AddGlobalTestEnvironment(new TestProcessEnvironment);

// How long a test waits for what another thread, a peer process or the
// event loop is to bring before it fails. Only a broken run waits that long:
// the bound keeps it from hanging the suite and measures nothing, so it is
// generous enough for a machine kept busy by other work and the sanitizers.
inline constexpr std::chrono::seconds WaitBound{60};

// Polls `done` every millisecond until it holds (true) or `limit` has passed
// (false): a wait for another thread that fails the test instead of spinning
// for ever. ASSERT_TRUE(devodirtest::WaitUntil([&] { return ran.load(); }));
inline bool WaitUntil(const std::function<bool()>& done, std::chrono::milliseconds limit = WaitBound)
{
    const auto end = std::chrono::steady_clock::now() + limit;
    while (!done()) {
        if (std::chrono::steady_clock::now() >= end)
            return false;
        ::usleep(1000);
    }
    return true;
}

// Bounds a wait that has no limit of its own, for the extent of the guard:
// the unlimited wait of an object under test, a join, a child's end. Should
// the scope last past `bound`, the test fails naming `what` and `release`
// (when given) runs on the guard's thread to end the wait (set the event the
// wait is for, kill the child); should it last another bound all the same,
// the process ends with the message rather than hold its shard for ever.
//   WaitGuard guard("the worker to end", [&] { event->set(); });
//   EXPECT_EQ(event->wait(INFINITE), WAIT_OBJECT_0);
class WaitGuard
{
public:
    explicit WaitGuard(std::string what, std::function<void()> release = {},
                       std::chrono::milliseconds bound = WaitBound)
        : m_what(std::move(what)), m_release(std::move(release)), m_bound(bound), m_watch([this] { watch(); })
    {
    }
    ~WaitGuard()
    {
        {
            std::lock_guard<std::mutex> hold(m_lock);
            m_ended = true;
        }
        m_changed.notify_all();
        m_watch.join();
    }
    WaitGuard(const WaitGuard&) = delete;
    WaitGuard& operator=(const WaitGuard&) = delete;

private:
    void watch()
    {
        std::unique_lock<std::mutex> hold(m_lock);
        if (m_changed.wait_for(hold, m_bound, [this] { return m_ended; }))
            return;
        ADD_FAILURE() << "waited " << std::chrono::duration_cast<std::chrono::seconds>(m_bound).count()
                      << " s for " << m_what;
        if (m_release) {
            hold.unlock();
            m_release();
            hold.lock();
        }
        if (m_changed.wait_for(hold, m_bound, [this] { return m_ended; }))
            return;
        std::fprintf(stderr, "The wait for %s did not end: the test program stops.\n", m_what.c_str());
        std::fflush(stderr);
        std::_Exit(EXIT_FAILURE);
    }

    std::string m_what;
    std::function<void()> m_release;
    std::chrono::milliseconds m_bound;
    std::mutex m_lock;
    std::condition_variable m_changed;
    bool m_ended = false;
    // Last: it starts once the members it reads are made.
    std::thread m_watch;
};

// Whether the thread of this process with the kernel id `thread` (its
// gettid()) sleeps in the kernel: blocked in a read, a poll or a wait rather
// than running. A test that means to act on a blocked thread waits for this
// instead of for a time the thread would take to get there.
inline bool ThreadAsleep(pid_t thread)
{
    const std::string stat = readFile("/proc/self/task/" + std::to_string(thread) + "/stat");
    // "tid (name) state ...": the name may hold spaces and parentheses.
    const size_t name = stat.rfind(')');
    return name != std::string::npos && name + 2 < stat.size() && stat[name + 2] == 'S';
}

// A shared pointer to an object the test owns itself (the pointer never
// deletes it), for records that hold their parts by shared pointer.
template <class T>
std::shared_ptr<T> unowned(T& object)
{
    return std::shared_ptr<T>(&object, [](T*) {});
}

} // namespace devodirtest

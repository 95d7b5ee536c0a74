#include "TestSettingsSupport.h"

#include "TApplication.h"

#include <spawn.h>
#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <memory>
#include <sstream>
#include <stdexcept>

void EnsureSettingsTestApplication()
{
    if (Application != nullptr)
        return;
    static int argc = 1;
    static char arg0[] = "app_shell_tests";
    static char* argv[] = {arg0, nullptr};
    // Lives until the test process ends.
    static std::unique_ptr<TApplication> application = std::make_unique<TApplication>(argc, argv);
}

SettingsTempFolder::SettingsTempFolder()
{
    const char* base = std::getenv("TMPDIR");
    std::string pattern = std::string(base != nullptr && *base != '\0' ? base : "/tmp") + "/settings_test.XXXXXX";
    if (mkdtemp(pattern.data()) == nullptr)
        throw std::runtime_error("mkdtemp failed");
    m_path = pattern;
}

SettingsTempFolder::~SettingsTempFolder()
{
    std::error_code ignored;
    std::filesystem::remove_all(m_path, ignored);
}

ScopedConfigFolder::ScopedConfigFolder(const TQVString& folder)
{
    if (const char* previous = std::getenv("KV_CFG_PATH"); previous != nullptr) {
        m_had = true;
        m_previous = previous;
    }
    // The configuration folder is KV_CFG_PATH + "/".
    std::string value = folder;
    while (value.size() > 1 && value.back() == '/')
        value.pop_back();
    setenv("KV_CFG_PATH", value.c_str(), 1);
}

ScopedConfigFolder::~ScopedConfigFolder()
{
    if (m_had)
        setenv("KV_CFG_PATH", m_previous.c_str(), 1);
    else
        unsetenv("KV_CFG_PATH");
}

std::string ReadFileBytes(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::ostringstream out;
    out << in.rdbuf();
    return out.str();
}

void WriteFileBytes(const std::string& path, const std::string& bytes)
{
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << bytes;
}

SettingsLogCapture::SettingsLogCapture(const SettingsTempFolder& folder)
    : m_path(folder.file("capture.log")), m_stream(m_path, std::ios::binary), m_previousStream(LogStream),
      m_previousThreshold(LogLevelThreshold)
{
    LogStream = &m_stream;
    LogLevelThreshold = QV_LOG_TRACE;
}

SettingsLogCapture::~SettingsLogCapture()
{
    LogStream = m_previousStream;
    LogLevelThreshold = m_previousThreshold;
}

std::string SettingsLogCapture::text()
{
    m_stream.flush();
    return ReadFileBytes(m_path);
}

extern char** environ;

int RunTestsInChild(const std::string& filter, const std::vector<std::string>& extraEnvironment,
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

    SettingsTempFolder folder;
    const std::string outputFile = folder.file("child.txt");
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, outputFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    posix_spawn_file_actions_adddup2(&actions, STDOUT_FILENO, STDERR_FILENO);

    std::string program = "/proc/self/exe";
    std::string filterArgument = "--gtest_filter=" + filter;
    char* argv[] = {program.data(), filterArgument.data(), nullptr};
    pid_t child = 0;
    const int spawned = posix_spawn(&child, program.c_str(), &actions, nullptr, argv, envp.data());
    posix_spawn_file_actions_destroy(&actions);
    if (spawned != 0) {
        output = std::string("posix_spawn: ") + std::strerror(spawned);
        return -1;
    }
    int status = 0;
    if (waitpid(child, &status, 0) != child)
        status = -1;
    output = ReadFileBytes(outputFile);
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

std::filesystem::path SettingsDataFolder()
{
    if (const char* env = std::getenv("DEVODIR_TEST_DATA"); env != nullptr && *env != '\0')
        return env;
    return std::filesystem::path(__FILE__).parent_path() / ".." / ".." / ".." / "data";
}

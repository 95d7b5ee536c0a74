#include "TestSettingsSupport.h"

#include "TApplication.h"

#include <spawn.h>
#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <memory>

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
    output = readFile(outputFile);
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}


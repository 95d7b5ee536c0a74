/*
 * Turns a command line into words, finds the file to execute and starts it as a child process with
 * posix_spawn. The steps build on each other: the splitter gives the words, the search turns the
 * first word into a path, and SpawnProgram takes that path as it stands without searching again.
 * RunProgramCapture runs the search, the start, the reading of the output and the wait in one
 * call. A started child has to be waited for, by the caller or through ReapInBackground. Failures
 * travel as errno values in the error parameter, and nothing is kept between calls.
 */
#include "QVSpawn.h"

#include <cerrno>
#include <climits>
#include <csignal>
#include <cstdlib>
#include <fcntl.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

extern char** environ;

namespace {

bool isBlank(char c)
{
    return c == ' ' || c == '\t';
}

// Reads the argument words from position i on.
void splitArguments(const std::string& text, size_t i, std::vector<std::string>& words)
{
    const size_t n = text.size();
    for (;;) {
        while (i < n && isBlank(text[i]))
            ++i;
        if (i >= n)
            break;
        std::string word;
        bool quoted = false;
        for (;;) {
            // Backslashes are counted first because their meaning depends on what follows. Three
            // before a quote: the odd count leaves copy set, 3 / 2 = 1 backslash is written and
            // the quote is copied. Two before a quote: one backslash is written and the quote
            // toggles the group instead.
            size_t slashes = 0;
            while (i < n && text[i] == '\\') {
                ++slashes;
                ++i;
            }
            bool copy = true;
            if (i < n && text[i] == '"') {
                if (slashes % 2 == 0) {
                    if (quoted && i + 1 < n && text[i + 1] == '"') {
                        ++i; // "" inside a group: one literal quote
                    } else {
                        copy = false;
                        quoted = !quoted;
                    }
                }
                slashes /= 2;
            }
            word.append(slashes, '\\');
            // A blank ends the word outside a group alone, so an unclosed quote runs to the end of
            // the text. The word is stored even when empty, which is how "" passes an empty
            // argument.
            if (i >= n || (!quoted && isBlank(text[i])))
                break;
            if (copy)
                word += text[i];
            ++i;
        }
        words.push_back(std::move(word));
    }
}

bool isExecutableFile(const std::string& path)
{
    // Folders usually carry the execute permission too, so access() alone would accept them; hence
    // the test for a regular file.
    struct stat st {};
    return ::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode) && ::access(path.c_str(), X_OK) == 0;
}

} // namespace

std::vector<std::string> SplitWindowsCommandLine(const std::string& commandLine)
{
    std::vector<std::string> words;
    const size_t n = commandLine.size();
    size_t i = 0;
    while (i < n && isBlank(commandLine[i]))
        ++i;
    if (i >= n)
        return words;
    std::string program;
    bool quoted = false;
    // Quotes are dropped and just decide whether a blank ends the word; backslashes are copied, so
    // Windows paths stay whole. The loop stops on the blank, which splitArguments then skips.
    while (i < n && (quoted || !isBlank(commandLine[i]))) {
        if (commandLine[i] == '"')
            quoted = !quoted;
        else
            program += commandLine[i];
        ++i;
    }
    words.push_back(std::move(program));
    splitArguments(commandLine, i, words);
    return words;
}

std::vector<std::string> SplitWindowsArguments(const std::string& arguments)
{
    std::vector<std::string> words;
    splitArguments(arguments, 0, words);
    return words;
}

std::string ProgramFolder()
{
    char buffer[PATH_MAX];
    // readlink() writes no terminating zero, so the text is built from the returned length.
    const ssize_t length = ::readlink("/proc/self/exe", buffer, sizeof(buffer) - 1);
    if (length <= 0)
        return std::string();
    std::string path(buffer, static_cast<size_t>(length));
    const size_t slash = path.rfind('/');
    return slash == std::string::npos ? std::string() : path.substr(0, slash);
}

std::string FindProgramFile(const std::string& program)
{
    if (program.empty())
        return std::string();
    // The path is not checked here; a missing file shows up as the error of the later start.
    if (program.find('/') != std::string::npos)
        return program;
    const std::string folder = ProgramFolder();
    if (!folder.empty() && isExecutableFile(folder + "/" + program))
        return folder + "/" + program;
    const char* path = ::getenv("PATH");
    if (path == nullptr)
        return std::string();
    const std::string list(path);
    size_t start = 0;
    // After the last entry end equals the list size, so start becomes size + 1 and the loop ends.
    while (start <= list.size()) {
        size_t end = list.find(':', start);
        if (end == std::string::npos)
            end = list.size();
        const std::string entry = list.substr(start, end - start);
        // Empty and relative entries name the current folder or lie below it.
        if (!entry.empty() && entry[0] == '/' && isExecutableFile(entry + "/" + program))
            return entry + "/" + program;
        start = end + 1;
    }
    return std::string();
}

pid_t SpawnProgram(const std::vector<std::string>& argv, const std::string& workingFolder, int& error, int outputFd)
{
    error = 0;
    if (argv.empty() || argv[0].empty()) {
        error = ENOENT;
        return -1;
    }
    std::vector<char*> args;
    // The pointers refer to the strings in argv, which must stay unchanged until posix_spawn()
    // returns. The null pointer at the end marks the end of the list for the new program.
    args.reserve(argv.size() + 1);
    for (const std::string& word : argv)
        args.push_back(const_cast<char*>(word.c_str()));
    args.push_back(nullptr);

    posix_spawn_file_actions_t actions;
    posix_spawnattr_t attributes;
    ::posix_spawn_file_actions_init(&actions);
    ::posix_spawnattr_init(&attributes);
    int rc = 0;
    // The child carries out these actions in the order they are added: the output descriptor has
    // to be copied to 1 and 2 before everything from 3 up is closed.
    if (outputFd >= 0) {
        rc = ::posix_spawn_file_actions_adddup2(&actions, outputFd, 1);
        if (rc == 0)
            rc = ::posix_spawn_file_actions_adddup2(&actions, outputFd, 2);
        if (rc == 0)
            rc = ::posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    }
    if (rc == 0)
        rc = ::posix_spawn_file_actions_addclosefrom_np(&actions, 3);
    if (rc == 0 && !workingFolder.empty())
        rc = ::posix_spawn_file_actions_addchdir_np(&actions, workingFolder.c_str());
    // A blocked or ignored signal would stay so in the new program, hence the empty mask and the
    // default action for all signals.
    sigset_t none;
    sigset_t all;
    sigemptyset(&none);
    sigfillset(&all);
    if (rc == 0)
        rc = ::posix_spawnattr_setsigmask(&attributes, &none);
    if (rc == 0)
        rc = ::posix_spawnattr_setsigdefault(&attributes, &all);
    // The mask and the default signals set above take effect only with their flags given here.
    if (rc == 0)
        rc = ::posix_spawnattr_setflags(&attributes,
                                        POSIX_SPAWN_SETSID | POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF);
    pid_t pid = -1;
    if (rc == 0)
        rc = ::posix_spawn(&pid, args[0], &actions, &attributes, args.data(), environ);
    ::posix_spawn_file_actions_destroy(&actions);
    ::posix_spawnattr_destroy(&attributes);
    if (rc != 0) {
        error = rc;
        return -1;
    }
    return pid;
}

void ReapInBackground(pid_t pid)
{
    if (pid <= 0)
        return;
    // The thread blocks until the child ends, so the caller goes on at once. It holds a copy of
    // the pid and nothing else of the caller.
    std::thread([pid] {
        int status = 0;
        while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
        }
    }).detach();
}

int ExitCodeFromStatus(int status)
{
    if (WIFEXITED(status))
        return WEXITSTATUS(status);
    // A child ended by signal 9 gives 128 + 9 = 137.
    if (WIFSIGNALED(status))
        return 128 + WTERMSIG(status);
    return -1;
}

int RunProgramCapture(const std::vector<std::string>& argv, std::string& output, int& error)
{
    output.clear();
    error = 0;
    std::vector<std::string> words = argv;
    if (words.empty() || (words[0] = FindProgramFile(words[0])).empty()) {
        error = ENOENT;
        return -1;
    }
    int channel[2];
    // With O_CLOEXEC the pipe ends do not leak into programs other threads start meanwhile. The
    // copies on 1 and 2 in the child do not carry the flag and stay open.
    if (::pipe2(channel, O_CLOEXEC) != 0) {
        error = errno;
        return -1;
    }
    // The parent's write end is closed right after the start, whether it worked or not; while it
    // stayed open, read() would never report the end of the output.
    const pid_t pid = SpawnProgram(words, std::string(), error, channel[1]);
    ::close(channel[1]);
    if (pid < 0) {
        ::close(channel[0]);
        return -1;
    }
    char block[4096];
    // The pipe is emptied before the wait: a child that writes more than the pipe holds would
    // block, and waiting for it first would never end.
    for (;;) {
        const ssize_t count = ::read(channel[0], block, sizeof(block));
        if (count > 0)
            output.append(block, static_cast<size_t>(count));
        else if (count == 0 || errno != EINTR)
            break;
    }
    ::close(channel[0]);
    int status = 0;
    pid_t rc = 0;
    do {
        rc = ::waitpid(pid, &status, 0);
    } while (rc < 0 && errno == EINTR);
    if (rc != pid) {
        error = errno;
        return -1;
    }
    return ExitCodeFromStatus(status);
}

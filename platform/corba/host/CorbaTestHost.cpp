// Loads the event link library the way the program does (by path, its three
// entries looked up by name) and answers commands, one a line on standard
// input, with one line each on standard output:
//   init [second]   initCorba("CORBA", callback, callback2); "second" passes
//                   no first callback. Answers "init <result>".
//   shutdown        Answers "shutdown <result>".
//   submit          Answers "submit <result>".
//   hold / release  From "hold" on, each first-callback delivery writes
//                   "begin <key>" and waits until "release".
//   rss             Answers "rss <resident KiB>".
// Every delivery writes "event <1|2> <key> <length> <fnv1a64 hex> <hex text
// or ->" (the text in hex when at most 256 bytes), every line the library
// writes into the program's log "log <level> <text>". Ends at end of input.

#include "ImagingEntries.h"

#include <dlfcn.h>

#include <condition_variable>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iostream>
#include <mutex>
#include <sstream>
#include <string>

namespace {

std::mutex outputMutex;
std::mutex holdMutex;
std::condition_variable holdWake;
bool holding = false;

void say(const std::string& line)
{
    const std::lock_guard<std::mutex> lock(outputMutex);
    std::fwrite(line.data(), 1, line.size(), stdout);
    std::fputc('\n', stdout);
    std::fflush(stdout);
}

std::string describe(int which, int16_t key, const char* text)
{
    const size_t length = std::strlen(text);
    uint64_t hash = 14695981039346656037ull;
    for (size_t i = 0; i < length; ++i) {
        hash ^= static_cast<unsigned char>(text[i]);
        hash *= 1099511628211ull;
    }
    std::ostringstream line;
    line << "event " << which << ' ' << key << ' ' << length << ' ' << std::hex << hash << ' ';
    if (length > 256) {
        line << '-';
    } else {
        static const char digits[] = "0123456789abcdef";
        for (size_t i = 0; i < length; ++i)
            line << digits[static_cast<unsigned char>(text[i]) >> 4] << digits[text[i] & 0xF];
    }
    return line.str();
}

void firstCallback(int16_t key, const char* text)
{
    std::unique_lock<std::mutex> lock(holdMutex);
    if (holding) {
        say("begin " + std::to_string(key));
        holdWake.wait(lock, [] { return !holding; });
    }
    lock.unlock();
    say(describe(1, key, text));
}

void secondCallback(int16_t key, const char* text)
{
    say(describe(2, key, text));
}

long residentKiB()
{
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line)) {
        if (line.rfind("VmRSS:", 0) == 0)
            return std::stol(line.substr(6));
    }
    return -1;
}

} // namespace

// The program's log entry (lib/qv_tool/src/QVHostLog.h), exported as the program
// exports it.
extern "C" __attribute__((visibility("default"))) void DevodirLogLine(int32_t level, const char* message,
                                                                    const char*, int32_t)
{
    say("log " + std::to_string(level) + " " + message);
}

int main(int argc, char** argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: corba_test_host <library>\n");
        return 1;
    }
    // Loaded for good, as the program does.
    void* library = dlopen(argv[1], RTLD_NOW | RTLD_LOCAL);
    if (library == nullptr) {
        std::fprintf(stderr, "corba_test_host: %s\n", dlerror());
        return 1;
    }
    const auto initCorba = reinterpret_cast<TinitCorba>(dlsym(library, "initCorba"));
    const auto shutdownCorba = reinterpret_cast<TshutdownCorba>(dlsym(library, "shutdownCorba"));
    const auto submitEvent = reinterpret_cast<TsubmitEvent>(dlsym(library, "submitEvent"));
    if (initCorba == nullptr || shutdownCorba == nullptr || submitEvent == nullptr) {
        std::fprintf(stderr, "corba_test_host: an entry is missing\n");
        return 1;
    }
    say("ready");
    std::string command;
    while (std::getline(std::cin, command)) {
        if (command == "init") {
            say("init " + std::to_string(initCorba("CORBA", firstCallback, secondCallback)));
        } else if (command == "init second") {
            say("init " + std::to_string(initCorba("CORBA", nullptr, secondCallback)));
        } else if (command == "shutdown") {
            say("shutdown " + std::to_string(shutdownCorba()));
        } else if (command == "submit") {
            say("submit " + std::to_string(submitEvent(60, "x")));
        } else if (command == "hold" || command == "release") {
            {
                const std::lock_guard<std::mutex> lock(holdMutex);
                holding = command == "hold";
            }
            holdWake.notify_all();
            say(command);
        } else if (command == "rss") {
            say("rss " + std::to_string(residentKiB()));
        } else {
            say("unknown " + command);
        }
    }
    // A held delivery must not keep the process from ending.
    {
        const std::lock_guard<std::mutex> lock(holdMutex);
        holding = false;
    }
    holdWake.notify_all();
    return 0;
}

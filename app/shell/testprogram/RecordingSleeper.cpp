// A stand-in for the programs the start screen ends and starts in the shell's
// tests: it writes its process id and working folder into "record-<pid>" of
// its working folder (complete or not at all) and sleeps. It ends by itself
// after five minutes, so a test that broke off leaves nothing running for long.

#include <climits>
#include <cstdio>
#include <fstream>
#include <string>
#include <unistd.h>

int main()
{
    char folder[PATH_MAX];
    if (::getcwd(folder, sizeof folder) == nullptr)
        return 1;
    const std::string name = "record-" + std::to_string(::getpid());
    const std::string temporary = "." + name;
    {
        std::ofstream out(temporary, std::ios::binary);
        out << ::getpid() << '\n' << folder << '\n';
        if (!out.flush())
            return 1;
    }
    if (std::rename(temporary.c_str(), name.c_str()) != 0)
        return 1;
    ::sleep(300);
    return 0;
}

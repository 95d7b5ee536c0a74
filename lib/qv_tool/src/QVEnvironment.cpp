#include "QVEnvironment.h"

#include "Cp1252.h"

#include <cstdlib>
#include <cstring>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

namespace {

TQVString rawVariable(const char* name)
{
    const char* value = std::getenv(name);
    if (value == nullptr)
        return TQVString();
    // A value that would not have fitted the 1,024-byte buffer reads as empty.
    if (std::strlen(value) > 1023)
        return TQVString();
    return TQVString(value);
}

TQVString withSlash(const TQVString& folder)
{
    return folder + "/";
}

// Whether the name is a folder of this user that others cannot enter; a
// folder of ours that others can is narrowed first.
bool isOwnPrivateFolder(const TQVString& folder)
{
    struct stat st {};
    if (::lstat(folder.c_str(), &st) != 0 || !S_ISDIR(st.st_mode) || st.st_uid != ::geteuid())
        return false;
    if ((st.st_mode & 077) == 0)
        return true;
    return ::chmod(folder.c_str(), 0700) == 0;
}

} // namespace

TQVString GetExeDir()
{
    char path[4096];
    const ssize_t n = readlink("/proc/self/exe", path, sizeof path - 1);
    if (n <= 0)
        return TQVString();
    const std::string exe(path, static_cast<size_t>(n));
    const size_t slash = exe.rfind('/');
    if (slash == std::string::npos)
        return TQVString();
    return TQVString(exe.substr(0, slash + 1));
}

TQVString GetEnvVariable(const TQVString& name)
{
    if (name == "TEMP" || name == "TMP")
        return GetTempDir();
    if (name == "USERPROFILE")
        return rawVariable("HOME");
    if (name == "WINDIR")
        return TQVString("/etc");
    return rawVariable(name.c_str());
}

TQVString GetTempDir()
{
    TQVString temp = rawVariable("TMPDIR");
    // "/tmp/" and "/tmp" name the same folder; callers append "/Devodir/...".
    while (temp.size() > 1 && temp.back() == '/')
        temp.pop_back();
    return temp.empty() ? PrivateTempDirIn("/tmp") : temp;
}

TQVString PrivateTempDirIn(const TQVString& parent)
{
    const TQVString folder = parent + "/Devodir-" + TQVString(std::to_string(::geteuid()));
    // A name taken already is checked below.
    ::mkdir(folder.c_str(), 0700);
    if (isOwnPrivateFolder(folder))
        return folder;
    // Someone else holds the name (a user who made it first on purpose):
    // the session's own runtime folder is ours alone.
    TQVString runtime = rawVariable("XDG_RUNTIME_DIR");
    while (runtime.size() > 1 && runtime.back() == '/')
        runtime.pop_back();
    if (!runtime.empty() && runtime.front() == '/' && isOwnPrivateFolder(runtime))
        return runtime;
    return folder;
}

TQVString GetConfigDir()
{
    const TQVString windir = OemToAnsiUmlauts(GetEnvVariable("WINDIR"));
    const TQVString profile = OemToAnsiUmlauts(GetEnvVariable("USERPROFILE"));
    const TQVString cfgPath = OemToAnsiUmlauts(GetEnvVariable("KV_CFG_PATH"));
    if (!cfgPath.empty())
        return withSlash(cfgPath);
    if (!profile.empty())
        return withSlash(profile);
    if (!windir.empty())
        return withSlash(windir);
    return TQVString();
}

TQVString GetWindowsDir()
{
    const TQVString windir = OemToAnsiUmlauts(GetEnvVariable("WINDIR"));
    return windir.empty() ? TQVString("/etc") : windir;
}

TQVString GetDownloadDir()
{
    return GetTempDir() + "/Devodir/Download/";
}

TQVString GetUpdateDir()
{
    return GetTempDir() + "/Devodir/Update/";
}

TQVString OemToAnsiUmlauts(const TQVString& text)
{
    if (IsValidUtf8(text))
        return text;
    std::string ansi;
    ansi.reserve(text.size());
    for (const char c : text) {
        unsigned char b = static_cast<unsigned char>(c);
        switch (b) {
        case 0x84: b = 0xE4; break; // ä
        case 0x94: b = 0xF6; break; // ö
        case 0x81: b = 0xFC; break; // ü
        case 0x99: b = 0xD6; break; // Ö
        case 0x8E: b = 0xC4; break; // Ä
        case 0x9A: b = 0xDC; break; // Ü
        case 0xE1: b = 0xDF; break; // ß
        default: break;
        }
        ansi.push_back(static_cast<char>(b));
    }
    return Cp1252ToUtf8(ansi);
}

TQVString CopyText(const TQVString& text)
{
    return text;
}

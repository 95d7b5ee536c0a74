#include "QVEnvironment.h"

#include "Cp1252.h"

#include <cstdlib>
#include <cstring>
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
    return temp.empty() ? TQVString("/tmp") : temp;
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

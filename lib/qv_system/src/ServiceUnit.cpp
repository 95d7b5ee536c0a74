/*
 * Turns service names into unit names and back, and runs systemctl for the callers that ask about
 * those units. A full name is joined first and then escaped into a unit name, so the escaping also
 * covers the separators. The runner and the failure text share the thread's last error: the runner
 * stores it when systemctl cannot be run, and the text reads it back.
 */
#include "ServiceUnit.h"

#include "QVLastError.h"
#include "QVSpawn.h"

#include <cctype>
#include <cerrno>
#include <cstdio>

const char* const DefaultUnitFolder = "/etc/systemd/system";

SystemctlRunner DefaultSystemctlRunner()
{
    return [](const std::vector<std::string>& arguments, std::string& output) {
        std::vector<std::string> argv{"systemctl"};
        argv.insert(argv.end(), arguments.begin(), arguments.end());
        int error = 0;
        const int rc = RunProgramCapture(argv, output, error);
        if (rc < 0) {
            SetLastError(static_cast<uint32_t>(error));
            errno = error;
        }
        return rc;
    };
}

TQVString ServiceFullName(const TQVString& prefix, const TQVString& tenant, const TQVString& name)
{
    TQVString full;
    if (!prefix.empty())
        full += prefix + " - ";
    if (!tenant.empty())
        full += tenant + " - ";
    full += name;
    return full;
}

std::string ServiceUnitName(const TQVString& serviceName)
{
    std::string unit;
    for (size_t i = 0; i < serviceName.size(); ++i) {
        const unsigned char c = static_cast<unsigned char>(serviceName[i]);
        const bool keep = std::isalnum(c) != 0 || c == ':' || c == '_' || (c == '.' && i > 0);
        // isalnum follows the locale, so the test against 0x80 keeps bytes beyond ASCII escaped
        // everywhere. "QV - A" becomes "QV\x20\x2d\x20A.service".
        if (keep && c < 0x80) {
            unit += static_cast<char>(c);
        } else {
            char escaped[5];
            std::snprintf(escaped, sizeof(escaped), "\\x%02x", c);
            unit += escaped;
        }
    }
    return unit + ".service";
}

TQVString ServiceNameOfUnit(const std::string& unitName)
{
    std::string unit = unitName;
    const std::string suffix = ".service";
    if (unit.size() >= suffix.size() && unit.compare(unit.size() - suffix.size(), suffix.size(), suffix) == 0)
        unit.resize(unit.size() - suffix.size());
    std::string name;
    for (size_t i = 0; i < unit.size(); ++i) {
        // A backslash without "x" and two hex digits after it is copied as it stands; "\x2d" gives
        // "-" and skips four characters in all.
        if (unit[i] == '\\' && i + 3 < unit.size() && unit[i + 1] == 'x' && std::isxdigit(unit[i + 2]) &&
            std::isxdigit(unit[i + 3])) {
            name += static_cast<char>(std::stoi(unit.substr(i + 2, 2), nullptr, 16));
            i += 3;
        } else {
            name += unit[i];
        }
    }
    return name;
}

TQVString SystemctlFailureText(int exitCode, const std::string& output)
{
    // Call this before anything else can change the thread's last error, or a negative code yields
    // the wrong reason.
    if (exitCode < 0)
        return GetErrorText(GetLastError());
    const std::string line = output.substr(0, output.find('\n'));
    return line.empty() ? TQVString("systemctl failed with exit code ") + TQVString(exitCode) : TQVString(line);
}

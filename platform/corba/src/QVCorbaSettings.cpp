/*
 * Picks the folder of the link's configuration, reads the settings from it and checks that they
 * can serve. corbaSettingsFolder chooses the folder, with corbaLibraryFolder as its fallback, and
 * readCorbaSettings takes a folder and the configuration's name. A standard exception during the
 * reading is turned into false with a reason, just like a value out of range.
 */
#include "QVCorbaSettings.h"

#include "QVConfigCorbaServer.h"
#include "QVConfigRepository.h"
#include "QVEnvironment.h"
#include "QVException.h"
#include "TQVFilename.h"
#include "TQVPath.h"

#include <dlfcn.h>

#include <exception>
#include <filesystem>
#include <system_error>

bool readCorbaSettings(const std::string& folder, const std::string& configurationName, QVCorbaSettings& settings,
                       std::string& reason)
{
    try {
        // The library keeps a configuration repository of its own; it knows
        // only the library's folder, whatever the program's current folder is.
        QVConfigRepository::instance().registerFolder(TQVPath(TQVString(folder)));
        // The defaults come from a fresh object, so values the caller left in `settings` have no
        // influence on the result.
        const QVCorbaSettings defaults;
        const QVConfigCorbaServer group(TQVString(configurationName), QVTagAddress(TQVString("EventLink"), 0),
                                        TQVString(defaults.host), TQVString(std::to_string(defaults.port)),
                                        TQVString(defaults.name), uint16_t(defaults.traceLevel),
                                        defaults.maxMessageSize, false);
        settings.host = group.getHost();
        settings.port = group.getPort();
        settings.name = group.getName();
        settings.traceLevel = group.getTraceLevel();
        settings.maxMessageSize = group.getMaxMessageSize();
    } catch (const std::exception& e) {
        reason = std::string("configuration ") + configurationName + " unreadable: " + e.what();
        return false;
    }
    // The checks stop at the first bad value, and `settings` has been overwritten by then; after
    // false the caller must not use it.
    if (settings.port < 1 || settings.port > 65535) {
        reason = "Port " + std::to_string(settings.port) + " is not a port number";
        return false;
    }
    // The host is pasted into a corbaloc address, where "/" and ":" are separators. An IPv6
    // literal such as ::1 is refused too.
    if (settings.host.empty() || settings.host.find_first_of(" \t/:") != std::string::npos) {
        reason = "Host \"" + settings.host + "\" is not a host name";
        return false;
    }
    if (settings.name.empty()) {
        reason = "Name is empty";
        return false;
    }
    if (settings.traceLevel < 0) {
        reason = "TraceLevel " + std::to_string(settings.traceLevel) + " is negative";
        return false;
    }
    if (settings.maxMessageSize < 8192) {
        reason = "MaxMessageSize " + std::to_string(settings.maxMessageSize) + " is below 8192";
        return false;
    }
    return true;
}

std::string corbaLibraryFolder()
{
    Dl_info info{};
    // The address of a function in this library makes dladdr name the library's file, not the
    // program's.
    if (dladdr(reinterpret_cast<void*>(&corbaLibraryFolder), &info) == 0 || info.dli_fname == nullptr)
        return "./";
    const std::string path = info.dli_fname;
    const size_t slash = path.rfind('/');
    // The slash is kept: "/opt/app/libqv_corba.so" gives "/opt/app/".
    return slash == std::string::npos ? std::string("./") : path.substr(0, slash + 1);
}

std::string corbaSettingsFolder(const std::string& configurationName)
{
    const std::string user = GetConfigDir();
    std::error_code error;
    // The parts are joined as they are, so the user's folder must end in "/". With the error code
    // passed in, a folder that cannot be examined counts as holding no file instead of throwing.
    if (!user.empty() && std::filesystem::is_regular_file(user + configurationName + ".xml", error))
        return user;
    return corbaLibraryFolder();
}

/*
 * Turns sections of RAZUzoruv.ini into server records in the shared table. A section is either
 * named by the caller or derived from the host, port and first path segment of a URL. Both ways
 * end in addOrFind, which keeps one record per server name and posts the message that gets the
 * connections going. The URL way can also end without a record, when the section asks for
 * downloads only or is incomplete.
 */
#include "IODServerSources.h"

#include "OutputDebugString.h"
#include "QVControlConnection.h"
#include "QVEnvironment.h"
#include "QVIODServer.h"
#include "QVTextHelpers.h"
#include "TIniFile.h"

#include <memory>

namespace {

// The record under the name: an existing one unchanged (a record that waits
// for its connection makes the controller form run the supervisor again), or
// the new one from `make`, which then enters the table.
template <class Make>
QVIODServer* addOrFind(const TQVString& name, Make make)
{
    // The name alone decides. Settings just read from the file are dropped when a record exists,
    // and `make` is not called, so changed hosts or ports do not reach a known server.
    if (QVIODServer* existing = GetIODServer("DATA", name)) {
        if (existing->reconnect)
            PostConnectionLost();
        return existing;
    }
    std::unique_ptr<QVIODServer> server = make();
    // The record enters the table before the message is posted, so the supervisor run it triggers
    // can already find it.
    AddIODServer(server.get());
    PostConnectionLost();
    // Records live until the process ends; the table keeps plain pointers.
    return server.release();
}

} // namespace

QVIODServer* AddIODServerFromIni(const TQVString& section)
{
    const TIniFile ini(GetConfigDir() + "RAZUzoruv.ini");
    const TQVString name = ini.ReadString(section, "IODServerName", "");
    const TQVString host = ini.ReadString(section, "IODServerIP", "");
    const int32_t controlPort = ini.ReadInteger(section, "IODCtrlPort", 0);
    const int32_t dataPort = ini.ReadInteger(section, "IODDataPort", 0);
    bool flags[8];
    // The order is tied to the flags[0] to flags[7] assignments below; a key moved here has to
    // move there too.
    const char* keys[8] = {"FindSameFamilyName", "FindSameGivenName", "FindSameMiddleName", "FindSameNamePrefix",
                           "FindSameNameSuffix", "FindSameBirthDate",  "FindSameSex",        "FindSamePatientId"};
    for (size_t i = 0; i < 8; ++i)
        flags[i] = ini.ReadInteger(section, keys[i], 0) != 0;
    // A missing port key reads as 0, the same as a written 0, and either one rejects the section.
    // Null tells the caller that nothing was added.
    if (name.empty() || host.empty() || controlPort == 0 || dataPort == 0)
        return nullptr;

    // Capturing by reference is enough, because addOrFind runs the lambda before it returns or not
    // at all.
    return addOrFind(name, [&] {
        OutputDebugStringA(("Create:" + name).c_str());
        auto server = std::make_unique<QVIODServer>();
        server->name = name;
        server->host = host;
        server->controlPort = controlPort;
        server->dataPort = dataPort;
        server->findSameFamilyName = flags[0];
        server->findSameGivenName = flags[1];
        server->findSameMiddleName = flags[2];
        server->findSameNamePrefix = flags[3];
        server->findSameNameSuffix = flags[4];
        server->findSameBirthDate = flags[5];
        server->findSameSex = flags[6];
        server->findSamePatientId = flags[7];
        // Set only for records made from a named section; those made from a URL keep the default
        // here and in the findSame flags.
        server->configured = true;
        return server;
    });
}

// For "//srv:8080/abc/x" the host is srv, the port 8080 and the segment abc, which gives the
// sections "srv:8080/abc" and "srv:8080". The name found is returned and also written to `name`.
TQVString AddIODServerFromUrl(const TQVString& url, TQVString& name)
{
    // A malformed address (no "//", no "/" after the host) keeps what it
    // has: host and port from the text after "//" (or all of it), no segment.
    const size_t slashes = url.find("//");
    const TQVString rest = slashes == std::string::npos ? url : TQVString(url.substr(slashes + 2));
    const size_t slash = rest.find('/');
    // Without a slash the position is npos, and substr then takes the whole text. The segment
    // below relies on the same when the path has no second slash.
    const TQVString hostPort = rest.substr(0, slash);
    TQVString segment;
    if (slash != std::string::npos) {
        const TQVString path = rest.substr(slash + 1);
        segment = path.substr(0, path.find('/'));
    }
    TQVString host = hostPort;
    TQVString port;
    const size_t colon = hostPort.find(':');
    if (colon == std::string::npos) {
        // HTTPS has to be tested first, since its first four letters also match HTTP. Other
        // schemes leave the port empty, and the section name then ends in the colon.
        if (AnsiUpperCase(url.substr(0, 5)) == "HTTPS")
            port = "443";
        else if (AnsiUpperCase(url.substr(0, 4)) == "HTTP")
            port = "80";
    } else {
        host = hostPort.substr(0, colon);
        port = hostPort.substr(colon + 1);
    }
    const TQVString shortSection = host + ":" + port;
    const TQVString longSection = shortSection + "/" + segment;

    const TIniFile ini(GetConfigDir() + "RAZUzoruv.ini");
    auto read = [&ini](const TQVString& section, TQVString& serverName, TQVString& ip, int32_t& control,
                       int32_t& data, bool& downloadOnly) {
        serverName = ini.ReadString(section, "IODServerName", "");
        ip = ini.ReadString(section, "IODServerIP", "");
        control = ini.ReadInteger(section, "IODCtrlPort", 0);
        data = ini.ReadInteger(section, "IODDataPort", 0);
        downloadOnly = ini.ReadInteger(section, "DownloadFiles", 0) != 0;
    };
    TQVString ip;
    int32_t controlPort = 0;
    int32_t dataPort = 0;
    bool downloadOnly = false;
    read(longSection, name, ip, controlPort, dataPort, downloadOnly);
    // The missing address decides, not the missing name. The second read replaces all five values,
    // so a name, port or DownloadFiles entry in the longer section counts only if that section
    // also has an IODServerIP.
    if (ip.empty())
        read(shortSection, name, ip, controlPort, dataPort, downloadOnly);

    // Comes before the completeness test because such a section needs no ports. No record is made,
    // and "Offline" takes the place of any name in the file.
    if (downloadOnly) {
        name = "Offline";
        return name;
    }
    if (!name.empty() && !ip.empty() && controlPort != 0 && dataPort != 0) {
        addOrFind(name, [&] {
            auto server = std::make_unique<QVIODServer>();
            server->name = name;
            server->host = ip;
            server->controlPort = controlPort;
            server->dataPort = dataPort;
            return server;
        });
    }
    // An incomplete section still returns its name, so a name that is not empty does not prove
    // that a record exists.
    return name;
}

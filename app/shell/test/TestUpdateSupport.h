#pragma once
// What the update check's tests share: manifests written by the test, a
// release served by lighttpd below "/zuvor/kv/KV_Update/", an updater script
// that records how it was started, and the download settings of the tests.

#include "TestShellSupport.h"

#include "../../integration/test/DownloadTestSettings.h"
#include "LighttpdPeer.h"
#include "SettingsGlobals.h"
#include "TDcmDownLoadThread.h"

#include <QCryptographicHash>

#include <algorithm>
#include <filesystem>
#include <string>
#include <sys/stat.h>
#include <vector>

namespace updatetest {

struct ManifestFile
{
    std::string name;
    std::string subdir;
    std::string md5;
    std::string size = "1";
};

// A manifest as a release brings it (CR LF lines, values with blanks, tabs and
// line ends around them); no CREATED element when date and time are empty.
inline std::string ManifestText(const std::string& date, const std::string& time,
                                const std::vector<ManifestFile>& files)
{
    std::string text = "<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?>\r\n<KVUPDATE>\r\n";
    if (!date.empty() || !time.empty())
        text += "  <CREATED>\r\n    <DATE> " + date + "\t</DATE>\r\n    <TIME>\r\n" + time + " </TIME>\r\n  </CREATED>\r\n";
    text += "  <VERSION><DEVODIR>5.9.1</DEVODIR></VERSION>\r\n  <FILES>\r\n";
    for (const ManifestFile& file : files)
        text += "    <FILE>\r\n      <NAME>" + file.name + "</NAME>\r\n      <SUBDIR>" + file.subdir
                + "</SUBDIR>\r\n      <MD5> " + file.md5 + " </MD5>\r\n      <SIZE>" + file.size
                + "</SIZE>\r\n    </FILE>\r\n";
    text += "  </FILES>\r\n</KVUPDATE>\r\n";
    return text;
}

inline std::string Md5Of(const std::string& bytes)
{
    return QCryptographicHash::hash(QByteArray::fromStdString(bytes), QCryptographicHash::Md5).toHex().toStdString();
}

// The download library of the build, no proxy, no retries. A download thread
// made here writes the library's entries and settings again, whatever thread
// an earlier test of the process made.
inline void UseBuildDownloadLibrary()
{
    downloadtest::UseBuildLibraryWithoutProxy(0);
    TDcmDownLoadThread settings(true);
    settings.Configure(BaseDir);
}

// The release files the tests serve: a.dll in the program folder and b.dll in
// bin, with a manifest created one day after the installed one.
inline const std::string kReleaseA = "release file a\r\n";
inline const std::string kReleaseB = std::string("release file b\0\x01\x02", 17);
inline const std::string kInstalledManifest =
    ManifestText("01.03.2024", "10:00:00", {{"a.dll", "", "00000000000000000000000000000000"}});

inline std::string ReleaseManifest(const std::string& md5A = Md5Of(kReleaseA))
{
    return ManifestText("02.03.2024", "10:00:00", {{"a.dll", "", md5A}, {"b.dll", "bin", Md5Of(kReleaseB)}});
}

// The update server: lighttpd on 127.0.0.1 serving a release.
class ReleaseServer
{
public:
    // A file below "/zuvor/kv/KV_Update/".
    void put(const std::string& path, const std::string& bytes) { m_peer.putFile("/zuvor/kv/KV_Update/" + path, bytes); }
    // A file anywhere below the document root.
    void putAtRoot(const std::string& path, const std::string& bytes) { m_peer.putFile(path, bytes); }
    void putRelease()
    {
        put("KV_Version.xml", ReleaseManifest());
        put("a.dll", kReleaseA);
        put("bin/b.dll", kReleaseB);
    }
    // The folder of the server's root, configuration and logs.
    const std::string& folder() const { return m_folder.path(); }
    // The base address UpServer names.
    std::string base() const { return m_peer.url(""); }
    // The request lines of the access log ("GET /... HTTP/1.1").
    std::vector<std::string> requests()
    {
        std::vector<std::string> out;
        for (const std::string& line : m_peer.accessLog()) {
            const size_t open = line.find('"');
            const size_t close = line.find('"', open + 1);
            if (open != std::string::npos && close != std::string::npos)
                out.push_back(line.substr(open + 1, close - open - 1));
        }
        return out;
    }

private:
    shelltest::TempFolder m_folder;
    httppeers::LighttpdPeer m_peer{m_folder.path()};
};

// Writes the program folder's updater: a script that records its working
// folder and arguments (one a line) in "updater-ran" beside itself.
inline void WriteRecordingUpdater(const std::string& programFolder)
{
    const std::string script = programFolder + "/KVUpdate";
    shelltest::writeFile(script, "#!/bin/sh\n{ pwd; for a in \"$@\"; do echo \"$a\"; done; } > \"" + programFolder
                                     + "/updater-ran.part\"\nmv \"" + programFolder + "/updater-ran.part\" \""
                                     + programFolder + "/updater-ran\"\n");
    ::chmod(script.c_str(), 0755);
}

// Waits for the record of the updater WriteRecordingUpdater wrote (it runs
// detached); empty when none comes.
inline std::string UpdaterRecord(const std::string& programFolder)
{
    const std::string record = programFolder + "/updater-ran";
    shelltest::pumpUntil([&] { return std::filesystem::exists(record); });
    return std::filesystem::exists(record) ? shelltest::readFile(record) : "";
}

// The update check's message boxes as the tests' hook writes them down:
// "[caption] text flags".
inline const std::string kInformationBox = "[Devodir Update] Eine neue Version ist verfügbar. Es wird jetzt ein Update "
                                           "installiert. "
                                           + std::to_string(MB_OK | MB_ICONINFORMATION);
inline const std::string kQuestionBox = "[Devodir Update] Eine neue Version ist verfügbar. Möchten Sie das Update "
                                        "installieren? "
                                        + std::to_string(MB_YESNO | MB_ICONQUESTION);
inline const std::string kFailureBox =
    "[Devodir Update] Es können nicht alle Updatedateien vom Server runtergeladen werden. "
    + std::to_string(MB_OK | MB_ICONERROR);

// The files below a folder, relative, sorted.
inline std::vector<std::string> FilesBelow(const std::string& folder)
{
    std::vector<std::string> out;
    std::error_code error;
    for (std::filesystem::recursive_directory_iterator it(folder, error), end; !error && it != end; it.increment(error))
        if (it->is_regular_file())
            out.push_back(std::filesystem::relative(it->path(), folder).string());
    std::sort(out.begin(), out.end());
    return out;
}

} // namespace updatetest

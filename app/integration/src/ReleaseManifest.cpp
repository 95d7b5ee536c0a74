// Release manifests: which files of a newer release differ from the
// installed one's, and fetching one of them safely below a folder. The
// program's update check and the cloud library's update share them.

#include "ReleaseManifest.h"

#include "PrivateFolder.h"
#include "QVEnvironment.h"
#include "QVLog.h"
#include "QVMD5.h"
#include "QVSystemTool_Win32.h"
#include "QVTagAddress.h"
#include "QVTextHelpers.h"
#include "QVXMLDataset.h"
#include "TDcmDownLoadThread.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>

namespace {

// A manifest read whole and parsed; a file that cannot be read is a document
// without elements.
std::unique_ptr<QVXMLDataset> readManifest(const TQVString& path)
{
    TQVString text;
    // Clearing drops whatever a failed read may have left, so that no partial manifest is parsed.
    if (!QVSystemToolHolder::Instance().readFile(path, text))
        text.clear();
    auto manifest = std::make_unique<QVXMLDataset>();
    manifest->memoryParse(text, "");
    return manifest;
}

// Both indexes count from 0: the first such field within the FILE element numbered `index`.
QVTagAddress manifestFile(int index, const char* field)
{
    return QVTagAddress("FILES/FILE", index) + QVTagAddress(TQVString(field), 0);
}

TQVString keyOfManifest(QVXMLDataset& manifest)
{
    return ManifestCreationKey(manifest.getElementValue(QVTagAddress("CREATED/DATE", 0)),
                                     manifest.getElementValue(QVTagAddress("CREATED/TIME", 0)));
}

TQVString slashes(TQVString text)
{
    std::replace(text.begin(), text.end(), '\\', '/');
    return text;
}


// The entry without the leading "\" an empty SUBDIR leaves.
std::string entryPath(const TQVString& entry)
{
    // Only one "\" is taken off; a second one stays and makes IsSafeUpdateEntry refuse the entry.
    // The check and both path builders go through this function, so the text checked is the text
    // used.
    std::string path = entry;
    if (!path.empty() && path[0] == '\\')
        path.erase(0, 1);
    return path;
}

bool isHexDigits(const TQVString& text)
{
    return text.size() == 32
           && std::all_of(text.begin(), text.end(), [](char c) { return std::isxdigit(static_cast<unsigned char>(c)); });
}

// The file's MD5 as 32 lower-case hexadecimal digits; empty when it cannot be
// read.
TQVString fileMd5(const TQVString& path)
{
    // Reads the whole file into memory before hashing. An empty file still gets a digest; the
    // empty result is kept for files that cannot be read.
    std::ifstream in(path, std::ios::binary);
    if (!in)
        return TQVString();
    const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // A read error midway would otherwise give the digest of a part of the file.
    if (in.bad())
        return TQVString();
    const std::array<uint8_t, 16> digest = QVMD5::rawDigest(bytes.data(), bytes.size());
    static const char digits[] = "0123456789abcdef";
    TQVString text;
    for (uint8_t byte : digest) {
        // High half first: the byte 0x3A becomes "3" and then "a".
        text += digits[byte >> 4];
        text += digits[byte & 0x0F];
    }
    return text;
}

} // namespace

// "a//" becomes "a"; the size check keeps "/" and leaves an empty text alone.
TQVString FolderWithoutTrailingSlash(TQVString folder)
{
    while (folder.size() > 1 && folder.back() == '/')
        folder.pop_back();
    return folder;
}

bool MakeUpdateWorkFolder(const TQVString& folder)
{
    std::string error;
    // The parent comes first, and when it fails the work folder is not tried; `error` then holds
    // the message of the step that failed.
    if (!MakePrivateFolder(GetTempDir() + "/Devodir", error) || !MakePrivateFolder(FolderWithoutTrailingSlash(folder), error)) {
        QV_LOG(QV_LOG_ERROR, "Update folder: " << error);
        return false;
    }
    return true;
}

// Putting the year first and the seconds last makes the order of two full keys as text their order
// in time, which ChangedManifestFiles relies on. The TIME "08:05:09" contributes "080509".
TQVString ManifestCreationKey(const TQVString& date, const TQVString& time)
{
    // 1-based character positions: DATE 7-10, 4-5, 1-2; TIME 1-2, 4-5, 7-8.
    auto part = [](const TQVString& text, size_t first, size_t count) {
        // substr throws when its start lies beyond the end, so a text that is too short gives an
        // empty part instead, and one that ends midway a shorter part.
        return first - 1 < text.size() ? TQVString(text.substr(first - 1, count)) : TQVString();
    };
    return part(date, 7, 4) + part(date, 4, 2) + part(date, 1, 2) + part(time, 1, 2) + part(time, 4, 2)
           + part(time, 7, 2);
}

// Looks at the text alone and never at the disk, so it can be asked before any folder exists.
bool IsSafeUpdateEntry(const TQVString& entry)
{
    const std::string path = entryPath(entry);
    if (path.empty() || path[0] == '/' || path[0] == '\\')
        return false;
    if (path.size() >= 2 && std::isalpha(static_cast<unsigned char>(path[0])) && path[1] == ':')
        return false;
    // Walks the steps between separators: "sub\..\x" gives "sub" and then "..", which refuses it.
    // Doubled and trailing separators show up as empty steps; a "." step passes, since it stays in
    // the same folder.
    size_t start = 0;
    while (true) {
        const size_t end = path.find_first_of("/\\", start);
        const std::string step = path.substr(start, end == std::string::npos ? std::string::npos : end - start);
        if (step.empty() || step == "..")
            return false;
        // No separator is left, so the step just checked was the last one.
        if (end == std::string::npos)
            return true;
        start = end + 1;
    }
}

// Plain joining without a check: callers have to ask IsSafeUpdateEntry first, as FetchManifestFile
// does.
TQVString UpdateEntryFile(const TQVString& downloadFolder, const TQVString& entry)
{
    const TQVString relative = entryPath(entry);
    return downloadFolder + slashes(relative);
}

TQVString ManifestEntryAddress(const TQVString& folderAddress, const TQVString& entry)
{
    const TQVString relative = entryPath(entry);
    return folderAddress + slashes(relative);
}

// The entry is checked before anything on the disk is touched. A file whose checksum differs is
// left where it was written, so the caller has to go by the result and not by the file's presence.
bool FetchManifestFile(TDcmDownLoadThread& thread, const TQVString& folderAddress, const TQVString& folder,
                       const UpdateFileEntry& file)
{
    if (!IsSafeUpdateEntry(file.Entry)) {
        QV_LOG(QV_LOG_ERROR, "Update file refused, it would leave the download folder: " << file.Entry);
        return false;
    }
    const TQVString local = UpdateEntryFile(folder, file.Entry);
    std::error_code error;
    // Removing the older copy first keeps it from being taken for the new file after a failed
    // download. With the error code nothing is thrown, as a missing file is the usual case.
    std::filesystem::remove(std::string(local), error);
    std::filesystem::create_directories(std::filesystem::path(std::string(local)).parent_path(), error);
    if (!thread.DownloadFile(ManifestEntryAddress(folderAddress, file.Entry), local)) {
        QV_LOG(QV_LOG_ERROR, "Update file not downloaded: " << file.Entry);
        return false;
    }
    if (isHexDigits(file.Md5)) {
        const TQVString actual = fileMd5(local);
        // The manifest may write its digits in upper case while fileMd5 gives lower case. An
        // unreadable file has an empty digest, which cannot equal 32 digits.
        if (CompareTextNoCase(actual, file.Md5) != 0) {
            QV_LOG(QV_LOG_ERROR, "Update file " << file.Entry << " has the MD5 " << actual << ", the manifest says "
                                                << file.Md5);
            return false;
        }
    }
    return true;
}

// No value means that there is no newer release or that a creation key is empty; an empty list
// means a newer release with nothing to fetch. Files that only the installed manifest names are
// not reported.
std::optional<std::vector<UpdateFileEntry>> ChangedManifestFiles(const TQVString& installedManifest,
                                                                 const TQVString& serverManifest,
                                                                 const TQVString& excludedName,
                                                                 const TQVString& downloadFolder)
{
    const std::unique_ptr<QVXMLDataset> installed = readManifest(installedManifest);
    const std::unique_ptr<QVXMLDataset> server = readManifest(serverManifest);
    const TQVString serverKey = keyOfManifest(*server);
    const TQVString installedKey = keyOfManifest(*installed);
    // Equal keys count as not newer, so the same release is not offered again.
    if (serverKey.empty() || installedKey.empty() || CompareTextNoCase(serverKey, installedKey) <= 0)
        return std::nullopt;

    std::vector<UpdateFileEntry> list;
    // The number of entries is not known beforehand; the first one without a NAME ends the list,
    // so entries behind such a gap are not seen.
    for (int n = 0;; ++n) {
        const TQVString name = server->getElementValue(manifestFile(n, "NAME"));
        const TQVString subdir = server->getElementValue(manifestFile(n, "SUBDIR"));
        const TQVString md5 = server->getElementValue(manifestFile(n, "MD5"));
        const TQVString size = server->getElementValue(manifestFile(n, "SIZE"));
        TQVString installedMd5;
        // Without a server checksum there is nothing to compare: installedMd5 stays empty and the
        // file is treated as changed.
        if (!md5.empty()) {
            for (int k = 0;; ++k) {
                const TQVString installedName = installed->getElementValue(manifestFile(k, "NAME"));
                if (installedName.empty())
                    break;
                // NAME and SUBDIR must both match, as the same name may occur in several folders.
                // A matching entry without an MD5 element does not end the search.
                if (installedName == name && installed->getElementValue(manifestFile(k, "SUBDIR")) == subdir) {
                    if (const auto element = installed->getElement(manifestFile(k, "MD5"))) {
                        installedMd5 = element->getString();
                        break;
                    }
                }
            }
        }
        if (name.empty())
            break;
        // Skipped are thumbs.db, the caller's excluded name, files with an unchanged checksum and
        // files of size "0". An empty excludedName excludes nothing, because `name` is not empty
        // here.
        if (CompareTextNoCase(name, "thumbs.db") == 0 || CompareTextNoCase(name, excludedName) == 0
            || (!installedMd5.empty() && installedMd5 == md5) || size == "0")
            continue;
        // SUBDIR "bin" and NAME "a.dll" give "bin\a.dll"; an empty SUBDIR gives "\a.dll", whose
        // first character entryPath takes off again.
        const TQVString entry = subdir + "\\" + name;
        list.push_back({entry, md5});
        // A SUBDIR that would lead out of the download folder gets no folder;
        // its download is refused.
        if (!subdir.empty() && IsSafeUpdateEntry(entry)) {
            // A failure is passed over here, since FetchManifestFile creates the parent folder
            // again before it downloads.
            std::error_code error;
            std::filesystem::create_directories(std::string(downloadFolder + slashes(subdir)), error);
        }
    }
    return list;
}


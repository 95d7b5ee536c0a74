/*
 * Takes in study folders for import, holds down the number of downloaded folders kept on disk, and
 * opens web portal tabs. A folder handed to AddNewDirectory is listed for later deletion only if
 * it lies inside BaseDir; the oldest listed one may then be deleted before the new one is scanned.
 * The list lives in the form, so it is shared between calls.
 */
#include "IntegrationCalls.h"

#include "ControllerGlobals.h"
#include "NotYetBuilt.h"
#include "QVLog.h"
#include "SettingsGlobals.h"
#include "StartupGlobals.h"
#include "TApplication.h"
#include "TNEWDATAFORM.h"
#include "TWebportal.h"

#include <chrono>
#include <filesystem>
#include <stdexcept>
#include <system_error>
#include <thread>

namespace {

// Whether the folder lies inside the web folder (BaseDir), links resolved.
bool InsideWebFolder(const TQVString& folder)
{
    // An empty base has no parts to compare, so without this test a folder from anywhere could
    // count as inside and later be deleted.
    if (BaseDir.empty())
        return false;
    std::error_code error;
    const std::filesystem::path base = std::filesystem::weakly_canonical(std::string(BaseDir), error);
    if (error)
        return false;
    // Resolves ".." and links even if the last parts do not exist yet. On an error the answer is
    // false, which keeps the folder.
    const std::filesystem::path path = std::filesystem::weakly_canonical(std::string(folder), error);
    if (error)
        return false;
    // Compares whole path parts, not text: with base /srv/web, /srv/web/a is inside but /srv/web2
    // is not. A trailing slash on the base gives an empty last part, where the loop stops.
    auto b = base.begin();
    auto p = path.begin();
    for (; b != base.end() && !b->empty(); ++b, ++p)
        if (p == path.end() || *p != *b)
            return false;
    // The base itself does not count as inside, or the whole web folder could be deleted.
    return p != path.end() && !p->empty();
}

void PauseForItemOpening()
{
    if (AddNewDirectoryPause) {
        AddNewDirectoryPause();
        return;
    }
    if (Application != nullptr)
        Application->ProcessMessages();
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
}

} // namespace

void AddNewDirectory(const TQVString& folder)
{
    QV_LOG(QV_LOG_INFO, "AddNewDirectory: " << folder);
    TNEWDATAFORM* form = NEWDATAFORM;
    if (form == nullptr)
        return;
    // Only the downloads' own folders are ever deleted: a folder from
    // elsewhere (a second start's path command, the user's own folder) is
    // imported and left alone.
    if (InsideWebFolder(folder))
        form->WebPortalDirList.push_back(folder);
    else
        QV_LOG(QV_LOG_INFO, "AddNewDirectory: outside the web folder, never deleted: " << folder);
    // 0 means no limit. With a limit of 3, the fourth entry makes the size 4 and the front one
    // goes; at most one goes per call.
    if (MaxDownloads != 0 && form->WebPortalDirList.size() > static_cast<size_t>(MaxDownloads)) {
        while (ItemOpening && !StopFlag)
            PauseForItemOpening();
        // Read after the wait, because messages handled there may change the list.
        const TQVString oldest = form->WebPortalDirList.front();
        form->DeleteDownloadFolder(oldest, true);
        form->WebPortalDirList.erase(form->WebPortalDirList.begin());
    }
    // Must be set before the scan, which gets no folder argument.
    ImportFolder = folder;
    form->ScanImportFolder();
    std::error_code error;
    form->FileListBox1.Directory =
        !BaseDir.empty() && std::filesystem::is_directory(std::string(BaseDir), error) ? BaseDir : TQVString("/");
}

void AddWebportalTab(const TQVString& caption, const TQVString& address)
{
    if (Webportal == nullptr)
        throw std::runtime_error("the web portal window does not exist");
    Webportal->AddTab(caption, address);
}

void TNEWDATAFORM::DownloadStudyIndex(const TQVString&)
{
    NOT_YET_BUILT();
}

TQVString TNEWDATAFORM::GetPortalBaseAddress(const TQVString&)
{
    NOT_YET_BUILT();
    return TQVString();
}

// The text after the last backslash or "/", after dropping one trailing
// separator; empty when there is no separator.
TQVString TNEWDATAFORM::ExtractLastPathPart(const TQVString& path)
{
    TQVString text = path;
    if (!text.empty() && (text.back() == '\\' || text.back() == '/')) {
        text.pop_back();
    }
    // "/web/st1/" becomes "/web/st1", the last separator is at 4, and "st1" is returned.
    const size_t at = text.find_last_of("\\/");
    if (at == TQVString::npos) {
        return TQVString();
    }
    return TQVString(text.substr(at + 1));
}

// The text before the last backslash or "/", after dropping one trailing
// separator; empty when there is no separator.
TQVString TNEWDATAFORM::ExtractParentPath(const TQVString& path)
{
    TQVString text = path;
    if (!text.empty() && (text.back() == '\\' || text.back() == '/')) {
        text.pop_back();
    }
    const size_t at = text.find_last_of("\\/");
    if (at == TQVString::npos) {
        return TQVString();
    }
    // "/web/st1/" gives "/web"; "/st1" gives an empty text, just as a path without separator does.
    return TQVString(text.substr(0, at));
}

bool TNEWDATAFORM::IsOfflineCall(const TQVString&)
{
    NOT_YET_BUILT();
    return false;
}

void TNEWDATAFORM::ProcessCallFile(const TQVString&)
{
    NOT_YET_BUILT();
}

TQVString TNEWDATAFORM::ReadCallStudyId(const TQVString&)
{
    NOT_YET_BUILT();
    return TQVString();
}

TQVString TNEWDATAFORM::ReadCallListName(const TQVString&)
{
    NOT_YET_BUILT();
    return TQVString();
}

void TNEWDATAFORM::ReadStudyIndex(const TQVString&)
{
    NOT_YET_BUILT();
}

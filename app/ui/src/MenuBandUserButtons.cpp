// The user buttons of the menu band's sections, read from RAZUzoruv.ini
// [Buttons]: SectionID<n> for n = 1, 2, ... until the first missing or -1,
// and their glyph files, fetched from the server when the configuration
// folder does not hold them.

#include "TNEWTOPFORM_R.h"

#include "ControllerGlobals.h"
#include "QVIODServer.h"
#include "QVIconImporter.h"

#include "GlobalMemory.h"
#include "OutputDebugString.h"
#include "QVEnvironment.h"
#include "QVLog.h"
#include "TIniFile.h"
#include "WriteFileSafely.h"

#include <string>
#include <string_view>
#include <vector>

namespace {

// The SectionID<n> values in key order, the list's end excluded.
std::vector<int32_t> UserButtonSections(const TIniFile& ini)
{
    std::vector<int32_t> sections;
    for (int32_t n = 1;; ++n) {
        const int32_t section = ini.ReadInteger("Buttons", "SectionID" + std::to_string(n), -1);
        if (section == -1)
            break;
        sections.push_back(section);
    }
    return sections;
}

// A user glyph: BMP files only, as the class library's bitmap loads them.
bool LoadUserGlyphBitmap(const TQVString& path, QImage& bitmap)
{
    QImage loaded;
    if (!loaded.load(QString::fromStdString(path), "BMP"))
        return false;
    bitmap = loaded.convertToFormat(QImage::Format_RGB32);
    return true;
}

} // namespace

bool IsPlainFileName(const TQVString& name)
{
    if (name.empty() || name == "." || name == "..")
        return false;
    // No folder part (either separator) and no drive.
    return name.find_first_of("/\\:") == TQVString::npos;
}

int32_t TNEWTOPFORM_R::CountUserButtons(int32_t section)
{
    const TIniFile ini(GetConfigDir() + "RAZUzoruv.ini");
    int32_t count = 0;
    for (const int32_t s : UserButtonSections(ini))
        count += s == section ? 1 : 0;
    return count;
}

bool TNEWTOPFORM_R::GetUserButton(int32_t section, int32_t i, int32_t& internal, TQVString& name, int32_t& n)
{
    const TIniFile ini(GetConfigDir() + "RAZUzoruv.ini");
    const std::vector<int32_t> sections = UserButtonSections(ini);
    int32_t seen = 0;
    for (size_t k = 0; k < sections.size(); ++k) {
        if (sections[k] != section || ++seen != i)
            continue;
        n = static_cast<int32_t>(k) + 1;
        name = ini.ReadString("Buttons", "Name" + std::to_string(n), "---");
        internal = ini.ReadInteger("Buttons", "Internal" + std::to_string(n), -1);
        return true;
    }
    return false;
}

std::unique_ptr<QImage> TNEWTOPFORM_R::LoadButtonIcon(int32_t tool, int32_t size)
{
    const int32_t n = tool - 8000;
    const TIniFile ini(GetConfigDir() + "RAZUzoruv.ini");
    const TQVString name = ini.ReadString("Buttons", "Icon" + std::to_string(n), "");
    if (name.empty())
        return nullptr;
    OutputDebugStringA("Iconfile ist angegeben");
    // The name comes with the server's settings and names a file written into
    // the configuration folder: nothing but a plain file name is taken.
    if (!IsPlainFileName(name)) {
        QV_LOG(QV_LOG_WARN, "Icon" << n << " is no plain file name: " << name);
        return nullptr;
    }
    const TQVString path = GetConfigDir() + name;
    QImage bitmap;
    if (!LoadUserGlyphBitmap(path, bitmap)) {
        if (!fetchGlyphFile(name, path) || !LoadUserGlyphBitmap(path, bitmap))
            return nullptr;
    }
    auto glyph = std::make_unique<QImage>(std::move(bitmap));
    QVIconImporter::FitBitmap(*glyph, size, size);
    return glyph;
}

bool TNEWTOPFORM_R::fetchGlyphFile(const TQVString& name, const TQVString& path)
{
    QVIODServer* server = Calls.DefaultServer ? Calls.DefaultServer() : nullptr;
    if (server == nullptr || server->controlConnection == nullptr || server->dataConnection == nullptr)
        return false;
    // Messages run during the wait: keep the connection alive whatever happens to the record.
    const std::shared_ptr<QVDataConnection> data = server->dataConnection;
    const int64_t start = Calls.ClockMs ? Calls.ClockMs() : 0;
    HGLOBAL block = nullptr;
    while (!StopFlag.load()) {
        if (data->getFile(name, false) != nullptr) {
            block = data->getFile(name, true);
            break;
        }
        // A server that never answers must not hold the band.
        if (Calls.ClockMs && Calls.ClockMs() - start >= GlyphFetchLimitMs) {
            QV_LOG(QV_LOG_WARN, "The glyph file " << name << " did not come from the server in time");
            return false;
        }
        if (Calls.WaitForResult)
            Calls.WaitForResult();
    }
    if (block == nullptr || FileNotComing(block))
        return false;
    // The next start reads the picture from the file: it is there whole or
    // not at all.
    bool written = false;
    if (const auto* bytes = static_cast<const char*>(GlobalLockForReading(block))) {
        std::string error;
        written = WriteFileSafely(path, std::string_view(bytes, GlobalSize(block)), 0666, error) == FileWriteEnd::Written;
        GlobalUnlockForReading(block);
        if (!written)
            QV_LOG(QV_LOG_ERROR, "Cannot write the glyph file: " << error);
    }
    GlobalFree(block);
    return written;
}

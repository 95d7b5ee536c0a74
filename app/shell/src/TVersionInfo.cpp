/*
 * Answers a file's version text from a record held in memory. The constructor asks a reader for
 * that record once, ReadVersionResource unless the caller passes another, and keeps it with the
 * first translation's halves swapped. GetFileVersion then only searches the kept values, so later
 * changes to the file do not show. Writer and searcher must build the key the same way, through
 * FileVersionQuery.
 */
#include "TVersionInfo.h"

#include "ProgramInfo.h"
#include "QVSystemTool_Win32.h"

#include <cstdio>

namespace {

// German (0x0407), code page 1252 (0x04E4), stored as Windows stores it.
constexpr uint32_t ProgramTranslation = 0x04E40407u;

} // namespace

std::optional<VersionResource> ReadVersionResource(const TQVString& fileName)
{
    // The system tool knows the version of the program's own file only.
    const TQVString version =
        QVSystemToolHolder::Instance().getFileVersion(fileName).getInfo(QVAppVersion::FileVersion);
    if (version.empty())
        return std::nullopt;
    VersionResource resource;
    resource.translations.push_back(ProgramTranslation);
    // 0x04E40407 becomes 0x040704E4, so the key ends in 040704e4\FileVersion. The constructor
    // swaps the same way; a change to one alone would make the lookup miss.
    const uint32_t swapped = (ProgramTranslation << 16) | (ProgramTranslation >> 16);
    resource.values[TVersionInfo::FileVersionQuery(swapped)] = version;
    return resource;
}

TVersionInfo::TVersionInfo(const TQVString& fileName) : TVersionInfo(fileName, ReadVersionResource) {}

TVersionInfo::TVersionInfo(const TQVString& fileName, const Reader& reader)
    : m_fileName(fileName.empty() ? GetModuleFileNameA() : fileName)
{
    if (!reader)
        return;
    std::optional<VersionResource> data = reader(m_fileName);
    // A record without a translation table counts as no record.
    if (!data || data->translations.empty())
        return;
    const uint32_t first = data->translations.front();
    m_translation = (first << 16) | (first >> 16);
    m_data = std::move(data);
}

bool TVersionInfo::GetFileVersion(TQVString& version) const
{
    if (!m_data)
        return false;
    const auto found = m_data->values.find(FileVersionQuery(m_translation));
    if (found == m_data->values.end())
        return false;
    version = found->second;
    return true;
}

TQVString TVersionInfo::FileVersionQuery(uint32_t languageAndCodePage)
{
    char text[64];
    // %08x keeps the leading zero of 0407; the text takes 36 characters and its terminator.
    std::snprintf(text, sizeof text, "\\StringFileInfo\\%08x\\FileVersion", languageAndCodePage);
    return text;
}

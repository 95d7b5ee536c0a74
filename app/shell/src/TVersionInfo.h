#pragma once
// The "FileVersion" text of a file's version record. The start screen shows
// the program's version with it and the control connection sends it in its
// handshake.
//
// Linux executables carry no version resource. The program's own file has
// the record the build gives it (the project version, under the German
// translation with code page 1252, as the Windows build had); any other file
// has none, so asking it answers false.

#include "TQVString.h"

#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <vector>

// A file's version record: the translation table (each entry the language
// in the low 16 bits and the code page in the high 16 bits) and the string
// values under their query texts ("\StringFileInfo\040704e4\FileVersion").
struct VersionResource
{
    std::vector<uint32_t> translations;
    std::map<TQVString, TQVString> values;
};

// The version record of a file; none for a file without one.
std::optional<VersionResource> ReadVersionResource(const TQVString& fileName);

class TVersionInfo
{
public:
    using Reader = std::function<std::optional<VersionResource>(const TQVString& fileName)>;

    // An empty name stands for the running program's file.
    explicit TVersionInfo(const TQVString& fileName = TQVString());
    TVersionInfo(const TQVString& fileName, const Reader& reader);

    // True with the "FileVersion" value of the first translation; false, and
    // `version` unchanged, without a record or without that value.
    bool GetFileVersion(TQVString& version) const;

    // "\StringFileInfo\" + the translation as eight lower-case hexadecimal
    // digits, language first, then code page + "\FileVersion".
    static TQVString FileVersionQuery(uint32_t languageAndCodePage);

private:
    // The first translation with its halves swapped: (language << 16) | code page.
    uint32_t m_translation = 0;
    std::optional<VersionResource> m_data;
    TQVString m_fileName;
};

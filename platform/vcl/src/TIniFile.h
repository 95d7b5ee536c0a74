#pragma once
// A Windows profile (INI) file, read and written the way the Windows profile
// functions do it:
// - Section and key names compare without regard to case.
// - The file is Windows-1252 on disk; reading also accepts UTF-8.
// - Every read looks at the file as it is now and every write replaces the
//   file at once, so two objects on one file see each other's writes. A write
//   that leaves the file's text as it was replaces nothing.
// - A missing file or key gives the default. Values are trimmed of blanks and
//   one pair of surrounding quotes ("..." or '...') is removed.
// - Lines without "=", comment lines (";") and other garbage are skipped.
// Text values have no length limit.
//
// A write that fails raises EIniFileException and leaves the file as it was.

#include "TQVString.h"

#include <cstdint>
#include <memory>
#include <vector>

class IniDocument;
class IniReadCache;

class TIniFile
{
public:
    explicit TIniFile(const TQVString& fileName);

    const TQVString& FileName() const { return m_fileName; }

    TQVString ReadString(const TQVString& section, const TQVString& ident, const TQVString& def) const;
    // A whole decimal number with an optional sign that fits 32 bits; anything
    // else ("12abc", "0x10", "1.5", "", out of range) gives the default.
    int32_t ReadInteger(const TQVString& section, const TQVString& ident, int32_t def) const;
    // ReadInteger with the default 0 or 1; every value other than 0 is true.
    bool ReadBool(const TQVString& section, const TQVString& ident, bool def) const;
    // The C library's strtod in the "C" locale on the value: "2,5" gives 2 and
    // text that does not start with a number gives 0. Only a missing key (or
    // an empty value) gives the default.
    double ReadFloat(const TQVString& section, const TQVString& ident, double def) const;

    void WriteString(const TQVString& section, const TQVString& ident, const TQVString& value);
    void WriteInteger(const TQVString& section, const TQVString& ident, int32_t value);
    // Writes 1 or 0.
    void WriteBool(const TQVString& section, const TQVString& ident, bool value);

    // Section names in file order, each once.
    std::vector<TQVString> ReadSections() const;
    // Key names of the section in file order, each once.
    std::vector<TQVString> ReadSection(const TQVString& section) const;
    // "key=value" of each key of the section, values as ReadString gives them.
    std::vector<TQVString> ReadSectionValues(const TQVString& section) const;

    // Removes the section (every section of that name) with all its keys.
    void EraseSection(const TQVString& section);
    void DeleteKey(const TQVString& section, const TQVString& ident);

    // True when the section holds at least one key.
    bool SectionExists(const TQVString& section) const;
    // True when the key is in the section (even with an empty value).
    bool ValueExists(const TQVString& section, const TQVString& ident) const;

    // The value text as the profile functions return it: quotes removed.
    static TQVString UnquoteValue(const std::string& raw);
    // A whole 32-bit decimal number; false for anything else.
    static bool ParseWholeInteger(const std::string& text, int32_t& value);

private:
    std::shared_ptr<const IniDocument> document() const;

    TQVString m_fileName;
    // Copies share it: the document depends only on the bytes read.
    std::shared_ptr<IniReadCache> m_readCache;
};

// Several changes of one INI file written at once: the changes are collected,
// and Commit applies them in their order to the file as it is then and
// replaces the file through one temporary file and one rename. So a reader
// sees the file before all of them or after all of them, and a failed write
// leaves the file as it was (a section erased and written anew is never
// found half-written or missing).
class TIniFileBatch
{
public:
    explicit TIniFileBatch(const TQVString& fileName) : m_fileName(fileName) {}

    const TQVString& FileName() const { return m_fileName; }

    // Names and values are checked here: one the file could not give back
    // raises EIniFileException at once, with nothing collected.
    void WriteString(const TQVString& section, const TQVString& ident, const TQVString& value);
    void WriteInteger(const TQVString& section, const TQVString& ident, int32_t value);
    void EraseSection(const TQVString& section);
    void DeleteKey(const TQVString& section, const TQVString& ident);

    // The changes collected and not yet committed.
    size_t Count() const { return m_changes.size(); }

    // Writes every change collected in one replacement of the file and
    // forgets them. Raises EIniFileException, with the file as it was, when
    // the file cannot be read or written. Nothing is written when the changes
    // leave the file's text as it was (or there are none).
    void Commit();

private:
    enum class Kind { Write, Erase, Delete };
    struct Change
    {
        Kind What;
        std::string Section;
        std::string Key;
        std::string Value;
    };

    TQVString m_fileName;
    std::vector<Change> m_changes;
};

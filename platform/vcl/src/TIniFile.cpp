/*
 * Reads and changes the entries of an INI file by way of a parsed IniDocument. A read takes the
 * document from the cache, looks up the raw text, unquotes it and then converts it. A write trims
 * and checks its names, then loads, changes and saves the document while it holds ProfileFileLock.
 * The batch collects such changes without touching the file and runs the same load and save once
 * for all of them in Commit.
 */
#include "TIniFile.h"

#include "IniDocument.h"
#include "ProfileFile.h"
#include "QVNumberText.h"
#include "VclException.h"

#include <limits>

namespace {

// Gives an empty name for one of blanks only, which checkEntry then refuses. Line breaks do not
// count as blanks here, so they stay in the name for checkEntry to find.
std::string trimmedName(const std::string& name)
{
    const char* blanks = " \t\v\f";
    const size_t begin = name.find_first_not_of(blanks);
    if (begin == std::string::npos)
        return {};
    const size_t end = name.find_last_not_of(blanks);
    return name.substr(begin, end - begin + 1);
}

[[noreturn]] void raiseWriteError(const TQVString& fileName, const std::string& reason)
{
    throw EIniFileException("Unable to write to " + fileName + ": " + reason);
}

// Names and values that the file could not give back as they were written.
void checkEntry(const TQVString& fileName, const std::string& section, const std::string& key,
                const std::string& value)
{
    if (section.empty() || IniDocument::hasLineBreak(section))
        raiseWriteError(fileName, "invalid section name \"" + section + "\"");
    // A key holding "=" would be split too early when read back, and one starting with ";" or "["
    // would look like a comment or a section header. The test for an empty key comes first so that
    // key[0] is a real character.
    if (key.empty() || IniDocument::hasLineBreak(key) || key.find('=') != std::string::npos || key[0] == ';' ||
        key[0] == '[')
        raiseWriteError(fileName, "invalid key name \"" + key + "\"");
    if (IniDocument::hasLineBreak(value))
        raiseWriteError(fileName, "a value holds a line break");
}

// The document a write starts from; a file that is there but cannot be read
// is not replaced.
IniDocument loadForWrite(const TQVString& fileName)
{
    std::string text;
    // Going on after Unreadable would build the new file without the entries the old one holds.
    if (ReadProfileText(fileName, text) == ProfileRead::Unreadable)
        raiseWriteError(fileName, "the file cannot be read");
    return IniDocument::parse(text);
}

void save(const TQVString& fileName, const IniDocument& doc)
{
    std::string error;
    // The error names the file already.
    if (!WriteProfileText(fileName, doc.serialize(), ProfileEncoding::Windows1252, error))
        throw EIniFileException("Unable to write to " + error);
}

} // namespace

TIniFile::TIniFile(const TQVString& fileName) : m_fileName(fileName), m_readCache(std::make_shared<IniReadCache>()) {}

std::shared_ptr<const IniDocument> TIniFile::document() const
{
    return m_readCache->read(m_fileName);
}

TQVString TIniFile::UnquoteValue(const std::string& raw)
{
    // The size test keeps a lone quote character from counting as both ends of a pair. Only one
    // pair goes: ""a"" becomes "a", while a text that opens with one kind of quote and ends with
    // the other stays whole.
    if (raw.size() >= 2 && (raw.front() == '"' || raw.front() == '\'') && raw.back() == raw.front())
        return raw.substr(1, raw.size() - 2);
    return raw;
}

bool TIniFile::ParseWholeInteger(const std::string& text, int32_t& value)
{
    size_t pos = 0;
    bool negative = false;
    if (pos < text.size() && (text[pos] == '+' || text[pos] == '-')) {
        negative = text[pos] == '-';
        ++pos;
    }
    // Reached for an empty text and for a sign with nothing after it.
    if (pos == text.size())
        return false;
    int64_t magnitude = 0;
    for (; pos < text.size(); ++pos) {
        const char c = text[pos];
        if (c < '0' || c > '9')
            return false;
        magnitude = magnitude * 10 + (c - '0');
        // The limit is one above the largest int32_t, because -2147483648 needs the magnitude
        // 2147483648. Testing after each digit also keeps the 64-bit value from overflowing on a
        // long row of digits.
        if (magnitude > int64_t{std::numeric_limits<int32_t>::max()} + 1)
            return false;
    }
    const int64_t result = negative ? -magnitude : magnitude;
    // Refuses 2147483648 without a minus sign, which the test in the loop lets through.
    if (result > std::numeric_limits<int32_t>::max() || result < std::numeric_limits<int32_t>::min())
        return false;
    // Set only on success; after a false result the caller's variable is as it was.
    value = static_cast<int32_t>(result);
    return true;
}

TQVString TIniFile::ReadString(const TQVString& section, const TQVString& ident, const TQVString& def) const
{
    // The local pointer keeps the document alive while raw, which was found in it, is in use.
    const std::shared_ptr<const IniDocument> doc = document();
    const std::string* raw = doc->findValue(section, ident);
    return raw != nullptr ? UnquoteValue(*raw) : def;
}

int32_t TIniFile::ReadInteger(const TQVString& section, const TQVString& ident, int32_t def) const
{
    const std::shared_ptr<const IniDocument> doc = document();
    const std::string* raw = doc->findValue(section, ident);
    if (raw == nullptr)
        return def;
    int32_t value = 0;
    // Quotes are removed before parsing, so a value stored as "42" with its quotes reads as 42.
    return ParseWholeInteger(UnquoteValue(*raw), value) ? value : def;
}

bool TIniFile::ReadBool(const TQVString& section, const TQVString& ident, bool def) const
{
    // A stored 2 or -1 is true. A word such as yes is no whole number, so it gives the default and
    // not false.
    return ReadInteger(section, ident, def ? 1 : 0) != 0;
}

double TIniFile::ReadFloat(const TQVString& section, const TQVString& ident, double def) const
{
    // Reading with an empty default makes a missing key and an empty value look the same, and both
    // end in def.
    const TQVString text = ReadString(section, ident, "");
    if (text.empty())
        return def;
    bool rangeError = false;
    return qvnum::strtodC(text.c_str(), rangeError);
}

void TIniFile::WriteString(const TQVString& section, const TQVString& ident, const TQVString& value)
{
    const std::string sectionName = trimmedName(section);
    const std::string key = trimmedName(ident);
    // Checked before the lock is taken and the file is read, so a bad name or value costs no file
    // access.
    checkEntry(m_fileName, sectionName, key, value);
    // Held from the load to the end of the save. Otherwise another writer could replace the file
    // in between, and its change would be lost when this document is saved.
    std::lock_guard<std::mutex> lock(ProfileFileLock());
    IniDocument doc = loadForWrite(m_fileName);
    // A value the file holds already is not written again: the file is not
    // replaced (and synced to disc) for nothing, as a batch does it.
    const std::string before = doc.serialize();
    doc.setValue(sectionName, key, value);
    if (doc.serialize() != before)
        save(m_fileName, doc);
}

void TIniFile::WriteInteger(const TQVString& section, const TQVString& ident, int32_t value)
{
    WriteString(section, ident, qvnum::intText(value));
}

void TIniFile::WriteBool(const TQVString& section, const TQVString& ident, bool value)
{
    WriteString(section, ident, value ? "1" : "0");
}

std::vector<TQVString> TIniFile::ReadSections() const
{
    std::vector<TQVString> result;
    for (auto& name : document()->sectionNames())
        result.emplace_back(std::move(name));
    return result;
}

std::vector<TQVString> TIniFile::ReadSection(const TQVString& section) const
{
    std::vector<TQVString> result;
    for (auto& key : document()->keys(section))
        result.emplace_back(std::move(key));
    return result;
}

std::vector<TQVString> TIniFile::ReadSectionValues(const TQVString& section) const
{
    std::vector<TQVString> result;
    for (const auto& entry : document()->entries(section))
        result.emplace_back(entry.first + "=" + UnquoteValue(entry.second));
    // Only the value loses its quotes; the key is joined as the document gives it.
    return result;
}

void TIniFile::EraseSection(const TQVString& section)
{
    std::lock_guard<std::mutex> lock(ProfileFileLock());
    IniDocument doc = loadForWrite(m_fileName);
    // The file is replaced only when eraseSection returns true.
    if (doc.eraseSection(trimmedName(section)))
        save(m_fileName, doc);
}

void TIniFile::DeleteKey(const TQVString& section, const TQVString& ident)
{
    std::lock_guard<std::mutex> lock(ProfileFileLock());
    IniDocument doc = loadForWrite(m_fileName);
    if (doc.deleteKey(trimmedName(section), trimmedName(ident)))
        save(m_fileName, doc);
}

bool TIniFile::SectionExists(const TQVString& section) const
{
    return !document()->keys(section).empty();
}

bool TIniFile::ValueExists(const TQVString& section, const TQVString& ident) const
{
    return document()->findValue(section, ident) != nullptr;
}

void TIniFileBatch::WriteString(const TQVString& section, const TQVString& ident, const TQVString& value)
{
    Change change{Kind::Write, trimmedName(section), trimmedName(ident), value};
    // Throws before push_back, so the writes in m_changes have all passed the check and Commit
    // does not repeat it.
    checkEntry(m_fileName, change.Section, change.Key, change.Value);
    m_changes.push_back(std::move(change));
}

void TIniFileBatch::WriteInteger(const TQVString& section, const TQVString& ident, int32_t value)
{
    WriteString(section, ident, qvnum::intText(value));
}

void TIniFileBatch::EraseSection(const TQVString& section)
{
    // The name is not checked as in WriteString, since removing a section puts no new text into
    // the file.
    m_changes.push_back({Kind::Erase, trimmedName(section), {}, {}});
}

void TIniFileBatch::DeleteKey(const TQVString& section, const TQVString& ident)
{
    m_changes.push_back({Kind::Delete, trimmedName(section), trimmedName(ident), {}});
}

void TIniFileBatch::Commit()
{
    std::vector<Change> changes;
    // The member list is emptied before anything can fail. After a Commit that throws, the changes
    // are gone and must be collected again before another try.
    changes.swap(m_changes);
    if (changes.empty())
        return;
    // Taken after the test for an empty list, so a Commit with no changes neither waits for the
    // lock nor reads the file.
    std::lock_guard<std::mutex> lock(ProfileFileLock());
    IniDocument doc = loadForWrite(m_fileName);
    const std::string before = doc.serialize();
    // The order decides the result: erasing a section and then writing a key into it leaves that
    // key, while the reverse removes it.
    for (const Change& change : changes) {
        switch (change.What) {
        case Kind::Write:
            doc.setValue(change.Section, change.Key, change.Value);
            break;
        case Kind::Erase:
            doc.eraseSection(change.Section);
            break;
        case Kind::Delete:
            doc.deleteKey(change.Section, change.Key);
            break;
        }
    }
    // Compares the texts before the first and after the last change, so changes that cancel each
    // other out do not replace the file.
    if (doc.serialize() != before)
        save(m_fileName, doc);
}

/*
 * Keeps registry keys as sections of one INI file and values as their entries. Between calls an
 * object holds just its root, open path and mode, since every operation reads the document from
 * the file again. Key arguments go through sectionOf, while values are looked up in
 * currentSection. A change takes ProfileFileLock, loads, edits and saves while holding it, so that
 * two changes under that lock cannot overwrite each other's result. Strings pass through
 * encodeString and integers through encodeInteger on the way in, and the read methods undo that.
 */
#include "TRegistry.h"

#include "IniDocument.h"
#include "ProfileFile.h"
#include "QVEnvironment.h"
#include "QVLog.h"
#include "VclException.h"

#include <cstdio>

namespace {

const char* const kDwordPrefix = "dword:";

// The document a change starts from; false when the file is there but cannot
// be read, which a write would destroy.
bool loadRegistryForWrite(const TQVString& fileName, IniDocument& doc, std::string& error)
{
    std::string text;
    // Just the unreadable case stops the change; with a file not there yet the change starts from
    // the text as read.
    if (ReadProfileText(fileName, text) == ProfileRead::Unreadable) {
        error = fileName + ": the file cannot be read";
        return false;
    }
    doc = IniDocument::parse(text);
    return true;
}

// The registry file is ours alone, so it keeps every character (UTF-8).
bool saveRegistry(const TQVString& fileName, const IniDocument& doc, std::string& error)
{
    return WriteProfileText(fileName, doc.serialize(), ProfileEncoding::Utf8, error);
}

// A name the INI file gives back exactly as it was written.
bool isStorableName(const std::string& name)
{
    return !name.empty() && !IniDocument::hasLineBreak(name) && !IniDocument::isBlank(name.front()) && !IniDocument::isBlank(name.back());
}

// An entry is stored as name=value, so a "=" would cut the name short, and a leading ";" or "["
// would make the line a comment or a section header. isStorableName comes first because it rules
// out the empty name before name[0] is read.
bool isValueName(const std::string& name)
{
    return isStorableName(name) && name.find('=') == std::string::npos && name[0] != ';' &&
           name[0] != '[';
}

bool startsWithDword(const std::string& text)
{
    // The 6 is the length of kDwordPrefix and must change with it.
    return text.size() >= 6 && IniNamesEqual(text.substr(0, 6), kDwordPrefix);
}

bool parseDword(const std::string& raw, int32_t& value)
{
    if (!startsWithDword(raw))
        return false;
    const std::string digits = raw.substr(6);
    // Eight hexadecimal digits are exactly 32 bits, so this limit keeps the loop below from
    // overflowing. Fewer digits are accepted too: "dword:1f" gives 1 * 16 + 15 = 31.
    if (digits.empty() || digits.size() > 8)
        return false;
    uint32_t result = 0;
    for (char c : digits) {
        uint32_t digit = 0;
        if (c >= '0' && c <= '9')
            digit = static_cast<uint32_t>(c - '0');
        else if (c >= 'a' && c <= 'f')
            digit = static_cast<uint32_t>(c - 'a' + 10);
        else if (c >= 'A' && c <= 'F')
            digit = static_cast<uint32_t>(c - 'A' + 10);
        else
            return false;
        result = result * 16 + digit;
    }
    // The bits are kept and only the sign is reinterpreted, so "dword:ffffffff" reads as -1.
    value = static_cast<int32_t>(result);
    return true;
}

bool isQuoted(const std::string& raw)
{
    // The size test keeps a lone quote character from counting as both the opening and the closing
    // one.
    return raw.size() >= 2 && (raw.front() == '"' || raw.front() == '\'') && raw.back() == raw.front();
}

// The stored form of a string value: quoted when the bare text would read
// back as something else.
std::string encodeString(const std::string& value)
{
    // The text dword:5 is stored in quotes, so ReadString gives it back instead of raising. A text
    // already in quotes gets a second pair, of which ReadString removes only the outer one.
    if (!value.empty() &&
        (IniDocument::isBlank(value.front()) || IniDocument::isBlank(value.back()) || startsWithDword(value) || isQuoted(value)))
        return "\"" + value + "\"";
    return value;
}

std::string encodeInteger(int32_t value)
{
    char buffer[16];
    // The cast makes a negative number print as its 32-bit pattern: -1 becomes dword:ffffffff and
    // 10 becomes dword:0000000a. Eight digits and the terminator fit the buffer.
    std::snprintf(buffer, sizeof buffer, "%08x", static_cast<uint32_t>(value));
    return std::string(kDwordPrefix) + buffer;
}

// Splits a key path at "\" and joins its parts again without empty parts;
// false when a part could not be a section name.
bool normalizePath(const std::string& path, std::string& normalized)
{
    // Leading, trailing and doubled separators vanish, so "\A\\B\" becomes "A\B". An empty path,
    // or one of separators alone, succeeds with an empty result, which the caller takes as no
    // relative part.
    normalized.clear();
    size_t start = 0;
    while (start <= path.size()) {
        size_t end = path.find('\\', start);
        if (end == std::string::npos)
            end = path.size();
        const std::string part = path.substr(start, end - start);
        if (!part.empty()) {
            if (!isStorableName(part))
                return false;
            if (!normalized.empty())
                normalized += '\\';
            normalized += part;
        }
        start = end + 1;
    }
    return true;
}

bool keyExistsIn(const IniDocument& doc, const std::string& section)
{
    // A root key (no "\" in its section name) always exists.
    if (section.find('\\') == std::string::npos || doc.hasSection(section))
        return true;
    // The closing "\" limits the match to real subkeys; without it a section "HKEY_USERS\Software"
    // would make the key "HKEY_USERS\Soft" exist.
    const std::string prefix = IniFoldName(section + "\\");
    for (const std::string& name : doc.sectionNames()) {
        const std::string folded = IniFoldName(name);
        if (folded.compare(0, prefix.size(), prefix) == 0)
            return true;
    }
    return false;
}

} // namespace

TQVString TRegistry::DefaultFileName()
{
    return GetConfigDir() + "registry.ini";
}

TRegistry::TRegistry(const TQVString& fileName) : m_fileName(fileName) {}

TQVString TRegistry::rootName(HKEY root)
{
    switch (root) {
    case HKEY_CLASSES_ROOT:
        return "HKEY_CLASSES_ROOT";
    case HKEY_CURRENT_USER:
        return "HKEY_CURRENT_USER";
    case HKEY_LOCAL_MACHINE:
        return "HKEY_LOCAL_MACHINE";
    case HKEY_USERS:
        return "HKEY_USERS";
    }
    // A value outside the enumerators gives an empty name, which sectionOf reports as an unusable
    // key.
    return "";
}

void TRegistry::SetRootKey(HKEY root)
{
    // The open path is relative to the old root and would name a different key under the new one.
    CloseKey();
    m_rootKey = root;
}

// With "A" open under HKEY_USERS, the key "B" gives "HKEY_USERS\A\B", "\B" gives "HKEY_USERS\B",
// an empty key gives the open key itself and "\" gives the root.
TQVString TRegistry::sectionOf(const TQVString& key) const
{
    const TQVString root = rootName(m_rootKey);
    if (root.empty())
        return "";
    std::string relative;
    if (!normalizePath(key, relative))
        return "";
    std::string path;
    if (!key.empty() && key[0] == '\\')
        path = relative;
    else if (m_keyOpen && !m_currentPath.empty())
        path = relative.empty() ? std::string(m_currentPath) : m_currentPath + "\\" + relative;
    else
        path = relative;
    return path.empty() ? root : root + "\\" + path;
}

TQVString TRegistry::currentSection() const
{
    // With no key open, values belong to the section of the root itself.
    const TQVString root = rootName(m_rootKey);
    if (!m_keyOpen || m_currentPath.empty())
        return root;
    return root + "\\" + m_currentPath;
}

bool TRegistry::OpenKey(const TQVString& key, bool canCreate)
{
    const TQVString section = sectionOf(key);
    if (section.empty()) {
        QV_LOG(QV_LOG_WARN, "Registry key name not usable: " << key);
        return false;
    }
    // Held over both the existence check and the creation, so that no other holder of the lock
    // changes the file in between.
    std::lock_guard<std::mutex> lock(ProfileFileLock());
    IniDocument doc = IniDocument::read(m_fileName);
    if (!keyExistsIn(doc, section)) {
        if (!canCreate)
            return false;
        std::string error;
        // Loaded again through the checking loader, so that an unreadable file stops the creation
        // instead of being replaced by a document with little more than the new section.
        bool created = loadRegistryForWrite(m_fileName, doc, error);
        if (created) {
            doc.addSection(section);
            created = saveRegistry(m_fileName, doc, error);
        }
        if (!created) {
            QV_LOG(QV_LOG_WARN, "Registry key " << section << " not created: " << error);
            return false;
        }
    }
    const TQVString root = rootName(m_rootKey);
    // The 1 skips the "\" after the root: "HKEY_USERS\A" leaves "A". For the root alone that
    // position would lie past the end, hence the separate case.
    m_currentPath = section.size() > root.size() ? section.substr(root.size() + 1) : "";
    m_keyOpen = true;
    // OpenKeyReadOnly sets the flag again after this. The state changes only once opening has
    // succeeded, so a failed call leaves the former key open in its former mode.
    m_readOnly = false;
    return true;
}

bool TRegistry::OpenKeyReadOnly(const TQVString& key)
{
    if (!OpenKey(key, false))
        return false;
    m_readOnly = true;
    return true;
}

void TRegistry::CloseKey()
{
    m_keyOpen = false;
    m_readOnly = false;
    m_currentPath.clear();
}

bool TRegistry::KeyExists(const TQVString& key) const
{
    const TQVString section = sectionOf(key);
    return !section.empty() && keyExistsIn(IniDocument::read(m_fileName), section);
}

bool TRegistry::ValueExists(const TQVString& name) const
{
    return isValueName(name) && IniDocument::read(m_fileName).findValue(currentSection(), name) != nullptr;
}

TQVString TRegistry::ReadString(const TQVString& name) const
{
    if (!isValueName(name))
        return "";
    const IniDocument doc = IniDocument::read(m_fileName);
    const std::string* raw = doc.findValue(currentSection(), name);
    if (raw == nullptr)
        return "";
    // Quotes are tested before the integer form, because they mark a text that merely looks like
    // one. Unquoted text such as "dword:xyz" does not parse and is returned as it stands.
    if (isQuoted(*raw))
        return raw->substr(1, raw->size() - 2);
    int32_t number = 0;
    if (parseDword(*raw, number))
        throw ERegistryException("Registry value '" + name + "' is not a string");
    return *raw;
}

int32_t TRegistry::ReadInteger(const TQVString& name) const
{
    const IniDocument doc = IniDocument::read(m_fileName);
    // An unusable name is treated like a missing value, so it raises the same exception.
    const std::string* raw = isValueName(name) ? doc.findValue(currentSection(), name) : nullptr;
    if (raw == nullptr)
        throw ERegistryException("Registry value '" + name + "' does not exist");
    int32_t number = 0;
    if (isQuoted(*raw) || !parseDword(*raw, number))
        throw ERegistryException("Registry value '" + name + "' is not an integer");
    return number;
}

void TRegistry::checkWritable(const TQVString& name) const
{
    if (m_readOnly)
        throw ERegistryException("Registry key " + currentSection() + " is open read-only");
    if (!isValueName(name))
        throw ERegistryException("Registry value name '" + name + "' not usable");
}

void TRegistry::WriteString(const TQVString& name, const TQVString& value)
{
    // Checked before the lock and the load, so a refused write never touches the file.
    checkWritable(name);
    // An entry takes one line; the text after a break would be read back as further lines of the
    // file.
    if (IniDocument::hasLineBreak(value))
        throw ERegistryException("Registry value '" + name + "' holds a line break");
    std::lock_guard<std::mutex> lock(ProfileFileLock());
    IniDocument doc;
    std::string error;
    if (!loadRegistryForWrite(m_fileName, doc, error))
        throw ERegistryException("Registry value '" + name + "' not written: " + error);
    doc.setValue(currentSection(), name, encodeString(value));
    if (!saveRegistry(m_fileName, doc, error))
        throw ERegistryException("Registry value '" + name + "' not written: " + error);
}

void TRegistry::WriteInteger(const TQVString& name, int32_t value)
{
    checkWritable(name);
    std::lock_guard<std::mutex> lock(ProfileFileLock());
    IniDocument doc;
    std::string error;
    if (!loadRegistryForWrite(m_fileName, doc, error))
        throw ERegistryException("Registry value '" + name + "' not written: " + error);
    doc.setValue(currentSection(), name, encodeInteger(value));
    if (!saveRegistry(m_fileName, doc, error))
        throw ERegistryException("Registry value '" + name + "' not written: " + error);
}

bool TRegistry::DeleteValue(const TQVString& name)
{
    // Deleting reports a read-only key or an unusable name by its result, where the write methods
    // raise.
    if (m_readOnly || !isValueName(name))
        return false;
    std::lock_guard<std::mutex> lock(ProfileFileLock());
    IniDocument doc;
    std::string error;
    if (!loadRegistryForWrite(m_fileName, doc, error)) {
        QV_LOG(QV_LOG_WARN, "Registry value " << name << " not deleted: " << error);
        return false;
    }
    // Nothing was removed, so the file is not rewritten.
    if (!doc.deleteKey(currentSection(), name))
        return false;
    if (!saveRegistry(m_fileName, doc, error)) {
        QV_LOG(QV_LOG_WARN, "Registry value " << name << " not deleted: " << error);
        return false;
    }
    return true;
}

bool TRegistry::DeleteKey(const TQVString& key)
{
    const TQVString section = sectionOf(key);
    // A root key always exists and cannot be deleted; an empty key with none open resolves to it
    // and ends here.
    if (section.empty() || section == rootName(m_rootKey))
        return false;
    std::lock_guard<std::mutex> lock(ProfileFileLock());
    IniDocument doc;
    std::string error;
    if (!loadRegistryForWrite(m_fileName, doc, error)) {
        QV_LOG(QV_LOG_WARN, "Registry key " << section << " not deleted: " << error);
        return false;
    }
    // The key may have no section of its own and exist only through its subkeys, so a miss here is
    // not yet a failure.
    bool erased = doc.eraseSection(section);
    const std::string prefix = IniFoldName(section + "\\");
    // The erase stands before the "||" so that it runs for each matching section, even when one
    // was erased already.
    for (const std::string& name : doc.sectionNames())
        if (IniFoldName(name).compare(0, prefix.size(), prefix) == 0)
            erased = doc.eraseSection(name) || erased;
    if (!erased)
        return false;
    if (!saveRegistry(m_fileName, doc, error)) {
        QV_LOG(QV_LOG_WARN, "Registry key " << section << " not deleted: " << error);
        return false;
    }
    return true;
}

/*
 * Holds an INI text as a list of lines, each keeping its own text beside the name and value parsed
 * from it, so comments, blank lines and lines that parse as nothing survive an edit. parse fills
 * the list, the lookups scan from a section's header to the next one, the edits change the list in
 * place and serialize joins it again. Section and key names are compared without regard to case.
 * IniReadCache keeps the last parsed document and parses again only when the file's bytes differ.
 */
#include "IniDocument.h"
#include "QVTextHelpers.h"
#include "ProfileFile.h"

#include <QString>

namespace {

constexpr size_t npos = std::string::npos;

// Text of blanks only gives an empty string: begin reaches the end and the second loop stops
// there.
std::string trimmed(const std::string& text)
{
    size_t begin = 0;
    size_t end = text.size();
    while (begin < end && IniDocument::isBlank(text[begin]))
        ++begin;
    while (end > begin && IniDocument::isBlank(text[end - 1]))
        --end;
    return text.substr(begin, end - begin);
}

bool isAscii(const std::string& text)
{
    // The bytes are taken as unsigned because plain char may be signed, and a byte such as 0xC3
    // would then be negative and pass as ASCII.
    for (unsigned char c : text)
        if (c >= 0x80)
            return false;
    return true;
}

} // namespace

bool IniNamesEqual(const std::string& a, const std::string& b)
{
    if (isAscii(a) && isAscii(b)) {
        if (a.size() != b.size())
            return false;
        for (size_t i = 0; i < a.size(); ++i)
            if (AsciiLower(a[i]) != AsciiLower(b[i]))
                return false;
        return true;
    }
    // Reached when either name has a byte outside ASCII; both are decoded, since case cannot be
    // compared byte by byte in UTF-8.
    return QString::fromUtf8(a.data(), static_cast<qsizetype>(a.size()))
               .compare(QString::fromUtf8(b.data(), static_cast<qsizetype>(b.size())),
                        Qt::CaseInsensitive) == 0;
}

// Splits ASCII from other names as IniNamesEqual does. A change to the case rule of one belongs in
// the other too, or folded names and direct comparisons would disagree.
std::string IniFoldName(const std::string& name)
{
    if (isAscii(name)) {
        std::string folded = name;
        for (char& c : folded)
            c = AsciiLower(c);
        return folded;
    }
    return QString::fromUtf8(name.data(), static_cast<qsizetype>(name.size())).toCaseFolded().toStdString();
}

// A line that is neither header nor entry returns early with its default kind, but its text is
// already stored, so serialize still writes it.
IniDocument::Line IniDocument::parseLine(const std::string& text)
{
    Line line;
    line.text = text;
    const std::string body = trimmed(text);
    if (body.empty() || body[0] == ';')
        return line;
    if (body[0] == '[') {
        // The last bracket closes the name, and whatever follows it is ignored: "[a]b] x" names
        // the section "a]b".
        const size_t close = body.rfind(']');
        if (close == 0 || close == npos)
            return line;  // "[" without "]": not a header
        line.kind = Kind::Section;
        line.name = trimmed(body.substr(1, close - 1));
        return line;
    }
    // Only the first equals sign splits, so "a = b=c" gives the key "a" and the value "b=c".
    const size_t eq = body.find('=');
    if (eq == npos)
        return line;
    std::string key = trimmed(body.substr(0, eq));
    if (key.empty())
        return line;
    line.kind = Kind::Entry;
    line.name = std::move(key);
    line.value = trimmed(body.substr(eq + 1));
    return line;
}

IniDocument IniDocument::parse(const std::string& text)
{
    IniDocument doc;
    // The first line break decides the ending for the whole document; a file with mixed endings is
    // written back with this one throughout.
    const size_t firstNewline = text.find('\n');
    if (firstNewline != npos)
        doc.m_eol = (firstNewline > 0 && text[firstNewline - 1] == '\r') ? "\r\n" : "\n";

    size_t start = 0;
    // A final line break does not start another line: "a=1\n" gives one line. serialize ends every
    // line, so a last line that had no break gains one.
    while (start < text.size()) {
        size_t end = text.find('\n', start);
        const size_t next = (end == npos) ? text.size() : end + 1;
        if (end == npos)
            end = text.size();
        size_t lineEnd = end;
        if (lineEnd > start && text[lineEnd - 1] == '\r')
            --lineEnd;
        doc.m_lines.push_back(parseLine(text.substr(start, lineEnd - start)));
        start = next;
    }
    return doc;
}

std::string IniDocument::serialize() const
{
    std::string out;
    for (const Line& line : m_lines) {
        out += line.text;
        out += m_eol;
    }
    return out;
}

// The first match wins; a later section of the same name is not seen by the lookups built on this.
size_t IniDocument::findSection(const std::string& section) const
{
    for (size_t i = 0; i < m_lines.size(); ++i)
        if (m_lines[i].kind == Kind::Section && IniNamesEqual(m_lines[i].name, section))
            return i;
    return npos;
}

// Index of the next header, or the number of lines for the last section, so it serves as an
// exclusive end.
size_t IniDocument::sectionEnd(size_t header) const
{
    size_t i = header + 1;
    while (i < m_lines.size() && m_lines[i].kind != Kind::Section)
        ++i;
    return i;
}

bool IniDocument::hasSection(const std::string& section) const
{
    return findSection(section) != npos;
}

// The result points into m_lines and is valid only until the document is next changed or
// destroyed. Null means no such section or key; a key without a value gives a pointer to an empty
// string.
const std::string* IniDocument::findValue(const std::string& section, const std::string& key) const
{
    const size_t header = findSection(section);
    if (header == npos)
        return nullptr;
    const size_t end = sectionEnd(header);
    for (size_t i = header + 1; i < end; ++i)
        if (m_lines[i].kind == Kind::Entry && IniNamesEqual(m_lines[i].name, key))
            return &m_lines[i].value;
    return nullptr;
}

std::vector<std::string> IniDocument::sectionNames() const
{
    std::vector<std::string> names;
    for (const Line& line : m_lines) {
        if (line.kind != Kind::Section)
            continue;
        // Repeated sections are listed once, in the spelling and place of the first.
        bool seen = false;
        for (const std::string& name : names)
            if (IniNamesEqual(name, line.name)) {
                seen = true;
                break;
            }
        if (!seen)
            names.push_back(line.name);
    }
    return names;
}

std::vector<std::pair<std::string, std::string>> IniDocument::entries(const std::string& section) const
{
    std::vector<std::pair<std::string, std::string>> result;
    const size_t header = findSection(section);
    if (header == npos)
        return result;
    const size_t end = sectionEnd(header);
    for (size_t i = header + 1; i < end; ++i) {
        if (m_lines[i].kind != Kind::Entry)
            continue;
        // Of repeated keys the first is kept, the same one findValue returns.
        bool seen = false;
        for (const auto& entry : result)
            if (IniNamesEqual(entry.first, m_lines[i].name)) {
                seen = true;
                break;
            }
        if (!seen)
            result.emplace_back(m_lines[i].name, m_lines[i].value);
    }
    return result;
}

std::vector<std::string> IniDocument::keys(const std::string& section) const
{
    std::vector<std::string> result;
    for (auto& entry : entries(section))
        result.push_back(std::move(entry.first));
    return result;
}

void IniDocument::setValue(const std::string& section, const std::string& key, const std::string& value)
{
    Line entry;
    entry.text = key + "=" + value;
    entry.kind = Kind::Entry;
    entry.name = key;
    // The text keeps the value as given while the parsed value is trimmed, so a lookup now gives
    // what it would give after the line is parsed again.
    entry.value = trimmed(value);

    const size_t header = findSection(section);
    if (header == npos) {
        // addSection puts the header last, so the entry pushed after it falls into the new
        // section.
        addSection(section);
        m_lines.push_back(std::move(entry));
        return;
    }
    const size_t end = sectionEnd(header);
    // A new key goes after the section's last entry, ahead of trailing blank lines and comments.
    // With the header at 0, entries at 1 and 2 and a blank line at 3, it is inserted at 3; in a
    // section without entries it follows the header directly.
    size_t insertAt = header + 1;
    for (size_t i = header + 1; i < end; ++i) {
        if (m_lines[i].kind != Kind::Entry)
            continue;
        if (IniNamesEqual(m_lines[i].name, key)) {
            // Keep the key's spelling of the file.
            entry.text = m_lines[i].name + "=" + value;
            entry.name = m_lines[i].name;
            m_lines[i] = std::move(entry);
            return;
        }
        insertAt = i + 1;
    }
    m_lines.insert(m_lines.begin() + static_cast<std::ptrdiff_t>(insertAt), std::move(entry));
}

void IniDocument::addSection(const std::string& section)
{
    if (findSection(section) != npos)
        return;
    // A blank line keeps the new section apart from the one before it.
    if (!m_lines.empty() && !trimmed(m_lines.back().text).empty())
        m_lines.push_back(Line{});
    Line header;
    header.text = "[" + section + "]";
    header.kind = Kind::Section;
    header.name = section;
    m_lines.push_back(std::move(header));
}

bool IniDocument::eraseSection(const std::string& section)
{
    bool erased = false;
    // Removes every section of that name, with the comments and blank lines up to the next header.
    // The search starts afresh each time because erasing shifts the indices.
    for (size_t header = findSection(section); header != npos; header = findSection(section)) {
        const size_t end = sectionEnd(header);
        m_lines.erase(m_lines.begin() + static_cast<std::ptrdiff_t>(header),
                      m_lines.begin() + static_cast<std::ptrdiff_t>(end));
        erased = true;
    }
    return erased;
}

bool IniDocument::deleteKey(const std::string& section, const std::string& key)
{
    const size_t header = findSection(section);
    if (header == npos)
        return false;
    bool deleted = false;
    size_t end = sectionEnd(header);
    // After an erase the next line has moved to i, so i stays and end shrinks instead. All repeats
    // of the key in this section go; otherwise findValue would begin to return the next one.
    for (size_t i = header + 1; i < end;) {
        if (m_lines[i].kind == Kind::Entry && IniNamesEqual(m_lines[i].name, key)) {
            m_lines.erase(m_lines.begin() + static_cast<std::ptrdiff_t>(i));
            --end;
            deleted = true;
        } else {
            ++i;
        }
    }
    return deleted;
}

IniDocument IniDocument::read(const std::string& fileName)
{
    std::string text;
    ReadProfileText(fileName, text);
    return parse(text);
}

std::shared_ptr<const IniDocument> IniReadCache::read(const std::string& fileName)
{
    // A missing or unreadable file reads as no bytes: an empty document.
    std::string bytes;
    ReadProfileBytes(fileName, bytes);
    // The file is read before the lock is taken; the lock covers comparing, parsing and replacing
    // the cached pair.
    std::lock_guard<std::mutex> lock(m_lock);
    // The whole content is compared, not a file time. The null test makes a first read of an empty
    // file still produce a document.
    if (m_document == nullptr || bytes != m_bytes) {
        // A changed file gets a new document rather than an altered one, so callers holding the
        // earlier pointer keep reading unchanged data.
        m_document = std::make_shared<const IniDocument>(IniDocument::parse(ProfileBytesToText(bytes)));
        m_bytes = std::move(bytes);
    }
    return m_document;
}

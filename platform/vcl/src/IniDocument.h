#pragma once
// The text of a Windows profile (INI) file held line by line, so that a write
// changes only the lines it concerns and keeps comments, blank lines and lines
// it does not understand as they stand.
//
// Reading rules, as the Windows profile functions apply them:
// - "[name]" starts a section; the name runs to the last "]" of the line and
//   is trimmed. A "[" line without "]" is not a section header.
// - "key=value" inside a section is an entry: the key is the text before the
//   first "=", the value the text after it, both trimmed of blanks.
// - Lines starting with ";", lines without "=", lines with an empty key and
//   entries before the first section are skipped.
// - Section and key names compare without regard to case (Unicode case
//   folding). Only the first section of a name is looked at, and in it the
//   first entry of a key; later duplicates stay in the file unseen.

#include <memory>
#include <mutex>
#include <string>
#include <vector>

bool IniNamesEqual(const std::string& a, const std::string& b);
// The name case-folded, for comparisons of whole names and of prefixes.
std::string IniFoldName(const std::string& name);

class IniDocument
{
public:
    // Parses UTF-8 text; "\r\n" and "\n" both end a line.
    static IniDocument parse(const std::string& text);
    // The profile file's document as it is on disk now; a missing or
    // unreadable file reads as an empty document.
    static IniDocument read(const std::string& fileName);

    // The blanks that names and values are trimmed of (not line breaks).
    static bool isBlank(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\v' || c == '\f'; }
    static bool hasLineBreak(const std::string& text) { return text.find_first_of("\r\n") != std::string::npos; }

    // The text with the line ending the file used ("\r\n" for a new file).
    std::string serialize() const;

    bool empty() const { return m_lines.empty(); }

    // True when a header of the section is in the file (with or without keys).
    bool hasSection(const std::string& section) const;
    // The raw value (trimmed, quotes kept) of the entry, or nullptr.
    const std::string* findValue(const std::string& section, const std::string& key) const;

    // Section names in file order, each name once (first spelling).
    std::vector<std::string> sectionNames() const;
    // Keys of the section in file order, each once (first spelling).
    std::vector<std::string> keys(const std::string& section) const;
    // (key, raw value) of the section in file order, each key once.
    std::vector<std::pair<std::string, std::string>> entries(const std::string& section) const;

    // Sets the key's value in the first section of the name: its first entry
    // is rewritten, else a line is added after the section's last entry, else
    // the section is appended at the end of the file.
    void setValue(const std::string& section, const std::string& key, const std::string& value);
    // Appends an empty section unless one of that name exists.
    void addSection(const std::string& section);
    // Removes every section of that name with all its lines; false when none.
    bool eraseSection(const std::string& section);
    // Removes every entry of the key in the first section of that name.
    bool deleteKey(const std::string& section, const std::string& key);

private:
    enum class Kind { Other, Section, Entry };
    struct Line
    {
        std::string text;   // the line as in the file, without line ending
        Kind kind = Kind::Other;
        std::string name;   // section name or key, trimmed
        std::string value;  // entry value, trimmed
    };

    static Line parseLine(const std::string& text);
    // Index of the first section header of that name, or npos.
    size_t findSection(const std::string& section) const;
    // One past the last line of the section that starts at header.
    size_t sectionEnd(size_t header) const;

    std::vector<Line> m_lines;
    std::string m_eol = "\r\n";
};

// The document of one profile file as it is on disk now, parsed again only
// when the file's bytes differ from those of the last read through the cache.
// A reader that asks for many keys one by one (as the settings and layout
// files are read) so reads the file each time, as the profile functions do,
// but parses it once. Safe to share between threads.
class IniReadCache
{
public:
    std::shared_ptr<const IniDocument> read(const std::string& fileName);

private:
    std::mutex m_lock;
    std::string m_bytes;
    std::shared_ptr<const IniDocument> m_document;
};

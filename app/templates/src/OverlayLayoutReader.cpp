/*
 * Turns the text of an overlay INI file into a fixed table of layouts, reading the file once and
 * looking up every key in that parsed copy. ReadOverlayLayoutFile replaces the table only after
 * the file could be read, then gives each section with a usable grid the next free slot. Within a
 * section, keys beginning with "A" are sorted into entries and descriptions; entry values are
 * split at commas, converted into a separate entry and copied to the table only when that
 * succeeds. Bad keys and sections are skipped one at a time, so the rest of the file still loads.
 */
#include "OverlayLayoutReader.h"

#include "IniDocument.h"
#include "ProfileFile.h"
#include "QVLog.h"
#include "QVTextHelpers.h"
#include "TIniFile.h"

#include <cctype>
#include <cstring>
#include <vector>

namespace {

// The key's value when FontEnlarge is missing.
constexpr int32_t FontEnlargeAbsent = 5000;
// Texts of the description field: at most this many characters of the file.
constexpr size_t DescriptionCharacters = 62;

bool isBlank(char c)
{
    return c == ' ' || c == '\t';
}

// Gives 0 to 15, or -1 for any other character, which the caller takes as the end of a valid
// number.
int hexDigit(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

std::string_view trimBlanks(std::string_view text)
{
    while (!text.empty() && isBlank(text.front()))
        text.remove_prefix(1);
    while (!text.empty() && isBlank(text.back()))
        text.remove_suffix(1);
    return text;
}

// The eight fields of an entry value: the value with one "," appended, cut at
// every ","; fields after the eighth are dropped, missing ones are empty.
// Blanks around a field are dropped, so "0x0020 " still names group 0x20.
std::vector<std::string_view> entryFields(std::string_view value)
{
    // The views point into the caller's text, so that text has to outlive the returned fields.
    std::vector<std::string_view> fields;
    size_t start = 0;
    // A start equal to the size is still allowed, so a value ending in "," yields a last empty
    // field: "1,2," gives "1", "2" and "".
    while (fields.size() < 8 && start <= value.size()) {
        const size_t comma = value.find(',', start);
        const size_t end = comma == std::string_view::npos ? value.size() : comma;
        fields.push_back(trimBlanks(value.substr(start, end - start)));
        if (comma == std::string_view::npos)
            break;
        start = comma + 1;
    }
    // Pads short values with empty views, which lets callers index fields 0 to 7 without a size
    // check.
    fields.resize(8);
    return fields;
}

bool endsWithDesc(std::string_view key)
{
    if (key.size() < 4)
        return false;
    return AnsiLowerCase(key.substr(key.size() - 4)) == "desc";
}

// IndexTooLarge is kept apart from None so that the caller can log an index out of range rather
// than a malformed key.
enum class EntryKey { None, Entry, Description, IndexTooLarge };

// "A12" is entry 12, "A12Desc" (any case of "Desc") its description. Every
// other key beginning with "A" ("A", "Autor", "A-1", "A1x") is no entry key:
// taking it for entry 0 would let a stray line overwrite a real entry.
EntryKey entryKey(std::string_view key, int64_t& index)
{
    index = 0;
    // Starts behind the first character; the caller has already made sure that it is "A".
    size_t i = 1;
    for (; i < key.size() && std::isdigit(static_cast<unsigned char>(key[i])); ++i) {
        // Stops adding digits once the index is above INT32_MAX, so a very long digit run cannot
        // overflow the int64_t. The remaining digits are still consumed, which keeps the suffix
        // test below correct.
        if (index <= INT32_MAX)
            index = index * 10 + (key[i] - '0');
    }
    if (i == 1)
        return EntryKey::None;
    EntryKey kind = EntryKey::Entry;
    if (i < key.size()) {
        // What follows the digits must be exactly the four letters: "A12Desc" leaves 4 characters
        // and passes, "A12xDesc" leaves 5 and is no entry key.
        if (key.size() - i != 4 || !endsWithDesc(key))
            return EntryKey::None;
        kind = EntryKey::Description;
    }
    return index > INT32_MAX ? EntryKey::IndexTooLarge : kind;
}

// A text field of the table; a WARN line when it had to be cut.
void storeText(char* target, size_t size, std::string_view text, const TQVString& where, const char* what,
               size_t maxCharacters = SIZE_MAX)
{
    // A cut is logged only when the caller set no character limit of its own.
    if (!StoreLayoutText(target, size, text, maxCharacters) && maxCharacters == SIZE_MAX)
        QV_LOG(QV_LOG_WARN, "IODOverlay.ini " << where << ": " << what << " cut to " << std::strlen(target)
                                              << " bytes");
}

} // namespace

// Works through blanks, sign, base prefix and digits in that order, so "-$10" gives -16 and
// "0x0020" gives 32. On failure value keeps what it held. Blanks behind the number make it fail;
// entry fields arrive here already trimmed.
bool ClassLibraryStrToInt(std::string_view text, int32_t& value)
{
    size_t i = 0;
    while (i < text.size() && isBlank(text[i]))
        ++i;
    bool negative = false;
    if (i < text.size() && (text[i] == '-' || text[i] == '+')) {
        negative = text[i] == '-';
        ++i;
    }
    int base = 10;
    if (i < text.size() && text[i] == '$') {
        base = 16;
        ++i;
    } else if (i + 1 < text.size() && text[i] == '0' && (text[i + 1] == 'x' || text[i + 1] == 'X')) {
        base = 16;
        i += 2;
    }
    // Catches texts with no digits left, such as "", "-", "$" and "0x".
    if (i >= text.size())
        return false;
    int64_t magnitude = 0;
    for (; i < text.size(); ++i) {
        const int digit = base == 16 ? hexDigit(text[i]) : (std::isdigit(static_cast<unsigned char>(text[i])) ? text[i] - '0' : -1);
        if (digit < 0)
            return false;
        magnitude = magnitude * base + digit;
        // Allows 2147483648, one more than INT32_MAX, because "-2147483648" is valid; the signed
        // check below rejects it without the minus. Testing after each digit also keeps the
        // int64_t from overflowing, however long the text is.
        if (magnitude > int64_t(INT32_MAX) + 1)
            return false;
    }
    const int64_t signedValue = negative ? -magnitude : magnitude;
    if (signedValue > INT32_MAX || signedValue < INT32_MIN)
        return false;
    value = static_cast<int32_t>(signedValue);
    return true;
}

// With 20 columns and 40 rows, "2,10,0x0010,0x0020,1,ID:,BOLD|ITALIC," gives row 2, column 10,
// group 16, element 32, kind 1, label "ID:", bold and italic set and an empty format. Left is 0,
// as 10 is not below 20 / 2; Top is 1, as 2 is below 40 / 2.
bool ParseOverlayEntryValue(std::string_view value, int32_t cols, int32_t rows, OverlayLayoutEntry& entry,
                            TQVString* reason)
{
    const std::vector<std::string_view> fields = entryFields(value);
    // The row comes first in the text, before the column.
    entry.Row = QVAtoi(fields[0]);
    entry.Column = QVAtoi(fields[1]);
    entry.Left = entry.Column < cols / 2 ? 1 : 0;
    entry.Top = entry.Row < rows / 2 ? 1 : 0;
    entry.Kind = QVAtoi(fields[4]);
    StoreLayoutText(entry.Label, fields[5]);
    // Case-sensitive word tests; "UNDERLINED" holds "UNDERLINE".
    const std::string_view style = fields[6];
    entry.Bold = style.find("BOLD") != std::string_view::npos ? 1 : 0;
    entry.Italic = style.find("ITALIC") != std::string_view::npos ? 1 : 0;
    entry.Underline = style.find("UNDERLINE") != std::string_view::npos ? 1 : 0;
    entry.StrikeOut = style.find("STRIKEOUT") != std::string_view::npos ? 1 : 0;
    StoreLayoutText(entry.Format, fields[7]);

    int32_t group = 0;
    int32_t element = 0;
    // Both fields are converted before either result is tested, so the reason can quote the two
    // together. Everything stored above stays set even when the conversion fails.
    const bool groupOk = ClassLibraryStrToInt(fields[2], group);
    const bool elementOk = ClassLibraryStrToInt(fields[3], element);
    if (!groupOk || !elementOk) {
        if (reason != nullptr)
            *reason = TQVString("group \"") + std::string(fields[2]) + "\" or element \"" + std::string(fields[3]) +
                      "\" is no number";
        return false;
    }
    // Zero passes here, although a group or element of 0 marks the end of the entries when a
    // layout is written.
    if (group < 0 || group > 0xFFFF || element < 0 || element > 0xFFFF) {
        if (reason != nullptr)
            *reason = TQVString("group ") + TQVString(group) + " or element " + TQVString(element) +
                      " lies outside 0..0xFFFF";
        return false;
    }
    entry.Group = group;
    entry.Element = element;
    return true;
}

namespace {

// The values of a layout file's text as TIniFile gives them (names without
// regard to case, quotes removed, whole numbers else the default), from one
// reading of the file.
class LayoutFileValues
{
public:
    explicit LayoutFileValues(const std::string& text) : m_document(IniDocument::parse(text)) {}

    std::vector<TQVString> ReadSections() const { return texts(m_document.sectionNames()); }
    std::vector<TQVString> ReadSection(const TQVString& section) const { return texts(m_document.keys(section)); }

    TQVString ReadString(const TQVString& section, const TQVString& key, const TQVString& def) const
    {
        const std::string* raw = m_document.findValue(section, key);
        // A key that is present but empty gives its own empty text; the default is only for a
        // missing key.
        return raw != nullptr ? TIniFile::UnquoteValue(*raw) : def;
    }

    int32_t ReadInteger(const TQVString& section, const TQVString& key, int32_t def) const
    {
        const std::string* raw = m_document.findValue(section, key);
        int32_t value = 0;
        // The default covers both a missing key and a text that is no whole number, so callers
        // cannot tell the two apart.
        return raw != nullptr && TIniFile::ParseWholeInteger(TIniFile::UnquoteValue(*raw), value) ? value : def;
    }

private:
    // Takes the names by value so that each string can be moved into the result instead of copied.
    static std::vector<TQVString> texts(std::vector<std::string> names)
    {
        std::vector<TQVString> result;
        result.reserve(names.size());
        for (std::string& name : names)
            result.emplace_back(std::move(name));
        return result;
    }

    const IniDocument m_document;
};

} // namespace

int32_t ReadOverlayLayoutFile(const TQVString& path, OverlayLayoutTable& table, const TQVString& globalFontName,
                              int32_t defaultFontSize)
{
    std::string probe;
    const ProfileRead state = ReadProfileText(path, probe);
    if (state == ProfileRead::Unreadable) {
        QV_LOG(QV_LOG_ERROR, "ReadOverlayLayouts: " << path << " cannot be read; the layouts stay as they were");
        return -1;
    }
    if (state == ProfileRead::Missing)
        QV_LOG(QV_LOG_INFO, "ReadOverlayLayouts: no file " << path << "; no text-overlay layout");

    // Every value comes from the one reading above, read as a profile file
    // reads: the file is not read again for each of its many keys.
    const LayoutFileValues ini(probe);
    table = OverlayLayoutTable{};
    // Next free slot of the table. Skipped sections do not use one up, so the layouts in use stand
    // together at the front.
    int32_t next = 0;
    for (const TQVString& section : ini.ReadSections()) {
        const std::vector<TQVString> keys = ini.ReadSection(section);
        const TQVString fontName = ini.ReadString(section, "Font", globalFontName);
        const int32_t cols = ini.ReadInteger(section, "Cols", 0);
        const int32_t rows = ini.ReadInteger(section, "Rows", 0);
        const int32_t fontSize = ini.ReadInteger(section, "FontSize", 14);
        const int32_t fontEnlarge = ini.ReadInteger(section, "FontEnlarge", FontEnlargeAbsent);
        // Passed over without a log line, since such a section counts as no layout rather than as
        // an error.
        if (cols == 0 || rows == 0)
            continue;
        // A grid of negative size cannot place anything.
        if (cols < 0 || rows < 0) {
            QV_LOG(QV_LOG_WARN, "IODOverlay.ini [" << section << "]: Cols " << cols << " / Rows " << rows
                                                   << " is no grid; section skipped");
            continue;
        }
        // Goes on instead of leaving the loop, so each surplus section that has a grid gets its
        // own WARN line.
        if (next >= OverlayLayoutTable::MaxLayouts) {
            QV_LOG(QV_LOG_WARN, "IODOverlay.ini [" << section << "]: more than " << OverlayLayoutTable::MaxLayouts
                                                   << " layouts; section skipped");
            continue;
        }
        OverlayLayout& layout = table.Layouts[next];
        const TQVString where = "[" + section + "]";
        storeText(layout.Name, sizeof layout.Name, section, where, "name");
        storeText(layout.FontName, sizeof layout.FontName, fontName, where, "Font");
        if (fontEnlarge == FontEnlargeAbsent) {
            layout.FontEnlargement = 0;
            layout.FontSize = fontSize;
        } else {
            layout.FontEnlargement = fontEnlarge;
            // FontEnlarge is relative and may be negative: with a default size of 12, -2 gives 10.
            // FontSize from the file is then ignored.
            layout.FontSize = defaultFontSize + fontEnlarge;
        }
        layout.Cols = cols;
        layout.Rows = rows;

        for (const TQVString& key : keys) {
            // Only a capital "A" counts; a key such as "a12" is passed over without a log line.
            // The section's own keys, Cols, Rows and the Font keys, drop out here too.
            if (key.empty() || key[0] != 'A')
                continue;
            int64_t index = 0;
            const EntryKey kind = entryKey(key, index);
            if (kind == EntryKey::None) {
                QV_LOG(QV_LOG_WARN, "IODOverlay.ini " << where << " " << key << ": no entry key; key skipped");
                continue;
            }
            // Has to come before Entries is indexed, for description keys as well as for entries.
            if (kind == EntryKey::IndexTooLarge || index >= OverlayLayout::MaxEntries) {
                QV_LOG(QV_LOG_WARN, "IODOverlay.ini " << where << " " << key << ": entry index outside 0.."
                                                      << OverlayLayout::MaxEntries - 1 << "; key skipped");
                continue;
            }
            const TQVString value = ini.ReadString(section, key, "");
            OverlayLayoutEntry& entry = layout.Entries[index];
            // A description is stored whole and not split, so it may contain commas.
            if (kind == EntryKey::Description) {
                StoreLayoutText(entry.Description, value, DescriptionCharacters);
                continue;
            }
            // The description may come before or after its entry.
            OverlayLayoutEntry parsed;
            // The whole entry is replaced further down, so a description that was read earlier is
            // carried over first; otherwise it would be lost.
            std::memcpy(parsed.Description, entry.Description, sizeof parsed.Description);
            TQVString reason;
            if (!ParseOverlayEntryValue(value, cols, rows, parsed, &reason)) {
                // What an earlier line of the same key stored stays.
                QV_LOG(QV_LOG_WARN, "IODOverlay.ini " << where << " " << key << "=" << value << ": " << reason
                                                      << "; entry skipped");
                continue;
            }
            // Splits the value again because the parser does not report cut texts: a stored text
            // shorter than its field has been cut.
            const std::vector<std::string_view> fields = entryFields(value);
            if (std::strlen(parsed.Label) < fields[5].size() || std::strlen(parsed.Format) < fields[7].size())
                QV_LOG(QV_LOG_WARN, "IODOverlay.ini " << where << " " << key << ": prefix or format cut to "
                                                      << sizeof parsed.Label - 1 << " bytes");
            // Reached only by fully converted entries. "A5" and "A05" name the same index, so the
            // later of the two replaces the earlier.
            entry = parsed;
        }
        // The slot is used up even when none of the section's entries could be read.
        ++next;
    }
    return 0;
}

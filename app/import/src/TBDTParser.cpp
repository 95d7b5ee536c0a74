/*
 * Loads a whole report file or a byte string into memory and scans it line by line for one field.
 * Each scan starts at the first byte, reads the length number of each line, compares the field id
 * and joins the folded values, which are converted to UTF-8 once at the end. A scan changes no
 * member, so scans can be repeated in any order.
 */
#include "TBDTParser.h"

#include "Cp1252.h"

#include <cerrno>
#include <cstring>
#include <fstream>
#include <iterator>
#include <limits>

TBDTParser::TBDTParser(const TQVString& fileName)
{
    std::ifstream in(fileName, std::ios::binary);
    if (!in)
        throw Exception("Cannot open file \"" + fileName + "\". " + std::strerror(errno));
    m_data.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    if (in.bad())
        throw Exception("Cannot read file \"" + fileName + "\".");
    m_hasData = true;
}

TBDTParser TBDTParser::FromBytes(std::string bytes)
{
    TBDTParser parser;
    parser.m_data = std::move(bytes);
    parser.m_hasData = true;
    return parser;
}

bool TBDTParser::HasRecordTypeField()
{
    TQVString text;
    int32_t count = 0;
    // Mode 1 adds "<br>" to a line whose length number is below 78, so a short 8000 line with an
    // empty value still gives a text longer than 0.
    const int32_t n = CollectField(8000, text, 1, count);
    return n > 0 && count >= 1;
}

int32_t TBDTParser::CollectField(int32_t field, TQVString& text, int16_t mode, int32_t& count)
{
    if (!m_hasData)
        return -1;
    std::string collected;
    text.clear();
    count = 0;
    size_t offset = 0;
    const size_t length = m_data.size();
    std::string value;
    do {
        const size_t cr = m_data.find('\r', offset);
        const size_t end = cr == std::string::npos ? length : cr;
        // The line, bounded; the byte after the carriage return (a line
        // feed) is skipped unread.
        const std::string_view line(m_data.data() + offset, std::min(end - offset, MaxLineLength));
        // Data ending in CR LF leaves offset equal to length, so no empty last line is parsed.
        offset = cr == std::string::npos ? length : cr + 2;
        if (MatchLine(line, field, value, mode) == 1) {
            ++count;
            collected += value;
        }
    } while (offset < length);
    text = Cp1252ToUtf8(collected, true);
    return static_cast<int32_t>(text.size());
}

int32_t TBDTParser::MatchLine(std::string_view line, int32_t field, std::string& value, int16_t mode)
{
    const std::string id = FieldIdText(field);
    // In "0118000ab" the length is "011", the id "8000" and the value "ab"; std::min keeps substr
    // from throwing on a shorter line.
    const std::string_view fieldId = line.substr(std::min<size_t>(3, line.size()), 4);
    // Read before the ids are compared, so a bad length on a line of another field ends the scan
    // too.
    const int32_t lineLength = StrictNumber(line.substr(0, 3));
    if (fieldId != id)
        return 0;
    value.assign(line.substr(std::min<size_t>(7, line.size())));
    FoldUmlauts(value);
    if (mode != 0 && lineLength < ContinuedLineLength)
        value += mode == 1 ? "<br>" : "\n\n";
    return 1;
}

void TBDTParser::FoldUmlauts(std::string& bytes)
{
    std::string out;
    out.reserve(bytes.size() + 8);
    for (const char c : bytes) {
        switch (static_cast<unsigned char>(c)) {
        case 0xE4: case 0x84: out += "ae"; break;
        case 0xF6: case 0x94: out += "oe"; break;
        case 0xFC: case 0x81: out += "ue"; break;
        case 0xD6: case 0x99: out += "Oe"; break;
        case 0xC4: case 0x8E: out += "Ae"; break;
        case 0xDC: case 0x9A: out += "Ue"; break;
        case 0xE1: out += static_cast<char>(0xDF); break;
        default: out += c; break;
        }
    }
    bytes = std::move(out);
}

std::string TBDTParser::FieldIdText(int32_t field)
{
    std::string text = std::to_string(field);
    if (text.size() < 4)
        text.insert(0, "0");
    return text;
}

int32_t TBDTParser::StrictNumber(std::string_view text)
{
    size_t i = 0;
    bool negative = false;
    if (i < text.size() && (text[i] == '+' || text[i] == '-'))
        negative = text[i++] == '-';
    if (i == text.size())
        throw EConvertError("'" + Cp1252ToUtf8(text) + "' is not a valid integer value");
    int64_t value = 0;
    for (; i < text.size(); ++i) {
        if (text[i] < '0' || text[i] > '9')
            throw EConvertError("'" + Cp1252ToUtf8(text) + "' is not a valid integer value");
        value = value * 10 + (text[i] - '0');
        // Checked after each digit, so the 64-bit value cannot overflow however long the text is;
        // -2147483648 is refused as well, since the limit applies before the sign.
        if (value > std::numeric_limits<int32_t>::max())
            throw EConvertError("'" + Cp1252ToUtf8(text) + "' is not a valid integer value");
    }
    return static_cast<int32_t>(negative ? -value : value);
}

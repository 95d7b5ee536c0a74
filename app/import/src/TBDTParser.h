#pragma once
// The reader of xDT report files (BDT, GDT), the line format German practice
// software exchanges records in: each line starts with its length (three
// digits) and a field id (four), then the value; the bytes may be
// Windows-1252 or the DOS code page. The import asks only whether a file
// holds a report (a line of field 8000); the parser can also collect the text
// of one field with the umlauts folded into letter pairs.

#include "TQVString.h"
#include "VclException.h"

#include <cstdint>
#include <string>
#include <string_view>

class TBDTParser
{
public:
    // Longest line taken; the rest of a longer line up to its end is dropped.
    static constexpr size_t MaxLineLength = 2047;
    // Lines whose length number is below this get the break mark of the mode.
    static constexpr int32_t ContinuedLineLength = 78;

    // Reads the whole file. A file that cannot be opened or read raises
    // Exception with the reason.
    explicit TBDTParser(const TQVString& fileName);
    // A parser over bytes held in memory (what the constructor reads).
    static TBDTParser FromBytes(std::string bytes);

    // Whether the file is a report at all: field 8000 (the record type)
    // appears on some line. A line without a numeric length raises
    // EConvertError.
    bool HasRecordTypeField();

    // The folded values of every line of the field joined, each followed by
    // the mode's break mark when its length number is below 78 (mode 0 none,
    // 1 "<br>", any other "\n\n"); text is UTF-8, converted from the file's
    // single-byte code page after the umlauts were folded on the raw bytes (a
    // file written in UTF-8 is not folded correctly: each of its umlauts is
    // read as two single-byte characters). Returns the length of text in
    // bytes, or -1 without data (count not set). A line without a numeric
    // length raises EConvertError, which ends the parse.
    int32_t CollectField(int32_t field, TQVString& text, int16_t mode, int32_t& count);

    // 1 when the line (raw bytes) has the field id; value then holds the
    // folded value with its break mark. Else 0.
    int32_t MatchLine(std::string_view line, int32_t field, std::string& value, int16_t mode);

    // The files come from old DOS programs as well as Windows ones, so the
    // umlauts may be in either code page. They are spelled out (ä as "ae"
    // and so on, the DOS bytes 0x84 0x94 0x81 0x8E 0x99 0x9A); a DOS ß
    // (0xE1) becomes the Windows ß (0xDF).
    static void FoldUmlauts(std::string& bytes);

    // The field id text of a number: its decimal text, with one "0" in front
    // when it has fewer than four digits.
    static std::string FieldIdText(int32_t field);

    // The strict number of a length text: an optional sign and decimal
    // digits, nothing else; EConvertError otherwise.
    static int32_t StrictNumber(std::string_view text);

private:
    TBDTParser() = default;
    std::string m_data;
    bool m_hasData = false;
};

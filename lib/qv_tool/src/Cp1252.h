#pragma once
// Windows-1252 <-> UTF-8, the one conversion between the program's UTF-8 text
// and the files and wire formats that Windows peers write in the ANSI code page.
//
// Decoding: every byte has a character. The five bytes the code page leaves
// undefined (0x81, 0x8D, 0x8F, 0x90, 0x9D) decode to the C1 control characters
// of the same number (U+0081, U+008D, U+008F, U+0090, U+009D), as Windows
// itself does, so every byte string survives decode + encode unchanged.
//
// Encoding: a character the code page lacks, and every byte of malformed
// UTF-8, becomes "?"; one WARN line per conversion names the count and the
// first such character. Byte counts of a format are the sizes of the encoded
// results.

#include "TQVString.h"

#include <cstddef>
#include <string>
#include <string_view>

// Windows-1252 bytes to UTF-8. With `acceptUtf8`, bytes that already form
// valid UTF-8 are returned unchanged (reading accepts files saved as UTF-8).
TQVString Cp1252ToUtf8(std::string_view bytes, bool acceptUtf8 = false);

// UTF-8 text to Windows-1252 bytes. `unencodable`, when given, receives the
// number of characters written as "?".
std::string Utf8ToCp1252(std::string_view text, size_t* unencodable = nullptr);

// A UTF-8 text as the bytes of a DICOM value in the object's Specific
// Character Set (0008,0005), for the tools that write such values as they are
// given (the header modify tool): "ISO_IR 192" keeps UTF-8; absent, "ISO_IR
// 100" and any other value give ISO 8859-1 (Latin-1), where a character it
// lacks, and every byte of malformed UTF-8, becomes "?". `unencodable`, when
// given, receives the number of those; one WARN line names it.
std::string ValueInCharacterSet(std::string_view text, std::string_view charset, size_t* unencodable = nullptr);

// Whether every character of the UTF-8 text has a Windows-1252 byte.
bool FitsCp1252(std::string_view text);

// Whether the bytes are well-formed UTF-8 (no overlong forms, no surrogates,
// nothing above U+10FFFF).
bool IsValidUtf8(std::string_view bytes);

// Appends the UTF-8 form of a code point.
void AppendUtf8(std::string& out, char32_t codePoint);

// The byte count a UTF-8 character announces by its first byte: 4 from 0xF0,
// 3 from 0xE0, 2 from 0xC0, else 1 (ASCII, and a stray continuation byte
// counts as a character of its own). It checks nothing after the first byte.
size_t Utf8LeadLength(unsigned char lead);

// Reads one code point of well-formed UTF-8 at `pos` and advances `pos`;
// returns false (and leaves `pos`) at malformed input or the end.
bool NextUtf8(std::string_view text, size_t& pos, char32_t& codePoint);

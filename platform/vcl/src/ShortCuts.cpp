/*
 * Translates between 16-bit shortcut values and their German texts. KeyNameOf computes the names
 * of digits, letters and function keys and looks up the rest in a table. ShortCutToText puts the
 * modifier prefixes before that name; TextToShortCut strips them and then searches the codes
 * through KeyNameOf, so both directions share one set of names.
 */
#include "ShortCuts.h"

#include <QString>

#include <array>

namespace {

// The names of the keys that are not a digit, a letter or a function key.
struct NamedKey
{
    uint16_t code;
    const char* name;
};

// Fixed names, and below them the names the keyboard driver would give on a
// German layout (the circumflex key cannot be "^", which is the Ctrl prefix).
constexpr std::array<NamedKey, 40> NamedKeys{{
    {0x08, "Rück"},
    {0x09, "Tab"},
    {0x0D, "Eingabe"},
    {0x1B, "Esc"},
    {0x20, "Leertaste"},
    {0x21, "BildAuf"},
    {0x22, "BildAb"},
    {0x23, "Ende"},
    {0x24, "Pos1"},
    {0x25, "Links"},
    {0x26, "Auf"},
    {0x27, "Rechts"},
    {0x28, "Nach unten"},
    {0x2D, "Einfg"},
    {0x2E, "Entf"},
    {0x13, "PAUSE"},
    {0x14, "FESTSTELL"},
    {0x2C, "DRUCK"},
    {0x5B, "LINKE WINDOWS"},
    {0x5C, "RECHTE WINDOWS"},
    {0x5D, "ANWENDUNG"},
    {0x6A, "* (ZEHNERTASTATUR)"},
    {0x6B, "+ (ZEHNERTASTATUR)"},
    {0x6D, "- (ZEHNERTASTATUR)"},
    {0x6E, ", (ZEHNERTASTATUR)"},
    {0x6F, "/ (ZEHNERTASTATUR)"},
    {0x90, "NUM-FESTSTELL"},
    {0x91, "ROLLEN-FESTSTELL"},
    {0xBA, "Ü"},
    {0xBB, "+"},
    {0xBC, ","},
    {0xBD, "-"},
    {0xBE, "."},
    {0xBF, "#"},
    {0xC0, "Ö"},
    {0xDB, "ß"},
    {0xDC, "ZIRKUMFLEX"},
    {0xDD, "AKUT"},
    {0xDE, "Ä"},
    {0xE2, "<"},
}};

struct Prefix
{
    const char* text;
    uint16_t bit;
};
// Two spellings set the Ctrl bit when read; ShortCutToText writes "Strg+" only.
constexpr std::array<Prefix, 4> Prefixes{{
    {"Umsch+", ShortCutShiftBit},
    {"Strg+", ShortCutCtrlBit},
    {"^", ShortCutCtrlBit},
    {"Alt+", ShortCutAltBit},
}};

} // namespace

TQVString KeyNameOf(uint16_t virtualKey)
{
    if ((virtualKey >= 0x30 && virtualKey <= 0x39) || (virtualKey >= 0x41 && virtualKey <= 0x5A))
        return TQVString(1, static_cast<char>(virtualKey));
    // Keypad digits share their names with the main row: 0x65 gives "5", as 0x35 does.
    if (virtualKey >= 0x60 && virtualKey <= 0x69)
        return TQVString(1, static_cast<char>('0' + (virtualKey - 0x60)));
    // 0x70 gives "F1" and 0x87 gives "F24".
    if (virtualKey >= 0x70 && virtualKey <= 0x87)
        return "F" + std::to_string(virtualKey - 0x70 + 1);
    for (const NamedKey& key : NamedKeys) {
        if (key.code == virtualKey)
            return key.name;
    }
    return {};
}

TQVString ShortCutToText(uint16_t shortCut)
{
    const TQVString name = KeyNameOf(static_cast<uint16_t>(shortCut & 0xFF));
    // A value with modifier bits alone, such as 0x4000, has key code 0, which has no name, so no
    // bare "Strg+" is returned.
    if (shortCut == 0 || name.empty())
        return {};
    TQVString text;
    if ((shortCut & ShortCutShiftBit) != 0)
        text += "Umsch+";
    if ((shortCut & ShortCutCtrlBit) != 0)
        text += "Strg+";
    if ((shortCut & ShortCutAltBit) != 0)
        text += "Alt+";
    return text + name;
}

uint16_t TextToShortCut(const TQVString& text)
{
    QString rest = QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
    uint16_t bits = 0;
    // Passes repeat until one strips nothing, because the prefixes may come in any order.
    // "Alt+Strg+F5" loses "Alt+" in the first pass and "Strg+" in the second, leaving "F5" and the
    // bits 0xC000; the result is 0xC074.
    for (bool stripped = true; stripped;) {
        stripped = false;
        for (const Prefix& prefix : Prefixes) {
            const QString p = QString::fromUtf8(prefix.text);
            if (rest.startsWith(p, Qt::CaseInsensitive)) {
                rest.remove(0, p.size());
                bits |= prefix.bit;
                stripped = true;
            }
        }
    }
    if (rest.isEmpty())
        return 0;
    // The counter is wider than a byte so that it can pass 0xFF and end the loop. For "Strg++" the
    // remaining "+" is found at 0xBB, which gives 0x40BB.
    for (uint16_t code = 0x08; code <= 0xFF; ++code) {
        const TQVString name = KeyNameOf(code);
        if (!name.empty() && QString::compare(QString::fromUtf8(name.data(), static_cast<qsizetype>(name.size())), rest,
                                              Qt::CaseInsensitive) == 0)
            return static_cast<uint16_t>(bits | code);
    }
    return 0;
}

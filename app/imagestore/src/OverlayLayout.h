#pragma once
// The text-overlay layout of one modality as read from IODOverlay.ini: which
// header values are written where on a tile. The controller form keeps a
// table of 30 layouts; every image keeps its own copies for screen and print.

#include <cstddef>
#include <cstdint>
#include <string_view>

// One line of a layout: a header value at a grid position.
struct OverlayLayoutEntry
{
    int32_t Column = 0;      // vertical grid line 0..Cols the text is anchored at
    int32_t Row = 0;         // horizontal grid line 0..Rows
    int32_t Left = 0;        // 1 when Column < Cols / 2 (integer division)
    int32_t Top = 0;         // 1 when Row < Rows / 2
    int32_t Group = 0;       // Group or Element 0 ends the entry list
    int32_t Element = 0;
    int32_t Kind = 0;        // 1: the value is a number
    char Label[64] = {};     // put in front of the value, one blank between
    char Description[64] = {}; // the entry's name in the layout editor
    char ValueText[64] = {}; // the composed line (an image's copy only)
    char Format[64] = {};    // "DD.MM.YYYY", "HH:MM:SS" or empty
    uint8_t Bold = 0;
    uint8_t Underline = 0;
    uint8_t Italic = 0;
    uint8_t StrikeOut = 0;
};

struct OverlayLayout
{
    static constexpr int32_t MaxEntries = 50;

    char Name[64] = {};
    char FontName[64] = {};
    int32_t FontSize = 0;          // points
    int32_t FontEnlargement = 0;
    int32_t Cols = 0;              // a layout with Cols or Rows 0 is not in use
    int32_t Rows = 0;
    OverlayLayoutEntry Entries[MaxEntries] = {};
};

// The controller form's table. The records in use come first; the first
// record whose Cols or Rows is 0 ends them.
struct OverlayLayoutTable
{
    static constexpr int32_t MaxLayouts = 30;

    OverlayLayout Layouts[MaxLayouts] = {};
};

// Stores text into a fixed text field of a layout: at most maxCharacters
// characters and at most size - 1 bytes, never splitting a UTF-8 character,
// zero-terminated and zero-filled behind. Returns false when it had to cut.
bool StoreLayoutText(char* target, size_t size, std::string_view text, size_t maxCharacters = SIZE_MAX);

template <size_t N>
bool StoreLayoutText(char (&target)[N], std::string_view text, size_t maxCharacters = SIZE_MAX)
{
    return StoreLayoutText(target, N, text, maxCharacters);
}

// The text of a fixed field (up to its terminator, never past the field).
template <size_t N>
std::string_view LayoutText(const char (&field)[N])
{
    size_t length = 0;
    while (length < N && field[length] != '\0')
        ++length;
    return std::string_view(field, length);
}

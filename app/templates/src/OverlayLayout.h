#pragma once
// The text-overlay layout of one modality as read from IODOverlay.ini: which
// header values are written where on a tile. The controller form keeps a
// table of 30 layouts; every image keeps its own copies for screen and print.

#include <cstdint>

// One line of a layout: a header value at a grid position.
struct OverlayLayoutEntry
{
    int32_t Column = 0;
    int32_t Row = 0;
    int32_t Left = 0;        // 1 when Column < Cols / 2 (integer division)
    int32_t Top = 0;         // 1 when Row < Rows / 2
    int32_t Group = 0;       // Group or Element 0 ends the entry list
    int32_t Element = 0;
    int32_t Kind = 0;
    char Label[64] = {};
    char ValueText[64] = {}; // not used from the table
    char Format[64] = {};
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

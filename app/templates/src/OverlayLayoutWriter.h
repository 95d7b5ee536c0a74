#pragma once
// Writing text-overlay layouts into IODOverlay.ini in the form the reader
// (OverlayLayoutReader.h) takes back entry for entry.

#include "OverlayLayout.h"
#include "TQVString.h"

#include <cstdint>
#include <optional>

class TIniFileBatch;

// The value of an entry key "A<n>": row, column, group and element as "0x"
// and at least four upper-case hexadecimal digits, the number flag ("1" only
// for a number without a format), the prefix, the styles joined by "|" in
// the order BOLD, UNDERLINED, ITALIC, STRIKEOUT, and the format: always
// eight fields, as the shipped file has them.
TQVString OverlayEntryValueText(const OverlayLayoutEntry& entry);

// "0x" and at least four upper-case hexadecimal digits.
TQVString OverlayTagNumberText(int32_t number);

// What a section holds besides its entries.
struct OverlaySectionHeader
{
    int32_t Cols = 0;
    int32_t Rows = 0;
    TQVString Font;
    TQVString FontSize;                   // written as it is
    std::optional<TQVString> FontEnlarge; // none: the key is not written
};

// Puts the section's keys into the batch in the order Cols, Rows, Font,
// FontSize, FontEnlarge, then A<k> and A<k>Desc for each used entry k (up to
// the first whose group or element is 0).
void WriteOverlayLayoutSection(TIniFileBatch& batch, const TQVString& section, const OverlaySectionHeader& header,
                               const OverlayLayout& layout);

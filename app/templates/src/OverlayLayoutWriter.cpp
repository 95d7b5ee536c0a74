/*
 * Turns a layout in memory into the keys of one INI section and hands them to the caller's batch.
 * The header keys go first, taken from the separate section header rather than from the layout,
 * then an entry value and a description for each used entry. Each entry value is put together from
 * decimal positions, hexadecimal tag numbers and a joined style list.
 */
#include "OverlayLayoutWriter.h"

#include "TIniFile.h"

#include <cstdio>
#include <string>

TQVString OverlayTagNumberText(int32_t number)
{
    char text[16];
    // The cast matches %X, which takes an unsigned value. A number needing more than four digits
    // is written in full, at most eight, which the 16-byte buffer holds.
    std::snprintf(text, sizeof text, "0x%04X", static_cast<unsigned>(number));
    return text;
}

// An entry at row 2, column 10 with group 16, element 32, kind 1, label "ID:", bold and italic and
// no format becomes "2,10,0x0010,0x0020,1,ID:,BOLD|ITALIC,". The last comma stays, so the empty
// format still counts as a field.
TQVString OverlayEntryValueText(const OverlayLayoutEntry& entry)
{
    const std::string_view format = LayoutText(entry.Format);
    TQVString style;
    const auto addStyle = [&style](bool on, const char* word) {
        if (!on)
            return;
        if (!style.empty())
            style += "|";
        style += word;
    };
    addStyle(entry.Bold != 0, "BOLD");
    addStyle(entry.Underline != 0, "UNDERLINED");
    addStyle(entry.Italic != 0, "ITALIC");
    addStyle(entry.StrikeOut != 0, "STRIKEOUT");
    const bool number = format.empty() && entry.Kind == 1;
    return std::to_string(entry.Row) + "," + std::to_string(entry.Column) + "," + OverlayTagNumberText(entry.Group) +
           "," + OverlayTagNumberText(entry.Element) + "," + (number ? "1" : "0") + "," +
           std::string(LayoutText(entry.Label)) + "," + style + "," + std::string(format);
}

void WriteOverlayLayoutSection(TIniFileBatch& batch, const TQVString& section, const OverlaySectionHeader& header,
                               const OverlayLayout& layout)
{
    batch.WriteInteger(section, "Cols", header.Cols);
    batch.WriteInteger(section, "Rows", header.Rows);
    batch.WriteString(section, "Font", header.Font);
    batch.WriteString(section, "FontSize", header.FontSize);
    if (header.FontEnlarge)
        batch.WriteString(section, "FontEnlarge", *header.FontEnlarge);
    for (int32_t k = 0; k < OverlayLayout::MaxEntries; ++k) {
        const OverlayLayoutEntry& entry = layout.Entries[k];
        if (entry.Group == 0 || entry.Element == 0)
            break;
        // The key number is the entry's index in the table, so reading the section puts it back in
        // the same place.
        const TQVString key = "A" + std::to_string(k);
        batch.WriteString(section, key, OverlayEntryValueText(entry));
        batch.WriteString(section, key + "Desc", std::string(LayoutText(entry.Description)));
    }
}

/*
 * Converts layout template values between text and numbers and counts the filled entries of the
 * fixed-size template records. The arrays carry no length of their own: the viewport count and the
 * name list both stop at the first blank entry, so a gap hides what follows it. Reading takes a
 * comma or a dot, while writing puts in the separator its caller passes, usually one that suits
 * the user's regional settings. Layout codes and their rows and columns are translated both ways
 * through one table.
 */
#include "LayoutTemplate.h"

#include "Cp1252.h"
#include "TApplication.h"
#include "ValueTextParsers.h"

#include <array>
#include <charconv>
#include <cmath>
#include <cstdlib>
#include <string>

namespace {

struct TileLayout
{
    int32_t Code;
    int32_t Rows;
    int32_t Columns;
};

// Codes 4 and 10 have no row, so the table is searched and not indexed. Each pair of rows and
// columns stands here once, which keeps the translation reversible; a second code for the same
// pair would never be returned by TemplateLayoutCodeOf.
constexpr std::array<TileLayout, 13> TemplateTileLayouts{{
    {1, 1, 1},
    {2, 1, 2},
    {3, 2, 1},
    {5, 2, 2},
    {6, 2, 3},
    {7, 2, 4},
    {8, 3, 4},
    {9, 4, 5},
    {11, 3, 2},
    {12, 3, 3},
    {13, 4, 3},
    {14, 4, 4},
    {15, 5, 4},
}};

const TileLayout* tileLayoutOfCode(int32_t code)
{
    for (const TileLayout& layout : TemplateTileLayouts)
        if (layout.Code == code)
            return &layout;
    return nullptr;
}

} // namespace

int32_t LayoutTemplate::ViewportCount() const
{
    int32_t count = 0;
    for (int32_t n = 1; n < MaxViewports; ++n) {
        const LayoutTemplateVP& entry = Viewports[n];
        // One edge other than 0 is enough to keep an entry, so a viewport at the upper left corner
        // still counts through its right and bottom edges.
        if (entry.Left == 0 && entry.Top == 0 && entry.Bottom == 0 && entry.Right == 0)
            break;
        ++count;
    }
    return count;
}

std::vector<TQVString> LayoutTemplateTable::Names() const
{
    std::vector<TQVString> names;
    for (const LayoutTemplate& record : Templates) {
        if (record.Name.empty())
            break;
        names.push_back(record.Name);
    }
    return names;
}

TQVString TemplateSectionName(int32_t number)
{
    return TQVString("VORLAGE_" + std::to_string(number));
}

TQVString CutTemplateText(std::string_view text, size_t maxCharacters)
{
    size_t bytes = 0;
    size_t characters = 0;
    while (bytes < text.size() && characters < maxCharacters) {
        size_t length = Utf8LeadLength(static_cast<unsigned char>(text[bytes]));
        // Continuation bytes must follow; otherwise the lead byte stands alone.
        for (size_t k = 1; k < length; ++k) {
            // After a broken sequence only one byte is consumed, and the bytes behind it are
            // looked at again as characters of their own.
            if (bytes + k >= text.size() || (static_cast<unsigned char>(text[bytes + k]) & 0xC0) != 0x80) {
                length = 1;
                break;
            }
        }
        bytes += length;
        ++characters;
    }
    return TQVString(std::string(text.substr(0, bytes)));
}

TQVString TemplateFloatText(double value, const TQVString& separator)
{
    // Infinity and not-a-number have no decimal form that ParseTemplateDecimal would accept back,
    // so they are written as 0.
    if (!std::isfinite(value))
        value = 0;
    char buffer[64];
    const auto result = std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::general, 15);
    std::string text(buffer, result.ptr);
    // The class library writes the exponent as "E", its sign only when
    // negative and no leading zeros ("1E-5", "1.5E20").
    const size_t e = text.find('e');
    // For example, "1e+20" becomes "1E20" and "1e-05" becomes "1E-5"; the loop leaves at least one
    // exponent digit.
    if (e != std::string::npos) {
        std::string mantissa = text.substr(0, e);
        std::string exponent = text.substr(e + 1);
        bool negative = false;
        if (!exponent.empty() && (exponent[0] == '+' || exponent[0] == '-')) {
            negative = exponent[0] == '-';
            exponent.erase(0, 1);
        }
        while (exponent.size() > 1 && exponent[0] == '0')
            exponent.erase(0, 1);
        text = mantissa + "E" + (negative ? "-" : "") + exponent;
    }
    const size_t point = text.find('.');
    if (point != std::string::npos)
        text.replace(point, 1, separator);
    return TQVString(text);
}

double ParseTemplateDecimal(const TQVString& text, double def)
{
    const TQVString clean = CommaToDot(text);
    std::string_view number(clean);
    // std::from_chars knows no leading plus sign and only the dot as decimal point, hence the two
    // preparations. "+0,5" thus gives 0.5, while "0.5x" leaves a rest and gives the default.
    if (number.starts_with('+'))
        number.remove_prefix(1);
    if (number.empty())
        return def;
    double value = 0;
    const char* end = number.data() + number.size();
    const auto result = std::from_chars(number.data(), end, value);
    if (result.ec != std::errc() || result.ptr != end || !std::isfinite(value))
        return def;
    return value;
}

TQVString TemplateDecimalSeparator()
{
    if (Application == nullptr)
        return ".";
    const TQVString separator = Application->UserDecimalSeparator();
    return separator.empty() ? TQVString(".") : separator;
}

int32_t TemplateLayoutCodeOf(int32_t rows, int32_t columns)
{
    for (const TileLayout& layout : TemplateTileLayouts)
        if (layout.Rows == rows && layout.Columns == columns)
            return layout.Code;
    return 0;
}

int32_t TemplateRowsOfLayoutCode(int32_t code)
{
    const TileLayout* layout = tileLayoutOfCode(code);
    return layout != nullptr ? layout->Rows : 0;
}

int32_t TemplateColumnsOfLayoutCode(int32_t code)
{
    const TileLayout* layout = tileLayoutOfCode(code);
    return layout != nullptr ? layout->Columns : 0;
}

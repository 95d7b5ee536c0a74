#include "CapitalizeText.h"

#include "QVTextHelpers.h"

namespace {

// Bytes of the UTF-8 character that starts the text; a malformed or cut
// sequence counts as one byte.
size_t firstCharacterLength(std::string_view text)
{
    const auto lead = static_cast<unsigned char>(text[0]);
    size_t length = 1;
    if ((lead & 0xE0u) == 0xC0u)
        length = 2;
    else if ((lead & 0xF0u) == 0xE0u)
        length = 3;
    else if ((lead & 0xF8u) == 0xF0u)
        length = 4;
    if (length > text.size())
        return 1;
    for (size_t k = 1; k < length; ++k)
        if ((static_cast<unsigned char>(text[k]) & 0xC0u) != 0x80u)
            return 1;
    return length;
}

} // namespace

TQVString CapitalizeText(std::string_view text)
{
    if (text.empty())
        return TQVString();
    const size_t first = firstCharacterLength(text);
    TQVString result = AnsiUpperCase(text.substr(0, first));
    result += AnsiLowerCase(text.substr(first));
    return result;
}

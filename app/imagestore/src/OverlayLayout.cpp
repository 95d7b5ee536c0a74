/*
 * Cuts a text to the whole UTF-8 characters that fit a fixed field, measuring first and copying
 * once at the end.
 */
#include "OverlayLayout.h"

#include "Cp1252.h"

#include <cstring>

bool StoreLayoutText(char* target, size_t size, std::string_view text, size_t maxCharacters)
{
    if (target == nullptr || size == 0)
        return text.empty();
    const size_t maxBytes = size - 1;
    size_t bytes = 0;
    size_t characters = 0;
    while (bytes < text.size() && characters < maxCharacters) {
        // The length of the character that starts here; a stray byte counts as one.
        size_t length = Utf8LeadLength(static_cast<unsigned char>(text[bytes]));
        if (bytes + length > text.size())
            length = text.size() - bytes;
        // With size 4, "aéé" (5 bytes) keeps "aé" (3 bytes): the second é is left out whole and
        // the result is false.
        if (bytes + length > maxBytes)
            break;
        bytes += length;
        ++characters;
    }
    // The field is cleared before the copy, so text must not point into target.
    std::memset(target, 0, size);
    if (bytes > 0)
        std::memcpy(target, text.data(), bytes);
    return bytes == text.size();
}

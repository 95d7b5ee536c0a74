/*
 * Walks the encoded bytes once, reading only headers and skipping over values, with a stack of the
 * sequences and items still open. Containers of known length are closed when the position reaches
 * their end, the others by their delimiter. The data is complete only if it ends exactly at an
 * element boundary with the stack empty. The problem text is written only for Truncated and
 * Malformed; the other two results leave it as it was.
 */
#include "QVDicomStreamCheck.h"

#include <cstdint>
#include <vector>

namespace {

constexpr uint32_t kUndefinedLength = 0xFFFFFFFFu;

// One level of nesting that has been entered and not yet closed.
struct Open {
    bool sequence;        // a sequence (items inside) or an item (elements inside)
    bool undefinedLength; // ends at its delimiter, not at `end`
    bool fragments;       // encapsulated pixel data: items hold raw bytes
    // Offset just past the content, counted from the start of the data; set to 0 and not read when
    // undefinedLength is set.
    size_t end;
};

// The casts to uint8_t keep bytes from 0x80 up from being sign-extended: FE FF gives 0xFFFE. The
// caller makes sure that both bytes exist.
uint16_t u16(std::string_view d, size_t p)
{
    return static_cast<uint16_t>(static_cast<uint8_t>(d[p]) | (static_cast<uint8_t>(d[p + 1]) << 8));
}

uint32_t u32(std::string_view d, size_t p)
{
    return static_cast<uint32_t>(u16(d, p)) | (static_cast<uint32_t>(u16(d, p + 2)) << 16);
}

bool isVR(std::string_view vr, std::initializer_list<const char*> names)
{
    for (const char* name : names)
        if (vr == name)
            return true;
    return false;
}

// VRs whose explicit header has two reserved bytes and a 32-bit length.
bool hasLongHeader(std::string_view vr)
{
    return isVR(vr, {"OB", "OD", "OF", "OL", "OV", "OW", "SQ", "SV", "UC", "UN", "UR", "UT", "UV"});
}

bool isKnownVR(std::string_view vr)
{
    return hasLongHeader(vr) || isVR(vr, {"AE", "AS", "AT", "CS", "DA", "DS", "DT", "FL", "FD", "IS", "LO", "LT",
                                          "PN", "SH", "SL", "SS", "ST", "TM", "UI", "UL", "US"});
}

QVStreamCheck fail(QVStreamCheck result, std::string& problem, const char* text, size_t pos)
{
    problem = std::string(text) + " at byte " + std::to_string(pos);
    return result;
}

} // namespace

QVStreamCheck QVCheckExplicitLittleEndian(std::string_view data, std::string& problem)
{
    std::vector<Open> open;
    size_t pos = 0;
    const size_t size = data.size();
    for (;;) {
        // A loop, since several levels can end at the same byte. It also catches a child longer
        // than its parent: an item ending at 40 in a sequence ending at 30 is popped at 40, and
        // then 40 > 30 is Malformed.
        while (!open.empty() && !open.back().undefinedLength && pos >= open.back().end) {
            if (pos > open.back().end)
                return fail(QVStreamCheck::Malformed, problem, "element runs past its sequence or item", pos);
            open.pop_back();
        }
        if (pos == size)
            break;
        // pos never exceeds size, because each advance is checked against the bytes left first;
        // the subtraction therefore cannot wrap around.
        if (size - pos < 8)
            return fail(QVStreamCheck::Truncated, problem, "incomplete element header", pos);

        const uint16_t group = u16(data, pos);
        const uint16_t element = u16(data, pos + 2);
        if (group == 0xFFFE) {
            const uint32_t length = u32(data, pos + 4);
            // The header is consumed here, so the messages below use pos - 8 to name the start of
            // the tag.
            pos += 8;
            if (element == 0xE000) {
                if (open.empty() || !open.back().sequence)
                    return fail(QVStreamCheck::Malformed, problem, "item outside a sequence", pos - 8);
                // A fragment is raw bytes and is skipped whole; nothing is pushed, as there are no
                // elements inside to walk.
                if (open.back().fragments) {
                    if (length == kUndefinedLength || length > size - pos)
                        return fail(QVStreamCheck::Truncated, problem, "incomplete pixel data fragment", pos - 8);
                    pos += length;
                } else if (length == kUndefinedLength) {
                    open.push_back({false, true, false, 0});
                } else {
                    if (length > size - pos)
                        return fail(QVStreamCheck::Truncated, problem, "incomplete item", pos - 8);
                    open.push_back({false, false, false, pos + length});
                }
            } else if (element == 0xE00D) {
                // Only an item of undefined length may be closed this way; one of known length has
                // to end at its offset.
                if (open.empty() || open.back().sequence || !open.back().undefinedLength)
                    return fail(QVStreamCheck::Malformed, problem, "item delimiter without open item", pos - 8);
                open.pop_back();
            } else if (element == 0xE0DD) {
                if (open.empty() || !open.back().sequence || !open.back().undefinedLength)
                    return fail(QVStreamCheck::Malformed, problem, "sequence delimiter without open sequence",
                                pos - 8);
                open.pop_back();
            } else {
                return fail(QVStreamCheck::Malformed, problem, "unknown delimitation tag", pos - 8);
            }
            continue;
        }

        // These two bytes are within the data, since at least 8 remain.
        const std::string_view vr = data.substr(pos + 4, 2);
        if (!isKnownVR(vr))
            return QVStreamCheck::Unknown;
        uint32_t length = 0;
        // The short header is 4 bytes of tag, 2 of VR and 2 of length, 8 in all; the long one has
        // 2 reserved bytes and 4 of length, 12 in all.
        if (hasLongHeader(vr)) {
            if (size - pos < 12)
                return fail(QVStreamCheck::Truncated, problem, "incomplete element header", pos);
            length = u32(data, pos + 8);
            pos += 12;
        } else {
            length = u16(data, pos + 6);
            pos += 8;
        }
        if (vr == "SQ") {
            if (length == kUndefinedLength) {
                open.push_back({true, true, false, 0});
            } else {
                if (length > size - pos)
                    return fail(QVStreamCheck::Truncated, problem, "incomplete sequence", pos);
                open.push_back({true, false, false, pos + length});
            }
            continue;
        }
        if (length == kUndefinedLength) {
            if (vr == "OB" || vr == "OW") {
                // Encapsulated pixel data is opened as a sequence, so the same sequence delimiter
                // closes it.
                open.push_back({true, true, true, 0});
                continue;
            }
            return QVStreamCheck::Unknown; // e.g. UN holding an implicit VR sequence
        }
        if (length > size - pos)
            return fail(QVStreamCheck::Truncated, problem, "incomplete element value", pos);
        pos += length;
    }
    // Example: a 12-byte SQ header of undefined length, an 8-byte item header and 10 bytes of
    // elements end at byte 30. The item is popped there, but the sequence still waits for its
    // delimiter, so the result is Truncated.
    if (!open.empty())
        return fail(QVStreamCheck::Truncated, problem, "sequence or item not closed", pos);
    return QVStreamCheck::Complete;
}

#include "ZazFiles.h"

#include "ZazWire.h"

#include <algorithm>
#include <charconv>
#include <system_error>

namespace zaz {

namespace fs = std::filesystem;

namespace {

std::optional<uint64_t> parseCount(const std::string& text)
{
    uint64_t value = 0;
    const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (ec != std::errc() || end != text.data() + text.size() || text.empty())
        return std::nullopt;
    return value;
}

// Whether `path` (made canonical) lies inside `folder` (canonical).
bool isInside(const fs::path& path, const fs::path& folder)
{
    auto p = path.begin();
    for (auto f = folder.begin(); f != folder.end(); ++f, ++p) {
        if (p == path.end() || *p != *f)
            return false;
    }
    return p != path.end();
}

std::optional<fs::path> fileBelow(const fs::path& folder, const fs::path& relative)
{
    if (folder.empty())
        return std::nullopt;
    std::error_code ec;
    const fs::path base = fs::canonical(folder, ec);
    if (ec)
        return std::nullopt;
    const fs::path target = fs::canonical(base / relative, ec);
    if (ec || !isInside(target, base) || !fs::is_regular_file(target, ec))
        return std::nullopt;
    return target;
}

// Reading the bytes of a file's dataset: explicit or implicit VR little endian.
class PixelScanner
{
public:
    PixelScanner(const std::string& bytes, bool explicitVr) : m_b(bytes), m_explicit(explicitVr) {}

    // Walks the elements from `pos` to `end` (or to an item delimiter when
    // `untilDelimiter`); at top level records the pixel items. False when the
    // bytes break off.
    bool walk(size_t& pos, size_t end, bool topLevel, bool untilDelimiter, std::vector<ZazPixelItem>& items)
    {
        while (pos < end) {
            if (pos + 8 > end)
                return false;
            const uint16_t group = u16(pos), element = u16(pos + 2);
            if (group == 0xFFFE) { // item delimiter or stray item tags
                pos += 8;
                if (element == 0xE00D && untilDelimiter)
                    return true;
                continue;
            }
            uint32_t length = 0;
            if (m_explicit) {
                const std::string vr = m_b.substr(pos + 4, 2);
                const bool longForm = vr == "OB" || vr == "OW" || vr == "OF" || vr == "SQ" || vr == "UT" ||
                                      vr == "UN" || vr == "OD" || vr == "OL" || vr == "OV" || vr == "UC" ||
                                      vr == "UR" || vr == "SV" || vr == "UV";
                if (longForm) {
                    if (pos + 12 > end)
                        return false;
                    length = u32(pos + 8);
                    pos += 12;
                } else {
                    length = u16(pos + 6);
                    pos += 8;
                }
            } else {
                length = u32(pos + 4);
                pos += 8;
            }
            const bool pixelData = group == 0x7FE0 && element == 0x0010;
            // An undefined length is encapsulated pixel data or a sequence
            // (in implicit VR the length alone says so).
            if (length == 0xFFFFFFFF) {
                if (pixelData) {
                    if (!walkPixelItems(pos, end, topLevel, items))
                        return false;
                } else if (!walkSequence(pos, end)) {
                    return false;
                }
                continue;
            }
            if (length > end - pos)
                return false;
            pos += length;
        }
        return !untilDelimiter;
    }

private:
    uint16_t u16(size_t at) const { return uint16_t(uint8_t(m_b[at]) | uint8_t(m_b[at + 1]) << 8); }
    uint32_t u32(size_t at) const { return uint32_t(u16(at)) | uint32_t(u16(at + 2)) << 16; }

    bool walkPixelItems(size_t& pos, size_t end, bool record, std::vector<ZazPixelItem>& items)
    {
        while (pos + 8 <= end) {
            const uint16_t group = u16(pos), element = u16(pos + 2);
            const uint32_t length = u32(pos + 4);
            pos += 8;
            if (group != 0xFFFE)
                return false;
            if (element == 0xE0DD)
                return true;
            if (element != 0xE000 || length == 0xFFFFFFFF || length > end - pos)
                return false;
            if (record)
                items.push_back({length, pos});
            pos += length;
        }
        return false;
    }

    // An undefined-length sequence: items until the sequence delimiter.
    bool walkSequence(size_t& pos, size_t end)
    {
        std::vector<ZazPixelItem> ignored;
        while (pos + 8 <= end) {
            const uint16_t group = u16(pos), element = u16(pos + 2);
            const uint32_t length = u32(pos + 4);
            pos += 8;
            if (group != 0xFFFE)
                return false;
            if (element == 0xE0DD)
                return true;
            if (element != 0xE000)
                return false;
            if (length == 0xFFFFFFFF) {
                if (++m_depth > 64 || !walk(pos, end, false, true, ignored))
                    return false;
                --m_depth;
            } else {
                if (length > end - pos)
                    return false;
                pos += length;
            }
        }
        return false;
    }

    const std::string& m_b;
    bool m_explicit;
    int m_depth = 0;
};

} // namespace

std::optional<ZazFileRequest> ParseFileRequest(const std::string& text)
{
    std::vector<std::string> parts;
    size_t start = 0;
    while (true) {
        const size_t bar = text.find('|', start);
        parts.push_back(text.substr(start, bar == std::string::npos ? std::string::npos : bar - start));
        if (bar == std::string::npos)
            break;
        start = bar + 1;
    }
    ZazFileRequest request;
    request.name = parts[0];
    if (request.name.empty())
        return std::nullopt;
    if (parts.size() == 1)
        return request;
    if (parts.size() == 2 && parts[1] == "OFFSETS") {
        request.kind = ZazFileRequest::Kind::Offsets;
        return request;
    }
    if (parts.size() == 2) {
        const auto count = parseCount(parts[1]);
        if (!count)
            return std::nullopt;
        request.kind = ZazFileRequest::Kind::Prefix;
        request.length = *count;
        return request;
    }
    if (parts.size() == 3) {
        const auto length = parseCount(parts[1]);
        const auto offset = parseCount(parts[2]);
        if (!length || !offset)
            return std::nullopt;
        request.kind = ZazFileRequest::Kind::Range;
        request.length = *length;
        request.offset = *offset;
        return request;
    }
    return std::nullopt;
}

std::optional<fs::path> ResolveRequestedFile(const std::string& name, const fs::path& root, const fs::path& configDir)
{
    std::string slashed = name;
    std::replace(slashed.begin(), slashed.end(), '\\', '/');
    const fs::path relative(slashed);
    if (slashed.empty() || relative.is_absolute() || relative.has_root_name())
        return std::nullopt;
    for (const fs::path& part : relative) {
        if (part == "..")
            return std::nullopt;
    }
    if (slashed.find('/') == std::string::npos) {
        if (auto found = fileBelow(configDir, relative))
            return found;
    }
    return fileBelow(root, relative);
}

std::pair<uint64_t, uint64_t> RequestedSpan(const ZazFileRequest& request, uint64_t fileSize)
{
    switch (request.kind) {
    case ZazFileRequest::Kind::Prefix:
        return {0, std::min(request.length, fileSize)};
    case ZazFileRequest::Kind::Range:
        if (request.offset >= fileSize)
            return {fileSize, 0};
        return {request.offset, std::min(request.length, fileSize - request.offset)};
    default:
        return {0, fileSize};
    }
}

std::vector<ZazPixelItem> ScanPixelItems(const std::string& bytes)
{
    std::vector<ZazPixelItem> items;
    if (bytes.size() < 132 || bytes.compare(128, 4, "DICM") != 0)
        return items;
    // The meta group is explicit VR little endian; its transfer syntax says
    // how the dataset after it is written.
    size_t pos = 132;
    bool explicitVr = true;
    while (pos + 8 <= bytes.size() && uint8_t(bytes[pos]) == 0x02 && bytes[pos + 1] == 0) {
        const uint16_t element = uint16_t(uint8_t(bytes[pos + 2]) | uint8_t(bytes[pos + 3]) << 8);
        const std::string vr = bytes.substr(pos + 4, 2);
        size_t length = 0;
        size_t valueAt = 0;
        if (vr == "OB" || vr == "OW" || vr == "UN" || vr == "SQ" || vr == "UT") {
            if (pos + 12 > bytes.size())
                return items;
            length = uint32_t(uint8_t(bytes[pos + 8])) | uint32_t(uint8_t(bytes[pos + 9])) << 8 |
                     uint32_t(uint8_t(bytes[pos + 10])) << 16 | uint32_t(uint8_t(bytes[pos + 11])) << 24;
            valueAt = pos + 12;
        } else {
            length = uint16_t(uint8_t(bytes[pos + 6]) | uint8_t(bytes[pos + 7]) << 8);
            valueAt = pos + 8;
        }
        if (length > bytes.size() - valueAt)
            return items;
        if (element == 0x0010) {
            std::string syntax = bytes.substr(valueAt, length);
            while (!syntax.empty() && (syntax.back() == '\0' || syntax.back() == ' '))
                syntax.pop_back();
            explicitVr = syntax != "1.2.840.10008.1.2";
            if (syntax == "1.2.840.10008.1.2.2") // big endian: not read here
                return items;
        }
        pos = valueAt + length;
    }
    PixelScanner scanner(bytes, explicitVr);
    if (!scanner.walk(pos, bytes.size(), true, false, items))
        return {};
    return items;
}

std::string EncodeOffsets(const std::vector<ZazPixelItem>& items)
{
    std::string out;
    for (const ZazPixelItem& item : items) {
        AppendU32(out, item.length);
        AppendU32(out, uint32_t(item.valueOffset));
    }
    return out;
}

} // namespace zaz

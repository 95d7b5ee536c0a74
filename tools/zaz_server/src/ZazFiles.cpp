/*
 * Answers requests for files and parts of files. A request text is split by ParseFileRequest, its
 * name turned into a path by ResolveRequestedFile, and the bytes to send worked out by
 * RequestedSpan or, for frame tables, by FrameByteRanges and EncodeOffsets. Refusals come back as
 * nullopt or an empty list, not as exceptions of their own.
 */
#include "ZazFiles.h"

#include "ZazWire.h"

#include "DicomByteScanner.h"
#include "ZirivavApi.h"

#include <algorithm>
#include <charconv>
#include <fstream>
#include <iterator>
#include <system_error>

namespace zaz {

namespace fs = std::filesystem;

namespace {

std::optional<uint64_t> parseCount(const std::string& text)
{
    // The whole text must be digits: "12a" stops early, "-1" and "+1" do not start, and a number
    // beyond 64 bits reports an error.
    uint64_t value = 0;
    const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (ec != std::errc() || end != text.data() + text.size() || text.empty())
        return std::nullopt;
    return value;
}

// Whether `path` (made canonical) lies inside `folder` (canonical).
bool isInside(const fs::path& path, const fs::path& folder)
{
    // Compared part by part, not as text, so "/data2/x" does not count as inside "/data".
    auto p = path.begin();
    for (auto f = folder.begin(); f != folder.end(); ++f, ++p) {
        if (p == path.end() || *p != *f)
            return false;
    }
    // The folder itself is not inside itself; at least one more part must follow.
    return p != path.end();
}

std::optional<fs::path> fileBelow(const fs::path& folder, const fs::path& relative)
{
    if (folder.empty())
        return std::nullopt;
    std::error_code ec;
    // canonical() follows links and fails for missing files. Both sides are resolved before they
    // are compared, so a link that leads out of the folder shows its real target.
    const fs::path base = fs::canonical(folder, ec);
    if (ec)
        return std::nullopt;
    const fs::path target = fs::canonical(base / relative, ec);
    if (ec || !isInside(target, base) || !fs::is_regular_file(target, ec))
        return std::nullopt;
    return target;
}

} // namespace

std::optional<ZazFileRequest> ParseFileRequest(const std::string& text)
{
    // There is at least one part, even for an empty text, so parts[0] exists. "a|" gives "a" and
    // "", and the empty count is then refused.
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
    // Tested before the count, since "OFFSETS" would fail as a number.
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
    // The length comes first: "a.dcm|128|1000" asks for 128 bytes from offset 1000.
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
    // On Windows "C:x" has a root name without being absolute, so both are asked.
    if (slashed.empty() || relative.is_absolute() || relative.has_root_name())
        return std::nullopt;
    // Whole parts are compared, so a name such as "a..b" stays allowed.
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
        // Also keeps the subtraction below from wrapping. In a file of 1000 bytes, length 200 at
        // offset 900 gives (900, 100), and any length at offset 1000 gives (1000, 0).
        if (request.offset >= fileSize)
            return {fileSize, 0};
        return {request.offset, std::min(request.length, fileSize - request.offset)};
    default:
        return {0, fileSize};
    }
}

std::vector<ZazByteRange> FrameByteRanges(const fs::path& file)
{
    std::ifstream in(file, std::ios::binary);
    const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    const DicomByteScan scan = ScanDicomBytes(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size());
    // Pixel data cut off before their delimiter give no ranges rather than
    // the ones of the fragments that happen to be whole.
    if (!scan.Walked || !scan.Encapsulated || !scan.PixelComplete)
        return {};
    // The viewer reads the same table from a file on disc: both split the
    // fragments into frames by one rule.
    TFrameTable lengths, offsets;
    // The two tables run in parallel, entry i of each describing the same range, so tables of
    // different size are refused.
    if (P_GetFrameOffsets(nullptr, file.c_str(), &lengths, &offsets) <= 0 || lengths.size() != offsets.size())
        return {};
    std::vector<ZazByteRange> ranges;
    ranges.reserve(lengths.size());
    for (size_t i = 0; i < lengths.size(); ++i)
        ranges.push_back({uint32_t(lengths[i]), uint64_t(offsets[i])});
    return ranges;
}

std::string EncodeOffsets(const std::vector<ZazByteRange>& ranges)
{
    // Every range takes 8 bytes, so three ranges make 24.
    std::string out;
    for (const ZazByteRange& range : ranges) {
        AppendU32(out, range.length);
        AppendU32(out, uint32_t(range.offset));
    }
    return out;
}

} // namespace zaz

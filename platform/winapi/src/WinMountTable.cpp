#include "WinMountTable.h"

#include <sys/stat.h>

#include <climits>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <memory>
#include <sstream>

namespace {

// "\" followed by three octal digits is the byte of that value; the kernel
// writes blanks, tabs, line breaks and backslashes of names this way.
std::string DecodeMountField(std::string_view field)
{
    std::string text;
    text.reserve(field.size());
    const auto octal = [](char c) { return c >= '0' && c <= '7'; };
    for (size_t i = 0; i < field.size(); ++i) {
        if (field[i] == '\\' && i + 3 < field.size() && octal(field[i + 1]) && octal(field[i + 2]) &&
            octal(field[i + 3])) {
            const int value = (field[i + 1] - '0') * 64 + (field[i + 2] - '0') * 8 + (field[i + 3] - '0');
            if (value <= 0xFF) {
                text += static_cast<char>(value);
                i += 3;
                continue;
            }
        }
        text += field[i];
    }
    return text;
}

// Whether `point` is `path` or one of its ancestors (whole components).
bool HoldsPath(const std::string& point, const std::string& path)
{
    if (point == "/")
        return true;
    if (path.compare(0, point.size(), point) != 0)
        return false;
    return path.size() == point.size() || path[point.size()] == '/';
}

// The path without "." parts, ".." taken back and repeated separators; "/"
// for the root.
std::string Normalised(const std::string& path)
{
    std::vector<std::string> parts;
    std::stringstream in(path);
    std::string part;
    while (std::getline(in, part, '/')) {
        if (part.empty() || part == ".")
            continue;
        if (part == "..") {
            if (!parts.empty())
                parts.pop_back();
            continue;
        }
        parts.push_back(part);
    }
    std::string text;
    for (const std::string& p : parts)
        text += "/" + p;
    return text.empty() ? std::string("/") : text;
}

// The nearest ancestor of the path (or the path) that exists, with its links
// resolved.
std::string NearestExisting(const std::string& path)
{
    std::string candidate = Normalised(path);
    for (;;) {
        struct stat info {};
        if (::stat(candidate.c_str(), &info) == 0) {
            std::unique_ptr<char, void (*)(void*)> real(::realpath(candidate.c_str(), nullptr), std::free);
            return real ? std::string(real.get()) : candidate;
        }
        if (candidate == "/")
            return candidate;
        const size_t slash = candidate.rfind('/');
        candidate = slash == 0 ? std::string("/") : candidate.substr(0, slash);
    }
}

} // namespace

std::vector<MountEntry> ParseMountTable(std::string_view text)
{
    std::vector<MountEntry> entries;
    size_t start = 0;
    while (start < text.size()) {
        size_t end = text.find('\n', start);
        if (end == std::string_view::npos)
            end = text.size();
        const std::string_view line = text.substr(start, end - start);
        start = end + 1;

        std::vector<std::string_view> fields;
        size_t at = 0;
        while (at < line.size()) {
            while (at < line.size() && line[at] == ' ')
                ++at;
            const size_t from = at;
            while (at < line.size() && line[at] != ' ')
                ++at;
            if (at > from)
                fields.push_back(line.substr(from, at - from));
        }
        // id, parent, device, root, mount point, options, optional fields up
        // to "-", then type, source and the file system's options.
        size_t dash = 6;
        while (dash < fields.size() && fields[dash] != "-")
            ++dash;
        if (fields.size() < 5 || dash + 2 >= fields.size())
            continue;
        MountEntry entry;
        entry.MountPoint = DecodeMountField(fields[4]);
        entry.FileSystem = DecodeMountField(fields[dash + 1]);
        entry.Source = DecodeMountField(fields[dash + 2]);
        if (entry.MountPoint.empty() || entry.MountPoint[0] != '/')
            continue;
        entries.push_back(std::move(entry));
    }
    return entries;
}

std::vector<MountEntry> ReadMountTable(const std::string& file)
{
    std::ifstream in(file, std::ios::binary);
    if (!in)
        return {};
    const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    return ParseMountTable(text);
}

std::string MountPointOf(const std::string& path, const std::vector<MountEntry>& table)
{
    if (path.empty() || path[0] != '/')
        return {};
    const std::string existing = NearestExisting(path);
    std::string best;
    bool found = false;
    for (const MountEntry& entry : table) {
        const std::string point = Normalised(entry.MountPoint);
        // ">=": a later mount over the same point hides the earlier one.
        if (HoldsPath(point, existing) && (!found || point.size() >= best.size())) {
            best = point;
            found = true;
        }
    }
    return best;
}

#pragma once
// File requests: "name", "name|N" (the first N bytes), "name|length|offset"
// (a range, cut at the end) and "name|OFFSETS" (where the frames of
// encapsulated pixel data lie in the file, as (length, file offset) pairs). A name is a path below
// the root ("\" read as "/"); a bare name is looked up in the settings folder
// first. Absolute paths, ".." and links leading out of their folder find nothing.

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace zaz {

struct ZazFileRequest {
    enum class Kind { Whole, Prefix, Range, Offsets };
    Kind kind = Kind::Whole;
    std::string name; // UTF-8, separators as sent
    uint64_t length = 0;
    uint64_t offset = 0;
};

// Parses the request text; nullopt when the form is not one of the four.
std::optional<ZazFileRequest> ParseFileRequest(const std::string& text);

// The file a name stands for, or nullopt when it is refused or missing.
std::optional<std::filesystem::path> ResolveRequestedFile(const std::string& name, const std::filesystem::path& root,
                                                          const std::filesystem::path& configDir);

// The part of a file of `fileSize` bytes that a prefix or range request asks
// for, as (offset, count), cut at the end.
std::pair<uint64_t, uint64_t> RequestedSpan(const ZazFileRequest& request, uint64_t fileSize);

struct ZazByteRange {
    uint32_t length = 0;
    uint64_t offset = 0;
};

// The OFFSETS answer of a DICOM file with encapsulated pixel data: the
// offset table's item value, then one range per frame. A frame of one
// fragment is that item's value; a frame of several is its items from the
// first one's item header to the end of the last one's value. Fragments
// that cannot be assigned to frames are given one range per item. Empty for
// native pixel data, no pixel data, pixel data cut off or a file that is not
// DICOM.
std::vector<ZazByteRange> FrameByteRanges(const std::filesystem::path& file);

// The OFFSETS answer: per range a u32 LE length and a u32 LE file offset.
std::string EncodeOffsets(const std::vector<ZazByteRange>& ranges);

} // namespace zaz

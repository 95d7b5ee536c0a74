#include "FrameFragments.h"

#include <dcmtk/oflog/oflog.h>

#include <algorithm>
#include <initializer_list>

namespace {

// An item's tag and length in front of its value.
constexpr size_t kItemHeaderBytes = 8;

bool fragmentStartsWith(const uint8_t* data, uint32_t length, std::initializer_list<uint8_t> marker)
{
    return length >= marker.size() && std::equal(marker.begin(), marker.end(), data);
}

bool isJpeg2000(E_TransferSyntax xfer)
{
    return xfer == EXS_JPEG2000LosslessOnly || xfer == EXS_JPEG2000 ||
           xfer == EXS_JPEG2000MulticomponentLosslessOnly || xfer == EXS_JPEG2000Multicomponent;
}

// Whether a fragment begins a compressed frame of the transfer syntax: its
// start-of-image (JPEG, JPEG-LS) or start-of-codestream (JPEG 2000) marker.
bool beginsFrame(E_TransferSyntax xfer, const uint8_t* data, uint32_t length)
{
    if (isJpeg2000(xfer)) {
        return fragmentStartsWith(data, length, {0xFF, 0x4F, 0xFF, 0x51}) ||
               fragmentStartsWith(data, length, {0x00, 0x00, 0x00, 0x0C, 0x6A, 0x50});
    }
    if (xfer == EXS_RLELossless)
        return true;  // one fragment per frame by definition
    return fragmentStartsWith(data, length, {0xFF, 0xD8});
}

// Whether a fragment ends with the end-of-image marker (JPEG's EOI and JPEG
// 2000's EOC are both FFD9), possibly followed by the byte that pads the
// fragment to an even length.
bool endsFrame(E_TransferSyntax xfer, const uint8_t* data, uint32_t length)
{
    if (xfer == EXS_RLELossless)
        return false;
    const auto endsWith = [&](std::initializer_list<uint8_t> tail) {
        return length >= tail.size() && std::equal(tail.begin(), tail.end(), data + length - tail.size());
    };
    return endsWith({0xFF, 0xD9}) || endsWith({0xFF, 0xD9, 0x00});
}

// The frames' spans from the frames' start offsets, which count from the
// first byte of the first fragment's item. Empty, with `problem` set, when an
// offset does not begin an item or the offsets do not increase.
std::vector<FrameItemSpan> spansFromOffsets(const DicomByteScan& scan, const std::vector<uint64_t>& offsets,
                                            std::string& problem)
{
    const size_t base = scan.Items[1].ValueOffset - kItemHeaderBytes;
    std::vector<uint64_t> itemStarts;   // of items 1.., relative to base; increasing
    itemStarts.reserve(scan.Items.size() - 1);
    for (size_t i = 1; i < scan.Items.size(); ++i)
        itemStarts.push_back(scan.Items[i].ValueOffset - kItemHeaderBytes - base);

    std::vector<FrameItemSpan> spans;
    spans.reserve(offsets.size());
    for (size_t frame = 0; frame < offsets.size(); ++frame) {
        const uint64_t offset = offsets[frame];
        if (frame == 0 && offset != 0) {
            problem = "the first frame's offset is " + std::to_string(offset) + " instead of 0";
            return {};
        }
        if (frame > 0 && offset <= offsets[frame - 1]) {
            problem = "the offset of frame " + std::to_string(frame) + " (" + std::to_string(offset) +
                      ") does not lie after the one before it (" + std::to_string(offsets[frame - 1]) + ")";
            return {};
        }
        const auto found = std::lower_bound(itemStarts.begin(), itemStarts.end(), offset);
        if (found == itemStarts.end() || *found != offset) {
            problem = "the offset of frame " + std::to_string(frame) + " (" + std::to_string(offset) +
                      ") is not where an item of the " + std::to_string(itemStarts.size()) + " fragments begins";
            return {};
        }
        const size_t item = size_t(found - itemStarts.begin()) + 1;
        if (!spans.empty())
            spans.back().End = item;
        spans.push_back({item, scan.Items.size()});
    }
    return spans;
}

// The Basic Offset Table's first `frames` values; empty, with `problem`
// set, when it holds fewer.
std::vector<uint64_t> basicOffsets(const DicomByteScan& scan, const uint8_t* data, int32_t frames, std::string& problem)
{
    const EncapsulatedItem& table = scan.Items[0];
    if (table.Length % 4 != 0 || table.Length / 4 < uint32_t(frames)) {
        problem = "it has " + std::to_string(table.Length) + " bytes for " +
                  std::to_string(frames) + " frames";
        return {};
    }
    std::vector<uint64_t> offsets;
    offsets.reserve(size_t(frames));
    for (int32_t f = 0; f < frames; ++f) {
        const uint8_t* p = data + table.ValueOffset + 4 * size_t(f);
        offsets.push_back(scan.BigEndian
                              ? (uint64_t(p[0]) << 24) | (uint64_t(p[1]) << 16) | (uint64_t(p[2]) << 8) | p[3]
                              : uint64_t(p[0]) | (uint64_t(p[1]) << 8) | (uint64_t(p[2]) << 16) |
                                    (uint64_t(p[3]) << 24));
    }
    return offsets;
}

// Frames from the codec's markers: a frame begins with a fragment that
// begins with the start marker after one that ends with the end marker; when
// that does not give the frame count (an encoder that leaves out the end
// marker), every fragment that begins with the start marker begins a frame.
std::vector<FrameItemSpan> spansFromMarkers(const DicomByteScan& scan, const uint8_t* data, E_TransferSyntax xfer,
                                            int32_t frames)
{
    const auto spansFrom = [&](const std::vector<size_t>& starts) {
        std::vector<FrameItemSpan> spans;
        if (starts.size() != size_t(frames) || starts.empty() || starts.front() != 1)
            return spans;
        for (size_t f = 0; f < starts.size(); ++f)
            spans.push_back({starts[f], f + 1 < starts.size() ? starts[f + 1] : scan.Items.size()});
        return spans;
    };
    const auto begins = [&](size_t i) {
        return beginsFrame(xfer, data + scan.Items[i].ValueOffset, scan.Items[i].Length);
    };
    std::vector<size_t> bounded;
    std::vector<size_t> started;
    for (size_t i = 1; i < scan.Items.size(); ++i) {
        if (!begins(i))
            continue;
        started.push_back(i);
        if (i == 1 || endsFrame(xfer, data + scan.Items[i - 1].ValueOffset, scan.Items[i - 1].Length))
            bounded.push_back(i);
    }
    std::vector<FrameItemSpan> spans = spansFrom(bounded);
    return spans.empty() ? spansFrom(started) : spans;
}

} // namespace

FrameItemPlan PlanFrameItems(const DicomByteScan& scan, const uint8_t* data, E_TransferSyntax xfer, int32_t frames,
                             const std::vector<uint64_t>& extendedOffsets)
{
    FrameItemPlan plan;
    if (!scan.Encapsulated || scan.Items.size() < 2 || frames < 1)
        return plan;
    const size_t fragments = scan.Items.size() - 1;
    if (frames == 1) {
        plan.Frames.push_back({1, scan.Items.size()});
        return plan;
    }

    // A table says where each frame begins; one that does not fit the items
    // is passed over (and said so) for what the items themselves tell.
    const auto note = [&plan](const std::string& problem) {
        plan.TableProblem += (plan.TableProblem.empty() ? "" : "; ") + problem;
    };
    if (!extendedOffsets.empty()) {
        std::string problem;
        if (extendedOffsets.size() != size_t(frames))
            problem = "it has " + std::to_string(extendedOffsets.size()) + " offsets for " + std::to_string(frames) +
                      " frames";
        else
            plan.Frames = spansFromOffsets(scan, extendedOffsets, problem);
        if (!plan.Frames.empty())
            return plan;
        note("Extended Offset Table: " + problem);
    }
    if (scan.Items[0].Length > 0) {
        std::string problem;
        const std::vector<uint64_t> offsets = basicOffsets(scan, data, frames, problem);
        if (!offsets.empty())
            plan.Frames = spansFromOffsets(scan, offsets, problem);
        if (!plan.Frames.empty())
            return plan;
        note("Basic Offset Table: " + problem);
    }

    if (fragments == size_t(frames)) {
        for (size_t i = 1; i < scan.Items.size(); ++i)
            plan.Frames.push_back({i, i + 1});
        return plan;
    }
    plan.Frames = spansFromMarkers(scan, data, xfer, frames);
    return plan;
}

void LogImagingWarning(const std::string& text)
{
    static const OFLogger logger = OFLog::getLogger("devodir.imaging");
    OFLOG_WARN(logger, text.c_str());
}

#pragma once
// Which items of encapsulated pixel data make up each frame. A frame may span
// several fragments: the Extended Offset Table or the Basic Offset Table says
// where each frame begins; without a usable table, one item per frame when
// items and frames are equal in number, else (JPEG, JPEG-LS, JPEG 2000) the
// fragment that ends with the end-of-image marker ends its frame.

#include "DicomByteScanner.h"

#include <dcmtk/config/osconfig.h>
#include <dcmtk/dcmdata/dcxfer.h>

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

// The items of one frame: indexes First up to (not including) End into
// DicomByteScan::Items.
struct FrameItemSpan {
    size_t First = 0;
    size_t End = 0;
};

struct FrameItemPlan {
    // One span per frame, in frame order; empty when the items cannot be
    // assigned to the frames.
    std::vector<FrameItemSpan> Frames;
    // Why an offset table the file carries was passed over (empty when it
    // was used or there is none).
    std::string TableProblem;
};

// The frames' items of the scanned bytes `data`. `extendedOffsets` holds the
// Extended Offset Table's values (empty when the file has none).
FrameItemPlan PlanFrameItems(const DicomByteScan& scan, const uint8_t* data, E_TransferSyntax xfer, int32_t frames,
                             const std::vector<uint64_t>& extendedOffsets);

// The library's warnings (through the toolkit's log, which the program routes
// into its own).
void LogImagingWarning(const std::string& text);

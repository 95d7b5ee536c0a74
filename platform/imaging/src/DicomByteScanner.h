#pragma once
// Walks the raw bytes of a DICOM file (or a prefix of one) without copying
// them: the meta header, the transfer syntax, the top-level elements up to
// Pixel Data, and the items of encapsulated pixel data. It tells where the
// header ends, where the pixel data lie in the bytes and how much of them is
// present, so the header can be parsed alone and offsets can be reported in
// the caller's bytes.

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

struct EncapsulatedItem {
    size_t ValueOffset = 0;   // first byte after the 8-byte item header
    uint32_t Length = 0;      // the item's value length
};

struct DicomByteScan {
    bool Recognised = false;       // meta header or a plausible dataset start
    bool HasMeta = false;
    size_t DatasetOffset = 0;      // first byte of the dataset
    std::string TransferSyntaxUID; // from the meta header, or the guessed one
    bool ExplicitVR = true;
    bool BigEndian = false;
    bool Deflated = false;         // the dataset cannot be walked byte by byte
    bool Walked = false;           // the dataset was walked (not deflated, not garbage)

    // End of the last complete top-level element before Pixel Data (or before
    // the first element that is cut off); the header parse ends here.
    size_t HeaderEnd = 0;
    bool HeaderTruncated = false;  // an element before Pixel Data is cut off

    bool HasPixelData = false;
    size_t PixelHeaderOffset = 0;  // the Pixel Data element's tag
    size_t PixelValueOffset = 0;   // first byte of its value
    char PixelVR[3] = {};          // "OB", "OW" or "" (implicit)
    bool Encapsulated = false;
    uint64_t PixelDeclaredLength = 0;  // native: the value length the element declares
    size_t PixelAvailable = 0;     // value bytes present in the block
    bool PixelComplete = false;    // native: all declared bytes present; encapsulated: delimiter seen
    size_t PixelEnd = 0;           // end of the pixel data in the block (value + delimiter)
    std::vector<EncapsulatedItem> Items;  // complete items, offset table first
};

// Whether an explicit VR of these two characters is followed by two reserved
// bytes and a 32-bit length, as the toolkit's VR table says (for characters
// that name no VR too).
bool ExplicitVRHasLongLength(uint8_t first, uint8_t second);

// The end of the element whose tag stands at `pos` (its value with every
// nested item), walked as ScanDicomBytes walks the dataset; 0 when the
// element is cut off, does not fit or is an item or delimiter.
size_t DicomElementEnd(const uint8_t* data, size_t size, size_t pos, bool explicitVR, bool bigEndian);

// Scans `size` bytes at `data`. Never reads outside them. With
// `datasetInflated` a deflated dataset is taken as already inflated (explicit
// VR little endian).
DicomByteScan ScanDicomBytes(const uint8_t* data, size_t size, bool datasetInflated = false);

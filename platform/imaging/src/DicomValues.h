#pragma once
// Reading element values the way the entry points hand them out: texts as
// UTF-8 cut to the caller's buffer, numbers from numeric and text VRs, and
// elements inside sequences named by a tag path.

#include <dcmtk/config/osconfig.h>
#include <dcmtk/dcmdata/dcfilefo.h>

#include <cstdint>
#include <string>
#include <vector>

struct TagPathStep {
    uint16_t Group = 0;
    uint16_t Element = 0;
    int32_t Item = -1;
};

// "gggg,eeee,i/.../gggg,eeee,-1": hexadecimal tags, decimal items, the last
// step with item -1 and every other step with an item of 0 or more. False for
// anything else.
bool ParseTagPath(const char* path, std::vector<TagPathStep>& steps);

// The element of (group, element) at the top level (group 0002 from the meta
// information); null when absent.
DcmElement* FindElement(DcmFileFormat& file, uint16_t group, uint16_t element);
// The element of the item's own level (no search inside sequences), as the
// toolkit's findAndGetElement finds it; null when absent.
DcmElement* FindTopLevelElement(DcmItem& item, const DcmTagKey& key);
// The element a path names; null when a sequence, an item or the element is missing.
DcmElement* FindElementByPath(DcmItem& dataset, const std::vector<TagPathStep>& steps);

// The value as text (values joined by "\"), UTF-8: values that are not
// valid UTF-8 are taken as Windows-1252. False when it cannot be read.
bool ElementText(DcmElement& element, std::string& text);
// The first value as an integer (numbers truncated, texts read like atoi).
bool ElementInt(DcmElement& element, int32_t& value);
// The first value as a floating-point number.
bool ElementFloat(DcmElement& element, double& value);

// Copies the text into the caller's buffer of maxLength bytes (terminator
// included), cut at a character boundary; the number of bytes written.
int16_t CopyText(const std::string& text, char* buffer, int32_t maxLength);

// The LUT Descriptor of a Modality or VOI LUT item, whether its VR is US or
// SS: the number of entries (0 in the file stands for 65536), the first
// value mapped (a US value of signed input read as its 16-bit two's
// complement) and the bits of an entry. False unless it has all three
// values and 1 to 16 bits.
struct LutDescriptor {
    size_t Entries = 0;
    int32_t First = 0;
    int32_t Bits = 0;
};
bool ReadLutDescriptor(DcmItem& item, bool signedInput, LutDescriptor& descriptor);
// The item's LUT Data for the descriptor: 8-bit entries packed two to a
// word, or one entry a word; empty when it holds fewer entries.
std::vector<uint16_t> ReadLutData(DcmItem& item, const LutDescriptor& descriptor);

// A text element of the dataset (top level), "" when absent.
std::string DatasetText(DcmItem& dataset, const DcmTagKey& key);

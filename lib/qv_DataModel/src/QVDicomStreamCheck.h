#pragma once
// A structural check of a bare explicit VR little endian dataset, the form in
// which the image server protocol carries datasets. DCMTK reads a stream that
// ends between the items of an undefined-length sequence as if the sequence
// were complete; this check finds such a cut (and any other sequence or item
// left open) so that a cut-off dataset is not taken in part.

#include <string>
#include <string_view>

enum class QVStreamCheck {
    Complete,  // every element, item and sequence ends inside the data
    Truncated, // the data ends inside an element, item or sequence
    Malformed, // delimiters that do not match what is open
    Unknown,   // parts the check does not follow (undefined-length UN, unknown VRs)
};

QVStreamCheck QVCheckExplicitLittleEndian(std::string_view data, std::string& problem);

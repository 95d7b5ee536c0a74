#pragma once
// The Specific Character Set of a DICOM file on disc, for the tools that
// change the file's texts and must write them in its own character set.

#include <string>

// The whole value of (0008,0005) as the file holds it ("ISO_IR 100",
// "\ISO 2022 IR 87" with every value), read from the header only: long values
// and the pixel data are skipped, not loaded. Empty when the file has no such
// element or cannot be read as DICOM.
std::string QVReadFileCharacterSet(const std::string& path);

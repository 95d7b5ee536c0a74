#pragma once
// Whether a file starts as a DICOM file does, told from its first bytes
// before any parser sees it: a file of zeros (a copy that never got its data,
// a sparse file, a failing stick) or any other file that is no DICOM object
// is refused at once, instead of being read element by element, with one
// toolkit warning per eight bytes, for minutes.

#include <cstddef>
#include <cstdint>

// The bytes StartsLikeDicom needs to decide: the preamble, "DICM" and more
// than one element header.
constexpr size_t DicomStartBytes = 132;

// True for the preamble's "DICM" at byte 128 (also "DICM" at byte 0, a
// preamble left out by a careless writer), and for a file without preamble
// whose first element could open a dataset: a group from 0002 up to 7FE0
// (none of the forbidden groups 0003, 0005, 0007), followed by a known value
// representation (in either byte order) or, read as implicit VR little
// endian, by a value length the file can hold (or an undefined one). `fileSize` is
// the whole file's size, which may be more than the `length` bytes given.
bool StartsLikeDicom(const uint8_t* bytes, size_t length, uint64_t fileSize);

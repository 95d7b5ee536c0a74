#pragma once
// Reading the SOP Class UID (0008,0016) from DICOM file bytes that may be only
// the first part of a file.

#include "TQVString.h"

#include <cstddef>
#include <cstdint>
#include <functional>

// Reads (0008,0016) from `length` bytes of a DICOM file (with or without
// preamble and meta header, any transfer syntax). Answers 0 with `uid` set
// when the element lies wholly inside the bytes, otherwise a negative value
// with `uid` empty. The bytes may end anywhere (a truncated prefix) and may be
// anything at all: the reader never raises and reads nothing beyond
// (0008,0016). `uid` is the value as stored (trailing padding included).
using QVSopClassUidReader = std::function<int(const uint8_t* bytes, size_t length, TQVString& uid)>;

// The reader over DCMTK.
int QVReadSopClassUid(const uint8_t* bytes, size_t length, TQVString& uid);

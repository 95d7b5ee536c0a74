#pragma once
// Some files only wrap the real DICOM file: an outer object of a private
// class (1.2.840.3333.1010 to .1060) holds it in (9911,1010), zipped, in an
// encrypted container, or both. Unwrapping puts the inner file in place of
// the wrapper; files that are not wrappers stay untouched.
//
// Files come from media and folders, so nothing in them is trusted: every
// failure leaves the file byte for byte as it was.
//
// The file is held in one buffer of this library for its whole life (it never
// crosses into another module), so plain std::vector serves where a movable
// global memory block would be needed across a module boundary.

#include "QVSopClassUidReader.h"
#include "TQVString.h"

#include <cstddef>
#include <cstdint>

enum QVWrappedResult : int {
    // Not wrapped (left alone), or unwrapped and replaced.
    WRAPPED_OK = 0,
    // No memory for a working copy, or an exception while decrypting.
    WRAPPED_NO_MEMORY = -1,
    // The payload (9911,1010) was not found, or its offset lies past the end.
    WRAPPED_NO_PAYLOAD = -2,
    // The file is empty, or its size or content cannot be read.
    WRAPPED_EMPTY = -5,
    // The file cannot be opened (or locked) for reading and writing, or the
    // unwrapped file cannot replace it.
    WRAPPED_NOT_OPENABLE = -6,
    // The file does not exist (or is a folder).
    WRAPPED_MISSING = -7,
    // No memory for the whole file, or the payload does not decrypt (not a
    // container, wrong key, empty key, corrupt container).
    WRAPPED_DECRYPT_FAILED = -100,
    // The compressed data is not a valid zlib or gzip stream, or it inflates
    // to more than the inflate limit.
    WRAPPED_INFLATE_FAILED = -200,
    // What came out of the wrapper does not look like DICOM (no SOP Class UID).
    WRAPPED_NOT_DICOM = -300,
};

// Only this many bytes are read before the file is known to be wrapped.
constexpr size_t WrappedPrefixSize = 5120;
// The most bytes a compressed payload may inflate to (1 GiB): far above any
// image object a medium carries, far below what a compression bomb would take.
constexpr uint64_t WrappedInflateLimit = uint64_t(1) << 30;

// Unwraps the file in place. `key` is the container key (upper-cased before
// use); `uidReader` reads (0008,0016) from the first min(5120, size) bytes and
// again from the unwrapped bytes. The plain file replaces the original
// atomically (a temporary file in the same folder renamed over it) and keeps
// its mode and owner; a symbolic link is followed and its target replaced.
// Answers a QVWrappedResult.
int ReadWrappedObject(const TQVString& fileName, const TQVString& key,
                      const QVSopClassUidReader& uidReader = QVReadSopClassUid,
                      uint64_t inflateLimit = WrappedInflateLimit);

// The offset of the payload of (9911,1010): the first occurrence of the tag
// bytes 11 99 10 10 starting before the last 6 bytes; the value starts 12 bytes
// after the tag when the next two bytes are "UN" (explicit VR), else 8 bytes
// after it. -1 when the tag bytes do not occur. The offset may lie past the
// end of the bytes when the tag sits at their very end.
int64_t FindWrappedPayload(const uint8_t* bytes, size_t length);

#pragma once
// JPEG 2000 (lossless and lossy) for the frames of encapsulated pixel data:
// DCMTK has no free decoder for it, so the library decodes the codestream
// with OpenJPEG and puts native pixel data in its place.

#include "DicomObject.h"

#include <cstdint>
#include <string>

// Whether the transfer syntax is one of the JPEG 2000 syntaxes.
bool IsJpeg2000(E_TransferSyntax xfer);

// Decodes the (single) frame of `frame` and replaces its pixel data by native
// data in the host's byte order (transfer syntax explicit little endian).
// ZV_OK or a negative status with the reason in `error`.
int16_t DecodeJpeg2000Frame(FramePixels& frame, std::string& error);

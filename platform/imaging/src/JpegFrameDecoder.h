#pragma once
// JPEG (baseline, extended, lossless) frames decoded with DCMTK's decoders,
// the colour model chosen for each frame from its header and its JPEG
// header: DCMTK's decoder settings are global, and its guess from the JPEG
// markers takes RGB samples without a JFIF or Adobe marker for YCbCr.

#include "DicomObject.h"

#include <dcmtk/dcmjpeg/djutils.h>

#include <cstddef>
#include <cstdint>
#include <string>

// Whether the transfer syntax is one of the JPEG syntaxes DCMTK decodes.
bool IsDcmtkJpeg(E_TransferSyntax xfer);

// What the start of a JPEG codestream says about its frame.
struct JpegFrameHeader {
    bool Lossless = false;
    int Components = 0;
    // The chroma components have fewer samples than the first (4:2:2, 4:2:0).
    bool ChromaSubsampled = false;
};

// Reads the frame header (SOFn) of a codestream; false when none comes
// before the first scan or the bytes end.
bool ReadJpegFrameHeader(const uint8_t* data, size_t size, JpegFrameHeader& header);

// The colour conversion for a frame: the header's Photometric
// Interpretation, except that a lossy "RGB" frame with subsampled chroma was
// written as YCbCr by its maker and is converted.
E_DecompressionColorSpaceConversion JpegColourConversion(const std::string& photometric,
                                                         const JpegFrameHeader& header);

// Decodes the (single) frame of `frame` and replaces its pixel data by native
// data in the host's byte order (transfer syntax explicit little endian).
// ZV_OK or a negative status with the reason in `error`.
int16_t DecodeJpegFrame(FramePixels& frame, std::string& error);

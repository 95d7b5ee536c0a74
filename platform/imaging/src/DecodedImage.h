#pragma once
// One decoded frame: the stored values of a greyscale frame (windowed again
// without decoding when the program keeps it) or the RGB pixels of a colour
// frame. Handed to the program as ZvDecodedImage and given back with
// P_DeleteImage.

#include "DicomObject.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

struct ZvDecodedImage {
    // Where the frame came from: the block's address and the library's
    // generation of its bytes, and the frame number.
    const void* SourceBlock = nullptr;
    uint64_t Generation = 0;
    int32_t Frame = 0;

    int32_t Width = 0;
    int32_t Height = 0;
    bool Colour = false;

    // Greyscale: stored values row by row from the top, their range, whether
    // the frame is MONOCHROME1, the stored bits and the file's rescale.
    std::vector<int32_t> Stored;
    int32_t MinStored = 0;
    int32_t MaxStored = 0;
    bool Monochrome1 = false;
    int32_t BitsStored = 0;
    bool Signed = false;
    double FileSlope = 1.0;
    double FileIntercept = 0.0;

    // Colour: red, green, blue per pixel, rows from the top.
    std::vector<uint8_t> Rgb;
};

// Decodes the single frame of `frame` (taking its dataset's pixel data);
// null with a negative status and the detail in `error` on failure.
std::unique_ptr<ZvDecodedImage> DecodeFrame(FramePixels& frame, int16_t& status, std::string& error);

// Registers the toolkit's JPEG, JPEG-LS and RLE decoders once per process.
void RegisterDecoders();

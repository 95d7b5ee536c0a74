#pragma once
// The sizes a JPEG 2000 codestream declares in its SIZ marker, read from the
// bytes alone. OpenJPEG sets up a record for every tile the codestream
// declares while it reads the main header, so a few hundred bytes that
// declare a huge image or tens of thousands of tiles cost hundreds of
// megabytes and seconds before the decoder could compare the image with the
// DICOM header. These sizes are checked first.

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

class DcmItem;

struct Jpeg2000Size {
    uint32_t Width = 0;          // Xsiz - XOsiz
    uint32_t Height = 0;         // Ysiz - YOsiz
    uint64_t TilesAcross = 0;
    uint64_t TilesDown = 0;
    uint16_t Components = 0;
};

enum class Jpeg2000SizeRead {
    Read,
    NoSizeMarker,   // no codestream start with its SIZ marker, or cut short
    BadTileGrid     // tile sizes of 0, or a tile grid that does not start at the image
};

// Reads the SIZ marker of a raw codestream or of a JP2 file's codestream box.
Jpeg2000SizeRead ReadJpeg2000Size(const uint8_t* data, size_t size, Jpeg2000Size& out);

// How many tiles an image of columns x rows may come in: as many as tiles of
// 64 x 64 pixels, with a partial one at each edge, would need. OpenJPEG's
// cost per declared tile stays below the image's own that way.
uint64_t MaxJpeg2000Tiles(uint32_t columns, uint32_t rows);

// The codestream checked against the image of the header (rows, columns,
// samples per pixel). Empty when it may go to the decoder; else the reason,
// for the tile's detail line, and `unsupported` tells a form the library does
// not decode from a broken or hostile codestream.
std::string Jpeg2000SizeRefusal(const uint8_t* data, size_t size, uint16_t rows, uint16_t columns, uint16_t samples,
                                bool& unsupported);

// The frame's codestream checked against its dataset's Rows, Columns and
// Samples per Pixel: ZV_OK, or ZV_ERR_DECODE / ZV_ERR_UNSUPPORTED with the
// reason in `error`.
int16_t RefuseJpeg2000Sizes(DcmItem& dataset, const std::vector<uint8_t>& codestream, std::string& error);

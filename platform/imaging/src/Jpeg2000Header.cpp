/*
 * Compares the size, tile grid and component count a JPEG 2000 codestream declares with the DICOM
 * header, without decoding anything. RefuseJpeg2000Sizes takes the header values from the dataset
 * and passes them to Jpeg2000SizeRefusal, which has ReadJpeg2000Size parse the bytes and words the
 * first mismatch as a German text. An empty text means that the codestream passed. The parser
 * works on the caller's bytes in place, so each read relies on a length check made before it.
 */
#include "Jpeg2000Header.h"

#include "ZirivavApi.h"

#include <dcmtk/config/osconfig.h>
#include <dcmtk/dcmdata/dcdeftag.h>
#include <dcmtk/dcmdata/dcitem.h>

#include <utility>

namespace {

constexpr uint16_t kStartOfCodestream = 0xFF4F;
constexpr uint16_t kSizeMarker = 0xFF51;
// Lsiz counts itself and the fixed fields (38 bytes), then 3 bytes per component.
constexpr size_t kSizeFixedBytes = 38;
constexpr size_t kSizeBytesPerComponent = 3;
constexpr uint32_t kCodestreamBox = 0x6A703263;   // "jp2c"
constexpr size_t kBoxHeaderBytes = 8;
constexpr size_t kLongBoxHeaderBytes = 16;
// The tile side below which a codestream's tiles cost OpenJPEG more than the
// pixels they hold.
constexpr uint64_t kSmallestTileSide = 64;
// DICOM images have 1, 3 or (retired) 4 samples per pixel.
constexpr uint16_t kMaxComponents = 4;

// These readers check no bounds: the caller must have made sure that the 2, 4 or 8 bytes are
// there.
uint16_t be16(const uint8_t* p) { return uint16_t(uint16_t(p[0]) << 8 | p[1]); }
uint32_t be32(const uint8_t* p) { return uint32_t(p[0]) << 24 | uint32_t(p[1]) << 16 | uint32_t(p[2]) << 8 | p[3]; }
uint64_t be64(const uint8_t* p) { return uint64_t(be32(p)) << 32 | be32(p + 4); }

// Rounds up: 65 by 64 gives 128 / 64 = 2. The divisor must not be 0.
uint64_t ceilDivide(uint64_t value, uint64_t divisor) { return (value + divisor - 1) / divisor; }

// The codestream inside a JP2 file: the contents of its first top-level
// "jp2c" box. False when there is none.
bool codestreamBox(const uint8_t*& data, size_t& size)
{
    size_t at = 0;
    // `at` never passes `size`, because a box is stepped over only after its length was checked
    // against the rest, so the subtraction cannot wrap.
    while (size - at >= kBoxHeaderBytes) {
        uint64_t length = be32(data + at);
        const uint32_t type = be32(data + at + 4);
        size_t header = kBoxHeaderBytes;
        if (length == 1) {
            if (size - at < kLongBoxHeaderBytes)
                return false;
            length = be64(data + at + 8);
            header = kLongBoxHeaderBytes;
        } else if (length == 0) {
            length = size - at;   // the last box runs to the end
        }
        // A length below its own header would make the content size wrap, and a 64-bit length of 0
        // would hold the loop on the same box. The test must precede the narrowing casts below.
        if (length < header || length > size - at)
            return false;
        if (type == kCodestreamBox) {
            data += at + header;
            size = static_cast<size_t>(length) - header;
            return true;
        }
        at += static_cast<size_t>(length);
    }
    return false;
}

std::string sizeText(uint64_t width, uint64_t height)
{
    return std::to_string(width) + " x " + std::to_string(height);
}

} // namespace

Jpeg2000SizeRead ReadJpeg2000Size(const uint8_t* data, size_t size, Jpeg2000Size& out)
{
    // Reset first, so that NoSizeMarker leaves zeros. After BadTileGrid the size and components
    // are set, but the tile counts are still 0.
    out = Jpeg2000Size();
    if (data == nullptr || size < 2)
        return Jpeg2000SizeRead::NoSizeMarker;
    if (be16(data) != kStartOfCodestream && !codestreamBox(data, size))
        return Jpeg2000SizeRead::NoSizeMarker;
    // SOC, then SIZ as the first marker segment of the main header.
    if (size < 4 + kSizeFixedBytes || be16(data) != kStartOfCodestream || be16(data + 2) != kSizeMarker)
        return Jpeg2000SizeRead::NoSizeMarker;
    const uint8_t* siz = data + 4;
    const size_t length = be16(siz);
    const uint16_t components = be16(siz + 36);
    // Lsiz must fit the component count exactly: 41 for one component, 47 for three.
    if (components == 0 || length != kSizeFixedBytes + kSizeBytesPerComponent * components || size - 4 < length)
        return Jpeg2000SizeRead::NoSizeMarker;
    // Held in 64 bits so that the sums of tile offset and tile size below cannot wrap.
    const uint64_t xsiz = be32(siz + 4), ysiz = be32(siz + 8);
    const uint64_t xosiz = be32(siz + 12), yosiz = be32(siz + 16);
    const uint64_t xtsiz = be32(siz + 20), ytsiz = be32(siz + 24);
    const uint64_t xtosiz = be32(siz + 28), ytosiz = be32(siz + 32);
    if (xosiz >= xsiz || yosiz >= ysiz)
        return Jpeg2000SizeRead::NoSizeMarker;
    out.Width = static_cast<uint32_t>(xsiz - xosiz);
    out.Height = static_cast<uint32_t>(ysiz - yosiz);
    out.Components = components;
    // The first tile holds the image's first pixel.
    if (xtsiz == 0 || ytsiz == 0 || xtosiz > xosiz || ytosiz > yosiz || xtosiz + xtsiz <= xosiz ||
        ytosiz + ytsiz <= yosiz)
        return Jpeg2000SizeRead::BadTileGrid;
    // Tiles are counted from the grid's origin, not the image's: Xsiz 1000, grid origin 0 and tile
    // width 256 give 4. The checks above rule out a zero divisor and a negative difference.
    out.TilesAcross = ceilDivide(xsiz - xtosiz, xtsiz);
    out.TilesDown = ceilDivide(ysiz - ytosiz, ytsiz);
    return Jpeg2000SizeRead::Read;
}

uint64_t MaxJpeg2000Tiles(uint32_t columns, uint32_t rows)
{
    // For 512 x 512 this is (8 + 1) * (8 + 1) = 81.
    return (ceilDivide(columns, kSmallestTileSide) + 1) * (ceilDivide(rows, kSmallestTileSide) + 1);
}

std::string Jpeg2000SizeRefusal(const uint8_t* data, size_t size, uint16_t rows, uint16_t columns, uint16_t samples,
                                bool& unsupported)
{
    unsupported = false;
    Jpeg2000Size declared;
    switch (ReadJpeg2000Size(data, size, declared)) {
    case Jpeg2000SizeRead::Read:
        break;
    case Jpeg2000SizeRead::NoSizeMarker:
        return "JPEG 2000: keine lesbaren Kopfdaten (SIZ)";
    case Jpeg2000SizeRead::BadTileGrid:
        return "JPEG 2000: ungültiges Kachelraster";
    }
    // Comes before the tile check, whose limit is computed from the header's size. Rows or Columns
    // of 0 end here, since a width and height that were read are at least 1.
    if (declared.Width != columns || declared.Height != rows)
        return "JPEG 2000: Bildgröße " + sizeText(declared.Width, declared.Height) + " im Codestrom, " +
               sizeText(columns, rows) + " im Bildkopf";
    const uint64_t tiles = declared.TilesAcross * declared.TilesDown;
    const uint64_t allowed = MaxJpeg2000Tiles(columns, rows);
    if (tiles > allowed)
        return "JPEG 2000: " + std::to_string(tiles) + " Kacheln für ein Bild von " + sizeText(columns, rows) +
               " (höchstens " + std::to_string(allowed) + ")";
    // Surplus components pass up to four: 4 for 3 samples are accepted, 1 for 3 is refused. No
    // other refusal sets `unsupported`.
    if (declared.Components < samples || declared.Components > kMaxComponents) {
        unsupported = true;
        return "JPEG 2000: " + std::to_string(declared.Components) + " Komponenten für " + std::to_string(samples) +
               " Abtastwerte je Pixel";
    }
    return std::string();
}

int16_t RefuseJpeg2000Sizes(DcmItem& dataset, const std::vector<uint8_t>& codestream, std::string& error)
{
    Uint16 rows = 0, columns = 0, samples = 1;
    dataset.findAndGetUint16(DCM_Rows, rows);
    dataset.findAndGetUint16(DCM_Columns, columns);
    dataset.findAndGetUint16(DCM_SamplesPerPixel, samples);
    bool unsupported = false;
    std::string refusal = Jpeg2000SizeRefusal(codestream.data(), codestream.size(), rows, columns, samples, unsupported);
    if (refusal.empty())
        return ZV_OK;
    error = std::move(refusal);
    return unsupported ? ZV_ERR_UNSUPPORTED : ZV_ERR_DECODE;
}

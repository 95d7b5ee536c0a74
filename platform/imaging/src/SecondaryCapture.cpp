// New DICOM objects from pictures: the secondary capture of a drawing
// surface with the patient and study of a source image, and the film page of
// a device-independent bitmap written to a file.

#include "DeviceContext.h"
#include "DicomValues.h"
#include "HdoRegistry.h"
#include "NewUid.h"
#include "PrivateFolder.h"
#include "ExportGuard.h"
#include "FileBytes.h"
#include "WriteFileSafely.h"
#include "ZirivavApi.h"

#include <dcmtk/dcmdata/dcdeftag.h>
#include <dcmtk/dcmdata/dcuid.h>

#include <QImage>

#include <unistd.h>

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace {

// The form that drawing surfaces and bitmaps are both brought into before an object is built. The
// rows carry no padding, so Pixels holds Width * Height * 3 bytes in colour and Width * Height in
// grey. Neither side may exceed 65535, because fillImageObject stores both in 16 bits.
struct Picture {
    int32_t Width = 0;
    int32_t Height = 0;
    bool Colour = false;
    std::vector<uint8_t> Pixels;   // rows from the top; RGB or grey
};

// The study and patient attributes a capture takes from its source.
const DcmTagKey kCopiedTags[] = {DCM_PatientName,      DCM_PatientID,        DCM_PatientBirthDate,
                                 DCM_PatientSex,       DCM_StudyInstanceUID, DCM_StudyDate,
                                 DCM_StudyTime,        DCM_StudyID,          DCM_AccessionNumber,
                                 DCM_ReferringPhysicianName, DCM_StudyDescription};

// Empty text counts as ASCII. The loop variable is unsigned because a plain char can be negative,
// and a byte such as 0xC3 would then pass the comparison.
bool isAscii(const std::string& text)
{
    for (unsigned char c : text) {
        if (c >= 0x80)
            return false;
    }
    return true;
}

// Captures go to series number 9999, where the next capture send looks up the
// highest instance number; a film page has no series number.
const char* const kCaptureSeriesNumber = "9999";

// Builds the dataset for captures and film pages alike. The source may be null: the copied
// attributes are then written empty and the object becomes a study of its own.
void fillImageObject(DcmDataset& ds, DcmDataset* source, int32_t instanceNumber, const char* seriesNumber,
                     const Picture& picture)
{
    bool utf8 = false;
    for (const DcmTagKey& key : kCopiedTags) {
        const std::string value = source != nullptr ? DatasetText(*source, key) : std::string();
        utf8 = utf8 || !isAscii(value);
        ds.putAndInsertString(key, value.c_str());
    }
    // One value outside ASCII declares the whole dataset UTF-8, so DatasetText has to return UTF-8
    // whatever character set the source was stored in.
    if (utf8)
        ds.putAndInsertString(DCM_SpecificCharacterSet, "ISO_IR 192");
    // The copy above leaves the study UID empty when there is no source, as for a film page, or
    // when the source has none. A new UID then keeps the object from lacking its study.
    OFString studyUid;
    if (ds.findAndGetOFString(DCM_StudyInstanceUID, studyUid).bad() || studyUid.empty())
        ds.putAndInsertString(DCM_StudyInstanceUID, NewUid().c_str());

    // Date and time come from one reading of the clock, so they cannot fall on different sides of
    // midnight.
    char date[16] = {}, time[16] = {};
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    std::strftime(date, sizeof(date), "%Y%m%d", &local);
    std::strftime(time, sizeof(time), "%H%M%S", &local);

    ds.putAndInsertString(DCM_SOPClassUID, UID_SecondaryCaptureImageStorage);
    ds.putAndInsertString(DCM_SOPInstanceUID, NewUid().c_str());
    // Each call starts a series of its own: two captures share the series number but not the
    // series UID.
    ds.putAndInsertString(DCM_SeriesInstanceUID, NewUid().c_str());
    ds.putAndInsertString(DCM_Modality, "OT");
    ds.putAndInsertString(DCM_ConversionType, "WSD");
    ds.putAndInsertString(DCM_SeriesNumber, seriesNumber);
    ds.putAndInsertString(DCM_InstanceNumber, std::to_string(instanceNumber).c_str());
    ds.putAndInsertString(DCM_ContentDate, date);
    ds.putAndInsertString(DCM_ContentTime, time);
    ds.putAndInsertString(DCM_PatientOrientation, "");
    ds.putAndInsertUint16(DCM_SamplesPerPixel, picture.Colour ? 3 : 1);
    ds.putAndInsertString(DCM_PhotometricInterpretation, picture.Colour ? "RGB" : "MONOCHROME2");
    // Value 0 means that the samples lie pixel by pixel (RGBRGB), the order in Pixels. The
    // attribute applies only with more than one sample per pixel, so grey pictures go without it.
    if (picture.Colour)
        ds.putAndInsertUint16(DCM_PlanarConfiguration, 0);
    ds.putAndInsertUint16(DCM_Rows, static_cast<Uint16>(picture.Height));
    ds.putAndInsertUint16(DCM_Columns, static_cast<Uint16>(picture.Width));
    ds.putAndInsertUint16(DCM_BitsAllocated, 8);
    ds.putAndInsertUint16(DCM_BitsStored, 8);
    ds.putAndInsertUint16(DCM_HighBit, 7);
    ds.putAndInsertUint16(DCM_PixelRepresentation, 0);
    ds.putAndInsertUint8Array(DCM_PixelData, picture.Pixels.data(), static_cast<unsigned long>(picture.Pixels.size()));
}

// The file object's bytes as a complete file (explicit little endian).
bool fileBytes(DcmFileFormat& file, std::vector<uint8_t>& out)
{
    return WriteDicomFileBytes(file, EXS_LittleEndianExplicit, out);
}

// A page for the print queue, which may pick it up at any moment: the name
// is taken exclusively (an existing file is never overwritten), and the
// page's bytes then replace the empty file in one step, so the queue never
// reads half a page.
bool writeNewFile(const char* path, const std::vector<uint8_t>& bytes)
{
    std::string error;
    if (!MakePrivateFile(path, std::string_view(), 0600, error))
        return false;
    const std::string_view content(reinterpret_cast<const char*>(bytes.data()), bytes.size());
    // If this write fails, the empty file made above is removed again, so that no page without
    // content stays behind and the name is free for another try.
    if (WriteFileSafely(path, content, 0600, error) == FileWriteEnd::Written)
        return true;
    ::unlink(path);
    return false;
}

// Built byte by byte, so the address needs no alignment and the host's byte order does not matter:
// 28 00 00 00 (hex) gives 40. The casts come before the shifts to keep the top byte out of a sign
// bit.
uint32_t le32(const uint8_t* p) { return uint32_t(p[0]) | (uint32_t(p[1]) << 8) | (uint32_t(p[2]) << 16) | (uint32_t(p[3]) << 24); }
uint16_t le16(const uint8_t* p) { return uint16_t(p[0] | (p[1] << 8)); }

// Reads a device-independent bitmap: header (with palette) and pixel bytes.
bool readDib(const uint8_t* header, size_t headerSize, const uint8_t* pixels, size_t pixelSize, Picture& picture)
{
    // The fixed fields read below reach up to byte 35, so the 40 bytes have to be there before the
    // first of them is read.
    if (header == nullptr || headerSize < 40 || pixels == nullptr)
        return false;
    const uint32_t infoSize = le32(header);
    const int32_t width = static_cast<int32_t>(le32(header + 4));
    const int32_t rawHeight = static_cast<int32_t>(le32(header + 8));
    const uint16_t bits = le16(header + 14);
    const uint32_t compression = le32(header + 16);
    uint32_t colours = le32(header + 32);
    // Only uncompressed bitmaps of 8 or 24 bits pass. INT32_MIN is ruled out ahead of std::abs,
    // since its positive counterpart does not fit an int32_t.
    if (infoSize < 40 || infoSize > headerSize || width <= 0 || rawHeight == 0 || rawHeight == INT32_MIN ||
        (bits != 8 && bits != 24) || compression != 0 || width > 65535 || std::abs(rawHeight) > 65535)
        return false;
    const bool bottomUp = rawHeight > 0;
    const int32_t height = std::abs(rawHeight);
    // A count of 0 stands for the full palette in this format. The palette must then lie wholly
    // within the header bytes: with a 40-byte header and 256 colours, 1064 bytes are needed.
    if (bits == 8 && (colours == 0 || colours > 256))
        colours = 256;
    if (bits == 8 && headerSize < infoSize + size_t(colours) * 4)
        return false;
    // Rows normally end on a multiple of four bytes, but rows without padding are accepted too.
    // For 5 pixels at 24 bits, tight is 15 and aligned is 16; the aligned form is taken whenever
    // the pixel bytes suffice for it.
    const size_t tight = size_t(width) * bits / 8;
    const size_t aligned = (size_t(width) * bits + 31) / 32 * 4;
    const size_t stride = pixelSize >= aligned * size_t(height) ? aligned : tight;
    if (pixelSize < stride * size_t(height))
        return false;

    picture.Width = width;
    picture.Height = height;
    picture.Colour = bits == 24;
    picture.Pixels.resize(size_t(width) * size_t(height) * (picture.Colour ? 3 : 1));
    const uint8_t* palette = header + infoSize;
    for (int32_t y = 0; y < height; ++y) {
        // A positive height means that the bottom row is stored first: with height 3, output row 0
        // is read from stored row 2.
        const uint8_t* row = pixels + size_t(bottomUp ? height - 1 - y : y) * stride;
        for (int32_t x = 0; x < width; ++x) {
            if (picture.Colour) {
                uint8_t* out = picture.Pixels.data() + (size_t(y) * size_t(width) + size_t(x)) * 3;
                out[0] = row[3 * x + 2];
                out[1] = row[3 * x + 1];
                out[2] = row[3 * x];
            } else {
                const uint8_t index = row[x];
                // An index beyond the palette takes the last entry, which keeps the read inside
                // the bytes checked above: with 16 colours, index 200 reads entry 15. A pure red
                // entry becomes 76, from 0.299 * 255.
                const uint8_t* entry = palette + 4 * size_t(std::min<uint32_t>(index, colours - 1));
                // Blue, green, red: a grey palette gives its level, another the luminance.
                const uint8_t grey = (entry[0] == entry[1] && entry[1] == entry[2])
                                         ? entry[0]
                                         : uint8_t(std::lround(0.114 * entry[0] + 0.587 * entry[1] + 0.299 * entry[2]));
                picture.Pixels[size_t(y) * size_t(width) + size_t(x)] = grey;
            }
        }
    }
    return true;
}

// The last step of both bitmap entries. ZV_ERR_FILE covers a name already taken as well as a
// failed write.
int16_t writePage(const Picture& picture, const char* path)
{
    DcmFileFormat file;
    fillImageObject(*file.getDataset(), nullptr, 1, "", picture);
    std::vector<uint8_t> bytes;
    if (!fileBytes(file, bytes))
        return ZV_ERR_MEMORY;
    return writeNewFile(path, bytes) ? ZV_OK : ZV_ERR_FILE;
}

} // namespace

extern "C" {

// Returns the finished file in two optional ways: a pointer into the library's own buffer, and a
// global block holding a copy, which is not freed here once handed over. After a failure only the
// size is set, to -1, so the caller must go by the status before using the other two.
int16_t P_MakeSecondaryCapture(HDC dc, HGLOBAL source, int32_t instanceNumber, const uint8_t** fileBytesOut,
                               int32_t* fileSize, HGLOBAL* fileHandle)
try {
    if (fileSize != nullptr)
        *fileSize = -1;
    if (dc == nullptr || dc->Image() == nullptr || dc->Image()->isNull())
        return ZV_ERR_ARGUMENT;
    const QImage rgb = dc->Image()->convertToFormat(QImage::Format_RGB888);
    if (rgb.isNull() || rgb.width() > 65535 || rgb.height() > 65535)
        return ZV_ERR_MEMORY;
    Picture picture;
    picture.Width = rgb.width();
    picture.Height = rgb.height();
    picture.Colour = true;
    picture.Pixels.resize(size_t(picture.Width) * size_t(picture.Height) * 3);
    // QImage pads its scan lines to four bytes and Picture does not, so the rows are copied one at
    // a time: at width 5, 15 of 16 bytes.
    for (int32_t y = 0; y < picture.Height; ++y)
        std::memcpy(picture.Pixels.data() + size_t(y) * size_t(picture.Width) * 3, rgb.constScanLine(y),
                    size_t(picture.Width) * 3);

    DcmFileFormat file;
    DcmDataset* sourceDataset = nullptr;
    // Declared at function level because sourceDataset points into the object it opens and is
    // still read further down. A source that is no object handle, or cannot be opened, does not
    // stop the capture; the patient attributes just stay empty.
    std::optional<ObjectAccess> access;
    if (IsObjectHandle(source)) {
        access.emplace(source);
        if (access->Ok())
            sourceDataset = &access->Dataset();
    }
    // The handle's lock first, then the library's, in the order a render
    // takes them.
    std::lock_guard<std::recursive_mutex> lock(LibraryMutex());
    fillImageObject(*file.getDataset(), sourceDataset, instanceNumber, kCaptureSeriesNumber, picture);

    // The last capture's bytes stay with the library until the next capture.
    static auto* lastCapture = new std::vector<uint8_t>();
    // The size is reported as an int32_t, so a larger file is refused rather than given a wrapped
    // size.
    if (!fileBytes(file, *lastCapture) || lastCapture->size() > size_t(INT32_MAX))
        return ZV_ERR_MEMORY;
    if (fileHandle != nullptr) {
        HGLOBAL block = GlobalAlloc(GMEM_MOVEABLE, lastCapture->size());
        void* data = block != nullptr ? GlobalLock(block) : nullptr;
        if (data == nullptr) {
            GlobalFree(block);
            return ZV_ERR_MEMORY;
        }
        std::memcpy(data, lastCapture->data(), lastCapture->size());
        GlobalUnlock(block);
        *fileHandle = block;
    }
    if (fileBytesOut != nullptr)
        *fileBytesOut = lastCapture->data();
    if (fileSize != nullptr)
        *fileSize = static_cast<int32_t>(lastCapture->size());
    return ZV_OK;
} catch (...) {
    return CurrentExceptionStatus();
}

// Header with palette and pixels arrive in separate blocks, so both sizes are known and readDib
// can work on them directly.
int16_t P_BuildDCMObjectFromBMPSmart(HGLOBAL header, HGLOBAL pixels, const char* path, const char* /*text*/)
try {
    if (path == nullptr || *path == '\0')
        return ZV_ERR_ARGUMENT;
    LockedBlock head(header);
    LockedBlock body(pixels);
    if (!head.Valid() || !body.Valid())
        return ZV_ERR_NO_OBJECT;
    Picture picture;
    if (!readDib(head.Data(), head.Size(), body.Data(), body.Size(), picture))
        return ZV_ERR_UNSUPPORTED;
    return writePage(picture, path);
} catch (...) {
    return CurrentExceptionStatus();
}

int16_t P_BuildDCMObjectFromBMP(HGLOBAL packed, const char* path, const char* /*text*/)
try {
    if (path == nullptr || *path == '\0')
        return ZV_ERR_ARGUMENT;
    LockedBlock block(packed);
    if (!block.Valid() || block.Size() < 40)
        return ZV_ERR_NO_OBJECT;
    // The pixel bytes fill the end of the block, after the header and palette.
    const uint8_t* data = block.Data();
    const int32_t width = static_cast<int32_t>(le32(data + 4));
    const int32_t height = std::abs(static_cast<int32_t>(le32(data + 8)));
    const uint16_t bits = le16(data + 14);
    if (width <= 0 || height <= 0 || (bits != 8 && bits != 24) || width > 65535 || height > 65535)
        return ZV_ERR_UNSUPPORTED;
    // An 8-bit bitmap is counted with a full palette of 256 four-byte entries, whatever number of
    // colours its header gives.
    const size_t minimumHeader = le32(data) + (bits == 8 ? 1024u : 0u);
    const size_t aligned = (size_t(width) * bits + 31) / 32 * 4 * size_t(height);
    const size_t tight = size_t(width) * bits / 8 * size_t(height);
    // Padded rows are tried first. For 5 x 2 pixels at 24 bits behind a 40-byte header, a block of
    // 72 bytes holds 32 pixel bytes; one of 70 bytes is too short for that and is read with 30.
    size_t pixelBytes = aligned;
    if (block.Size() < minimumHeader + aligned)
        pixelBytes = tight;
    if (block.Size() < minimumHeader + pixelBytes)
        return ZV_ERR_UNSUPPORTED;
    // Counting from the end puts any extra bytes after the palette on the header's side. readDib
    // gets exactly the pixel bytes chosen here and therefore arrives at the same row length.
    const size_t headerSize = block.Size() - pixelBytes;
    Picture picture;
    if (!readDib(data, headerSize, data + headerSize, pixelBytes, picture))
        return ZV_ERR_UNSUPPORTED;
    return writePage(picture, path);
} catch (...) {
    return CurrentExceptionStatus();
}

} // extern "C"

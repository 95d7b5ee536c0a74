#pragma once
// The entry points of the imaging library (libZirivavV.so / libZirivav0.so)
// as the program calls them. Statuses are 16-bit: below 0 a failure or an
// absent value. An object handle (HDO) is a movable block the caller owns
// that holds the raw bytes of a DICOM file or a prefix of them; null and -1
// are answered with a negative status.
//
// Inside the library (ZIRIVAV_BUILDING_LIBRARY) the entry points are the only
// symbols it exports; callers see plain declarations.

#include "GdiTypes.h"
#include "GlobalMemory.h"
#include "ImagingRecords.h"
#include "LeadBitmap.h"

#include <cstdint>
#include <string>

#if defined(ZIRIVAV_BUILDING_LIBRARY)
#define ZV_EXPORT __attribute__((visibility("default")))
#else
#define ZV_EXPORT
#endif

// Status values the library answers with.
enum : int16_t {
    ZV_OK = 0,
    ZV_ERR_ARGUMENT = -1,      // null record, bad path text, bad size
    ZV_ERR_NO_OBJECT = -2,     // null or -1 handle, or no file name
    ZV_ERR_NOT_DICOM = -3,     // the bytes are no readable DICOM object
    ZV_ERR_ABSENT = -4,        // the element (or item) is not there
    ZV_ERR_NO_PIXELS = -5,     // the object has no pixel data
    ZV_ERR_UNSUPPORTED = -6,   // pixel format or transfer syntax not handled
    ZV_ERR_DECODE = -7,        // compressed data that cannot be decoded
    ZV_ERR_FRAME = -8,         // frame number outside the object
    ZV_ERR_MEMORY = -9,        // memory or a movable block could not be had
    ZV_ERR_FILE = -10,         // a file could not be read or written
    ZV_ERR_INCOMPLETE = -11,   // the bytes end before the frame's pixel data do
    ZV_ERR_INTERNAL = -12,     // an unexpected failure inside the library
    ZV_ERR_DAMAGED = -13,      // the bytes stop making elements before the pixel data
};

extern "C" {

// ---- Object handles -----------------------------------------------------------

// Fills the header record; negative when the object cannot be read (the record
// is then left as it was). ZV_ERR_UNSUPPORTED when Bits Stored times Samples
// per Pixel does not fit 32 bits: the rest of the record is filled, BitDepth
// is 0.
ZV_EXPORT int16_t P_GetDOHeaderInfoEx(HGLOBAL hdo, tagData* header, int32_t reserved);
// The element's value as UTF-8 text (values joined by "\"), cut to fit
// maxLength bytes with the terminator. Returns the length written, 0 for an
// empty value; negative with the buffer untouched when the element is absent.
ZV_EXPORT int16_t P_GetDOString(HGLOBAL hdo, uint16_t group, uint16_t element, char* buffer, int32_t maxLength);
// As P_GetDOString for an element inside sequences: "gggg,eeee,i/.../gggg,eeee,-1".
ZV_EXPORT int16_t P_GetDOStringSq(HGLOBAL hdo, const char* path, char* buffer, int32_t maxLength);
// The first value as an integer; 1 when found, negative (output unchanged) when not.
// Number of Frames (0028,0008) is answered as far as the pixel data holds
// the frames (at least 1), never more than the element declares.
ZV_EXPORT int16_t P_GetDOInt(HGLOBAL hdo, uint16_t group, uint16_t element, int32_t* value);
ZV_EXPORT int16_t P_GetDOIntSq(HGLOBAL hdo, const char* path, int32_t* value);
ZV_EXPORT int16_t P_GetDOFloat(HGLOBAL hdo, uint16_t group, uint16_t element, double* value);
ZV_EXPORT int16_t P_GetDOFloatSq(HGLOBAL hdo, const char* path, double* value);
// The number of items of a sequence element; 1 when found.
ZV_EXPORT int16_t P_GetDOSeq(HGLOBAL hdo, uint16_t group, uint16_t element, int32_t* itemCount);
// The address of the element's value bytes (little-endian), kept by the
// library until P_FreeOffisDataset; -4 when the element is absent or empty.
ZV_EXPORT intptr_t P_GetDoBinary(HGLOBAL hdo, uint16_t group, uint16_t element);
// The number of bytes at the address P_GetDoBinary gives for the same
// element; negative when it is absent. Readers of Overlay Data bound their
// bit index by it.
ZV_EXPORT int32_t P_GetDoBinaryLength(HGLOBAL hdo, uint16_t group, uint16_t element);
// The offset of the first byte of the Pixel Data value in the object's bytes;
// `length` (may be null) receives the value's length in the bytes (native:
// the bytes present; encapsulated: up to and with the sequence delimiter or
// the end of the block). Negative when the object has no pixel data.
ZV_EXPORT int32_t P_GetDOOffsetEx(HGLOBAL hdo, int32_t* length);
// What the object holds to be shown: 1 Pixel Data; 2 only Float or Double
// Float Pixel Data, of which no picture is made; 0 no pixel data at all in
// bytes whose elements all read to their end (a selection of key images, a
// report); ZV_ERR_DAMAGED when the elements stop before their end without
// pixel data found (a damaged file, or bytes that are only the file's
// first part).
ZV_EXPORT int16_t P_GetDOPixelKind(HGLOBAL hdo);
// Rewrites the block as an uncompressed Implicit VR Little Endian file
// (decompressing the pixel data); a little-endian uncompressed object is left
// as it is. The handle stays the same. Negative, bytes unchanged, on failure.
ZV_EXPORT int16_t P_GetDOImVrLittleEndian(HGLOBAL hdo);
// Fills the four labels (top, bottom, left, right: 8 bytes each at bytes 0,
// 8, 16, 24 of `labels`) from Patient Orientation, else from Image
// Orientation (Patient); `text` (255 bytes, may be null) gets them joined by "\".
ZV_EXPORT int16_t P_GetPatOrientation(HGLOBAL hdo, char* labels, char* text);
// 1 for a localizer image (Image Type with LOCALIZER), 0 otherwise.
ZV_EXPORT int16_t P_IsScout(HGLOBAL hdo);
// The modality value of one pixel of a frame (the file's rescale).
ZV_EXPORT int16_t P_Density(HGLOBAL hdo, int32_t frame, int32_t column, int32_t row, double* value);
// Drops everything the library keeps for the handle (its parse, the values
// handed out, its decoded frames); a frame's own block is given the same way
// before it is freed. Null, -1 and a handle it never saw are ignored; a
// second call does nothing.
ZV_EXPORT int16_t P_FreeOffisDataset(HGLOBAL hdo);
// A new file object (header without pixel data) of the handle; give it back
// with P_DeleteFileFormat. Null when the object cannot be read.
ZV_EXPORT DcmFileFormat* P_OffisDatasetFromHDO(HGLOBAL hdo);
// Appends (length, offset) pairs of the encapsulated pixel data, counted in
// the file: first the Basic Offset Table item's value, then one pair per
// frame. A frame of one fragment is that item's value (after its 8-byte item
// header); a frame of several fragments is the run of its items from the
// first one's item header to the end of the last one's value. When the
// fragments cannot be assigned to frames, one pair per item's value instead.
// The bytes come from the handle when it is a block, else from the named
// file. Returns the number of pairs (0 for native pixel data), negative when
// unreadable.
ZV_EXPORT int16_t P_GetFrameOffsets(HGLOBAL hdo, const char* fileName, TFrameTable* lengths, TFrameTable* offsets);

// ---- Windows --------------------------------------------------------------------

// Appends the image's windows to `list` (kind 0 for each window of the file,
// 1 for each VOI LUT, then 2, 3, 4 when addAutoLevels is set and the image
// is greyscale) and gives a new file object in *fileObject (when not null).
// Returns the number of entries appended.
ZV_EXPORT int16_t P_ReadWindowParameter(HGLOBAL hdo, TVoiLutParamList* list, DcmFileFormat** fileObject,
                                        int32_t frame, int32_t addAutoLevels, int32_t reserved);
ZV_EXPORT int16_t P_CreateVoiLutParam(VoiLutParam** entry);
ZV_EXPORT int16_t P_DeleteVoiLutParam(VoiLutParam* entry);
ZV_EXPORT int16_t P_DeleteFileFormat(DcmFileFormat* fileObject);
ZV_EXPORT int16_t P_DeleteImage(ZvDecodedImage* image);

// ---- Display bitmaps --------------------------------------------------------------

// Renders frame ctrl->Frame into the bitmap: greyscale as 8 bits with the
// values 0..250 (MONOCHROME1 inverted), colour as 24 bits. Window: the entry
// `voi` when given (its table for kind 1, else its centre and width, an
// automatic level computed and stored on first use), else the window of `cw`,
// else the automatic level `cw->AutoLevel` chooses; the window used is
// written back to cw. A frame above 0 comes from frameData->FrameHDO
// together with *laterFile (or the handle's own header). Without a handle the
// file `fileName` is read. `keptFile`/`keptImage` receive a file object and
// the decoded frame when keepFile/keepImage is set; a kept decoded frame that
// still matches the object is windowed again without decoding. Without
// keepImage the library keeps the decoded frame of a handle or frame block
// rendered a second time from the same bytes itself (bounded; dropped by
// P_FreeOffisDataset), so that a new window is applied without decoding. `density`,
// when given, receives the statistics of its rectangle. On failure a negative
// status, the first state line in *stateText and details in *stateTextMore.
ZV_EXPORT int16_t P_GenerateLeadBitmap(HGLOBAL hdo, pBITMAPHANDLE bitmap, tagCtrl* ctrl, tagCW* cw,
                                       tagFrameData* frameData, VoiLutParam* voi, const char* fileName,
                                       std::string* stateText, std::string* stateTextMore,
                                       DcmFileFormat** laterFile, DcmFileFormat** keptFile,
                                       ZvDecodedImage** keptImage, int32_t keepFile, int32_t keepImage,
                                       DensityRequest* density);
// Frame ctrl->Frame (null ctrl: 0) with the window of cw.
ZV_EXPORT int16_t PV_DO2LEAD(HGLOBAL hdo, pBITMAPHANDLE bitmap, tagCtrl* ctrl, tagCW* cw);
ZV_EXPORT int16_t P_ChangeCW(HGLOBAL hdo, pBITMAPHANDLE bitmap, tagCtrl* ctrl, tagCW* cw);
// Every 8-bit pixel value above `level` becomes `level`; 24-bit bitmaps stay.
ZV_EXPORT int16_t P_NormalizeColors(pBITMAPHANDLE bitmap, int32_t level);

// Reads the colour tables of the file (a relative name is looked for beside
// the library) and numbers them `number`, `number` + 1, ...; the count read.
ZV_EXPORT int16_t P_ReadLUT(int32_t number, const char* fileName);
// Selects table index + 1 for the palettes of 8-bit bitmaps rendered from now
// on; an index without a table selects the plain grey ramp (negative result).
ZV_EXPORT int16_t P_SetLUTIndex(int32_t index, int32_t reserved);

// ---- Drawing ------------------------------------------------------------------------

// Colours of the scan lines (kept; the program draws the lines itself).
ZV_EXPORT int16_t P_SetDefaultColors(COLORREF textColour, COLORREF lineColour, COLORREF otherLineColour);
// Writes into params->Source the end points of the line where the source
// plane cuts the target image, in the target's drawing coordinates (image
// pixels scaled by scaleX/scaleY, then mirrored, flipped and turned by
// `rotation`); four zeros when the planes are parallel or do not meet inside
// the image. With Source.UsePoint set, also the projection of the target's
// point into the source image. Returns 1 for a line, 0 for none. Nothing is
// drawn; the arguments between params and scaleX are not used.
ZV_EXPORT int16_t P_AddScanLines(HDC dc, ScanlineParams* params, int32_t reserved3, int32_t reserved4,
                                 int32_t targetHeaderValue, int32_t reserved6, int32_t sourceSeriesNumber,
                                 int32_t sourceHeaderValue, int32_t sourceInstanceNumber, int32_t labelHeight,
                                 int32_t reserved11, int32_t lineFactor, int32_t reserved13, float scaleX,
                                 float scaleY, const RotationState* rotation);
// Draws the library's scale: a vertical bar of a round length (1, 2 or 5
// times a power of ten in millimetres) of at most 40 % of `height`, centred
// at x = `right`, with ten ticks and its length written below it.
ZV_EXPORT int16_t InsertScale(HDC dc, int16_t right, int16_t height, int32_t reserved3, float pixelSpacing,
                              int16_t bitmapWidth, int16_t bitmapHeight, float scale, int32_t reserved9,
                              COLORREF colour, int32_t reserved11, int32_t penWidth, int32_t reserved13,
                              int32_t reserved14);

// ---- New objects ----------------------------------------------------------------------

// A secondary capture of the picture of `dc` (a surface on an image) with the
// patient and study of `source` (may be null) and the instance number. On
// success *fileBytes (valid until the next capture) and *fileSize describe the
// complete file, and *fileHandle (when the pointer is not null) is a new
// block the caller owns holding the same file. *fileSize is -1 on failure.
ZV_EXPORT int16_t P_MakeSecondaryCapture(HDC dc, HGLOBAL source, int32_t instanceNumber,
                                         const uint8_t** fileBytes, int32_t* fileSize, HGLOBAL* fileHandle);
// Writes a DICOM file of the 8- or 24-bit device-independent bitmap (header:
// BITMAPINFOHEADER with its palette) to `path`; the file must not exist.
ZV_EXPORT int16_t P_BuildDCMObjectFromBMPSmart(HGLOBAL header, HGLOBAL pixels, const char* path, const char* text);
// The same from one block: the header followed by the pixel bytes, which
// fill the end of the block.
ZV_EXPORT int16_t P_BuildDCMObjectFromBMP(HGLOBAL packed, const char* path, const char* text);

} // extern "C"

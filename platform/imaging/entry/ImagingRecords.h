#pragma once
// The records the program and the imaging library hand each other by
// address: the image store's control, window and header records, the window
// entries, a frame's record, the scan-line record and the density request.
// Both sides are built from this one header; field order and widths are not a
// file format, only the meanings are shared.

#include "GlobalMemory.h"

#include <cstdint>
#include <vector>

class DcmFileFormat;          // a parsed DICOM file object of the library (DCMTK)
struct ZvDecodedImage;        // a decoded frame the library hands out for re-windowing

// Control record of an image (one per image, shared by its frames).
struct tagCtrl {
    // 0: the object was read from disc; 1: shared from another image or the
    // cache, or the display step left an empty bitmap after a failure.
    uint8_t Source = 0;
    // Conversion mode bytes: 3, 2, 0 after image reading; the display step
    // clears the first two before rendering. The library does not read them.
    uint8_t ConvertMode[3] = {};
    int32_t BitDepth = 0;          // copy of the header record's bit depth
    int32_t BytesPerSample = 0;    // ceil(bit depth / 8), at least 1
    int32_t Width = 0;             // columns of the image (after every build)
    int32_t Height = 0;            // rows of the image
    int32_t PixelDataOffset = 0;   // offset of the Pixel Data value in the object's bytes
    // 208 after image reading, 64 before rendering. The library does not read it.
    int32_t ConvertOptions = 0;
    int32_t Frame = 0;             // the frame being built or re-rendered (0-based)
};

// Window record of an image.
struct tagCW {
    // 1 once image reading or the display step filled the record. While it is
    // 0 the library takes the rescale of the file instead of the two fields below.
    int32_t Valid = 0;
    // The window in modality units at the image's own precision (the values
    // of a PET or a dose image are fractions).
    double Centre = 0.0;           // window centre
    double Width = 0.0;            // window width; 0 or less: no window set here
    float RescaleSlope = 0.0f;     // 0 counts as 1
    float RescaleIntercept = 0.0f;
    // 1: without a window entry or a window here, the library chooses the
    // window from the histogram of the frame (1st to 99th percentile); 0: it
    // takes the range of the frame's values. The display step sets 1 for CR.
    int32_t AutoLevel = 0;
    // A table of 16-bit values the display step copies with the record; the
    // library neither reads nor writes it. The vector owns the copy.
    std::vector<uint16_t> Table;
    int16_t Shared = 0;            // 1 when the object was shared from another image
};

// Header record of an image, filled by P_GetDOHeaderInfoEx. Texts are UTF-8,
// zero-terminated, cut at a character boundary to fit.
struct tagData {
    char PatientName[325] = {};     // the whole person name, components joined by "^"
    char PatientID[65] = {};        // "UNKNOWN" when the file has none
    char FamilyName[65] = {};       // first component; "UNKNOWN" when the file has no name
    char GivenName[65] = {};        // second component
    char PatientSex[17] = {};
    char PatientBirthDate[17] = {}; // as stored (YYYYMMDD)
    char StudyInstanceUID[65] = {}; // the third identity text; "UNKNOWN" when absent
    char StudyDate[11] = {};        // DD.MM.YYYY, empty when the file has no valid date
    char Modality[17] = {};
    // Plane of the image from its orientation: 1 axial, 2 coronal, 3 sagittal,
    // 0 oblique or unknown. The program hands it on to the scan-line record.
    int16_t PlaneCode = 0;
    float InstanceNumber = 0.0f;
    int32_t DisplayWidth = 0;       // Columns; the program exchanges them for quarter turns
    int32_t DisplayHeight = 0;      // Rows
    int32_t BitDepth = 0;           // Bits Stored x Samples per Pixel
    int32_t SamplesPerPixel = 0;
    int32_t BitsAllocated = 0;
};

// One window of an image: made by the library (P_ReadWindowParameter,
// P_CreateVoiLutParam), given back with P_DeleteVoiLutParam.
struct VoiLutParam {
    // 0 a window centre and width of the file (or one the program made,
    // "Manuell"), 1 a VOI lookup table of the file, 2 "AutoLevel Used Pixel",
    // 3 "AutoLevel Max Pixel", 4 "AutoLevel Histogram"; 5 and 6 are the named
    // kinds of other makers, which this library never produces.
    uint8_t Kind = 0;
    double Centre = 0.0;           // modality units at the image's precision
    double Width = 0.0;            // 0 for an automatic level not rendered yet
    int32_t Number = 0;            // 1-based place among the file's entries of its kind
    char Name[65] = {};            // the file's explanation, "Manuell", or the level's name
    // Lookup tables (kind 1): the first input value mapped, the bits of the
    // output values and the table itself.
    int32_t LutFirstValue = 0;
    int32_t LutBits = 0;
    std::vector<uint16_t> LutData;
};

using TVoiLutParamList = std::vector<VoiLutParam*>;   // an image's windows, in order
using TFrameTable = std::vector<int32_t>;             // frame lengths or offsets

// The record of one frame as far as the library reads it: the frame's own
// block. A frame above 0 is rendered from it together with the file object
// of frame 0. The record owns the block and frees it with itself.
struct tagFrameData {
    HGLOBAL FrameHDO = nullptr;
    bool FrameWindowChanged = false;
    bool FrameRequested = false;

    tagFrameData() = default;
    ~tagFrameData() { GlobalFree(FrameHDO); }
    tagFrameData(const tagFrameData&) = delete;
    tagFrameData& operator=(const tagFrameData&) = delete;
};

// Mirroring and turning of the image a scan line is drawn on, as the tile
// shows it: flipped left to right, mirrored top to bottom, then turned by 0,
// 90 (clockwise) or -90 degrees.
struct RotationState {
    int16_t Mirrored = 0;
    int16_t Flipped = 0;
    int16_t Rotation = 0;
};

// One image's half of the scan-line record.
struct ScanlineBlock {
    int32_t RecordKind = 0;        // 1 (target)
    int32_t RecordVersion = 0;     // 2 (target)
    int16_t Dimensions = 0;        // 2 (target)
    int16_t Reserved10[3] = {};
    int32_t BitmapWidth = 0;       // target: size of its frame-0 display bitmap, 0 when not given
    int32_t BitmapHeight = 0;
    int32_t PlaneCount = 0;        // 1
    int32_t Reserved28 = 0;
    int32_t Reserved32 = 0;
    char Modality[8] = {};         // "MR"
    char StudyText[256] = {};      // "1"
    char ImageText[256] = {};      // "1" target, "2" source
    int32_t SeriesNumber = 0;
    int32_t Reserved560 = 0;
    int32_t IsSource = 0;          // 0 target, 1 source
    int16_t Reserved568 = 0;
    int16_t IsTarget = 0;          // 1 target, 0 source
    int32_t HeaderValue = 0;       // the header record's PlaneCode
    int16_t Direction = 0;         // 1 target, -1 source
    int16_t Reserved578 = 0;       // 1
    int32_t InstanceNumber = 0;
    float ImagePosition[3] = {};   // first pixel's centre, patient coordinates (mm)
    float ImageOrientation[6] = {};// row cosines, then column cosines
    float RowSpacing = 0.0f;       // distance between rows (mm)
    float ColumnSpacing = 0.0f;    // distance between columns (mm)
    int16_t Rows = 0;
    int16_t Columns = 0;
    // Source block, written by the library: the line where the source plane
    // cuts the target image, in the target's drawing coordinates; all 0 when
    // the planes do not cut within the image.
    int32_t X1 = 0;
    int32_t Y1 = 0;
    int32_t X2 = 0;
    int32_t Y2 = 0;
    uint8_t UseLine = 0;           // 1
    // Source block, written by the library when UsePoint is 1: the target's
    // point (PointColumn, PointRow) projected into the source image, in the
    // source's drawing coordinates (ZoomFactor, Rotation).
    int32_t ProjectedColumn = 0;
    int32_t ProjectedRow = 0;
    uint8_t UsePoint = 0;
    int32_t PointColumn = 0;       // target block: a pixel of the target image
    int32_t PointRow = 0;
    float ZoomFactor = 0.0f;       // source block: drawing pixels per image pixel
    RotationState Rotation;        // source block: how the source image is shown
};

// The parameter record of P_AddScanLines: block 1 the image the line is drawn
// on (the target), block 2 the image whose plane gives the line (the source).
struct ScanlineParams {
    ScanlineBlock Target;
    ScanlineBlock Source;
};

// The density request handed as the last argument of P_GenerateLeadBitmap:
// the library fills the four statistics of the modality values of the frame's
// pixels whose centres lie in the ellipse inscribed in the box (Left, Top,
// Width, Height), clipped to the frame, padding left out, and the number of
// pixels it counted: 0 when nothing was measured, whatever the statistics
// hold (every value, -2000 too, can be a real mean).
struct DensityRequest {
    int32_t Left = 0;
    int32_t Top = 0;
    int32_t Mode = 0;              // 1: statistics requested
    int32_t Width = 0;
    int32_t Height = 0;
    int32_t Reserved5 = 0;
    float Average = 0.0f;
    float Deviation = 0.0f;
    int32_t Minimum = 0;
    int32_t Maximum = 0;
    int32_t Counted = 0;
};

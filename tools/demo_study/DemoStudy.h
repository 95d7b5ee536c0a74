#pragma once
// The demo study: one patient, one CT study of four series (a topogram, two
// axial series over the same positions, one coronal series) of an analytic
// phantom, 121 files "IM0001" to "IM0121" in one flat folder. Every file
// carries a marker that says which series and instance it is, drawn so that
// it survives any window: renders and screen grabs decode it.

#include "CtSliceWriter.h"

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace ctstudy {

constexpr int32_t DemoImageSize = 512;
constexpr double DemoPixelSpacing = 0.78125;   // 400 mm across
constexpr double DemoSliceSpacing = 5;
constexpr int32_t DemoSlicesPerSeries = 40;
constexpr int32_t DemoSeriesCount = 4;
constexpr int32_t DemoFileCount = 1 + 3 * DemoSlicesPerSeries;
// z of the first axial slice; slice k (from 0) lies at DemoTopZ - 5 k.
constexpr double DemoTopZ = 10;
// y of the first coronal slice; slice k lies at DemoFrontY + 5 k.
constexpr double DemoFrontY = -80;
// The coronal plane of the topogram.
constexpr double DemoTopogramY = 0;

// The patient's name as the files hold it (ISO_IR 100) and as it reads in UTF-8.
inline constexpr const char* DemoPatientNameLatin1 = "PHANTOM^\xDC" "BUNG";
inline constexpr const char* DemoPatientNameUtf8 = "PHANTOM^\xC3\x9C" "BUNG";

// The file name of file n (1 to 121): "IM0001".
std::string DemoFileName(int32_t n);

// The series number (1 to 4) and instance number of file n (1 to 121).
int32_t DemoSeriesOfFile(int32_t n);
int32_t DemoInstanceOfFile(int32_t n);

// The description of file n, pixels, marker and all.
CtSlice DemoSlice(int32_t n);

// Writes the whole study into `folder` (made when missing; files of the same
// names are replaced). False with the reason in `error`.
bool WriteDemoStudy(const std::string& folder, std::string& error);

// The name of slice k of a long series: CT0001.dcm, CT0002.dcm, ...
std::string LongSeriesFileName(int32_t k);

// Writes one axial series of `slices` slices into `folder` (made when
// missing): the demo study's first axial slice 1 mm apart, each its own
// instance, under a series UID of its own ending in `uidSuffix`, named by
// LongSeriesFileName. False with the reason in `error`.
bool WriteLongAxialSeries(const std::string& folder, int32_t slices, const std::string& uidSuffix,
                          const std::string& description, std::string& error);

// The phantom's Hounsfield value at a point of the patient coordinate system
// (mm; x to the patient's left, y to the back, z to the head).
int32_t PhantomHounsfield(double x, double y, double z);

// --- The marker ----------------------------------------------------------------

// Rows 32 to 47, columns 144 to 367: 14 cells of 16 x 16 pixels, a start
// cell, the series number in 4 bits, the instance number in 8 bits (most
// significant first), a stop cell. A one is +3071 HU, a zero -1024 HU.
constexpr int32_t MarkerTop = 32;
constexpr int32_t MarkerLeft = 144;
constexpr int32_t MarkerCellSize = 16;
constexpr int32_t MarkerCellCount = 14;

struct StudyMarker
{
    int32_t Series = 0;
    int32_t Instance = 0;
    bool operator==(const StudyMarker&) const = default;
};

// Writes the marker of (series, instance) into stored pixels of the given width.
void DrawStudyMarker(std::vector<uint16_t>& pixels, int32_t columns, StudyMarker marker);

// Reads a marker through `isOne`, which tells whether the image point
// (column, row) is bright; pixel (c, r) covers [c, c + 1) x [r, r + 1). Empty
// when the start or the stop cell is not bright.
std::optional<StudyMarker> DecodeStudyMarker(const std::function<bool(double column, double row)>& isOne);

// The marker of stored pixels of the given width.
std::optional<StudyMarker> DecodeStudyMarker(const uint16_t* pixels, int32_t columns);

} // namespace ctstudy

#pragma once
// Writes single-frame CT images as DICOM files (Part 10, explicit VR little
// endian): the slices the tests load, the benchmarks read and the demo study
// consists of. Everything written comes from the description, never from a
// clock or a random source, so the same description always gives the same
// bytes.

#include <cstdint>
#include <string>
#include <vector>

namespace ctstudy {

// One CT image: identification, geometry, display and 16-bit pixels of which
// 12 bits are stored. An empty text is left out of the file.
struct CtSlice
{
    std::string CharacterSet;            // Specific Character Set
    std::string PatientName;             // in the character set's bytes
    std::string PatientId;
    std::string BirthDate;
    std::string Sex;
    std::string StudyUid;
    std::string StudyDate;
    std::string StudyTime;
    std::string StudyId;
    std::string AccessionNumber;
    std::string StudyDescription;
    std::string Manufacturer;
    std::string ModelName;
    std::string SeriesUid;
    std::string SeriesDescription;
    std::string FrameOfReferenceUid;
    std::string SopUid;
    std::string ImageType;
    std::string BodyPart;
    int32_t SeriesNumber = 0;
    int32_t InstanceNumber = 0;
    std::vector<double> Position;        // x, y, z of the first pixel's centre
    std::vector<double> Orientation;     // row then column direction cosines
    double PixelSpacing = 0;             // row and column spacing alike (0: none)
    double Thickness = 0;                // 0: none
    double SpacingBetweenSlices = 0;     // 0: none
    bool HasSliceLocation = false;
    double SliceLocation = 0;
    std::string WindowCentre;            // "40" or "40\300"
    std::string WindowWidth;
    int32_t Rows = 0;
    int32_t Columns = 0;
    std::vector<uint16_t> Pixels;        // rows x columns, stored values
};

// A decimal string of a number for a DS element: the shortest text that
// reads back as the same double, at most 16 characters.
std::string DecimalString(double value);

// Writes the slice to `path` (replacing a file there). False with the reason
// in `error` when the file cannot be written or the description is not
// whole (pixels not rows x columns).
bool WriteCtSliceFile(const std::string& path, const CtSlice& slice, std::string& error);

// --- The tests' slices ------------------------------------------------------

// The marker of test slice k: the value the top left 8 x 8 pixels carry.
inline uint16_t SliceMarker(int32_t k) { return static_cast<uint16_t>(1000 + 37 * k); }

// An axial test slice of rows x columns pixels (instance k, z = -5 k) with
// its marker block, two windows (centre 40 width 400, centre 300 width 1500)
// and the given series and study.
CtSlice TestCtSlice(int32_t k, int32_t rows, int32_t columns, const std::string& seriesUid,
                    const std::string& studyUid);

// Writes TestCtSlice(...) to `path`; the SOP instance UID goes to `sop`.
bool WriteCtSlice(const std::string& path, int32_t k, int32_t rows, int32_t columns, const std::string& seriesUid,
                  const std::string& studyUid, std::string& sop, std::string& error);

} // namespace ctstudy

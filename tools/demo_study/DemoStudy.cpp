/*
 * Generates a complete CT study of a mathematical phantom, the same on each run. A file number is
 * mapped to a series and an instance; DemoSlice turns these into header fields and a plane, and
 * PhantomHounsfield gives the tissue value at each point of it. The topogram sums those values
 * along y instead. A bar of bright and dark cells is then drawn into the image, from which
 * DecodeStudyMarker can tell which slice is being shown. WriteDemoStudy and WriteLongAxialSeries
 * save the results.
 */
#include "DemoStudy.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <system_error>

namespace ctstudy {

namespace {

// Every UID of the study hangs below one fixed number, so that every run
// writes the same bytes.
constexpr const char* UidRoot = "2.25.299792458314159265358979323846";

// These numbers serve as series number, as UID component and, less one, as index into the text
// table. DemoSeriesOfFile counts on from 2, so the last three must stay consecutive.
constexpr int32_t TopogramSeries = 1;
constexpr int32_t SoftTissueSeries = 2;
constexpr int32_t LungSeries = 3;
constexpr int32_t CoronalSeries = 4;

// The first pixel's centre of a row or column of the 400 mm field.
constexpr double FieldStart = -200 + DemoPixelSpacing / 2;
// The top row of the coronal images: the field centred on the axial slices.
constexpr double CoronalTopZ =
    (DemoTopZ + (DemoTopZ - DemoSliceSpacing * (DemoSlicesPerSeries - 1))) / 2 + 200 - DemoPixelSpacing / 2;

constexpr int32_t AirHu = -1000;
// The two marker values are the ends of the 12-bit range: 3071 is stored as 4095 and -1024 as 0.
constexpr int32_t MarkerOneHu = 3071;
constexpr int32_t MarkerZeroHu = -1024;

// The inverse of the writer's rescale intercept: -1000 becomes 24 and 40 becomes 1064. Without the
// clamp, values outside -1024 to 3071 would leave the 12 stored bits or wrap around in the cast.
uint16_t storedValue(int32_t hounsfield)
{
    return static_cast<uint16_t>(std::clamp(hounsfield + 1024, 0, 4095));
}

double square(double v) { return v * v; }

bool insideEllipse(double x, double y, double cx, double cy, double a, double b)
{
    return square((x - cx) / a) + square((y - cy) / b) <= 1;
}

bool insideEllipsoid(double x, double y, double z, double cx, double cy, double cz, double a, double b, double c)
{
    return square((x - cx) / a) + square((y - cy) / b) + square((z - cz) / c) <= 1;
}

// The phantom sampled on a plane: the point of pixel (c, r) is origin +
// c * row + r * column (directions already scaled by the pixel spacing).
void samplePlane(std::vector<uint16_t>& pixels, const double origin[3], const double row[3], const double column[3])
{
    pixels.resize(static_cast<size_t>(DemoImageSize) * DemoImageSize);
    for (int32_t r = 0; r < DemoImageSize; ++r)
        for (int32_t c = 0; c < DemoImageSize; ++c) {
            const double x = origin[0] + c * row[0] + r * column[0];
            const double y = origin[1] + c * row[1] + r * column[1];
            const double z = origin[2] + c * row[2] + r * column[2];
            pixels[static_cast<size_t>(r) * DemoImageSize + c] = storedValue(PhantomHounsfield(x, y, z));
        }
}

// The topogram: the attenuation summed through the patient from front to
// back (in mm of water), as a projection radiograph shows it.
void projectTopogram(std::vector<uint16_t>& pixels)
{
    // Samples every 2 mm at the middle of each step, from y = -199 to 199, which makes 200 samples
    // per pixel.
    constexpr double Step = 2;
    pixels.resize(static_cast<size_t>(DemoImageSize) * DemoImageSize);
    for (int32_t r = 0; r < DemoImageSize; ++r)
        for (int32_t c = 0; c < DemoImageSize; ++c) {
            const double x = FieldStart + c * DemoPixelSpacing;
            const double z = CoronalTopZ - r * DemoPixelSpacing;
            // Each sample adds its density relative to water times 2 mm. 240 mm of soft tissue at
            // 40 HU count as 249.6 mm of water, which times 10 and less 1000 gives 1496.
            double water = 0;
            for (double y = -200 + Step / 2; y < 200; y += Step)
                water += std::max(0, PhantomHounsfield(x, y, z) - AirHu) * (Step / 1000.0);
            // Air stays at -1000; 400 mm of water reaches the top of the scale.
            pixels[static_cast<size_t>(r) * DemoImageSize + c] =
                storedValue(AirHu + static_cast<int32_t>(std::lround(water * 10)));
        }
}

struct SeriesText
{
    const char* Description;
    const char* ImageType;
    const char* WindowCentre;
    const char* WindowWidth;
};

const SeriesText& seriesText(int32_t series)
{
    // In the order of the series numbers: series 3 takes the third entry. The clamp keeps a number
    // outside the range from reading past the table.
    static const SeriesText texts[DemoSeriesCount] = {
        {"Topogramm", "ORIGINAL\\PRIMARY\\LOCALIZER", "1000", "4000"},
        {"Thorax Weichteil 5 mm", "ORIGINAL\\PRIMARY\\AXIAL", "40", "400"},
        {"Thorax Lunge 5 mm", "ORIGINAL\\PRIMARY\\AXIAL", "-600", "1500"},
        {"Koronal 5 mm", "DERIVED\\SECONDARY\\MPR", "40", "400"},
    };
    return texts[std::clamp(series, 1, DemoSeriesCount) - 1];
}

// Series hang below ".3", while the study uses ".1" and the frame of reference ".2", so the three
// kinds cannot collide. Instance 5 of series 2 ends in ".3.2.5".
std::string seriesUid(int32_t series)
{
    return std::string(UidRoot) + ".3." + std::to_string(series);
}

} // namespace

std::string DemoFileName(int32_t n)
{
    char name[16];
    std::snprintf(name, sizeof name, "IM%04d", static_cast<int>(n));
    return name;
}

// File 1 is the topogram and the rest are equal blocks: file 2 opens series 2, and file 2 +
// DemoSlicesPerSeries opens series 3.
int32_t DemoSeriesOfFile(int32_t n)
{
    return n <= 1 ? TopogramSeries : 2 + (n - 2) / DemoSlicesPerSeries;
}

// Counts from 1 again in each block, so file 2 and file 2 + DemoSlicesPerSeries are both instance
// 1.
int32_t DemoInstanceOfFile(int32_t n)
{
    return n <= 1 ? 1 : 1 + (n - 2) % DemoSlicesPerSeries;
}

// The tissue value at a point in millimetres. Shapes are tested from the outside in and a later
// one overwrites an earlier one, so the order of the tests decides what wins: the nodule replaces
// lung only because it comes last.
int32_t PhantomHounsfield(double x, double y, double z)
{
    // Body: an elliptic cylinder of soft tissue under a layer of fat, a
    // narrower neck above the shoulders.
    const bool neck = z > 70;
    const double outerA = neck ? 65 : 170, outerB = neck ? 60 : 120;
    if (!insideEllipse(x, y, 0, 0, outerA, outerB))
        return AirHu;
    // Half axes 12 mm shorter than the outline leave a rim of fat around the soft tissue.
    if (!insideEllipse(x, y, 0, 0, outerA - 12, outerB - 12))
        return -90;
    int32_t value = 40;
    // Lungs.
    if (insideEllipsoid(x, y, z, -80, -5, -70, 58, 78, 115) || insideEllipsoid(x, y, z, 80, -5, -70, 58, 78, 115))
        value = -850;
    // Spine: vertebral bodies (cortical shell, spongy bone) between discs
    // every 32 mm, the arch around the canal and the spinous process.
    const double level = z - 32 * std::floor(z / 32);
    const double fromBody = std::hypot(x, y - 62);
    // level is the height within a 32 mm segment, and floor keeps it from 0 to below 32 for
    // negative z too: z = -10 gives 22. The lowest 6 mm are disc; above them the outer 3 mm of the
    // 20 mm radius are dense bone.
    if (fromBody <= 20)
        value = level < 6 ? 80 : (fromBody > 17 ? 900 : 300);
    const double fromCanal = std::hypot(x, y - 88);
    // Tested before the arch, so the canal stays open through the bone and also cuts the slight
    // overlap with the vertebral body. The arch covers only part of each segment, which leaves
    // gaps between neighbouring arches.
    if (fromCanal <= 8)
        value = 20;
    else if (level >= 8 && level < 26 && (fromCanal <= 13 || (std::fabs(x) <= 4 && y >= 88 && y <= 104)))
        value = 700;
    // The descending aorta with contrast.
    if (std::hypot(x - 18, y - 35) <= 13)
        value = 180;
    // A small nodule in the right lung, seen on three axial slices.
    if (square(x + 80) + square(y + 20) + square(z + 40) <= square(7))
        value = 30;
    return value;
}

// Cell 0 and the last cell are always bright and frame the code; cells 1 to 4 carry the series and
// 5 to 12 the instance, highest bit first. Series 2, instance 5 reads 1 0010 00000101 1. A series
// above 15 or an instance above 255 would lose its upper bits.
void DrawStudyMarker(std::vector<uint16_t>& pixels, int32_t columns, StudyMarker marker)
{
    bool bits[MarkerCellCount] = {};
    bits[0] = true;
    for (int32_t b = 0; b < 4; ++b)
        bits[1 + b] = ((marker.Series >> (3 - b)) & 1) != 0;
    for (int32_t b = 0; b < 8; ++b)
        bits[5 + b] = ((marker.Instance >> (7 - b)) & 1) != 0;
    bits[MarkerCellCount - 1] = true;
    // An image too narrow or too low for the whole bar is left as it is, never marked in part.
    if (columns < MarkerLeft + MarkerCellCount * MarkerCellSize
        || pixels.size() < static_cast<size_t>(MarkerTop + MarkerCellSize) * columns)
        return;
    for (int32_t cell = 0; cell < MarkerCellCount; ++cell) {
        const uint16_t value = storedValue(bits[cell] ? MarkerOneHu : MarkerZeroHu);
        for (int32_t r = MarkerTop; r < MarkerTop + MarkerCellSize; ++r)
            for (int32_t c = 0; c < MarkerCellSize; ++c)
                pixels[static_cast<size_t>(r) * columns + MarkerLeft + cell * MarkerCellSize + c] = value;
    }
}

// Asks isOne about the centre of each cell, in pixel coordinates of the image, so blurred cell
// edges hardly matter. The caller can thus read a scaled or windowed picture as well as raw
// pixels.
std::optional<StudyMarker> DecodeStudyMarker(const std::function<bool(double column, double row)>& isOne)
{
    const double row = MarkerTop + MarkerCellSize / 2.0;
    auto bit = [&](int32_t cell) { return isOne(MarkerLeft + cell * MarkerCellSize + MarkerCellSize / 2.0, row); };
    // Without both frame cells there is no marker, so a dark picture gives nothing instead of
    // series 0, instance 0.
    if (!bit(0) || !bit(MarkerCellCount - 1))
        return std::nullopt;
    StudyMarker marker;
    // Moves the bits read so far up by one before adding the next: 0, 0, 1, 0 becomes 2.
    for (int32_t b = 0; b < 4; ++b)
        marker.Series = marker.Series << 1 | (bit(1 + b) ? 1 : 0);
    for (int32_t b = 0; b < 8; ++b)
        marker.Instance = marker.Instance << 1 | (bit(5 + b) ? 1 : 0);
    return marker;
}

std::optional<StudyMarker> DecodeStudyMarker(const uint16_t* pixels, int32_t columns)
{
    // Only the width can be checked here. The caller must make sure that the pixels reach at least
    // through the bar's middle row.
    if (pixels == nullptr || columns < MarkerLeft + MarkerCellCount * MarkerCellSize)
        return std::nullopt;
    return DecodeStudyMarker([&](double column, double row) {
        const size_t index = static_cast<size_t>(row) * static_cast<size_t>(columns) + static_cast<size_t>(column);
        // Half of the 12-bit range, far from both 0 and 4095, the values that DrawStudyMarker
        // writes.
        return pixels[index] >= 2048;
    });
}

// Builds file n of the study, counted from 1: first the fields common to the whole study, then
// those of its series and instance, then position and pixels by series type, and the marker at the
// end.
CtSlice DemoSlice(int32_t n)
{
    const int32_t series = DemoSeriesOfFile(n);
    const int32_t instance = DemoInstanceOfFile(n);
    const SeriesText& text = seriesText(series);
    CtSlice slice;
    // Latin-1, the encoding of the patient name's bytes; the two have to change together.
    slice.CharacterSet = "ISO_IR 100";
    slice.PatientName = DemoPatientNameLatin1;
    slice.PatientId = "DEMO-0001";
    slice.BirthDate = "19700101";
    slice.Sex = "O";
    slice.StudyUid = std::string(UidRoot) + ".1";
    slice.StudyDate = "20240315";
    slice.StudyTime = "093000";
    slice.StudyId = "1";
    slice.AccessionNumber = "DEMO-ACC-0001";
    slice.StudyDescription = "CT Thorax Abdomen";
    slice.Manufacturer = "Devodir";
    slice.ModelName = "Phantom CT";
    slice.BodyPart = "CHEST";
    slice.FrameOfReferenceUid = std::string(UidRoot) + ".2";
    slice.SeriesUid = seriesUid(series);
    slice.SeriesDescription = text.Description;
    slice.SopUid = slice.SeriesUid + "." + std::to_string(instance);
    slice.ImageType = text.ImageType;
    slice.SeriesNumber = series;
    slice.InstanceNumber = instance;
    slice.PixelSpacing = DemoPixelSpacing;
    slice.WindowCentre = text.WindowCentre;
    slice.WindowWidth = text.WindowWidth;
    slice.Rows = DemoImageSize;
    slice.Columns = DemoImageSize;

    // Counted from 0, so instance 1 lies exactly at the series' first position.
    const int32_t k = instance - 1;
    if (series == TopogramSeries) {
        // Thickness, spacing and location stay unset for the projection, so the writer leaves
        // those elements out.
        slice.Position = {FieldStart, DemoTopogramY, CoronalTopZ};
        slice.Orientation = {1, 0, 0, 0, 0, -1};
        projectTopogram(slice.Pixels);
    } else if (series == CoronalSeries) {
        const double y = DemoFrontY + DemoSliceSpacing * k;
        slice.Position = {FieldStart, y, CoronalTopZ};
        // Rows run along +x and columns along -z, which puts the head at the top of the image.
        slice.Orientation = {1, 0, 0, 0, 0, -1};
        slice.Thickness = DemoSliceSpacing;
        slice.SpacingBetweenSlices = DemoSliceSpacing;
        slice.HasSliceLocation = true;
        slice.SliceLocation = y;
        const double origin[3] = {FieldStart, y, CoronalTopZ};
        const double row[3] = {DemoPixelSpacing, 0, 0};
        // The orientation's column direction times the pixel spacing. Both must agree, or the
        // header would place the pixels somewhere other than where the phantom was sampled.
        const double column[3] = {0, 0, -DemoPixelSpacing};
        samplePlane(slice.Pixels, origin, row, column);
    } else {
        // Instance 1 is the topmost slice, and each further one lies one spacing lower.
        const double z = DemoTopZ - DemoSliceSpacing * k;
        slice.Position = {FieldStart, FieldStart, z};
        slice.Orientation = {1, 0, 0, 0, 1, 0};
        slice.Thickness = DemoSliceSpacing;
        slice.SpacingBetweenSlices = DemoSliceSpacing;
        slice.HasSliceLocation = true;
        slice.SliceLocation = z;
        const double origin[3] = {FieldStart, FieldStart, z};
        const double row[3] = {DemoPixelSpacing, 0, 0};
        const double column[3] = {0, DemoPixelSpacing, 0};
        samplePlane(slice.Pixels, origin, row, column);
    }
    // Has to follow the sampling, which sets every pixel and would wipe the marker out.
    DrawStudyMarker(slice.Pixels, DemoImageSize, StudyMarker{series, instance});
    return slice;
}

bool WriteDemoStudy(const std::string& folder, std::string& error)
{
    // With an error_code the call reports failure without throwing, and a folder that is already
    // there is no error.
    std::error_code made;
    std::filesystem::create_directories(folder, made);
    if (made) {
        error = folder + ": " + made.message();
        return false;
    }
    // Stops at the first file that fails, with the writer's reason in error; the files written
    // before it stay in the folder.
    for (int32_t n = 1; n <= DemoFileCount; ++n)
        if (!WriteCtSliceFile((std::filesystem::path(folder) / DemoFileName(n)).string(), DemoSlice(n), error))
            return false;
    return true;
}

// Slice 12 becomes "CT0012.dcm". Sorting by name follows the slice order up to 9999, after which
// the names grow longer.
std::string LongSeriesFileName(int32_t k)
{
    char name[32];
    std::snprintf(name, sizeof name, "CT%04d.dcm", k);
    return name;
}

bool WriteLongAxialSeries(const std::string& folder, int32_t slices, const std::string& uidSuffix,
                          const std::string& description, std::string& error)
{
    std::error_code made;
    std::filesystem::create_directories(folder, made);
    if (made) {
        error = folder + ": " + made.message();
        return false;
    }
    // The phantom is sampled once and its pixels go into every file, so the marker in each image
    // still reads series 2, instance 1 whatever the header says. The study UID stays that of the
    // demo study.
    CtSlice slice = DemoSlice(2);
    // The suffix goes straight onto the demo series' UID, so it must bring its own dot to start a
    // new component.
    const std::string seriesUid = slice.SeriesUid + uidSuffix;
    slice.SeriesUid = seriesUid;
    slice.SeriesDescription = description;
    for (int32_t k = 1; k <= slices; ++k) {
        slice.InstanceNumber = k;
        slice.SopUid = seriesUid + "." + std::to_string(k);
        // One millimetre per slice downwards from DemoTopZ: k = 1 lies at DemoTopZ and k = 11 ten
        // millimetres below. Location, spacing and thickness are set to match, replacing the
        // values of the copied slice.
        slice.Position[2] = DemoTopZ - (k - 1);
        slice.SliceLocation = slice.Position[2];
        slice.SpacingBetweenSlices = 1;
        slice.Thickness = 1;
        if (!WriteCtSliceFile((std::filesystem::path(folder) / LongSeriesFileName(k)).string(), slice, error))
            return false;
    }
    return true;
}

} // namespace ctstudy

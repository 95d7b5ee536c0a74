/*
 * Turns a CtSlice description into a DICOM file through DCMTK and builds the synthetic slices used
 * by tests. WriteCtSliceFile checks the pixel count first, then fills a dataset field by field and
 * saves it; numbers pass through DecimalString to fit a DS value. TestCtSlice derives every value
 * from its arguments, and WriteCtSlice joins the two steps.
 */
#include "CtSliceWriter.h"

#include <dcmtk/config/osconfig.h>
#include <dcmtk/dcmdata/dcdeftag.h>
#include <dcmtk/dcmdata/dcfilefo.h>
#include <dcmtk/dcmdata/dcuid.h>

#include <charconv>
#include <cstdio>

namespace ctstudy {

namespace {

// Leaves the element out altogether for an empty text, instead of writing it with no value.
void putText(DcmDataset& data, const DcmTagKey& tag, const std::string& value)
{
    if (!value.empty())
        data.putAndInsertString(tag, value.c_str());
}

// DICOM separates the values of one element by a backslash, so {0, 0, -5} becomes "0\0\-5".
std::string joinDecimals(const std::vector<double>& values)
{
    std::string text;
    for (size_t i = 0; i < values.size(); ++i)
        text += (i == 0 ? "" : "\\") + DecimalString(values[i]);
    return text;
}

} // namespace

std::string DecimalString(double value)
{
    // Negative zero compares equal to 0 as well and ends here.
    if (value == 0)
        return "0";   // never "-0"
    char buffer[32];
    // Without a precision, to_chars gives the shortest text that reads back as the same double. It
    // adds no terminating zero, hence the string built from the pointer range.
    const std::to_chars_result shortest = std::to_chars(buffer, buffer + sizeof buffer, value);
    if (shortest.ec == std::errc() && shortest.ptr - buffer <= 16)
        return std::string(buffer, shortest.ptr);
    // Longer than a DS value may be: as many significant digits as fit.
    for (int digits = 15; digits > 0; --digits) {
        // One third needs 18 characters at its shortest, 17 with 15 digits and 16 with 14, so it
        // ends as "0.33333333333333". Such a value no longer reads back exactly.
        std::snprintf(buffer, sizeof buffer, "%.*g", digits, value);
        if (std::string(buffer).size() <= 16)
            return buffer;
    }
    return "0";
}

bool WriteCtSliceFile(const std::string& path, const CtSlice& slice, std::string& error)
{
    // Rows and Columns are 16-bit elements, so 65535 is the largest size the casts below can
    // carry. The product is formed in size_t because 65535 x 65535 would overflow an int32_t.
    if (slice.Rows <= 0 || slice.Columns <= 0 || slice.Rows > 65535 || slice.Columns > 65535
        || slice.Pixels.size() != static_cast<size_t>(slice.Rows) * static_cast<size_t>(slice.Columns)) {
        error = "the slice's pixels are not rows x columns";
        return false;
    }
    DcmFileFormat file;
    DcmDataset& d = *file.getDataset();
    putText(d, DCM_SpecificCharacterSet, slice.CharacterSet);
    putText(d, DCM_ImageType, slice.ImageType);
    d.putAndInsertString(DCM_SOPClassUID, UID_CTImageStorage);
    putText(d, DCM_SOPInstanceUID, slice.SopUid);
    putText(d, DCM_StudyDate, slice.StudyDate);
    // The series has no date or time of its own in the description and takes the study's.
    putText(d, DCM_SeriesDate, slice.StudyDate);
    putText(d, DCM_StudyTime, slice.StudyTime);
    putText(d, DCM_SeriesTime, slice.StudyTime);
    putText(d, DCM_AccessionNumber, slice.AccessionNumber);
    d.putAndInsertString(DCM_Modality, "CT");
    putText(d, DCM_Manufacturer, slice.Manufacturer);
    putText(d, DCM_StudyDescription, slice.StudyDescription);
    putText(d, DCM_SeriesDescription, slice.SeriesDescription);
    putText(d, DCM_ManufacturerModelName, slice.ModelName);
    putText(d, DCM_PatientName, slice.PatientName);
    putText(d, DCM_PatientID, slice.PatientId);
    putText(d, DCM_PatientBirthDate, slice.BirthDate);
    putText(d, DCM_PatientSex, slice.Sex);
    putText(d, DCM_BodyPartExamined, slice.BodyPart);
    if (slice.Thickness > 0)
        d.putAndInsertString(DCM_SliceThickness, DecimalString(slice.Thickness).c_str());
    if (slice.SpacingBetweenSlices > 0)
        d.putAndInsertString(DCM_SpacingBetweenSlices, DecimalString(slice.SpacingBetweenSlices).c_str());
    putText(d, DCM_StudyInstanceUID, slice.StudyUid);
    putText(d, DCM_SeriesInstanceUID, slice.SeriesUid);
    putText(d, DCM_StudyID, slice.StudyId);
    if (slice.SeriesNumber > 0)
        d.putAndInsertString(DCM_SeriesNumber, std::to_string(slice.SeriesNumber).c_str());
    d.putAndInsertString(DCM_InstanceNumber, std::to_string(slice.InstanceNumber).c_str());
    if (!slice.Position.empty())
        d.putAndInsertString(DCM_ImagePositionPatient, joinDecimals(slice.Position).c_str());
    if (!slice.Orientation.empty())
        d.putAndInsertString(DCM_ImageOrientationPatient, joinDecimals(slice.Orientation).c_str());
    putText(d, DCM_FrameOfReferenceUID, slice.FrameOfReferenceUid);
    // Needs a flag, unlike thickness or spacing, because 0 is a valid location.
    if (slice.HasSliceLocation)
        d.putAndInsertString(DCM_SliceLocation, DecimalString(slice.SliceLocation).c_str());
    d.putAndInsertUint16(DCM_SamplesPerPixel, 1);
    d.putAndInsertString(DCM_PhotometricInterpretation, "MONOCHROME2");
    d.putAndInsertUint16(DCM_Rows, static_cast<Uint16>(slice.Rows));
    d.putAndInsertUint16(DCM_Columns, static_cast<Uint16>(slice.Columns));
    if (slice.PixelSpacing > 0) {
        const std::string spacing = DecimalString(slice.PixelSpacing);
        // The element holds row spacing, then column spacing; 0.5 gives "0.5\0.5".
        d.putAndInsertString(DCM_PixelSpacing, (spacing + "\\" + spacing).c_str());
    }
    // Unsigned 12-bit values in 16-bit words, the lowest bit at 0 and the highest at 11, so stored
    // values run from 0 to 4095.
    d.putAndInsertUint16(DCM_BitsAllocated, 16);
    d.putAndInsertUint16(DCM_BitsStored, 12);
    d.putAndInsertUint16(DCM_HighBit, 11);
    d.putAndInsertUint16(DCM_PixelRepresentation, 0);
    putText(d, DCM_WindowCenter, slice.WindowCentre);
    putText(d, DCM_WindowWidth, slice.WindowWidth);
    // Hounsfield value = stored value - 1024: stored 0 means -1024, 1064 means 40 and 4095 means
    // 3071. Code that fills Pixels has to add the 1024 itself.
    d.putAndInsertString(DCM_RescaleIntercept, "-1024");
    d.putAndInsertString(DCM_RescaleSlope, "1");
    // The length counts 16-bit values, not bytes.
    d.putAndInsertUint16Array(DCM_PixelData, slice.Pixels.data(), static_cast<unsigned long>(slice.Pixels.size()));
    const OFCondition status = file.saveFile(path.c_str(), EXS_LittleEndianExplicit);
    if (status.bad()) {
        error = path + ": " + status.text();
        return false;
    }
    return true;
}

CtSlice TestCtSlice(int32_t k, int32_t rows, int32_t columns, const std::string& seriesUid,
                    const std::string& studyUid)
{
    CtSlice slice;
    slice.PatientName = "Serie^Test";
    slice.PatientId = "S-1";
    slice.StudyDate = "20240102";
    slice.StudyUid = studyUid;
    slice.SeriesUid = seriesUid;
    // The instance number as last component keeps the UIDs within a series distinct.
    slice.SopUid = seriesUid + "." + std::to_string(k);
    slice.SeriesNumber = 3;
    slice.InstanceNumber = k;
    // Steps of 5 mm match the thickness below, so neighbouring slices touch without a gap; k = 3
    // lies at z = -15.
    slice.Position = {0, 0, static_cast<double>(-5 * k)};
    slice.Orientation = {1, 0, 0, 0, 1, 0};
    slice.PixelSpacing = 0.5;
    slice.Thickness = 5;
    slice.WindowCentre = "40\\300";
    slice.WindowWidth = "400\\1500";
    slice.Rows = rows;
    slice.Columns = columns;
    // Returns before a negative size could be cast to size_t. The slice stays without pixels, and
    // WriteCtSliceFile refuses it.
    if (rows <= 0 || columns <= 0)
        return slice;
    slice.Pixels.resize(static_cast<size_t>(rows) * static_cast<size_t>(columns));
    // A diagonal ramp shifted by k, so neighbouring slices differ everywhere. It stays below 1024,
    // while the markers from k = 1 on start at 1037 and cannot be mistaken for it.
    for (int32_t r = 0; r < rows; ++r)
        for (int32_t c = 0; c < columns; ++c)
            slice.Pixels[static_cast<size_t>(r) * columns + c] = static_cast<uint16_t>((r + c + k) % 1024);
    // Comes after the ramp because it overwrites it. The marker for k = 3 is 1111; up to k = 83
    // (4071) it fits into 12 bits. Smaller images get as much of the block as they hold.
    for (int32_t r = 0; r < 8 && r < rows; ++r)
        for (int32_t c = 0; c < 8 && c < columns; ++c)
            slice.Pixels[static_cast<size_t>(r) * columns + c] = SliceMarker(k);
    return slice;
}

bool WriteCtSlice(const std::string& path, int32_t k, int32_t rows, int32_t columns, const std::string& seriesUid,
                  const std::string& studyUid, std::string& sop, std::string& error)
{
    const CtSlice slice = TestCtSlice(k, rows, columns, seriesUid, studyUid);
    // Set before writing, so the caller has the UID even when the file fails.
    sop = slice.SopUid;
    return WriteCtSliceFile(path, slice, error);
}

} // namespace ctstudy

/*
 * Builds CT files from a recipe: WriteVolume numbers the slices from 1 and hands each to
 * WriteVolumeSlice, which fills a dataset, encodes it and saves it. The recipe's callbacks run in
 * a fixed order within a slice: Slice may change size, frames, rescale and encoding, Voxel
 * supplies the samples, and Edit has the last word on the finished dataset. Dates, names and UIDs
 * are constants or derived from the recipe and the slice number, so callers can work out a slice's
 * position and UID without opening its file.
 */
#include "VolumeWriter.h"

#include "CtSliceWriter.h"

#include <dcmtk/dcmdata/dcdeftag.h>
#include <dcmtk/dcmdata/dcfilefo.h>
#include <dcmtk/dcmdata/dcrleerg.h>
#include <dcmtk/dcmdata/dcuid.h>

#include <cstdio>
#include <mutex>

namespace ctstudy {

namespace {

// A backslash separates the values of a multi-valued DICOM element, so {1, 0, 0, 0, 1, 0} becomes
// "1\0\0\0\1\0". An empty vector gives an empty string.
std::string joined(const std::vector<double>& values)
{
    std::string text;
    for (size_t i = 0; i < values.size(); ++i)
        text += (i == 0 ? "" : "\\") + DecimalString(values[i]);
    return text;
}

E_TransferSyntax syntaxOf(SliceEncoding encoding)
{
    switch (encoding) {
    case SliceEncoding::BigEndianExplicit:
        return EXS_BigEndianExplicit;
    case SliceEncoding::RleLossless:
        return EXS_RLELossless;
    case SliceEncoding::LittleEndianExplicit:
        break;
    }
    return EXS_LittleEndianExplicit;
}

} // namespace

// The step direction is the cross product of the row and column directions, used without
// normalising, so slices lie SliceSpacing apart only when these are perpendicular unit vectors.
// With the default orientation the normal is (0, 0, 1), and slice 3 at 2 mm lies at z = 0 + 2 x 2
// = 4.
std::vector<double> VolumeSlicePosition(const VolumeSpec& spec, int32_t k)
{
    const std::vector<double>& o = spec.Orientation;
    double normal[3] = {0, 0, 1};
    // An orientation without exactly six values steps along z, though WriteVolumeSlice still
    // writes it as given.
    if (o.size() == 6) {
        normal[0] = o[1] * o[5] - o[2] * o[4];
        normal[1] = o[2] * o[3] - o[0] * o[5];
        normal[2] = o[0] * o[4] - o[1] * o[3];
    }
    std::vector<double> position(3, 0.0);
    for (int axis = 0; axis < 3; ++axis) {
        // Coordinates missing from a short Origin count as 0.
        const double origin = axis < static_cast<int>(spec.Origin.size()) ? spec.Origin[static_cast<size_t>(axis)] : 0.0;
        position[static_cast<size_t>(axis)] = origin + (k - 1) * spec.SliceSpacing * normal[axis];
    }
    return position;
}

std::string VolumeSliceUid(const VolumeSpec& spec, int32_t k)
{
    return spec.SeriesUid + "." + std::to_string(k);
}

bool WriteVolumeSlice(const std::string& path, const VolumeSpec& spec, int32_t k, std::string& error)
{
    VolumeSlice slice;
    slice.Rows = spec.Rows;
    slice.Columns = spec.Columns;
    // The callback starts from the volume's own size and must run before the check below, which
    // then covers whatever it changed.
    if (spec.Slice)
        spec.Slice(k, slice);
    // Rows and Columns are unsigned 16-bit elements, so a larger value would be cut by the casts
    // below.
    if (slice.Rows <= 0 || slice.Columns <= 0 || slice.Rows > 65535 || slice.Columns > 65535 || slice.Frames < 1) {
        error = "slice " + std::to_string(k) + " has no size";
        return false;
    }
    DcmFileFormat file;
    DcmDataset& d = *file.getDataset();
    d.putAndInsertString(DCM_SpecificCharacterSet, "ISO_IR 100");
    d.putAndInsertString(DCM_ImageType, "ORIGINAL\\PRIMARY\\AXIAL");
    d.putAndInsertString(DCM_SOPClassUID, UID_CTImageStorage);
    d.putAndInsertString(DCM_SOPInstanceUID, VolumeSliceUid(spec, k).c_str());
    d.putAndInsertString(DCM_StudyDate, "20240102");
    d.putAndInsertString(DCM_StudyTime, "101500");
    if (!spec.Modality.empty())
        d.putAndInsertString(DCM_Modality, spec.Modality.c_str());
    d.putAndInsertString(DCM_Manufacturer, "Devodir Test");
    d.putAndInsertString(DCM_PatientName, "Volume^Test");
    d.putAndInsertString(DCM_PatientID, "V-1");
    d.putAndInsertString(DCM_SliceThickness, DecimalString(spec.SliceSpacing).c_str());
    d.putAndInsertString(DCM_StudyInstanceUID, spec.StudyUid.c_str());
    d.putAndInsertString(DCM_SeriesInstanceUID, spec.SeriesUid.c_str());
    d.putAndInsertString(DCM_SeriesNumber, std::to_string(spec.SeriesNumber).c_str());
    d.putAndInsertString(DCM_InstanceNumber, std::to_string(k).c_str());
    d.putAndInsertString(DCM_ImagePositionPatient, joined(VolumeSlicePosition(spec, k)).c_str());
    d.putAndInsertString(DCM_ImageOrientationPatient, joined(spec.Orientation).c_str());
    d.putAndInsertString(DCM_FrameOfReferenceUID, spec.FrameOfReferenceUid.c_str());
    d.putAndInsertUint16(DCM_SamplesPerPixel, 1);
    d.putAndInsertString(DCM_PhotometricInterpretation, "MONOCHROME2");
    if (slice.Frames > 1)
        d.putAndInsertString(DCM_NumberOfFrames, std::to_string(slice.Frames).c_str());
    d.putAndInsertUint16(DCM_Rows, static_cast<Uint16>(slice.Rows));
    d.putAndInsertUint16(DCM_Columns, static_cast<Uint16>(slice.Columns));
    if (spec.PixelSpacing > 0) {
        const std::string spacing = DecimalString(spec.PixelSpacing);
        d.putAndInsertString(DCM_PixelSpacing, (spacing + "\\" + spacing).c_str());
    }
    d.putAndInsertUint16(DCM_BitsAllocated, 16);
    d.putAndInsertUint16(DCM_BitsStored, 16);
    d.putAndInsertUint16(DCM_HighBit, 15);
    d.putAndInsertUint16(DCM_PixelRepresentation, spec.SignedSamples ? 1 : 0);
    d.putAndInsertString(DCM_WindowCenter, "40");
    d.putAndInsertString(DCM_WindowWidth, "400");
    d.putAndInsertString(DCM_RescaleIntercept,
                         (slice.InterceptText.empty() ? DecimalString(slice.Intercept) : slice.InterceptText).c_str());
    d.putAndInsertString(DCM_RescaleSlope,
                         (slice.SlopeText.empty() ? DecimalString(slice.Slope) : slice.SlopeText).c_str());
    const size_t frameSize = static_cast<size_t>(slice.Rows) * static_cast<size_t>(slice.Columns);
    // Frames lie back to back, each row by row, as Pixel Data expects. Without a Voxel function,
    // row 1, column 2 of slice 3 holds (1 + 2 + 3) mod 1024 = 6.
    std::vector<Uint16> pixels(frameSize * static_cast<size_t>(slice.Frames));
    for (int32_t f = 0; f < slice.Frames; ++f)
        for (int32_t r = 0; r < slice.Rows; ++r)
            for (int32_t c = 0; c < slice.Columns; ++c)
                pixels[static_cast<size_t>(f) * frameSize + static_cast<size_t>(r) * slice.Columns + c] =
                    spec.Voxel ? spec.Voxel(k, f, r, c) : static_cast<uint16_t>((r + c + k) % 1024);
    d.putAndInsertUint16Array(DCM_PixelData, pixels.data(), static_cast<unsigned long>(pixels.size()));
    // Runs after every element is in place, so it can replace or remove any of them, and before
    // the encoding, so RLE compresses the pixels it leaves behind.
    if (spec.Edit)
        spec.Edit(k, d);

    const E_TransferSyntax syntax = syntaxOf(slice.Encoding);
    // DCMTK compresses only with a registered encoder; call_once registers it once per process,
    // even when several threads write slices.
    if (slice.Encoding == SliceEncoding::RleLossless) {
        static std::once_flag registered;
        std::call_once(registered, [] { DcmRLEEncoderRegistration::registerCodecs(); });
        const OFCondition encoded = d.chooseRepresentation(syntax, nullptr);
        if (encoded.bad() || !d.canWriteXfer(syntax)) {
            error = path + ": RLE encoding failed: " + encoded.text();
            return false;
        }
    }
    const OFCondition status = file.saveFile(path.c_str(), syntax);
    if (status.bad()) {
        error = path + ": " + status.text();
        return false;
    }
    return true;
}

// On failure `paths` holds the slices written before the failing one, and those files stay on
// disk. The folder must exist already, since nothing here creates it. A Count of 0 succeeds with
// no paths.
bool WriteVolume(const std::string& folder, const VolumeSpec& spec, std::vector<std::string>& paths,
                 std::string& error)
{
    paths.clear();
    for (int32_t k = 1; k <= spec.Count; ++k) {
        char name[32];
        std::snprintf(name, sizeof name, "SL%04d.dcm", k);
        const std::string path = folder + "/" + name;
        if (!WriteVolumeSlice(path, spec, k, error))
            return false;
        paths.push_back(path);
    }
    return true;
}

} // namespace ctstudy

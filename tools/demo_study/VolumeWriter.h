#pragma once
// Writes a generated volume as a series of single-image DICOM files: the
// size, count and spacing of its slices, their direction, a rescale per
// slice, a function that gives every voxel, and per-slice changes (another
// size, several frames, another encoding, elements added, changed or left
// out). Slice k (from 1) lies at Origin + (k - 1) x SliceSpacing along the
// normal of the orientation. Nothing comes from a clock or a random source.

#include <dcmtk/config/osconfig.h>
#include <dcmtk/dcmdata/dcdatset.h>

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace ctstudy {

enum class SliceEncoding
{
    LittleEndianExplicit,
    BigEndianExplicit,
    RleLossless,
};

// What may differ from slice to slice.
struct VolumeSlice
{
    int32_t Rows = 0;
    int32_t Columns = 0;
    int32_t Frames = 1;
    double Slope = 1.0;
    double Intercept = -1024.0;
    std::string SlopeText;        // when not empty, written instead of Slope
    std::string InterceptText;
    SliceEncoding Encoding = SliceEncoding::LittleEndianExplicit;
};

struct VolumeSpec
{
    int32_t Count = 20;
    int32_t Rows = 48;
    int32_t Columns = 64;
    double PixelSpacing = 0.5;                       // row and column spacing alike; 0: none
    double SliceSpacing = 2.0;                       // mm between slices
    std::vector<double> Origin{0, 0, 0};             // position of slice 1
    std::vector<double> Orientation{1, 0, 0, 0, 1, 0};
    bool SignedSamples = false;                      // PixelRepresentation 1
    std::string Modality = "CT";                     // empty: left out
    std::string StudyUid = "2.25.1001";
    std::string SeriesUid = "2.25.1001.1";
    std::string FrameOfReferenceUid = "2.25.1001.9";
    int32_t SeriesNumber = 3;
    // Per-slice rescale, size, frames and encoding; empty: the defaults.
    std::function<void(int32_t k, VolumeSlice& slice)> Slice;
    // The stored value of a voxel; empty: (row + column + k) mod 1024.
    std::function<uint16_t(int32_t k, int32_t frame, int32_t row, int32_t column)> Voxel;
    // Last changes of a slice's dataset (elements added, changed, removed).
    std::function<void(int32_t k, DcmDataset& dataset)> Edit;
};

// The slice's position and SOP instance UID as the writer gives them.
std::vector<double> VolumeSlicePosition(const VolumeSpec& spec, int32_t k);
std::string VolumeSliceUid(const VolumeSpec& spec, int32_t k);

// Writes slice k to `path`. False with the reason in `error`.
bool WriteVolumeSlice(const std::string& path, const VolumeSpec& spec, int32_t k, std::string& error);

// Writes every slice into `folder` as "SL<k>.dcm" (k with four digits); the
// paths in slice order go to `paths`.
bool WriteVolume(const std::string& folder, const VolumeSpec& spec, std::vector<std::string>& paths,
                 std::string& error);

} // namespace ctstudy

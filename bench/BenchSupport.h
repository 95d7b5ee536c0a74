#pragma once
// What the benchmark programs share: the pixel module of a 12-bit CT image,
// a CT-like 512 x 512 phantom frame, a work folder and the imaging library
// built beside the programs.

#include <dcmtk/config/osconfig.h>
#include <dcmtk/dcmdata/dctk.h>

#include <stdlib.h>

#include <cmath>
#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

namespace benchsupport {

// Samples, photometric interpretation, size, bit depths and rescale of a
// 12-bit CT image of size x size pixels.
inline void PutCtPixelModule(DcmDataset& ds, uint16_t size)
{
    ds.putAndInsertUint16(DCM_SamplesPerPixel, 1);
    ds.putAndInsertString(DCM_PhotometricInterpretation, "MONOCHROME2");
    ds.putAndInsertUint16(DCM_Rows, size);
    ds.putAndInsertUint16(DCM_Columns, size);
    ds.putAndInsertUint16(DCM_BitsAllocated, 16);
    ds.putAndInsertUint16(DCM_BitsStored, 12);
    ds.putAndInsertUint16(DCM_HighBit, 11);
    ds.putAndInsertUint16(DCM_PixelRepresentation, 0);
    ds.putAndInsertString(DCM_RescaleIntercept, "-1024");
    ds.putAndInsertString(DCM_RescaleSlope, "1");
}

// A CT-like 512 x 512 frame: a body of soft tissue with bone and air in it.
inline void PutPhantomPixels(DcmDataset& ds)
{
    std::vector<Uint16> pixels(512 * 512);
    for (int y = 0; y < 512; ++y) {
        for (int x = 0; x < 512; ++x) {
            const double r = std::hypot(x - 256.0, y - 256.0);
            int value = r < 200 ? 1064 + int(20 * std::sin(x * 0.1) * std::cos(y * 0.07)) : 24;
            if (r < 40)
                value = 2200;
            pixels[size_t(y) * 512 + size_t(x)] = Uint16(value + ((x * 7 + y * 13) & 15));
        }
    }
    ds.putAndInsertUint16Array(DCM_PixelData, pixels.data(), static_cast<unsigned long>(pixels.size()));
}

// A folder of the program's own under /tmp, made once and removed with
// everything in it when the benchmark ends: a series of 300 slices is a
// quarter of a gigabyte, and every run would otherwise leave one behind.
class OwnedWorkFolder
{
public:
    explicit OwnedWorkFolder(const char* prefix)
    {
        std::string pattern = std::string("/tmp/") + prefix + "-XXXXXX";
        if (::mkdtemp(pattern.data()) != nullptr)
            path_ = pattern;
    }
    ~OwnedWorkFolder()
    {
        std::error_code ec;
        if (!path_.empty())
            std::filesystem::remove_all(path_, ec);
    }
    OwnedWorkFolder(const OwnedWorkFolder&) = delete;
    OwnedWorkFolder& operator=(const OwnedWorkFolder&) = delete;
    const std::filesystem::path& path() const { return path_; }

private:
    std::filesystem::path path_;
};

inline std::filesystem::path WorkFolder(const char* prefix)
{
    static const OwnedWorkFolder folder(prefix);
    return folder.path().empty() ? std::filesystem::path("/tmp") : folder.path();
}

// Where the imaging library lies: build/bin beside the bench folder.
inline std::string ImagingLibraryPath()
{
    std::error_code ec;
    const std::filesystem::path exe = std::filesystem::read_symlink("/proc/self/exe", ec);
    return (exe.parent_path().parent_path() / "bin" / "libZirivavV.so").string();
}

} // namespace benchsupport

#pragma once
// Shared helpers of the imaging tests: the real DICOM files of Debian's
// python3-pydicom, movable blocks holding file bytes, and small DICOM
// objects made with DCMTK for the cases no real file shows.

#include "ZirivavApi.h"
// imaging_tests is no devodir_tests target, so the shared helpers' folder is
// not on its include path.
#include "DevodirTestSupport.h"

#include <dcmtk/config/osconfig.h>
#include <dcmtk/dcmdata/dcfilefo.h>

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

namespace imaging_test {

inline const std::string kTestFiles = devodirtest::kPydicomTestFiles + "/";

// The names of the ".dcm" files in kTestFiles, sorted.
inline std::vector<std::string> dicomTestFiles()
{
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(kTestFiles)) {
        if (entry.is_regular_file() && entry.path().extension() == ".dcm")
            names.push_back(entry.path().filename().string());
    }
    std::sort(names.begin(), names.end());
    return names;
}

using devodirtest::TempFolder;

std::vector<uint8_t> ReadFileBytes(const std::string& path);

// A movable block the test owns, with the library told when it goes.
class Hdo {
public:
    Hdo() = default;
    explicit Hdo(const std::vector<uint8_t>& bytes);
    ~Hdo();
    Hdo(const Hdo&) = delete;
    Hdo& operator=(const Hdo&) = delete;

    static Hdo FromFile(const std::string& name);   // name inside kTestFiles, or a path
    Hdo(Hdo&& other) noexcept : handle_(other.handle_) { other.handle_ = nullptr; }

    HGLOBAL get() const { return handle_; }
    // Runs f(data, size) on the locked bytes.
    template <typename F>
    void Edit(F f)
    {
        auto* data = static_cast<uint8_t*>(GlobalLock(handle_));
        f(data, GlobalSize(handle_));
        GlobalUnlock(handle_);
    }
    std::vector<uint8_t> Bytes() const;

private:
    HGLOBAL handle_ = nullptr;
};

// The bytes of a DICOM file object as written by DCMTK (explicit little endian
// unless given).
std::vector<uint8_t> FileBytes(DcmFileFormat& file, E_TransferSyntax xfer = EXS_LittleEndianExplicit);

// A greyscale 16-bit image of the given size whose stored value at (x, y) is
// value(x, y); the caller adds what else it needs.
DcmFileFormat MakeGreyImage(uint16_t rows, uint16_t columns, int (*value)(int x, int y), bool signedValues = false);

// The 8-bit value of the displayed picture at (x, y), y counted from the top.
uint8_t GreyAt(const BITMAPHANDLE& bitmap, int x, int y);
// Blue, green, red of a 24-bit bitmap at (x, y), y from the top.
void ColourAt(const BITMAPHANDLE& bitmap, int x, int y, uint8_t& r, uint8_t& g, uint8_t& b);

// Renders frame `frame` of the handle with the window record; the status.
int16_t Render(HGLOBAL hdo, BITMAPHANDLE& bitmap, tagCW* cw, int32_t frame = 0, VoiLutParam* voi = nullptr,
               std::string* stateText = nullptr, std::string* stateTextMore = nullptr);

} // namespace imaging_test

namespace imaging_test {

// A GUI application object for tests that draw text (the offscreen platform).
void EnsureGuiApplication();

} // namespace imaging_test

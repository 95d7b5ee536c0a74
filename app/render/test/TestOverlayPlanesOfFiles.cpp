// The overlay burn-in of files as modalities write them, read through the
// imaging library the program loads: overlays in other groups than 6000,
// smaller than the image and placed by their Overlay Origin.

#include "RenderTestSupport.h"

#include "ConvertedDicom.h"
#include "GlobalMemory.h"
#include "OverlayPlaneBurnIn.h"
#include "SettingsGlobals.h"

#include <cstring>
#include <filesystem>
#include <string>
#include <utility>
#include <vector>

using namespace rendertest;

namespace {

// The imaging library built beside the test programs; null when missing.
void* ImagingModule()
{
    static void* module = [] {
        std::error_code ec;
        const std::filesystem::path exe = std::filesystem::read_symlink("/proc/self/exe", ec);
        return LoadRuntimeLibrary((exe.parent_path().parent_path() / "bin" / "libZirivavV.so").string());
    }();
    return module;
}

// A packed overlay plane of rows x columns with the given bits set (row,
// column), as the file carries it.
std::string PlaneBytes(int32_t rows, int32_t columns, const std::vector<std::pair<int32_t, int32_t>>& set)
{
    std::string bytes(static_cast<size_t>((rows * columns + 7) / 8), '\0');
    for (const auto& [r, c] : set) {
        const int32_t n = r * columns + c;
        bytes[static_cast<size_t>(n / 8)] = static_cast<char>(bytes[static_cast<size_t>(n / 8)] | (1 << (n % 8)));
    }
    return bytes;
}

// The elements of one overlay group for dcmodify.
std::vector<std::string> OverlayElements(const std::string& group, int32_t rows, int32_t columns,
                                         const std::string& origin)
{
    const auto tag = [&group](const char* element) { return "(" + group + "," + element + ")="; };
    return {tag("0010") + std::to_string(rows), tag("0011") + std::to_string(columns), tag("0040") + "G",
            tag("0050") + origin, tag("0100") + "1", tag("0102") + "0"};
}

class OverlayPlanesOfFiles : public StoreFixture
{
protected:
    OverlayPlanesOfFiles() : folder("devodir-overlay"), showOverlay(ShowBinaryOverlay), border(ShowBlackOverlayBorder)
    {
        ShowBinaryOverlay = true;
        ShowBlackOverlayBorder = false;
    }
    ~OverlayPlanesOfFiles() override
    {
        ShowBinaryOverlay = showOverlay;
        ShowBlackOverlayBorder = border;
        release();
    }
    void SetUp() override
    {
        ASSERT_NE(ImagingModule(), nullptr) << "libZirivavV.so not beside the program";
        ResolveImagingEntries(real, ImagingModule(), nullptr);
    }

    // The file as the program holds it: its bytes in a block of its own.
    void load(const std::string& path)
    {
        release();
        const std::string bytes = devodirtest::readFile(path);
        hdo = GlobalAlloc(GMEM_MOVEABLE, bytes.size());
        std::memcpy(GlobalLock(hdo), bytes.data(), bytes.size());
        GlobalUnlock(hdo);
    }

    void release()
    {
        if (hdo == nullptr)
            return;
        if (real.P_FreeOffisDataset != nullptr)
            real.P_FreeOffisDataset(hdo);
        GlobalFree(std::exchange(hdo, nullptr));
    }

    // The displayed pixels (x, y) of the bitmap the overlays marked.
    static std::vector<std::pair<int32_t, int32_t>> marked(const BITMAPHANDLE& bitmap)
    {
        std::vector<std::pair<int32_t, int32_t>> pixels;
        for (int32_t y = 0; y < bitmap.Height; ++y)
            for (int32_t x = 0; x < bitmap.Width; ++x)
                if (displayed(bitmap, x, y) == 255)
                    pixels.emplace_back(x, y);
        return pixels;
    }

    devodirtest::TempFolder folder;
    TImagingEntries real;
    HGLOBAL hdo = nullptr;
    OverlayBurnInCalls burnIn{[] { return false; }, [] { return COLORREF(15128749); }};
    bool showOverlay;
    bool border;
};

TEST_F(OverlayPlanesOfFiles, EveryGroupIsDrawnAtItsOriginInItsOwnSize)
{
    // pydicom's CT of 128 x 128 pixels with a full-size overlay in 6000 and
    // one of 40 x 40 at row 51, column 61 in 6002, and one of 100 x 100 at
    // 101\1 in 601E that reaches beyond the image's bottom.
    const std::string path = folder.path() + "/overlays.dcm";
    const std::string full = folder.path() + "/full.bin";
    const std::string small = folder.path() + "/small.bin";
    const std::string last = folder.path() + "/last.bin";
    devodirtest::writeFile(full, PlaneBytes(128, 128, {{3, 2}}));
    devodirtest::writeFile(small, PlaneBytes(40, 40, {{0, 0}, {39, 39}}));
    devodirtest::writeFile(last, PlaneBytes(100, 100, {{27, 5}, {28, 5}}));
    std::vector<std::string> values = OverlayElements("6000", 128, 128, "1\\1");
    for (const std::string& value : OverlayElements("6002", 40, 40, "51\\61"))
        values.push_back(value);
    for (const std::string& value : OverlayElements("601E", 100, 100, "101\\1"))
        values.push_back(value);
    ASSERT_TRUE(devodirtest::ModifiedCopy(devodirtest::pydicomFile("CT_small.dcm"), path, values,
                                          {"(6000,3000)=" + full, "(6002,3000)=" + small, "(601E,3000)=" + last}));
    load(path);

    BITMAPHANDLE bitmap;
    L_InitBitmap(&bitmap, sizeof(BITMAPHANDLE), 128, 128, 8);
    L_AllocateBitmap(&bitmap, 1);
    std::fill(bitmap.Data.begin(), bitmap.Data.end(), uint8_t{100});
    EXPECT_TRUE(AddOverlayData(real, burnIn, hdo, &bitmap, true));
    EXPECT_TRUE(marked(bitmap).empty());
    EXPECT_TRUE(AddOverlayData(real, burnIn, hdo, &bitmap, false));

    // Image row 127 is the last one: overlay row 27 of 601E, not 28.
    const std::vector<std::pair<int32_t, int32_t>> expected = {{2, 3}, {60, 50}, {99, 89}, {5, 127}};
    EXPECT_EQ(marked(bitmap), expected);
}

TEST_F(OverlayPlanesOfFiles, AnOverlayInAnotherGroupAloneIsFoundAndDrawn)
{
    const std::string path = folder.path() + "/6002.dcm";
    const std::string plane = folder.path() + "/plane.bin";
    devodirtest::writeFile(plane, PlaneBytes(64, 64, {{10, 20}}));
    ASSERT_TRUE(devodirtest::ModifiedCopy(devodirtest::pydicomFile("MR_small.dcm"), path,
                                          OverlayElements("6002", 64, 64, "1\\1"), {"(6002,3000)=" + plane}));
    load(path);

    BITMAPHANDLE bitmap;
    L_InitBitmap(&bitmap, sizeof(BITMAPHANDLE), 64, 64, 8);
    L_AllocateBitmap(&bitmap, 1);
    std::fill(bitmap.Data.begin(), bitmap.Data.end(), uint8_t{100});
    EXPECT_TRUE(AddOverlayData(real, burnIn, hdo, &bitmap, true));
    EXPECT_TRUE(AddOverlayData(real, burnIn, hdo, &bitmap, false));
    EXPECT_EQ(marked(bitmap), (std::vector<std::pair<int32_t, int32_t>>{{20, 10}}));

    // The file without any overlay: none found, nothing drawn.
    const std::string plain = folder.path() + "/plain.dcm";
    std::filesystem::copy_file(devodirtest::pydicomFile("MR_small.dcm"), plain);
    load(plain);
    std::fill(bitmap.Data.begin(), bitmap.Data.end(), uint8_t{100});
    EXPECT_FALSE(AddOverlayData(real, burnIn, hdo, &bitmap, true));
    EXPECT_TRUE(AddOverlayData(real, burnIn, hdo, &bitmap, false));
    EXPECT_TRUE(marked(bitmap).empty());
}

} // namespace

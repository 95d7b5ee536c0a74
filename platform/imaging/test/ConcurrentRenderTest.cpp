// Renders on several threads at once: different handles side by side, the
// same handle from two threads, a handle freed while another thread renders
// it, and bytes changed under a lock held across renders. Each thread's
// pictures must equal those made on one thread.

#include "DecodedFrameCache.h"
#include "ImagingTestSupport.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

using namespace imaging_test;

namespace {

tagCW fileRescaleWindow(int32_t centre, int32_t width)
{
    tagCW cw;
    cw.Valid = 0;
    cw.Centre = centre;
    cw.Width = width;
    return cw;
}

// The picture of the handle under the window, made on this thread.
std::vector<uint8_t> picture(HGLOBAL hdo, int32_t centre, int32_t width)
{
    BITMAPHANDLE bitmap;
    tagCW cw = fileRescaleWindow(centre, width);
    EXPECT_EQ(ZV_OK, Render(hdo, bitmap, &cw));
    return bitmap.Data;
}

// Colour JPEG frames of both colour models among them: each decode carries
// its own choice.
const char* const kFiles[] = {"CT_small.dcm", "MR_small.dcm", "MR_small_RLE.dcm", "MR_small_bigendian.dcm",
                              "JPEG-lossy.dcm", "MR_small_jpeg_ls_lossless.dcm", "SC_jpeg_no_color_transform.dcm",
                              "SC_rgb_jpeg_lossy_gdcm.dcm"};

} // namespace

TEST(ConcurrentRender, DifferentHandlesRenderAtTheSameTimeAsOnOneThread)
{
    constexpr int kThreads = 4;
    constexpr int kRounds = 20;
    std::vector<Hdo> handles;
    std::vector<std::vector<uint8_t>> expected;
    for (int t = 0; t < kThreads; ++t) {
        for (const char* name : kFiles) {
            handles.push_back(Hdo::FromFile(name));
            expected.push_back(picture(handles.back().get(), 100 + 10 * t, 500));
        }
    }
    std::atomic<int> mismatches{0};
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t) {
        threads.emplace_back([&, t] {
            for (int round = 0; round < kRounds; ++round) {
                for (size_t f = 0; f < std::size(kFiles); ++f) {
                    const size_t i = size_t(t) * std::size(kFiles) + f;
                    BITMAPHANDLE bitmap;
                    tagCW cw = fileRescaleWindow(100 + 10 * t, 500);
                    if (Render(handles[i].get(), bitmap, &cw) != ZV_OK || bitmap.Data != expected[i])
                        ++mismatches;
                    // Every few rounds the handle starts afresh, as a new series does.
                    if (round % 5 == 4)
                        P_FreeOffisDataset(handles[i].get());
                }
            }
        });
    }
    for (auto& thread : threads)
        thread.join();
    EXPECT_EQ(0, mismatches.load());
}

TEST(ConcurrentRender, TheSameHandleFromTwoThreadsAnswersEachItsOwnWindow)
{
    Hdo hdo = Hdo::FromFile("CT_small.dcm");
    const std::vector<uint8_t> narrow = picture(hdo.get(), 40, 400);
    const std::vector<uint8_t> wide = picture(hdo.get(), 500, 3000);
    ASSERT_NE(narrow, wide);
    std::atomic<int> mismatches{0};
    auto renderLoop = [&](int32_t centre, int32_t width, const std::vector<uint8_t>& want, bool keep) {
        ZvDecodedImage* kept = nullptr;
        for (int i = 0; i < 200; ++i) {
            BITMAPHANDLE bitmap;
            tagCW cw = fileRescaleWindow(centre, width);
            tagCtrl ctrl;
            const int16_t status = P_GenerateLeadBitmap(hdo.get(), &bitmap, &ctrl, &cw, nullptr, nullptr, "", nullptr,
                                                        nullptr, nullptr, nullptr, &kept, 0, keep ? 1 : 0, nullptr);
            if (status != ZV_OK || bitmap.Data != want)
                ++mismatches;
            char modality[17] = "";
            if (P_GetDOString(hdo.get(), 0x0008, 0x0060, modality, sizeof(modality)) < 0 ||
                std::string(modality) != "CT")
                ++mismatches;
        }
        P_DeleteImage(kept);
    };
    std::thread first(renderLoop, 40, 400, std::cref(narrow), false);
    std::thread second(renderLoop, 500, 3000, std::cref(wide), true);
    std::thread freeing([&] {
        for (int i = 0; i < 50; ++i) {
            P_FreeOffisDataset(hdo.get());
            std::this_thread::yield();
        }
    });
    first.join();
    second.join();
    freeing.join();
    EXPECT_EQ(0, mismatches.load());
}

// A caller that keeps the block locked while it changes the pixels: the
// library cannot trust the write stamp then and compares the bytes.
TEST(ConcurrentRender, PixelsChangedUnderAHeldLockAreSeen)
{
    Hdo hdo = Hdo::FromFile("CT_small.dcm");
    const std::vector<uint8_t> before = picture(hdo.get(), 40, 400);
    EXPECT_EQ(before, picture(hdo.get(), 40, 400));   // kept from here on
    auto* data = static_cast<uint8_t*>(GlobalLock(hdo.get()));
    const size_t size = GlobalSize(hdo.get());
    // The last pixels (the end of the file) become the highest value.
    for (size_t i = size - 512; i < size; ++i)
        data[i] = 0x7F;
    const std::vector<uint8_t> during = picture(hdo.get(), 40, 400);
    EXPECT_NE(before, during);
    for (size_t i = size - 512; i < size; ++i)
        data[i] = 0x00;
    const std::vector<uint8_t> later = picture(hdo.get(), 40, 400);
    EXPECT_NE(during, later);
    GlobalUnlock(hdo.get());
    EXPECT_EQ(later, picture(hdo.get(), 40, 400));
}

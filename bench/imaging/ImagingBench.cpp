// Speed of the imaging library's display path: decoding a 512 x 512 16-bit
// frame and windowing it into a display bitmap, uncompressed and compressed
// (the library's kept decoded frames switched off), windowing a frame the
// caller keeps again (a window drag), and windowing a frame the library
// keeps itself again (a window change without keep).

#include "BenchSupport.h"
#include "DecodedFrameCache.h"
#include "ZirivavApi.h"

#include <dcmtk/config/osconfig.h>
#include <dcmtk/dcmdata/dcdeftag.h>
#include <dcmtk/dcmdata/dcostrmb.h>
#include <dcmtk/dcmdata/dcrleerg.h>
#include <dcmtk/dcmdata/dctk.h>
#include <dcmtk/dcmjpls/djencode.h>
#include <dcmtk/dcmjpls/djrparam.h>
#include <dcmtk/oflog/oflog.h>

#include <benchmark/benchmark.h>

#include <cmath>
#include <cstring>
#include <stdexcept>
#include <vector>

namespace {

// A CT-like 512 x 512 frame: a body of soft tissue with bone and air in it.
DcmFileFormat makeFrame()
{
    DcmFileFormat file;
    DcmDataset& ds = *file.getDataset();
    ds.putAndInsertString(DCM_SOPClassUID, UID_CTImageStorage);
    ds.putAndInsertString(DCM_SOPInstanceUID, "2.25.100");
    ds.putAndInsertString(DCM_Modality, "CT");
    benchsupport::PutCtPixelModule(ds, 512);
    benchsupport::PutPhantomPixels(ds);
    return file;
}

std::vector<uint8_t> fileBytes(DcmFileFormat& file, E_TransferSyntax xfer)
{
    if (file.getDataset()->chooseRepresentation(xfer, nullptr).bad())
        throw std::runtime_error("cannot encode");
    std::vector<uint8_t> out;
    std::vector<uint8_t> buffer(1 << 16);
    DcmOutputBufferStream stream(buffer.data(), buffer.size());
    file.transferInit();
    OFCondition status = EC_StreamNotifyClient;
    while (status == EC_StreamNotifyClient) {
        status = file.write(stream, xfer, EET_ExplicitLength, nullptr);
        void* chunk = nullptr;
        offile_off_t length = 0;
        stream.flushBuffer(chunk, length);
        out.insert(out.end(), static_cast<uint8_t*>(chunk), static_cast<uint8_t*>(chunk) + length);
    }
    file.transferEnd();
    return out;
}

HGLOBAL objectBlock(E_TransferSyntax xfer)
{
    static bool registered = [] {
        OFLog::configure(OFLogger::FATAL_LOG_LEVEL);
        DcmRLEEncoderRegistration::registerCodecs();
        DJLSEncoderRegistration::registerCodecs();
        return true;
    }();
    (void)registered;
    DcmFileFormat file = makeFrame();
    const std::vector<uint8_t> bytes = fileBytes(file, xfer);
    HGLOBAL block = GlobalAlloc(GMEM_MOVEABLE, bytes.size());
    std::memcpy(GlobalLock(block), bytes.data(), bytes.size());
    GlobalUnlock(block);
    return block;
}

tagCW softTissue()
{
    tagCW cw;
    cw.Valid = 1;
    cw.Centre = 40;
    cw.Width = 400;
    cw.RescaleSlope = 1.0f;
    cw.RescaleIntercept = -1024.0f;
    return cw;
}

// Decoding and windowing from the object's bytes on every call.
void DecodeAndWindow(benchmark::State& state, E_TransferSyntax xfer)
{
    HGLOBAL block = objectBlock(xfer);
    tagCtrl ctrl;
    tagCW cw = softTissue();
    BITMAPHANDLE bitmap;
    // Every render decodes.
    DecodedFrameCache::Instance().SetBudget(0);
    for (auto _ : state) {
        const int16_t status = P_GenerateLeadBitmap(block, &bitmap, &ctrl, &cw, nullptr, nullptr, "", nullptr, nullptr,
                                                    nullptr, nullptr, nullptr, 0, 0, nullptr);
        if (status != ZV_OK)
            state.SkipWithError("render failed");
        benchmark::DoNotOptimize(bitmap.Data.data());
    }
    P_FreeOffisDataset(block);
    GlobalFree(block);
    DecodedFrameCache::Instance().SetBudget(DecodedFrameCache::kDefaultBudget);
}

// Windowing a kept decoded frame with a new window each time.
void Rewindow(benchmark::State& state)
{
    HGLOBAL block = objectBlock(EXS_LittleEndianExplicit);
    tagCtrl ctrl;
    tagCW cw = softTissue();
    BITMAPHANDLE bitmap;
    ZvDecodedImage* kept = nullptr;
    P_GenerateLeadBitmap(block, &bitmap, &ctrl, &cw, nullptr, nullptr, "", nullptr, nullptr, nullptr, nullptr, &kept,
                         0, 1, nullptr);
    int32_t step = 0;
    for (auto _ : state) {
        cw.Centre = 40 + (step++ % 200);
        const int16_t status = P_GenerateLeadBitmap(block, &bitmap, &ctrl, &cw, nullptr, nullptr, "", nullptr, nullptr,
                                                    nullptr, nullptr, &kept, 0, 1, nullptr);
        if (status != ZV_OK)
            state.SkipWithError("render failed");
        benchmark::DoNotOptimize(bitmap.Data.data());
    }
    P_DeleteImage(kept);
    P_FreeOffisDataset(block);
    GlobalFree(block);
}

// Windowing with a new window each time, nothing kept by the caller: the
// library keeps the decoded frame from the second render on.
void RewindowLibraryKept(benchmark::State& state)
{
    HGLOBAL block = objectBlock(EXS_LittleEndianExplicit);
    tagCtrl ctrl;
    tagCW cw = softTissue();
    BITMAPHANDLE bitmap;
    int32_t step = 0;
    for (auto _ : state) {
        cw.Centre = 40 + (step++ % 200);
        const int16_t status = P_GenerateLeadBitmap(block, &bitmap, &ctrl, &cw, nullptr, nullptr, "", nullptr, nullptr,
                                                    nullptr, nullptr, nullptr, 0, 0, nullptr);
        if (status != ZV_OK)
            state.SkipWithError("render failed");
        benchmark::DoNotOptimize(bitmap.Data.data());
    }
    P_FreeOffisDataset(block);
    GlobalFree(block);
}

} // namespace

BENCHMARK_CAPTURE(DecodeAndWindow, Uncompressed, EXS_LittleEndianExplicit)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(DecodeAndWindow, RLE, EXS_RLELossless)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(DecodeAndWindow, JpegLsLossless, EXS_JPEGLSLossless)->Unit(benchmark::kMillisecond);
BENCHMARK(Rewindow)->Unit(benchmark::kMillisecond);
BENCHMARK(RewindowLibraryKept)->Unit(benchmark::kMillisecond);

// Speed of the imaging library's display path: decoding a 512 x 512 16-bit
// frame and windowing it into a display bitmap, uncompressed and compressed
// (the library's kept decoded frames switched off), windowing a frame the
// caller keeps again (a window drag), and windowing a frame the library
// keeps itself again (a window change without keep).
//
// Side by side with DCMTK in the same run, over a generated series of 300
// such slices in files (page cache warm):
//   SeriesDecodeAndWindow        a fresh handle per slice: the file read into
//                                a movable block, rendered at 40/400, the
//                                handle freed (as a series load does)
//   DcmtkSeriesDecodeAndWindow   DCMTK's straightforward path: loadFile,
//                                DicomImage, setWindow, getOutputData(8)
//   DcmtkRewindow                a new window of a kept DicomImage, with the
//                                windows of Rewindow and RewindowLibraryKept
//                                (P_ChangeCW): whole units, real values, and
//                                real values at a wide bone window
// The threads:4 variants split the slices among four threads. Compare their
// items_per_second (slices per second of the whole run) with the one-thread
// figure: Google Benchmark divides the Time column of a threaded run by the
// iterations of all threads, so it shows a quarter of a series' time.

#include "BenchSupport.h"
#include "DecodedFrameCache.h"
#include "FileBytes.h"
#include "ZirivavApi.h"

#include <dcmtk/config/osconfig.h>
#include <dcmtk/dcmdata/dcdeftag.h>
#include <dcmtk/dcmdata/dcrleerg.h>
#include <dcmtk/dcmdata/dctk.h>
#include <dcmtk/dcmjpls/djencode.h>
#include <dcmtk/dcmjpls/djrparam.h>
#include <dcmtk/oflog/oflog.h>

#include <benchmark/benchmark.h>

#include <dcmtk/dcmimgle/dcmimage.h>

#include <cmath>
#include <cstring>
#include <fstream>
#include <stdexcept>
#include <string>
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
    if (WriteDicomBytes(file, xfer, out).bad())
        throw std::runtime_error("cannot write");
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

// The windows of a drag: whole units from 40/400 on, or real values (a
// quarter unit a step, as a slow drag over a fine image gives) at 40.5/400.5
// or at a bone window of 400.5/2000.5, whose ramp is wider.
struct DragWindows {
    double Centre;
    double Width;
    double Step;
};
constexpr DragWindows kWholeUnits{40, 400, 1};
constexpr DragWindows kRealValues{40.5, 400.5, 0.25};
constexpr DragWindows kRealBone{400.5, 2000.5, 0.25};

double centreAt(const DragWindows& windows, int32_t step)
{
    return windows.Centre + (step % 200) * windows.Step;
}

// Windowing a kept decoded frame with a new window each time.
void Rewindow(benchmark::State& state, DragWindows windows)
{
    HGLOBAL block = objectBlock(EXS_LittleEndianExplicit);
    tagCtrl ctrl;
    tagCW cw = softTissue();
    cw.Width = windows.Width;
    BITMAPHANDLE bitmap;
    ZvDecodedImage* kept = nullptr;
    P_GenerateLeadBitmap(block, &bitmap, &ctrl, &cw, nullptr, nullptr, "", nullptr, nullptr, nullptr, nullptr, &kept,
                         0, 1, nullptr);
    int32_t step = 0;
    for (auto _ : state) {
        cw.Centre = centreAt(windows, step++);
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

// Windowing with a new window each time through P_ChangeCW, nothing kept
// by the caller: the library keeps the decoded frame from the second render
// on.
void RewindowLibraryKept(benchmark::State& state, DragWindows windows)
{
    HGLOBAL block = objectBlock(EXS_LittleEndianExplicit);
    tagCtrl ctrl;
    tagCW cw = softTissue();
    cw.Width = windows.Width;
    BITMAPHANDLE bitmap;
    int32_t step = 0;
    for (auto _ : state) {
        cw.Centre = centreAt(windows, step++);
        const int16_t status = P_ChangeCW(block, &bitmap, &ctrl, &cw);
        if (status != ZV_OK)
            state.SkipWithError("render failed");
        benchmark::DoNotOptimize(bitmap.Data.data());
    }
    P_FreeOffisDataset(block);
    GlobalFree(block);
}

constexpr int kSeriesSlices = 300;

// The series' files, written once per process.
const std::vector<std::string>& seriesFiles()
{
    static const std::vector<std::string> files = [] {
        OFLog::configure(OFLogger::FATAL_LOG_LEVEL);
        std::vector<std::string> names;
        const auto folder = benchsupport::WorkFolder("devodir-imagingbench");
        DcmFileFormat file = makeFrame();
        DcmDataset& ds = *file.getDataset();
        for (int k = 0; k < kSeriesSlices; ++k) {
            ds.putAndInsertString(DCM_SOPInstanceUID, ("2.25.100." + std::to_string(k)).c_str());
            ds.putAndInsertString(DCM_InstanceNumber, std::to_string(k + 1).c_str());
            const std::string name = (folder / ("slice" + std::to_string(k) + ".dcm")).string();
            if (file.saveFile(name.c_str(), EXS_LittleEndianExplicit).bad())
                throw std::runtime_error("cannot write the series");
            names.push_back(name);
        }
        return names;
    }();
    return files;
}

// A movable block holding the file's bytes; null when it cannot be read.
HGLOBAL readIntoBlock(const std::string& name)
{
    std::ifstream in(name, std::ios::binary | std::ios::ate);
    const std::streamoff size = in.tellg();
    if (!in || size <= 0)
        return nullptr;
    HGLOBAL block = GlobalAlloc(GMEM_MOVEABLE, size_t(size));
    in.seekg(0);
    const bool read = static_cast<bool>(in.read(static_cast<char*>(GlobalLock(block)), size));
    GlobalUnlock(block);
    if (!read) {
        GlobalFree(block);
        return nullptr;
    }
    return block;
}

// The slices a thread of the benchmark takes: every threads-th from its index.
template <typename Render>
void forSlicesOfThread(benchmark::State& state, Render render)
{
    const auto& files = seriesFiles();
    for (size_t k = size_t(state.thread_index()); k < files.size(); k += size_t(state.threads())) {
        if (!render(files[k])) {
            state.SkipWithError("render failed");
            return;
        }
    }
}

void SeriesDecodeAndWindow(benchmark::State& state)
{
    seriesFiles();
    for (auto _ : state) {
        forSlicesOfThread(state, [](const std::string& name) {
            HGLOBAL block = readIntoBlock(name);
            tagCtrl ctrl;
            tagCW cw = softTissue();
            BITMAPHANDLE bitmap;
            const int16_t status = P_GenerateLeadBitmap(block, &bitmap, &ctrl, &cw, nullptr, nullptr, "", nullptr,
                                                        nullptr, nullptr, nullptr, nullptr, 0, 0, nullptr);
            benchmark::DoNotOptimize(bitmap.Data.data());
            P_FreeOffisDataset(block);
            GlobalFree(block);
            return status == ZV_OK;
        });
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * kSeriesSlices / state.threads());
}

void DcmtkSeriesDecodeAndWindow(benchmark::State& state)
{
    seriesFiles();
    for (auto _ : state) {
        forSlicesOfThread(state, [](const std::string& name) {
            DcmFileFormat file;
            if (file.loadFile(name.c_str()).bad())
                return false;
            DicomImage image(&file, file.getDataset()->getOriginalXfer());
            if (image.getStatus() != EIS_Normal || !image.setWindow(40, 400))
                return false;
            const void* out = image.getOutputData(8);
            benchmark::DoNotOptimize(out);
            return out != nullptr;
        });
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * kSeriesSlices / state.threads());
}

// DCMTK's re-windowing of a decoded frame it keeps, with the same windows.
void DcmtkRewindow(benchmark::State& state, DragWindows windows)
{
    DcmFileFormat file;
    if (file.loadFile(seriesFiles().front().c_str()).bad()) {
        state.SkipWithError("cannot read the slice");
        return;
    }
    DicomImage image(&file, file.getDataset()->getOriginalXfer());
    int32_t step = 0;
    for (auto _ : state) {
        image.setWindow(centreAt(windows, step++), windows.Width);
        const void* out = image.getOutputData(8);
        if (out == nullptr)
            state.SkipWithError("no output");
        benchmark::DoNotOptimize(out);
    }
}

} // namespace

BENCHMARK(SeriesDecodeAndWindow)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(SeriesDecodeAndWindow)->Threads(4)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(DcmtkSeriesDecodeAndWindow)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(DcmtkSeriesDecodeAndWindow)->Threads(4)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK_CAPTURE(DcmtkRewindow, WholeUnits, kWholeUnits)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(DcmtkRewindow, RealValues, kRealValues)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(DcmtkRewindow, RealBone, kRealBone)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(DecodeAndWindow, Uncompressed, EXS_LittleEndianExplicit)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(DecodeAndWindow, RLE, EXS_RLELossless)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(DecodeAndWindow, JpegLsLossless, EXS_JPEGLSLossless)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(Rewindow, WholeUnits, kWholeUnits)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(Rewindow, RealValues, kRealValues)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(Rewindow, RealBone, kRealBone)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(RewindowLibraryKept, WholeUnits, kWholeUnits)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(RewindowLibraryKept, RealValues, kRealValues)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(RewindowLibraryKept, RealBone, kRealBone)->Unit(benchmark::kMillisecond);

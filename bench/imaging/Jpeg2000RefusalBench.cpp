// What a hostile JPEG 2000 file costs the window that shows it: a file of
// under 1 KB whose codestream declares 32769 tiles of 64 x 64 for an image of
// 64 x 64 pixels. OpenJPEG would set up every tile before the library could
// compare the sizes (hundreds of megabytes, seconds); the library refuses it
// from the SIZ marker's bytes. Goals: under 50 ms and under 20 MB of peak
// memory growth per refusal.
//
//   RefuseManyTiles       the file read into a new handle and rendered into a
//                         display bitmap, which ends in the refusal; counter peak_rss_growth_MB is
//                         the growth of the process's peak resident memory
//                         over the whole run (it runs first, so nothing
//                         before it raised the peak)
//   DecodeOneTile         the same 64 x 64 image in one tile, decoded, for
//                         comparison

#include "DecodedFrameCache.h"
#include "Jpeg2000Bytes.h"
#include "ZirivavApi.h"

#include <dcmtk/oflog/oflog.h>

#include <benchmark/benchmark.h>

#include <sys/resource.h>

#include <cstring>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

constexpr double kKilobytesPerMegabyte = 1024.0;

long peakResidentKilobytes()
{
    rusage usage {};
    ::getrusage(RUSAGE_SELF, &usage);
    return usage.ru_maxrss;
}

// A movable block holding the bytes, freed with the benchmark.
class Block
{
public:
    explicit Block(const std::vector<uint8_t>& bytes) : m_handle(GlobalAlloc(GMEM_MOVEABLE, bytes.size()))
    {
        if (m_handle == nullptr)
            throw std::runtime_error("no block");
        std::memcpy(GlobalLock(m_handle), bytes.data(), bytes.size());
        GlobalUnlock(m_handle);
    }
    ~Block()
    {
        P_FreeOffisDataset(m_handle);
        GlobalFree(m_handle);
    }
    Block(const Block&) = delete;
    Block& operator=(const Block&) = delete;
    HGLOBAL get() const { return m_handle; }

private:
    HGLOBAL m_handle;
};

int16_t render(HGLOBAL hdo, std::string& detail)
{
    BITMAPHANDLE bitmap;
    tagCtrl ctrl;
    tagCW cw;
    std::string state;
    return P_GenerateLeadBitmap(hdo, &bitmap, &ctrl, &cw, nullptr, nullptr, "", &state, &detail, nullptr, nullptr,
                                nullptr, 0, 0, nullptr);
}

void quietToolkit()
{
    static const bool quiet = [] {
        OFLog::configure(OFLogger::FATAL_LOG_LEVEL);
        return true;
    }();
    (void)quiet;
}

void RefuseManyTiles(benchmark::State& state)
{
    quietToolkit();
    const long before = peakResidentKilobytes();
    const std::vector<uint8_t> bytes = j2kbytes::DicomFile(64, 64, j2kbytes::Codestream(j2kbytes::ManyTilesMarker()));
    std::string detail;
    for (auto _ : state) {
        // A fresh handle each time, parsed anew, as a file the viewer opens.
        const Block file(bytes);
        if (render(file.get(), detail) != ZV_ERR_DECODE) {
            state.SkipWithError("the file was not refused");
            break;
        }
        benchmark::DoNotOptimize(detail);
    }
    state.counters["peak_rss_growth_MB"] = double(peakResidentKilobytes() - before) / kKilobytesPerMegabyte;
}
BENCHMARK(RefuseManyTiles)->Unit(benchmark::kMillisecond);

void DecodeOneTile(benchmark::State& state)
{
    quietToolkit();
    const Block file(j2kbytes::DicomFile(64, 64, j2kbytes::Codestream(j2kbytes::SizeMarker())));
    std::string detail;
    // Every render decodes.
    DecodedFrameCache::Instance().SetBudget(0);
    for (auto _ : state) {
        if (render(file.get(), detail) != ZV_OK) {
            state.SkipWithError(("the one-tile file was not decoded: " + detail).c_str());
            break;
        }
    }
    DecodedFrameCache::Instance().SetBudget(DecodedFrameCache::kDefaultBudget);
}
BENCHMARK(DecodeOneTile)->Unit(benchmark::kMillisecond);

} // namespace

// Speed of the slab pictures: the projection of a 512 x 512 tile area over
// the display bitmaps of a series of 60 images of 512 x 512 (8 bits), all
// built, the current image 30.
//
//   Maximum  w = 50 (images 5..55, 51 bitmaps); the goal is at most 8 ms on
//            one core
//   Minimum  w = 50
//   Mean     w = 10 (images 25..35)
//   Blend    w = 50

#include "ViewerBenchSupport.h"

#include "LeadBitmap.h"
#include "TDataMan.h"
#include "TFORM_MAIN.h"
#include "TNEWDATAFORM.h"
#include "ViewerControllerCalls.h"

#include <benchmark/benchmark.h>

#include <memory>
#include <vector>

namespace {

constexpr int32_t Slot = 0;
constexpr int32_t Images = 60;
constexpr int32_t Side = 512;

struct SlabWorld
{
    SlabWorld()
    {
        benchsupport::StartViewerBenchProcess("bench_slab", benchsupport::WorkFolder("devodir-slabbench"));
        form = benchsupport::MakeBenchControllerForm(store);
        store.AllocSeries(Slot, Images);
        store.GetSerieBilder(Slot)->ImageCount = Images;
        std::vector<uint8_t> row(Side);
        for (int32_t j = 1; j <= Images; ++j) {
            BITMAPHANDLE& bitmap = *store.GetLeadBitmap(Slot, j, 0);
            L_InitBitmap(&bitmap, sizeof(BITMAPHANDLE), Side, Side, 8);
            L_AllocateBitmap(&bitmap, 1);
            // A different pattern per image, so that no combination settles early.
            for (int32_t y = 0; y < Side; ++y) {
                for (int32_t x = 0; x < Side; ++x)
                    row[static_cast<size_t>(x)] = static_cast<uint8_t>((x * 7 + y * 3 + j * 11) % 251);
                L_PutBitmapRow(&bitmap, row.data(), y, Side);
            }
        }
        viewer = std::make_unique<TFORM_MAIN>(nullptr, NewViewerContext(), 0, 0, Side, Side, 1, 0);
        viewer->SeriesSlot = Slot;
    }

    TDataMan store;
    std::unique_ptr<TNEWDATAFORM> form;
    std::unique_ptr<TFORM_MAIN> viewer;
};

SlabWorld& world()
{
    static SlabWorld* w = new SlabWorld();   // lives until the process ends
    return *w;
}

using SlabCall = void (TNEWDATAFORM::*)(TFORM_MAIN*, BITMAPHANDLE&, int32_t, int32_t, int32_t, int32_t, int32_t,
                                        int32_t, int32_t, int32_t);

void runSlab(benchmark::State& state, SlabCall call, int32_t w)
{
    SlabWorld& world_ = world();
    BITMAPHANDLE destination;
    L_InitBitmap(&destination, sizeof(BITMAPHANDLE), Side, Side, 8);
    L_AllocateBitmap(&destination, 1);
    for (auto _ : state) {
        ((*world_.form).*call)(world_.viewer.get(), destination, 1, w, 0, 0, Side, Side, 30, Slot);
        benchmark::DoNotOptimize(destination.Data.data());
    }
    state.counters["bitmaps"] = w / 2 * 2 + 1;
}

void Maximum(benchmark::State& state) { runSlab(state, &TNEWDATAFORM::SlabMaximum, 50); }
void Minimum(benchmark::State& state) { runSlab(state, &TNEWDATAFORM::SlabMinimum, 50); }
void Mean(benchmark::State& state) { runSlab(state, &TNEWDATAFORM::SlabMean, 10); }
void Blend(benchmark::State& state) { runSlab(state, &TNEWDATAFORM::SlabBlend, 50); }

} // namespace

BENCHMARK(Maximum)->Unit(benchmark::kMillisecond);
BENCHMARK(Minimum)->Unit(benchmark::kMillisecond);
BENCHMARK(Mean)->Unit(benchmark::kMillisecond);
BENCHMARK(Blend)->Unit(benchmark::kMillisecond);

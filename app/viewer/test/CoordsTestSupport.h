#pragma once
// A viewer window over an image store of its own, handed the store, the
// loader and the paint rectangles by a world of its own (no controller form),
// for the coordinate, frame and mark tests (and the annotation tests, whose
// viewer is larger); and the eight orientation states with a marked bitmap
// turned and mirrored into each.

#include "DevodirTestSupport.h"
#include "GlobalMemory.h"
#include "LeadBitmap.h"
#include "StoredOrientation.h"
#include "TDataMan.h"
#include "TFORM_MAIN.h"
#include "TImage.h"
#include "ViewerTestSupport.h"
#include "ViewerWorld.h"

#include <gtest/gtest.h>

#include <QColor>
#include <QImage>

#include <algorithm>
#include <cstring>
#include <map>
#include <memory>
#include <ostream>
#include <string>
#include <utility>
#include <vector>

namespace coordstest {

class ViewerOverStore : public ::testing::Test
{
protected:
    static constexpr int32_t Slot = 4;

    explicit ViewerOverStore(int32_t width = 400, int32_t height = 300)
        : config("devodir-coords"), temp("devodir-coords"), runtime("devodir-coords"),
          configEnv("KV_CFG_PATH", config.path()), tempEnv("TMPDIR", temp.path()),
          runtimeEnv("XDG_RUNTIME_DIR", runtime.path())
    {
        viewertest::application();
        viewer = std::make_unique<TFORM_MAIN>(nullptr, world.context(), 0, 0, width, height, 1, 0);
        viewer->SeriesSlot = Slot;
    }
    ~ViewerOverStore() override
    {
        viewer.reset();
    }

    // A loaded series of count images of width x height pixels.
    void loadSeries(int32_t count, int32_t width = 512, int32_t height = 512)
    {
        store.AllocSeries(Slot, count);
        store.GetSerieBilder(Slot)->ImageCount = count;
        for (int32_t i = 1; i <= count; ++i) {
            store.GetDataChange(Slot, i);
            store.GetDataStruct(Slot, i)->DisplayWidth = width;
            store.GetDataStruct(Slot, i)->DisplayHeight = height;
        }
    }

    DataChange& change(int32_t image) { return *store.GetDataChange(Slot, image); }

    void tileSize(int32_t width, int32_t height) { viewer->PAN_TEMP_1->resize(width, height); }

    static QImage canvas(int32_t width, int32_t height, QColor fill)
    {
        QImage image(width, height, QImage::Format_RGB32);
        image.fill(fill);
        return image;
    }

    devodirtest::TempFolder config;
    devodirtest::TempFolder temp;
    devodirtest::TempFolder runtime;
    devodirtest::ScopedEnv configEnv;
    devodirtest::ScopedEnv tempEnv;
    devodirtest::ScopedEnv runtimeEnv;
    viewertest::ViewerWorld world;
    TDataMan& store = world.store;
    std::unique_ptr<TFORM_MAIN> viewer;
};

// Test names "Case0", "Case1", ... for parameter tables.
struct CaseIndexName {
    template <class T>
    std::string operator()(const ::testing::TestParamInfo<T>& info) const
    {
        return "Case" + std::to_string(info.index);
    }
};

inline QColor colourOf(COLORREF c)
{
    return QColor(GetRValue(c), GetGValue(c), GetBValue(c));
}

inline QColor pixel(const QImage& image, int32_t x, int32_t y)
{
    return QColor(image.pixel(x, y));
}

// One of the eight orientation states: the active turn slot and whether its
// kind is 2.
struct StateCase {
    int32_t slot;
    bool kind2;
};

inline void PrintTo(const StateCase& c, std::ostream* os)
{
    *os << "slot " << c.slot << (c.kind2 ? " kind 2" : " other kind");
}

inline std::string stateName(const ::testing::TestParamInfo<StateCase>& info)
{
    return "Slot" + std::to_string(info.param.slot) + (info.param.kind2 ? "Kind2" : "Other");
}

inline const std::vector<StateCase> AllStates = {{0, true}, {0, false}, {1, true}, {1, false},
                                                 {2, true}, {2, false}, {3, true}, {3, false}};

// The orientation values of each state, reached from the file orientation
// by the viewer's own operations.
inline std::map<std::pair<int32_t, bool>, std::vector<int16_t>> reachableStates()
{
    std::map<std::pair<int32_t, bool>, std::vector<int16_t>> states;
    std::vector<std::vector<int16_t>> queue{{0, 1, 2, 3, 4, 5, 6, 7, 8}};
    while (!queue.empty()) {
        std::vector<int16_t> values = queue.back();
        queue.pop_back();
        int16_t raw[9];
        std::copy(values.begin(), values.end(), raw);
        const TFORM_MAIN::TurnSlots turns = TFORM_MAIN::TurnSlotsOf(raw);
        for (int32_t k = 0; k < 4; ++k) {
            if (turns.Slot[k].Active != 1)
                continue;
            const auto key = std::make_pair(k, turns.Slot[k].Kind == 2);
            if (states.count(key) != 0)
                break;
            states[key] = values;
            for (OrientationOperation op : {OrientationOperation::Flip, OrientationOperation::Reverse,
                                            OrientationOperation::TurnPlus90, OrientationOperation::TurnMinus90}) {
                int16_t next[9];
                std::copy(values.begin(), values.end(), next);
                PermuteOrientation(next, op);
                queue.emplace_back(next, next + 9);
            }
            break;
        }
    }
    return states;
}

// An 8-bit picture of width x height with one pixel of `value` at the
// marker's file position (rows count from the bottom), turned and mirrored
// by the bitmap operations of the state; a turn fills with `turnFill` and
// exchanges the size. Run under ASSERT_NO_FATAL_FAILURE.
inline void markerInState(const StateCase& state, int32_t width, int32_t height, int32_t markerX, int32_t markerY,
                          uint8_t value, COLORREF turnFill, BITMAPHANDLE& bitmap)
{
    ASSERT_EQ(L_InitBitmap(&bitmap, sizeof(BITMAPHANDLE), width, height, 8), LEAD_SUCCESS);
    ASSERT_EQ(L_AllocateBitmap(&bitmap, 1), LEAD_SUCCESS);
    bitmap.Data[static_cast<size_t>((height - 1 - markerY) * bitmap.BytesPerLine + markerX)] = value;
    auto flip = [&] { ASSERT_EQ(L_FlipBitmap(&bitmap), LEAD_SUCCESS); };
    auto reverse = [&] { ASSERT_EQ(L_ReverseBitmap(&bitmap), LEAD_SUCCESS); };
    auto turn = [&](int32_t angle) {
        ASSERT_EQ(L_RotateBitmap(&bitmap, angle, 1, turnFill), LEAD_SUCCESS);
        std::swap(width, height);
    };
    switch (state.slot * 2 + (state.kind2 ? 0 : 1)) {
    case 0: break;
    case 1: flip(); turn(27000); break;
    case 2: turn(9000); break;
    case 3: flip(); break;
    case 4: flip(); reverse(); break;
    case 5: flip(); turn(9000); break;
    case 6: turn(27000); break;
    default: reverse(); break;
    }
    ASSERT_EQ(bitmap.Width, width);
    ASSERT_EQ(bitmap.Height, height);
}

// The bounds of the marker's block on a painted tile: the grey pixels
// (red above 150 and equal to blue); maxX is -1 when there are none.
struct MarkerBlock {
    int32_t minX, minY, maxX, maxY;
};

inline MarkerBlock markerBlock(const QImage& tile)
{
    MarkerBlock b{tile.width(), tile.height(), -1, -1};
    for (int32_t y = 0; y < tile.height(); ++y) {
        for (int32_t x = 0; x < tile.width(); ++x) {
            const QColor c(tile.pixel(x, y));
            if (c.red() > 150 && c.red() == c.blue()) {
                b.minX = std::min(b.minX, x);
                b.maxX = std::max(b.maxX, x);
                b.minY = std::min(b.minY, y);
                b.maxY = std::max(b.maxY, y);
            }
        }
    }
    return b;
}

} // namespace coordstest

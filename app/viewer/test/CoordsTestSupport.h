#pragma once
// A viewer window over an image store of its own, with the controller form
// that holds the paint rectangles, for the coordinate, frame and mark tests.

#include "DevodirTestSupport.h"
#include "GlobalMemory.h"
#include "TDataMan.h"
#include "TFORM_MAIN.h"
#include "TImage.h"
#include "TNEWDATAFORM.h"
#include "ViewerTestSupport.h"

#include <gtest/gtest.h>

#include <QColor>
#include <QImage>

#include <cstring>
#include <memory>
#include <string>

namespace coordstest {

class ViewerWithForm : public ::testing::Test
{
protected:
    static constexpr int32_t Slot = 4;

    ViewerWithForm()
        : config("devodir-coords"), temp("devodir-coords"), runtime("devodir-coords"),
          configEnv("KV_CFG_PATH", config.path()), tempEnv("TMPDIR", temp.path()),
          runtimeEnv("XDG_RUNTIME_DIR", runtime.path())
    {
        viewertest::application();
        savedStore = DataMan;
        DataMan = &store;
        form = std::make_unique<TNEWDATAFORM>();
        viewer = std::make_unique<TFORM_MAIN>(nullptr, 0, 0, 400, 300, 1, 0);
        viewer->SeriesSlot = Slot;
    }
    ~ViewerWithForm() override
    {
        viewer.reset();
        form.reset();
        DataMan = savedStore;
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
    TDataMan store;
    TDataMan* savedStore = nullptr;
    std::unique_ptr<TNEWDATAFORM> form;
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

} // namespace coordstest

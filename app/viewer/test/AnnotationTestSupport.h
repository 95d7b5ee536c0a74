#pragma once
// What the annotation tests share: the application object (offscreen), a
// global setting changed for one test, and a viewer window over an image
// store of its own, without the controller form.

#include "CoordsTestSupport.h"
#include "ViewerTestSupport.h"

#include "TDataMan.h"
#include "TFORM_MAIN.h"

#include <gtest/gtest.h>

namespace annotationtest {

using viewertest::application;
using viewertest::ScopedGlobal;

// A viewer window of 600 x 600 showing series Slot of a store installed as
// the program's store.
class ViewerWithStore : public coordstest::ViewerOverStore
{
protected:
    ViewerWithStore() : ViewerOverStore(600, 600) {}

    // A loaded series of count images of width x height pixels, fitted at
    // 100 %.
    void loadSeries(int32_t count, int32_t width, int32_t height)
    {
        store.AllocSeries(Slot, count);
        store.GetSerieBilder(Slot)->ImageCount = count;
        for (int32_t i = 1; i <= count; ++i) {
            DataChange* change = store.GetDataChange(Slot, i);
            change->Columns = width;
            change->Rows = height;
            change->FitPercent = 100.0;
            store.GetDataStruct(Slot, i)->DisplayWidth = width;
            store.GetDataStruct(Slot, i)->DisplayHeight = height;
        }
    }
};

} // namespace annotationtest

#pragma once
// What the tests of annotations kept in the image store share: a store of
// their own installed as the program's store with one series, a temporary
// work folder, a global setting changed for one test, and the controller's
// annotation calls emptied (no viewer window, no server) for the test.

#include "AnnotationViewer.h"
#include "DevodirTestSupport.h"
#include "TDataMan.h"

#include <gtest/gtest.h>

#include <cstdint>

namespace annotationstoretest {

using devodirtest::ScopedGlobal;

// Series Slot of a store of its own, the folders the
// program writes to below a temporary folder, and no controller behind the
// annotation calls.
class SeriesInStore : public ::testing::Test
{
protected:
    static constexpr int32_t Slot = 4;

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

    DataChange& change(int32_t image) { return *store.GetDataChange(Slot, image); }

    devodirtest::IsolatedEnvironment environment;
    ScopedGlobal<AnnotationProgramCalls> calls{AnnotationCalls, AnnotationProgramCalls{}};
    TDataMan store;
};

} // namespace annotationstoretest

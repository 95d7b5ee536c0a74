// A start on a large study must not freeze the window: a series of 300
// slices (copies of python3-pydicom's CT file with UIDs and instance numbers
// of their own) loaded whole into a viewer window shows its first image
// before the last file is read, and the message loop turns between the files,
// so input that arrives meanwhile is answered before the load ends. A study
// of several such series shows the first image of every viewport before the
// rest of any series is read.

#include "ItemOpenTestSupport.h"
#include "SeriesTestSupport.h"

#include "SettingsGlobals.h"
#include "TImage.h"

#include <QCoreApplication>
#include <algorithm>
#include <QObject>

namespace {

using namespace seriestest;

constexpr int32_t LargeSeriesSlices = 300;

// How many of images 1..slices of the slot are read by now.
int32_t ObjectsReadInSlot(const TDataMan& store, int32_t slot, int32_t slices)
{
    int32_t count = 0;
    for (int32_t k = 1; k <= slices; ++k)
        if (store.PeekHDO(slot, k) != nullptr)
            ++count;
    return count;
}

class LargeSeriesLoad : public ViewerSeriesForm
{
protected:
    LargeSeriesLoad() { LoadOnlyFirstImage = false; }
    ~LargeSeriesLoad() override { LoadOnlyFirstImage = true; }

    // The copies, listed in file order: instance k at row k, 1 mm apart.
    bool writeSeries()
    {
        return !WriteCtCopies(folder, itemData, LargeSeriesSlices, "1.2.826.0.1.3680043.2.1143.7730", "CT").empty();
    }

    int32_t objectsRead(int32_t slot) const { return ObjectsReadInSlot(store, slot, LargeSeriesSlices); }
};

TEST_F(LargeSeriesLoad, FirstImageIsPaintedAndInputAnsweredBeforeTheLastFileIsRead)
{
    ASSERT_TRUE(useRealLibrary());
    ASSERT_TRUE(writeSeries());
    form->Loader->GetSeries(&itemData);
    ASSERT_EQ(static_cast<int32_t>(form->Loader->SelectedList.size()), LargeSeriesSlices);
    const int32_t slot = form->GetFreeSeriesSlot();

    // Each turn of the message loop: how many files were read by then, and
    // whether the first tile was painted.
    int32_t readAtFirstPaint = -1;
    int32_t mostReadBetweenTurns = 0;
    int32_t readAtLastTurn = 0;
    int32_t turns = 0;
    form->ProcessMessagesCall = [&] {
        const int32_t read = objectsRead(slot);
        mostReadBetweenTurns = std::max(mostReadBetweenTurns, read - readAtLastTurn);
        readAtLastTurn = read;
        ++turns;
        if (readAtFirstPaint < 0 && viewer->LastPaintOutcome == TFORM_MAIN::PaintOutcome::Painted)
            readAtFirstPaint = read;
        QCoreApplication::processEvents();
    };
    // Input that arrives when the load has begun: answered by the loop's
    // next turn, not after the last file.
    QObject receiver;
    int32_t readWhenAnswered = -1;
    QMetaObject::invokeMethod(&receiver, [&] { readWhenAnswered = objectsRead(slot); }, Qt::QueuedConnection);

    viewer->Loading = true;
    form->LoadSerie(viewer, slot, true, treeItem);

    ASSERT_EQ(objectsRead(slot), LargeSeriesSlices);
    EXPECT_EQ(viewer->LastPaintOutcome, TFORM_MAIN::PaintOutcome::Painted);
    EXPECT_GE(readAtFirstPaint, 1);
    EXPECT_LT(readAtFirstPaint, LargeSeriesSlices) << "the first image was painted only after every file was read";
    EXPECT_GE(readWhenAnswered, 0) << "the input was not answered during the load";
    EXPECT_LT(readWhenAnswered, LargeSeriesSlices) << "the input waited for the whole series";
    EXPECT_LE(mostReadBetweenTurns, 1) << "the window did not answer between two files";
    EXPECT_GE(turns, LargeSeriesSlices);
    TImage* tile = viewer->FindTile(1);
    ASSERT_NE(tile, nullptr);
    EXPECT_FALSE(tile->Picture().isNull());
}

class LargeStudyLoad : public itemopentest::ItemOpenForm
{
protected:
    // The images of the slot a viewer shows that are read by now.
    int32_t objectsReadBy(TFORM_MAIN* viewer, int32_t slices) const
    {
        const int32_t slot = viewer->SeriesSlot;
        return slot == NO_SERIES_SLOT ? 0 : ObjectsReadInSlot(store, slot, slices);
    }
};

TEST_F(LargeStudyLoad, EveryViewportPaintsItsFirstImageBeforeTheRestOfAnySeriesIsRead)
{
    constexpr int32_t Viewports = 4;
    constexpr int32_t Slices = LargeSeriesSlices / Viewports;
    makeMonitors(1);
    TElTreeItem* study = addLocalStudy(addPatient(), "CT");
    for (int32_t s = 0; s < Viewports; ++s)
        addCtSeries(study, Slices, "CT " + std::to_string(s));

    const auto readInAll = [&] {
        int32_t read = 0;
        for (int32_t j = 0; j < Viewports; ++j)
            read += objectsReadBy(V(0, j), Slices);
        return read;
    };
    const auto allPainted = [&] {
        for (int32_t j = 0; j < Viewports; ++j)
            if (V(0, j)->LastPaintOutcome != TFORM_MAIN::PaintOutcome::Painted)
                return false;
        return true;
    };
    // Each turn of the message loop: the files read by then, and whether
    // every viewport has painted.
    int32_t readWhenAllPainted = -1;
    int32_t mostReadBetweenTurns = 0;
    int32_t readAtLastTurn = 0;
    form->ProcessMessagesCall = [&] {
        const int32_t read = readInAll();
        mostReadBetweenTurns = std::max(mostReadBetweenTurns, read - readAtLastTurn);
        readAtLastTurn = read;
        if (readWhenAllPainted < 0 && allPainted())
            readWhenAllPainted = read;
        QCoreApplication::processEvents();
    };
    QObject receiver;
    int32_t readWhenAnswered = -1;
    QMetaObject::invokeMethod(&receiver, [&] { readWhenAnswered = readInAll(); }, Qt::QueuedConnection);

    form->ImageLoadHandler(study, nullptr, true);

    ASSERT_EQ(Showing(0), (std::vector<int32_t>{0, 1, 2, 3}));
    EXPECT_EQ(readInAll(), Viewports * Slices);
    EXPECT_EQ(readWhenAllPainted, Viewports) << "a viewport waited for the rest of another series";
    EXPECT_GE(readWhenAnswered, 0) << "the input was not answered during the load";
    EXPECT_LT(readWhenAnswered, Viewports * Slices) << "the input waited for the whole study";
    EXPECT_LE(mostReadBetweenTurns, 1) << "the window did not answer between two files";
    for (int32_t j = 0; j < Viewports; ++j) {
        SCOPED_TRACE("viewport " + std::to_string(j));
        EXPECT_FALSE(V(0, j)->Loading);
        EXPECT_EQ(store.HasSerieBilder(V(0, j)->SeriesSlot)->ImageCount, Slices);
        EXPECT_EQ(seriestest::MarkerOfObject(store.PeekHDO(V(0, j)->SeriesSlot, 1)), seriestest::SliceMarker(1));
        EXPECT_EQ(V(0, j)->LastPaintOutcome, TFORM_MAIN::PaintOutcome::Painted);
    }
}

} // namespace

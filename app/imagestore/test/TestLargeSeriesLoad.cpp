// A start on a large study must not freeze the window: a series of 300
// slices (copies of python3-pydicom's CT file with UIDs and instance numbers
// of their own) loaded whole into a viewer window shows its first image
// before the last file is read, and the message loop turns between the files,
// so input that arrives meanwhile is answered before the load ends.

#include "SeriesTestSupport.h"

#include "SettingsGlobals.h"
#include "TImage.h"

#include <dcmtk/dcmdata/dcfilefo.h>

#include <QCoreApplication>
#include <algorithm>
#include <QObject>

namespace {

using namespace seriestest;

constexpr int32_t LargeSeriesSlices = 300;

class LargeSeriesLoad : public ViewerSeriesForm
{
protected:
    LargeSeriesLoad() { LoadOnlyFirstImage = false; }
    ~LargeSeriesLoad() override { LoadOnlyFirstImage = true; }

    // The copies, listed in file order: instance k at row k, 1 mm apart.
    bool writeSeries()
    {
        DcmFileFormat file;
        if (file.loadFile(devodirtest::pydicomFile("CT_small.dcm").c_str()).bad()) {
            ADD_FAILURE() << "python3-pydicom's CT_small.dcm cannot be read";
            return false;
        }
        DcmDataset& ds = *file.getDataset();
        for (int32_t k = 1; k <= LargeSeriesSlices; ++k) {
            Row r;
            r.instance = std::to_string(k);
            r.file = folder.file("CT" + std::to_string(10000 + k));
            r.uid = "1.2.826.0.1.3680043.2.1143.7730." + std::to_string(k);
            ds.putAndInsertString(DCM_SOPInstanceUID, r.uid.c_str());
            file.getMetaInfo()->putAndInsertString(DCM_MediaStorageSOPInstanceUID, r.uid.c_str());
            ds.putAndInsertString(DCM_InstanceNumber, r.instance.c_str());
            ds.putAndInsertString(DCM_ImagePositionPatient, ("0\\0\\" + std::to_string(-k)).c_str());
            if (file.saveFile(r.file.c_str(), ds.getOriginalXfer()).bad()) {
                ADD_FAILURE() << "cannot write " << r.file;
                return false;
            }
            AddCachedRow(itemData, r);
        }
        return true;
    }

    int32_t objectsRead(int32_t slot) const
    {
        int32_t count = 0;
        for (int32_t k = 1; k <= LargeSeriesSlices; ++k)
            if (store.PeekHDO(slot, k) != nullptr)
                ++count;
        return count;
    }
};

TEST_F(LargeSeriesLoad, FirstImageIsPaintedAndInputAnsweredBeforeTheLastFileIsRead)
{
    ASSERT_TRUE(useRealLibrary());
    ASSERT_TRUE(writeSeries());
    form->GetSeries(&itemData);
    ASSERT_EQ(form->lvSelectedList->Items().Count(), LargeSeriesSlices);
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

} // namespace

// The store half of loading a series, by the loader alone: the records of
// the listed images with copies of their rows, the file references in list
// order (real files, read afterwards into the images they name), the
// archive requests of a series from the navigator's patient tree, and the
// references the store cannot hold.

#include "FakeArchive.h"
#include "ImageRowTestSupport.h"
#include "LoaderTestSupport.h"

#include "IQVDataset.h"
#include "QVTagAddress.h"
#include "SeriesLoadState.h"
#include "TItemData.h"

#include <dcmtk/config/osconfig.h>
#include <dcmtk/dcmdata/dcdeftag.h>
#include <dcmtk/dcmdata/dcfilefo.h>

#include <memory>
#include <string>
#include <vector>

namespace {

using devodirtest::pydicomFile;
using loadertest::DicomText;

class SerieRecords : public loadertest::LoaderTest
{
protected:
    // A row of the list for a file reference, with its instance number.
    void list(const std::string& reference, const std::string& instance, const std::string& uid = "",
              const std::string& scout = "0")
    {
        seriestest::Row row;
        row.file = reference;
        row.instance = instance;
        row.uid = uid;
        row.scout = scout;
        seriestest::AddRow(loader.SelectedList, row);
    }

    readingtest::FakeArchive archive;
    QVDicomDataset itemRow;
    TItemData item{&itemRow};
};

TEST_F(SerieRecords, TheListedFilesBecomeTheSlotsImagesInTheListsOrder)
{
    ASSERT_TRUE(useRealLibrary());
    const std::string ct = pydicomFile("CT_small.dcm").string();
    const std::string mr = pydicomFile("MR_small.dcm").string();
    // The answer lists the second instance first; the finish orders them.
    list(mr, "2", DicomText(mr, DCM_SOPInstanceUID));
    list(ct, "1", DicomText(ct, DCM_SOPInstanceUID), "1");
    loader.FinishImageList(&item);

    const std::unique_ptr<SeriesLoadState> load = loader.MakeSerieRecords(4, nullptr, &item, archive.server);
    ASSERT_NE(load, nullptr);
    EXPECT_EQ(load->series, 4);
    EXPECT_EQ(load->count, 2);
    EXPECT_EQ(load->names, (std::vector<TQVString>{ct, mr}));
    EXPECT_TRUE(load->scoutLinesAlways) << "the first row asks for scout lines on every image";
    EXPECT_FALSE(load->navigator);
    const SerieBilder& record = *store.GetSerieBilder(4);
    EXPECT_EQ(record.ImageCount, 2);
    EXPECT_EQ(record.ItemData, &item);
    EXPECT_EQ(record.SourceSeries, -1);
    for (int32_t image = 1; image <= 2; ++image) {
        IQVDataset* copy = store.GetDataChange(4, image)->ServerDataset.get();
        ASSERT_NE(copy, nullptr);
        EXPECT_NE(copy, loader.SelectedList[static_cast<size_t>(image - 1)].Dataset.get()) << "a copy of its own";
        EXPECT_EQ(copy->getElementValue(QVTagAddress(0x0008, 0x0018, 0)),
                  loader.SelectedList[static_cast<size_t>(image - 1)].SopInstanceUid);
    }
    EXPECT_TRUE(archive.control.added.empty()) << "a local series asks no archive";

    // Each name reads the file whose image it is.
    for (int32_t image = 1; image <= 2; ++image) {
        const TQVString& name = load->names[static_cast<size_t>(image - 1)];
        EXPECT_EQ(loader.BildInSpeicher(name, false, 4, image, false), 0);
        EXPECT_EQ(store.GetDataChange(4, image)->SOPInstanceUID, DicomText(name, DCM_SOPInstanceUID));
    }
}

TEST_F(SerieRecords, ANavigatorSeriesAsksTheArchiveForItsFirstImageOnceAndRefusesOverlongReferences)
{
    item.SetNavigatorItem(1);
    const std::string overlong(tagDATA::SIZE, 'x');
    list("a/1", "1");
    list(overlong, "2");
    list("a/3", "3");
    devodirtest::LogCapture log;
    std::unique_ptr<SeriesLoadState> load = loader.MakeSerieRecords(0, nullptr, &item, archive.server);
    ASSERT_NE(load, nullptr);
    EXPECT_TRUE(load->navigator);
    EXPECT_EQ(load->names, (std::vector<TQVString>{"a/1", "", "a/3"}));
    EXPECT_EQ(log.count("file reference of image 2 refused"), 1u);
    // Only the first image is read at first: one request, with the expected size.
    ASSERT_EQ(archive.control.added.size(), 1u);
    EXPECT_EQ(archive.control.added[0].rfind("a/1|", 0), 0u) << archive.control.added[0];
    EXPECT_TRUE(store.GetDataChange(0, 1)->Requested);
    EXPECT_FALSE(store.GetDataChange(0, 3)->Requested);

    // The series made again while the file is still awaited: not asked twice.
    store.GetDATA(0, 1)->SetName("a/1");
    load = loader.MakeSerieRecords(0, nullptr, &item, archive.server);
    ASSERT_NE(load, nullptr);
    EXPECT_EQ(archive.control.added.size(), 1u);
    EXPECT_TRUE(store.GetDataChange(0, 1)->Requested);
}

// Thousands of rows are copied with the windows answering: a handler that
// releases the slot meanwhile ends the load, whose records went with it.
TEST_F(SerieRecords, ASlotReleasedWhileItsRowsAreCopiedEndsTheLoad)
{
    for (int i = 1; i <= 200; ++i)
        list("a/" + std::to_string(i), std::to_string(i));
    loader.Calls.ProcessMessages = [this] {
        const SerieBilder* record = store.HasSerieBilder(4);
        if (record != nullptr && record->ImageCount >= 40)
            store.UnloadSeries(4);
    };
    devodirtest::LogCapture log;
    EXPECT_EQ(loader.MakeSerieRecords(4, nullptr, &item, archive.server), nullptr);
    EXPECT_EQ(log.count("was released while its rows were copied"), 1u);
    EXPECT_EQ(store.HasSerieBilder(4), nullptr);
}

TEST_F(SerieRecords, NoRecordsOutsideTheStoresSlots)
{
    list("a/1", "1");
    devodirtest::LogCapture log;
    EXPECT_EQ(loader.MakeSerieRecords(999, nullptr, &item, archive.server), nullptr);
    EXPECT_EQ(log.count("GetStructMem: no series slot"), 1u);
    EXPECT_EQ(store.EntryCount(), 0u);
}

} // namespace

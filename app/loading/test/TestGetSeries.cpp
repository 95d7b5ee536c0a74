// Listing a series item's images by the loader alone: from its image cache,
// by the image query (sorted, duplicates removed, cached), and nothing
// without a query.

#include "../../imagestore/test/ApplicationTestSupport.h"
#include "ImageRowTestSupport.h"
#include "LoaderTestSupport.h"

#include "ImageStoreRecords.h"
#include "QVDicomDataset.h"
#include "QVTagAddress.h"
#include "RowDatasetCopy.h"
#include "SeriesImageRow.h"
#include "TItemData.h"
#include "TListView.h"

#include <algorithm>
#include <iterator>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace {

using namespace seriestest;

class GetSeriesTest : public loadertest::LoaderTest
{
protected:
    GetSeriesTest() : seriesRow(std::make_unique<QVDicomDataset>()), item(seriesRow.get())
    {
        // The request's private elements need the archive's dictionary.
        readingtest::application();
        settings.useDatabase = true;
        settings.orientationSort = false;
        putText(*seriesRow, 0x0020, 0x000E, "1.2.3.4");
        putText(*seriesRow, 0x0020, 0x0011, "5");
        putText(*seriesRow, 0x0008, 0x103E, "Thorax");
        putText(*seriesRow, 0x0008, 0x1030, "CT Thorax");
        putText(*seriesRow, 0x0010, 0x0010, "Muster^Max");
        putText(*seriesRow, 0x0008, 0x0030, "101010");
        putText(*seriesRow, 0x9917, 0x1052, "Archiv");
        loader.Calls.SetSidePanelStudyMark = [this](TItemData* marked, uint8_t mark) {
            marks.push_back({marked, mark});
        };
        loader.Calls.QueryImages = [this](IQVDataset* request) {
            ++queries;
            requestSeen = CopyRowDataset(request);
            list().clear();
            for (const Row& row : answer)
                AddRow(list(), row);
        };
    }

    SeriesImageRows& list() { return loader.SelectedList; }
    TQVString requestText(uint16_t group, uint16_t element)
    {
        return requestSeen->getElementValue(QVTagAddress(group, element, 0));
    }
    bool requestHas(uint16_t group, uint16_t element)
    {
        return requestSeen->getElement(QVTagAddress(group, element, 0)) != nullptr;
    }

    static Row image(const char* uid, const char* instance)
    {
        Row r;
        r.uid = uid;
        r.series = "5";
        r.instance = instance;
        r.file = std::string("F") + instance;
        return r;
    }

    std::unique_ptr<QVDicomDataset> seriesRow;
    TItemData item;
    std::vector<Row> answer;
    int queries = 0;
    std::unique_ptr<IQVDataset> requestSeen;
    std::vector<std::pair<TItemData*, uint8_t>> marks;
};

TEST_F(GetSeriesTest, QueryRowsAreSortedFreedOfDuplicatesAndCached)
{
    answer = {image("u3", "3"), image("u1", "1"), image("u2", "2"), image("u2", "2")};
    loader.GetSeries(&item);
    EXPECT_EQ(queries, 1);
    EXPECT_EQ(Column(list(), &SeriesImageRow::SopInstanceUid), (std::vector<std::string>{"u1", "u2", "u3"}));
    ASSERT_EQ(item.ImageItems.size(), 3u);
    std::vector<std::string> cached;
    for (const TListItem* entry : item.ImageItems) {
        cached.push_back(entry->SubItem(10));
        EXPECT_EQ(entry->ListView(), nullptr);
        ASSERT_NE(entry->Data, nullptr);
    }
    EXPECT_EQ(cached, (std::vector<std::string>{"u1", "u2", "u3"}));
    // The cache holds copies: not the list's datasets.
    EXPECT_NE(item.ImageItems.front()->Data, static_cast<void*>(list()[0].Dataset.get()));
    EXPECT_EQ(marks.size(), 1u);
    EXPECT_EQ(marks.front().first, &item);
    EXPECT_EQ(marks.front().second, 0);
}

TEST_F(GetSeriesTest, RequestOfAnOrdinarySeries)
{
    loader.GetSeries(&item);
    ASSERT_TRUE(requestSeen);
    EXPECT_FALSE(requestHas(0x0008, 0x103E));
    EXPECT_FALSE(requestHas(0x0008, 0x1030));
    EXPECT_FALSE(requestHas(0x0010, 0x0010));
    EXPECT_FALSE(requestHas(0x0008, 0x0030));
    EXPECT_EQ(requestText(0x9911, 0x10AB), "0");
    EXPECT_FALSE(requestHas(0x9911, 0x10AC));
    EXPECT_EQ(requestText(0x0020, 0x000E), "1.2.3.4");
    EXPECT_EQ(requestText(0x0020, 0x0011), "5");
    EXPECT_EQ(requestText(0x9917, 0x1052), "Archiv");
    // The item's own row is not changed.
    EXPECT_EQ(seriesRow->getElementValue(QVTagAddress(0x0010, 0x0010, 0)), "Muster^Max");
}

TEST_F(GetSeriesTest, RequestOfAnImageRangeSeries)
{
    item.SetHasImageRange(1);
    loader.GetSeries(&item);
    ASSERT_TRUE(requestSeen);
    EXPECT_FALSE(requestHas(0x0020, 0x0011));
    EXPECT_FALSE(requestHas(0x0020, 0x000E));
    EXPECT_EQ(requestText(0x9911, 0x10AB), "1");
    EXPECT_TRUE(requestHas(0x9911, 0x10AC));
    EXPECT_EQ(requestText(0x9911, 0x10AC), "");
}

TEST_F(GetSeriesTest, SecondCallListsTheCacheWithoutQueryOrSort)
{
    answer = {image("u1", "1"), image("u2", "2")};
    loader.GetSeries(&item);
    // Reordered cache entries stay in their order: a cache is listed as it is.
    item.ImageItems.reverse();
    answer.clear();
    loader.GetSeries(&item);
    EXPECT_EQ(queries, 1);
    EXPECT_EQ(Column(list(), &SeriesImageRow::SopInstanceUid), (std::vector<std::string>{"u2", "u1"}));
    EXPECT_NE(static_cast<void*>(list()[0].Dataset.get()), item.ImageItems.front()->Data);
}

TEST_F(GetSeriesTest, PrefilledLocalImagesAreListedUnsorted)
{
    AddCachedRow(item, image("c", "3"));
    AddCachedRow(item, image("a", "1"));
    AddCachedRow(item, image("b", "2"));
    AddRow(list(), image("old", "9"));
    loader.GetSeries(&item);
    EXPECT_EQ(queries, 0);
    EXPECT_EQ(Column(list(), &SeriesImageRow::SopInstanceUid), (std::vector<std::string>{"c", "a", "b"}));
    EXPECT_EQ(Column(list(), &SeriesImageRow::File), (std::vector<std::string>{"F3", "F1", "F2"}));
}

// A disc's series of hundreds of thousands of files: every row is listed by
// name and order, but only the rows the store loads copy their dataset.
TEST_F(GetSeriesTest, OfALongCacheOnlyTheRowsTheStoreLoadsCopyTheirDataset)
{
    const int32_t cached = MAX_IMAGE_NUMBER + 2;
    for (int32_t i = 1; i <= cached; ++i)
        AddCachedRow(item, image("u", std::to_string(i).c_str()));
    loader.GetSeries(&item);
    ASSERT_EQ(list().size(), static_cast<size_t>(cached));
    EXPECT_EQ(list().back().File, "F" + std::to_string(cached));
    const auto copies = std::count_if(list().begin(), list().end(),
                                      [](const SeriesImageRow& row) { return row.Dataset != nullptr; });
    EXPECT_EQ(copies, MAX_IMAGE_NUMBER);
    EXPECT_NE(list()[MAX_IMAGE_NUMBER - 1].Dataset, nullptr);
}

// The entries a folder import attaches keep their values in their columns
// and give up the texts their series shares: each row the store loads gets
// them all back in its dataset.
TEST_F(GetSeriesTest, EntriesSharingTheirSeriesTextsGiveTheLoadedRowsTheirWholeValues)
{
    for (const std::string instance : {"1", "2"}) {
        auto entry = std::make_unique<TListItem>();
        entry->Caption = "Muster^Max";
        entry->SubItems = {"ID1", "01.02.2019§1.2.3", "5", instance, "/m/IM" + instance, "19500101", "CT", "M",
                           "CT Thorax", instance, "1.2.3.4.5." + instance, "Thorax", "0", "1.2.3.4", "/m/t.bmp"};
        KeepValuesInColumns(*entry);
        item.ShareImageColumns(*entry);
        item.ImageItems.push_back(entry.release());
    }
    ASSERT_TRUE(item.ImageItems.back()->Caption.empty()) << "the second entry keeps its series' texts itself";

    loader.GetSeries(&item);

    ASSERT_EQ(list().size(), 2u);
    for (const SeriesImageRow& row : list()) {
        SCOPED_TRACE(row.File);
        EXPECT_EQ(row.SeriesNumber, "5");
        ASSERT_NE(row.Dataset, nullptr);
        EXPECT_EQ(row.Dataset->getElementValue(QVTagAddress(0x0010, 0x0010, 0)), "Muster^Max");
        EXPECT_EQ(row.Dataset->getElementValue(QVTagAddress(0x0020, 0x000D, 0)), "1.2.3");
        EXPECT_EQ(row.Dataset->getElementValue(QVTagAddress(0x0008, 0x103E, 0)), "Thorax");
        EXPECT_EQ(row.Dataset->getElementValue(QVTagAddress(0x9911, 0x10B0, 0)), "/m/t.bmp");
    }
}

// A series of thousands of cached files is listed with the windows
// answering. A handler that takes the series' entries or deletes the series
// meanwhile ends the listing before it reads them: the list is empty, as for
// a series that lists nothing, and the log says why.
TEST_F(GetSeriesTest, ALongCacheIsListedWithTheWindowsAnsweringAndEndsWhenItsEntriesGo)
{
    enum class Handler
    {
        LeavesThem,
        ClearsTheEntries,
        TakesTheLastEntry,
        DeletesTheSeries,
    };
    constexpr int32_t cached = 3000;
    for (const Handler handler : {Handler::LeavesThem, Handler::ClearsTheEntries, Handler::TakesTheLastEntry,
                                  Handler::DeletesTheSeries}) {
        SCOPED_TRACE(static_cast<int>(handler));
        auto series = std::make_unique<TItemData>(seriesRow.get());
        for (int32_t i = 1; i <= cached; ++i)
            AddCachedRow(*series, image("u", std::to_string(i).c_str()));
        TItemData* const listed = series.get();
        int runs = 0;
        loader.Calls.ProcessMessages = [&] {
            // The second run finds the listing well under way.
            if (++runs != 2)
                return;
            switch (handler) {
            case Handler::LeavesThem:
                break;
            case Handler::ClearsTheEntries:
                series->ClearImageItems();
                break;
            case Handler::TakesTheLastEntry: {
                std::unique_ptr<TListItem> taken(series->TakeImageItem(std::prev(series->ImageItems.end())));
                delete static_cast<IQVDataset*>(taken->Data);
                break;
            }
            case Handler::DeletesTheSeries:
                series.reset();
                break;
            }
        };
        AddRow(list(), image("other", "1"));
        devodirtest::LogCapture log;
        loader.GetSeries(listed);
        EXPECT_GE(runs, 2);
        if (handler == Handler::LeavesThem) {
            ASSERT_EQ(list().size(), static_cast<size_t>(cached));
            EXPECT_EQ(list().back().File, "F" + std::to_string(cached));
            EXPECT_EQ(log.count("went while they were listed"), 0u);
        } else {
            EXPECT_TRUE(list().empty());
            EXPECT_EQ(log.count("went while they were listed"), 1u);
        }
        loader.Calls.ProcessMessages = nullptr;
    }
}

TEST_F(GetSeriesTest, WithoutTheDatabaseNothingIsListedOrCached)
{
    settings.useDatabase = false;
    // Another series' list is still there.
    AddRow(list(), image("other1", "1"));
    AddRow(list(), image("other2", "2"));
    loader.GetSeries(&item);
    EXPECT_EQ(queries, 0);
    EXPECT_EQ(static_cast<int32_t>(list().size()), 0);
    EXPECT_TRUE(item.ImageItems.empty());
}

TEST_F(GetSeriesTest, EmptyAnswerLeavesListAndCacheEmptySoTheNextCallAsksAgain)
{
    AddRow(list(), image("other", "1"));
    loader.GetSeries(&item);
    EXPECT_EQ(static_cast<int32_t>(list().size()), 0);
    EXPECT_TRUE(item.ImageItems.empty());
    answer = {image("u1", "1")};
    loader.GetSeries(&item);
    EXPECT_EQ(queries, 2);
    EXPECT_EQ(item.ImageItems.size(), 1u);
}

TEST_F(GetSeriesTest, ReportItemClearsTheList)
{
    item.SetReport(1);
    AddRow(list(), image("other", "1"));
    loader.GetSeries(&item);
    EXPECT_EQ(queries, 0);
    EXPECT_EQ(static_cast<int32_t>(list().size()), 0);
}

TEST_F(GetSeriesTest, NullItemDoesNothing)
{
    AddRow(list(), image("kept", "1"));
    loader.GetSeries(nullptr);
    EXPECT_EQ(queries, 0);
    EXPECT_EQ(static_cast<int32_t>(list().size()), 1);
}

} // namespace

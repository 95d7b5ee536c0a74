// The rows of a series image list against the entries of a series item's
// image cache: every value by its column, each side with a dataset of its own.

#include "SeriesImageRow.h"

#include "IQVDataElement.h"
#include "QVDicomDataElement.h"
#include "QVDicomDataset.h"
#include "QVTagAddress.h"
#include "TListView.h"

#include <gtest/gtest.h>

#include <tuple>
#include <vector>

namespace {

const QVTagAddress InstanceNumberTag(0x0020, 0x0013, 0);

std::string instanceOf(IQVDataset* dataset)
{
    const std::unique_ptr<IQVDataElement> found = dataset->getElement(InstanceNumberTag);
    return found ? found->getString() : std::string("(none)");
}

SeriesImageRow sampleRow(bool scout)
{
    SeriesImageRow row;
    row.SeriesNumber = "3";
    row.InstanceNumber = "17";
    row.File = "/archive/ct/17.dcm";
    row.RowNumber = "42";
    row.SopInstanceUid = "1.2.3.17";
    row.ScoutLines = scout;
    row.Dataset = std::make_unique<QVDicomDataset>();
    QVDicomDataElement instance(InstanceNumberTag, "17");
    row.Dataset->insertElement(&instance);
    return row;
}

void expectSameValues(const SeriesImageRow& a, const SeriesImageRow& b)
{
    EXPECT_EQ(a.SeriesNumber, b.SeriesNumber);
    EXPECT_EQ(a.InstanceNumber, b.InstanceNumber);
    EXPECT_EQ(a.File, b.File);
    EXPECT_EQ(a.RowNumber, b.RowNumber);
    EXPECT_EQ(a.SopInstanceUid, b.SopInstanceUid);
    EXPECT_EQ(a.ScoutLines, b.ScoutLines);
}

} // namespace

TEST(SeriesImageRow, ACacheEntryHasTheImageAnswersColumnsAndGivesTheRowBack)
{
    for (const bool scout : {false, true}) {
        SCOPED_TRACE(scout);
        const SeriesImageRow row = sampleRow(scout);
        const std::unique_ptr<TListItem> entry = ImageCacheEntryOf(row);
        ASSERT_EQ(entry->SubItems.size(), 14u);
        EXPECT_EQ(entry->SubItem(2), "3");
        EXPECT_EQ(entry->SubItem(3), "17");
        EXPECT_EQ(entry->SubItem(4), "/archive/ct/17.dcm");
        EXPECT_EQ(entry->SubItem(9), "42");
        EXPECT_EQ(entry->SubItem(10), "1.2.3.17");
        EXPECT_EQ(entry->SubItem(12), scout ? "1" : "0");
        ASSERT_NE(entry->Data, nullptr);
        EXPECT_NE(entry->Data, static_cast<void*>(row.Dataset.get()));

        const SeriesImageRow back = ImageRowOf(*entry);
        expectSameValues(back, row);
        ASSERT_NE(back.Dataset, nullptr);
        EXPECT_NE(static_cast<void*>(back.Dataset.get()), entry->Data);
        EXPECT_EQ(instanceOf(back.Dataset.get()), "17");
        EXPECT_EQ(instanceOf(static_cast<IQVDataset*>(entry->Data)), "17");
        delete static_cast<IQVDataset*>(entry->Data);
    }
}

TEST(SeriesImageRow, OnlyAOneInTheScoutColumnMarksTheScoutLines)
{
    for (const char* flag : {"1", "0", "", " 1", "2"}) {
        SCOPED_TRACE(flag);
        TListItem entry;
        entry.SetSubItem(12, flag);
        EXPECT_EQ(ImageRowOf(entry).ScoutLines, std::string(flag) == "1");
    }
}

TEST(SeriesImageRow, AnEntryWithoutDatasetGivesARowWithAnEmptyOne)
{
    TListItem entry;
    entry.SetSubItem(4, "a.dcm");
    const SeriesImageRow row = ImageRowOf(entry);
    EXPECT_EQ(row.File, "a.dcm");
    EXPECT_NE(row.Dataset, nullptr);
}

// A scan row's entry keeps its values in its columns: the row that loads it
// gets them as a dataset of its own, the rows read for names and order none,
// and an entry that has a dataset keeps giving a copy of it.
TEST(SeriesImageRow, AnEntryKeepingItsValuesInItsColumnsGivesTheRowThatLoadsItTheirDataset)
{
    const auto text = [](IQVDataset* dataset, uint16_t group, uint16_t element) {
        const std::unique_ptr<IQVDataElement> found = dataset->getElement(QVTagAddress(group, element, 0));
        return found ? found->getString() : std::string("(none)");
    };
    TListItem entry;
    entry.Caption = "Doe^John";
    entry.SubItems = {"ID7", "01.02.2019§1.2.3", "2", "5", "/media/IM5", "19500101", "CT", "M", "Thorax", "7",
                      "1.2.3.4.5", "Lunge", "1", "1.2.3.9", "/media/Thumb/IM5.bmp", "3", "16", "512", "256",
                      "093000", "ACC1"};
    KeepValuesInColumns(entry);

    const SeriesImageRow loaded = ImageRowOf(entry, EntryDataset::Copied);
    EXPECT_EQ(loaded.File, "/media/IM5");
    ASSERT_NE(loaded.Dataset, nullptr);
    const std::vector<std::tuple<uint16_t, uint16_t, std::string>> expected = {
        {0x0010, 0x0010, "Doe^John"}, {0x0010, 0x0020, "ID7"},       {0x0008, 0x0020, "01.02.2019"},
        {0x0020, 0x000D, "1.2.3"},    {0x0008, 0x0030, "093000"},    {0x0008, 0x0050, "ACC1"},
        {0x0020, 0x000E, "1.2.3.9"},  {0x0008, 0x103E, "Lunge"},     {0x9911, 0x10AC, "1"},
        {0x9911, 0x10B0, "/media/Thumb/IM5.bmp"}, {0x9911, 0x10B8, "3"}, {0x9911, 0x10AF, "256"}};
    for (const auto& [group, element, value] : expected)
        EXPECT_EQ(text(loaded.Dataset.get(), group, element), value) << std::hex << group << "," << element;
    EXPECT_EQ(ImageRowOf(entry, EntryDataset::Left).Dataset, nullptr);

    SeriesImageRow own = sampleRow(false);
    const std::unique_ptr<TListItem> cached = ImageCacheEntryOf(own);
    KeepValuesInColumns(*cached);
    const SeriesImageRow back = ImageRowOf(*cached);
    EXPECT_EQ(instanceOf(back.Dataset.get()), "17");
    EXPECT_EQ(text(back.Dataset.get(), 0x0010, 0x0010), "(none)");
    delete static_cast<IQVDataset*>(cached->Data);
}

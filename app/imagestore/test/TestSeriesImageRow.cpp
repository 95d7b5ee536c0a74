// The rows of a series image list against the entries of a series item's
// image cache: every value by its column, each side with a dataset of its own.

#include "SeriesImageRow.h"

#include "IQVDataElement.h"
#include "QVDicomDataElement.h"
#include "QVDicomDataset.h"
#include "QVTagAddress.h"
#include "TListView.h"

#include <gtest/gtest.h>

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

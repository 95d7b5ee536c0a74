// The rows of a series image list against the entries of a series item's
// image cache: every value by its column, each side with a dataset of its own.

#include "SeriesImageRow.h"

#include "ApplicationTestSupport.h"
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
    // The archive's private elements of the row (thumbnail, frames, size).
    readingtest::application();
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

// The entries of one series give up the texts they share with its first
// entry and get them back, each its own, when a row is made of them: a text
// of its own (another description, an empty sex) stays its own, and the
// file's own columns are never shared.
TEST(SeriesImageRow, EntriesSharingTheirSeriesTextsGiveEachItsOwnValuesBack)
{
    readingtest::application();
    const std::vector<std::pair<uint16_t, uint16_t>> tags = {
        {0x0010, 0x0010}, {0x0010, 0x0030}, {0x0010, 0x0020}, {0x0010, 0x0040}, {0x0008, 0x1030},
        {0x0008, 0x0020}, {0x0008, 0x0030}, {0x0008, 0x0060}, {0x0020, 0x000E}, {0x0020, 0x0011},
        {0x0020, 0x000D}, {0x0008, 0x0050}, {0x9911, 0x10AC}, {0x9911, 0x10AD}, {0x9911, 0x10B0},
        {0x9911, 0x10B2}, {0x0008, 0x103E}, {0x9911, 0x10B8}, {0x9911, 0x10BA}, {0x9911, 0x10AE},
        {0x9911, 0x10AF}};
    const auto values = [&tags](IQVDataset& dataset) {
        std::vector<std::string> texts;
        for (const auto& [group, element] : tags) {
            const std::unique_ptr<IQVDataElement> found = dataset.getElement(QVTagAddress(group, element, 0));
            texts.push_back(found ? found->getString() : std::string("(none)"));
        }
        return texts;
    };
    const auto entryOf = [](const std::string& instance, const std::string& studyDescription, const std::string& sex) {
        auto entry = std::make_unique<TListItem>();
        entry->Caption = "Mustermann^Maximilian";
        entry->SubItems = {"PATIENT-ID-0001", "01.02.2019§1.2.826.0.1.3680043.2.1", "2", instance,
                           "/media/study/series/IM" + instance, "19500101", "CT", sex, studyDescription,
                           "7" + instance, "1.2.826.0.1.3680043.2.1.4." + instance, "Lunge hochaufgelöst", "0",
                           "1.2.826.0.1.3680043.2.1.9", "/media/study/series/Thumb/IM5.bmp", "1", "16", "512", "512",
                           "093000", "ACC-2019-0001"};
        KeepValuesInColumns(*entry);
        return entry;
    };
    std::vector<std::unique_ptr<TListItem>> entries;
    entries.push_back(entryOf("1", "CT Thorax mit KM", "M"));
    entries.push_back(entryOf("2", "CT Thorax mit KM", "M"));
    entries.push_back(entryOf("3", "CT Thorax nativ", ""));
    std::vector<std::vector<std::string>> before;
    for (const auto& entry : entries)
        before.push_back(values(*ColumnsDataset(*entry)));

    SharedEntryColumns shared;
    for (const auto& entry : entries)
        shared.Share(*entry);

    for (size_t i = 0; i < entries.size(); ++i) {
        SCOPED_TRACE(i);
        const TListItem& entry = *entries[i];
        EXPECT_EQ(values(*ColumnsDataset(entry, &shared)), before[i]);
        const SeriesImageRow row = ImageRowOf(entry, EntryDataset::Copied, &shared);
        EXPECT_EQ(values(*row.Dataset), before[i]);
        EXPECT_EQ(row.SeriesNumber, "2");
        EXPECT_EQ(row.File, "/media/study/series/IM" + std::to_string(i + 1));
        EXPECT_EQ(row.SopInstanceUid, "1.2.826.0.1.3680043.2.1.4." + std::to_string(i + 1));
        // What the entry holds itself: its file's columns, and texts of its own.
        EXPECT_TRUE(entry.Caption.empty());
        EXPECT_LE(entry.SubItems.size(), static_cast<size_t>(ImageEntryColumn::SopInstanceUid) + 1);
        EXPECT_EQ(entry.SubItem(static_cast<size_t>(ImageEntryColumn::StudyDescription)),
                  i == 2 ? "CT Thorax nativ" : "");
    }
    // Without its series' texts an entry gives what it kept.
    EXPECT_EQ(values(*ColumnsDataset(*entries[1]))[0], "");

    // Texts past the layout's columns have no mark and stay the entry's own.
    SharedEntryColumns wide;
    std::vector<std::unique_ptr<TListItem>> longer;
    for (const char* instance : {"6", "7"}) {
        longer.push_back(entryOf(instance, "CT Thorax mit KM", "M"));
        longer.back()->SubItems.resize(70, "x");
        wide.Share(*longer.back());
    }
    EXPECT_EQ(longer[1]->SubItem(69), "x");
    EXPECT_EQ(longer[1]->SubItem(static_cast<size_t>(ImageEntryColumn::Modality)), "");

    // An entry that keeps its values in a dataset shares nothing.
    const std::unique_ptr<TListItem> own = entryOf("4", "CT Thorax mit KM", "M");
    const auto dataset = std::make_unique<QVDicomDataset>();
    own->Data = dataset.get();
    shared.Share(*own);
    EXPECT_EQ(own->Caption, "Mustermann^Maximilian");
    EXPECT_EQ(own->SubItems.size(), ImageEntryColumns);
}

// Scan results into a page's study tree: the progress texts, the row
// dataset of each row, the thumbnail fallbacks, the files attached to the
// series items, and the rows that are not attached.

#include "ConvertedDicom.h"
#include "FolderImportTestSupport.h"

#include "PacedCall.h"
#include "SeriesImageRow.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;
using folderimport::CtSmall;

class InsertScanResultsTest : public folderimport::FolderImportForms
{
protected:
    void SetUp() override { ASSERT_NE(importtest::imagingModule(), nullptr) << "libZirivavV.so not beside the program"; }

    // A row of series "1.2.3.9" of patient "Doe John" with the file.
    TListItem* SeriesRow(const std::string& file, const std::string& instance = "1")
    {
        return Row(scanList(), "Doe John",
                   {"ID1", "01.02.2019§1.2.3", "2", instance, file, "19500101", "CT", "M", "Thorax", "7", "1.2.3.4." + instance,
                    "Desc", "0", "1.2.3.9", "", "1", "16", "512", "512"});
    }
};

TEST_F(InsertScanResultsTest, FourRowsShowTheirPercentagesInOrder)
{
    for (const char* file : {"/a/IM1", "/a/IM2", "/a/IM3", "/a/IM4"})
        SeriesRow(file, std::string(file).substr(6));

    scan->InsertScanResults(drive.get());

    const std::string text = GetUiText(658);
    EXPECT_EQ(statuses, (std::vector<std::string>{text, text + "(0%)", text + "(25%)", text + "(50%)", text + "(75%)"}));
    ASSERT_EQ(SeriesItems(tree).size(), 1u);
    EXPECT_EQ(Attached(SeriesItems(tree)[0]).size(), 4u);
    // The page keeps its rows; the caller clears them.
    EXPECT_EQ(scanList().Items().Count(), 4);
}

TEST_F(InsertScanResultsTest, APageWithoutStatusTextsStillProcessesMessagesWhileItInserts)
{
    // The downloads page has no status labels: the texts process nothing.
    drive->StatusPanel = nullptr;
    int processed = 0;
    scan->ProcessMessagesCall = [&] { ++processed; };
    for (int k = 1; k <= 100; ++k)
        SeriesRow("/a/IM" + std::to_string(k), std::to_string(k));

    scan->InsertScanResults(drive.get());

    EXPECT_GE(processed, 100 / PacedCall::GuiTurns);
    ASSERT_EQ(SeriesItems(tree).size(), 1u);
    EXPECT_EQ(Attached(SeriesItems(tree)[0]).size(), 100u);
}

// An index naming the same two files again and again (a medium's page keeps
// files of one name): each entry meets the first of its name, and the log
// tells the repeats once, with their count.
TEST_F(InsertScanResultsTest, NamesRepeatedInASeriesAreToldOnceWithTheirCount)
{
    drive->Name = media.path();
    for (int k = 0; k < 100; ++k)
        SeriesRow(k % 2 == 0 ? "/a/IM1" : "/a/IM2", std::to_string(k % 2 + 1));
    devodirtest::LogCapture log(QV_LOG_WARN);

    scan->InsertScanResults(drive.get());

    ASSERT_EQ(SeriesItems(tree).size(), 1u);
    EXPECT_EQ(Attached(SeriesItems(tree)[0]).size(), 100u);
    EXPECT_EQ(log.count("repeat a name"), 1u) << log.text();
    EXPECT_EQ(log.count("Page " + media.path() + ": 98 file entries repeat a name already in their series, kept"), 1u)
        << log.text();
}

// The same study opened again from another folder (a copy): its files'
// names meet those of the first import, which the second does not repeat;
// neither import tells repeated names.
TEST_F(InsertScanResultsTest, ACopyOfAListedSeriesFromAnotherFolderRepeatsNoNames)
{
    drive->Name = "DL";
    for (const char* folder : {"/a/", "/b/"}) {
        for (int k = 1; k <= 4; ++k)
            SeriesRow(folder + std::string("IM") + std::to_string(k), std::to_string(k));
        devodirtest::LogCapture log(QV_LOG_INFO);

        scan->InsertScanResults(drive.get());

        EXPECT_EQ(log.count("repeat a name"), 0u) << folder << log.text();
        scanList().Items().Clear();
    }
    ASSERT_EQ(SeriesItems(tree).size(), 1u);
    // The downloads page attaches a name once.
    EXPECT_EQ(Attached(SeriesItems(tree)[0]).size(), 4u);
}

TEST_F(InsertScanResultsTest, AnEmptyListShowsTheInsertingTextThenNothingFound)
{
    scan->InsertScanResults(drive.get());
    EXPECT_EQ(statuses, (std::vector<std::string>{GetUiText(658), GetUiText(657)}));
    EXPECT_EQ(tree.Items().Count(), 0);
}

struct StudyCase
{
    const char* name;
    const char* column1;
    const char* studyDate;
    const char* studyUid;
};

void PrintTo(const StudyCase& c, std::ostream* out)
{
    *out << c.name;
}

class StudyColumn : public InsertScanResultsTest, public ::testing::WithParamInterface<StudyCase>
{
};

TEST_P(StudyColumn, SplitsAtTheSectionSignAfterTheDate)
{
    Row(scanList(), "Doe John", {"ID1", GetParam().column1, "2", "1", "/a/IM1", "", "CT", "", "", "1", "", "", "0", "9.9"});

    scan->InsertScanResults(drive.get());

    ASSERT_EQ(SeriesItems(tree).size(), 1u);
    IQVDataset* row = Attached(SeriesItems(tree)[0]).at(0);
    EXPECT_EQ(Text(row, 0x0008, 0x0020), GetParam().studyDate);
    EXPECT_EQ(Text(row, 0x0020, 0x000D), GetParam().studyUid);
    EXPECT_EQ(Text(row, 0x0008, 0x0030), "") << "a row without a study time has none";
}

INSTANTIATE_TEST_SUITE_P(Forms, StudyColumn,
                         ::testing::Values(StudyCase{"DateAndUid", "01.02.2019§1.2.3", "01.02.2019", "1.2.3"},
                                           StudyCase{"DicomDirDateTime", "20190201101500", "20190201101500", ""},
                                           StudyCase{"SectionElsewhere", "2019§1.2.3", "2019§1.2.3", ""},
                                           StudyCase{"NoDateAndUid", "§1.2.3", "", "1.2.3"},
                                           StudyCase{"Empty", "", "", ""}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(InsertScanResultsTest, TheRowOfARealImageBecomesTheTablesDataset)
{
    const std::string file = media.path() + "/CT1";
    fs::copy_file(CtSmall, file);
    uint32_t size = 0;
    ASSERT_EQ(form->AddImportFile(TQVString(file), size, &scanList(), 1), 0);
    TListItem copy;
    copy.Assign(*scanList().Items().Item(0));

    scan->InsertScanResults(drive.get());

    ASSERT_EQ(SeriesItems(tree).size(), 1u);
    const std::vector<IQVDataset*> rows = Attached(SeriesItems(tree)[0]);
    ASSERT_EQ(rows.size(), 1u);
    IQVDataset* row = rows[0];
    const std::string column1 = ScanValue(copy, ScanColumn::StudyDate);
    ASSERT_EQ(column1.substr(10, 2), "§");
    const std::vector<std::tuple<uint16_t, uint16_t, std::string>> expected = {
        {0x0010, 0x0010, copy.Caption},
        {0x0010, 0x0030, ScanValue(copy, ScanColumn::BirthDate)},
        {0x0010, 0x0020, ScanValue(copy, ScanColumn::PatientId)},
        {0x0010, 0x0040, ScanValue(copy, ScanColumn::Sex)},
        {0x0008, 0x1030, ScanValue(copy, ScanColumn::StudyDescription)},
        {0x0008, 0x0020, column1.substr(0, 10)},
        {0x0008, 0x0030, "072730"},
        {0x0008, 0x0060, "CT"},
        {0x0020, 0x000E, ScanValue(copy, ScanColumn::SeriesUid)},
        {0x0020, 0x0011, ScanValue(copy, ScanColumn::SeriesNumber)},
        {0x0020, 0x000D, column1.substr(12)},
        {0x0008, 0x0050, ""},
        {0x9911, 0x10AC, "0"},
        {0x9911, 0x10AD, "1"},
        {0x9911, 0x10B0, ScanValue(copy, ScanColumn::Thumbnail)},
        {0x9911, 0x10B2, "0"},
        {0x0008, 0x103E, ScanValue(copy, ScanColumn::SeriesDescription)},
        {0x9911, 0x10B8, ScanValue(copy, ScanColumn::Frames)},
        {0x9911, 0x10BA, "16"},
        {0x9911, 0x10AE, "128"},
        {0x9911, 0x10AF, "128"}};
    // Texts are kept without trailing blanks, as DICOM pads them.
    const auto trimmed = [](std::string text) {
        while (!text.empty() && text.back() == ' ')
            text.pop_back();
        return text;
    };
    for (const auto& [group, element, value] : expected)
        EXPECT_EQ(Text(row, group, element), trimmed(value)) << std::hex << group << "," << element;
    EXPECT_TRUE(rowvalues::Has(row, 0x0008, 0x0050));
    // The attached entry is a copy of the row with the file; it holds no
    // dataset of its own until a row loads it.
    EXPECT_EQ(ImageFileOf(*Record(SeriesItems(tree)[0])->ImageItems.front()), file);
    EXPECT_EQ(Record(SeriesItems(tree)[0])->ImageItems.front()->Data, nullptr);
    EXPECT_EQ(ScanValue(copy, ScanColumn::Thumbnail), media.path() + "/Thumb/CT1.bmp");
}

// Files of converters that write no study date (DCMTK's img2dcm here): each
// study keeps its UID and shows no date, and two of them stay two studies.
TEST_F(InsertScanResultsTest, StudiesWithoutADateKeepTheirUidsAndStayApart)
{
    std::vector<std::string> uids;
    for (const char* name : {"SC1", "SC2"}) {
        const std::string file = media.path() + "/" + name;
        ASSERT_TRUE(devodirtest::ConvertWithImg2dcm({2, 2, false, {0, 1, 2, 3}}, file));
        uint32_t size = 0;
        ASSERT_EQ(form->AddImportFile(TQVString(file), size, &scanList(), 1), 0);
        const std::string column1 = scanList().Items().Item(scanList().Items().Count() - 1)->SubItem(1);
        ASSERT_EQ(column1.rfind("§", 0), 0u) << column1;
        uids.push_back(column1.substr(std::string("§").size()));
    }
    ASSERT_NE(uids[0], uids[1]);

    scan->InsertScanResults(drive.get());

    ASSERT_EQ(Count(tree, 1), 2u);
    std::vector<std::string> found;
    for (TElTreeItem* item = tree.Items().GetFirstNode(); item != nullptr; item = item->GetNext()) {
        if (item->Level() != 1)
            continue;
        EXPECT_EQ(Record(item)->GetStudyDate(), "");
        found.push_back(Text(Record(item)->GetDataset(), 0x0020, 0x000D));
    }
    std::sort(found.begin(), found.end());
    std::sort(uids.begin(), uids.end());
    EXPECT_EQ(found, uids);
    for (TElTreeItem* series : SeriesItems(tree))
        EXPECT_EQ(Text(Attached(series).at(0), 0x0008, 0x0020), "");
}

TEST_F(InsertScanResultsTest, WithoutSeriesThumbnailOrColumn14TheThumbFolderBesideTheFileServes)
{
    FindBestThumb = false;
    SeriesRow("/a/IM1");

    scan->InsertScanResults(drive.get());

    ASSERT_EQ(SeriesItems(tree).size(), 1u);
    EXPECT_EQ(Text(Attached(SeriesItems(tree)[0]).at(0), 0x9911, 0x10B0), "/a/Thumb/IM1.bmp");
}

TEST_F(InsertScanResultsTest, EveryRowGetsTheMiddleThumbnailOfItsSeriesInTheSortedList)
{
    // Two series of one study, their rows mixed as a scan finds them.
    for (int n = 1; n <= 9; ++n) {
        const std::string series = n % 3 == 0 ? "3" : "2";
        Row(scanList(), "Doe John",
            {"ID1", "01.02.2019§1.2.3", series, std::to_string(10 - n), "/a/IM" + std::to_string(n), "19500101", "CT",
             "M", "Thorax", std::to_string(n), "1.2.3.4." + std::to_string(n), "Desc", "0", "1.2.3.9." + series,
             "/a/t" + std::to_string(n) + ".bmp"});
    }

    scan->InsertScanResults(drive.get());

    // Sorted by image number, series 2 holds images 2 3 5 6 8 9 (rows 8 7 5 4
    // 2 1) and series 3 images 1 4 7 (rows 9 6 3): the middle ones are image
    // 6 of row 4 and image 4 of row 6.
    std::map<std::string, std::string> expected;
    for (int n = 1; n <= 9; ++n)
        expected["/a/IM" + std::to_string(n)] = n % 3 == 0 ? "/a/t6.bmp" : "/a/t4.bmp";
    size_t checked = 0;
    for (TElTreeItem* series : SeriesItems(tree))
        for (TListItem* entry : Record(series)->ImageItems) {
            EXPECT_EQ(Text(ImageRowOf(*entry, EntryDataset::Copied, Record(series)->SharedImageColumns()).Dataset.get(),
                           0x9911, 0x10B0),
                      expected.at(ImageFileOf(*entry)))
                << ImageFileOf(*entry);
            ++checked;
        }
    EXPECT_EQ(checked, 9u);
    EXPECT_EQ(expected.size(), 9u);
    // Each series keeps its patient's, study's and series' texts once, its
    // entries only their files' own.
    size_t sharing = 0;
    for (TElTreeItem* series : SeriesItems(tree))
        sharing += static_cast<size_t>(std::count_if(Record(series)->ImageItems.begin(), Record(series)->ImageItems.end(),
                                                     [](const TListItem* entry) { return entry->Caption.empty(); }));
    EXPECT_EQ(sharing, 9u);
}

struct PageCase
{
    const char* name;
    const char* page;     // the record's Name
    const char* baseDir;  // [WebPortal] BaseDir
    size_t attached;
};

void PrintTo(const PageCase& c, std::ostream* out)
{
    *out << c.name;
}

class SameFileName : public InsertScanResultsTest, public ::testing::WithParamInterface<PageCase>
{
};

TEST_P(SameFileName, IsAttachedOnceOnlyOnTheDownloadFoldersPage)
{
    drive->Name = GetParam().page;
    BaseDir = GetParam().baseDir;
    SeriesRow("/x/IM1", "1");
    SeriesRow("/y/IM1", "2");

    scan->InsertScanResults(drive.get());

    ASSERT_EQ(SeriesItems(tree).size(), 1u);
    EXPECT_EQ(Attached(SeriesItems(tree)[0]).size(), GetParam().attached);
    // The row that was not attached is freed (the leak check of the
    // sanitizer build sees it otherwise); the list keeps both rows.
    EXPECT_EQ(scanList().Items().Count(), 2);
}

INSTANTIATE_TEST_SUITE_P(
    Pages, SameFileName,
    ::testing::Values(PageCase{"DownloadsPage", "DL", "/srv/portal", 1},
                      PageCase{"BaseDirPage", "/srv/portal", "/srv/portal", 1},
                      PageCase{"BaseDirWithSeparator", "/srv/portal/", "/srv/portal", 1},
                      PageCase{"BaseDirSettingWithSeparator", "/srv/portal", "/srv/portal//", 1},
                      PageCase{"OtherFolder", "/media/cd", "/srv/portal", 2}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(InsertScanResultsTest, StopsBetweenRowsAndKeepsWhatWasInserted)
{
    for (const char* patient : {"A", "B", "C"})
        Row(scanList(), patient, {patient, "01.02.2019§1.2.4", "1", "1", "/b/IM1", "", "CT", "", "", "1", "", "", "0", "2.9"});
    auto recorder = scan->ProcessMessagesCall;
    // The stop asked for while row 2 shows its progress is seen before row 3.
    scan->ProcessMessagesCall = [this, recorder] {
        recorder();
        if (Count(tree, 0) == 1)
            drive->StopRequested = 1;
    };

    scan->InsertScanResults(drive.get());
    EXPECT_EQ(Count(tree, 0), 2u);

    tree.Items().Clear();
    drive->StopRequested = 0;
    StopFlag = true;
    scan->InsertScanResults(drive.get());
    EXPECT_EQ(Count(tree, 0), 0u);
}

TEST_F(InsertScanResultsTest, APageWithoutTreeInsertsNothing)
{
    SeriesRow("/a/IM1");
    drive->Tree = nullptr;
    devodirtest::LogCapture log;

    scan->InsertScanResults(drive.get());
    scan->InsertScanResults(nullptr);

    EXPECT_EQ(log.count("InsertScanResults: no page"), 2u);
    EXPECT_TRUE(statuses.empty());
}

} // namespace

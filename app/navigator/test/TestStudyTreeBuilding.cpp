// Captions, records and the later updates of the tree building.

#include "AttachedImageNames.h"
#include "LayoutMetrics.h"
#include "NavigatorTestSupport.h"
#include "QVTagAddress.h"
#include "RowValues.h"
#include "SettingsGlobals.h"
#include "StudyTreeGlobals.h"
#include "TElTree.h"
#include "TInsertOptions.h"
#include "TItemData.h"
#include "TListView.h"

using navtest::Row;
using navtest::SeriesRow;

namespace {

// Feeds rows of tagged values into the tree and checks the patient, study and series items that
// come out, together with the TItemData record behind each. An insertion finds or creates the
// levels a row belongs to, and a later row of a known series usually updates its item instead of
// adding one. Global switches steer the outcome, so a test sets them before the row they are meant
// for. AttachEntries covers the second job of an insertion, handing over the list entry of a file;
// options.ListItem turning null is the sign that the series took it.
class StudyTreeBuilding : public navtest::StudyTreeTest
{
protected:
    TElTreeItem* Patient(int i = 0) const { return tree->Items().RootItem(i); }
    TElTreeItem* Study(int p = 0, int s = 0) const { return Patient(p)->Child(s); }
    // Looks in the first study of the first patient only; series of other studies have to be
    // reached through Study.
    TElTreeItem* Series(int s = 0) const { return Study()->Child(s); }
};

TEST_F(StudyTreeBuilding, PatientCaptionAndRecords)
{
    // Only the values under test are given. The others checked below, such as the accession number
    // A1 or the patient id 123, are not set here and come with the row SeriesRow builds.
    Insert(SeriesRow("s1", {{0x0010, 0x0010, "DOE^JOHN^^^"}, {0x0008, 0x1030, "Thorax"},
                            {0x0008, 0x103E, "T1_FLASH__3D"}, {0x9911, 0x10DD, "3x"}}));
    ASSERT_EQ(Shape(), "P(S(s))");
    // The carets of the name become a comma and a blank, and the empty parts at its end vanish:
    // DOE^JOHN^^^ reads DOE, JOHN.
    EXPECT_EQ(Patient()->Text(), "DOE, JOHN  *02.01.1950  (123)");
    EXPECT_FALSE(Patient()->OwnerHeight());
    EXPECT_EQ(Patient()->Height(), 30);
    EXPECT_FALSE(Patient()->Expanded()); // only the scan import expands
    TItemData* patient = Record(Patient());
    EXPECT_EQ(patient->GetPatientText(), "DOE, JOHN");
    EXPECT_TRUE(patient->IsPatient());
    EXPECT_FALSE(patient->IsNavigatorItem());

    TItemData* study = Record(Study());
    EXPECT_TRUE(study->IsStudy());
    EXPECT_EQ(Study()->Height(), NaviSeriesRowHeight);
    EXPECT_EQ(study->GetStudyDate(), "01.03.2020");
    EXPECT_EQ(study->GetStudyTime(), "10:15:00");
    EXPECT_EQ(study->GetAccessionNumber(), "A1");
    EXPECT_EQ(study->GetStudyDescription(), "Thorax");
    EXPECT_EQ(study->GetModality(), "CT");
    EXPECT_EQ(study->GetArchiveStatus(), 3);
    EXPECT_TRUE(study->IsOffline());

    TItemData* series = Record(Series());
    EXPECT_TRUE(series->IsSeries());
    // The hint is tidied for reading: underscores become blanks and the double one leaves a single
    // blank. The record further down keeps the description as it came, T1_FLASH__3D.
    EXPECT_EQ(Series()->Hint(), "T1 FLASH 3D");
    EXPECT_EQ(Series()->Height(), NaviRowHeight);
    EXPECT_EQ(Series()->StylesCount(), 1);
    EXPECT_EQ(series->GetSeriesDescription(), "T1_FLASH__3D");
    EXPECT_EQ(series->GetSeriesNumber(), "1");
    EXPECT_EQ(LastInsertedSeriesItem, Series());
    // The records own copies: the row was deleted after the insertion.
    ASSERT_NE(series->GetDataset(), nullptr);
    EXPECT_EQ(series->GetDataset()->getElementValue(QVTagAddress(0x0020, 0x000E, 0)), "s1");
}

TEST_F(StudyTreeBuilding, NavigatorFlagFollowsTheNavigatorTree)
{
    // The records are marked as navigator items when the tree filled is the one this call returns.
    // Without the call, as in the test before, the mark stays off.
    form->NavigatorTreeCall = [this] { return tree.get(); };
    Insert(SeriesRow("s1"));
    EXPECT_TRUE(Record(Patient())->IsNavigatorItem());
    EXPECT_TRUE(Record(Study())->IsNavigatorItem());
    EXPECT_TRUE(Record(Series())->IsNavigatorItem());
}

TEST_F(StudyTreeBuilding, ExpansionFollowsTheOptions)
{
    TInsertOptions options;
    // This one option opens the patient as well as the study; an insertion without options leaves
    // the patient closed.
    options.ExpandStudy = 1;
    Insert(SeriesRow("s1"), &options);
    EXPECT_TRUE(Patient()->Expanded());
    EXPECT_TRUE(Study()->Expanded());
}

TEST_F(StudyTreeBuilding, SrStudyTakesTheModalityOfTheFirstImageSeries)
{
    QuerySRReports = true;
    Insert(SeriesRow("s1", {{0x0008, 0x0060, "SR"}}));
    // Cleared after the first row, so the study has to change from SR to MR with this flag off at
    // the start of the second insertion.
    StudyCheckModality = false;
    Insert(SeriesRow("s2", {{0x0008, 0x0060, "MR"}}));
    Insert(SeriesRow("s3", {{0x0008, 0x0060, "SR"}}));
    ASSERT_EQ(Shape(), "P(S(s,s,s))");
    // MR comes from the second row, and the SR row after it does not turn the study back.
    EXPECT_EQ(Record(Study())->GetModality(), "MR");
    EXPECT_TRUE(Record(Series(0))->IsSR());
    EXPECT_FALSE(Record(Series(1))->IsSR());
}

TEST_F(StudyTreeBuilding, ServerCountChangeDropsTheImageListOnlyWithoutImageStart)
{
    Insert(SeriesRow("s1", {{0x9911, 0x10AD, "80"}}));
    TItemData* series = Record(Series());
    auto* entry = new TListItem();
    // release gives the row to the entry, and the entry goes into the series' list, so the test
    // itself frees neither.
    entry->Data = Row({{0x0008, 0x0018, "1.1"}}).release();
    series->ImageItems.push_back(entry);

    Insert(SeriesRow("s1", {{0x9911, 0x10AD, "120"}}));
    EXPECT_EQ(series->GetImageTotal(), 120);
    EXPECT_EQ(series->GetImageCount(), 120);
    // The count grew from 80 to 120, so the list built for 80 images no longer matches the server
    // and is dropped.
    EXPECT_TRUE(series->ImageItems.empty());

    // The same growth, but with an image start of 2 in both rows: the series then keeps its first
    // total of 80.
    Insert(SeriesRow("s2", {{0x9911, 0x10AC, "2"}, {0x9911, 0x10AD, "80"}}));
    Insert(SeriesRow("s2", {{0x9911, 0x10AC, "2"}, {0x9911, 0x10AD, "120"}}));
    EXPECT_EQ(Record(Series(1))->GetImageTotal(), 80);
}

TEST_F(StudyTreeBuilding, ImageRangeMergeSumsCountsOfOneQuery)
{
    // Both rows carry the same value 4 in 0x9913,0x1058, which makes them parts of one query, so
    // they end up in one range item although their series ids differ.
    Insert(SeriesRow("s1", {{0x9911, 0x10B2, "1"}, {0x9913, 0x1058, "4"}, {0x9911, 0x10AC, "2"},
                            {0x9911, 0x10AD, "50"}, {0x9917, 0x1052, "A"}}));
    Insert(SeriesRow("s2", {{0x9911, 0x10B2, "1"}, {0x9913, 0x1058, "4"}, {0x9911, 0x10AC, "3"},
                            {0x9911, 0x10AD, "70"}, {0x9917, 0x1052, "B"}}));
    ASSERT_EQ(Shape(), "P(S(r))");
    TItemData* range = Record(Series());
    // The counts summed are those in 0x10AC, 2 + 3 = 5. The 50 and 70 in 0x10AD do not enter the
    // start, the total or the count.
    EXPECT_EQ(range->GetImageStart(), 5);
    EXPECT_EQ(range->GetImageTotal(), 5);
    EXPECT_EQ(range->GetImageCount(), 5);
    // The range takes the server of the row merged last, while the study keeps the one it was
    // created with.
    EXPECT_EQ(range->GetServerName(), "B");
    EXPECT_EQ(Record(Study())->GetServerName(), "A");

    // A later query's scout part is dropped and nothing is inserted.
    Insert(SeriesRow("s3", {{0x9911, 0x10B2, "1"}, {0x9913, 0x1058, "5"}, {0x9911, 0x10AC, "9"}}));
    EXPECT_EQ(Shape(), "P(S(r))");
    // With 5 instead of 4 in 0x9913,0x1058 the row is of another query. Had it been merged, the
    // start would be 5 + 9 = 14.
    EXPECT_EQ(range->GetImageStart(), 5);
    // A dropped row also clears the last inserted item, so the range of the earlier row is not
    // mistaken for a new one.
    EXPECT_EQ(LastInsertedSeriesItem, nullptr);
}

TEST_F(StudyTreeBuilding, SopInstanceRuleMakesOneImageSeries)
{
    UseSOPInstanceOnSeriesLevel = true;
    auto row = SeriesRow("s1", {{0x0008, 0x0060, "CR"}, {0x9911, 0x10AC, "4"}, {0x9911, 0x10AD, "12"},
                                {0x9911, 0x10B0, "C:\\thumbs\\1.jpg"}});
    // Inserted directly instead of through Insert, because the row is looked at again afterwards.
    form->InsertSeriesRow(row.get(), tree.get(), nullptr);
    TItemData* series = Record(Series());
    // The row said start 4 and total 12. Under this rule the series stands for a single image, so
    // both are overridden with 0 and 1.
    EXPECT_EQ(series->GetImageStart(), 0);
    EXPECT_EQ(series->GetImageTotal(), 1);
    EXPECT_EQ(series->GetThumbnailPath(), "C:\\thumbs\\1.jpg");
    // The insertion changes the caller's row too: the thumbnail path is now in the record and the
    // row's value is empty.
    EXPECT_EQ(row->getElementValue(QVTagAddress(0x9911, 0x10B0, 0)), "");
    EXPECT_EQ(form->GetThumbnailPathText(series), "");

    // Lower case or a trailing blank is not one of the modalities.
    auto lower = Row({{0x0008, 0x0060, "cr"}});
    EXPECT_FALSE(form->UsesSOPInstanceAsSeries(lower.get()));
    auto none = Row({});
    EXPECT_FALSE(form->UsesSOPInstanceAsSeries(none.get()));
    for (const char* modality : {"CR", "DX", "XA", "MG"}) {
        // The temporary row lives until the end of the full expression, so the pointer from get
        // stays valid during the call.
        EXPECT_TRUE(form->UsesSOPInstanceAsSeries(Row({{0x0008, 0x0060, modality}}).get())) << modality;
    }
    // The switch comes before the modality: with it off even CR is not treated this way.
    UseSOPInstanceOnSeriesLevel = false;
    EXPECT_FALSE(form->UsesSOPInstanceAsSeries(Row({{0x0008, 0x0060, "CR"}}).get()));
}

TEST_F(StudyTreeBuilding, MammographyStudiesAndScanImportRows)
{
    // The modality is CR, so the description has to make this a mammography study. The keyword
    // matches as part of the text and without regard to case: MAMMO is found in mammo_links.
    MammographyKeywords = {"MAMMO"};
    Insert(SeriesRow("s1", {{0x0008, 0x0060, "CR"}, {0x0008, 0x1030, "mammo_links"}}));
    EXPECT_TRUE(Record(Study())->IsMammo());
    EXPECT_TRUE(Record(Series())->IsMammo());

    // In the scan import every mammography row is a series of its own.
    TInsertOptions options;
    // Both rows carry series id m1 and study id 7. They share the study, yet the shape below shows
    // two series in it, S(s,s), where rows of another modality would meet in one.
    auto a = SeriesRow("m1", {{0x0008, 0x0060, "MG"}, {0x0020, 0x000D, "7"}});
    auto b = SeriesRow("m1", {{0x0008, 0x0060, "MG"}, {0x0020, 0x000D, "7"}});
    form->InsertSeriesRow(a.get(), tree.get(), &options);
    form->InsertSeriesRow(b.get(), tree.get(), &options);
    EXPECT_EQ(Shape(), "P(S(s),S(s,s))");

    // Switched off, an MG row is inserted like any other and its study, the third of the patient,
    // is not marked.
    MammoEnabled = false;
    Insert(SeriesRow("s9", {{0x0008, 0x0060, "MG"}, {0x0020, 0x000D, "8"}}));
    EXPECT_FALSE(Record(Study(0, 2))->IsMammo());
}

TEST_F(StudyTreeBuilding, MoveNewestStudyPatientToTop)
{
    // The first row is from 08:00 and the second from 12:00, so B has the newer study but stands
    // below A after the insertions.
    Insert(SeriesRow("s1", {{0x0010, 0x0010, "A^A"}, {0x0020, 0x000D, "1"}, {0x0008, 0x0030, "080000"}}));
    Insert(SeriesRow("s2", {{0x0010, 0x0010, "B^B"}, {0x0020, 0x000D, "2"}, {0x0008, 0x0030, "120000"}}));
    // While this count is not 0 the call leaves the order alone; the same call moves B up once the
    // count is back at 0.
    AddedQueryCount = 1;
    form->MoveNewestStudyPatientToTop(tree.get());
    EXPECT_EQ(Record(Patient())->GetPatientText(), "A, A");
    AddedQueryCount = 0;
    form->MoveNewestStudyPatientToTop(tree.get());
    EXPECT_EQ(Record(Patient())->GetPatientText(), "B, B");
    // The order is checked in the Qt widget as well, so the item must have moved there and not
    // just in what Items reports.
    EXPECT_EQ(tree->topLevelItem(0)->text(0).toStdString(), Patient()->Text());
}

TEST_F(StudyTreeBuilding, RemoveDoubleBlanks)
{
    // A run of any length shrinks to one blank, five as well as two. The single blank at the end
    // stays, as nothing is trimmed.
    EXPECT_EQ(form->RemoveDoubleBlanks("a     b  c "), "a b c ");
    EXPECT_EQ(form->RemoveDoubleBlanks(""), "");
}

// Attaching the scan dialog's entries: object files and their pictures.
struct AttachCase
{
    // Becomes part of the test's name, so it has to be unique in the table and made of letters and
    // digits.
    const char* name;
    std::vector<std::string> files; // attached one after the other
    bool keepDuplicates;
    // The file names left in the series, in the order of its list.
    std::vector<std::string> expected;
};

// Runs each case of the table twice over: once with no names passed, so that a file is held
// against the entries of the series, and once with names kept from row to row. Both ways must give
// the same list.
class AttachEntries : public navtest::StudyTreeTest, public ::testing::WithParamInterface<AttachCase>
{
protected:
    // Attaches the case's files one after the other, with the names kept
    // across the rows as an import keeps them, or looked at anew each time.
    std::vector<std::string> Attach(AttachedImageNames* names)
    {
        const AttachCase& c = GetParam();
        std::vector<std::unique_ptr<TListItem>> refused;
        for (const std::string& file : c.files) {
            auto entry = std::make_unique<TListItem>();
            entry->SetSubItem(4, "/media/cd/DICOM/" + file);
            // The entry carries a row of its own, separate from the series row inserted below.
            // Whoever ends up with the entry has to deal with this row as well.
            entry->Data = Row({{0x0008, 0x0018, file}}).release();
            TInsertOptions options;
            options.AttachListItem = 1;
            options.KeepDuplicates = c.keepDuplicates ? 1 : 0;
            options.ListItem = entry.get();
            options.AttachedNames = names;
            // The series id stays s1 for all files, so they meet in one series and can replace or
            // refuse each other.
            Insert(SeriesRow("s1"), &options);
            // A null here means the series now owns the entry, so the unique_ptr must let go of it
            // or it would be freed twice.
            if (options.ListItem == nullptr) {
                (void)entry.release(); // the record took it
            } else {
                // A refused entry stays with the caller, and so does its row, which the test frees
                // here. The entry itself lives on in refused until the function returns.
                delete static_cast<IQVDataset*>(entry->Data);
                refused.push_back(std::move(entry));
            }
        }
        TItemData* series = Record(tree->Items().RootItem(0)->Child(0)->Child(0));
        std::vector<std::string> attached;
        for (TListItem* entry : series->ImageItems)
            attached.push_back(form->ExtractLastPathPart(entry->SubItem(4)));
        return attached;
    }
};

// Does the same steps as Attach but leaves options.AttachedNames at its default, so the files are
// compared with the entries already in the series.
TEST_P(AttachEntries, Table)
{
    const AttachCase& c = GetParam();
    std::vector<std::unique_ptr<TListItem>> refused;
    for (const std::string& file : c.files) {
        auto entry = std::make_unique<TListItem>();
        entry->SetSubItem(4, "/media/cd/DICOM/" + file);
        entry->Data = Row({{0x0008, 0x0018, file}}).release();
        TInsertOptions options;
        options.AttachListItem = 1;
        options.KeepDuplicates = c.keepDuplicates ? 1 : 0;
        options.ListItem = entry.get();
        Insert(SeriesRow("s1"), &options);
        if (options.ListItem == nullptr) {
            (void)entry.release(); // the record took it
        } else {
            delete static_cast<IQVDataset*>(entry->Data);
            refused.push_back(std::move(entry));
        }
    }
    TItemData* series = Record(tree->Items().RootItem(0)->Child(0)->Child(0));
    std::vector<std::string> attached;
    for (TListItem* entry : series->ImageItems) {
        attached.push_back(form->ExtractLastPathPart(entry->SubItem(4)));
    }
    EXPECT_EQ(attached, c.expected);
}

// An import keeps the names of the files attached across its rows: the
// same files attach as when each is held against the series' entries.
TEST_P(AttachEntries, TableWithTheNamesKeptAcrossRows)
{
    // One object serves the whole case; a new one for each row would have nothing kept to compare
    // with.
    AttachedImageNames names;
    EXPECT_EQ(Attach(&names), GetParam().expected);
}

// A new object removes an entry whose name is its own plus four characters: IM1 replaces IM1.jpg,
// but not IM12.jpg, which is five longer. The order matters, since ABCDE gives way to a later A
// but is attached when it comes after A. A picture that follows its object is refused unless
// duplicates are kept. Keeping duplicates also lets the same object in twice, but not a picture
// that meets itself first, and it does not stop an object from replacing its picture.
INSTANTIATE_TEST_SUITE_P(
    Table, AttachEntries,
    ::testing::Values(AttachCase{"ObjectReplacesPicture", {"IM1.jpg", "IM1"}, false, {"IM1"}},
                      AttachCase{"PictureAfterObjectRefused", {"IM1", "IM1.jpg"}, false, {"IM1"}},
                      AttachCase{"PictureAfterObjectKept", {"IM1", "IM1.jpg"}, true, {"IM1", "IM1.jpg"}},
                      AttachCase{"SamePictureTwice", {"IM1.jpg", "im1.JPG"}, false, {"IM1.jpg"}},
                      AttachCase{"SamePictureTwiceKeep", {"IM1.jpg", "IM1.jpg"}, true, {"IM1.jpg"}},
                      AttachCase{"SameObjectTwice", {"IM1", "IM1"}, false, {"IM1"}},
                      AttachCase{"SameObjectTwiceKeep", {"IM1", "IM1"}, true, {"IM1", "IM1"}},
                      AttachCase{"TwoObjects", {"IM1", "IM2"}, false, {"IM1", "IM2"}},
                      // Names compared without regard to case, in ASCII and beyond.
                      AttachCase{"ObjectReplacesPictureOtherCase", {"im1.JPG", "IM1"}, false, {"IM1"}},
                      AttachCase{"PictureAfterObjectOtherCase", {"Im1", "iM1.jpg"}, false, {"Im1"}},
                      AttachCase{"SameObjectOtherCase", {"ABC", "abc"}, false, {"ABC"}},
                      AttachCase{"UmlautObjectReplacesPicture", {"\xC3\x9C" "1.jpg", "\xC3\xBC" "1"}, false,
                                 {"\xC3\xBC" "1"}},
                      AttachCase{"SameUmlautObjectOtherCase", {"\xC3\x9C" "1", "\xC3\xBC" "1"}, false,
                                 {"\xC3\x9C" "1"}},
                      AttachCase{"UmlautAndPlainNamesDiffer", {"\xC3\x9C" "1", "U1"}, false,
                                 {"\xC3\x9C" "1", "U1"}},
                      AttachCase{"ObjectBesidePictureOfAnother", {"IM12.jpg", "IM1"}, false,
                                 {"IM12.jpg", "IM1"}},
                      // A name four characters longer of any kind gives way.
                      AttachCase{"ObjectReplacesLongerName", {"IM1.dcm", "IM1"}, false, {"IM1"}},
                      // The replacing object goes to the end of the list.
                      AttachCase{"ObjectReplacesPictureBeforeAnother", {"IM1.jpg", "IM2", "IM1"}, false,
                                 {"IM2", "IM1"}},
                      AttachCase{"ObjectReplacesPictureThenSameObjectKept", {"IM1.jpg", "IM1", "IM1"}, true,
                                 {"IM1", "IM1"}},
                      AttachCase{"ObjectReplacesAnyNameFourLonger", {"ABCDE", "A"}, false, {"A"}},
                      // The first entry met decides: the object before the
                      // same picture keeps the picture attached.
                      AttachCase{"PictureMeetsItsObjectFirstKeep", {"IM1", "IM1.jpg", "IM1.jpg"}, true,
                                 {"IM1", "IM1.jpg", "IM1.jpg"}},
                      AttachCase{"PictureMeetsItselfFirstKeep", {"IM1.jpg", "IM2", "IM1.jpg"}, true,
                                 {"IM1.jpg", "IM2"}},
                      AttachCase{"ObjectThenItsPictureAfterReplacement", {"IM1.jpg", "IM1", "IM1.jpg"}, true,
                                 {"IM1", "IM1.jpg"}},
                      AttachCase{"SameObjectOtherCaseThenPictureRefused", {"IM1", "im1", "IM1.JPG"}, false, {"IM1"}},
                      AttachCase{"SameObjectOtherCaseThenPictureKept", {"IM1", "im1", "IM1.JPG"}, true,
                                 {"IM1", "im1", "IM1.JPG"}},
                      AttachCase{"ShortNamesNeverMeetLongerOnes", {"A", "AB", "ABC", "ABCD", "ABCDE"}, false,
                                 {"A", "AB", "ABC", "ABCD", "ABCDE"}},
                      AttachCase{"PictureReplacedBesideAFourCharacterName", {"ABCD", "X.jpg", "X"}, false,
                                 {"ABCD", "X"}}),
    [](const ::testing::TestParamInfo<AttachCase>& info) { return std::string(info.param.name); });

// A series whose entries were let go meanwhile (its image list built again
// when it is opened next) takes its files again: the names kept for it are
// of entries no longer there.
TEST_F(StudyTreeBuilding, KeptNamesOfAnEmptiedSeriesAreLookedAtAgain)
{
    // Kept across the attach calls on purpose, so after the series is emptied it still holds the
    // names from before.
    AttachedImageNames names;
    const auto attach = [&](const char* file) {
        auto* entry = new TListItem();
        entry->SetSubItem(4, std::string("/cd/") + file);
        TInsertOptions options;
        options.AttachListItem = 1;
        options.ListItem = entry;
        options.AttachedNames = &names;
        Insert(SeriesRow("s1"), &options);
        const bool taken = options.ListItem == nullptr;
        // A refused entry is still the caller's; one that was taken belongs to the series and must
        // not be freed here.
        if (!taken)
            delete entry;
        return taken;
    };
    EXPECT_TRUE(attach("IM1"));
    EXPECT_TRUE(attach("IM2"));
    EXPECT_FALSE(attach("IM1"));
    // The series loses its entries, while names is not told about it. The insertion has to notice
    // by itself that what it kept is out of date.
    Record(Series())->ClearImageItems();
    EXPECT_TRUE(attach("IM2"));
    EXPECT_TRUE(attach("IM1"));
    // Refused again, so the names were collected anew after the clearing and not merely ignored
    // from then on; im2 meets IM2 without regard to case.
    EXPECT_FALSE(attach("im2"));
    std::vector<std::string> attached;
    for (TListItem* entry : Record(Series())->ImageItems)
        attached.push_back(entry->SubItem(4));
    // The order is that of the second round, IM2 before IM1, which shows that nothing of the first
    // round is left.
    EXPECT_EQ(attached, (std::vector<std::string>{"/cd/IM2", "/cd/IM1"}));
}

TEST_F(StudyTreeBuilding, AttachedEntriesCountAsTheImageTotal)
{
    for (const char* file : {"IM1", "IM2"}) {
        auto* entry = new TListItem();
        entry->SetSubItem(4, std::string("/cd/") + file);
        TInsertOptions options;
        options.AttachListItem = 1;
        options.ListItem = entry;
        Insert(SeriesRow("s1"), &options);
        EXPECT_EQ(options.ListItem, nullptr);
    }
    // No image count is given in the rows, so the total of 2 comes from the two entries attached.
    EXPECT_EQ(Record(Series())->GetImageTotal(), 2);
}

TEST_F(StudyTreeBuilding, EntryOfAListIsNotTakenOver)
{
    TListView list;
    // The entry is created by the list and remains in it. If the series took it over, two places
    // would hold the same entry, so the insertion has to leave it and options.ListItem unchanged.
    TListItem* entry = list.Items().Add();
    entry->SetSubItem(4, "/cd/IM1");
    TInsertOptions options;
    options.AttachListItem = 1;
    options.ListItem = entry;
    Insert(SeriesRow("s1"), &options);
    EXPECT_EQ(options.ListItem, entry);
    EXPECT_TRUE(Record(Series())->ImageItems.empty());
}

// The three records of a row may share its data; a change to one of them,
// or to the caller's row, reaches no other.
TEST_F(StudyTreeBuilding, RecordsOfOneRowChangeApart)
{
    const QVTagAddress patientId(0x0010, 0x0020, 0);
    const QVTagAddress description(0x0008, 0x103E, 0);
    auto row = SeriesRow("s1", {{0x0008, 0x103E, "Thorax"}});
    form->InsertSeriesRow(row.get(), tree.get(), nullptr);
    ASSERT_EQ(Shape(), "P(S(s))");
    IQVDataset* patient = Record(Patient())->GetDataset();
    IQVDataset* study = Record(Study())->GetDataset();
    IQVDataset* series = Record(Series())->GetDataset();
    ASSERT_TRUE(patient && study && series);
    // Separate dataset objects are required even where the values behind them are shared, since
    // each record is changed through its own pointer.
    EXPECT_NE(patient, study);
    EXPECT_NE(study, series);

    // Three kinds of change are tried, each on a different holder: a value put into the patient's
    // record, an element removed from the series' record, and an element of the caller's row
    // altered in place.
    rowvalues::Put(patient, 0x0010, 0x0020, "changed");
    series->removeElement(description);
    // This writes into the element itself instead of replacing it, so a record still sharing that
    // element would show caller instead of 123.
    row->getElement(patientId)->setString("caller");
    EXPECT_EQ(patient->getElementValue(patientId), "changed");
    EXPECT_EQ(study->getElementValue(patientId), "123");
    EXPECT_EQ(series->getElementValue(patientId), "123");
    EXPECT_EQ(study->getElementValue(description), "Thorax");
    // A removed element reads as an empty text, while the study and the row still have Thorax.
    EXPECT_EQ(series->getElementValue(description), "");
    EXPECT_EQ(row->getElementValue(patientId), "caller");
    EXPECT_EQ(row->getElementValue(description), "Thorax");

    // The records outlive the row they were made from.
    row.reset();
    EXPECT_EQ(study->getElementValue(description), "Thorax");
    EXPECT_EQ(patient->getElementValue(description), "Thorax");
}

TEST_F(StudyTreeBuilding, NullRowOrTreeDoesNothing)
{
    // The row and the tree are left out in turn. Neither call may add an item, so the shape is
    // empty, and no item may be reported as inserted last.
    form->InsertSeriesRow(nullptr, tree.get(), nullptr);
    auto row = SeriesRow("s1");
    form->InsertSeriesRow(row.get(), nullptr, nullptr);
    EXPECT_EQ(Shape(), "");
    EXPECT_EQ(LastInsertedSeriesItem, nullptr);
}

} // namespace

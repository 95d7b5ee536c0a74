// The item record, the form's accessors and captions, the ownership hook,
// the thumbnails of new series items and the small text functions.

#include "DevodirTestSupport.h"
#include "ImageStoreState.h"
#include "NavigatorTestSupport.h"
#include "QVIODServer.h"
#include "QVTagAddress.h"
#include "SettingsGlobals.h"
#include "StudyTreeGlobals.h"
#include "TDataMan.h"
#include "TElTree.h"
#include "TItemData.h"
#include "TListView.h"

#include <QImage>

#include <fstream>
#include <iterator>
#include <utility>
#include <vector>

using navtest::Row;
using navtest::SeriesRow;

namespace {

// A dataset that counts its deletions.
class CountedDataset : public QVDicomDataset
{
public:
    // The counter is held by reference and has to outlive the dataset, because the destructor
    // writes to it.
    explicit CountedDataset(int& deletions) : m_deletions(deletions) {}
    ~CountedDataset() override { ++m_deletions; }

private:
    int& m_deletions;
};

TEST(TItemDataRecord, CountsAndOfflineStates)
{
    TItemData data(nullptr);
    data.SetImageStart(3);
    data.SetImageTotal(120);
    // Without an image range the count is total minus start, 120 - 3 = 117.
    EXPECT_EQ(data.GetImageCount(), 117);
    EXPECT_EQ(data.GetImageRemainder(), 117);
    data.SetHasImageRange(1);
    // With the range flag set, the count is the 3 given as start, and the total no longer matters.
    EXPECT_EQ(data.GetImageCount(), 3);
    for (int status : {0, 1, 4}) {
        data.SetArchiveStatus(status);
        EXPECT_FALSE(data.IsOffline()) << status;
    }
    // Only 2 and 3 of the tested states mean offline; 4 does not, so a comparison such as "2 or
    // more" would be wrong.
    for (int status : {2, 3}) {
        data.SetArchiveStatus(status);
        EXPECT_TRUE(data.IsOffline()) << status;
    }
}

TEST(TItemDataRecord, OwnsItsListsButNotItsRow)
{
    int deletions = 0;
    auto* row = new CountedDataset(deletions);
    {
        // The block ends the record's life, so the deletions can be counted while the row still
        // exists.
        TItemData data(row);
        for (int i = 0; i < 2; ++i) {
            auto* entry = new TListItem();
            entry->Data = new CountedDataset(deletions);
            data.ImageItems.push_back(entry);
        }
        // The record's destructor has to cope with an entry whose Data is null.
        data.ImageItems.push_back(new TListItem()); // an entry without data
        data.HangingDatasets.push_back(new CountedDataset(deletions));
        data.PresentationStates.push_back(new CountedDataset(deletions));
    }
    // Two image items, one hanging dataset and one presentation state make 4. A fifth would mean
    // that the record had deleted its row, which belongs to the caller.
    EXPECT_EQ(deletions, 4);
    delete row;
    EXPECT_EQ(deletions, 5);
}

class ItemDataForm : public navtest::StudyTreeTest
{
};

TEST_F(ItemDataForm, NullSafeAccessorsAndCaptions)
{
    // Each accessor accepts a null item or record and answers false, 0 or an empty text, so
    // callers need no check of their own.
    EXPECT_FALSE(form->IsSeriesItem(nullptr));
    EXPECT_FALSE(form->IsScoutItem(nullptr));
    EXPECT_EQ(form->GetItemImageCount(nullptr), 0);
    EXPECT_EQ(form->GetModality(nullptr), "");
    EXPECT_EQ(form->GetSeriesCaption(nullptr), "");
    EXPECT_EQ(form->GetDeviceName(nullptr), "");
    EXPECT_FALSE(form->IsItemShown(nullptr));
    EXPECT_EQ(form->GetShownSeriesText(nullptr, nullptr), "");
    EXPECT_EQ(form->GetReportMarkText(nullptr), "");
    EXPECT_EQ(form->GetThumbnailPathText(nullptr), "");

    TItemData data(nullptr);
    data.SetSeriesDescription("Desc");
    // "PR" and "SR" are put before the description. The comparison respects case, so "pr" gets no
    // prefix, and neither does another modality such as "RTDOSE".
    data.SetModality("PR");
    EXPECT_EQ(form->GetSeriesCaption(&data), "PR: Desc");
    data.SetModality("pr");
    EXPECT_EQ(form->GetSeriesCaption(&data), "Desc");
    data.SetModality("RTDOSE");
    EXPECT_EQ(form->GetSeriesCaption(&data), "Desc");
    data.SetModality("SR");
    EXPECT_EQ(form->GetSeriesCaption(&data), "SR: Desc");
    data.SetStudyDescription("Thorax");
    // The flag puts the marker for prior studies before the description.
    data.SetPriorStudy(1);
    EXPECT_EQ(form->GetStudyDescriptionText(&data), "VORAUFNAHMEN   Thorax");
    EXPECT_EQ(form->GetThumbnailPathText(&data), "");

    // The record only refers to the row. The row is declared first and so outlives it.
    auto row = Row({{0x0008, 0x1090, "Scanner X"}});
    TItemData withRow(row.get());
    // The device name is read from the row's element (0008,1090); the form and the record must
    // agree on it.
    EXPECT_EQ(form->GetDeviceName(&withRow), "Scanner X");
    EXPECT_EQ(withRow.GetDeviceName(), "Scanner X");
}

TEST_F(ItemDataForm, ShownSeriesAndReportMark)
{
    // The store is a local and dies before the fixture's tree, hence the clean-up at the end of
    // the test.
    TDataMan store;
    form->Context.Store = &store;
    // The four rows differ only in their series, so they all end up under one study.
    Insert(SeriesRow("s1"));
    Insert(SeriesRow("s2"));
    Insert(SeriesRow("s3"));
    Insert(SeriesRow("s4"));
    TElTreeItem* study = tree->Items().RootItem(0)->Child(0);
    store.GetSerieBilder(0)->ItemData = Record(study->Child(0)); // visible window
    store.GetSerieBilder(2)->ItemData = Record(study->Child(1)); // hidden window
    // Stands in for the viewers: slot 0 is in a visible window, slot 2 in a hidden one. The flag
    // selects between the visible slots and all of them.
    form->ViewerSeriesSlotsCall = [](bool visibleOnly) {
        return visibleOnly ? std::vector<int32_t>{0} : std::vector<int32_t>{0, 2};
    };
    int32_t shown = -1;
    // One of four series counts as shown. The series in the hidden window is loaded but does not
    // count, and the same number comes back through the pointer.
    EXPECT_EQ(form->GetShownSeriesText(study, &shown), "(1/4)");
    EXPECT_EQ(shown, 1);
    EXPECT_TRUE(form->IsItemShown(Record(study->Child(0))));
    EXPECT_FALSE(form->IsItemShown(Record(study->Child(1))));

    EXPECT_EQ(form->GetReportMarkText(study), "");
    // Only the last of the four series gets a report, so the mark depends on looking through all
    // of them.
    Record(study->Child(3))->SetReport(1);
    EXPECT_EQ(form->GetReportMarkText(study), "B.");
    // Deleting items clears references in the store, so the tree has to go while the store still
    // exists. Only then may the form's pointer to it be dropped.
    tree.reset();
    form->Context.Store = nullptr;
}

// Deleting a tree item clears every reference to it: the store's series
// records and the viewers' (through the seam), before the record is freed.
TEST_F(ItemDataForm, DeletingAnItemClearsWhatPointsAtIt)
{
    TDataMan store;
    form->Context.Store = &store;
    Insert(SeriesRow("s1"));
    Insert(SeriesRow("s2"));
    TElTreeItem* study = tree->Items().RootItem(0)->Child(0);
    TElTreeItem* first = study->Child(0);
    TItemData* firstData = Record(first);
    // Two separate slots: one refers to the item about to be deleted, the other to its sibling and
    // must stay untouched.
    SerieBilder* loaded = store.GetSerieBilder(4);
    loaded->ItemData = firstData;
    loaded->TreeItem = first;
    SerieBilder* other = store.GetSerieBilder(6);
    other->ItemData = Record(study->Child(1));
    // This global also points at the item and would dangle if the deletion did not reset it.
    LastOpenedTreeItem = first;
    std::vector<std::pair<TElTreeItem*, TItemData*>> told;
    // Records what the viewers are told, so the test can check that it happens exactly once for
    // the deleted item.
    form->ForgetTreeItemInViewersCall = [&](TElTreeItem* item, TItemData* data) { told.emplace_back(item, data); };

    first->Delete();
    EXPECT_EQ(loaded->ItemData, nullptr);
    EXPECT_EQ(loaded->TreeItem, nullptr);
    EXPECT_NE(other->ItemData, nullptr);
    EXPECT_EQ(LastOpenedTreeItem, nullptr);
    ASSERT_EQ(told.size(), 1u);
    // The record is freed by now. Its address may still be compared, but firstData must not be
    // followed.
    EXPECT_EQ(told[0].second, firstData);

    // Clearing the whole tree reaches the other series too.
    tree->Items().Clear();
    EXPECT_EQ(other->ItemData, nullptr);
    EXPECT_EQ(LastInsertedSeriesItem, nullptr);
    // The store ends with this test while the form lives on, so the form must not keep its
    // address.
    form->Context.Store = nullptr;
}

// A fake server: connections that report connected and record requests.
class FakeControl : public QVControlConnection
{
public:
    bool isConnected() override { return true; }
    void addFile(const TQVString& id) override { requested.push_back(id); }
    std::vector<TQVString> requested;
};

class FakeData : public QVDataConnection
{
public:
    bool isConnected() override { return true; }
    // Returning null means that the file is not there yet, so the caller goes on to request it
    // through the control connection. The take flag is kept for the test to check.
    HGLOBAL getFile(const TQVString& id, bool take) override
    {
        asked.push_back(id);
        takes.push_back(take);
        return nullptr;
    }
    std::vector<TQVString> asked;
    std::vector<bool> takes;
};

class SeriesThumbnails : public navtest::StudyTreeTest
{
protected:
    SeriesThumbnails()
    {
        server.name = "thumbs";
        server.controlConnection = devodirtest::unowned(control);
        server.dataConnection = devodirtest::unowned(data);
        // The server is registered by address, so it has to be taken off the list again before
        // this fixture's members are destroyed.
        AddIODServer(&server);
    }
    ~SeriesThumbnails() override
    {
        // The tree belongs to the base class and would otherwise outlive the server and its
        // connections. Its items go first, then the registration.
        tree.reset();
        RemoveIODServer("thumbs");
    }
    std::unique_ptr<QVDicomDataset> ThumbRow(const std::string& uid, const std::string& path)
    {
        // Element (9911,10B0) holds the thumbnail's path and (9917,1052) the name of the server
        // that has it; both are read back from the record in the tests.
        return SeriesRow(uid, {{0x9911, 0x10B0, path}, {0x9917, 0x1052, "thumbs"}, {0x9911, 0x10B2, "1"},
                               {0x9913, 0x1058, uid}});
    }
    QVIODServer server;
    FakeControl control;
    FakeData data;
};

TEST_F(SeriesThumbnails, EarlyLoadAsksTheServerOnce)
{
    // Has to be set before the insert, because the request is made while the series item is
    // created.
    EarlyThumbLoad = true;
    Insert(ThumbRow("s1", "C:\\thumbs\\1.jpg"));
    TItemData* series = Record(tree->Items().RootItem(0)->Child(0)->Child(0));
    ASSERT_EQ(data.asked.size(), 1u);
    EXPECT_EQ(data.asked[0], "C:\\thumbs\\1.jpg");
    // The file is looked up without being taken out of the connection.
    EXPECT_FALSE(data.takes[0]);
    ASSERT_EQ(control.requested.size(), 1u);
    // The record remembers the request, so it can be told apart from a series not yet asked for.
    EXPECT_TRUE(series->IsThumbnailRequested());
    EXPECT_EQ(series->GetThumbnailPath(), "C:\\thumbs\\1.jpg");
    EXPECT_EQ(series->GetServerName(), "thumbs");

    // Another row of the same series asks for nothing more.
    Insert(ThumbRow("s1", "C:\\thumbs\\1.jpg"));
    // The second row must update the existing series item instead of adding one, or the request
    // would be repeated.
    EXPECT_EQ(tree->Items().RootItem(0)->Child(0)->Count(), 1);
    EXPECT_EQ(data.asked.size(), 1u);
    EXPECT_EQ(control.requested.size(), 1u);
}

TEST_F(SeriesThumbnails, NoRequestWithoutEarlyLoadOrServer)
{
    // Here the server is known but early loading is off; below it is on but the server name is not
    // registered. Either one is enough to prevent the request.
    Insert(ThumbRow("s1", "C:\\thumbs\\1.jpg"));
    EXPECT_TRUE(control.requested.empty());
    EarlyThumbLoad = true;
    Insert(SeriesRow("s2", {{0x9911, 0x10B0, "x.jpg"}, {0x9917, 0x1052, "nowhere"}, {0x0020, 0x000D, "9"}}));
    EXPECT_TRUE(control.requested.empty());
}

// Outside database mode a series item reads no picture when it is made: the
// tree's row drawing reads it when the row is first drawn (the navigation
// rows' tests), so a folder of 20,000 series read from its index does not
// load 20,000 pictures on the window's thread before its first image.
TEST_F(SeriesThumbnails, LocalFilesAreReadWhenTheirRowIsDrawnNotWhenTheItemIsMade)
{
    UseDatabase = false;
    const std::string good = temp.path() + "/good.png";
    QImage picture(4, 3, QImage::Format_RGB32);
    picture.fill(Qt::red);
    ASSERT_TRUE(picture.save(QString::fromStdString(good)));
    const std::string bad = temp.path() + "/bad.jpg";
    // The temporary stream is closed at the end of this statement, so the file is complete before
    // the row is inserted.
    std::ofstream(bad) << "not a picture";

    // A readable picture, a broken one and a missing one: creating the item must treat all three
    // alike, since the file is not opened at this point.
    Insert(SeriesRow("s1", {{0x9911, 0x10B0, good}}));
    Insert(SeriesRow("s2", {{0x9911, 0x10B0, bad}}));
    Insert(SeriesRow("s3", {{0x9911, 0x10B0, temp.path() + "/missing.jpg"}}));
    TElTreeItem* study = tree->Items().RootItem(0)->Child(0);
    ASSERT_EQ(study->Count(), 3);
    for (int32_t i = 0; i < 3; ++i) {
        SCOPED_TRACE(i);
        TElCellStyle* style = study->Child(i)->Styles(0);
        ASSERT_NE(style, nullptr);
        EXPECT_EQ(style->Picture(), nullptr);
        // Not marked as read: the first drawing of the row reads the file.
        EXPECT_NE(style->Tag, 1);
        // The path is kept even for the broken and the missing file, because the later drawing
        // needs it.
        EXPECT_EQ(Record(study->Child(i))->GetThumbnailPath(), i == 0   ? good
                                                                : i == 1 ? bad
                                                                         : temp.path() + "/missing.jpg");
    }
    EXPECT_TRUE(control.requested.empty());
}

TEST_F(ItemDataForm, ResetRowElement)
{
    auto row = Row({{0x9911, 0x10C0, "7"}});
    form->ResetRowElement10C0(row.get());
    EXPECT_EQ(row->getElementValue(QVTagAddress(0x9911, 0x10C0, 0)), "0");
    // A null row is accepted and ignored.
    form->ResetRowElement10C0(nullptr);
    // There is no result to check; the call only has to return.
    form->OnStudyRowRefreshed(row.get());
}

TEST_F(ItemDataForm, DicomDateAndTimeTexts)
{
    EXPECT_EQ(form->FormatDicomDate("19500102"), "02.01.1950");
    EXPECT_EQ(form->FormatDicomDate(""), "");
    // Only the date part of a text that already has the German form is kept.
    EXPECT_EQ(form->FormatDicomDate("02.01.1950 10:15:00"), "02.01.1950");
    // A text that is no date stays as it is; an ACR-NEMA date is read.
    EXPECT_EQ(form->FormatDicomDate("195001"), "195001");
    EXPECT_EQ(form->FormatDicomDate("19"), "19");
    // Ten places are not reached here, so the text is returned unchanged instead of being cut into
    // a wrong date.
    EXPECT_EQ(form->FormatDicomDate("1990/01/"), "1990/01/");
    EXPECT_EQ(form->FormatDicomDate("1999.05.24"), "24.05.1999");
    // The fraction of a second is dropped.
    EXPECT_EQ(form->FormatDicomTime("101530.25"), "10:15:30");
    // The time is cut by position without a check for completeness: missing seconds leave the
    // colon at the end, and an empty text gives just the two colons.
    EXPECT_EQ(form->FormatDicomTime("1015"), "10:15:");
    EXPECT_EQ(form->FormatDicomTime(""), "::");
}

TEST_F(ItemDataForm, LastPathPart)
{
    // Without any separator the result is empty and not the whole text.
    EXPECT_EQ(form->ExtractLastPathPart("IM1"), "");
    EXPECT_EQ(form->ExtractLastPathPart("/cd/DICOM/IM1"), "IM1");
    EXPECT_EQ(form->ExtractLastPathPart("C:\\cd\\IM1.jpg"), "IM1.jpg");
    // One separator at the end is ignored. With two, as in the next line, the part before the
    // ignored one is empty, and so is the result.
    EXPECT_EQ(form->ExtractLastPathPart("/cd/DICOM/"), "DICOM");
    EXPECT_EQ(form->ExtractLastPathPart("/cd/DICOM//"), "");
    EXPECT_EQ(form->ExtractLastPathPart("http://host:80/a/b.txt"), "b.txt");
}

} // namespace

// The record's texts stay apart whatever order, length (across the long
// length form from 255 on) and emptiness they are set in.
TEST(TItemDataRecord, TextsStayApartThroughChanges)
{
    using Getter = TQVString (TItemData::*)() const;
    using Setter = void (TItemData::*)(const TQVString&);
    // The five fields include the first and the last text of the record as well as some between
    // them, so a change of length is tried before, between and behind other texts.
    const std::pair<Getter, Setter> fields[] = {
        {&TItemData::GetThumbnailPath, &TItemData::SetThumbnailPath},         // first
        {&TItemData::GetModality, &TItemData::SetModality},
        {&TItemData::GetReportText, &TItemData::SetReportText},
        {&TItemData::GetStudyTime, &TItemData::SetStudyTime},
        {&TItemData::GetSeriesDescription, &TItemData::SetSeriesDescription}, // last
    };
    struct Step
    {
        size_t field;
        TQVString value;
    };
    // The values go up and down across the limit: 300 and 255 need the long form, 254 does not.
    // 70000 does not fit into 16 bits, and the text with the umlaut has more bytes than
    // characters. Filled fields are also emptied and filled again.
    const Step steps[] = {
        {3, "10:15:00"},          {1, "CT"},           {4, TQVString(300, 'd')}, {2, TQVString(255, 'r')},
        {2, TQVString(254, 'q')}, {1, ""},             {0, "/p/thumb.bmp"},      {4, "short"},
        {3, ""},                  {1, "MR"},           {0, TQVString(70000, 't')}, {4, ""},
        {2, "\xC3\xA4 report"},   {0, ""},             {1, ""},                   {2, ""},
        {1, "SR"},
    };
    TItemData record(nullptr);
    // Starts with empty texts, which is also what a new record must return for each field.
    std::vector<TQVString> expected(std::size(fields));
    for (size_t s = 0; s < std::size(steps); ++s) {
        // Names the step in a failure message, since the same checks run after all 17 steps.
        SCOPED_TRACE(s);
        (record.*fields[steps[s].field].second)(steps[s].value);
        expected[steps[s].field] = steps[s].value;
        // Reads back all five fields and not just the changed one, so damage to a neighbour is
        // noticed at the step that caused it.
        for (size_t f = 0; f < std::size(fields); ++f)
            EXPECT_EQ((record.*fields[f].first)(), expected[f]) << "field " << f;
        // Texts never set stay empty.
        EXPECT_EQ(record.GetAccessionNumber(), "");
        EXPECT_EQ(record.GetServerName(), "");
    }
}

// The image lists of series against the real image server: the requests of
// the series image query and of the study's pre-query, the rows they list,
// the lists stored in the series items, and the highest instance number of
// a study's secondary capture series.

#include "SeriesQueryTestSupport.h"

#include "../../server/test/SupervisorTestSupport.h"

#include "ControllerGlobals.h"
#include "ImageStoreRecords.h"
#include "ReportQueryCalls.h"
#include "ScanListRows.h"
#include "SettingsGlobals.h"
#include "TDataMan.h"
#include "TFORM_MAIN.h"
#include "TListView.h"
#include "ViewerControllerCalls.h"

#include <QWidget>

namespace {

using seriesquery::Keys;
using seriesquery::SeriesQueryServer;
using seriesquery::writeImage;

// The other UIDs grow from this one: a series appends its number and an image then its instance
// number, so 2.25.700.2.1 is image 1 of series 2.
constexpr const char* StudyUid = "2.25.700";

std::string seriesUid(int32_t series)
{
    return std::string(StudyUid) + "." + std::to_string(series);
}

// Fixture for the image queries. A test calls startStudy first: it fills `studyItem` and `series`,
// which stay empty until then, with pointers to the items the server's answer put into `tree`.
class ImageQueryServer : public SeriesQueryServer
{
protected:
    ImageQueryServer() : savedPreload(PreloadImages), savedReduce(ReduceImageDatasets)
    {
        // The settings' defaults.
        PreloadImages = false;
        ReduceImageDatasets = true;
    }
    // Both settings are globals that outlive the test, so the values read in the constructor go
    // back whatever a test set in between.
    ~ImageQueryServer() override
    {
        PreloadImages = savedPreload;
        ReduceImageDatasets = savedReduce;
    }

    // Three CT series of one study, their slices written out of order, and
    // with `captures` a secondary capture series 9999 of the same study.
    void startStudy(const std::vector<std::string>& captures = {})
    {
        writeStudy(zaz, captures);
        connect(zaz);
        // The series query fills `tree`, and the loop below collects from it. The tests rely on
        // the tree's order: `series[0]` is series 1, `series[1]` is series 2 and so on.
        queryIODSeriesfromDcmPatientID(std::stoi(patientNumber("Schicht^Anna")));
        for (int32_t i = 0; i < tree.Items().Count(); ++i) {
            TElTreeItem* item = tree.Items().Item(i);
            auto* data = static_cast<TItemData*>(item->Data);
            // Items without data are passed over, so the null check has to come before either kind
            // is asked for.
            if (data != nullptr && data->IsStudy())
                studyItem = item;
            if (data != nullptr && data->IsSeries())
                series.push_back(data);
        }
        // A failed ASSERT here only returns from this helper and the test goes on. That is why the
        // tests check `series.size()` again before they index it.
        ASSERT_NE(studyItem, nullptr);
    }

    // Takes the server as a parameter so that a second server can be given the same study, as the
    // test with DATA2 does.
    static void writeStudy(const zaztest::ZazTestServer& server, const std::vector<std::string>& captures = {})
    {
        // This file brings in a second patient; the test that nests a series query looks that
        // patient up as the one not named Schicht^Anna.
        std::filesystem::copy_file(devodirtest::pydicomFile("CT_small.dcm"), server.root() / "CT_small.dcm");
        // With the instances written as 3, 1, 2, a list that merely followed the writing order
        // would fail against slicesOf, which expects 1, 2, 3.
        for (int32_t s = 1; s <= 3; ++s)
            for (const char* instance : {"3", "1", "2"})
                writeImage(server.root() / "anna" / ("s" + std::to_string(s) + "_" + instance + ".dcm"),
                           {"Schicht^Anna", "A-1", "19700101", "F", StudyUid, seriesUid(s), "CT",
                            std::to_string(s), instance});
        for (const std::string& instance : captures)
            writeImage(server.root() / "anna" / ("sc_" + instance + ".dcm"),
                       {"Schicht^Anna", "A-1", "19700101", "F", StudyUid, seriesUid(9999), "CT", "9999", instance});
    }

    // The SOP instance UIDs of the form's image list or of a stored list.
    std::vector<std::string> listedUids() const
    {
        std::vector<std::string> uids;
        for (const SeriesImageRow& row : form->Loader->SelectedList)
            uids.push_back(row.SopInstanceUid);
        return uids;
    }
    // Column 10 of a stored entry holds the SOP instance UID; the full column layout is spelled
    // out in the test of the listed rows.
    static std::vector<std::string> storedUids(const TItemData& item)
    {
        std::vector<std::string> uids;
        for (const TListItem* row : item.ImageItems)
            uids.push_back(row->SubItem(10));
        return uids;
    }
    // The expected list in ascending instance order: for series 2 it is 2.25.700.2.1,
    // 2.25.700.2.2, 2.25.700.2.3.
    static std::vector<std::string> slicesOf(int32_t s)
    {
        return {seriesUid(s) + ".1", seriesUid(s) + ".2", seriesUid(s) + ".3"};
    }

    TElTreeItem* studyItem = nullptr;
    std::vector<TItemData*> series;

private:
    bool savedPreload;
    bool savedReduce;
};

// Edits one series row and the settings for each case, loads the series and compares the single
// request the server received, key by key.
TEST_F(ImageQueryServer, TheImageRequestOfASeriesFollowsItsRowAndTheSettings)
{
    startStudy();
    ASSERT_EQ(series.size(), 3u);
    TItemData& first = *series[0];
    // This is the item's own dataset, not a copy, so what the loop puts into it is what GetSeries
    // builds the next request from.
    IQVDataset* row = first.GetDataset();
    struct Case
    {
        const char* name;
        bool reduce;
        bool range;
        bool oneImage;
        const char* separation; // nullptr: the row has none
    };
    // Plain, range and single-image series each run with and without the reduction. The separation
    // value varies between "5", "0" and absent, since only "5" may change the request.
    const Case cases[] = {
        {"plain reduced", true, false, false, "0"}, {"plain full", false, false, false, "5"},
        {"range reduced", true, true, false, nullptr}, {"range full", false, true, false, "0"},
        {"one image reduced", true, false, true, "5"}, {"one image full", false, false, true, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ReduceImageDatasets = c.reduce;
        // Each case sets every switch anew, because item, row and globals carry over from the case
        // before.
        first.SetHasImageRange(c.range ? 1 : 0);
        UseSOPInstanceOnSeriesLevel = c.oneImage;
        // The single-image cases need both the setting and a modality of CR. The instance UID is
        // put into the row in all cases, so its absence from the other requests shows that it was
        // left out on purpose.
        rowvalues::Put(row, 0x0008, 0x0060, c.oneImage ? "CR" : "CT");
        rowvalues::Put(row, 0x0008, 0x0018, seriesUid(1) + ".2");
        // Gives the row a value for a key that must not be sent; without it the check for
        // 9913,1058 below would prove little.
        rowvalues::Put(row, 0x9913, 0x1058, "7");
        if (c.separation != nullptr)
            rowvalues::Put(row, 0x9911, 0x10B3, c.separation);
        else
            row->removeElement(QVTagAddress(0x9911, 0x10B3, 0));
        // A series with a stored list is served from that list without a request, so the list of
        // the previous case has to go first.
        first.ClearImageItems();
        const size_t before = requests(zaz).size();

        form->Loader->GetSeries(&first);

        const auto sent = requests(zaz);
        // Stops the test unless exactly one request arrived; otherwise `sent.back()` could be the
        // request of an earlier case.
        ASSERT_EQ(sent.size(), before + 1);
        const Keys& keys = sent.back();
        // These keys must be absent altogether, not just empty, even where the row has a value for
        // them.
        for (const char* never : {"9917,1052", "9913,1058", "9913,10E9", "9911,10B3", "9911,10B4", "9911,10B5",
                                  "9911,10B6", "0008,1030", "0010,0010", "0008,103E"})
            EXPECT_EQ(keys.count(never), 0u) << never;
        // These keys must be present with an empty value, which asks the server to return them.
        // The word "missing" stands in for an absent key so that at() does not throw.
        for (const char* returned : {"0008,0016", "0020,0011", "0020,0013", "3333,1003", "3333,1004", "9911,10A0",
                                     "9911,10AF", "9911,10BA", "9913,1070", "9913,1072"})
            EXPECT_EQ(keys.count(returned) == 1 ? keys.at(returned) : "missing", "") << returned;
        // A range series sends the flag as "1" and leaves out the series UID; the others send "0"
        // together with the UID.
        EXPECT_EQ(keys.at("9911,10AB"), c.range ? "1" : "0");
        EXPECT_EQ(keys.count("0020,000E"), c.range ? 0u : 1u);
        EXPECT_EQ(keys.at("0008,0018"), c.oneImage ? seriesUid(1) + ".2" : "");
        // The separation travels under another key, 9913,1034, and only for "5". Both "0" and an
        // absent element must leave that key out.
        const bool separated = c.separation != nullptr && std::string(c.separation) == "5";
        EXPECT_EQ(keys.count("9913,1034") == 1 ? keys.at("9913,1034") : "none", separated ? "5" : "none");
        // The study and patient keys stay only without the reduction; the
        // study's time and referrer then go out empty.
        for (const char* studyKey : {"0010,0020", "0020,000D", "0010,0030", "0010,0040", "0008,0020"})
            EXPECT_EQ(keys.count(studyKey), c.reduce ? 0u : 1u) << studyKey;
        // Tells three outcomes apart: a key that is absent reads as "removed", one that is present
        // must be empty, and a value in it fails in either mode.
        for (const char* emptied : {"0008,0030", "0008,0090", "9913,1033", "9911,10BC"})
            EXPECT_EQ(keys.count(emptied) == 1 ? keys.at(emptied) : "removed", c.reduce ? "removed" : "") << emptied;
        if (!c.reduce) {
            EXPECT_EQ(keys.at("0010,0020"), "A-1");
            EXPECT_EQ(keys.at("0020,000D"), StudyUid);
        }
    }
}

// Loads series 2 and compares the form's list with the list stored in the item, row by row, then
// checks the running numbers and where the timing line went.
TEST_F(ImageQueryServer, ASeriesListsItsImagesInOrderWithTheirRowsAndTheTimeGoesToTheDebugger)
{
    suptest::DebugCapture debug;
    startStudy();
    ASSERT_EQ(series.size(), 3u);
    // The row counter is global and earlier queries may have moved it, so the numbers are checked
    // relative to its value here.
    const int32_t firstNumber = ListRowNumber;

    form->Loader->GetSeries(series[1]);

    EXPECT_EQ(listedUids(), slicesOf(2));
    EXPECT_EQ(storedUids(*series[1]), slicesOf(2));
    const SeriesImageRows& items = form->Loader->SelectedList;
    ASSERT_EQ(items.size(), 3u);
    ASSERT_EQ(series[1]->ImageItems.size(), 3u);
    std::vector<int32_t> numbers;
    // The two lists are separate containers, walked side by side: the index serves the form's rows
    // and this iterator the stored entries. Their equal sizes were asserted above, which keeps the
    // iterator in range.
    auto cached = series[1]->ImageItems.begin();
    for (size_t i = 0; i < items.size(); ++i, ++cached) {
        const SeriesImageRow& row = items[i];
        SCOPED_TRACE(i);
        IQVDataset* data = row.Dataset.get();
        ASSERT_NE(data, nullptr);
        EXPECT_EQ(row.SeriesNumber, "2");
        EXPECT_EQ(row.InstanceNumber, std::to_string(i + 1));
        // The file name is the concatenation of the two elements 3333,1003 and 3333,1004, in that
        // order.
        EXPECT_EQ(row.File, rowvalues::Text(data, 0x3333, 0x1003) + rowvalues::Text(data, 0x3333, 0x1004));
        EXPECT_EQ(row.SopInstanceUid, seriesUid(2) + "." + std::to_string(i + 1));
        EXPECT_FALSE(row.ScoutLines);
        EXPECT_FALSE(rowvalues::Text(data, 0x3333, 0x1004).empty());
        // Every row of the query carries the server name, here the empty one.
        EXPECT_TRUE(rowvalues::Has(data, 0x9917, 0x1052));
        // Has is checked as well as the text, since an absent element and an empty one both read
        // as "".
        EXPECT_EQ(rowvalues::Text(data, 0x9917, 0x1052), "");
        numbers.push_back(std::stoi(row.RowNumber));
        // The item's cache keeps the rows as the image answers' list
        // entries, with a dataset of their own.
        const TListItem& entry = **cached;
        EXPECT_EQ(entry.Caption, "Name");
        ASSERT_EQ(entry.SubItems.size(), 14u);
        // Several columns hold fixed words such as "PatID" in place of values. The spelling
        // "Modlaity" is part of the entry and has to match exactly.
        const std::vector<std::string> expected = {
            "PatID", "StudyDate", "2", std::to_string(i + 1), row.File, "BirthDate", "Modlaity", "sex", "StudyDesc",
            row.RowNumber, row.SopInstanceUid, "SeriesDesc", "0", ""};
        for (size_t k = 0; k < expected.size(); ++k)
            EXPECT_EQ(entry.SubItem(k), expected[k]) << k;
        ASSERT_NE(entry.Data, nullptr);
        // The pointers must differ while the contents agree, so dropping the form's list does not
        // take the stored entry's dataset with it.
        EXPECT_NE(entry.Data, static_cast<void*>(data));
        EXPECT_EQ(rowvalues::Text(static_cast<IQVDataset*>(entry.Data), 0x3333, 0x1004),
                  rowvalues::Text(data, 0x3333, 0x1004));
    }
    // The rows took the running number in arrival order, one each.
    std::sort(numbers.begin(), numbers.end());
    // The list is ordered by instance but numbered by arrival, so the numbers are sorted before
    // comparing. Starting at 5, say, they must be 5, 6, 7 and leave the counter at 8.
    EXPECT_EQ(numbers, (std::vector<int32_t>{firstNumber, firstNumber + 1, firstNumber + 2}));
    EXPECT_EQ(ListRowNumber, firstNumber + 3);
    EXPECT_EQ(log.count("queryIODImages called"), 1u);
    EXPECT_EQ(log.count("queryIODImages -> result start"), 1u);
    EXPECT_EQ(log.count("Received Dataset with empty filename"), 0u);
    // The timing line belongs in the debugger output, so the log must not have it; the loop below
    // then looks for it in the captured texts.
    EXPECT_EQ(log.count("Nur query: "), 0u);
    size_t nurQuery = 0;
    // Counts the lines that start with the prefix and contain no comma. Exactly one may appear for
    // the one query.
    for (const std::string& line : debug.texts())
        if (line.rfind("Nur query: ", 0) == 0 && line.find(',') == std::string::npos)
            ++nurQuery;
    EXPECT_EQ(nurQuery, 1u);
}

// Runs the pre-query with the setting off and then on, and compares the requests with the tree's
// order and the stored lists with the expected slices.
TEST_F(ImageQueryServer, TheStudyPreQueryListsEverySeriesInOneRunInChildOrder)
{
    startStudy();
    ASSERT_EQ(series.size(), 3u);
    const size_t before = requests(zaz).size();

    PreloadImages = false;
    queryIODImagesPre(studyItem);
    // With PreloadImages off the call must return without asking the server, so the request count
    // stays as it was.
    EXPECT_EQ(requests(zaz).size(), before);

    PreloadImages = true;
    queryIODImagesPre(studyItem);

    const auto sent = requests(zaz);
    ASSERT_EQ(sent.size(), before + 3);
    for (int32_t s = 1; s <= 3; ++s) {
        SCOPED_TRACE(s);
        // Requests are matched by position: series 1 is at `before`, series 2 at `before + 1`. A
        // different sending order fails on the series UID.
        const Keys& keys = sent[before + size_t(s) - 1];
        EXPECT_EQ(keys.at("0020,000E"), seriesUid(s));
        // The pre-query keeps the row's study keys and asks for no time.
        EXPECT_EQ(keys.at("0010,0010"), "Schicht^Anna");
        EXPECT_EQ(keys.at("0020,000D"), StudyUid);
        EXPECT_EQ(keys.count("0008,0030"), 0u);
        EXPECT_EQ(keys.count("0008,0090"), 0u);
        EXPECT_EQ(keys.count("9911,10B3"), 0u);
        EXPECT_EQ(keys.at("9911,10AB"), "0");
        EXPECT_EQ(keys.at("0008,0018"), "");
        EXPECT_EQ(keys.at("0020,0013"), "");
        EXPECT_EQ(storedUids(*series[size_t(s) - 1]), slicesOf(s));
    }
    EXPECT_EQ(log.count("queryIODImages Pre-> result start"), 3u);
    EXPECT_EQ(log.count("queryIODImages Pre-> result stop"), 3u);
    // The loader's ordinary image query has its own log line, so a count of zero shows that the
    // pre-query did not go through it.
    EXPECT_EQ(log.count("queryIODImages Pre-> query"), 0u);
    EXPECT_EQ(log.count("queryIODImages called"), 0u);

    // Loading a series now takes its stored list and asks nothing; a second
    // pre-query of the study sends nothing either.
    form->Loader->GetSeries(series[1]);
    // The log line and the unchanged request count at the end together show that the list came
    // from the item.
    EXPECT_EQ(log.count("GetSeries (use prefilled list)"), 1u);
    EXPECT_EQ(listedUids(), slicesOf(2));
    queryIODImagesPre(studyItem);
    EXPECT_EQ(requests(zaz).size(), before + 3);
}

// Breaks the pre-query off after two requests and checks that their uncollected answers do not
// turn up in the list of a series loaded afterwards.
TEST_F(ImageQueryServer, APreQueryCutShortLeavesItsAnswersToNoLaterQuery)
{
    startStudy();
    ASSERT_EQ(series.size(), 3u);
    PreloadImages = true;
    QVIODServer* server = GetIODServer("DATA", "");
    ASSERT_NE(server, nullptr);
    // Kept so the connection can be put back after the pre-query; the later GetSeries needs it to
    // send its request.
    const auto control = server->controlConnection;
    // Before the third request the server loses its control connection: two
    // requests went out, their answers come and nobody collects them.
    int32_t marks = 0;
    // The mark call serves as a hook into the pre-query's loop: the third call comes after two
    // requests have gone out and before the third, so exactly two are left unanswered.
    form->Loader->Calls.SetSidePanelStudyMark = [&](TItemData*, uint8_t) {
        if (++marks == 3)
            server->controlConnection = nullptr;
    };
    const size_t before = requests(zaz).size();
    queryIODImagesPre(studyItem);
    server->controlConnection = control;
    // Nobody waits for these answers, so the server's journal may lag behind. The check polls for
    // both requests before comparing the count.
    iodlive::eventually([&] { return requests(zaz).size() >= before + 2; });
    EXPECT_EQ(requests(zaz).size(), before + 2);
    for (const TItemData* item : series)
        EXPECT_TRUE(item->ImageItems.empty());

    // The next image query lists its own series only.
    form->Loader->GetSeries(series[2]);
    // Rows left over from series 1 or 2 would show here as foreign UIDs, in the form's list or in
    // the stored one.
    EXPECT_EQ(listedUids(), slicesOf(3));
    EXPECT_EQ(storedUids(*series[2]), slicesOf(3));
}

// Starts a series query from inside the pre-query's waiting loop and checks that neither query
// takes rows meant for the other.
TEST_F(ImageQueryServer, AQueryStartedInsideThePreQueryGetsOnlyItsOwnRows)
{
    startStudy();
    ASSERT_EQ(series.size(), 3u);
    PreloadImages = true;
    // Picks the number of the patient from CT_small.dcm. The assertion on one row keeps `other[0]`
    // unambiguous.
    const auto other = zaz.query("SELECT Number FROM ZazPatient WHERE Name <> 'Schicht^Anna'");
    ASSERT_EQ(other.size(), 1u);
    const size_t seriesRowsBefore = seriesRows(tree).size();
    const size_t rowsLogged = log.count("queryIODSeriesfromDcmPatientID -> result: ");
    // The first answer's stop waits until the pre-query waits to send its
    // second request; a series query then starts inside that wait.
    ASSERT_EQ(zaz.command("hold on"), "ok hold on");
    // The nested query waits as well and can run the same hook again. The flag is set before the
    // query starts, so the hook does its work once and does not recurse.
    bool started = false;
    pairs[0]->control->processMessages = [&] {
        if (started)
            return;
        started = true;
        // The held answer is released before the nested query starts, as that query needs the
        // server to answer again.
        EXPECT_EQ(zaz.command("hold off"), "ok hold off");
        queryIODSeriesfromDcmPatientID(std::stoi(other[0]));
    };
    const size_t before = requests(zaz).size();

    queryIODImagesPre(studyItem);

    // The hook refers to local variables of this test, so it is removed before they go out of
    // scope.
    pairs[0]->control->processMessages = nullptr;
    ASSERT_TRUE(started);
    const auto sent = requests(zaz);
    // Three image requests and one series request. The nested one sits at `before + 1`, between
    // series 1 and series 2, which proves it ran inside the pre-query.
    ASSERT_EQ(sent.size(), before + 4);
    EXPECT_EQ(sent[before].at("0020,000E"), seriesUid(1));
    EXPECT_EQ(sent[before + 1].at("9913,1031"), other[0]);
    EXPECT_EQ(sent[before + 2].at("0020,000E"), seriesUid(2));
    EXPECT_EQ(sent[before + 3].at("0020,000E"), seriesUid(3));
    // The series query took its one row, no image row; every series got
    // its own list.
    EXPECT_EQ(log.count("queryIODSeriesfromDcmPatientID -> result: "), rowsLogged + 1);
    EXPECT_EQ(seriesRows(tree).size(), seriesRowsBefore + 1);
    for (int32_t s = 1; s <= 3; ++s)
        EXPECT_EQ(storedUids(*series[size_t(s) - 1]), slicesOf(s)) << s;
}

// Calls AddImageRow directly with hand-made rows, so no server answer is involved and each row
// holds only the elements the case needs.
TEST_F(ImageQueryServer, AnImageRowReadsItsFlagAndMissingKeysAsEmpty)
{
    struct Case
    {
        const char* flag; // nullptr: the row has none
        const char* listed;
    };
    // Leading blanks are ignored, so " 1" counts as set. Other numbers, text and an absent element
    // all read as not set.
    const Case cases[] = {{"1", "1"}, {" 1", "1"}, {"0", "0"}, {"2", "0"}, {"x", "0"}, {nullptr, "0"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.flag != nullptr ? c.flag : "none");
        // AddImageRow appends, so the list is emptied to keep the row under test at index 0.
        form->Loader->SelectedList.clear();
        QVDicomDataset row;
        rowvalues::Put(&row, 0x3333, 0x1004, "f.dcm");
        if (c.flag != nullptr)
            rowvalues::Put(&row, 0x9911, 0x10AB, c.flag);
        form->AddImageRow(&row);
        ASSERT_EQ(form->Loader->SelectedList.size(), 1u);
        const SeriesImageRow& item = form->Loader->SelectedList[0];
        EXPECT_EQ(item.ScoutLines ? "1" : "0", std::string(c.listed));
        EXPECT_EQ(item.File, "f.dcm");
        EXPECT_EQ(item.SeriesNumber, "");
        EXPECT_EQ(item.SopInstanceUid, "");
        // The row keeps a copy: the caller's dataset may go.
        ASSERT_NE(item.Dataset, nullptr);
        EXPECT_NE(item.Dataset.get(), static_cast<IQVDataset*>(&row));
        EXPECT_EQ(rowvalues::Text(item.Dataset.get(), 0x3333, 0x1004), "f.dcm");
    }
    EXPECT_EQ(log.count("Received Dataset with empty filename"), 0u);
}

// Puts the study offline on the server before the first load. The images must still be listed,
// each with one warning.
TEST_F(ImageQueryServer, OfflineImagesStayListedWithAWarning)
{
    startStudy();
    ASSERT_EQ(series.size(), 3u);
    ASSERT_EQ(zaz.command("offline " + std::string(StudyUid) + " 4 1").rfind("ok", 0), 0u);
    form->Loader->GetSeries(series[0]);
    EXPECT_EQ(listedUids(), slicesOf(1));
    // For an offline image the name part 3333,1004 adds nothing, so the file is just the 3333,1003
    // part.
    for (const SeriesImageRow& row : form->Loader->SelectedList)
        EXPECT_EQ(row.File, rowvalues::Text(row.Dataset.get(), 0x3333, 0x1003));
    EXPECT_EQ(log.count("Received Dataset with empty filename. Probably offline file."), 3u);
}

// Runs two servers with the same study and shows that the server name in the series row decides
// which one is asked.
TEST_F(ImageQueryServer, ASeriesOfAFurtherServerIsAskedThere)
{
    startStudy();
    ASSERT_EQ(series.size(), 3u);
    zaztest::ZazTestServer further;
    writeStudy(further);
    further.start();
    pairWith(further, "DATA2");
    // Element 9917,1052 of the series row names the server to ask. It steers the query on this
    // side and is not sent, as the key check below confirms.
    rowvalues::Put(series[0]->GetDataset(), 0x9917, 0x1052, "DATA2");
    const size_t before = requests(zaz).size();

    form->Loader->GetSeries(series[0]);

    EXPECT_EQ(requests(zaz).size(), before);
    const auto sent = requests(further);
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent[0].count("9917,1052"), 0u);
    EXPECT_EQ(listedUids(), slicesOf(1));
    for (const SeriesImageRow& row : form->Loader->SelectedList)
        EXPECT_EQ(rowvalues::Text(row.Dataset.get(), 0x9917, 0x1052), "DATA2");
    // `further` is a local and ends with the test body, before the fixture's `pairs`, so the
    // connections are stopped while both servers still exist.
    for (auto& pair : pairs)
        pair->stop();
}

// One stored list among the series is enough to skip the whole study: series 3 is loaded first,
// and series 1 and 2 then stay without a list.
TEST_F(ImageQueryServer, AStudyWithOneListedSeriesGetsNoPreQuery)
{
    startStudy();
    ASSERT_EQ(series.size(), 3u);
    PreloadImages = true;
    form->Loader->GetSeries(series[2]);
    const size_t before = requests(zaz).size();
    queryIODImagesPre(studyItem);
    EXPECT_EQ(requests(zaz).size(), before);
    EXPECT_TRUE(series[0]->ImageItems.empty());
    EXPECT_TRUE(series[1]->ImageItems.empty());
}

// Queries the highest instance number of series 9999 with changing sources. `highest` is both
// input and result: it is raised by a larger answer and otherwise kept.
TEST_F(ImageQueryServer, TheSecondaryCaptureNumberIsTheHighestOfSeries9999)
{
    startStudy({"1", "2", "7"});
    ASSERT_FALSE(series.empty());
    IQVDataset* source = series[0]->GetDataset();

    const int32_t numberBefore = QueryNumber;
    const size_t before = requests(zaz).size();
    int32_t highest = 0;
    form->queryIODSecCaptureImageId(source, highest);
    EXPECT_EQ(highest, 7);
    EXPECT_EQ(QueryNumber, numberBefore + 1);
    auto sent = requests(zaz);
    ASSERT_EQ(sent.size(), before + 1);
    // The whole key set is compared, so an extra key fails as much as a missing one. The patient,
    // study and modality values come from the source row, while the series number is fixed at
    // 9999.
    const Keys expected = {{"0020,0011", "9999"}, {"0020,0013", ""},         {"0020,000D", StudyUid},
                           {"0010,0020", "A-1"},  {"0010,0010", "Schicht^Anna"}, {"0010,0030", "19700101"},
                           {"0008,0060", "CT"},   {"0008,0020", "20240102"}};
    EXPECT_EQ(sent.back(), expected);

    // A higher number stays.
    highest = 9;
    // The series still ends at 7, so an input of 9 must come back unchanged.
    form->queryIODSecCaptureImageId(source, highest);
    EXPECT_EQ(highest, 9);

    // A source without a patient name sends no such key.
    std::unique_ptr<IQVDataset> nameless = rowvalues::Copy(source);
    nameless->removeElement(QVTagAddress(0x0010, 0x0010, 0));
    highest = 0;
    form->queryIODSecCaptureImageId(nameless.get(), highest);
    EXPECT_EQ(highest, 7);
    sent = requests(zaz);
    EXPECT_EQ(sent.back().count("0010,0010"), 0u);
    EXPECT_EQ(sent.back().size(), expected.size() - 1);

    // Without a study UID or without the database nothing is sent and the
    // number stays.
    const size_t sentBefore = sent.size();
    std::unique_ptr<IQVDataset> unstudied = rowvalues::Copy(source);
    unstudied->removeElement(QVTagAddress(0x0020, 0x000D, 0));
    highest = 3;
    form->queryIODSecCaptureImageId(unstudied.get(), highest);
    EXPECT_EQ(highest, 3);
    NoDatabase = true;
    form->queryIODSecCaptureImageId(source, highest);
    NoDatabase = false;
    EXPECT_EQ(highest, 3);
    // One comparison covers both calls above, the one without a study UID and the one without the
    // database.
    EXPECT_EQ(requests(zaz).size(), sentBefore);
    // Neither the full queries nor the early returns may leave the tree in its updating state.
    EXPECT_FALSE(tree.IsUpdating());
}

// Viewers of a table of the test's own over series slots of the test's image
// store, and the notices the server received.
class ShownStudyServer : public ImageQueryServer
{
protected:
    ShownStudyServer() : savedDataMan(DataMan)
    {
        // The global and the form's context are switched together, so code that reads either one
        // finds the test's store.
        DataMan = form->Context.Store = &store;
        frame.resize(800, 600);
        frame.show();
    }
    ~ShownStudyServer() override
    {
        for (int32_t slot = 0; slot < 20; ++slot)
            store.UnloadSeries(slot);
        DataMan = form->Context.Store = savedDataMan;
    }

    // Viewer v of monitor m; with an item it shows a series of that item.
    TFORM_MAIN* viewer(int32_t m, int32_t v, TItemData* item)
    {
        auto* window = new TFORM_MAIN(&frame, NewViewerContext(), 0, 0, 100, 100, 1, 1);
        // Slots are even and follow from the position: viewer 1 of monitor 0 gets slot 2, viewer 0
        // of monitor 1 gets slot 32. Without an item the slot is left unallocated.
        window->SeriesSlot = 2 * (m * 16 + v);
        if (item != nullptr) {
            store.AllocSeries(window->SeriesSlot, 1);
            store.GetSerieBilder(window->SeriesSlot)->ItemData = item;
        }
        window->show();
        table[size_t(m)][size_t(v)] = window;
        return window;
    }

    // The notices the server took, read after a query answered on the same
    // connection (the notice goes out before queued queries).
    std::vector<std::string> notices()
    {
        // Serves as a barrier: once this query is answered, a notice sent before it has reached
        // the journal. The result covers the whole test so far, so a call that sends nothing
        // leaves the count as it was.
        queryIODSeriesfromDcmPatientID(0);
        std::vector<std::string> texts;
        for (const auto& row : iodlive::rowsOf(zaz.journal(), "control", 34))
            texts.push_back(row.text);
        return texts;
    }

    TDataMan* savedDataMan;
    TDataMan store;
    QWidget frame;
    ViewerTable table{};
};

// Moves from a table whose first viewer is empty to one where the second monitor shows the study,
// then reports the same patient twice.
TEST_F(ShownStudyServer, TheFirstShownSeriesOfAMonitorNamesThePatient)
{
    startStudy();
    ASSERT_EQ(series.size(), 3u);
    const std::string number = rowvalues::Text(series[0]->GetDataset(), 0x9913, 0x1031);
    ASSERT_FALSE(number.empty());

    // Viewer 0 of the only monitor is empty: the monitor's walk ends there.
    viewer(0, 0, nullptr);
    viewer(0, 1, series[0]);
    ReportShownStudyToServer(table, nullptr);
    EXPECT_TRUE(notices().empty());

    // A second monitor's viewer 0 shows the study.
    MonitorCount = 2;
    viewer(1, 0, series[1]);
    ReportShownStudyToServer(table, studyItem);
    const auto sent = notices();
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_NE(sent[0].find(number), std::string::npos);
    EXPECT_NE(sent[0].find("Schicht^Anna"), std::string::npos);

    // The same patient again: no second notice.
    ReportShownStudyToServer(table, studyItem);
    // The list is cumulative, so a size of one means that the repeated report added nothing.
    EXPECT_EQ(notices().size(), 1u);
}

TEST_F(ShownStudyServer, AnEmptyPatientNumberOrNoControlConnectionSendsNothing)
{
    startStudy();
    ASSERT_EQ(series.size(), 3u);
    rowvalues::Put(series[2]->GetDataset(), 0x9913, 0x1031, "");
    // The first viewer shows the series with the empty number and the second one a series with a
    // valid number. The first decides, so nothing is sent.
    viewer(0, 0, series[2]);
    viewer(0, 1, series[0]);
    ReportShownStudyToServer(table, studyItem);
    EXPECT_TRUE(notices().empty());

    // With the number back, only a server with its control connection
    // hears of the patient.
    rowvalues::Put(series[2]->GetDataset(), 0x9913, 0x1031, rowvalues::Text(series[0]->GetDataset(), 0x9913, 0x1031));
    QVIODServer* server = GetIODServer("DATA", "");
    ASSERT_NE(server, nullptr);
    const auto control = server->controlConnection;
    server->controlConnection = nullptr;
    ReportShownStudyToServer(table, studyItem);
    server->controlConnection = control;
    EXPECT_TRUE(notices().empty());
    // The attempt without a connection must not count as reported; if it did, this call would be
    // taken for a repeat and stay silent.
    ReportShownStudyToServer(table, studyItem);
    EXPECT_EQ(notices().size(), 1u);
}

// The notice names the patient shown in the table it is handed: a decoy in
// the program's table, showing another patient, is not looked at.
TEST_F(ShownStudyServer, TheNoticeNamesThePatientOfTheHandedTableOnly)
{
    startStudy();
    ASSERT_EQ(series.size(), 3u);
    const std::string number = rowvalues::Text(series[0]->GetDataset(), 0x9913, 0x1031);
    ASSERT_FALSE(number.empty());
    // A number of its own makes the decoy recognisable: if the program's table were read, this
    // text would appear in a notice.
    rowvalues::Put(series[1]->GetDataset(), 0x9913, 0x1031, "DECOY-7");
    TFORM_MAIN* decoy = viewer(1, 0, series[1]);
    // The helper enters each viewer into the test's table, so the decoy is taken out again and
    // then placed in ViewportGrid only.
    table[1][0] = nullptr;
    const ViewerTable savedGrid = ViewportGrid;
    ViewportGrid = {};
    ViewportGrid[0][0] = decoy;

    ReportShownStudyToServer(table, studyItem);
    EXPECT_TRUE(notices().empty());
    viewer(0, 0, series[0]);
    ReportShownStudyToServer(table, studyItem);
    // Put back before the assertions, since a failing ASSERT leaves the test at once and the
    // global would keep the decoy.
    ViewportGrid = savedGrid;
    const auto sent = notices();
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_NE(sent[0].find(number), std::string::npos);
    EXPECT_EQ(sent[0].find("DECOY-7"), std::string::npos);
}

} // namespace

// The series queries against the real image server: the key sets they send,
// the study number that loads its whole patient, the rows' own keys, the
// answer's markers, lost and stalled answers, nested queries, the log and
// the status window.

#include "SeriesQueryTestSupport.h"

#include "TElTree.h"

#include <algorithm>
#include <set>

namespace {

using seriesquery::Keys;
using seriesquery::SeriesQueryServer;
using seriesquery::writeRow;

// The keys every series request carries.
const char* const BaseKeys[] = {"0008,0060", "0008,1030", "0008,0090", "0008,0020", "0008,0030", "0010,0010",
                                "0010,0040", "0010,0030", "0020,000D", "0020,000E", "0020,0011", "0008,103E",
                                "0008,0050", "0010,0020", "9911,10AC", "9911,10AD", "9911,10B2", "9911,10DD",
                                "9913,1031", "9913,1032", "9913,1033", "9913,10E9"};

// Reduces a request to the names of its keys, so key sets can be compared without regard to values
// or order.
std::set<std::string> keyNames(const Keys& keys)
{
    std::set<std::string> names;
    for (const auto& [name, value] : keys)
        names.insert(name);
    return names;
}

// Sends one patient query per settings case and compares the exact set of keys, so a key too many
// fails as well as a missing one.
TEST_F(SeriesQueryServer, TheSeriesKeySetFollowsTheSettings)
{
    connectDefault();
    struct Case
    {
        bool legacy;
        std::vector<std::string> extra;
    };
    // The three settings are switched together. With them off, four keys join the 22 of BaseKeys,
    // which makes 26; with them on, two others do, which makes 24.
    const Case cases[] = {
        {false, {"9911,10B3", "9911,10B4", "9911,10B5", "9911,10B6"}},
        {true, {"0008,0018", "9911,10B0"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.legacy);
        UseSOPInstanceOnSeriesLevel = c.legacy;
        OldThumbnailPath = c.legacy;
        OldSeriesSeparation = c.legacy;
        // The journal keeps earlier requests, so each case counts from where it began.
        const size_t before = requests(zaz).size();
        queryIODSeriesfromDcmPatientID(7);
        const auto sent = requests(zaz);
        ASSERT_EQ(sent.size(), before + 1);
        std::set<std::string> expected(std::begin(BaseKeys), std::end(BaseKeys));
        expected.insert(c.extra.begin(), c.extra.end());
        EXPECT_EQ(keyNames(sent.back()), expected);
        EXPECT_EQ(sent.back().size(), c.legacy ? 24u : 26u);
        // The patient number handed to the query goes out as text in 9913,1031.
        EXPECT_EQ(sent.back().at("9913,1031"), "7");
    }
}

// Loading by study number takes two requests: the first asks for the study and serves to learn the
// patient number from its rows, the second asks for that patient and fills the tree.
TEST_F(SeriesQueryServer, AStudyNumberLoadsEverySeriesOfItsPatient)
{
    connectDefault();
    const std::string muster = patientNumber("Muster^Hans");
    ASSERT_FALSE(muster.empty());
    // Rows without a patient number and with "0" are passed over; " n"
    // reads n; a later row is not read.
    const std::string rowA = writeRow(zaz.root().parent_path() / "a.dcm", {{0x0020, 0x000D, "9.9.1"}});
    // A number of "0" counts as no number, so the search has to go on to the next row.
    const std::string rowB =
        writeRow(zaz.root().parent_path() / "b.dcm", {{0x0020, 0x000D, "9.9.2"}, {0x9913, 0x1031, "0"}});
    const std::string rowC =
        writeRow(zaz.root().parent_path() / "c.dcm", {{0x0020, 0x000D, "9.9.3"}, {0x9913, 0x1031, " " + muster}});
    // This row comes after the first usable number. If the last row won instead, the follow-up
    // would ask for patient 999.
    const std::string rowD =
        writeRow(zaz.root().parent_path() / "d.dcm", {{0x0020, 0x000D, "9.9.4"}, {0x9913, 0x1031, "999"}});
    // The scripted rows answer the study request; the follow-up is answered from the server's own
    // archive, which is why the two kinds of rows can be told apart below.
    ASSERT_EQ(zaz.command("rows " + rowA + " " + rowB + " " + rowC + " " + rowD), "ok rows 4");
    const int32_t numberBefore = QueryNumber;

    queryIODSeries("42");

    const auto sent = requests(zaz);
    ASSERT_EQ(sent.size(), 2u);
    EXPECT_EQ(sent[0].at("9913,1032"), "42");
    EXPECT_EQ(sent[1].at("9913,1031"), muster);
    // The follow-up leaves the study key empty; a study number left in it would narrow the answer
    // to that one study.
    EXPECT_EQ(sent[1].at("9913,1032"), "");
    // Only the follow-up raised the number and inserted rows: both studies
    // of the patient, none of the scripted rows.
    EXPECT_EQ(QueryNumber, numberBefore + 1);
    const auto rows = seriesRows(tree);
    auto uids = values(rows, 0x0020, 0x000D);
    // The rows' order in the tree is not what is tested, so the UIDs are sorted before comparing.
    std::sort(uids.begin(), uids.end());
    EXPECT_EQ(uids, (std::vector<std::string>{"2.25.501", "2.25.502"}));
    EXPECT_FALSE(tree.IsUpdating());

    // No row names a patient: the follow-up asks for patient 0.
    ASSERT_EQ(zaz.command("rows " + rowA + " " + rowB), "ok rows 2");
    queryIODSeries(studyNumber("2.25.501"));
    const auto again = requests(zaz);
    ASSERT_EQ(again.size(), 4u);
    // Requests 0 and 1 belong to the first call and 2 and 3 to this one, so index 3 is the
    // follow-up.
    EXPECT_EQ(again[3].at("9913,1031"), "0");
}

// A call's values are matched literally: "pa_id=*" names the patient whose
// ID is "*", not every patient the server's wildcard would answer; a value
// without a wildcard keeps the server's own matching.
TEST_F(SeriesQueryServer, ACallsWildcardValueTakesOnlyTheRowsOfThatVeryText)
{
    connectDefault();
    // Both settings are globals, so their values are kept here and put back at the end.
    const bool findId = CorbaFindPatientID;
    const bool findFamily = CorbaFindPatientFamilyName;
    CorbaFindPatientID = true;
    CorbaFindPatientFamilyName = true;
    const auto folder = zaz.root().parent_path();
    const std::string first = writeRow(folder / "w1.dcm", {{0x0010, 0x0020, "M-1"}, {0x0010, 0x0010, "Muster^Hans"},
                                                           {0x0020, 0x000D, "9.8.1"}, {0x0020, 0x000E, "9.8.1.1"}});
    const std::string star = writeRow(folder / "w2.dcm", {{0x0010, 0x0020, "*"}, {0x0010, 0x0010, "Stern^Sam"},
                                                          {0x0020, 0x000D, "9.8.2"}, {0x0020, 0x000E, "9.8.2.1"}});
    // The scripted server returns both rows whatever is asked, so the difference lies in what the
    // client keeps. "*" keeps the row whose ID is "*"; "M-?" equals neither ID and a family name
    // "*" equals neither name, so both keep nothing. "M-1" has no wildcard and is not filtered, so
    // even the row with ID "*" stays.
    for (const auto& [id, family, expected] :
         {std::tuple<std::string, std::string, std::vector<std::string>>{"*", "", {"9.8.2"}},
          {"M-?", "", {}},
          {"", "*", {}},
          {"M-1", "", {"9.8.1", "9.8.2"}}}) {
        tree.Items().Clear();
        // The rows are scripted anew for each case, since the query of the case before has used
        // them.
        ASSERT_EQ(zaz.command("rows " + first + " " + star), "ok rows 2");
        queryIODSeriesfromCorba(id, family, "", "", "");
        auto uids = values(seriesRows(tree), 0x0020, 0x000D);
        std::sort(uids.begin(), uids.end());
        EXPECT_EQ(uids, expected) << id << "|" << family;
    }
    CorbaFindPatientID = findId;
    CorbaFindPatientFamilyName = findFamily;
}

// Cuts the data connection in the middle of an answer, once for a plain patient query and once for
// the study query that would otherwise be followed by a patient request.
TEST_F(SeriesQueryServer, ALostAnswerEndsTheQueryWithItsRowsAndTheTreeRepaints)
{
    connectDefault();
    const auto folder = zaz.root().parent_path();
    const std::string rowA =
        writeRow(folder / "a.dcm", {{0x0010, 0x0010, "Lost^One"}, {0x0020, 0x000D, "9.1"}, {0x0020, 0x000E, "9.1.1"}});
    const std::string rowB =
        writeRow(folder / "b.dcm", {{0x0010, 0x0010, "Lost^One"}, {0x0020, 0x000D, "9.1"}, {0x0020, 0x000E, "9.1.2"}});
    for (const bool followUp : {false, true}) {
        SCOPED_TRACE(followUp);
        if (followUp) {
            tree.Items().Clear();
            // The first pass dropped its connection, so the second needs a new pair.
            pairWith(zaz);
        }
        ASSERT_EQ(zaz.command("rows " + rowA + " " + rowB), "ok rows 2");
        // With the stop marker held back, the query is still waiting after both rows have arrived,
        // which leaves time to cut the connection.
        ASSERT_EQ(zaz.command("hold on"), "ok hold on");
        // Takes the most recent pair, which is the one the query of this pass uses.
        const std::string id = clientId(pairs.size() - 1);
        bool dropped = false;
        // This hook runs inside the query's wait. It lets the connection go once both rows have
        // been logged, so the loss hits an answer that has rows but no stop marker. The flag keeps
        // it from dropping twice.
        QueryFrameSettings().processMessages = [&] {
            // The hook stands in for the normal message handling, so it has to pump the
            // application's messages itself.
            Application->ProcessMessages();
            if (dropped || log.count(followUp ? "queryIODSeries -> result: " : "-> result: ") < 2)
                return;
            dropped = true;
            EXPECT_EQ(zaz.command("drop " + id + " data"), "ok dropped 1");
        };
        const size_t before = requests(zaz).size();
        if (followUp)
            queryIODSeries("1");
        else
            queryIODSeriesfromDcmPatientID(1);
        EXPECT_TRUE(dropped);
        // The rows that came stay; no stop handler ran; the tree repaints.
        EXPECT_EQ(seriesRows(tree).size(), followUp ? 0u : 2u);
        EXPECT_EQ(log.count("-> result stop"), 0u);
        EXPECT_FALSE(tree.IsUpdating());
        // A lost study query asks for no patient.
        EXPECT_EQ(requests(zaz).size(), before + 1);
        ASSERT_EQ(zaz.command("hold off"), "ok hold off");
        // A lost query does not give its slot back, so the test does; otherwise the next pass
        // could not start its query.
        QuerySlotEvent->set();
    }
}

// Checks what the client writes into each row it inserts: the number of its query, a mark of "0"
// and the thumbnail path built from the sent folder and file.
TEST_F(SeriesQueryServer, RowsCarryTheQueryNumberTheMarkAndTheirThumbnailPath)
{
    connectDefault();
    const std::string muster = patientNumber("Muster^Hans");
    queryIODSeriesfromDcmPatientID(std::stoi(muster));
    const auto first = seriesRows(tree);
    ASSERT_EQ(first.size(), 2u);
    const std::string number = std::to_string(QueryNumber);
    for (IQVDataset* row : first) {
        EXPECT_EQ(rowvalues::Text(row, 0x9913, 0x1058), number);
        EXPECT_EQ(rowvalues::Text(row, 0x9911, 0x10C0), "0");
        // For images of the real archive the path is the folder, a backslash and the file, here
        // named after the row's own value in 9913,1033.
        EXPECT_EQ(rowvalues::Text(row, 0x9911, 0x10B0),
                  ".zaz_thumbs\\" + rowvalues::Text(row, 0x9913, 0x1033) + ".bmp");
    }

    // Scripted rows: the folder and file the server sent, the path built
    // (a trailing backslash doubles), empty when a part is missing; with
    // OldThumbnailPath the sent path stays.
    struct Case
    {
        std::string folder;
        std::string file;
        bool old;
        std::string expected;
    };
    // The path is folder, backslash and file joined without a look at the folder's end, so
    // "C:\thumbs\" gives two backslashes. The row also carries "sent.bmp", which shows whether the
    // built path, even an empty one, replaced the sent one.
    const Case cases[] = {
        {"C:\\thumbs", "1.jpg", false, "C:\\thumbs\\1.jpg"},
        {"C:\\thumbs\\", "1.jpg", false, "C:\\thumbs\\\\1.jpg"},
        {"C:\\thumbs", "", false, ""},
        {"", "1.jpg", false, ""},
        {"C:\\thumbs", "1.jpg", true, "sent.bmp"},
    };
    int index = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.folder + " " + c.file);
        OldThumbnailPath = c.old;
        tree.Items().Clear();
        // Each case gets its own study and series UID, from 9.8.1 to 9.8.5.
        const std::string uid = "9.8." + std::to_string(++index);
        const std::string row = writeRow(zaz.root().parent_path() / "row.dcm",
                                         {{0x0010, 0x0010, "Thumb^Test"},
                                          {0x0020, 0x000D, uid},
                                          {0x0020, 0x000E, uid + ".1"},
                                          {0x9911, 0x10B6, c.folder},
                                          {0x9911, 0x10B5, c.file},
                                          {0x9911, 0x10B0, "sent.bmp"}});
        ASSERT_EQ(zaz.command("rows " + row), "ok rows 1");
        const int32_t numberBefore = QueryNumber;
        queryIODSeriesfromDcmPatientID(1);
        const auto rows = seriesRows(tree);
        ASSERT_EQ(rows.size(), 1u);
        EXPECT_EQ(rowvalues::Text(rows[0], 0x9911, 0x10B0), c.expected);
        // The number rises by one per query, and the row carries the number of the query that
        // fetched it.
        EXPECT_EQ(rowvalues::Text(rows[0], 0x9913, 0x1058), std::to_string(numberBefore + 1));
    }
}

// Counts rows, start markers, stop markers and invalid markers for several answers. Whether a
// dataset is a row or a marker depends on the marker element 9913,1030 being there, not on the
// other keys.
TEST_F(SeriesQueryServer, MarkersOpenAndCloseTheAnswerAndOthersAreSkipped)
{
    connectDefault();
    const auto folder = zaz.root().parent_path();
    const std::string row1 = writeRow(folder / "r1.dcm", {{0x0010, 0x0010, "Mark^One"},
                                                          {0x0020, 0x000D, "7.1"},
                                                          {0x0020, 0x000E, "7.1.1"}});
    const std::string row2 = writeRow(folder / "r2.dcm", {{0x0010, 0x0010, "Mark^One"},
                                                          {0x0020, 0x000D, "7.1"},
                                                          {0x0020, 0x000E, "7.1.2"}});
    // Marker values are case-sensitive: the lower-case stop is reported as invalid and must not
    // end the answer, or row2 behind it would be lost.
    const std::string lowerStop = writeRow(folder / "m1.dcm", {{0x9913, 0x1030, "iod_stop"}});
    // An element that is present but empty still makes the dataset a marker, and an invalid one,
    // not a row.
    const std::string emptyMarker = writeRow(folder / "m2.dcm", {{0x9913, 0x1030, ""}});
    // This marker carries the name and UIDs of a series, which must not get it into the tree.
    const std::string startWithKeys =
        writeRow(folder / "m3.dcm", {{0x9913, 0x1030, "IOD_START"}, {0x0010, 0x0010, "Not^A^Row"},
                                     {0x0020, 0x000D, "7.9"}, {0x0020, 0x000E, "7.9.1"}});
    struct Case
    {
        const char* name;
        std::string rows;               // files for "rows"; "-": raw frames before the query
        size_t inserted, starts, stops, invalid;
    };
    // The server adds its own start and stop around scripted rows, hence one of each in the first
    // case and two starts in the last. In the second case the raw stop ends the query before the
    // server's own start is read, so no start is counted.
    const Case cases[] = {
        {"start and stop only", "", 0, 1, 1, 0},
        {"rows then stop", "-", 2, 0, 1, 0},
        {"invalid markers are skipped", row1 + " " + lowerStop + " " + emptyMarker + " " + row2, 2, 1, 1, 2},
        {"a second start with keys is a marker", row1 + " " + startWithKeys + " " + row2, 2, 2, 1, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        tree.Items().Clear();
        // The log runs on across the cases, so each one compares the growth of the counts.
        const size_t startsBefore = log.count("-> result start");
        const size_t stopsBefore = log.count("-> result stop");
        const size_t invalidBefore = log.count("invalid value for PT_IODDATASETTYPE");
        if (c.rows == "-") {
            // Two rows and a stop marker reach the client before the query.
            for (const char* uid : {"7.1.1", "7.1.2"})
                ASSERT_EQ(sendResult({{0x0010, 0x0010, "Mark^One"}, {0x0020, 0x000D, "7.1"}, {0x0020, 0x000E, uid}}),
                          "ok raw");
            ASSERT_EQ(sendResult({{0x9913, 0x1030, "IOD_STOP"}}), "ok raw");
            // The query must find the whole raw answer waiting, so the test polls until two rows
            // and the stop marker, three results, have arrived. The lock is held because the
            // results are filled while the test reads them.
            ASSERT_TRUE(iodlive::eventually([&] {
                QVGuard guard(&pairs[0]->data->getResultData()->lock(), false, true);
                return pairs[0]->data->getResultData()->results().size() == 3;
            }));
            ASSERT_EQ(zaz.command("rows"), "ok rows 0");
        } else {
            // Compares the start of the reply only, as the number of rows in it differs from case
            // to case.
            ASSERT_EQ(zaz.command("rows " + c.rows).rfind("ok rows", 0), 0u);
        }
        queryIODSeriesfromDcmPatientID(1);
        // The raw stop has ended the query, so the server's real answer to it is still to come. It
        // is removed here, or the next case would read it as its own.
        if (c.rows == "-")
            dropLateAnswer(*pairs[0]);
        EXPECT_EQ(seriesRows(tree).size(), c.inserted);
        EXPECT_EQ(log.count("-> result start") - startsBefore, c.starts);
        EXPECT_EQ(log.count("-> result stop") - stopsBefore, c.stops);
        EXPECT_EQ(log.count("invalid value for PT_IODDATASETTYPE") - invalidBefore, c.invalid);
        EXPECT_FALSE(tree.IsUpdating());
    }
}

// Starts a second query from within the first one's wait, over the same connection, and checks
// that each handles just the datasets meant for it.
TEST_F(SeriesQueryServer, AQueryStartedInsideAnothersWaitGetsOnlyItsOwnAnswer)
{
    connectDefault();
    const std::string muster = patientNumber("Muster^Hans");
    const auto other = zaz.query("SELECT Number, Name FROM ZazPatient WHERE Name <> 'Muster^Hans'");
    ASSERT_EQ(other.size(), 1u);
    // The server gives a result line as "Number|Name", so the bar separates the patient number
    // from the name.
    const std::string otherNumber = other[0].substr(0, other[0].find('|'));
    const std::string otherName = other[0].substr(other[0].find('|') + 1);
    // The outer answer's stop marker waits until the outer query waits;
    // then the inner query starts from inside that wait.
    ASSERT_EQ(zaz.command("hold on"), "ok hold on");
    bool started = false;
    bool innerDone = false;
    QueryFrameSettings().processMessages = [&] {
        if (started)
            return;
        // Set before the inner query starts, because that query's wait runs this same hook and
        // would otherwise start yet another one.
        started = true;
        // Releasing the hold first puts the outer stop marker ahead of the inner answer, which is
        // the order that would end the wrong query if answers were mixed up.
        EXPECT_EQ(zaz.command("hold off"), "ok hold off");
        queryIODSeriesfromDcmPatientID(std::stoi(otherNumber));
        innerDone = true;
    };
    queryIODSeriesfromDcmPatientID(std::stoi(muster));
    ASSERT_TRUE(innerDone);
    const auto sent = requests(zaz);
    ASSERT_EQ(sent.size(), 2u);
    EXPECT_EQ(sent[0].at("9913,1031"), muster);
    EXPECT_EQ(sent[1].at("9913,1031"), otherNumber);
    // The inner query handled its own row before any stop marker: the
    // outer's stop, which came first, waited for the outer.
    const std::string text = log.text();
    const size_t firstStop = text.find("queryIODSeriesfromDcmPatientID -> result stop");
    // The search for the other patient's name begins at the first logged result, so that a mention
    // in an earlier line is not taken for the row.
    const size_t innerRow = text.find(otherName, text.find("-> result: "));
    ASSERT_NE(firstStop, std::string::npos);
    ASSERT_NE(innerRow, std::string::npos);
    EXPECT_LT(innerRow, firstStop);
    EXPECT_EQ(log.count("queryIODSeriesfromDcmPatientID -> result stop"), 2u);
    // Muster's two series and the other patient's one.
    EXPECT_EQ(log.count("queryIODSeriesfromDcmPatientID -> result: "), 3u);
    // All three series are in the tree, the patients kept apart.
    EXPECT_EQ(seriesRows(tree).size(), 3u);
    EXPECT_EQ(tree.Items().RootCount(), 2);
    EXPECT_FALSE(tree.IsUpdating());
}

// Holds an answer back until the query times out, then checks what the timeout leaves behind and
// that a query on a new connection gets none of the old rows.
TEST_F(SeriesQueryServer, AStalledAnswerTimesOutAndItsLateRowsReachNoLaterQuery)
{
    connectDefault();
    // Two seconds keep the test short; the stop marker is held, so this wait runs to its end.
    QueryFrameSettings().resultTimeoutMs = 2000;
    const auto folder = zaz.root().parent_path();
    const std::string late = writeRow(folder / "late.dcm", {{0x0010, 0x0010, "Late^Row"},
                                                            {0x0020, 0x000D, "6.1"},
                                                            {0x0020, 0x000E, "6.1.1"}});
    QVIODServer* server = ListIODServers().front();
    ASSERT_EQ(zaz.command("rows " + late), "ok rows 1");
    ASSERT_EQ(zaz.command("hold on"), "ok hold on");
    queryIODSeriesfromDcmPatientID(1);
    EXPECT_EQ(log.count("queryIODSeriesfromDcmPatientID -> result timeout"), 1u);
    EXPECT_EQ(log.count("result stop"), 0u);
    // A timeout marks the server for reconnecting and reports a lost connection to the controller,
    // as the data still under way would otherwise mix with later answers.
    EXPECT_TRUE(server->reconnect);
    EXPECT_GE(controller.takeLost(), 1);
    EXPECT_FALSE(tree.IsUpdating());
    tree.Items().Clear();

    // What the connection check does: a new pair, the query slot given back.
    pairWith(zaz);
    QuerySlotEvent->set();
    // The old answer's stop marker is released now, with the new pair already in place, so a query
    // reading it by mistake would end early.
    ASSERT_EQ(zaz.command("hold off"), "ok hold off");
    const std::string muster = patientNumber("Muster^Hans");
    queryIODSeriesfromDcmPatientID(std::stoi(muster));
    auto names = values(seriesRows(tree), 0x0010, 0x0010);
    // The list is compared whole, so a "Late^Row" among the names would fail.
    EXPECT_EQ(names, (std::vector<std::string>{"Muster^Hans", "Muster^Hans"}));
}

// Here the connection lives on: discarding ends the waiting query, and the rest of its answer has
// to be skipped when it arrives later on the same pair.
TEST_F(SeriesQueryServer, DiscardedAnswersEndTheirQueryAndTheRestIsDroppedUpToItsStop)
{
    connectDefault();
    const std::string late = writeRow(zaz.root().parent_path() / "late.dcm", {{0x0010, 0x0010, "Late^Row"},
                                                                             {0x0020, 0x000D, "6.2"},
                                                                             {0x0020, 0x000E, "6.2.1"}});
    ASSERT_EQ(zaz.command("rows " + late), "ok rows 1");
    ASSERT_EQ(zaz.command("hold on"), "ok hold on");
    bool discarded = false;
    QueryFrameSettings().processMessages = [&] {
        // The hook waits for the first row to be logged, so the answer is discarded when it is
        // partly read.
        if (discarded || log.count("-> result: ") < 1)
            return;
        discarded = true;
        DiscardIODQueryAnswers(pairs[0]->data.get());
    };
    queryIODSeriesfromDcmPatientID(1);
    EXPECT_TRUE(discarded);
    EXPECT_EQ(log.count("-> result stop"), 0u);
    EXPECT_FALSE(tree.IsUpdating());
    tree.Items().Clear();

    // The same connection: the old answer's stop marker arrives late and is
    // dropped; the next query reads its own answer whole.
    ASSERT_EQ(zaz.command("hold off"), "ok hold off");
    queryIODSeriesfromDcmPatientID(std::stoi(patientNumber("Muster^Hans")));
    EXPECT_EQ(values(seriesRows(tree), 0x0010, 0x0010), (std::vector<std::string>{"Muster^Hans", "Muster^Hans"}));
    // The single stop is the second query's; the late one of the discarded answer is dropped
    // without a log line.
    EXPECT_EQ(log.count("-> result stop"), 1u);
}

// Calls RunIODQuery directly with a setup of its own instead of one of the series queries, and
// takes the rows over rather than having them inserted into a tree.
TEST_F(SeriesQueryServer, TheFrameServesQueriesThatKeepTheirRows)
{
    connectDefault();
    const auto folder = zaz.root().parent_path();
    const std::string row1 = writeRow(folder / "k1.dcm", {{0x0010, 0x0010, "Kept^One"}});
    const std::string invalid = writeRow(folder / "k2.dcm", {{0x9913, 0x1030, "IOD_MIDDLE"}});
    const std::string row2 = writeRow(folder / "k3.dcm", {{0x0010, 0x0010, "Kept^Two"}});
    ASSERT_EQ(zaz.command("rows " + row1 + " " + invalid + " " + row2), "ok rows 3");
    std::vector<std::unique_ptr<IQVDataset>> kept;
    IODQuerySetup setup;
    setup.kind = "DEFAULT";
    setup.logName = "queryIODHanging";
    setup.calledName = "queryIODHanging_Study";
    setup.invalidMarkerLevel = HangingInvalidMarkerLevel;
    setup.dumpOnlyWithDatasetLogging = true;
    // Ownership of each row passes to the callback. Moving it into the vector keeps it valid after
    // the query has ended; a row not moved on would be freed when the callback returns.
    setup.takeRow = [&](std::unique_ptr<IQVDataset> row) { kept.push_back(std::move(row)); };
    QVDicomDataset request;
    rowvalues::Put(&request, 0x0010, 0x0010, "");
    // Stopped means the answer was read to its stop marker; the invalid marker between the two
    // rows did not end it.
    EXPECT_EQ(RunIODQuery(setup, request), IODQueryEnd::Stopped);
    ASSERT_EQ(kept.size(), 2u);
    EXPECT_EQ(rowvalues::Text(kept[1].get(), 0x0010, 0x0010), "Kept^Two");
    EXPECT_EQ(log.count("queryIODHanging_Study called"), 1u);
    size_t errors = 0;
    // Each line adds one when it holds both texts, so the sum counts the invalid markers logged at
    // the level the setup asked for.
    for (const std::string& line : log.lines())
        errors += line.find("[ERROR]") != std::string::npos &&
                  line.find("invalid value for PT_IODDATASETTYPE") != std::string::npos;
    EXPECT_EQ(errors, 1u);
    // Without dataset logging the lines carry no dumps.
    EXPECT_NE(log.text().find("queryIODHanging -> query: \n\n"), std::string::npos);
    EXPECT_EQ(log.text().find("Kept^One"), std::string::npos);
}

// Compares the log lines with the request actually built, then checks that a query without the
// database touches neither the server nor the query slot.
TEST_F(SeriesQueryServer, LogLinesAndWorkingWithoutTheDatabase)
{
    connectDefault();
    queryIODSeriesfromCorba("M-1", "Muster", "Hans", "19600101", "M");
    const std::string text = log.text();
    EXPECT_EQ(log.count("queryIODSeriesfromCorba called"), 1u);
    // The request as the query built it, dumped between line breaks.
    QVDicomDataset expected;
    // Rebuilds the request by hand: the full series keys, the patient ID, and four patient keys
    // left empty. The call passed values for those four, but under the settings in force here the
    // ID alone goes out.
    AddFullSeriesKeys(expected);
    rowvalues::Put(&expected, 0x0010, 0x0020, "M-1");
    for (const auto& [group, element] : std::vector<std::pair<uint16_t, uint16_t>>{
             {0x0010, 0x0030}, {0x0010, 0x0040}, {0x9911, 0x10C1}, {0x9911, 0x10C2}})
        rowvalues::Put(&expected, group, element, "");
    EXPECT_NE(text.find("queryIODSeriesfromPatientID -> query: \n" + PrintedDataset(&expected) + "\n"),
              std::string::npos);
    for (const std::string& line : log.lines()) {
        if (line.find("queryIODSeriesfromPatientID -> query: ") != std::string::npos) {
            EXPECT_NE(line.find("[DEBUG]"), std::string::npos) << line;
        }
    }
    EXPECT_EQ(log.count("queryIODSeriesfromPatientID -> result start"), 1u);

    QVDicomDataset request;
    AddFullSeriesKeys(request);
    queryIODSeriesWithDataset(&request);
    EXPECT_EQ(log.count("queryIODSeriesWithDataset called"), 1u);
    // This entry point logs its call under its own name and the query itself under another.
    EXPECT_EQ(log.count("queryIODSeriesLike -> query: "), 1u);

    // Without the database: the "called" line only, no lookup, no slot taken.
    NoDatabase = true;
    const size_t sent = requests(zaz).size();
    const size_t linesBefore = log.lines().size();
    const int32_t numberBefore = QueryNumber;
    queryIODSeriesfromDcmPatientID(1);
    EXPECT_EQ(log.lines().size(), linesBefore + 1);
    EXPECT_EQ(log.count("queryIODSeriesfromDcmPatientID called"), 1u);
    // The query number rises although nothing is sent, so it cannot serve as a count of requests.
    EXPECT_EQ(QueryNumber, numberBefore + 1);
    EXPECT_EQ(requests(zaz).size(), sent);
    // A wait of zero succeeds only if the slot is free at once. It also takes the slot, so it is
    // set again right after.
    EXPECT_EQ(QuerySlotEvent->wait(0), WAIT_OBJECT_0);
    QuerySlotEvent->set();
}

// Puts a window of its own in place of the global status form and follows which entries queries
// leave in it while it is hidden, visible, opened or cleared.
TEST_F(SeriesQueryServer, TheStatusWindowShowsQueriesOnlyWhileVisible)
{
    connectDefault();
    TIODStatusForm window(nullptr);
    // The queries reach the window through this global, so the former pointer is kept and put back
    // at the end.
    TIODStatusForm* const saved = IODStatusForm;
    IODStatusForm = &window;
    const std::string muster = patientNumber("Muster^Hans");
    const auto entries = [&] { return window.ElTree1->Items().Count(); };

    // Hidden: no entry.
    queryIODSeriesfromDcmPatientID(std::stoi(muster));
    EXPECT_EQ(entries(), 0);

    // Visible: the request, then each row.
    window.Show();
    queryIODSeriesfromDcmPatientID(std::stoi(muster));
    ASSERT_EQ(entries(), 1);
    TElTreeItem* item = window.ElTree1->Items().Item(0);
    EXPECT_EQ(item->Text(), "Query Series");
    // The item's Tag holds the handle of the query's entry, by which the window returns the
    // collected text.
    const std::string text = window.EntryText(static_cast<QueryEntryHandle>(item->Tag));
    EXPECT_EQ(text.rfind("Query:", 0), 0u);
    size_t results = 0;
    // Counts the result blocks by searching on from one character past each hit; Muster's two
    // series give two.
    for (size_t at = text.find("\n\nResult:"); at != std::string::npos; at = text.find("\n\nResult:", at + 1))
        ++results;
    EXPECT_EQ(results, 2u);
    EXPECT_NE(text.find("Muster^Hans", text.find("\n\nResult:")), std::string::npos);

    // After an outside call, the query's entry goes under the call's.
    window.AddCallEntry("Aufruf", "M-1");
    queryIODSeriesfromDcmPatientID(std::stoi(muster));
    // The earlier query, the call and the query below the call make three items but just two
    // roots, so the call is RootItem(1).
    ASSERT_EQ(entries(), 3);
    TElTreeItem* call = window.ElTree1->Items().RootItem(1);
    ASSERT_NE(call, nullptr);
    EXPECT_EQ(call->Text(), "Aufruf");
    ASSERT_NE(call->GetFirstChild(), nullptr);
    EXPECT_EQ(call->GetFirstChild()->Text(), "Query Series");
    window.btnClearClick();

    // Opened during a query: nothing for it. "Löschen" inside the wait: a
    // row that comes after it appends to nothing.
    for (const bool clear : {false, true}) {
        SCOPED_TRACE(clear);
        if (clear)
            window.Show();
        else
            window.btnHideClick();
        // With no scripted rows, the one row of the answer is the one the hook sends after it has
        // changed the window.
        ASSERT_EQ(zaz.command("rows"), "ok rows 0");
        // Holding the stop marker keeps the query waiting until the hook has sent the late row and
        // released the hold.
        ASSERT_EQ(zaz.command("hold on"), "ok hold on");
        bool done = false;
        QueryFrameSettings().processMessages = [&] {
            if (done)
                return;
            // The hook is called repeatedly during the wait; the flag limits the change and the
            // late row to one.
            done = true;
            if (clear)
                window.btnClearClick();
            else
                window.Show();
            EXPECT_EQ(sendResult({{0x0010, 0x0010, "Late^Row"}, {0x0020, 0x000D, "5.1"}, {0x0020, 0x000E, "5.1.1"}}),
                      "ok raw");
            EXPECT_EQ(zaz.command("hold off"), "ok hold off");
        };
        queryIODSeriesfromDcmPatientID(std::stoi(muster));
        EXPECT_TRUE(done);
        EXPECT_EQ(entries(), 0);
    }
    // The window is a local object, so the global must not point to it after the test has ended.
    IODStatusForm = saved;
}

} // namespace

// The report queries against the real image server: the report list request
// of the first patient's studies, the report items it hangs (with and
// without the patient comparison), a lost answer, and the body of one report
// asked with a copy of the item's row.

#include "SeriesQueryTestSupport.h"

#include "LayoutMetrics.h"
#include "QVDicomDataset.h"
#include "ReportQueryCalls.h"
#include "SettingsGlobals.h"

#include <functional>
#include <memory>
#include <set>

namespace {

using seriesquery::Keys;
using seriesquery::SeriesQueryServer;

// One row of the server's ZazReport table, held as text. The tests fill it by position, so the
// order of the fields is the order of the values in their braces; a field moved here shifts the
// meaning of those rows without a compile error.
struct ReportRecord
{
    std::string accession;
    std::string body;
    std::string date;
    std::string format;
    std::string text;
    std::string family;
    std::string given;
    std::string birthDate;
    std::string version;
};

// Runs the report queries against the server with the four settings they depend on at known
// values. The constructor saves these globals before it changes them and the destructor puts them
// back, so a test may set them freely without restoring them itself.
class ReportQueryServer : public SeriesQueryServer
{
protected:
    ReportQueryServer()
        : savedQueryText(QueryTextReports), savedNames(ComparMorvikReportNames),
          savedVersion(ComparMorvikReportVersion), savedHeight(NaviRowHeight)
    {
        // With this off queryIODReports sends nothing, as the "switched off" case shows, so the
        // tests start with it on.
        QueryTextReports = true;
        ComparMorvikReportNames = false;
        ComparMorvikReportVersion = "1";
        // A height the tests can recognise: a report item that takes its height from this setting
        // must come out 68 high.
        NaviRowHeight = 68;
    }
    ~ReportQueryServer() override
    {
        QueryTextReports = savedQueryText;
        ComparMorvikReportNames = savedNames;
        ComparMorvikReportVersion = savedVersion;
        NaviRowHeight = savedHeight;
    }

    // Adds a row whose dataset holds the given group, element and value triples. A null parent
    // makes a top-level row, which is how addPatient gets its patients; studies and their children
    // pass the row they belong under.
    TElTreeItem* addItem(TElTreeItem* parent, const std::vector<std::tuple<uint16_t, uint16_t, std::string>>& values)
    {
        return seriesquery::addNavigatorRow(tree, parent, values);
    }
    TElTreeItem* addPatient(const std::string& name = "Meier^Anna")
    {
        return addItem(nullptr, {{0x0010, 0x0010, name}});
    }
    TElTreeItem* addStudy(TElTreeItem* patient, const std::string& accession, const std::string& name = "Meier^Anna",
                          const std::string& birthDate = "19600101")
    {
        std::vector<std::tuple<uint16_t, uint16_t, std::string>> values = {{0x0010, 0x0010, name},
                                                                            {0x0010, 0x0030, birthDate}};
        // An empty accession number leaves the element out of the row altogether, instead of
        // storing it with an empty value.
        if (!accession.empty())
            values.emplace_back(0x0008, 0x0050, accession);
        return addItem(patient, values);
    }

    // Puts a report into the server's table, where a later query finds it. The values must stand
    // in the order of the column list, so a new column needs its place in both halves of the
    // statement.
    void insertReport(const ReportRecord& r)
    {
        zaz.query("INSERT INTO ZazReport (Accession, Body, ReportDate, Format, Text, Family, Given, BirthDate, "
                  "Version) VALUES ('" +
                  r.accession + "', '" + r.body + "', '" + r.date + "', '" + r.format + "', '" + r.text + "', '" +
                  r.family + "', '" + r.given + "', '" + r.birthDate + "', '" + r.version + "')");
    }

    // Collects the report items directly below the study, in tree order, so index 0 is the topmost
    // one. The pointers are the tree items' own data, not copies, and must not be used after their
    // item is deleted.
    static std::vector<TItemData*> reportsUnder(TElTreeItem* study)
    {
        std::vector<TItemData*> found;
        for (int32_t i = 0; i < study->Count(); ++i) {
            auto* data = static_cast<TItemData*>(study->Child(i)->Data);
            if (data != nullptr && data->IsReport())
                found.push_back(data);
        }
        return found;
    }

    // The report list requests the server received.
    std::vector<Keys> reportRequests() const
    {
        std::vector<Keys> found;
        // The journal holds more than report requests; the accession list key 9913,1020 tells them
        // apart. The order of the journal is kept, so back() is the latest request.
        for (const Keys& keys : requests(zaz))
            if (keys.count("9913,1020") != 0)
                found.push_back(keys);
        return found;
    }
    // Holds the server's stop marker and drops the default server's data
    // connection once `rows` result lines of the query are in the log.
    void dropDataAfterRows(const std::string& resultLine, size_t rows, bool& dropped)
    {
        // Without the hold the answer could be complete before the connection is cut, and the
        // query would then end normally instead of being lost. The caller has to send "hold off"
        // afterwards.
        ASSERT_EQ(zaz.command("hold on"), "ok hold on");
        const std::string id = clientId();
        // The hook runs while the query waits for its answer. It takes the client id and the
        // limits by value but refers to the caller's flag, so that variable must live as long as
        // the hook can be called.
        QueryFrameSettings().processMessages = [this, id, resultLine, rows, &dropped] {
            Application->ProcessMessages();
            if (dropped || log.count(resultLine) < rows)
                return;
            // Set before the command is sent, so that a further run of the hook returns early and
            // the connection is dropped once.
            dropped = true;
            EXPECT_EQ(zaz.command("drop " + id + " data"), "ok dropped 1");
        };
    }
    // Reads the requests for a single report's body from the server's control journal and turns
    // each dumped dataset into a key and value map, so that a test can tell a key sent empty from
    // a key not sent.
    std::vector<Keys> singleRequests() const
    {
        std::vector<Keys> found;
        for (const auto& row : iodlive::rowsOf(zaz.journal(), "control", 21))
            found.push_back(seriesquery::keysOfDump(row.dataset));
        return found;
    }

private:
    bool savedQueryText;
    bool savedNames;
    TQVString savedVersion;
    int32_t savedHeight;
};

// Of the first patient's three studies the one without an accession number is left out, and the
// second patient's B1 is not asked for: A1, none, A2 gives a list of A1 and A2.
TEST_F(ReportQueryServer, TheReportListAsksForTheFirstPatientsStudiesWithoutReports)
{
    connect(zaz);
    TElTreeItem* first = addPatient();
    addStudy(first, "A1");
    addStudy(first, "");
    addStudy(first, "A2");
    TElTreeItem* second = addPatient("Other^Bob");
    addStudy(second, "B1", "Other^Bob");

    // No report is inserted in this test, so the first pass hangs nothing under the studies and
    // the second pass asks for the same two. What differs is the set of keys.
    for (const bool names : {false, true}) {
        SCOPED_TRACE(names);
        ComparMorvikReportNames = names;
        queryIODReports();
        const auto sent = reportRequests();
        ASSERT_FALSE(sent.empty());
        const Keys& request = sent.back();
        // The separator byte 0xA6, as the journal prints it (raw or UTF-8).
        const std::string list = request.at("9913,1020");
        // The literal is split after \xA6 because a hex escape takes in every hex digit that
        // follows: written in one piece, the A and the 2 of "A2" would become part of the escape.
        EXPECT_TRUE(list == "A1\xA6" "A2" || list == "A1\xC2\xA6" "A2") << list;
        std::set<std::string> keys;
        for (const auto& [key, value] : request) {
            keys.insert(key);
            if (key != "9913,1020") {
                // Keys other than the accession list go out empty: they name the values the server
                // is to return and do not narrow the search.
                EXPECT_EQ(value, "") << key;
            }
        }
        std::set<std::string> expected = {"9913,1020", "9913,1022", "9913,1023", "9913,1024"};
        // The comparison of family name, given name, birth date and version needs four more values
        // in each answer row, so they are requested when it is switched on.
        if (names)
            expected.insert({"9913,1025", "9913,1026", "9913,1027", "9913,1028"});
        EXPECT_EQ(keys, expected);
        EXPECT_FALSE(tree.IsUpdating());
    }
    EXPECT_EQ(reportRequests().size(), 2u);
    // The request took the report route.
    for (const auto& row : zaz.journal())
        EXPECT_EQ(row.error.find("no route"), std::string::npos) << row.error;
}

// Each case fills the tree so that one condition alone stops the request. The journal is not
// emptied between cases, so the check for no requests also covers the cases before.
TEST_F(ReportQueryServer, NoRequestWithoutStudiesToAskFor)
{
    connect(zaz);
    struct Case
    {
        const char* what;
        std::function<void()> fill;
        bool queryText;
    };
    const Case cases[] = {
        {"switched off",
         [this] { addStudy(addPatient(), "A1"); }, false},
        {"no patient", [] {}, true},
        {"501 items below the patient",
         [this] {
             TElTreeItem* patient = addPatient();
             TElTreeItem* study = addStudy(patient, "A1");
             // The study itself counts as well: 1 study and 500 children make 501 items below the
             // patient, one more than is still asked for.
             for (int i = 0; i < 500; ++i)
                 addItem(study, {});
         },
         true},
        {"no accession numbers",
         [this] {
             TElTreeItem* patient = addPatient();
             addStudy(patient, "");
             addStudy(patient, "");
         },
         true},
        {"all studies with reports",
         [this] {
             TElTreeItem* study = addStudy(addPatient(), "A1");
             QVDicomDataset row;
             rowvalues::Put(&row, 0x9913, 0x1020, "A1");
             // Hangs a report under the study without the server's help. A study that already has
             // one is not asked for again, and here no other study is left.
             form->AddReportRow(&row);
             ASSERT_EQ(reportsUnder(study).size(), 1u);
         },
         true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        tree.Items().Clear();
        c.fill();
        QueryTextReports = c.queryText;
        queryIODReports();
        EXPECT_TRUE(reportRequests().empty());
        EXPECT_FALSE(tree.IsUpdating());
    }
    // 500 items below the patient are still asked for.
    tree.Items().Clear();
    // The other side of the limit: 1 study and 499 children make exactly 500. This part relies on
    // the last case of the table having left QueryTextReports on.
    TElTreeItem* study = addStudy(addPatient(), "A1");
    for (int i = 0; i < 499; ++i)
        addItem(study, {});
    queryIODReports();
    EXPECT_EQ(reportRequests().size(), 1u);
}

// Follows rows from the server's table to the tree: a row is hung under every study of the first
// patient with exactly its accession number, so one report can appear several times, each with its
// own dataset.
TEST_F(ReportQueryServer, ReportRowsHangUnderTheStudiesOfTheirAccessionNumber)
{
    connect(zaz);
    insertReport({"A1", "Body one", "20240102", "TXT", "CT Thorax", "", "", "", ""});
    insertReport({"A1", "Body two", "20240103", "PDF", "Nachtrag", "", "", "", ""});
    insertReport({"A2", "Body three", "20231224", "TXT", "MR Knie", "", "", "", ""});
    insertReport({"B1", "Body four", "20240105", "TXT", "Other", "", "", "", ""});
    TElTreeItem* first = addPatient();
    TElTreeItem* a1 = addStudy(first, "A1", "Someone^Else");
    TElTreeItem* a2 = addStudy(first, "A2");
    TElTreeItem* a1Again = addStudy(first, "A1");
    // Differs from A2 in case alone and must stay without reports: the accession numbers are
    // compared case-sensitively when the rows are hung.
    TElTreeItem* lower = addStudy(first, "a2");
    // The server does hold a report for B1, but this study belongs to the second patient, whose
    // studies are not part of the request.
    TElTreeItem* other = addStudy(addPatient("Other^Bob"), "B1", "Other^Bob");

    queryIODReports();

    EXPECT_FALSE(tree.IsUpdating());
    // Names are not compared: both A1 studies get both A1 reports.
    ASSERT_EQ(reportsUnder(a1).size(), 2u);
    ASSERT_EQ(reportsUnder(a1Again).size(), 2u);
    ASSERT_EQ(reportsUnder(a2).size(), 1u);
    EXPECT_TRUE(reportsUnder(lower).empty());
    EXPECT_TRUE(reportsUnder(other).empty());
    const TItemData* item = reportsUnder(a1)[0];
    EXPECT_EQ(item->GetReportText(), "CT Thorax");
    EXPECT_EQ(item->GetReportFormat(), "TXT");
    // The row's date 20240102 is shown as day, month, year.
    EXPECT_EQ(item->GetReportDate(), "02.01.2024");
    EXPECT_EQ(item->GetImageStart(), 0);
    EXPECT_EQ(item->GetImageTotal(), 0);
    // The list carries no body; the item owns a copy of the row.
    EXPECT_FALSE(rowvalues::Has(item->GetDataset(), 0x9913, 0x1021));
    EXPECT_EQ(rowvalues::Text(item->GetDataset(), 0x9913, 0x1020), "A1");
    EXPECT_NE(reportsUnder(a1)[0]->GetDataset(), reportsUnder(a1Again)[0]->GetDataset());
    EXPECT_EQ(reportsUnder(a1)[1]->GetReportText(), "Nachtrag");
    EXPECT_EQ(reportsUnder(a2)[0]->GetReportDate(), "24.12.2023");
    TElTreeItem* reportItem = a1->Child(0);
    EXPECT_EQ(reportItem->Text(), "");
    // The item must have a fixed height, not one worked out by its owner; 68 is the NaviRowHeight
    // set by the fixture.
    EXPECT_FALSE(reportItem->OwnerHeight());
    EXPECT_EQ(reportItem->Height(), 68);
    EXPECT_TRUE(form->HasReportChild(a1));
    EXPECT_FALSE(form->HasReportChild(lower));
    EXPECT_FALSE(form->HasReportChild(nullptr));
}

// Two studies share A1, but one already has a report when the query starts. The answer's rows must
// go to the other one alone, although the accession number fits both.
TEST_F(ReportQueryServer, AStudyWithAReportItemGetsNoSecondCopyOfItsReports)
{
    connect(zaz);
    insertReport({"A1", "", "20240102", "TXT", "CT Thorax", "", "", "", ""});
    insertReport({"A1", "", "20240103", "TXT", "Nachtrag", "", "", "", ""});
    TElTreeItem* patient = addPatient();
    TElTreeItem* reported = addStudy(patient, "A1");
    TElTreeItem* fresh = addStudy(patient, "A1");
    QVDicomDataset earlier;
    rowvalues::Put(&earlier, 0x9913, 0x1020, "A1");
    rowvalues::Put(&earlier, 0x9913, 0x1024, "Vorbefund");
    form->AddReportRow(&earlier);
    ASSERT_EQ(reportsUnder(reported).size(), 1u);
    ASSERT_EQ(reportsUnder(fresh).size(), 1u);
    // The hand-made row went under both; take it away from the second.
    tree.Items().DeleteItem(fresh->Child(0));

    queryIODReports();

    const auto sent = reportRequests();
    ASSERT_EQ(sent.size(), 1u);
    // A1 stands in the list once, on behalf of the study without a report.
    EXPECT_EQ(sent[0].at("9913,1020"), "A1");
    ASSERT_EQ(reportsUnder(reported).size(), 1u);
    EXPECT_EQ(reportsUnder(reported)[0]->GetReportText(), "Vorbefund");
    // Both rows arrive here, though after the first one this study has a report too. What counts
    // is therefore the state before the query, not the state at each row.
    ASSERT_EQ(reportsUnder(fresh).size(), 2u);
    EXPECT_EQ(reportsUnder(fresh)[0]->GetReportText(), "CT Thorax");
    EXPECT_EQ(reportsUnder(fresh)[1]->GetReportText(), "Nachtrag");
}

// Gives rows straight to AddReportRow, so no server connection is needed. With the comparison on,
// names and birth date must fit the study and the version must reach the limit.
TEST_F(ReportQueryServer, ThePatientComparisonAndTheVersionLimit)
{
    TElTreeItem* study = addStudy(addPatient(), "A1", "Meier^Anna", "19600101");
    struct Case
    {
        const char* family;
        const char* given;
        const char* birth;
        const char* version;
        const char* limit;
        bool names;
        bool hung;
    };
    // Names match regardless of case, and a birth date with a time added still matches by its day.
    // The version is read as a leading number: " 3a" counts as 3 and passes limit 2, while "x" or
    // nothing fails limit 1. An empty limit switches the version check off, so even "x" is hung.
    const Case cases[] = {
        {"MEIER", "ANNA", "19600101", "1", "1", true, true},
        {"Meier", "Anna", "19600101093000", "2", "1", true, true},
        {"Meier", "Anna", "19600102", "1", "1", true, false},
        {"Meyer", "Anna", "19600101", "1", "1", true, false},
        {"Meier", "Berta", "19600101", "1", "1", true, false},
        {"Meier", "Anna", "19600101", "0", "1", true, false},
        {"Meier", "Anna", "19600101", "", "1", true, false},
        {"Meier", "Anna", "19600101", "x", "1", true, false},
        {"Meier", "Anna", "19600101", " 3a", "2", true, true},
        {"Meier", "Anna", "19600101", "0", "", true, true},
        {"Meier", "Anna", "19600101", "", "", true, true},
        {"Meier", "Anna", "19600101", "x", "", true, true},
        // Without the comparison neither names nor versions count.
        {"Other", "", "", "0", "1", false, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.family) + " " + c.given + " " + c.birth + " v" + c.version + " >=" + c.limit);
        ComparMorvikReportNames = c.names;
        ComparMorvikReportVersion = c.limit;
        QVDicomDataset row;
        rowvalues::Put(&row, 0x9913, 0x1020, "A1");
        rowvalues::Put(&row, 0x9913, 0x1025, c.family);
        rowvalues::Put(&row, 0x9913, 0x1026, c.given);
        rowvalues::Put(&row, 0x9913, 0x1027, c.birth);
        rowvalues::Put(&row, 0x9913, 0x1028, c.version);
        // Hung rows stay in the tree from case to case, so the growth is measured, not the total.
        const size_t before = reportsUnder(study).size();
        form->AddReportRow(&row);
        EXPECT_EQ(reportsUnder(study).size(), before + (c.hung ? 1u : 0u));
    }
    // A row without accession number adds nothing.
    QVDicomDataset none;
    rowvalues::Put(&none, 0x9913, 0x1024, "x");
    const size_t before = reportsUnder(study).size();
    // With the comparison off, the missing names cannot be what keeps this row out; the missing
    // accession number is the reason left.
    ComparMorvikReportNames = false;
    form->AddReportRow(&none);
    EXPECT_EQ(reportsUnder(study).size(), before);
}

// The connection is cut after both rows are logged but before the held end of the answer. The rows
// received so far stay in the tree, and its update lock must be released on this path too, or it
// would no longer repaint.
TEST_F(ReportQueryServer, ALostReportListKeepsItsItemsAndTheTreeRepaints)
{
    connect(zaz);
    insertReport({"A1", "", "20240102", "TXT", "One", "", "", "", ""});
    insertReport({"A1", "", "20240103", "TXT", "Two", "", "", "", ""});
    TElTreeItem* study = addStudy(addPatient(), "A1");
    bool dropped = false;
    dropDataAfterRows("queryIODReports -> result: ", 2, dropped);
    queryIODReports();
    EXPECT_TRUE(dropped);
    EXPECT_EQ(reportsUnder(study).size(), 2u);
    EXPECT_FALSE(tree.IsUpdating());
    // The fixture restores its four settings but not these: the server is taken out of hold and
    // the shared slot event is signalled again after the query that was broken off.
    ASSERT_EQ(zaz.command("hold off"), "ok hold off");
    QuerySlotEvent->set();
}

// Both reports share accession number, format and text and differ in date, version and body. The
// request carries the three shared values, so both match and the last row received is the one
// returned.
TEST_F(ReportQueryServer, OneReportsBodyIsAskedForWithACopyOfItsRow)
{
    connect(zaz);
    insertReport({"A1", "Erster Text", "20240102", "TXT", "CT Thorax", "Meier", "Anna", "19600101", "1"});
    insertReport({"A1", "Zweiter Text", "20240103", "TXT", "CT Thorax", "Meier", "Anna", "19600101", "2"});
    TElTreeItem* study = addStudy(addPatient(), "A1");
    // Makes the list rows carry names, birth date and version, so the request has values to blank
    // out; otherwise the check for empty keys would prove little.
    ComparMorvikReportNames = true;
    queryIODReports();
    ASSERT_EQ(reportsUnder(study).size(), 2u);
    IQVDataset* row = reportsUnder(study)[0]->GetDataset();
    // Printed beforehand to show that the blanking happens on a copy and the row in the tree keeps
    // its values.
    const TQVString before = PrintedDataset(row);

    // The caller owns the returned dataset and has to delete it, hence the unique_ptr.
    std::unique_ptr<IQVDataset> answer(queryIODSingleReport(row));

    ASSERT_NE(answer, nullptr);
    // Two answer rows: the second.
    EXPECT_EQ(rowvalues::Text(answer.get(), 0x9913, 0x1021), "Zweiter Text");
    // The date was sent empty, so the value here comes from the answer; 20240103 confirms that it
    // is the second row.
    EXPECT_EQ(rowvalues::Text(answer.get(), 0x9913, 0x1022), "20240103");
    const auto sent = singleRequests();
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent[0].at("9913,1020"), "A1");
    EXPECT_EQ(sent[0].at("9913,1023"), "TXT");
    EXPECT_EQ(sent[0].at("9913,1024"), "CT Thorax");
    for (const char* key : {"9913,1021", "9913,1022", "9913,1025", "9913,1026", "9913,1027", "9913,1028"})
        EXPECT_EQ(sent[0].at(key), "") << key;
    // The item's row is as it was.
    EXPECT_EQ(PrintedDataset(row), before);
}

// A fetch that breaks off must leave nothing behind in the item, since the same row is the key for
// the next attempt. The second half makes that attempt over a new connection.
TEST_F(ReportQueryServer, AFailedBodyFetchLeavesTheRowAndALaterOpenShowsTheBody)
{
    connect(zaz);
    insertReport({"A1", "Der Befund", "20240102", "TXT", "CT Thorax", "", "", "", ""});
    TElTreeItem* study = addStudy(addPatient(), "A1");
    queryIODReports();
    ASSERT_EQ(reportsUnder(study).size(), 1u);
    TItemData* item = reportsUnder(study)[0];
    const TQVString before = PrintedDataset(item->GetDataset());

    bool dropped = false;
    dropDataAfterRows("queryIODSingleReport -> result: ", 1, dropped);
    // One result row has already arrived when the connection goes, yet the result is null: an
    // answer without its end is not handed out as a report.
    EXPECT_EQ(queryIODSingleReport(item->GetDataset()), nullptr);
    EXPECT_TRUE(dropped);
    EXPECT_EQ(PrintedDataset(item->GetDataset()), before);
    EXPECT_FALSE(rowvalues::Has(item->GetDataset(), 0x9913, 0x1021));
    ASSERT_EQ(zaz.command("hold off"), "ok hold off");
    QuerySlotEvent->set();
    // Takes out the hook that drops the connection, so the second fetch runs without it.
    QueryFrameSettings().processMessages = {};

    // The server back on a new connection: the same row now gets its body.
    pairWith(zaz);
    std::unique_ptr<IQVDataset> answer(queryIODSingleReport(item->GetDataset()));
    ASSERT_NE(answer, nullptr);
    EXPECT_EQ(rowvalues::Text(answer.get(), 0x9913, 0x1021), "Der Befund");
}

} // namespace

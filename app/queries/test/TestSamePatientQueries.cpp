// The patient keys of "same patient" searches, the call's patient query, the
// walks over the tree's patients on the current and the further data
// servers, prepared requests and the side panel trees.

#include "SeriesQueryTestSupport.h"

#include <algorithm>

namespace {

using seriesquery::SeriesQueryServer;

TEST_F(SeriesQueryServer, PatientKeysAreWrittenAsTheFlagsSelect)
{
    QVDicomDataset row;
    rowvalues::Put(&row, 0x0010, 0x0010, "Muster^Hans");
    rowvalues::Put(&row, 0x0010, 0x0030, "19600101");
    QVDicomDataset familyOnly;
    rowvalues::Put(&familyOnly, 0x0010, 0x0010, "Muster");
    rowvalues::Put(&familyOnly, 0x0010, 0x0030, "19600101");
    FindSameFlags none;
    FindSameFlags givenAndBirth;
    givenAndBirth.givenName = true;
    givenAndBirth.birthDate = true;
    FindSameFlags familyAndBirth;
    familyAndBirth.familyName = true;
    familyAndBirth.birthDate = true;
    struct Case
    {
        const char* name;
        IQVDataset* row;
        FindSameFlags flags;
        bool result;
        std::string family, given, birth;
    };
    const Case cases[] = {
        {"no flag", &row, none, false, "", "", ""},
        {"no given name: not asked, the other keys written", &familyOnly, givenAndBirth, false, "", "", "19600101"},
        {"family name and birth date", &row, familyAndBirth, true, "Muster", "", "19600101"},
        {"no row", nullptr, familyAndBirth, false, "", "", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QVDicomDataset request;
        EXPECT_EQ(form->FindSamePatientKeys(&request, c.row, c.flags), c.result);
        EXPECT_EQ(rowvalues::Text(&request, 0x9911, 0x10C1), c.family);
        EXPECT_EQ(rowvalues::Text(&request, 0x9911, 0x10C2), c.given);
        EXPECT_EQ(rowvalues::Text(&request, 0x0010, 0x0030), c.birth);
    }
}

TEST_F(SeriesQueryServer, TheCallsPatientQuerySendsWhatItsSettingsAllow)
{
    connectDefault();
    // A sex alone: no query.
    queryIODSeriesfromCorba("", "", "", "", "M");
    EXPECT_TRUE(requests(zaz).empty());

    // Nothing allowed but the sex: no query, as its empty keys would match
    // every series of the archive.
    CorbaFindPatientID = false;
    CorbaFindPatientSex = true;
    queryIODSeriesfromCorba("M-1", "Muster", "Hans", "19600101", "M");
    EXPECT_TRUE(requests(zaz).empty());
    // The ID not allowed, the family name allowed: the ID and the keys not
    // allowed are sent empty; the five keys are always there.
    CorbaFindPatientSex = false;
    CorbaFindPatientFamilyName = true;
    queryIODSeriesfromCorba("M-1", "Muster", "Hans", "19600101", "M");
    // Everything allowed: every value goes out and finds the patient.
    CorbaFindPatientID = CorbaFindPatientFamilyName = CorbaFindPatientGivenName = true;
    CorbaFindPatientBirthDate = CorbaFindPatientSex = true;
    queryIODSeriesfromCorba("M-1", "Muster", "Hans", "19600101", "M");

    const auto sent = requests(zaz);
    ASSERT_EQ(sent.size(), 2u);
    for (const char* key : {"0010,0020", "0010,0030", "0010,0040", "9911,10C2"})
        EXPECT_EQ(sent[0].at(key), "") << key;
    EXPECT_EQ(sent[0].at("9911,10C1"), "Muster");
    EXPECT_EQ(sent[1].at("0010,0020"), "M-1");
    EXPECT_EQ(sent[1].at("0010,0030"), "19600101");
    EXPECT_EQ(sent[1].at("0010,0040"), "M");
    EXPECT_EQ(sent[1].at("9911,10C1"), "Muster");
    EXPECT_EQ(sent[1].at("9911,10C2"), "Hans");
    // Both requests find only Muster's series.
    auto names = values(seriesRows(tree), 0x0010, 0x0010);
    EXPECT_EQ(std::count(names.begin(), names.end(), "Muster^Hans"), 2);
    EXPECT_EQ(names.size(), 2u);
}

TEST_F(SeriesQueryServer, TheSamePatientWalkAsksTheCurrentServerPerPatient)
{
    connectDefault();
    queryIODSeriesfromDcmPatientID(std::stoi(patientNumber("Muster^Hans")));
    ASSERT_EQ(tree.Items().RootCount(), 1);
    const size_t before = requests(zaz).size();

    // No flag: nothing goes out.
    queryIODSeries0Like();
    EXPECT_EQ(requests(zaz).size(), before);

    FindSameFamilyName = true;
    queryIODSeries0Like();
    const auto sent = requests(zaz);
    ASSERT_EQ(sent.size(), before + 1);
    EXPECT_EQ(sent.back().at("9911,10C1"), "Muster");
    EXPECT_EQ(sent.back().count("9917,1052"), 0u);
    for (IQVDataset* row : seriesRows(tree))
        EXPECT_EQ(rowvalues::Text(row, 0x9917, 0x1052), "");

    // A request naming a server that is not registered: nothing is sent, and
    // the caller's request loses the name.
    QVDicomDataset request;
    AddFullSeriesKeys(request);
    rowvalues::Put(&request, 0x9917, 0x1052, "Nirgends");
    queryIODSeriesWithDataset(&request);
    EXPECT_EQ(requests(zaz).size(), before + 1);
    EXPECT_FALSE(rowvalues::Has(&request, 0x9917, 0x1052));
}

TEST_F(SeriesQueryServer, AWalkWhoseTreeIsClearedEndsAndInsertsNothingOld)
{
    connectDefault();
    queryIODSeriesfromDcmPatientID(std::stoi(patientNumber("Muster^Hans")));
    const auto others = zaz.query("SELECT Number FROM ZazPatient WHERE Name <> 'Muster^Hans'");
    ASSERT_EQ(others.size(), 1u);
    queryIODSeriesfromDcmPatientID(std::stoi(others[0]));
    ASSERT_EQ(tree.Items().RootCount(), 2);
    FindSameFamilyName = true;
    const size_t before = requests(zaz).size();
    // The first patient's answer opens and waits; the tree is cleared, and
    // a row of that patient comes after it.
    ASSERT_EQ(zaz.command("rows"), "ok rows 0");
    ASSERT_EQ(zaz.command("hold on"), "ok hold on");
    bool cleared = false;
    QueryFrameSettings().processMessages = [&] {
        if (cleared)
            return;
        cleared = true;
        tree.Items().Clear();
        EXPECT_EQ(sendResult({{0x0010, 0x0010, "Muster^Hans"}, {0x0020, 0x000D, "2.25.501"},
                              {0x0020, 0x000E, "2.25.501.9"}}),
                  "ok raw");
        EXPECT_EQ(zaz.command("hold off"), "ok hold off");
    };
    queryIODSeries0Like();
    EXPECT_TRUE(cleared);
    EXPECT_EQ(log.count("queryIODSeries0Like: the navigator tree was cleared, the patient walk ends"), 1u);
    EXPECT_EQ(requests(zaz).size(), before + 1);
    EXPECT_EQ(tree.Items().Count(), 0);
    EXPECT_FALSE(tree.IsUpdating());
}

TEST_F(SeriesQueryServer, FurtherServersAreRegisteredFirstAndAskedWithTheirOwnKeys)
{
    connectDefault();
    zaztest::ZazTestServer archive;
    seriesquery::writeImage(archive.root() / "muster.dcm",
                            {"Muster^Hans", "M-1", "19600101", "M", "2.25.601", "2.25.601.1", "DX", "1"});
    archive.start();
    // Sections 1 and 3: the walk ends at the missing section 2.
    writeServerIni("[IODDataServer1]\nIODServerName=Archiv2\nIODServerIP=127.0.0.1\nIODCtrlPort=" +
                   std::to_string(archive.controlPort()) + "\nIODDataPort=" + std::to_string(archive.dataPort()) +
                   "\nFindSameSex=1\n[IODDataServer3]\nIODServerName=Archiv3\nIODServerIP=127.0.0.1\n"
                   "IODCtrlPort=1\nIODDataPort=2\n");
    queryIODSeriesfromDcmPatientID(std::stoi(patientNumber("Muster^Hans")));
    ASSERT_EQ(seriesRows(tree).size(), 2u);

    // The first walk registers the server, which has no connections yet.
    queryIODOtherServers();
    std::vector<std::string> names;
    for (QVIODServer* server : ListIODServers())
        names.push_back(server->name);
    EXPECT_EQ(names, (std::vector<std::string>{"Archiv2", "Default"}));
    EXPECT_TRUE(requests(archive).empty());

    // Connected, the next walk asks it by the patient's sex; the [Query]
    // flags stay as they are while the query runs.
    pairWith(archive, "Archiv2");
    // The answer waits for its stop marker until the query has looked at
    // the flags once.
    ASSERT_EQ(archive.command("hold on"), "ok hold on");
    bool looked = false;
    bool flagsChanged = false;
    QueryFrameSettings().processMessages = [&] {
        flagsChanged = flagsChanged || FindSameSex || FindSameFamilyName || FindSameReferringPhy;
        if (!looked) {
            EXPECT_EQ(archive.command("hold off"), "ok hold off");
        }
        looked = true;
    };
    queryIODOtherServers();
    EXPECT_TRUE(looked);
    EXPECT_FALSE(flagsChanged);
    EXPECT_FALSE(FindSameSex);
    const auto sent = requests(archive);
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent[0].at("0010,0040"), "M");
    EXPECT_EQ(sent[0].count("9913,10E9"), 0u);
    EXPECT_EQ(sent[0].count("9917,1052"), 0u);
    std::vector<std::string> origins;
    for (IQVDataset* row : seriesRows(tree))
        if (rowvalues::Text(row, 0x0020, 0x000D) == "2.25.601")
            origins.push_back(rowvalues::Text(row, 0x9917, 0x1052));
    EXPECT_EQ(origins, std::vector<std::string>{"Archiv2"});
}

TEST_F(SeriesQueryServer, SidePanelTreesGetTheRowsWhileTheyHaveAWidth)
{
    connectDefault();
    MonitorCount = 2;
    for (size_t i = 0; i < 2; ++i) {
        panels.push_back(std::make_unique<TNEWPANELFORM>(nullptr));
        panels.back()->ElTree1->OnItemDeletion = [this](TElTree*, TElTreeItem* item) { form->FreeItemData(item); };
        SidePanels[i] = panels.back().get();
    }
    const int32_t muster = std::stoi(patientNumber("Muster^Hans"));
    queryIODSeriesfromDcmPatientID(muster);
    EXPECT_EQ(seriesRows(tree).size(), 2u);
    EXPECT_TRUE(seriesRows(*panels[0]->ElTree1).empty());
    EXPECT_TRUE(seriesRows(*panels[1]->ElTree1).empty());

    SidePanelWidth = 300;
    tree.Items().Clear();
    queryIODSeriesfromDcmPatientID(muster);
    for (TElTree* target : {&tree, panels[0]->ElTree1, panels[1]->ElTree1})
        EXPECT_EQ(seriesRows(*target).size(), 2u);
    // The mark of the first side panel's study: no record, nothing.
    SetSidePanelStudyMark(nullptr, 1);
    SetSidePanelStudyMark(static_cast<TItemData*>(tree.Items().Item(2)->Data), 1);
}

} // namespace

// The installation-wide settings and the user's id against the real image
// server: the requests, the rows handed on, the loaded flags, lost answers,
// working without the database, the new user's insert and its quoting, and
// the user's name told to every server.

#include "SettingsServerSupport.h"

#include "DicomPrinterLookup.h"
#include "RisUser.h"
#include "StartupToolForms.h"
#include "TIODStatusForm.h"
#include "TMPRExport.h"
#include "TSecCapture.h"

namespace {

using settingsquery::Keys;
using settingsquery::SettingsServer;

// Runs the node, printer and user-id queries against a test server and compares three things: the
// requests it received, the rows it holds, and the globals the queries leave behind.
// InstallationSettings swaps its own forms into those globals and puts the old values back, while
// UserIdentity needs nothing beyond its base. A test connects first, seeds rows with sql, runs a
// query and then reads requests(zaz). That list grows over the whole test, so later checks count
// on from the earlier requests.
class InstallationSettings : public SettingsServer
{
protected:
    // The old globals are copied in the initialiser list, before the body overwrites them.
    // TMPRExport takes form->Context.Viewers, so it can be built here only because the base
    // fixture is already constructed.
    InstallationSettings()
        : savedStatus(RemoteAETStatusStint), savedType(RemoteAETTypeStint), savedCapture(SecCapture),
          savedExport(frmMPRExport)
    {
        capture = std::make_unique<TSecCapture>(nullptr);
        mpr = std::make_unique<TMPRExport>(nullptr, form->Context.Viewers);
        SecCapture = capture.get();
        frmMPRExport = mpr.get();
        // Both flags and the list are globals that outlive a test. Clearing them here means that a
        // flag found set, or a printer found in the list, comes from the test's own query.
        RemoteNodesLoaded = false;
        DicomPrintersLoaded = false;
        DicomPrinterList.clear();
    }
    // The destructor body runs before the members are destroyed, so the global pointers are turned
    // back before capture and mpr free the forms they pointed to.
    ~InstallationSettings() override
    {
        SecCapture = savedCapture;
        frmMPRExport = savedExport;
        RemoteAETStatusStint = savedStatus;
        RemoteAETTypeStint = savedType;
        RemoteNodesLoaded = false;
        DicomPrintersLoaded = false;
        DicomPrinterList.clear();
    }
    void seedNodes()
    {
        // The sixth value is the status. "Alt" has 0 there, so a query for status 1 brings two of
        // the three rows.
        sql("INSERT INTO RemoteAET VALUES ('1', 'Befund', '10.0.0.5', 'BEFUND', '104', '1', ''), "
            "('2', 'Archiv 2', '10.0.0.6', 'ARCH2', '11112', '1', ''), "
            "('3', 'Alt', '10.0.0.7', 'ALT', '104', '0', '')");
    }
    void seedPrinters()
    {
        std::string values;
        for (const char* name : {"Film A", "Film B"}) {
            values += values.empty() ? "(" : ", (";
            // 0x1001 to 0x101E gives 30 values, one for each column in element order. An INSERT
            // without column names needs exactly that count and order.
            for (int element = 0x1001; element <= 0x101E; ++element) {
                // The first column is the number, the second the name, and the others hold their
                // own offset: 0x1003 becomes '3' and 0x101E becomes '30'. One side of the
                // comparison is a std::string because two const char pointers would be compared by
                // address.
                const std::string text = element == 0x1001 ? std::string(name == std::string("Film A") ? "1" : "2")
                                         : element == 0x1002 ? std::string(name)
                                                             : std::to_string(element - 0x1000);
                values += (element == 0x1001 ? "'" : ", '") + text + "'";
            }
            values += ")";
        }
        sql("INSERT INTO DicomPrinter VALUES " + values);
    }

    std::unique_ptr<TSecCapture> capture;
    std::unique_ptr<TMPRExport> mpr;

private:
    TQVString savedStatus;
    TQVString savedType;
    TSecCapture* savedCapture;
    TMPRExport* savedExport;
};

TEST_F(InstallationSettings, TheNodeAndPrinterRequestsCarryTheirKeysAndConditions)
{
    connect(zaz);
    queryIODDcmPrinter();
    RemoteAETStatusStint = "1";
    // An empty type still travels as a key, with an empty value. The same holds for the columns
    // that are merely asked for.
    RemoteAETTypeStint = "";
    queryIODRemoteDicom();
    RemoteAETStatusStint = "2";
    RemoteAETTypeStint = "PACS";
    queryIODRemoteDicom();
    const auto sent = requests(zaz);
    ASSERT_EQ(sent.size(), 3u);
    Keys printer;
    for (int element = 0x1001; element <= 0x101E; ++element) {
        char tag[16];
        // Four upper-case hex digits match the key spelling of the journal, for example
        // "9913,101E".
        std::snprintf(tag, sizeof tag, "9913,%04X", element);
        printer[tag] = "";
    }
    EXPECT_EQ(sent[0], printer);
    const Keys nodes{{"9911,10D6", ""}, {"9911,10D7", ""}, {"9911,10D8", ""}, {"9911,10D9", ""},
                     {"9911,10DA", ""}, {"9911,10DB", "1"}, {"9911,10DC", ""}};
    EXPECT_EQ(sent[1], nodes);
    // The second node request differs from the first in its two conditions and in nothing else, so
    // the expected keys are copied and two of them replaced.
    Keys set = nodes;
    set["9911,10DB"] = "2";
    set["9911,10DC"] = "PACS";
    EXPECT_EQ(sent[2], set);
}

TEST_F(InstallationSettings, CompleteAnswersFillTheListsAndSetTheLoadedFlags)
{
    connect(zaz);
    seedNodes();
    seedPrinters();
    TIODStatusForm window(nullptr);
    TIODStatusForm* const saved = IODStatusForm;
    // The global points to a local window, so it must be turned back before the test can return.
    // That is why the restore stands ahead of the first ASSERT, which would leave the function on
    // failure.
    IODStatusForm = &window;
    window.Show();

    EXPECT_EQ(queryIODRemoteDicom(), IODQueryEnd::Stopped);
    EXPECT_EQ(queryIODDcmPrinter(), IODQueryEnd::Stopped);
    IODStatusForm = saved;

    // The node of status 0 is not asked for.
    EXPECT_EQ(capture->ElTree1->Items().RootCount(), 2);
    EXPECT_TRUE(RemoteNodesLoaded);
    ASSERT_EQ(DicomPrinterList.size(), 2u);
    EXPECT_EQ(rowvalues::Text(DicomPrinterList[1].get(), 0x9913, 0x1002), "Film B");
    EXPECT_TRUE(DicomPrintersLoaded);
    // Each of the two queries adds one root entry to the status window, in the order they ran.
    ASSERT_EQ(window.ElTree1->Items().RootCount(), 2);
    EXPECT_EQ(window.ElTree1->Items().RootItem(0)->Text(), "Query Remotes");
    EXPECT_EQ(window.ElTree1->Items().RootItem(1)->Text(), "Query Printer");
}

TEST_F(InstallationSettings, AnEmptyAnswerLoadsALostOneDoesNotAndNoDatabaseSendsNothing)
{
    connect(zaz);
    // START and STOP alone are a complete answer.
    EXPECT_EQ(queryIODRemoteDicom(), IODQueryEnd::Stopped);
    EXPECT_TRUE(RemoteNodesLoaded);
    EXPECT_EQ(queryIODDcmPrinter(), IODQueryEnd::Stopped);
    EXPECT_TRUE(DicomPrintersLoaded);

    // The empty answers above have set both flags. Without this reset a lost answer that wrongly
    // left a flag alone could not be told from one that set it.
    RemoteNodesLoaded = false;
    DicomPrintersLoaded = false;
    seedNodes();
    seedPrinters();
    // The connection breaks after one row, so the query has data but no STOP. Rows alone must not
    // count as a loaded list.
    dropAfterRows("queryIODRemoteDicom", 1);
    EXPECT_EQ(queryIODRemoteDicom(), IODQueryEnd::Lost);
    EXPECT_TRUE(dropped);
    EXPECT_FALSE(RemoteNodesLoaded);
    reconnectAfterDrop();
    dropAfterRows("queryIODDcmPrinter", 1);
    EXPECT_EQ(queryIODDcmPrinter(), IODQueryEnd::Lost);
    EXPECT_FALSE(DicomPrintersLoaded);
    // The row that arrived before the break stays in the list. A filled list is therefore no sign
    // of a complete one; the flag has to be asked.
    EXPECT_FALSE(DicomPrinterList.empty());
    reconnectAfterDrop();

    NoDatabase = true;
    const size_t before = requests(zaz).size();
    EXPECT_EQ(queryIODRemoteDicom(), IODQueryEnd::NoDatabase);
    EXPECT_EQ(queryIODDcmPrinter(), IODQueryEnd::NoDatabase);
    EXPECT_EQ(requests(zaz).size(), before);
    EXPECT_FALSE(RemoteNodesLoaded);
}

// ---- the user's id -------------------------------------------------------

class UserIdentity : public SettingsServer
{
};

// The database works out the new id itself. COALESCE turns the NULL that MAX gives on an empty
// table into 0, so the first user gets 0 + 1 = 1.
const char* const NewUserStatement = "insert into ViewerRisUser (RisUserID, RisUserName) select "
                                     "COALESCE(MAX(RisUserID),0)+1,'neu' from ViewerRisUser";

TEST_F(UserIdentity, AKnownNameIsOneQueryAndAnUnknownOneIsInsertedAndAskedAgain)
{
    connect(zaz);
    sql("INSERT INTO ViewerRisUser VALUES (7, 'bekannt')");
    int32_t id = -1;
    queryIODInternalRisUserID(id, "bekannt");
    EXPECT_EQ(id, 7);
    auto sent = requests(zaz);
    ASSERT_EQ(sent.size(), 1u);
    // The id is asked for with an empty value and the name is the condition.
    EXPECT_EQ(sent[0], (Keys{{"9913,1040", ""}, {"9913,1048", "bekannt"}}));
    EXPECT_TRUE(statements().empty());

    // On an empty table the new user gets 1.
    sql("DELETE FROM ViewerRisUser");
    id = -1;
    queryIODInternalRisUserID(id, "neu");
    EXPECT_EQ(id, 1);
    // One request is left from the known name. The unknown name adds two: the first look-up and
    // the one that fetches the id after the insert.
    EXPECT_EQ(requests(zaz).size(), 3u);
    EXPECT_EQ(statements(), std::vector<std::string>{NewUserStatement});
    EXPECT_EQ(zaz.query("SELECT RisUserID, RisUserName FROM ViewerRisUser"), std::vector<std::string>{"1|neu"});

    // An id that is not -1 comes back as it was.
    id = 12;
    queryIODInternalRisUserID(id, "neu");
    EXPECT_EQ(id, 12);
}

TEST_F(UserIdentity, RefusedInsertsLeaveMinusOneAndNoThirdAttempt)
{
    connect(zaz);
    // The trigger aborts the insert inside the database, so the second look-up finds nothing
    // again. Two requests and one statement show that the function then gives up instead of
    // looping.
    sql("CREATE TRIGGER refuse BEFORE INSERT ON ViewerRisUser BEGIN SELECT RAISE(ABORT, 'refused'); END");
    int32_t id = -1;
    queryIODInternalRisUserID(id, "neu");
    EXPECT_EQ(id, -1);
    EXPECT_EQ(requests(zaz).size(), 2u);
    EXPECT_EQ(statements().size(), 1u);
}

TEST_F(UserIdentity, NamesAreQuotedAndKeptAsTheyAre)
{
    connect(zaz);
    struct Case
    {
        std::string name;
        std::string quoted;
        int32_t id;
    };
    // The table starts empty, so MAX + 1 gives the names 1 and 2 in this order; swapping the cases
    // means swapping the ids.
    const Case cases[] = {{"O'Brien", "'O''Brien'", 1}, {"Müller", "'Müller'", 2}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.quoted);
        int32_t id = -1;
        queryIODInternalRisUserID(id, c.name);
        EXPECT_EQ(id, c.id);
        ASSERT_FALSE(statements().empty());
        // The text around the name belongs to the search, so the quoted name must be the complete
        // second value of the select.
        EXPECT_NE(statements().back().find("+1," + c.quoted + " from"), std::string::npos) << statements().back();
    }
    EXPECT_EQ(zaz.query("SELECT RisUserName FROM ViewerRisUser ORDER BY RisUserID"),
              (std::vector<std::string>{"O'Brien", "Müller"}));

    // An empty name sends nothing.
    const size_t before = requests(zaz).size();
    int32_t id = -1;
    queryIODInternalRisUserID(id, "");
    sendUsernameToIODServer("");
    EXPECT_EQ(id, -1);
    EXPECT_EQ(requests(zaz).size(), before);
}

TEST_F(UserIdentity, TheNameGoesToEveryServerAndOnlyUsableOnesAreAwaited)
{
    zaztest::ZazTestServer a;
    zaztest::ZazTestServer b;
    connect(a, "a");
    connect(b, "b");
    connect(zaz, "default");
    // "b" waits for reconnection: its answer is not awaited.
    for (QVIODServer* server : ListIODServers())
        server->reconnect = server->name == "b";
    NoDatabase = true; // not consulted
    sendUsernameToIODServer("anna");
    NoDatabase = false;
    for (zaztest::ZazTestServer* server : {&a, &b, &zaz}) {
        // The call may return before "b" has received its request, as nobody waits for that
        // answer. The journal is therefore awaited before the requests are counted.
        ASSERT_TRUE(server->waitForJournal(
            [](const auto& rows) { return !iodlive::rowsOf(rows, "control", 3).empty(); }));
        const auto sent = requests(*server);
        ASSERT_EQ(sent.size(), 1u);
        EXPECT_EQ(sent[0], (Keys{{"9913,1040", ""}, {"9913,1048", "anna"}}));
    }
    // Two results are logged, for "a" and "default". A third would mean that the call had waited
    // for "b".
    EXPECT_EQ(log.count("sendUsernameToIODServer -> result stop"), 2u);
    EXPECT_EQ(log.count("sendUsernameToIODServer called"), 0u);
}

} // namespace

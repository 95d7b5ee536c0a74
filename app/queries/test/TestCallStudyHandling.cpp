// A study call against the real image server: the series queried by the
// call's keys, the called study opened or the user told that nothing was
// found, the add-to-tree mode, and failures that end the call.

#include "WorklistTestSupport.h"

#include "CallSettingsScope.h"
#include "CallStudyHandling.h"
#include "KVSideBar.h"
#include "QVCallStudyEvent.h"
#include "QVEnvironment.h"
#include "RisUser.h"
#include "ServerSettingsQueries.h"
#include "TfrmMessage.h"
#include "ServerUserCalls.h"
#include "CWPresetRowCalls.h"
#include "TApplication.h"
#include "TChangeCWForm.h"
#include "TElHotKey.h"
#include "TIODStatusForm.h"
#include "TIniFile.h"
#include "TKeyboard.h"
#include "TfrmNoStudy.h"
#include "UserSettingsQueries.h"
#include "UserSwitchCalls.h"

#include <QApplication>

namespace {

using worklisttest::WorklistServer;

// The status log window the program's queries write into, for one test.
struct StatusLogInPlace {
    // The log form must outlive this object: the destructor puts the old pointer back, so the
    // global does not point to a form that is gone. The tests declare the form first and this
    // guard after it, because locals are destroyed in reverse order.
    explicit StatusLogInPlace(TIODStatusForm* log) : saved(IODStatusForm) { IODStatusForm = log; }
    ~StatusLogInPlace() { IODStatusForm = saved; }
    // A copy would write the saved pointer back a second time, possibly after another guard had
    // set its own.
    StatusLogInPlace(const StatusLogInPlace&) = delete;
    StatusLogInPlace& operator=(const StatusLogInPlace&) = delete;
    TIODStatusForm* saved;
};

// Hands calls straight to the program's handler, without HTTP, and judges them by what they leave
// behind: opened items, dialogs, message windows, log lines and the requests the server recorded.
class CallStudyHandling : public WorklistServer
{
protected:
    CallStudyHandling()
    {
        form->NavigatorTreeCall = [this] {
            // The hook runs before the tree is handed over, so a test can act in the middle of a
            // running call, and whatever it throws comes out of the handler's own request for the
            // tree.
            if (duringTree)
                duringTree();
            return window->ElTree1;
        };
    }
    ~CallStudyHandling() override
    {
        // The open dialogs are kept in a static list that outlives the fixture; one left behind
        // would be counted by the next test.
        TfrmNoStudy::CloseAll();
        CloseAllServerMessages();
        QApplication::processEvents();
    }

    // The handler has done its work when this returns, so tests check the result on the next line
    // without waiting.
    void call(const ValuePairList& pairs)
    {
        QVCallStudyEvent event(QVEventType(60), 1);
        event.setValuePairs(pairs);
        onCallStudyEvent(&event);
    }
    // The patient ids of the call's own series queries, in order.
    std::vector<std::string> calledPatientIds(size_t skip) const
    {
        std::vector<std::string> ids;
        const auto all = requests(zaz);
        // The skip argument is the number of requests recorded before the call, so that earlier
        // queries are not taken for the call's own.
        for (size_t i = skip; i < all.size(); ++i) {
            const auto id = all[i].find("0010,0020");
            const auto study = all[i].find("9913,1031");
            // A request counts when it carries a patient ID key, even an empty one, and has no
            // 9913,1031 key.
            if (id != all[i].end() && study == all[i].end())
                ids.push_back(id->second);
        }
        return ids;
    }

    // Empty unless a test sets it; the hook in the constructor tests for that before calling.
    std::function<void()> duringTree;

private:
    // As a member it is in place before the constructor body runs and is undone after the
    // destructor body has closed the windows.
    worklisttest::CallSettingsScope m_settings{1};
};

TEST_F(CallStudyHandling, TheCallsPatientIdsAreQueriedInOrder)
{
    startServer();
    struct Case {
        const char* what;
        ValuePairList pairs;
        bool keysmap;
        size_t runs;
    };
    // Runs is the number of series queries the call must start. With the key map on, two patient
    // IDs give two queries; with it off, the same pairs give one. An accession of 0, or a patient
    // ID of 0 between blanks, still gives one.
    const Case cases[] = {
        {"accession 0 alone", {{"ai_id", "0"}}, true, 1},
        {"two ids", {{"pa_id", "M-1"}, {"pa_id", "X-9"}}, true, 2},
        {"two ids, first only", {{"pa_id", "M-1"}, {"pa_id", "X-9"}}, false, 1},
        {"zero with blanks", {{"pa_id", " 0 "}}, true, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        CorbaKeysmapEnabled = c.keysmap;
        // The log grows over the cases, so each is measured as a difference from its own start.
        const size_t before = log.count("queryIODSeriesfromCorba called");
        call(c.pairs);
        EXPECT_EQ(log.count("queryIODSeriesfromCorba called") - before, c.runs);
    }
    // The log line of a call names its pairs.
    EXPECT_EQ(log.count("Call: MORVIK (pa_id:M-1, pa_id:X-9, )"), 2u);
    // This pair list occurs in one case and is logged once; the two-ID list above is logged twice
    // because cases two and three give the same pairs, and the switch does not change the line.
    EXPECT_EQ(log.count("Call: MORVIK (ai_id:0, )"), 1u);
}

TEST_F(CallStudyHandling, TheCalledStudyOpensAlsoWhenOnlyTheLetterCaseDiffers)
{
    startServer();
    for (const char* accession : {"A-502", "a-502"}) {
        SCOPED_TRACE(accession);
        // The list collects over calls; without clearing it the second spelling would find two
        // entries and fail the size check.
        opened.clear();
        call({{"pa_id", "M-1"}, {"ai_id", accession}});
        EXPECT_TRUE(TfrmNoStudy::OpenDialogs.empty());
        ASSERT_EQ(opened.size(), 1u);
        // The tree row keeps the server's spelling even when the call says a-502, while
        // CalledAccessionNumber below keeps the spelling of the call.
        EXPECT_EQ(accessionOf(opened[0].item), "A-502");
        EXPECT_EQ(opened[0].viewer, nullptr);
        // Both levels are checked, since an expanded study under a collapsed patient would stay
        // out of sight.
        EXPECT_TRUE(opened[0].item->Expanded());
        EXPECT_TRUE(opened[0].item->Parent()->Expanded());
        EXPECT_EQ(CalledAccessionNumber, accession);
    }
}

TEST_F(CallStudyHandling, AMissingAccessionIsToldAsMessageStudyNotFoundSays)
{
    startServer();
    struct Case {
        int32_t rule;
        size_t dialogs;
        bool opens;
    };
    // M-1 exists but has no study ZZZ, so the rule alone decides: 1 shows a dialog and opens
    // nothing, 3 does neither, 2 opens a study without a dialog.
    for (const Case c : {Case{1, 1, false}, Case{3, 0, false}, Case{2, 0, true}}) {
        SCOPED_TRACE(c.rule);
        MessageStudyNotFound = c.rule;
        opened.clear();
        call({{"pa_id", "M-1"}, {"ai_id", "ZZZ"}});
        EXPECT_EQ(TfrmNoStudy::OpenDialogs.size(), c.dialogs);
        EXPECT_EQ(opened.size(), c.opens ? 1u : 0u);
        // Where nothing opens, the patient that was found is still unfolded down to the children
        // of its first study, so the user can choose by hand.
        if (!c.opens) {
            TElTreeItem* patient = window->ElTree1->Items().GetFirstNode();
            ASSERT_NE(patient, nullptr);
            EXPECT_TRUE(patient->Expanded());
            ASSERT_NE(patient->GetFirstChild(), nullptr);
            EXPECT_TRUE(patient->GetFirstChild()->Expanded());
        }
        // The dialog of rule 1 would otherwise still be open under rule 3, which expects a count
        // of 0.
        TfrmNoStudy::CloseAll();
    }
}

TEST_F(CallStudyHandling, NoRowsShowTheServerMessageWithTheCallsDetails)
{
    startServer();
    // No row comes back for this patient, which leads to a server message window, unlike a known
    // patient with an unknown accession, which leads to the no-study dialog.
    call({{"pa_id", "NIEMAND"}, {"ai_id", "A1"}});
    EXPECT_TRUE(opened.empty());
    const auto windows = messageWindows();
    ASSERT_EQ(windows.size(), 1u);
    EXPECT_EQ(windows[0]->kind, 0);
    EXPECT_EQ(windows[0]->text, "Es konnten keine Bilder im PACS gefunden werden.");
    // The details are a heading line and then one line per pair in the order of the call, with
    // tabs between name and value.
    EXPECT_EQ(windows[0]->details, "Corba Nachricht von Morvik: \npa_id\t\t\t\tNIEMAND\nai_id\t\t\t\tA1\n");
}

// A server that starts its answer and then stalls: the call does not wait
// the production bound (QueryAnswerTimeoutMs), the tree stays empty, and
// the user is told that the server did not answer, not that it holds no
// images; the connection status window and the status log say it too.
TEST_F(CallStudyHandling, AStalledAnswerIsToldAsAServerThatDidNotAnswer)
{
    startServer();
    TIODStatusForm statusLog(nullptr);
    const StatusLogInPlace inPlace(&statusLog);
    // A hidden status log takes no entry for a call, so it has to be visible before the call
    // starts.
    statusLog.Show();
    // The bound appears in the message as whole seconds, 2000 ms as "2 Sekunden", so this value
    // and the expected text have to change together.
    QueryFrameSettings().resultTimeoutMs = 2000;
    const std::string said = "Das PACS hat innerhalb von 2 Sekunden nicht geantwortet.";
    // The hold has to be in force before the call. If the command failed, the server would answer
    // normally and the test would check the wrong message, hence the assertion.
    ASSERT_EQ(zaz.command("hold on"), "ok hold on");
    call({{"pa_id", "NIEMAND"}, {"ai_id", "A1"}});
    EXPECT_EQ(zaz.command("hold off"), "ok hold off");
    EXPECT_TRUE(opened.empty());
    const auto windows = messageWindows();
    ASSERT_EQ(windows.size(), 1u);
    EXPECT_EQ(windows[0]->text, said);
    EXPECT_EQ(windows[0]->details, "Corba Nachricht von Morvik: \npa_id\t\t\t\tNIEMAND\nai_id\t\t\t\tA1\n");
    EXPECT_EQ(log.count("queryIODSeriesfromPatientID -> result timeout"), 1u);
    const std::string lines = pairs.back()->lines();
    EXPECT_NE(lines.find("queryIODSeriesfromPatientID: " + said), std::string::npos) << lines;
    bool inEntry = false;
    // The walk covers child entries as well as roots, because the text may stand in an entry below
    // the call's own. One match is enough.
    for (TElTreeItem* item = statusLog.ElTree1->Items().GetFirstNode(); item != nullptr; item = item->GetNext())
        if (statusLog.EntryText(static_cast<QueryEntryHandle>(item->Tag)).find(said) != std::string::npos)
            inEntry = true;
    EXPECT_TRUE(inEntry);
}

// A server that stops in the middle of an answer (rows sent, the stop
// marker never): the query ends at the bound and the connection status
// window says why; the rows that came are shown.
TEST_F(CallStudyHandling, AnAnswerStoppedMidwayEndsAtItsBoundAndTheStatusWindowSaysSo)
{
    startServer();
    QueryFrameSettings().resultTimeoutMs = 2000;
    ASSERT_EQ(zaz.command("hold on"), "ok hold on");
    // This patient has rows, so part of the answer arrives before the stall; NIEMAND in the
    // stalled test above has none.
    call({{"pa_id", "M-1"}});
    EXPECT_EQ(zaz.command("hold off"), "ok hold off");
    EXPECT_EQ(log.count("queryIODSeriesfromPatientID -> result timeout"), 1u);
    const std::string lines = pairs.back()->lines();
    EXPECT_NE(lines.find("queryIODSeriesfromPatientID: Das PACS hat innerhalb von 2 Sekunden nicht geantwortet."),
              std::string::npos)
        << lines;
    EXPECT_NE(window->ElTree1->Items().GetFirstNode(), nullptr);
    // With rows in the tree no message window opens, although the query timed out. The timeout is
    // told in the status window and the log instead.
    EXPECT_TRUE(messageWindows().empty());
}

TEST_F(CallStudyHandling, UnreadClientSettingsAreFetchedInTheirOrderBeforeTheCallsQueries)
{
    // The server holds one of the four files; the others do not come and
    // leave the local copies.
    devodirtest::writeFile((zaz.config() / "IODHL7Template.ini").string(), "MSH|^~\\&|");
    startServer();
    const bool savedTestImages = AutoLoadTestImages;
    AutoLoadTestImages = false;
    // Makes the call take the path that fetches the client settings first; with the flag set there
    // would be no file requests to compare.
    ClientSettingsRead = false;
    call({{"pa_id", "M-1"}});
    AutoLoadTestImages = savedTestImages;

    // One snapshot serves both searches below, so the row ids of file requests and series queries
    // can be compared as an order in time.
    const auto journal = zaz.journal();
    std::vector<std::string> requested;
    int64_t lastFile = 0;
    for (const auto& row : iodlive::rowsOf(journal, "control", 1)) {
        requested.push_back(row.text);
        // Overwritten on each pass, so after the loop it holds the id of the last file request.
        lastFile = row.id;
    }
    // Each once, in this order.
    EXPECT_EQ(requested, (std::vector<std::string>{"RAZUzoruv.ini", "IODOverlay.ini", "IODHL7Template.ini",
                                                   "IODReportedHL7Template.ini"}));
    int64_t firstSeries = 0;
    // Looks for the first query that asks for this patient. The ids of this one and of the last
    // file request then prove that the files came first.
    for (const auto& row : iodlive::rowsOf(journal, "control", 3)) {
        const seriesquery::Keys keys = seriesquery::keysOfDump(row.dataset);
        if (const auto id = keys.find("0010,0020"); id != keys.end() && id->second == "M-1") {
            firstSeries = row.id;
            break;
        }
    }
    // Zero means that no such query was found; stopping here keeps the comparison below from
    // failing for a misleading reason.
    ASSERT_NE(firstSeries, 0);
    EXPECT_LT(lastFile, firstSeries);
    EXPECT_EQ(devodirtest::readFile(config.file("IODHL7Template.ini")), "MSH|^~\\&|");
    // The call goes on to its study.
    EXPECT_EQ(opened.size(), 1u);
}

TEST_F(CallStudyHandling, AddedToTheTreeACallKeepsTheRowsAndOpensNothing)
{
    startServer();
    call({{"pa_id", "M-1"}});
    ASSERT_EQ(patients().size(), 1u);
    // The first call opened a study, which must not count against the second call.
    opened.clear();
    // The mode holds for one call: the handler raises the count from 2 to 3, keeps the first
    // patient's rows beside the new ones, and switches the mode off again.
    AddToTreeMode = true;
    AddedQueryCount = 2;
    // The second patient's ID is read from the server's database, so the test does not depend on
    // which other patient the archive holds.
    const auto other = zaz.query("SELECT PatientID FROM ZazPatient WHERE PatientID <> 'M-1'");
    ASSERT_FALSE(other.empty());
    call({{"pa_id", other[0]}});
    EXPECT_EQ(patients().size(), 2u);
    EXPECT_EQ(AddedQueryCount, 3);
    EXPECT_TRUE(opened.empty());
    EXPECT_FALSE(AddToTreeMode);
}

TEST_F(CallStudyHandling, AFailureEndsTheCallAndACallInsideACallDoesNothing)
{
    startServer();
    bool nested = false;
    duringTree = [&] {
        // Acts on the first request for the tree only. Should the inner call wrongly get as far as
        // the tree, the flag stops it from starting yet another call.
        if (!nested) {
            nested = true;
            call({{"ai_id", "INNER"}});
            // Thrown while the outer call is running, after the inner one has returned. The
            // handler has to catch and log it, and still clear its busy flag.
            throw QVException("Baum weg", __FILE__, __LINE__);
        }
    };
    call({{"ai_id", "OUTER"}});
    // A call that arrives during another returns before it even logs its pairs.
    EXPECT_EQ(log.count("Call: MORVIK (ai_id:INNER, )"), 0u);
    EXPECT_EQ(log.count("onCallStudyEvent qv exception: Baum weg"), 1u);
    // The busy flag is clear again.
    duringTree = nullptr;
    call({{"pa_id", "M-1"}});
    EXPECT_EQ(opened.size(), 1u);
}

// The current user and the save switch are globals, so they are saved before each test and put
// back after it. Each test starts with no user, id -1 and an empty name, and with saving on.
class UserSwitch : public CallStudyHandling
{
protected:
    UserSwitch() : savedId(CurrentRisUserID), savedName(CurrentUserName), savedSave(SaveUser)
    {
        CurrentRisUserID = -1;
        CurrentUserName.clear();
        SaveUser = true;
    }
    ~UserSwitch() override
    {
        CurrentRisUserID = savedId;
        CurrentUserName = savedName;
        SaveUser = savedSave;
    }
    // Writes what an earlier run of the program would have left in the configuration folder.
    void storeLastUser(int32_t id, const std::string& name)
    {
        TIniFile ini(GetConfigDir() + "zuvor.ini");
        ini.WriteInteger("ViewerSettings", "LastUserID", id);
        ini.WriteString("ViewerSettings", "LastUserName", name);
    }

private:
    int32_t savedId;
    TQVString savedName;
    bool savedSave;
};

TEST_F(UserSwitch, TheStoredLastUserIsTakenAtTheFirstConnection)
{
    startServer();
    // This name stands for nobody: the stored id 7 is ignored and the current id stays -1.
    storeLastUser(7, "No User");
    SetCurrentUser(-1);
    EXPECT_EQ(CurrentRisUserID, -1);
    // No user yet: the caption names the server alone, with no dash left
    // hanging.
    EXPECT_EQ(window->Caption(), "Default");

    // The same id with a real name is taken, and the name becomes lower case, Bob to bob.
    storeLastUser(7, "Bob");
    SetCurrentUser(-1);
    EXPECT_EQ(CurrentUserName, "bob");
    // The server knows the name now: the id is its RIS id, not the stored one.
    int32_t known = -1;
    // Asks the server itself for the id, so the expected value is not tied to the 7 in the file.
    queryIODInternalRisUserID(known, "Bob");
    EXPECT_GE(known, 0);
    EXPECT_EQ(CurrentRisUserID, known);
    EXPECT_EQ(window->Caption(), "Default - bob");
}

TEST_F(UserSwitch, TheCurrentUserIsStoredWhenSaveUserIsOn)
{
    startServer();
    CurrentRisUserID = 5;
    CurrentUserName = "eva";
    SetCurrentUser(5);
    TIniFile ini(GetConfigDir() + "zuvor.ini");
    // The fallback values -1 and the empty name differ from what is expected, so a key that was
    // not written fails the test.
    EXPECT_EQ(ini.ReadInteger("ViewerSettings", "LastUserID", -1), 5);
    EXPECT_EQ(ini.ReadString("ViewerSettings", "LastUserName", ""), "eva");
}

TEST_F(UserSwitch, ACallNamingTheCurrentUserOnlySetsTheCaption)
{
    startServer();
    int32_t id = -1;
    // The id has to be the one the server gives for bob; with another one the call would count as
    // a change of user and store the name.
    queryIODInternalRisUserID(id, "bob");
    ASSERT_GE(id, 0);
    CurrentRisUserID = id;
    CurrentUserName = "bob";
    call({{"ai_id", "A1"}, {"Username", "bob"}});
    EXPECT_EQ(CurrentRisUserID, id);
    EXPECT_EQ(window->Caption(), "Default - bob");
    EXPECT_EQ(log.count("Call: MORVIK (ai_id:A1, Username:bob, )"), 1u);
    // Unchanged user: no user switch, so no stored user either.
    EXPECT_EQ(TIniFile(GetConfigDir() + "zuvor.ini").ReadString("ViewerSettings", "LastUserName", "-"), "-");
}

TEST_F(UserSwitch, TheVisibleStatusLogGetsTheCallWithItsDetailsAndItsQueriesBelowIt)
{
    startServer();
    // This local window hides the fixture's member of the same name: below, it means the status
    // log, not the navigation window.
    TIODStatusForm window(nullptr);
    const StatusLogInPlace inPlace(&window);

    const ValuePairList pairs{{"pa_id", "M-1"}, {"ai_id", "A-502"}, {"Username", "bob"}};
    // Hidden: no entry.
    call(pairs);
    EXPECT_EQ(window.ElTree1->Items().Count(), 0);

    window.Show();
    call(pairs);
    ASSERT_EQ(window.ElTree1->Items().RootCount(), 1);
    TElTreeItem* entry = window.ElTree1->Items().RootItem(0);
    EXPECT_EQ(entry->Text(), "Aufruf: RIS");
    // The gap depends on the name: four tabs follow pa_id and ai_id, two follow Username.
    EXPECT_EQ(window.EntryText(static_cast<QueryEntryHandle>(entry->Tag)),
              "pa_id\t\t\t\tM-1\nai_id\t\t\t\tA-502\nUsername\t\tbob\n");
    EXPECT_TRUE(entry->Expanded());
    // The call's series query goes under it.
    std::vector<std::string> below;
    // Visits the direct children of the call's entry; a query filed at the root would be missed
    // here and would also break the root count above.
    for (TElTreeItem* child = entry->GetFirstChild(); child != nullptr; child = child->GetNextSibling())
        below.push_back(child->Text());
    EXPECT_NE(std::find(below.begin(), below.end(), "Query Series"), below.end()) << ::testing::PrintToString(below);
}

// The user's settings with the real forms of the presets and the shortcuts
// and the side bar of the navigation window.
class UserSettingsSwitch : public UserSwitch
{
protected:
    UserSettingsSwitch()
        : savedKeyboard(Keyboard), savedPresets(ChangeCWForm), savedHandlers(UserSettingsRowHandlers()),
          tmp("TMPDIR", temp.path())
    {
        // Each form is built in full before its global points to it, as the switch reaches both
        // forms through those globals.
        keyboard = std::make_unique<TKeyboard>(nullptr);
        Keyboard = keyboard.get();
        presets = std::make_unique<TChangeCWForm>(nullptr, 1);
        ChangeCWForm = presets.get();
        // What the switch is to reset: a preset and a key away from the
        // defaults.
        presets->FillStandardPresets();
        // Counted before the stale preset is added, so a correct switch ends at this number plus
        // the one preset of the user.
        builtIns = presets->ElTree1->Items().RootCount();
        QVDicomDataset stale;
        rowvalues::Put(&stale, 0x9913, 0x1045, "Alt");
        rowvalues::Put(&stale, 0x9913, 0x1046, "100");
        rowvalues::Put(&stale, 0x9913, 0x1047, "10");
        AddCWPresetRow(&stale);
        keyboard->FindHotKey("CW_Default_1")->SetText("F11");
        // A row the forms cannot take would ask the user.
        Application->MessageBoxHook = [this](const TQVString& text, const TQVString&, uint32_t) {
            // Records the text and answers with 1 instead of waiting for a user; the tests expect
            // that nothing is recorded.
            boxes.push_back(text);
            return 1;
        };
        // The tests insert their rows for user 3, so this id has to match them.
        CurrentRisUserID = 3;
        CurrentUserName = "eva";
    }
    ~UserSettingsSwitch() override
    {
        // The hook captures this fixture and would be called on a dead object if it stayed set.
        Application->MessageBoxHook = nullptr;
        UserSettingsRowHandlers() = savedHandlers;
        // The globals are put back before the forms are deleted, so there is no moment in which
        // they point to a deleted form.
        ChangeCWForm = savedPresets;
        Keyboard = savedKeyboard;
        presets.reset();
        keyboard.reset();
    }

    bool hasPreset(const std::string& description) const
    {
        for (int32_t i = 0; i < presets->ElTree1->Items().RootCount(); ++i)
            if (presets->ElTree1->Items().RootItem(i)->Text() == description)
                return true;
        return false;
    }
    TElHotKey* hotKey(const char* name) const { return keyboard->FindHotKey(name); }

    std::unique_ptr<TKeyboard> keyboard;
    std::unique_ptr<TChangeCWForm> presets;
    int32_t builtIns = 0;
    std::vector<std::string> boxes;

private:
    TKeyboard* savedKeyboard;
    TChangeCWForm* savedPresets;
    UserSettingsHandlers savedHandlers;
    devodirtest::TempFolder temp{"devodir-userswitch"};
    // Has to stay below the folder: members are initialised in the order of declaration, and this
    // one takes the folder's path.
    devodirtest::ScopedEnv tmp;
};

// Which of the switch's queries a request is.
std::string UserSwitchQueryOf(const seriesquery::Keys& keys)
{
    // Each kind of query is known by one key it asks for. The first match in this order wins, and
    // any other request gives an empty name, which the caller skips.
    const std::pair<const char*, const char*> kinds[] = {
        {"9911,10D6", "remote nodes"}, {"9913,1001", "printers"},  {"9913,1043", "tools"},
        {"9913,1045", "presets"},      {"9913,1056", "shortcuts"}, {"9913,1050", "worklists"},
    };
    for (const auto& [key, kind] : kinds)
        if (keys.count(key) != 0)
            return kind;
    return "";
}

TEST_F(UserSettingsSwitch, TheUsersSettingsFollowInTheirOrderAndAFailingStepStopsNoOther)
{
    startServer();
    sql("INSERT INTO ViewerTools VALUES (3, 570, 1, 0, 'Lupe')");
    sql("INSERT INTO ViewerCWPresets VALUES (3, 'Eigene', 400, 50)");
    sql("INSERT INTO ViewerShortcuts VALUES (3, 'SYNC', 'Strg+J')");
    // Remote nodes and printers are queried only while they count as not loaded; with these flags
    // set the first two expected queries would be missing.
    RemoteNodesLoaded = false;
    DicomPrintersLoaded = false;
    TElTree* toolTree = window->SideBar != nullptr ? window->SideBar->FTrees[1] : nullptr;
    ASSERT_NE(toolTree, nullptr);
    toolTree->Items().AddChild(nullptr, "Alt");

    // Each row looks at what the steps before its query left; the tool row
    // throws.
    std::vector<std::string> seen;
    // A copy of the real handlers, taken before they are replaced. The preset and shortcut
    // wrappers note what they see and then pass the row on, so the user's settings still arrive.
    const UserSettingsHandlers real = UserSettingsRowHandlers();
    UserSettingsRowHandlers().toolRow = [&](IQVDataset*) {
        bool stale = false;
        // Looks through the whole tree for the row planted above; finding it would mean that the
        // query ran before the trees were reset.
        for (int32_t i = 0; i < toolTree->Items().Count(); ++i)
            stale = stale || toolTree->Items().Item(i)->Text() == "Alt";
        seen.push_back(stale ? "tool row, old tool trees" : "tool row, tool trees refilled");
        // The real tool handler is not called. The error has to end this step alone, so presets,
        // shortcuts and worklists must still be asked for afterwards.
        throw QVException("Werkzeug kaputt", __FILE__, __LINE__);
    };
    UserSettingsRowHandlers().presetRow = [&](IQVDataset* row) {
        seen.push_back(hasPreset("Alt") ? "preset row, old presets" : "preset row, built-ins refilled");
        real.presetRow(row);
    };
    UserSettingsRowHandlers().shortcutRow = [&](IQVDataset* row) {
        // F11 was set by the fixture. If it is still there when the first shortcut row arrives,
        // the defaults were not restored before the query.
        seen.push_back(hotKey("CW_Default_1")->Text() == "F11" ? "shortcut row, old keys" : "shortcut row, defaults");
        real.shortcutRow(row);
    };

    // Requests made while connecting are left out; the loop below starts at this index.
    const size_t before = requests(zaz).size();
    SetCurrentUser(3);

    std::vector<std::string> asked;
    const auto all = requests(zaz);
    for (size_t i = before; i < all.size(); ++i)
        if (const std::string kind = UserSwitchQueryOf(all[i]); !kind.empty())
            asked.push_back(kind);
    EXPECT_EQ(asked, (std::vector<std::string>{"remote nodes", "printers", "tools", "presets", "shortcuts",
                                               "worklists"}));
    EXPECT_EQ(seen, (std::vector<std::string>{"tool row, tool trees refilled", "preset row, built-ins refilled",
                                              "shortcut row, defaults"}));
    EXPECT_EQ(log.count("SetCurrentUser tools: Werkzeug kaputt"), 1u);
    // The user's own settings over the defaults.
    EXPECT_EQ(presets->ElTree1->Items().RootCount(), builtIns + 1);
    EXPECT_TRUE(hasPreset("Eigene"));
    EXPECT_EQ(hotKey("SYNC")->Text(), "Strg+J");
    // The front element is read only when the check fails, that is, when the list has one.
    EXPECT_TRUE(boxes.empty()) << boxes.front();
}

TEST_F(UserSettingsSwitch, WithoutTheDatabaseTheLocalFilesComeBackAfterTheResets)
{
    startServer();
    // Has to be set before the switch, which then reads presets and shortcuts from the local files
    // written below.
    NoDatabase = true;
    devodirtest::writeFile(config.file("vwCWPresets.ini"), "[Eigene]\r\nWindow=400\r\nCenter=50\r\n");
    devodirtest::writeFile(config.file("vwShortcut.ini"), "[SYNC]\r\nValue=Strg+J\r\n");
    const size_t before = requests(zaz).size();
    SetCurrentUser(3);

    // The built-ins and the file's preset; the stale one is gone.
    EXPECT_EQ(presets->ElTree1->Items().RootCount(), builtIns + 1);
    EXPECT_TRUE(hasPreset("Eigene"));
    // Together with the count this shows a reset and then a load: leaving out the reset would keep
    // the stale preset and give one row too many.
    EXPECT_FALSE(hasPreset("Alt"));
    // The defaults and the file's key.
    EXPECT_EQ(hotKey("SYNC")->Text(), "Strg+J");
    // Checks only that the stale key is gone, so the test does not depend on what the default key
    // is.
    EXPECT_NE(hotKey("CW_Default_1")->Text(), "F11");
    // Without the database no query goes out.
    EXPECT_EQ(requests(zaz).size(), before);
    EXPECT_TRUE(boxes.empty()) << boxes.front();
}

} // namespace

// A study call against the real image server: the series queried by the
// call's keys, the called study opened or the user told that nothing was
// found, the add-to-tree mode, and failures that end the call.

#include "WorklistTestSupport.h"

#include "CallStudyHandling.h"
#include "QVCallStudyEvent.h"
#include "QVEnvironment.h"
#include "RisUser.h"
#include "ServerSettingsQueries.h"
#include "TfrmMessage.h"
#include "ServerUserCalls.h"
#include "TIniFile.h"
#include "TfrmNoStudy.h"
#include "UserSwitchCalls.h"

#include <QApplication>

namespace {

using worklisttest::WorklistServer;

class CallStudyHandling : public WorklistServer
{
protected:
    CallStudyHandling()
        : savedRead(ClientSettingsRead), savedKeysmap(CorbaKeysmapEnabled), savedNotFound(MessageStudyNotFound),
          savedPrinters(DicomPrintersLoaded), savedNodes(RemoteNodesLoaded)
    {
        // The server-held settings and the node lists are another test's.
        ClientSettingsRead = true;
        DicomPrintersLoaded = true;
        RemoteNodesLoaded = true;
        CorbaKeysmapEnabled = true;
        MessageStudyNotFound = 1;
        form->NavigatorTreeCall = [this] {
            if (duringTree)
                duringTree();
            return window->ElTree1;
        };
    }
    ~CallStudyHandling() override
    {
        TfrmNoStudy::CloseAll();
        CloseAllServerMessages();
        QApplication::processEvents();
        ClientSettingsRead = savedRead;
        CorbaKeysmapEnabled = savedKeysmap;
        MessageStudyNotFound = savedNotFound;
        DicomPrintersLoaded = savedPrinters;
        RemoteNodesLoaded = savedNodes;
        CalledAccessionNumber.clear();
    }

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
        for (size_t i = skip; i < all.size(); ++i) {
            const auto id = all[i].find("0010,0020");
            const auto study = all[i].find("9913,1031");
            if (id != all[i].end() && study == all[i].end())
                ids.push_back(id->second);
        }
        return ids;
    }

    std::function<void()> duringTree;

private:
    bool savedRead;
    bool savedKeysmap;
    int32_t savedNotFound;
    bool savedPrinters;
    bool savedNodes;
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
    const Case cases[] = {
        {"accession 0 alone", {{"ai_id", "0"}}, true, 1},
        {"two ids", {{"pa_id", "M-1"}, {"pa_id", "X-9"}}, true, 2},
        {"two ids, first only", {{"pa_id", "M-1"}, {"pa_id", "X-9"}}, false, 1},
        {"zero with blanks", {{"pa_id", " 0 "}}, true, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        CorbaKeysmapEnabled = c.keysmap;
        const size_t before = log.count("queryIODSeriesfromCorba called");
        call(c.pairs);
        EXPECT_EQ(log.count("queryIODSeriesfromCorba called") - before, c.runs);
    }
    // The log line of a call names its pairs.
    EXPECT_EQ(log.count("Call: MORVIK (pa_id:M-1, pa_id:X-9, )"), 2u);
    EXPECT_EQ(log.count("Call: MORVIK (ai_id:0, )"), 1u);
}

TEST_F(CallStudyHandling, TheCalledStudyOpensAlsoWhenOnlyTheLetterCaseDiffers)
{
    startServer();
    for (const char* accession : {"A-502", "a-502"}) {
        SCOPED_TRACE(accession);
        opened.clear();
        call({{"pa_id", "M-1"}, {"ai_id", accession}});
        EXPECT_TRUE(TfrmNoStudy::OpenDialogs.empty());
        ASSERT_EQ(opened.size(), 1u);
        EXPECT_EQ(accessionOf(opened[0].item), "A-502");
        EXPECT_EQ(opened[0].viewer, nullptr);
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
    for (const Case c : {Case{1, 1, false}, Case{3, 0, false}, Case{2, 0, true}}) {
        SCOPED_TRACE(c.rule);
        MessageStudyNotFound = c.rule;
        opened.clear();
        call({{"pa_id", "M-1"}, {"ai_id", "ZZZ"}});
        EXPECT_EQ(TfrmNoStudy::OpenDialogs.size(), c.dialogs);
        EXPECT_EQ(opened.size(), c.opens ? 1u : 0u);
        if (!c.opens) {
            TElTreeItem* patient = window->ElTree1->Items().GetFirstNode();
            ASSERT_NE(patient, nullptr);
            EXPECT_TRUE(patient->Expanded());
            ASSERT_NE(patient->GetFirstChild(), nullptr);
            EXPECT_TRUE(patient->GetFirstChild()->Expanded());
        }
        TfrmNoStudy::CloseAll();
    }
}

TEST_F(CallStudyHandling, NoRowsShowTheServerMessageWithTheCallsDetails)
{
    startServer();
    call({{"pa_id", "NIEMAND"}, {"ai_id", "A1"}});
    EXPECT_TRUE(opened.empty());
    const auto windows = messageWindows();
    ASSERT_EQ(windows.size(), 1u);
    EXPECT_EQ(windows[0]->kind, 0);
    EXPECT_EQ(windows[0]->text, "Es konnten keine Bilder im PACS gefunden werden.");
    EXPECT_EQ(windows[0]->details, "Corba Nachricht von Morvik: \npa_id\t\t\t\tNIEMAND\nai_id\t\t\t\tA1\n");
}

TEST_F(CallStudyHandling, AddedToTheTreeACallKeepsTheRowsAndOpensNothing)
{
    startServer();
    call({{"pa_id", "M-1"}});
    ASSERT_EQ(patients().size(), 1u);
    opened.clear();
    AddToTreeMode = true;
    AddedQueryCount = 2;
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
        if (!nested) {
            nested = true;
            call({{"ai_id", "INNER"}});
            throw QVException("Baum weg", __FILE__, __LINE__);
        }
    };
    call({{"ai_id", "OUTER"}});
    EXPECT_EQ(log.count("Call: MORVIK (ai_id:INNER, )"), 0u);
    EXPECT_EQ(log.count("onCallStudyEvent qv exception: Baum weg"), 1u);
    // The busy flag is clear again.
    duringTree = nullptr;
    call({{"pa_id", "M-1"}});
    EXPECT_EQ(opened.size(), 1u);
}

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
    storeLastUser(7, "No User");
    SetCurrentUser(-1);
    EXPECT_EQ(CurrentRisUserID, -1);
    EXPECT_EQ(window->Caption(), "Default - ");

    storeLastUser(7, "Bob");
    SetCurrentUser(-1);
    EXPECT_EQ(CurrentUserName, "bob");
    // The server knows the name now: the id is its RIS id, not the stored one.
    int32_t known = -1;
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
    EXPECT_EQ(ini.ReadInteger("ViewerSettings", "LastUserID", -1), 5);
    EXPECT_EQ(ini.ReadString("ViewerSettings", "LastUserName", ""), "eva");
}

TEST_F(UserSwitch, ACallNamingTheCurrentUserOnlySetsTheCaption)
{
    startServer();
    int32_t id = -1;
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

} // namespace

// A call file of the web portal against the real image server: the study it
// names opened as its user, or the user told what was not found; the worklist
// it names chosen and its first entry opened; a call while one is worked, or
// without the servers' connections, dropped.

#include "WorklistTestSupport.h"

#include "RisUser.h"
#include "ServerSettingsQueries.h"
#include "ServerUserCalls.h"
#include "TElMemo.h"
#include "TIODStatusForm.h"
#include "TfrmMessage.h"
#include "TfrmNoStudy.h"
#include "UserSwitchCalls.h"

#include <QApplication>

namespace {

using worklisttest::WorklistServer;

class PortalCall : public WorklistServer
{
protected:
    PortalCall()
        : web("devodir-portal-web"), savedRead(ClientSettingsRead), savedNotFound(MessageStudyNotFound),
          savedPrinters(DicomPrintersLoaded), savedNodes(RemoteNodesLoaded), savedBase(BaseDir),
          savedUser(CurrentUserName), savedRisUser(CurrentRisUserID), savedDataServer(CurrentDataServerName)
    {
        // The server-held settings and the node lists are another test's.
        ClientSettingsRead = true;
        DicomPrintersLoaded = true;
        RemoteNodesLoaded = true;
        MessageStudyNotFound = 1;
        BaseDir = web.path();
        Application->MessageBoxHook = [this](const TQVString& text, const TQVString& caption, uint32_t) {
            boxes.push_back(text + "|" + caption);
            return IDOK;
        };
    }
    ~PortalCall() override
    {
        Application->MessageBoxHook = nullptr;
        TfrmNoStudy::CloseAll();
        CloseAllServerMessages();
        QApplication::processEvents();
        ClientSettingsRead = savedRead;
        MessageStudyNotFound = savedNotFound;
        DicomPrintersLoaded = savedPrinters;
        RemoteNodesLoaded = savedNodes;
        BaseDir = savedBase;
        CurrentUserName = savedUser;
        CurrentRisUserID = savedRisUser;
        CurrentDataServerName = savedDataServer;
        CalledAccessionNumber.clear();
        CalledStudyId.clear();
    }

    // The call file "Default__c1.txt" with the content, worked.
    void call(const std::string& content, const std::string& name = "Default__c1.txt")
    {
        devodirtest::writeFile(web.file(name), content);
        form->ProcessCallFile(name);
    }
    static std::string details(const std::string& study)
    {
        return "Accession Number\t\nStudy ID\t\t\t" + study +
               "\nUser ID\t\t\t\nUser Name\t\tBob\nList ID\t\t\t\nList Name\t\t\n";
    }

    devodirtest::TempFolder web;
    std::vector<std::string> boxes;

private:
    bool savedRead;
    int32_t savedNotFound;
    bool savedPrinters;
    bool savedNodes;
    TQVString savedBase;
    TQVString savedUser;
    int32_t savedRisUser;
    TQVString savedDataServer;
};

TEST_F(PortalCall, TheStudyOfTheCallFileOpensAsItsUser)
{
    startServer();
    const std::string ct = studyNumber("2.25.502");
    const size_t before = requests(zaz).size();
    call("studyid: " + ct + " \r\nusername: Bob\r\n");

    const auto all = requests(zaz);
    const std::vector<Keys> asked(all.begin() + static_cast<std::ptrdiff_t>(before), all.end());
    // The series of the study are asked for by its number first.
    const std::vector<std::string> studies = sent(asked, "9913,1032");
    ASSERT_FALSE(studies.empty());
    EXPECT_EQ(studies[0], ct);
    EXPECT_EQ(log.count("Call: Pralune (Accession Number:, Study ID:" + ct +
                        ", User ID:, User Name:Bob, List ID:, List Name:)"),
              1u);
    ASSERT_EQ(opened.size(), 1u);
    EXPECT_EQ(accessionOf(opened[0].item), "A-502");
    EXPECT_EQ(CalledStudyId, ct);
    EXPECT_EQ(CurrentDataServerName, "Default");
    EXPECT_EQ(CurrentUserName, "bob");
    EXPECT_EQ(window->Caption(), "Default - bob");
    EXPECT_FALSE(form->PortalCallBusy);
    EXPECT_TRUE(TfrmNoStudy::OpenDialogs.empty());
}

TEST_F(PortalCall, TheCallIsEnteredInTheStatusLogWithItsDetails)
{
    startServer();
    const std::string ct = studyNumber("2.25.502");
    TIODStatusForm status(nullptr);
    TIODStatusForm* const savedStatus = IODStatusForm;
    IODStatusForm = &status;
    status.Show();
    call("studyid:" + ct + "\r\nusername: Bob\r\n");
    IODStatusForm = savedStatus;
    ASSERT_GT(status.ElTree1->Items().Count(), 0);
    TElTreeItem* entry = status.ElTree1->Items().GetFirstNode();
    EXPECT_EQ(entry->Text(), "Aufruf: Pralune");
    // The queries of the call hang under it.
    EXPECT_GT(entry->Count(), 0);
    status.ElTree1ItemSelectedChange(entry);
    EXPECT_EQ(status.ElMemo1->Text(), details(ct));
}

TEST_F(PortalCall, AStudyNotFoundIsToldAsMessageStudyNotFoundSays)
{
    startServer();
    const std::string ct = studyNumber("2.25.502");
    // The server's rows of another study: the patient is there, the study not.
    struct Case {
        int32_t rule;
        size_t dialogs;
        bool opens;
    };
    for (const Case c : {Case{1, 1, false}, Case{3, 0, false}, Case{2, 0, true}}) {
        SCOPED_TRACE(c.rule);
        MessageStudyNotFound = c.rule;
        opened.clear();
        // The study number is asked for; the rows of its patient come with it,
        // but not the study id "<ct>0" the call names.
        form->NavigatorTreeCall = [this, ct] {
            CalledStudyId = ct + "0";
            return window->ElTree1;
        };
        call("studyid:" + ct + "\nusername:Bob\n");
        EXPECT_EQ(TfrmNoStudy::OpenDialogs.size(), c.dialogs);
        if (c.dialogs == 1) {
            TfrmNoStudy* dialog = TfrmNoStudy::OpenDialogs[0];
            EXPECT_EQ(dialog->ElMemo1->Text(),
                      "Es konnte keine passende Untersuchung mit der übergebenen StudyID gefunden werden.");
            EXPECT_EQ(dialog->ElMemo2->Text(), "Nachricht vom Webportal: \n" + details(ct));
        }
        EXPECT_EQ(opened.size(), c.opens ? 1u : 0u);
        EXPECT_FALSE(form->PortalCallBusy);
        TfrmNoStudy::CloseAll();
    }
}

TEST_F(PortalCall, NoRowsShowTheServerMessageWithTheCallsDetails)
{
    startServer();
    call("StudyID:999999\r\nUserName:Bob\r\n");
    const auto windows = messageWindows();
    ASSERT_EQ(windows.size(), 1u);
    EXPECT_EQ(windows[0]->kind, 0);
    EXPECT_EQ(windows[0]->text, "Es konnten keine Bilder im PACS gefunden werden.");
    EXPECT_EQ(windows[0]->details, "Nachricht vom Webportal: \n" + details("999999"));
    EXPECT_FALSE(form->PortalCallBusy);
}

// The server reads "*" and "?" in a study number as wildcards: a call file's
// study ID holding one names only the study of that very text (none here),
// never the archive's first one. With the rule that opens the most, nothing
// is opened and no patient enters the tree.
TEST_F(PortalCall, AStudyIdOfWildcardsOpensNoPatient)
{
    startServer();
    MessageStudyNotFound = 2;
    const std::string ct = studyNumber("2.25.502");
    for (const std::string& id : {std::string("*"), std::string("?"), ct.substr(0, 1) + "*"}) {
        SCOPED_TRACE(id);
        opened.clear();
        call("studyid:" + id + "\r\nusername:Bob\r\n");
        EXPECT_TRUE(opened.empty());
        EXPECT_TRUE(patients().empty());
        const auto windows = messageWindows();
        ASSERT_EQ(windows.size(), 1u);
        EXPECT_EQ(windows[0]->text, "Es konnten keine Bilder im PACS gefunden werden.");
        CloseAllServerMessages();
        QApplication::processEvents();
    }
}

TEST_F(PortalCall, ACallWhileOneIsWorkedIsDropped)
{
    startServer();
    const size_t before = requests(zaz).size();
    form->PortalCallBusy = true;
    call("studyid:" + studyNumber("2.25.502") + "\n");
    EXPECT_EQ(requests(zaz).size(), before);
    EXPECT_TRUE(opened.empty());
    EXPECT_EQ(log.count("Call: Pralune"), 0u);
    form->PortalCallBusy = false;
}

TEST_F(PortalCall, TheNamedWorklistIsChosenAndItsFirstEntryOpened)
{
    startServer();
    const std::string ct = studyNumber("2.25.502");
    seedList(7, "Befunde", {ct});
    // The list is not in the combo yet: the lists are asked for first.
    call("listid: 7\nlistname: Befunde\n");
    EXPECT_EQ(window->zcWPList->Text(), "#7 Befunde");
    ASSERT_EQ(opened.size(), 1u);
    EXPECT_TRUE(boxes.empty());
    EXPECT_FALSE(form->PortalCallBusy);

    opened.clear();
    call("listid:8\nlistname:Nichts\n");
    EXPECT_EQ(boxes, (std::vector<std::string>{"Angeforderte Liste kann nicht gefunden werden. (#8 Nichts)|"}));
    EXPECT_TRUE(opened.empty());
    EXPECT_FALSE(form->PortalCallBusy);
}

TEST_F(PortalCall, TheFirstCallToAFreshlyConfiguredPortalServerOpensItsStudy)
{
    startServer();
    const std::string ct = studyNumber("2.25.502");
    // The portal's server gets its connections while the call waits, as the
    // supervisor connects a server the call's address has just added.
    addRecord("Portal1");
    bool paired = false;
    const auto previous = form->ProcessMessagesCall;
    form->ProcessMessagesCall = [&, previous] {
        if (!paired) {
            paired = true;
            pairWith(zaz, "Portal1");
        }
        if (previous)
            previous();
    };
    call("studyid:" + ct + "\nusername:Bob\n", "Portal1__c1.txt");
    EXPECT_TRUE(paired);
    EXPECT_EQ(CurrentDataServerName, "Portal1");
    EXPECT_EQ(window->Caption(), "Portal1 - bob");
    ASSERT_EQ(opened.size(), 1u);
    EXPECT_EQ(accessionOf(opened[0].item), "A-502");
    EXPECT_EQ(log.count("Call: Pralune dropped"), 0u);
}

TEST_F(PortalCall, WithoutTheServersConnectionsTheCallWaitsThenIsDroppedWithAMessage)
{
    startServer();
    const size_t before = requests(zaz).size();
    // A data server of the table that never connects; the clock runs on five
    // seconds at each look.
    addRecord("Nirgends");
    int64_t clock = 0;
    int32_t looks = 0;
    form->PortalCallClock = [&] {
        ++looks;
        return clock += 5000;
    };
    call("studyid:1\n", "Nirgends__c1.txt");
    EXPECT_EQ(CurrentDataServerName, "Nirgends");
    EXPECT_GE(looks, 4);
    EXPECT_EQ(requests(zaz).size(), before);
    EXPECT_EQ(log.count("Call: Pralune dropped"), 1u);
    const auto windows = messageWindows();
    ASSERT_EQ(windows.size(), 1u);
    EXPECT_EQ(windows[0]->kind, 0);
    EXPECT_EQ(windows[0]->text,
              "Der Aufruf vom Webportal konnte nicht ausgeführt werden: keine Verbindung zum Server.");
    EXPECT_FALSE(form->PortalCallBusy);
}

} // namespace

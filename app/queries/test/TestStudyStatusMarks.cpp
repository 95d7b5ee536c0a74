// The status marks of a study against the real image server: the SQL
// statements of keywords and the protection flag as the server journaled
// them and the rows they left, the keyword form's round trip (listed,
// ticked, unticked, added, protected), its refresh and re-entry guard, and
// the status records of a study reported elsewhere with their notice.

#include "StatusMarkTestSupport.h"

#include "BQVStatusEvent.h"
#include "PendingEvent.h"
#include "QVStudyStatusInfo.h"
#include "TStudyIsReportedForm2.h"
#include "PopupControls.h"
#include "TzColorBtn.h"
#include "VclControls.h"

#include <QCoreApplication>
#include <QEvent>

#include <condition_variable>
#include <mutex>
#include <sstream>
#include <thread>

namespace {

using statustest::CtStudyUid;
using statustest::StatusServer;

// A keyword item of its own tree with the row the keyword query gives it.
struct KeywordItem
{
    KeywordItem(std::optional<std::string> statusId, std::optional<std::string> studyId)
    {
        item = tree.Items().AddChild(nullptr, "Lehrfall");
        auto row = std::make_unique<QVDicomDataset>();
        if (statusId)
            rowvalues::Put(row.get(), 0x9913, 0x1060, *statusId);
        if (studyId)
            rowvalues::Put(row.get(), 0x9913, 0x1032, *studyId);
        dataset = std::move(row);
        item->Data = dataset.get();
    }
    TElTree tree;
    TElTreeItem* item;
    std::unique_ptr<IQVDataset> dataset;
};

TEST_F(StatusServer, TheStatementsAreSentAsBuiltAndTheServerStoresThem)
{
    startStudies();
    ASSERT_TRUE(form->AddKeyword("O'Neil"));
    EXPECT_EQ(newStatements(), (std::vector<std::string>{
                                   " insert into StatusTypes (StatusID, StatusName, CategoryID)  (select "
                                   "COALESCE(MAX(StatusID),0)+1, 'O''Neil', 2 from StatusTypes) "}));
    EXPECT_EQ(zaz.query("SELECT StatusID, CategoryID FROM StatusTypes WHERE StatusName = 'O''Neil'"),
              (std::vector<std::string>{"9|2"}));

    EXPECT_TRUE(form->SetPreventDelete(17));
    EXPECT_TRUE(form->ClearPreventDelete(17));
    KeywordItem five("5", "17");
    EXPECT_TRUE(form->SetStudyKeyword(five.item));
    EXPECT_TRUE(form->RemoveStudyKeyword(five.item));
    // A workstation name with an apostrophe stays one literal.
    WorkstationName = "Dr. O'Brien";
    EXPECT_TRUE(form->SetStudyKeyword(five.item));
    EXPECT_EQ(newStatements(),
              (std::vector<std::string>{"Update DcmStudy set PreventDelete = '1' where DcmStudy.ID = 17",
                                        "Update DcmStudy set PreventDelete = '0' where DcmStudy.ID = 17",
                                        "insert into StudystatusInfo (Object, Category, Status, UserID)  (select 17, 2, "
                                        "5, 'WS1')",
                                        "delete from StudystatusInfo where Object = 17 and Category = 2 and Status = 5",
                                        "insert into StudystatusInfo (Object, Category, Status, UserID)  (select 17, 2, "
                                        "5, 'Dr. O''Brien')"}));
    EXPECT_EQ(zaz.query("SELECT Object, Category, Status, UserID FROM StudystatusInfo WHERE Object = 17"),
              (std::vector<std::string>{"17|2|5|Dr. O'Brien"}));

    // Items that cannot name both keyword and study send nothing; a study
    // id that is not a number is logged.
    KeywordItem noStatus(std::nullopt, "17");
    KeywordItem noStudy("5", std::nullopt);
    KeywordItem oddStudy("5", "x17");
    for (KeywordItem* item : {&noStatus, &noStudy, &oddStudy}) {
        SCOPED_TRACE(item == &noStatus ? "no status" : item == &noStudy ? "no study" : "odd study");
        EXPECT_FALSE(form->SetStudyKeyword(item->item));
        EXPECT_FALSE(form->RemoveStudyKeyword(item->item));
    }
    EXPECT_FALSE(form->SetStudyKeyword(nullptr));
    EXPECT_EQ(newStatements(), std::vector<std::string>{});
    EXPECT_NE(log.text().find("'x17' is not a number"), std::string::npos);
}

TEST_F(StatusServer, WithoutTheDefaultServerOrEitherConnectionNothingIsSent)
{
    KeywordItem five("5", "17");
    // No record at all.
    EXPECT_FALSE(form->AddKeyword("Lehrfall"));
    EXPECT_FALSE(form->SetPreventDelete(17));
    EXPECT_FALSE(form->SetStudyKeyword(five.item));

    QVIODServer* server = connect(zaz);
    for (const bool dropControl : {true, false}) {
        SCOPED_TRACE(dropControl ? "no control connection" : "no data connection");
        auto control = server->controlConnection;
        auto data = server->dataConnection;
        if (dropControl)
            server->controlConnection = nullptr;
        else
            server->dataConnection = nullptr;
        EXPECT_FALSE(form->AddKeyword("Lehrfall"));
        EXPECT_FALSE(form->ClearPreventDelete(17));
        EXPECT_FALSE(form->RemoveStudyKeyword(five.item));
        server->controlConnection = control;
        server->dataConnection = data;
    }
    EXPECT_EQ(newStatements(), std::vector<std::string>{});
}

TEST_F(StatusServer, TheFormShowsTheServersKeywordsAndTicksGoToTheServer)
{
    const std::string id = startStudies();
    showCtSeries();
    rowvalues::Put(ctSeries->GetDataset(), 0x0008, 0x0020, "20030201");
    keywords->Show();
    EXPECT_EQ(items(), (std::vector<std::string>{"Lehrfall|Nein|-", "Studie|WS1|x", "Befundet|Nein|-"}));
    EXPECT_TRUE(keywords->DeleteBox->isChecked());
    EXPECT_EQ(boxClicks, 0);
    EXPECT_EQ(keywords->LAB_NAME->text(), "Muster^Hans");
    EXPECT_EQ(keywords->LAB_STUDY->text(), "CT vom 01.02.2003");
    // The numbered texts and the columns.
    EXPECT_EQ(keywords->Caption(), "Schlagwörter");
    EXPECT_EQ(keywords->Label27->text(), "Patient:");
    EXPECT_EQ(keywords->Label28->text(), "Studie:");
    EXPECT_EQ(keywords->ElTree1->HeaderSectionText(0), "Schlagwort");
    EXPECT_EQ(keywords->ElTree1->HeaderSectionText(1), "gesetzt");
    EXPECT_EQ(keywords->ElTree1->HeaderSectionWidth(0), 253);
    EXPECT_EQ(keywords->ElTree1->HeaderSectionWidth(1), 241);
    EXPECT_EQ(keywords->Label3->text(), "Neues Schlagwort anlegen:");
    EXPECT_EQ(keywords->zColorBtn3->Caption(), "anlegen");

    // Ticked by the user: the row is written, and the refresh after the
    // wait shows it ticked as the server now holds it.
    clickBox(keyword("Lehrfall"));
    EXPECT_EQ(calls, (std::vector<std::string>{"busy", "wait 500", "default"}));
    EXPECT_EQ(newStatements(), (std::vector<std::string>{"insert into StudystatusInfo (Object, Category, Status, "
                                                         "UserID)  (select " + id + ", 2, 4, 'WS1')"}));
    keywords->ElTree1->Items().Clear();
    form->RefreshKeywordForm();
    EXPECT_EQ(items(), (std::vector<std::string>{"Lehrfall|WS1|x", "Studie|WS1|x", "Befundet|Nein|-"}));

    // Unticked: exactly one delete.
    clickBox(keyword("Studie"));
    EXPECT_EQ(newStatements(), (std::vector<std::string>{"delete from StudystatusInfo where Object = " + id +
                                                         " and Category = 2 and Status = 5"}));
    form->RefreshKeywordForm();
    EXPECT_EQ(items(), (std::vector<std::string>{"Lehrfall|WS1|x", "Studie|Nein|-", "Befundet|Nein|-"}));
    EXPECT_EQ(boxClicks, 0);
}

TEST_F(StatusServer, TickingTheReportedKeywordInAnyCaseLeavesItToTheReportedMark)
{
    const std::string id = startStudies();
    sql("UPDATE StatusTypes SET StatusName = 'BeFundet' WHERE StatusID = 7");
    showCtSeries();
    keywords->Show();
    clickBox(keyword("befundet"));
    // The reported mark sets it (once): the form's handler adds no insert
    // of its own.
    EXPECT_EQ(newStatements(), (std::vector<std::string>{"insert into StudystatusInfo (Object, Category, Status, "
                                                         "UserID)  (select " + id + ", 2, 7, 'WS1')"}));
    EXPECT_EQ(calls, (std::vector<std::string>{"busy", "wait 500", "default", "wait 1500", "busy", "wait 500",
                                               "default"}));
    // The export is off: the reported mark hid the form.
    EXPECT_FALSE(keywords->Visible());
}

TEST_F(StatusServer, ANewKeywordNeedsANewNameAndAServer)
{
    startStudies();
    showCtSeries();
    keywords->Show();
    struct Case
    {
        const char* name;
        const char* message;
        const char* statement;
    };
    const Case cases[] = {
        {"", "Neues Schlagwort anlegen: Bitte geben Sie einen Namen für das Schlagwort ein.", nullptr},
        {"LEHRFALL", "Neues Schlagwort anlegen: Dieses Schlagwort ist bereits angelegt.", nullptr},
        {"  ", nullptr, "'  '"},
        {"Kontrolle", nullptr, "'Kontrolle'"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        messages.clear();
        calls.clear();
        keywords->Edit3->SetText(c.name);
        keywords->zColorBtn3Click();
        EXPECT_EQ(messages, c.message != nullptr ? std::vector<std::string>{c.message} : std::vector<std::string>{});
        const auto sent = newStatements();
        if (c.statement == nullptr) {
            EXPECT_TRUE(sent.empty());
            EXPECT_EQ(keywords->Edit3->Text(), c.name);
            EXPECT_TRUE(calls.empty());
            continue;
        }
        ASSERT_EQ(sent.size(), 1u);
        EXPECT_NE(sent[0].find(std::string(", ") + c.statement + ", 2 from StatusTypes"), std::string::npos) << sent[0];
        EXPECT_EQ(keywords->Edit3->Text(), "");
        EXPECT_EQ(calls, (std::vector<std::string>{"busy", "wait 500", "default"}));
    }
    // Once the server has stored it, a refresh lists the new one (the
    // handler's own refresh may come first: the test's wait does not sleep).
    form->RefreshKeywordForm();
    EXPECT_NE(keyword("Kontrolle"), nullptr);

    // Without the server: the message says so, the name stays.
    GetIODServer("DEFAULT", "")->dataConnection = nullptr;
    messages.clear();
    keywords->Edit3->SetText("Neu");
    keywords->zColorBtn3Click();
    EXPECT_EQ(messages, (std::vector<std::string>{"Neues Schlagwort anlegen: " + std::string(KeywordChangeNotSentText)}));
    EXPECT_EQ(keywords->Edit3->Text(), "Neu");
}

TEST_F(StatusServer, TheProtectionBoxSendsTheStudysFlagOrStaysAsTheServerHasIt)
{
    const std::string id = startStudies();
    showCtSeries();
    keywords->Show();
    ASSERT_TRUE(keywords->DeleteBox->isChecked());
    calls.clear();
    keywords->DeleteBox->click();
    EXPECT_EQ(newStatements(),
              (std::vector<std::string>{"Update DcmStudy set PreventDelete = '0' where DcmStudy.ID = " + id}));
    EXPECT_EQ(calls, (std::vector<std::string>{"busy", "wait 500", "default"}));
    EXPECT_EQ(zaz.query("SELECT PreventDelete FROM DcmStudy WHERE ID = " + id), std::vector<std::string>{"0"});

    // A study id of "0" or no number: nothing sent, the cursor untouched.
    // Without a study id: nothing sent, the wait still runs.
    struct Case
    {
        std::optional<std::string> key;
        std::vector<std::string> calls;
    };
    const Case cases[] = {{"0", {}}, {"abc", {}}, {std::nullopt, {"busy", "wait 500", "default"}}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.key.value_or("(none)"));
        auto row = std::make_unique<QVDicomDataset>();
        if (c.key)
            rowvalues::Put(row.get(), 0x9913, 0x1032, *c.key);
        keywords->SetRowDataset(std::move(row));
        calls.clear();
        keywords->DeleteBox->click();
        EXPECT_EQ(calls, c.calls);
        EXPECT_EQ(newStatements(), std::vector<std::string>{});
    }

    // Not sent: the box goes back without its click running again, and
    // the user is told.
    auto row = std::make_unique<QVDicomDataset>();
    rowvalues::Put(row.get(), 0x9913, 0x1032, id);
    keywords->SetRowDataset(std::move(row));
    const bool before = keywords->DeleteBox->isChecked();
    const int clicksBefore = boxClicks;
    GetIODServer("DEFAULT", "")->dataConnection = nullptr;
    messages.clear();
    calls.clear();
    keywords->DeleteBox->click();
    EXPECT_EQ(keywords->DeleteBox->isChecked(), before);
    EXPECT_EQ(boxClicks, clicksBefore + 1);
    EXPECT_EQ(messages, (std::vector<std::string>{"Schlagwörter: " + std::string(KeywordChangeNotSentText)}));
    EXPECT_TRUE(calls.empty());
}

TEST_F(StatusServer, TheRefreshNeedsTheShownFormAndASeriesAndRunsOneQueryAtATime)
{
    startStudies();
    // Hidden form, or no viewer with a series: nothing asked.
    showCtSeries();
    form->RefreshKeywordForm();
    EXPECT_EQ(keywordQueries(), 0u);
    ViewportGrid[0][0]->SeriesSlot = 999;
    keywords->Show();
    form->RefreshKeywordForm();
    EXPECT_EQ(keywordQueries(), 0u);
    EXPECT_EQ(keywords->LAB_NAME->text(), "NoName");
    ViewportGrid[0][0]->SeriesSlot = statustest::ShownSlot;

    // Refreshes during the query's wait do not start another one. The
    // server holds the answer's end until the second refresh comes, so both
    // fall into the wait however fast the answer would come; it lets the
    // answer go before that refresh, so that the queries of refreshes that
    // started their own still end.
    ASSERT_EQ(zaz.command("hold on"), "ok hold on");
    int reentries = 0;
    QueryFrameSettings().processMessages = [&] {
        Application->ProcessMessages();
        if (reentries < 2) {
            ++reentries;
            if (reentries == 2) {
                EXPECT_EQ(zaz.command("hold off"), "ok hold off");
            }
            form->RefreshKeywordForm();
        }
    };
    // A query started inside the first one's wait waits for the query slot
    // the first one holds, for ever: past the wait bound the slot is given
    // to it, so that the test fails instead of hanging.
    std::mutex refreshLock;
    std::condition_variable refreshEnded;
    bool ended = false;
    bool slotForced = false;
    std::thread watch([&] {
        std::unique_lock<std::mutex> lock(refreshLock);
        if (refreshEnded.wait_for(lock, devodirtest::WaitBound, [&] { return ended; }))
            return;
        slotForced = true;
        while (!refreshEnded.wait_for(lock, std::chrono::milliseconds(100), [&] { return ended; }))
            QuerySlotEvent->set();
    });
    form->RefreshKeywordForm();
    {
        std::lock_guard<std::mutex> lock(refreshLock);
        ended = true;
    }
    refreshEnded.notify_all();
    watch.join();
    EXPECT_FALSE(slotForced) << "a refresh during the query's wait started a query of its own, which waited for the "
                                "first one's query slot";
    EXPECT_EQ(zaz.command("hold off"), "ok hold off");
    EXPECT_EQ(reentries, 2) << "the refreshes did not come during the query's wait";
    EXPECT_EQ(keywordQueries(), 1u);
    EXPECT_FALSE(form->KeywordQueryRunning);

    // A query that throws leaves the guard open again.
    QueryFrameSettings().processMessages = [] { throw std::runtime_error("connection gone"); };
    form->RefreshKeywordForm();
    EXPECT_FALSE(form->KeywordQueryRunning);
    QueryFrameSettings().processMessages = nullptr;
    QuerySlotEvent->set();
}

TEST_F(StatusServer, SavingOnlyTellsWhenThePatientOrTheStudyIsMissing)
{
    startStudies();
    auto row = rowvalues::Copy(ctSeries->GetDataset());
    keywords->SetRowDataset(rowvalues::Copy(row.get()));
    form->SaveKeywordForm();
    EXPECT_TRUE(messages.empty());
    rowvalues::Put(row.get(), 0x0020, 0x000D, "2.25.999");
    keywords->SetRowDataset(rowvalues::Copy(row.get()));
    form->SaveKeywordForm();
    rowvalues::Put(row.get(), 0x0010, 0x0020, "NOBODY");
    rowvalues::Put(row.get(), 0x0010, 0x0010, "Niemand^Nina");
    keywords->SetRowDataset(rowvalues::Copy(row.get()));
    form->SaveKeywordForm();
    EXPECT_EQ(messages, (std::vector<std::string>{": Study Item Not found!", ": Patient Item Not found!"}));
    EXPECT_EQ(newStatements(), std::vector<std::string>{});
}

QVStudyStatusInfo statusRecord(const std::string& uid, const std::vector<QVStatusInfo>& entries)
{
    QVSeriesStatusInfo series;
    for (const QVStatusInfo& entry : entries)
        series.addStatusInfo(entry);
    QVStudyStatusInfo study;
    study.setStudyInstanceUID(uid);
    study.addSeriesStatus(series);
    return study;
}

std::vector<TStudyIsReportedForm2*> notices(QWidget* owner)
{
    const auto found = owner->findChildren<TStudyIsReportedForm2*>(Qt::FindDirectChildrenOnly);
    return {found.begin(), found.end()};
}

TEST_F(StatusServer, AReportedStudyLoadedHereGetsANoticeOtherRecordsRefresh)
{
    startStudies();
    keywords->Show();
    // Found, but loaded in no slot: no notice, and no refresh for it.
    form->HandleStudyStatus(statusRecord(CtStudyUid, {QVStatusInfo(1, 1, "befunder1")}));
    EXPECT_TRUE(notices(form.get()).empty());

    showCtSeries();
    rowvalues::Put(static_cast<TItemData*>(studyItem->Data)->GetDataset(), 0x0008, 0x0020, "20030201");
    form->HandleStudyStatus(statusRecord(CtStudyUid, {QVStatusInfo(1, 1, "befunder1")}));
    auto shown = notices(form.get());
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_TRUE(shown[0]->isVisible());
    EXPECT_EQ(shown[0]->LAB_NAME->text(), "Muster^Hans");
    EXPECT_EQ(shown[0]->LAB_STUDY->text(), "CT vom 01.02.2003");
    EXPECT_EQ(shown[0]->LAB_PHYNAME->text(), "befunder1");
    EXPECT_EQ(keywordQueries(), 0u);

    // (1, 2): the keyword form is refreshed.
    form->HandleStudyStatus(statusRecord(CtStudyUid, {QVStatusInfo(1, 2, "x")}));
    EXPECT_EQ(keywordQueries(), 1u);
    // A study found nowhere ends the record: the refresh after it is skipped.
    form->HandleStudyStatus(statusRecord("2.25.404", {QVStatusInfo(1, 1, "a"), QVStatusInfo(1, 2, "b")}));
    EXPECT_EQ(keywordQueries(), 1u);
    // A row without a name shows "???".
    static_cast<TItemData*>(studyItem->Data)->GetDataset()->removeElement(QVTagAddress(0x0010, 0x0010, 0));
    form->HandleStudyStatus(statusRecord(CtStudyUid, {QVStatusInfo(1, 1, "befunder2")}));
    shown = notices(form.get());
    ASSERT_EQ(shown.size(), 2u);
    EXPECT_EQ(shown[1]->LAB_NAME->text(), "???");
    EXPECT_EQ(shown[1]->LAB_PHYNAME->text(), "befunder2");
}

// Another workstation reports the study shown here: the event's text comes
// through the form's own intake (as the RIS link hands it over) and its
// posted dispatch, with the handling the form's constructor wired.
TEST_F(StatusServer, AStatusEventFromTheRisLinkShowsTheNoticeAndRefreshesTheKeywords)
{
    startStudies();
    keywords->Show();
    showCtSeries();
    rowvalues::Put(static_cast<TItemData*>(studyItem->Data)->GetDataset(), 0x0008, 0x0020, "20030201");
    BQVStatusEvent event(QVEventType(36), 1, "Status");
    event.addStudyStatus(statusRecord(CtStudyUid, {QVStatusInfo(1, 1, "befunder1"), QVStatusInfo(1, 2, "x")}));
    std::ostringstream text;
    event.writeToStream(text);

    ASSERT_TRUE(form->ReceiveEvent(36, text.str()));
    ASSERT_TRUE(devodirtest::WaitUntil([] {
        QCoreApplication::processEvents();
        return PendingEvent == nullptr;
    }));

    const auto shown = notices(form.get());
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_TRUE(shown[0]->isVisible());
    EXPECT_EQ(shown[0]->LAB_NAME->text(), "Muster^Hans");
    EXPECT_EQ(shown[0]->LAB_PHYNAME->text(), "befunder1");
    EXPECT_EQ(keywordQueries(), 1u);
}

TEST_F(StatusServer, TheNoticeHasRoundedTopCornersDragsByItsBarAndIsFreedWhenClosed)
{
    startStudies();
    showCtSeries();
    for (int i = 0; i < 50; ++i)
        form->HandleStudyStatus(statusRecord(CtStudyUid, {QVStatusInfo(1, 1, "befunder1")}));
    auto shown = notices(form.get());
    ASSERT_EQ(shown.size(), 50u);
    TStudyIsReportedForm2& first = *shown[0];
    EXPECT_EQ(first.size(), QSize(300, 250));
    const QRegion mask = first.mask();
    for (const QPoint outside : {QPoint(0, 0), QPoint(2, 2), QPoint(299, 0)})
        EXPECT_FALSE(mask.contains(outside)) << outside.x() << "," << outside.y();
    for (const QPoint inside : {QPoint(19, 19), QPoint(0, 25), QPoint(299, 249)})
        EXPECT_TRUE(mask.contains(inside)) << inside.x() << "," << inside.y();
    EXPECT_EQ(first.focusWidget(), first.btnClose);

    calls.clear();
    QMouseEvent press(QEvent::MouseButtonPress, QPointF(100, 10), first.zBlendPaint1->mapToGlobal(QPointF(100, 10)),
                      Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(first.zBlendPaint1, &press);
    EXPECT_EQ(calls, (std::vector<std::string>{"alpha 100", "move loop", "alpha 255"}));
    calls.clear();
    first.zBlendPaint1MouseDown(QPoint(10, 10));
    EXPECT_EQ(calls, (std::vector<std::string>{"alpha 100", "move loop", "alpha 255"}));

    // "X", "Ausblenden", and the rest closed: none is left.
    shown[0]->Label7Click();
    shown[1]->btnClose->Click();
    for (size_t i = 2; i < shown.size(); ++i)
        shown[i]->Close();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(notices(form.get()).empty());
}

} // namespace

// Offline studies against the real image server: the disc queries and
// their rows, the request dialog's three states and its "Anfordern" with
// the HL7 request as the server journaled it, the request after an offline
// image, and a study made available by the server's message.

#include "StatusMarkTestSupport.h"

#include "CommandPlaceholders.h"
#include "LayoutMetrics.h"
#include "Cp1252.h"
#include "QVDataConnection.h"
#include "SettingsGlobals.h"
#include "StudyAvailableCalls.h"
#include "TTAnfordern.h"
#include "TfrmMessage.h"
#include "TzColorBtn.h"

namespace {

using statustest::StatusServer;

class OfflineStudies : public StatusServer
{
protected:
    OfflineStudies() : savedQueryAll(QueryOfflineDiscs), savedDialog(TAnfordern)
    {
        QueryOfflineDiscs = false;
        form->PlaceholderClock = [] { return PlaceholderTime{2024, 3, 1, 0, 7, 9}; };
        dialog = std::make_unique<TTAnfordern>(nullptr);
        TAnfordern = dialog.get();
    }
    ~OfflineStudies() override
    {
        // The server's messages this test raised go with it.
        CloseAllServerMessages();
        dialog.reset();
        TAnfordern = savedDialog;
        QueryOfflineDiscs = savedQueryAll;
    }

    // The two studies of Muster^Hans (MR, CT) and two more CT studies, in
    // the tree under the one patient; their database ids.
    std::vector<std::string> startFourStudies()
    {
        for (const char* uid : {"2.25.503", "2.25.504"})
            seriesquery::writeImage(zaz.root() / "muster" / (std::string(uid) + ".dcm"),
                                    {"Muster^Hans", "M-1", "19600101", "M", uid, std::string(uid) + ".1", "CT", "3"});
        startStudies();
        std::vector<std::string> ids;
        for (TElTreeItem* study : studies())
            ids.push_back(rowvalues::Text(dataOf(study)->GetDataset(), 0x9913, 0x1032));
        return ids;
    }
    std::vector<TElTreeItem*> studies() const
    {
        std::vector<TElTreeItem*> found;
        TElTreeItem* patient = navigator->ElTree1->Items().RootItem(0);
        for (int32_t i = 0; patient != nullptr && i < patient->Count(); ++i)
            found.push_back(patient->Child(i));
        return found;
    }
    static TItemData* dataOf(TElTreeItem* item) { return static_cast<TItemData*>(item->Data); }
    // The disc requests the server received: their (9913,1032).
    std::vector<std::string> discRequests() const
    {
        std::vector<std::string> found;
        for (const auto& request : requests(zaz))
            if (request.count("9913,1072") != 0)
                found.push_back(request.at("9913,1032"));
        return found;
    }
    std::vector<zaztest::ZazJournalRow> hl7Frames() const { return iodlive::rowsOf(zaz.journal(), "control", 25); }
    std::string uidOf(TElTreeItem* study) const { return rowvalues::Text(dataOf(study)->GetDataset(), 0x0020, 0x000D); }
    void offline(TElTreeItem* study, int disc, int status)
    {
        const std::string answer = zaz.command("offline " + uidOf(study) + " " + std::to_string(disc) + " " +
                                               std::to_string(status));
        EXPECT_EQ(answer.rfind("ok offline", 0), 0u) << answer;
    }

    std::unique_ptr<TTAnfordern> dialog;

private:
    bool savedQueryAll;
    TTAnfordern* savedDialog;
};

TEST_F(OfflineStudies, TheDiscQueryAsksForTheOfflineStudiesAndStoresTheirDiscs)
{
    const auto ids = startFourStudies();
    ASSERT_EQ(ids.size(), 4u);
    const auto items = studies();
    for (size_t i = 0; i < 3; ++i)
        dataOf(items[i])->SetArchiveStatus(2);
    offline(items[0], 3, 200);
    offline(items[1], 3, 100);
    offline(items[2], 0, 200);
    form->queryIODOfflineDiscs();
    // The journal shows the wire's 0xA6 as "¦".
    const std::string sep = "¦";
    ASSERT_EQ(discRequests(), (std::vector<std::string>{ids[0] + sep + ids[1] + sep + ids[2]}));
    EXPECT_EQ(requests(zaz).back().at("9913,1071"), "");
    // (3, 200): disc 3; (3, 100): status 100, disc 0; (0, 200): nothing.
    EXPECT_EQ(dataOf(items[0])->GetDiscStatus(), 200);
    EXPECT_EQ(dataOf(items[0])->GetDiscNumber(), 3);
    EXPECT_EQ(dataOf(items[1])->GetDiscStatus(), 100);
    EXPECT_EQ(dataOf(items[1])->GetDiscNumber(), 0);
    EXPECT_EQ(dataOf(items[2])->GetDiscStatus(), 0);
    EXPECT_EQ(dataOf(items[2])->GetDiscNumber(), 0);

    // With QueryOfflineDiscs every study is asked for.
    QueryOfflineDiscs = true;
    form->queryIODOfflineDiscs();
    EXPECT_EQ(discRequests().back(), ids[0] + sep + ids[1] + sep + ids[2] + sep + ids[3]);

    // Two items of one study number: only the first takes the row.
    TElTreeItem* patient = navigator->ElTree1->Items().RootItem(0);
    TElTreeItem* copy = navigator->ElTree1->Items().AddChild(patient, "copy");
    copy->Data = new TItemData(rowvalues::Copy(dataOf(items[1])->GetDataset()).release());
    QVDicomDataset row;
    rowvalues::Put(&row, 0x9913, 0x1032, ids[1]);
    rowvalues::Put(&row, 0x9913, 0x1071, "5");
    rowvalues::Put(&row, 0x9913, 0x1072, "200");
    form->SetOfflineDiscRow(&row);
    EXPECT_EQ(dataOf(items[1])->GetDiscNumber(), 5);
    EXPECT_EQ(dataOf(copy)->GetDiscNumber(), 0);

    // A patient with more than 500 items below it is not asked for.
    for (int i = 0; i < 501; ++i)
        navigator->ElTree1->Items().AddChild(copy, "image");
    const size_t before = discRequests().size();
    form->queryIODOfflineDiscs();
    EXPECT_EQ(discRequests().size(), before);
}

TEST_F(OfflineStudies, TheDialogShowsTheStudysStateAndRequestsIt)
{
    startStudies();
    rowvalues::Put(dataOf(studyItem)->GetDataset(), 0x0008, 0x0050, "ACC-9");
    TItemData& data = *dataOf(studyItem);
    data.SetArchiveStatus(2);
    // No item: the labels keep what they show.
    dialog->Show();
    EXPECT_EQ(dialog->Label3->text().toStdString(), "__________________");
    dialog->Hide();
    dialog->StudyItem = studyItem;
    struct Case
    {
        int32_t discStatus;
        bool requested;
        const char* text;
        bool onlyOk;
    };
    const Case cases[] = {
        {200, false, "Die Untersuchung liegt auf Disc Nr.3 im Archiv.", true},
        {0, true, "Die Untersuchung wurde bereits angefordert.", true},
        {0, false, "Die Untersuchung ist nicht online verfügbar. Soll sie angefordert werden?", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        data.SetDiscStatus(c.discStatus);
        data.SetDiscNumber(3);
        data.SetRequested(c.requested);
        dialog->Hide();
        dialog->Show();
        EXPECT_EQ(dialog->Label2->text().toStdString(), c.text);
        EXPECT_EQ(dialog->btnOK->isVisibleTo(dialog.get()), c.onlyOk);
        EXPECT_EQ(dialog->btnSend->isVisibleTo(dialog.get()), !c.onlyOk);
        EXPECT_EQ(dialog->btnCancel->isVisibleTo(dialog.get()), !c.onlyOk);
    }
    EXPECT_EQ(dialog->Label3->text().toStdString(), "Muster^Hans *01.01.1960");
    const std::string study = dialog->Label4->text().toStdString();
    // The study has no accession number: the line shows none, not "(Acc: )".
    ASSERT_EQ(form->GetAccessionNumber(&data), "");
    EXPECT_EQ(study, "CT " + form->GetStudyDescriptionText(&data) + " " + form->GetStudyDate(&data) + " " +
                         form->GetStudyTime(&data));
    EXPECT_NE(study.find("02.01.2024"), std::string::npos) << study;
    data.SetAccessionNumber("ACC-9");
    dialog->Hide();
    dialog->Show();
    EXPECT_EQ(dialog->Label4->text().toStdString(), study + "  (Acc: ACC-9)");

    // Without the template nothing is requested and the user is told.
    messages.clear();
    dialog->btnSendClick();
    EXPECT_FALSE(data.IsRequested());
    EXPECT_TRUE(dialog->Visible());
    EXPECT_EQ(messages, (std::vector<std::string>{"Untersuchung ist Offline: " +
                                                  std::string(MissingRequestTemplateText)}));
    EXPECT_NE(log.text().find("IODHL7Template.ini is missing or empty"), std::string::npos);

    // Without a connected server nothing happens.
    devodirtest::writeFile(config.file("IODHL7Template.ini"), Utf8ToCp1252("ORM|Müller|%PATNAME%|%ACCNUM%"));
    QVIODServer* server = GetIODServer("DATA", "");
    auto data2 = server->dataConnection;
    server->dataConnection = nullptr;
    dialog->btnSendClick();
    server->dataConnection = data2;
    EXPECT_FALSE(data.IsRequested());
    EXPECT_TRUE(dialog->Visible());

    // "Abbrechen" and OK change nothing; "Anfordern" requests.
    dialog->btnCancelClick();
    dialog->Show();
    dialog->btnOKClick();
    EXPECT_FALSE(dialog->Visible());
    EXPECT_FALSE(data.IsRequested());
    dialog->Show();
    dialog->btnSendClick();
    EXPECT_TRUE(data.IsRequested());
    EXPECT_FALSE(dialog->Visible());
    std::vector<zaztest::ZazJournalRow> frames;
    ASSERT_TRUE(iodlive::eventually([&] {
        frames = hl7Frames();
        return !frames.empty();
    }));
    EXPECT_EQ(frames[0].text, "ORM|Müller|Muster^Hans|ACC-9");
    // One byte a letter on the wire.
    EXPECT_EQ(frames[0].length1, static_cast<int64_t>(Utf8ToCp1252("ORM|Müller|Muster^Hans|ACC-9").size()));
    std::ostringstream row;
    data.GetDataset()->print(row);
    EXPECT_EQ(seriesquery::keysOfDump(frames[0].dataset), seriesquery::keysOfDump(row.str()));
}

TEST_F(OfflineStudies, AnOfflineImageOpensTheDialogOnceForAStudyNotRequested)
{
    startStudies();
    showCtSeries();
    TItemData& data = *dataOf(studyItem);
    offline(studyItem, 4, 100);
    form->MakeOfflineTimer->Tag = statustest::ShownSlot;
    form->MakeOfflineTimer->SetEnabled(true);
    form->MakeOfflineTimerTimer();
    EXPECT_FALSE(form->MakeOfflineTimer->Enabled());
    EXPECT_EQ(discRequests().size(), 1u);
    EXPECT_EQ(data.GetDiscStatus(), 100);
    EXPECT_EQ(data.GetArchiveStatus(), 2);
    EXPECT_EQ(studyItem->Height(), NaviRowHeight);
    EXPECT_TRUE(dialog->Visible());
    EXPECT_EQ(dialog->StudyItem, studyItem);

    // A visible dialog is not opened again; a requested study gets none.
    dialog->StudyItem = nullptr;
    form->MakeOfflineTimerTimer();
    EXPECT_EQ(dialog->StudyItem, nullptr);
    dialog->Hide();
    data.SetRequested(1);
    data.SetArchiveStatus(0);
    form->MakeOfflineTimerTimer();
    EXPECT_EQ(discRequests().size(), 3u);
    EXPECT_FALSE(dialog->Visible());
    EXPECT_EQ(data.GetArchiveStatus(), 0);
}

TEST_F(OfflineStudies, TheServersMessageMakesTheStudyAvailableAndKeepsTheRequest)
{
    startStudies();
    TItemData& data = *dataOf(studyItem);
    data.SetArchiveStatus(2);
    data.SetRequested(1);
    // Messages without the study's UID change nothing.
    QVDicomDataset empty;
    MarkStudyAvailable(&empty);
    rowvalues::Put(&empty, 0x0020, 0x000D, "");
    MarkStudyAvailable(&empty);
    EXPECT_EQ(data.GetArchiveStatus(), 2);

    const std::string answer = zaz.command("online " + uidOf(studyItem));
    EXPECT_EQ(answer.rfind("ok online", 0), 0u) << answer;
    ASSERT_TRUE(iodlive::eventually([] { return QVDataConnection::nextServerMessage(false) != nullptr; }));
    form->ServerMessageTimerTimer();
    EXPECT_EQ(data.GetArchiveStatus(), 0);
    EXPECT_TRUE(data.IsRequested());
}

} // namespace

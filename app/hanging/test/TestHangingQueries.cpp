// The hanging queries against the real image server: the study's key looked
// up through the manager's three lists, the rows of the key on layout pages
// completed by the viewport query, the requests the server receives, the
// list handlers, and the viewport answers that reach only the pages of
// their own run.

#include "../../queries/test/SeriesQueryTestSupport.h"
#include "HangingTestSupport.h"

#include "HangingQueries.h"
#include "HangingRecord.h"
#include "RisUser.h"
#include "SettingsGlobals.h"
#include "TElPageControl.h"
#include "TzComboBox.h"

#include <set>

namespace {

using seriesquery::Keys;

// A stored row: user, modality, description, device and monitor 1's layout
// code.
struct Stored
{
    int user;
    std::string modality;
    std::string description;
    std::string device;
    int layout1;
};

class HangingQueryServer : public seriesquery::SeriesQueryServer
{
protected:
    HangingQueryServer()
        : savedHangings(Hangings), savedEnabled(HangingEnabled), savedSingle(SingleUserHanging),
          savedUser(CurrentRisUserID)
    {
        Hangings = manager.form.get();
        HangingEnabled = true;
        SingleUserHanging = false;
        CurrentRisUserID = -1;
    }
    ~HangingQueryServer() override
    {
        Hangings = savedHangings;
        HangingEnabled = savedEnabled;
        SingleUserHanging = savedSingle;
        CurrentRisUserID = savedUser;
    }

    // The server started with the stored rows, inserted as the save form
    // inserts them.
    void startWith(const std::vector<Stored>& rows)
    {
        connect(zaz);
        QVIODServer* server = GetIODServer("DEFAULT", "");
        ASSERT_NE(server, nullptr);
        for (const Stored& row : rows)
            server->controlConnection->addSQLStatement(
                "insert into ViewerStudyHangings (UserID, Modality, StudyDescription, Device, Layout, UseDesc, "
                "UseNumber, S1, S2) values (" +
                std::to_string(row.user) + ", '" + row.modality + "', '" + row.description + "', '" + row.device +
                "', 1, 1, 0, " + std::to_string(row.layout1) + ", 3)");
        ASSERT_TRUE(iodlive::eventually([&] {
            const auto count = zaz.query("SELECT COUNT(*) FROM ViewerStudyHangings");
            return !count.empty() && count[0] == std::to_string(rows.size());
        }));
    }

    // A study item (or another kind) of the test's tree, which owns its
    // record and row as the program's tree does.
    TElTreeItem* item(const std::string& modality, const std::string& description, const std::string& device,
                      bool prior = false, bool study = true)
    {
        auto owned = std::make_unique<TItemData>(std::make_unique<QVDicomDataset>().release());
        TItemData* data = owned.get();
        if (study)
            data->SetStudy(1);
        else
            data->SetSeries(1);
        data->SetModality(modality);
        data->SetStudyDescription(description);
        data->SetDeviceName(device);
        data->SetPriorStudy(prior ? 1 : 0);
        TElTreeItem* treeItem = tree.Items().AddChild(nullptr, description);
        treeItem->Data = owned.release();
        return treeItem;
    }

    static std::vector<std::string> entries(TzComboBox* list) { return hangingtest::Entries(list); }
    std::vector<std::string> captions() const { return hangingtest::Captions(*manager.form); }
    // Monitor 1's layout code of every page's record, -1 for a page without.
    std::vector<int32_t> pageLayouts() const
    {
        std::vector<int32_t> codes;
        for (int32_t i = 0; i < manager.form->ElPageControl1->PageCount(); ++i) {
            QVDicomDataset* record = THangings::PageRecord(manager.form->ElPageControl1->Pages(i));
            codes.push_back(record != nullptr ? ReadMonitorLayout(*record, 1) : -1);
        }
        return codes;
    }
    // The hanging requests the server received since `from`.
    std::vector<Keys> hangingRequests(size_t from = 0) const
    {
        std::vector<Keys> found;
        const auto all = requests(zaz);
        for (size_t i = from; i < all.size(); ++i)
            if (all[i].count("9913,1081") != 0 || all[i].count("9913,1080") != 0)
                found.push_back(all[i]);
        return found;
    }

    hangingtest::ManagerForm manager;

private:
    THangings* savedHangings;
    bool savedEnabled;
    bool savedSingle;
    int32_t savedUser;
};

const std::vector<Stored> StoredRows = {
    {-1, "CT", "Thorax", "Alle Geräte", 0},
    {-1, "CT", "Schädel", "Gerät A", 6},
    {-1, "CT", "Schädel", "Alle Geräte", 7},
    {-1, "CT", "Abdomen", "Gerät B", 0},
    {-1, "MR", "SCHÄDEL", "Alle Geräte", 8},
    {-1, "CT", "Thorax", "Alle Geräte", 3},
    {-1, "CT", "VORAUFNAHMEN   Thorax", "Alle Geräte", 9},
    {7, "US", "Hals", "Alle Geräte", 1},
};

TEST_F(HangingQueryServer, AStudyFindsItsKeyAndTheRowsOfThatKey)
{
    startWith(StoredRows);
    struct Case
    {
        std::string modality, description, device;
        bool prior, study;
        bool found;
        std::string chosenDevice;
        std::vector<std::string> pages;
        std::vector<int32_t> layouts;
    };
    const Case cases[] = {
        // No row for the modality: the user's modalities, none chosen.
        {"DX", "Thorax", "Gerät A", false, true, false, "", {""}, {-1}},
        // Rows only for another device.
        {"CT", "Abdomen", "Gerät A", false, true, false, "", {""}, {-1}},
        // The own device before "Alle Geräte".
        {"CT", "Schädel", "Gerät A", false, true, true, "Gerät A", {"Layout 1"}, {6}},
        {"CT", "Schädel", "Gerät C", false, true, true, "Alle Geräte", {"Layout 1"}, {7}},
        // The stored description in other letters.
        {"MR", "Schädel", "Gerät A", false, true, true, "Alle Geräte", {"Layout 1"}, {8}},
        // Two rows of one key, each page drawn from its own record.
        {"ct", "thorax", "Gerät A", false, true, true, "Alle Geräte", {"Layout 1", "Layout 2"}, {0, 3}},
        // A prior study finds only the rows saved from a prior study.
        {"CT", "Thorax", "Gerät A", true, true, true, "Alle Geräte", {"Layout 1"}, {9}},
        // A series item.
        {"CT", "Thorax", "Gerät A", false, false, false, "", {""}, {-1}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.modality + " " + c.description + " " + c.device);
        EXPECT_EQ(form->ReadStudyHangings(item(c.modality, c.description, c.device, c.prior, c.study)), c.found);
        EXPECT_EQ(captions(), c.pages);
        EXPECT_EQ(pageLayouts(), c.layouts);
        if (!c.study) {
            EXPECT_EQ(manager.form->zcMod->count(), 0);
        } else {
            EXPECT_EQ(entries(manager.form->zcMod), (std::vector<std::string>{"CT", "MR"}));
            if (c.modality == "DX") {
                EXPECT_EQ(manager.form->zcMod->ItemIndex(), -1);
            }
        }
        if (c.found) {
            EXPECT_EQ(manager.form->zcDev->Text(), c.chosenDevice);
        }
    }
}

TEST_F(HangingQueryServer, TheServerReceivesTheKeysOfEachQuery)
{
    startWith(StoredRows);
    const size_t before = requests(zaz).size();
    ASSERT_TRUE(form->ReadStudyHangings(item("CT", "Thorax", "Gerät A")));
    const auto sent = hangingRequests(before);
    ASSERT_EQ(sent.size(), 6u);
    EXPECT_EQ(sent[0], (Keys{{"9913,1081", "-1"}, {"9913,1082", ""}}));
    EXPECT_EQ(sent[1], (Keys{{"9913,1081", "-1"}, {"9913,1082", "CT"}, {"9913,1083", ""}}));
    EXPECT_EQ(sent[2], (Keys{{"9913,1081", "-1"}, {"9913,1082", "CT"}, {"9913,1083", "Thorax"}, {"9913,1084", ""}}));
    EXPECT_EQ(sent[3], (Keys{{"9913,1080", ""},
                             {"9913,1081", "-1"},
                             {"9913,1082", "CT"},
                             {"9913,1083", "Thorax"},
                             {"9913,1084", "Alle Geräte"},
                             {"9913,1085", ""}}));
    // One viewport request per page, with its row's id, one after another.
    const auto ids = zaz.query("SELECT ID FROM ViewerStudyHangings WHERE StudyDescription = 'Thorax' ORDER BY ID");
    ASSERT_EQ(ids.size(), 2u);
    for (size_t page = 0; page < 2; ++page) {
        EXPECT_EQ(sent[4 + page].size(), 115u);
        EXPECT_EQ(sent[4 + page].at("9913,1080"), ids[page]);
        EXPECT_EQ(sent[4 + page].count("9913,10CD"), 0u);
        EXPECT_EQ(sent[4 + page].count("9917,1039"), 1u);
    }
    EXPECT_EQ(log.count("queryIODHanging_Modality called"), 1u);
    EXPECT_GE(log.count("queryIODHanging -> query: "), 4u);

    // With the single-user setting the user's own id is the key.
    SingleUserHanging = true;
    CurrentRisUserID = 7;
    const size_t single = requests(zaz).size();
    EXPECT_FALSE(form->ReadStudyHangings(item("CT", "Thorax", "Gerät A")));
    EXPECT_EQ(entries(manager.form->zcMod), (std::vector<std::string>{"US"}));
    EXPECT_EQ(hangingRequests(single).at(0).at("9913,1081"), "7");
}

TEST_F(HangingQueryServer, APageWithoutAnIdKeepsItsRowAndGetsNoPanels)
{
    startWith(StoredRows);
    manager.form->ClearLayoutPages();
    auto record = std::make_unique<QVDicomDataset>();
    rowvalues::Put(record.get(), 0x9913, 0x1082, "CT");
    QVDicomDataset* held = record.get();
    manager.form->AddLayoutPage(std::move(record));
    const size_t before = requests(zaz).size();
    queryIODHanging_ViewPorts();
    const auto sent = hangingRequests(before);
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent[0].at("9913,1080"), "-1");
    EXPECT_EQ(THangings::PageRecord(manager.form->ElPageControl1->Pages(0)), held);
}

TEST_F(HangingQueryServer, WithHangingOffNothingIsSent)
{
    startWith(StoredRows);
    HangingEnabled = false;
    const size_t before = requests(zaz).size();
    EXPECT_FALSE(form->ReadStudyHangings(item("CT", "Thorax", "Gerät A")));
    EXPECT_EQ(requests(zaz).size(), before);
    EXPECT_EQ(captions(), (std::vector<std::string>{""}));
    EXPECT_EQ(manager.form->zcMod->count(), 0);
}

TEST_F(HangingQueryServer, TheListHandlersFollowTheDevicesListed)
{
    startWith(StoredRows);
    ASSERT_TRUE(form->ReadStudyHangings(item("CT", "Thorax", "Gerät A")));
    THangings& m = *manager.form;

    // Two devices: one blank page until one is chosen.
    m.zcStudy->SetItemIndex(m.zcStudy->IndexOf("Schädel"));
    m.Change();
    EXPECT_EQ(entries(m.zcDev), (std::vector<std::string>{"Gerät A", "Alle Geräte"}));
    EXPECT_EQ(captions(), (std::vector<std::string>{""}));
    m.zcDev->SetItemIndex(1);
    m.zcDevChange();
    EXPECT_EQ(captions(), (std::vector<std::string>{"Layout 1"}));
    EXPECT_EQ(pageLayouts(), (std::vector<int32_t>{7}));

    // One device: chosen, its layouts shown at once.
    m.zcStudy->SetItemIndex(m.zcStudy->IndexOf("Abdomen"));
    m.Change();
    EXPECT_EQ(m.zcDev->Text(), "Gerät B");
    EXPECT_EQ(pageLayouts(), (std::vector<int32_t>{0}));

    // Another modality: its descriptions, none chosen, one blank page.
    m.zcMod->SetItemIndex(m.zcMod->IndexOf("MR"));
    m.zcModChange();
    EXPECT_EQ(entries(m.zcStudy), (std::vector<std::string>{"SCHÄDEL"}));
    EXPECT_EQ(m.zcDev->count(), 0);
    EXPECT_EQ(captions(), (std::vector<std::string>{""}));
}

TEST_F(HangingQueryServer, AnInvalidMarkerIsLoggedAndTheAnswerStillEndsAtItsStop)
{
    startWith(StoredRows);
    const auto folder = zaz.root().parent_path();
    const std::string marker = seriesquery::writeRow(folder / "m.dcm", {{0x9913, 0x1030, "iod_stop"}});
    const std::string row = seriesquery::writeRow(folder / "r.dcm", {{0x9913, 0x1082, "CT"}});
    ASSERT_EQ(zaz.command("rows " + marker + " " + row), "ok rows 2");
    queryIODHanging_Modality();
    EXPECT_EQ(log.count("invalid value for PT_IODDATASETTYPE"), 1u);
    EXPECT_EQ(log.count("queryIODHanging -> result stop"), 1u);
    EXPECT_EQ(entries(manager.form->zcMod), (std::vector<std::string>{"CT"}));
}

TEST_F(HangingQueryServer, WithoutTheDefaultServerTheListsAreEmptiedAndNothingAdded)
{
    // No record in the server table.
    THangings& m = *manager.form;
    for (TzComboBox* list : {m.zcMod, m.zcStudy, m.zcDev})
        list->AddItem("alt");
    queryIODHanging_Modality();
    EXPECT_EQ(m.zcMod->count() + m.zcStudy->count() + m.zcDev->count(), 0);
    EXPECT_FALSE(form->ReadStudyHangings(item("CT", "Thorax", "Gerät A")));
    EXPECT_EQ(captions(), (std::vector<std::string>{""}));
}

// A device chosen while an answer of the row query or of a viewport request
// is awaited rebuilds the pages: the older query's rows and records reach
// none of the new pages, and the older run sends no further request.
TEST_F(HangingQueryServer, AnswersOfAnOlderRunReachNoRebuiltPage)
{
    startWith(StoredRows);
    const auto id = zaz.query("SELECT ID FROM ViewerStudyHangings WHERE Device = 'Gerät A'");
    ASSERT_EQ(id.size(), 1u);
    for (const char* awaited : {"queryIODHanging -> query: ", "queryIODHanging_ViewPorts -> query: "}) {
        SCOPED_TRACE(awaited);
        ASSERT_TRUE(form->ReadStudyHangings(item("CT", "Thorax", "Gerät A")));
        THangings& m = *manager.form;
        const size_t logged = log.count(awaited);
        bool switched = false;
        QueryFrameSettings().processMessages = [&] {
            Application->ProcessMessages();
            if (switched || log.count(awaited) == logged)
                return;
            // Schädel's own device, chosen from inside the wait.
            switched = true;
            m.zcStudy->SetItemIndex(m.zcStudy->IndexOf("Schädel"));
            m.zcDev->clear();
            m.zcDev->AddItem("Gerät A");
            m.zcDev->SetItemIndex(0);
            m.zcDevChange();
        };
        const size_t before = requests(zaz).size();
        m.zcStudy->SetItemIndex(m.zcStudy->IndexOf("Thorax"));
        m.zcDev->clear();
        m.zcDev->AddItem("Alle Geräte");
        m.zcDev->SetItemIndex(0);
        m.zcDevChange();
        QueryFrameSettings().processMessages = nullptr;
        EXPECT_TRUE(switched);
        EXPECT_EQ(captions(), (std::vector<std::string>{"Layout 1"}));
        EXPECT_EQ(pageLayouts(), (std::vector<int32_t>{6}));
        // After Schädel's row query the one request that follows is the
        // viewport request of Schädel's row.
        const auto sent = hangingRequests(before);
        size_t rowQuery = sent.size();
        for (size_t i = 0; i < sent.size(); ++i)
            if (sent[i].count("9913,1085") != 0 && sent[i].at("9913,1083") == "Schädel")
                rowQuery = i;
        ASSERT_LT(rowQuery, sent.size());
        ASSERT_EQ(sent.size(), rowQuery + 2);
        EXPECT_EQ(sent.back().at("9913,1080"), id[0]);
    }
}

} // namespace

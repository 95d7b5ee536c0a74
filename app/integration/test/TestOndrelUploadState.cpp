// The files the cloud upload offers (the series of the first monitor's side
// panel), how far their upload has come for the current address, and the
// cloud picture on every monitor's side panel.

#include "OndrelUploadState.h"

#include "CloudCalls.h"
#include "ControllerGlobals.h"
#include "DevodirTestSupport.h"
#include "OndrelApi.h"
#include "OndrelState.h"
#include "TElTree.h"
#include "TestApplication.h"
#include "TImage.h"
#include "TItemData.h"
#include "TListView.h"
#include "TNEWDATAFORM.h"
#include "TNEWPANELFORM.h"
#include "TTimer.h"

#include <QLabel>

#include <gtest/gtest.h>

#include <functional>
#include <memory>

namespace {

class OndrelUploadFiles : public ::testing::Test
{
protected:
    OndrelUploadFiles()
    {
        integrationtest::application();
        form = std::make_unique<TNEWDATAFORM>();
        NEWDATAFORM = form.get();
        for (size_t i = 0; i < panels.size(); ++i) {
            panels[i] = std::make_unique<TNEWPANELFORM>(nullptr, static_cast<int32_t>(i));
            SidePanels[i] = panels[i].get();
        }
    }
    ~OndrelUploadFiles() override
    {
        SidePanels.fill(nullptr);
        NEWDATAFORM = nullptr;
        StopFlag = false;
        OndrelCurrentEmail.clear();
    }

    // An item of the first panel's tree; a series with `count` images named
    // prefix + number.
    TItemData* add(bool series, const std::string& prefix, int count)
    {
        records.push_back(std::make_unique<TItemData>(nullptr));
        TItemData* data = records.back().get();
        data->SetSeries(series ? 1 : 0);
        for (int i = 0; i < count; ++i) {
            auto* row = new TListItem;
            row->SetSubItem(4, prefix + std::to_string(i) + ".dcm");
            data->ImageItems.push_back(row);
        }
        panels[0]->ElTree1->Items().AddItem(nullptr)->Data = data;
        return data;
    }

    devodirtest::TempFolder config{"ondrel-upload"};
    devodirtest::ScopedEnv configPath{"KV_CFG_PATH", config.path()};
    std::unique_ptr<TNEWDATAFORM> form;
    std::array<std::unique_ptr<TNEWPANELFORM>, 2> panels;
    // Freed before the panels: the trees do not look at their items' data.
    std::vector<std::unique_ptr<TItemData>> records;
};

TEST_F(OndrelUploadFiles, SeriesItemsGiveTheirFileNamesUpToTheFirst4999)
{
    add(false, "/studie/", 3);
    add(true, "/a/", 2);
    add(true, "/gross/", 6000);
    // A second panel's tree is not looked at.
    panels[1]->ElTree1->Items().AddItem(nullptr)->Data = add(true, "/b/", 1);
    const std::vector<TQVString> files = CollectOndrelUploadFiles();
    ASSERT_EQ(files.size(), 2u + 4999u + 1u);
    EXPECT_EQ(files[0], "/a/0.dcm");
    EXPECT_EQ(files[1], "/a/1.dcm");
    EXPECT_EQ(files[2], "/gross/0.dcm");
    EXPECT_EQ(files[2 + 4998], "/gross/4998.dcm");
    EXPECT_EQ(files.back(), "/b/0.dcm");

    StopFlag = true;
    EXPECT_TRUE(CollectOndrelUploadFiles().empty());
}

TEST_F(OndrelUploadFiles, TheStateFollowsTheMarksOfTheCurrentAddress)
{
    // A thread object without a library: no set-up, so no PUK, and an
    // account without a PUK counts as activated.
    devodirtest::TempFolder program{"ondrel-program"};
    OndrelApi::ProgramFolderCall = [&] { return TQVString(program.path() + "/"); };
    const bool savedReady = CloudReady;
    auto api = std::make_unique<OndrelApi>();
    CloudReady = savedReady;
    OndrelApi::ProgramFolderCall = nullptr;
    struct Case
    {
        const char* name;
        const char* email;
        int series;   // images in the panel's one series (-1: no series)
        int marked;   // of them marked for the address
        bool started;
        bool complete;
    };
    const Case cases[] = {
        {"no address", "", 2, 2, false, false},
        {"all marked", "anna@beispiel.de", 2, 2, true, true},
        {"one missing", "anna@beispiel.de", 2, 1, true, false},
        {"marked for another address", "bert@beispiel.de", 2, 2, true, false},
        {"no series", "anna@beispiel.de", -1, 0, true, true},
    };
    for (const Case& c : cases) {
        records.clear();
        panels[0]->ElTree1->Items().Clear();
        ClearOndrelUploadState("anna@beispiel.de");
        if (c.series >= 0)
            add(true, "/serie/", c.series);
        for (int i = 0; i < c.marked; ++i)
            MarkOndrelUploaded("/serie/" + std::to_string(i) + ".dcm", "anna@beispiel.de");
        OndrelCurrentEmail = c.email;
        OndrelActivated = OndrelComplete = OndrelStarted = true;
        RefreshOndrelUploadState(*api);
        EXPECT_EQ(OndrelStarted, c.started) << c.name;
        EXPECT_EQ(OndrelComplete, c.complete) << c.name;
        EXPECT_EQ(OndrelActivated, c.started) << c.name;
    }
}

TEST_F(OndrelUploadFiles, EveryMonitorsSidePanelTakesEachRow)
{
    struct Row
    {
        const char* name;
        std::function<void()> apply;
        bool checkTimer;
        bool uploadTimer;
        bool imageShown;
        QString progress;
        TImageList TNEWPANELFORM::*still;
    };
    // Each row starts from: check timer on, upload timer on, "12%", the
    // picture hidden, so every column shows what the row changed.
    const Row rows[] = {
        {"check", BeginOndrelCheck, true, false, true, "12%", nullptr},
        {"end of check", EndOndrelCheck, false, false, false, "12%", nullptr},
        {"finished", [] { ShowOndrelPanelState(OndrelPanelState::Finished); }, true, false, true, "",
         &TNEWPANELFORM::allFinishedList},
        {"offer", [] { ShowOndrelPanelState(OndrelPanelState::Offer); }, true, false, true, "",
         &TNEWPANELFORM::noUploadList},
        {"progress or paused", [] { ShowOndrelPanelState(OndrelPanelState::Uploading); }, true, false, true, "",
         &TNEWPANELFORM::continueUploadList},
        {"pause handler", [] { ShowOndrelPanelState(OndrelPanelState::PausedByUser); }, true, false, false, "",
         &TNEWPANELFORM::continueUploadList},
        {"value", [] { ShowOndrelPanelProgress(62); }, true, true, true, "62%", nullptr},
    };
    for (const Row& row : rows) {
        for (auto& panel : panels) {
            panel->checkTimer->SetEnabled(true);
            panel->uploadTimer->SetEnabled(true);
            panel->progress->setText("12%");
            panel->Image1->hide();
        }
        row.apply();
        for (auto& panel : panels) {
            EXPECT_EQ(panel->checkTimer->Enabled(), row.checkTimer) << row.name;
            EXPECT_EQ(panel->uploadTimer->Enabled(), row.uploadTimer) << row.name;
            EXPECT_EQ(!panel->Image1->isHidden(), row.imageShown) << row.name;
            EXPECT_EQ(panel->progress->text(), row.progress) << row.name;
            if (row.still != nullptr) {
                EXPECT_EQ(panel->Image1->Picture(), ((*panel).*row.still).Image(0)) << row.name;
            }
            panel->checkTimer->SetEnabled(false);
            panel->uploadTimer->SetEnabled(false);
        }
    }
    // The pause handler keeps a shown picture shown.
    panels[0]->Image1->show();
    ShowOndrelPanelState(OndrelPanelState::PausedByUser);
    EXPECT_FALSE(panels[0]->Image1->isHidden());
}

} // namespace

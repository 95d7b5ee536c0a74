// The test studies of the server settings against the real image server:
// which pairs are asked for and with which keys, the first study opened on
// the first viewer of every monitor, a failing monitor, the add-to-tree
// mode, no pairs at all, and the two callers (the settings fetch and the
// menu band's tool) reaching the same operation.

#include "WorklistTestSupport.h"

#include "ControllerGlobals.h"
#include "MenuBandCommandCalls.h"
#include "SettingsFetch.h"
#include "TDataMan.h"
#include "TFORM_MAIN.h"
#include "ViewerControllerCalls.h"

#include <QWidget>

namespace {

using worklisttest::WorklistServer;

class TestImages : public WorklistServer
{
protected:
    TestImages()
        : savedGrid(ViewportGrid), savedDataMan(DataMan), savedNames(TestPatientNames),
          savedUids(TestStudyInstances), savedAuto(AutoLoadTestImages)
    {
        for (auto& row : ViewportGrid)
            row.fill(nullptr);
        DataMan = form->Context.Store = &store;
        frame.resize(800, 600);
        frame.show();
        TestPatientNames.fill("");
        TestStudyInstances.fill("");
        form->TestStudyLoadCall = [this](TElTreeItem* item, TFORM_MAIN* viewer, bool flag) {
            studies.push_back({item, viewer, flag});
            if (viewer != nullptr && viewer == throwingViewer)
                throw std::runtime_error("Monitor aus");
        };
    }
    ~TestImages() override
    {
        ViewportGrid = savedGrid;
        DataMan = form->Context.Store = savedDataMan;
        TestPatientNames = savedNames;
        TestStudyInstances = savedUids;
        AutoLoadTestImages = savedAuto;
    }
    // The first viewer window of each of the monitors.
    void monitors(int32_t count)
    {
        MonitorCount = count;
        for (int32_t m = 0; m < count; ++m) {
            auto* window = new TFORM_MAIN(&frame, NewViewerContext(), 0, 0, 100, 100, 1, 1);
            window->show();
            ViewportGrid[size_t(m)][0] = window;
        }
    }
    // The test-study requests the server received after the first `skip`.
    std::vector<Keys> requestsAfter(size_t skip) const
    {
        auto all = requests(zaz);
        return std::vector<Keys>(all.begin() + static_cast<std::ptrdiff_t>(std::min(skip, all.size())), all.end());
    }

    std::vector<worklisttest::Opened> studies;
    TFORM_MAIN* throwingViewer = nullptr;

private:
    decltype(ViewportGrid) savedGrid;
    TDataMan* savedDataMan;
    decltype(TestPatientNames) savedNames;
    decltype(TestStudyInstances) savedUids;
    bool savedAuto;
    TDataMan store;
    QWidget frame;
};

TEST_F(TestImages, ThePairsUpToTheFirstEmptyOneAreAskedWithTheSeriesKeys)
{
    startServer();
    monitors(1);
    TestPatientNames[0] = "Muster^Hans";
    TestStudyInstances[0] = "2.25.501";
    TestStudyInstances[1] = "2.25.502";
    TestPatientNames[3] = "Nie^Gefragt";
    TestStudyInstances[3] = "2.25.999";
    window->ElTree1->Items().AddChild(nullptr, "from before");
    AddedQueryCount = 3;
    form->LoadTestImages();

    const auto asked = requests(zaz);
    ASSERT_EQ(asked.size(), 2u);
    Keys expected;
    for (const char* key : {"0008,0060", "0008,1030", "0008,0090", "0008,0020", "0008,0030", "0010,0040", "0010,0030",
                            "0020,000E", "0020,0011", "0008,103E", "0008,0050", "0010,0020", "9911,10AC",
                            "9911,10AD", "9911,10B2", "9911,10DD", "9913,1031", "9913,1032", "9913,1033",
                            "9911,10B4", "9911,10B5", "9911,10B6", "9911,10B3"})
        expected[key] = "";
    expected["0010,0010"] = "Muster^Hans";
    expected["0020,000D"] = "2.25.501";
    EXPECT_EQ(asked[0], expected);
    EXPECT_EQ(asked[0].size(), 25u);
    // A pair with only a study UID sends the patient name empty.
    expected["0010,0010"] = "";
    expected["0020,000D"] = "2.25.502";
    EXPECT_EQ(asked[1], expected);

    // The tree was emptied first, then holds the patient with both studies;
    // its first study opens.
    EXPECT_EQ(patients(), (std::vector<std::string>{"Muster^Hans"}));
    EXPECT_EQ(AddedQueryCount, 0);
    TElTreeItem* patient = window->ElTree1->Items().GetFirstNode();
    EXPECT_TRUE(patient->Expanded());
    ASSERT_EQ(studies.size(), 1u);
    EXPECT_EQ(studies[0].item, patient->GetFirstChild());
    EXPECT_EQ(studies[0].viewer, ViewportGrid[0][0]);
    EXPECT_TRUE(studies[0].flag);
}

TEST_F(TestImages, EveryMonitorOpensTheFirstStudyAndOneFailureStopsNoOther)
{
    startServer();
    monitors(2);
    TestStudyInstances[0] = "2.25.502";
    throwingViewer = ViewportGrid[0][0];
    form->LoadTestImages();
    ASSERT_EQ(studies.size(), 2u);
    EXPECT_EQ(studies[0].viewer, ViewportGrid[0][0]);
    EXPECT_EQ(studies[1].viewer, ViewportGrid[1][0]);
    EXPECT_EQ(studies[0].item, studies[1].item);
    EXPECT_TRUE(studies[1].flag);
    EXPECT_EQ(log.count("ImageLoadHandler bo exception: Monitor aus"), 1u);
}

TEST_F(TestImages, AddedToTheTreeNothingIsClearedOrOpenedAndWithoutPairsNothingLoads)
{
    startServer();
    monitors(1);
    queryIODSeries(studyNumber("2.25.501"));
    const size_t before = requests(zaz).size();
    const auto first = patients();
    TestPatientNames[0] = "CompressedSamples^CT1";
    AddToTreeMode = true;
    AddedQueryCount = 1;
    form->LoadTestImages();
    EXPECT_EQ(requests(zaz).size(), before + 1);
    EXPECT_EQ(patients().size(), first.size() + 1);
    EXPECT_TRUE(studies.empty());
    EXPECT_EQ(AddedQueryCount, 2);
    EXPECT_FALSE(AddToTreeMode);

    // No pair: the view is cleared and nothing is asked for.
    TestPatientNames.fill("");
    form->LoadTestImages();
    EXPECT_EQ(requests(zaz).size(), before + 1);
    EXPECT_EQ(window->ElTree1->Items().Count(), 0);
    EXPECT_TRUE(studies.empty());
}

TEST_F(TestImages, TheSettingsFetchAndTheBandsToolOpenTheTestStudies)
{
    startServer();
    monitors(1);
    TestStudyInstances[0] = "2.25.502";
    AutoLoadTestImages = true;
    SettingsFetchCalls calls;
    // Only the step after the fetched files: the server holds none here.
    const auto fetchedLast = calls.LoadTestImages;
    ASSERT_TRUE(fetchedLast);
    fetchedLast();
    ASSERT_EQ(studies.size(), 1u);

    MenuBandCommandCalls commands(form->Context.Viewers, form->Context.Store);
    ASSERT_TRUE(commands.LoadTestImages);
    commands.LoadTestImages();
    ASSERT_EQ(studies.size(), 2u);
    EXPECT_EQ(requests(zaz).size(), 2u);
}

} // namespace

// The mammography hanging with its series really loaded: generated
// mammograms of four views with a marker each, a prior study beside them on
// two monitors, studies whose series carry no views, and the full-size modes
// reaching the image alignment.

#include "MammographyTestSupport.h"

namespace {

class MammographyLoading : public mammotest::MammographyForm
{
};

TEST_F(MammographyLoading, AStudyWithItsPriorFillsTwoMonitorsByView)
{
    makeMonitors(2, 1920, 1080);
    TElTreeItem* patient = addPatient();
    const std::vector<std::string> views{"RCC", "LCC", "RMLO", "LMLO"};
    TElTreeItem* study = addMarkedStudy(patient, "2.25.510", 10, views);
    TElTreeItem* prior = addMarkedStudy(patient, "2.25.509", 110, views);

    form->ImageLoadHandler(study, nullptr, true);

    EXPECT_EQ(MammographyMode, 7);
    EXPECT_EQ(form->MammographyStudyItem, study);
    for (int32_t m = 0; m < 2; ++m) {
        EXPECT_EQ(MonitorFrames[static_cast<size_t>(m)]->Tag, 3) << m;
        EXPECT_EQ(Shown(m), (std::vector<int32_t>{0, 1, 2, 3})) << m;
    }
    // Monitor 0: prior and current right CC, then the right MLOs; monitor 1
    // the left ones, current first.
    const std::vector<std::vector<uint16_t>> expected{{111, 11, 113, 13}, {12, 112, 14, 114}};
    for (int32_t m = 0; m < 2; ++m) {
        for (int32_t j = 0; j < 4; ++j) {
            SCOPED_TRACE("monitor " + std::to_string(m) + " viewport " + std::to_string(j));
            EXPECT_EQ(markerShown(m, j), expected[static_cast<size_t>(m)][static_cast<size_t>(j)]);
            EXPECT_EQ(V(m, j)->TileLayoutCode, 1);
            EXPECT_EQ(V(m, j)->LastPaintOutcome, TFORM_MAIN::PaintOutcome::Painted);
        }
    }
    EXPECT_TRUE(prior->Expanded());
    for (TElTreeItem* s : {study, prior}) {
        for (int32_t c = 0; c < s->Count(); ++c) {
            TElTreeItem* series = s->Child(c);
            SCOPED_TRACE(series->Text());
            for (uint16_t element = 0x1074; element <= 0x1077; ++element)
                EXPECT_TRUE(has(series, 0x9913, element)) << std::hex << element;
            EXPECT_EQ(text(series, 0x9913, 0x1074), series->Text().substr(1));
            EXPECT_EQ(text(series, 0x9913, 0x1075), series->Text().substr(0, 1));
        }
    }
    savePicture(0, "mammo-monitor0.png");
    savePicture(1, "mammo-monitor1.png");

    deletePatientAsTheTreeDoes(patient);
    EXPECT_EQ(form->MammographyStudyItem, nullptr);
    EXPECT_EQ(form->CurrentStudyItem, nullptr);
}

TEST_F(MammographyLoading, FullSizeModesReachTheImageAlignment)
{
    makeMonitors(1, 1920, 1080);
    TElTreeItem* study = addMarkedStudy(addPatient(), "2.25.520", 20, {"RCC", "LCC"});
    auto zoomOffset = [this] {
        const int32_t slot = V(0, 0)->SeriesSlot;
        const DataChange* change = slot != NO_SERIES_SLOT ? store.HasDataChange(slot, 1) : nullptr;
        return change != nullptr ? change->ZoomOffset : -1.0;
    };

    form->ImageLoadHandlerMammo(study, nullptr, true, 1, false);
    ASSERT_EQ(markerShown(0, 0), 21);
    EXPECT_EQ(zoomOffset(), 0.0);

    form->ImageLoadHandlerMammo(study, nullptr, true, 5, false);
    ASSERT_EQ(markerShown(0, 0), 21);
    EXPECT_EQ(MammographyMode, 5);
    EXPECT_NE(zoomOffset(), 0.0) << "mode 5 shows the CC views at full size";
    savePicture(0, "mammo-mode5.png");
}

// A study whose series carry no view: its children in tree order into the
// free viewports of monitor 0 in layout 1; a report leaves its viewport to
// the next series.
struct NoViewCase
{
    const char* name;
    int32_t monitors;
    int32_t layoutBefore;
    bool viewportOneHidden;          // viewport 1 of monitor 0 hidden beforehand
    std::vector<int32_t> shown;      // of monitor 0 afterwards
    std::vector<int32_t> placed;     // series (0, 1, 2) in viewports 0, 1
};

std::ostream& operator<<(std::ostream& os, const NoViewCase& c) { return os << c.name; }

class MammographyWithoutViews : public MammographyLoading, public ::testing::WithParamInterface<NoViewCase>
{
};

TEST_P(MammographyWithoutViews, SeriesGoInTreeOrderIntoMonitorZero)
{
    const NoViewCase& c = GetParam();
    makeMonitors(c.monitors, 1920, 1080);
    form->SetLayoutOnMonitors(c.layoutBefore, -1);
    if (c.viewportOneHidden)
        V(0, 1)->Hide();
    TElTreeItem* study = addLocalStudy(addPatient(), "MG", "2.25.77");
    dataOf(study)->SetMammo(1);
    std::vector<TElTreeItem*> series;
    series.push_back(addCtSeries(study, 1, "A"));
    TElTreeItem* report = tree.Items().AddChild(study, "Befund");
    newRecord(report, newRow(), false)->SetReport(1);
    series.push_back(addCtSeries(study, 1, "B"));
    series.push_back(addCtSeries(study, 1, "C"));

    form->ImageLoadHandlerMammo(study, nullptr, true, 0, true);

    EXPECT_EQ(MonitorFrames[0]->Tag, 1);
    EXPECT_EQ(Shown(0), c.shown);
    std::vector<int32_t> placed;
    for (int32_t j : Showing(0)) {
        TElTreeItem* item = shownItem(0, j);
        placed.push_back(static_cast<int32_t>(std::find(series.begin(), series.end(), item) - series.begin()));
    }
    EXPECT_EQ(placed, c.placed);
    if (c.monitors > 1) {
        EXPECT_TRUE(Showing(1).empty());
    }
}

INSTANTIATE_TEST_SUITE_P(
    Monitors, MammographyWithoutViews,
    ::testing::Values(NoViewCase{"OneMonitorIsLaidOutAnew", 1, 3, false, {0, 1}, {0, 1}},
                      // One monitor already in layout 1 is not laid out again.
                      NoViewCase{"OneMonitorKeepsItsLayout", 1, 1, true, {0}, {0}},
                      NoViewCase{"TwoMonitorsAreLaidOutAgain", 2, 1, true, {0, 1}, {0, 1}}),
    [](const auto& info) { return std::string(info.param.name); });

} // namespace

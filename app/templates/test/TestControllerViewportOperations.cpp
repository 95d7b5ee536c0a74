// The controller form's operations around the active viewport's series and
// released series: the side panels' series trees follow the series, and a
// release repaints the navigator's active page.

#include "ControllerGlobals.h"
#include "TElTree.h"
#include "TemplateTestSupport.h"
#include "TItemData.h"
#include "TNEWPANELFORM.h"

#include <gtest/gtest.h>

namespace {

using templatetest::TemplateForm;

// Two side panels, in slots 0 and 2, carry the same tree, so a test sees whether a mark reaches
// more than one panel and whether the empty slot between them is passed over. SidePanels is
// global, so it is saved and put back around each test.
class SeriesTreeMarks : public TemplateForm
{
protected:
    SeriesTreeMarks() : savedPanels(SidePanels)
    {
        // Panels registered before the test must not take part; unfilled slots stay null.
        SidePanels.fill(nullptr);
        for (int32_t monitor : {0, 2}) {
            panels.push_back(std::make_unique<TNEWPANELFORM>(nullptr));
            SidePanels[static_cast<size_t>(monitor)] = panels.back().get();
            TElTree& tree = *panels.back()->ElTree1;
            // Patient, study and three series; the first series twice,
            // as a study may show it under two captions.
            TElTreeItem* patient = tree.Items().AddChild(nullptr, "Patient");
            TElTreeItem* study = tree.Items().AddChild(patient, "Studie");
            // Data points at the fixture's own members, and the marks are found by comparing these
            // pointers. Counted from 0 in tree order, patient and study are items 0 and 1, CT is
            // 2, MR 3, CT 2 is 4 and PR 5.
            tree.Items().AddChild(study, "CT")->Data = &seriesA;
            tree.Items().AddChild(study, "MR")->Data = &seriesB;
            tree.Items().AddChild(study, "CT 2")->Data = &seriesA;
            tree.Items().AddChild(study, "PR")->Data = &seriesC;
        }
    }
    // Runs before the members are destroyed, so SidePanels never points at a deleted panel.
    ~SeriesTreeMarks() override { SidePanels = savedPanels; }

    static TElTreeItem* item(TNEWPANELFORM& panel, int32_t i) { return panel.ElTree1->Items().Item(i); }
    static std::vector<intptr_t> tags(TNEWPANELFORM& panel)
    {
        std::vector<intptr_t> result;
        for (int32_t i = 0; i < panel.ElTree1->Items().Count(); ++i)
            result.push_back(item(panel, i)->Tag);
        return result;
    }

    TItemData seriesA{nullptr};
    TItemData seriesB{nullptr};
    TItemData seriesC{nullptr};
    std::array<TNEWPANELFORM*, MonitorSlots> savedPanels;
    // Declared last and so destroyed first: the trees go before the series data their items point
    // to.
    std::vector<std::unique_ptr<TNEWPANELFORM>> panels;
};

TEST_F(SeriesTreeMarks, SeriesItemsAreMarkedInEveryPanelAndTheOldMarkGoes)
{
    for (auto& panel : panels)
        item(*panel, 3)->Tag = 1;   // series B was active
    form->SelectSeriesTreeItem(&seriesA);
    for (auto& panel : panels) {
        // Series A sits at items 2 and 4, so both carry the mark, and the 1 set by hand on item 3
        // is gone.
        EXPECT_EQ(tags(*panel), (std::vector<intptr_t>{0, 0, 1, 0, 1, 0}));
        // Every item of the series is focused and selected in turn: the
        // last one keeps it.
        EXPECT_EQ(panel->ElTree1->ItemFocused(), item(*panel, 4));
        EXPECT_EQ(panel->ElTree1->Selected(), item(*panel, 4));
    }

    form->SelectSeriesTreeItem(&seriesC);
    for (auto& panel : panels) {
        EXPECT_EQ(tags(*panel), (std::vector<intptr_t>{0, 0, 0, 0, 0, 1}));
        EXPECT_EQ(panel->ElTree1->Selected(), item(*panel, 5));
    }
}

TEST_F(SeriesTreeMarks, NullItemDataChangesNothing)
{
    form->SelectSeriesTreeItem(&seriesB);
    // Null must not count as "no series active": the mark of series B at item 3 stays.
    form->SelectSeriesTreeItem(nullptr);
    for (auto& panel : panels) {
        EXPECT_EQ(tags(*panel), (std::vector<intptr_t>{0, 0, 0, 1, 0, 0}));
        EXPECT_EQ(panel->ElTree1->Selected(), item(*panel, 3));
    }
}

TEST_F(SeriesTreeMarks, PanelWithoutTreeIsPassedOver)
{
    TNEWPANELFORM bare(nullptr);
    delete bare.ElTree1;
    // The panel would otherwise keep a pointer to the deleted tree, and a null test could not tell
    // that it is missing.
    bare.ElTree1 = nullptr;
    SidePanels[1] = &bare;
    form->SelectSeriesTreeItem(&seriesB);
    // bare is a local and dies with this test body, before the fixture puts SidePanels back.
    SidePanels[1] = nullptr;
    for (auto& panel : panels)
        EXPECT_EQ(tags(*panel), (std::vector<intptr_t>{0, 0, 0, 1, 0, 0}));
}

TEST_F(TemplateForm, ReleasingASeriesRepaintsTheActivePageOnce)
{
    int32_t repaints = 0;
    form->RepaintActivePageCall = [&] { ++repaints; };
    TItemData data(nullptr);
    form->OnSeriesReleased(&data);
    EXPECT_EQ(repaints, 1);
    // Neither of these two calls may add a repaint of its own, so the count stays at 1.
    form->OnItemReleased(&data);
    form->AfterViewportPaint();
    EXPECT_EQ(repaints, 1);
}

TEST_F(TemplateForm, CompanionSlotIsTheNextOne)
{
    EXPECT_EQ(form->CompanionSlotOffset(), 1);
    EXPECT_EQ(998 + form->CompanionSlotOffset(), 999);
}

} // namespace

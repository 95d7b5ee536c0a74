// The series number of a series the program makes: the lowest from 8001 that
// neither the navigator's series rows of the study nor a visible viewer
// showing a series of the study carries.

#include "../../shell/test/loading/SeriesTestSupport.h"

#include "ControllerGlobals.h"
#include "SettingsGlobals.h"
#include "TFORM_MAIN.h"
#include "ViewerControllerCalls.h"

#include <QWidget>

namespace {

using readingtest::ReadingForm;

constexpr const char* Study = "2.25.77";

// Fixture that feeds NextFreeSeriesNumber from both its sources: `tree` through the form's
// navigator call, and viewers placed in the global ViewportGrid, which starts empty for each test.
class NextFreeSeriesNumberTest : public ReadingForm
{
protected:
    NextFreeSeriesNumberTest() : savedGrid(ViewportGrid), savedMonitorCount(MonitorCount)
    {
        NoDatabase = false;
        MonitorCount = 1;
        for (auto& row : ViewportGrid)
            row.fill(nullptr);
        form->NavigatorTreeCall = [this] { return &tree; };
        frame.resize(800, 600);
        frame.show();
    }
    ~NextFreeSeriesNumberTest() override
    {
        ViewportGrid = savedGrid;
        MonitorCount = savedMonitorCount;
        NoDatabase = false;
    }

    // Builds a dataset from elements of group 0020. `rows` holds it by pointer, so the returned
    // address stays valid when the vector grows.
    IQVDataset* row(const std::vector<std::pair<uint16_t, std::string>>& values)
    {
        rows.push_back(std::make_unique<QVDicomDataset>());
        for (const auto& [element, value] : values)
            seriestest::putText(*rows.back(), 0x0020, element, value);
        return rows.back().get();
    }
    // A study item of the UID with one series child per number; "" is a
    // child without item data.
    void studyInTree(const std::string& uid, const std::vector<std::string>& numbers)
    {
        records.push_back(std::make_unique<TItemData>(row({{0x000D, uid}})));
        records.back()->SetStudy(1);
        TElTreeItem* patient = tree.Items().AddChild(nullptr, "Patient");
        TElTreeItem* study = tree.Items().AddChild(patient, "Studie");
        study->Data = records.back().get();
        for (const std::string& number : numbers) {
            TElTreeItem* child = tree.Items().AddChild(study, number);
            // The child is already in the tree at this point; skipping the rest leaves its Data
            // unset, which is the case the walk has to survive.
            if (number.empty())
                continue;
            records.push_back(std::make_unique<TItemData>(row({{0x0011, number}})));
            records.back()->SetSeries(1);
            child->Data = records.back().get();
        }
    }
    // Puts an image with the given study and series number into the slot and a viewer for it into
    // the next free cell of monitor 0. Each call needs its own slot.
    void viewerShowing(int32_t slot, const std::string& uid, const std::string& number, bool visible = true)
    {
        allocate(slot, 1);
        auto server = std::make_unique<QVDicomDataset>();
        seriestest::putText(*server, 0x0020, 0x000D, uid);
        seriestest::putText(*server, 0x0020, 0x0011, number);
        store.GetDataChange(slot, 1)->ServerDataset = std::move(server);
        auto* viewer = new TFORM_MAIN(&frame, NewViewerContext(), 0, 0, 200, 200, 1, 1);
        viewer->SeriesSlot = slot;
        if (visible)
            viewer->show();
        ViewportGrid[0][static_cast<size_t>(viewers++)] = viewer;
    }
    int32_t next(const std::string& uid = Study)
    {
        IQVDataset* source = row({{0x000D, uid}});
        return form->NextFreeSeriesNumber(source);
    }

    decltype(ViewportGrid) savedGrid;
    int32_t savedMonitorCount;
    TElTree tree;
    std::vector<std::unique_ptr<QVDicomDataset>> rows;
    std::vector<std::unique_ptr<TItemData>> records;
    QWidget frame;
    int viewers = 0;
};

// The tree takes 8001 and 8002 and the viewer 8003, so 8004 is next; number 1 lies below the range
// and plays no part.
TEST_F(NextFreeSeriesNumberTest, TreeAndViewersTogether)
{
    studyInTree(Study, {"1", "8001", "8002"});
    viewerShowing(0, Study, "8003");
    EXPECT_EQ(next(), 8004);
}

// 8001 is used in another study only, so it is free here, even though 8002 and 8003 are taken.
TEST_F(NextFreeSeriesNumberTest, TheLowestFreeNumber)
{
    studyInTree(Study, {"8002", "8003"});
    studyInTree("2.25.78", {"8001"});   // another study
    EXPECT_EQ(next(), 8001);
}

TEST_F(NextFreeSeriesNumberTest, NoStudyGivesTheFirstNumberAndWithoutADatabaseTheTreeAndViewersStillCount)
{
    studyInTree(Study, {"8001"});
    EXPECT_EQ(form->NextFreeSeriesNumber(nullptr), 8001);
    // An empty study UID is treated like no source: the answer is 8001 although the tree's study
    // already carries that number.
    EXPECT_EQ(next(""), 8001);
    NoDatabase = true;
    EXPECT_EQ(next(), 8002);
    viewerShowing(0, Study, "8002");
    EXPECT_EQ(next(), 8003);
}

// The child without data sits between the two numbers. A walk that stopped there would miss 8002
// and return it.
TEST_F(NextFreeSeriesNumberTest, AChildWithoutDataDoesNotEndTheWalk)
{
    studyInTree(Study, {"8001", "", "8002"});
    EXPECT_EQ(next(), 8003);
}

// Only the first viewer counts, taking 8001. The two carrying 8002 belong to another study or are
// hidden, so 8002 is still free.
TEST_F(NextFreeSeriesNumberTest, ViewersCountForAStudyOutsideTheTree)
{
    viewerShowing(0, Study, "8001");
    viewerShowing(2, "2.25.78", "8002");    // another study
    viewerShowing(4, Study, "8002", false); // not visible
    EXPECT_EQ(next(), 8002);
}

} // namespace

// The monitor-layout picture of a navigator row and the distance functions of
// the 3D-cursor navigation.

#include "DriverTestSupport.h"
#include "ScreenDistances.h"

#include "SettingsMonitorRecord.h"
#include "TElTree.h"
#include "TItemData.h"

#include <cmath>

using namespace drivertest;

namespace {

// The form's fixture over a store and viewer table of its own.
class DriverWithForm : public drivertest::DriverWithForm
{
protected:
    DriverWithForm() : drivertest::DriverWithForm(viewertest::FixtureContext::Own) {}
};

class LayoutPicture : public DriverWithForm
{
protected:
    LayoutPicture()
    {
        savedCount = MonitorCount;
        for (size_t i = 0; i < MonitorTable.size(); ++i)
            saved[i] = std::move(MonitorTable[i]);
        addMonitor(0, 0, 1920, 1080);
        addMonitor(1920, 0, 1920, 1080);
        item = tree.Items().AddItem(nullptr);
        item->Data = &shownData;
    }
    ~LayoutPicture() override
    {
        for (size_t i = 0; i < MonitorTable.size(); ++i)
            MonitorTable[i] = std::move(saved[i]);
        MonitorCount = savedCount;
    }
    void addMonitor(int32_t left, int32_t top, int32_t width, int32_t height)
    {
        auto record = std::make_unique<MonitorRecord>();
        record->Left = left;
        record->Top = top;
        record->Width = width;
        record->Height = height;
        record->Right = left + width;
        record->Bottom = top + height;
        record->MonitorID = MonitorCount;
        record->Used = true;
        MonitorTable[static_cast<size_t>(MonitorCount++)] = std::move(record);
    }
    // A visible viewer of monitor 0 at (x, y, w, h) of the frame showing the
    // series in `slot`, whose item data is `data`.
    TFORM_MAIN* showSeries(size_t index, int32_t slot, TItemData* data, QRect where)
    {
        loadSeries(slot, 1);
        store.GetSerieBilder(slot)->ItemData = data;
        TFORM_MAIN* viewer = makeViewer(1, slot, where.width(), where.height(), index);
        viewer->setGeometry(where);
        return viewer;
    }

    std::array<std::unique_ptr<MonitorRecord>, MaxMonitors> saved;
    int32_t savedCount = 0;
    TItemData shownData{nullptr};
    TItemData otherData{nullptr};
    TElTree tree;
    TElTreeItem* item = nullptr;   // owned by the tree
};

TEST_F(LayoutPicture, TwoFullHdMonitorsGiveA67x19Picture)
{
    form->RowPictureSize = 68;
    showSeries(0, 2, &shownData, QRect(0, 0, 960, 1080));
    showSeries(1, 4, &otherData, QRect(960, 0, 960, 1080));
    const std::unique_ptr<QImage> picture = form->MonitorLayoutBitmap(item);
    ASSERT_NE(picture, nullptr);
    EXPECT_EQ(picture->size(), QSize(67, 19));
    // q = 68 / 3840: the shown viewer covers x 0..16 of monitor 0 and is
    // light cyan inside, the other viewer mid grey, monitor 1 (no viewer)
    // mid grey.
    EXPECT_EQ(picture->pixelColor(8, 9), QColor(100, 255, 255));
    EXPECT_EQ(picture->pixelColor(25, 9), QColor(100, 100, 100));
    EXPECT_EQ(picture->pixelColor(50, 9), QColor(100, 100, 100));
    EXPECT_EQ(picture->pixelColor(0, 0), QColor(255, 255, 255));   // the monitor outline on top
}

TEST_F(LayoutPicture, NoPictureWhenNoVisibleViewerShowsTheItem)
{
    form->RowPictureSize = 68;
    showSeries(0, 4, &otherData, QRect(0, 0, 960, 1080));
    TFORM_MAIN* hidden = showSeries(1, 2, &shownData, QRect(960, 0, 960, 1080));
    hidden->Hide();
    EXPECT_EQ(form->MonitorLayoutBitmap(item), nullptr);
    EXPECT_EQ(form->MonitorLayoutBitmap(nullptr), nullptr);
    hidden->Show();
    hidden->setGeometry(960, 0, 960, 1080);
    EXPECT_NE(form->MonitorLayoutBitmap(item), nullptr);
}

TEST_F(LayoutPicture, APortraitArrangementTakesTheHeightRatio)
{
    // One 1080 x 1920 monitor: q = 68 / 1920 in single precision, a 38 x 67
    // picture (1920 x q is just below 68, as for the two monitors).
    MonitorTable[1].reset();
    MonitorCount = 1;
    MonitorTable[0]->Width = 1080;
    MonitorTable[0]->Height = 1920;
    MonitorTable[0]->Right = 1080;
    MonitorTable[0]->Bottom = 1920;
    form->RowPictureSize = 68;
    showSeries(0, 2, &shownData, QRect(0, 0, 1080, 1920));
    const std::unique_ptr<QImage> picture = form->MonitorLayoutBitmap(item);
    ASSERT_NE(picture, nullptr);
    EXPECT_EQ(picture->size(), QSize(38, 67));
}

TEST_F(LayoutPicture, NoMonitorsOrNoSizeGiveNoPicture)
{
    form->RowPictureSize = 68;
    showSeries(0, 2, &shownData, QRect(0, 0, 960, 1080));
    MonitorCount = 0;
    EXPECT_EQ(form->MonitorLayoutBitmap(item), nullptr);
    MonitorCount = 2;
    for (auto& record : MonitorTable)
        if (record) {
            record->Right = record->Left;
            record->Width = 0;
        }
    MonitorTable[1]->Left = 0;
    MonitorTable[1]->Right = 0;
    EXPECT_EQ(form->MonitorLayoutBitmap(item), nullptr);
}

// ---- distances ------------------------------------------------------------------

struct LineCase {
    const char* name;
    int32_t x1, y1, px, py, x2, y2;
    double distance;
};

std::ostream& operator<<(std::ostream& out, const LineCase& c) { return out << c.name; }

class PointLine : public DriverWithForm, public ::testing::WithParamInterface<LineCase>
{};

TEST_P(PointLine, Distance)
{
    const LineCase& c = GetParam();
    // PointLineDistance takes its coordinates in a mixed order (first end x
    // before y, the point and the second end y before x); the call mirrors it.
    EXPECT_NEAR(PointLineDistance(c.x1, c.y1, c.py, c.px, c.y2, c.x2), c.distance, 1e-4);
}

INSTANTIATE_TEST_SUITE_P(
    Lines, PointLine,
    ::testing::Values(LineCase{"Horizontal", 0, 0, 5, 3, 10, 0, 3.0}, LineCase{"Vertical", 4, -2, 1, 7, 4, 9, 3.0},
                      LineCase{"Diagonal", 0, 0, 0, 2, 2, 2, std::sqrt(2.0)},
                      LineCase{"PointOnTheLine", 1, 1, 3, 3, 2, 2, 0.0},
                      LineCase{"EqualLinePoints", 2, 3, 5, 7, 2, 3, 5.0},
                      LineCase{"EqualLinePointsAtThePoint", 6, 6, 6, 6, 6, 6, 0.0}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(DriverWithForm, PointDistanceAndAbsDifference)
{
    EXPECT_DOUBLE_EQ(PointDistance(0, 0, 4, 3), 5.0);
    EXPECT_DOUBLE_EQ(PointDistance(-3, 1, 1, 1), 4.0);
    EXPECT_EQ(AbsDifference(7, 3), 4);
    EXPECT_EQ(AbsDifference(3, 7), 4);
    EXPECT_EQ(AbsDifference(-7, -3), 4);
    EXPECT_EQ(AbsDifference(-7, 3), 10);
    EXPECT_EQ(AbsDifference(5, -5), 10);
    EXPECT_EQ(AbsDifference(-2147483647 - 1, 2147483647), 2147483647);
}

} // namespace

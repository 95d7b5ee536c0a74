// The loading overlay follows every monitor layout the regular engine applies.

#include "LayoutTestSupport.h"
#include "MonitorLayoutEngines.h"

#include "TPanel.h"
#include "TTopLoad.h"

using layouttest::LayoutFixture;
using layouttest::Record;

namespace {

// Applies a layout to both of two monitors and checks that the loading overlay took over the codes
// and holds one panel per viewer of the layout. TopLoad points at a local overlay while the
// layouts are applied.
class MonitorLayoutOverlay : public LayoutFixture
{
protected:
    MonitorLayoutOverlay() : LayoutFixture(viewertest::FixtureContext::Own) {}

    void SetUp() override
    {
        SetMonitors({Record(0, 0, 0, 1920, 1080), Record(1, 1920, 0, 1920, 1080)});
        MakeMonitors();
    }
};

TEST_F(MonitorLayoutOverlay, TheOverlaysGridTakesTheLayoutOfItsMonitor)
{
    TTopLoad overlay;
    TTopLoad* saved = TopLoad;
    TopLoad = &overlay;
    form->Layouts->SetMonitorLayout(0, 8);
    form->Layouts->SetMonitorLayout(1, 2);
    // Put back before the checks, as the global must not outlive the local overlay.
    TopLoad = saved;
    EXPECT_EQ(8, overlay.LayoutCode0);
    EXPECT_EQ(9, overlay.Mon1->findChildren<TPanel*>(Qt::FindDirectChildrenOnly).size());
    EXPECT_EQ(2, overlay.LayoutCode1);
    EXPECT_EQ(2, overlay.Mon2->findChildren<TPanel*>(Qt::FindDirectChildrenOnly).size());
}

} // namespace

// Screen positions of controls and the viewer hit test of a screen point,
// which the drag pictures and the magnifier ask.

#include "ViewerWindowGrid.h"

#include "ControllerGlobals.h"
#include "ProgramContext.h"
#include "TFORM_MAIN.h"
#include "TImage.h"

#include <QWidget>

#include <algorithm>

// Walks the viewer table row by row and skips empty cells. Hidden viewers are visited too, so a
// callback that needs shown ones must check that itself.
void ViewerWindowGrid::forEachViewer(const std::function<void(TFORM_MAIN* viewer)>& visit,
                                     bool monitorsInUseOnly) const
{
    const ViewerTable& viewers = m_context.Viewers;
    // The clamp keeps the row count inside the table: a negative MonitorCount visits no row, one
    // larger than the table visits every row.
    const auto monitors =
        monitorsInUseOnly ? static_cast<size_t>(std::clamp<int32_t>(MonitorCount, 0, int32_t(viewers.size())))
                          : viewers.size();
    for (size_t m = 0; m < monitors; ++m) {
        for (TFORM_MAIN* viewer : viewers[m]) {
            if (viewer != nullptr)
                visit(viewer);
        }
    }
}

// Adds the control's own offset and returns whether there is a parent to go on to, so the topmost
// widget is still counted before the walk in AbsoluteLeft ends.
bool ViewerWindowGrid::addParentLeft(QWidget* control, int32_t& sum)
{
    sum += control->x();
    return control->parentWidget() != nullptr;
}

bool ViewerWindowGrid::addParentTop(QWidget* control, int32_t& sum)
{
    sum += control->y();
    return control->parentWidget() != nullptr;
}

// Sums x from the control up to its top window: a panel at 5 in a window at 100 gives 105. A null
// control gives 0.
int32_t ViewerWindowGrid::AbsoluteLeft(QWidget* control)
{
    int32_t sum = 0;
    for (QWidget* c = control; c != nullptr && addParentLeft(c, sum); c = c->parentWidget()) {
    }
    return sum;
}

int32_t ViewerWindowGrid::AbsoluteTop(QWidget* control)
{
    int32_t sum = 0;
    for (QWidget* c = control; c != nullptr && addParentTop(c, sum); c = c->parentWidget()) {
    }
    return sum;
}

bool ViewerWindowGrid::IsPointOverViewer(QObject* window, int32_t x, int32_t y)
{
    auto* viewer = dynamic_cast<TFORM_MAIN*>(window);
    if (viewer == nullptr || !viewer->isVisible() || viewer->PAN_TEMP_1 == nullptr)
        return false;
    const int32_t left = AbsoluteLeft(viewer->PAN_TEMP_1);
    const int32_t top = AbsoluteTop(viewer->PAN_TEMP_1);
    // The edges themselves do not count: with left 100 and width 50, x hits from 101 to 149.
    return left < x && x < left + viewer->width() && top < y && y < top + viewer->height();
}

TFORM_MAIN* ViewerWindowGrid::FindViewerAt(int32_t x, int32_t y)
{
    TFORM_MAIN* found = nullptr;
    forEachViewer(
        [&](TFORM_MAIN* viewer) {
            // The walk cannot be stopped from the callback, so the first hit is kept and later
            // viewers are passed over.
            if (found == nullptr && IsPointOverViewer(viewer, x, y))
                found = viewer;
        },
        true);
    return found;
}

// Screen positions of controls and the viewer hit test of a screen point,
// which the drag pictures and the magnifier ask.

#include "ViewerWindowGrid.h"

#include "ControllerGlobals.h"
#include "TFORM_MAIN.h"
#include "TImage.h"

#include <QWidget>

#include <algorithm>

namespace
{

// The viewers of every monitor in use, monitor by monitor, slots 1 to 16.
std::vector<TFORM_MAIN*> viewersInUse()
{
    std::vector<TFORM_MAIN*> viewers;
    const auto monitors =
        static_cast<size_t>(std::clamp<int32_t>(MonitorCount, 0, int32_t(ViewportGrid.size())));
    for (size_t m = 0; m < monitors; ++m) {
        for (TFORM_MAIN* viewer : ViewportGrid[m]) {
            if (viewer != nullptr)
                viewers.push_back(viewer);
        }
    }
    return viewers;
}

} // namespace

bool ViewerWindowGrid::AddParentLeft(QWidget* control, int32_t& sum)
{
    sum += control->x();
    return control->parentWidget() != nullptr;
}

bool ViewerWindowGrid::AddParentTop(QWidget* control, int32_t& sum)
{
    sum += control->y();
    return control->parentWidget() != nullptr;
}

int32_t ViewerWindowGrid::AbsoluteLeft(QWidget* control)
{
    int32_t sum = 0;
    for (QWidget* c = control; c != nullptr && AddParentLeft(c, sum); c = c->parentWidget()) {
    }
    return sum;
}

int32_t ViewerWindowGrid::AbsoluteTop(QWidget* control)
{
    int32_t sum = 0;
    for (QWidget* c = control; c != nullptr && AddParentTop(c, sum); c = c->parentWidget()) {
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
    return left < x && x < left + viewer->width() && top < y && y < top + viewer->height();
}

TFORM_MAIN* ViewerWindowGrid::FindViewerAt(int32_t x, int32_t y)
{
    for (TFORM_MAIN* viewer : viewersInUse()) {
        if (IsPointOverViewer(viewer, x, y))
            return viewer;
    }
    return nullptr;
}

// Drawing and editing annotations with the mouse: the press that starts or
// continues an annotation, the drag of its moving point, the drag of an
// annotation the select tool grabbed, the release that acts as a second
// click, the angle's advance to its second leg, closing the annotation, and
// the search for the annotation under the pointer.

#include "TFORM_MAIN.h"

#include "QVAnnotationPointList.h"
#include "DeviceContext.h"
#include "ImageStoreRecords.h"
#include "LogNames.h"
#include "MeasurementResults.h"
#include "MouseToolState.h"
#include "OutputDebugString.h"
#include "QVLog.h"
#include "SettingsGlobals.h"
#include "TDataMan.h"
#include "TFORM_MAIN_Repaint.h"
#include "TImage.h"
#include "TTimer.h"
#include "ViewerControllerCalls.h"
#include "ViewerStoreAccess.h"

#include <QImage>

#include <cmath>
#include <cstdlib>
#include <memory>

namespace {

// The annotation list of the image's current frame, or null.
TAnnotationList* currentFrameAnnotations(TDataMan* store, int32_t series, int32_t image,
                                         bool presentationState = false)
{
    tagFrameDataEx* data = CurrentFrameData(store, series, image);
    if (data == nullptr)
        return nullptr;
    return presentationState ? &data->PRGraphics : &data->Annotations;
}

// The vertices an outline needs besides the one that closes it on its start.
constexpr int32_t OutlineVerticesToClose = 3;

bool isMprCutLineType(int32_t type)
{
    return type >= AnnotationMprFirst && type <= AnnotationMprLast;
}

// The index of a point of the annotation, -1 when it is none of its points.
int32_t pointIndex(const BQVAnnotation* annotation, const QVAnnotationPoint* point)
{
    const auto* list = dynamic_cast<const QVAnnotationPointList*>(annotation);
    if (list == nullptr || point == nullptr)
        return -1;
    for (int32_t i = 0; i < list->GetPointCount(); ++i) {
        if (list->GetPoint(i) == point)
            return i;
    }
    const auto* control = dynamic_cast<const QVMPRAnno*>(annotation);
    if (control != nullptr && control->GetCenter() == point)
        return MprCentreGrabHandle;
    return -1;
}

// The point a handle names: one of the list's, or an MPR control's centre.
QVAnnotationPoint* grabbedPoint(QVAnnotationPointList& annotation, int32_t handle)
{
    if (handle == MprCentreGrabHandle) {
        auto* control = dynamic_cast<QVMPRAnno*>(&annotation);
        return control != nullptr ? control->GetCenter() : nullptr;
    }
    return annotation.GetPoint(handle);
}

void addPoint(QVAnnotationPointList& annotation, int32_t x, int32_t y)
{
    annotation.AddPoint(std::make_unique<QVAnnotationPoint>(x, y));
}

// Ctrl while drawing: the moving point against the fixed one. Shapes become
// squares (the smaller side wins); lines snap to horizontal, 45 degrees or
// vertical by the ratio of their sides.
void constrainPoint(int32_t type, bool squareShape, const QVAnnotationPoint& first, QVAnnotationPoint& moving)
{
    const int32_t dx = std::abs(moving.x - first.x);
    const int32_t dy = std::abs(moving.y - first.y);
    auto diagonal = [&] {
        if (dx > dy)
            moving.x = first.x + (moving.x >= first.x ? dy : -dy);
        else
            moving.y = first.y + (moving.y >= first.y ? dx : -dx);
    };
    if (squareShape) {
        diagonal();
        return;
    }
    if (type != AnnotationLine && type != AnnotationDistance && type != AnnotationArrow)
        return;
    const double ratio = dx == 0 ? 5000000.0 : static_cast<double>(dy) / dx;
    if (ratio > 2.4)
        moving.x = first.x;
    else if (ratio >= 0.4)
        diagonal();
    else
        moving.y = first.y;
}

} // namespace

TAnnotationList* TFORM_MAIN::FrameAnnotationList(int32_t series, int32_t image)
{
    return currentFrameAnnotations(Store(), series, image);
}

// ---- the press --------------------------------------------------------------------

bool TFORM_MAIN::PressAnnotationTool(TImage* tile, TShiftState shift, int32_t x, int32_t y)
{
    const int32_t series = SeriesSlot;
    const int32_t image = TileImageIndex(tile);
    // A press on an image without its object is ignored (the press record
    // and the delayed start stay).
    if (Store() == nullptr || !Store()->IsImageLoaded(series, image) ||
        !HoldsObject(Store()->PeekHDO(series, image)))
        return true;
    FitImageToTile(series, image, tile->height(), tile->width());
    if (LastDrawPoint.X == -1 && LastDrawPoint.Y == -1)
        StartNewAnnotation(tile, image, x, y);
    else
        ContinueAnnotation(tile, shift, image, x, y);
    return true;
}

void TFORM_MAIN::MakeDrawingBackground(TImage* tile, int32_t image)
{
    if (DrawingBackground != nullptr)
        return;
    auto background = std::make_unique<TImage>();
    QImage picture(tile->width(), tile->height(), QImage::Format_RGB32);
    picture.fill(Qt::black);
    background->SetPicture(std::move(picture));
    const SerieBilder* record = Store()->HasSerieBilder(SeriesSlot);
    DragImagePainting = record != nullptr && record->ShowAnnotationLegend;
    try {
        DeviceContext canvas(&background->Picture());
        ShowLeadREP(&canvas, image, std::max(TileOfImage(image) - 1, 0));
    } catch (...) {
        OutputDebugStringA("ShowLeadREP Exception");
    }
    DragImagePainting = false;
    DrawingBackground = background.release();
}

void TFORM_MAIN::StartNewAnnotation(TImage* tile, int32_t image, int32_t x, int32_t y)
{
    const int32_t series = SeriesSlot;
    LastDrawPoint = DrawPoint{x, y};
    ClearRightPressPoint();
    SaveCurrentTool();
    SetMouseStatus(MouseTool::HiddenCursor, nullptr);
    m_annotationGrab = AnnotationGrab::None;

    BQVAnnotation* found = nullptr;
    if (DrawingOf(CurrentMouseTool) == ToolDrawing::Grab) {
        GrabHandle = -1;
        found = FindAnnotationAt(series, image, GrabHandle, x, y);
        CurrentAnnotation = found;
        OpenAnnotationOwner = OpenAnnotationPlace{found, this, image};
        if (found != nullptr && ToolRestorePending && SavedMouseTool == MouseTool::DeleteAnnotation) {
            // The delete tool hovered to the select tool: the press removes it.
            RemoveEditedAnnotation(image);
            return;
        }
    }

    MakeDrawingBackground(tile, image);

    // The annotation's type is the tool's number.
    std::unique_ptr<QVAnnotationPointList> created;
    const MouseTool tool = CurrentMouseTool;
    const int32_t type = ToolNumber(tool);
    switch (DrawingOf(tool)) {
    case ToolDrawing::Shape:
        created = std::make_unique<QVAnnotationPointList>(type);
        addPoint(*created, x, y);
        addPoint(*created, x + 2, y + 2);
        break;
    case ToolDrawing::Text:
        created = std::make_unique<QVAnnotationText>(type);
        addPoint(*created, x, y);
        break;
    case ToolDrawing::Measurement:
        created = std::make_unique<QVAnnotationFloat>(type);
        addPoint(*created, x, y);
        addPoint(*created, x + 2, y + 2);
        break;
    case ToolDrawing::Angle:
        created = std::make_unique<QVAnnotationFloat>(type);
        addPoint(*created, x, y);
        addPoint(*created, x, y);
        break;
    case ToolDrawing::Outline:
        created = std::make_unique<QVAnnotationFloat>(type);
        addPoint(*created, x, y);
        break;
    case ToolDrawing::Grab:
        if (found != nullptr) {
            QVAnnotationPoint* grabbed = nullptr;
            if (auto* list = dynamic_cast<QVAnnotationPointList*>(found))
                grabbed = grabbedPoint(*list, GrabHandle);
            found->MoveBy(this, series, image, 0, 0, x, y, grabbed);
            m_annotationGrab = AnnotationGrab::Held;
            found->StoreImagePositions(this, series, image);
            found->Paint(this, tile, DrawingBackground);
        }
        return;
    case ToolDrawing::CutLine:
    case ToolDrawing::Nothing:
        // The cut-line tools only prepare the drag image.
        return;
    }
    TAnnotationList* list = currentFrameAnnotations(Store(), series, image);
    if (list == nullptr)
        return;
    BQVAnnotation* annotation = created.get();
    list->push_back(std::move(created));
    CurrentAnnotation = annotation;
    OpenAnnotationOwner = OpenAnnotationPlace{annotation, this, image};
    annotation->Paint(this, tile, DrawingBackground);
}

void TFORM_MAIN::ContinueAnnotation(TImage* tile, TShiftState, int32_t image, int32_t x, int32_t y)
{
    const int32_t series = SeriesSlot;
    BQVAnnotation* annotation = CurrentAnnotation;
    if (annotation == nullptr) {
        storeAndCloseAnnotation();
        return;
    }
    auto* values = dynamic_cast<QVAnnotationFloat*>(annotation);
    switch (annotation->GetType()) {
    case AnnotationText:
        if (auto* text = dynamic_cast<QVAnnotationText*>(annotation)) {
            addPoint(*text, x, y);
            text->StoreImagePositions(this, series, image);
            text->Paint(this, tile, DrawingBackground);
        }
        break;
    case AnnotationDistance:
        if (values != nullptr)
            values->SetValue0(LastMeasurement[MeasuredDistance]);
        break;
    case AnnotationDensity:
        if (values != nullptr)
            StoreDensityResult(*values);
        break;
    case AnnotationAngle:
        ClearRightPressPoint();
        SaveCurrentTool();
        SetMouseStatus(MouseTool::HiddenCursor, nullptr);
        if (values != nullptr && values->GetPointCount() == 2 && values->GetPoint(0)->x == values->GetPoint(1)->x &&
            values->GetPoint(0)->y == values->GetPoint(1)->y) {
            // A first leg of no length (the press before was a click) is no
            // leg: the angle begins anew at this press.
            for (int32_t i = 0; i < values->GetPointCount(); ++i) {
                values->GetPoint(i)->x = x;
                values->GetPoint(i)->y = y;
            }
            values->SetDrawStep(0);
            values->Paint(this, tile, DrawingBackground);
            return;
        }
        // The press begins the second leg, also where the first leg's
        // release left the pointer: a leg begun on the vertex gets no move
        // without a button in between, which would have ended the first leg.
        if (values != nullptr && values->GetPointCount() < 4) {
            values->SetDrawStep(1);
            addPoint(*values, x, y);
            addPoint(*values, x, y);
            values->Paint(this, tile, DrawingBackground);
            return;
        }
        break;
    case AnnotationArea:
        if (values != nullptr && !ContinueArea(*values, tile, image, x, y))
            return;
        break;
    default:
        if (CurrentMouseTool == MouseTool::SelectAnnotation && annotation->GetType() == AnnotationMprCutLine)
            SyncReconstructionTo(tile);
        break;
    }
    storeAndCloseAnnotation();
}

bool TFORM_MAIN::ContinueArea(QVAnnotationFloat& area, TImage* tile, int32_t image, int32_t x, int32_t y)
{
    const QVAnnotationPoint* first = area.GetPoint(0);
    // An outline closes on its start only once it has three vertices
    // besides the point that closes it: the release of the very first click
    // lies on the start too, and closing there would measure a point.
    const bool closable = area.GetPointCount() > OutlineVerticesToClose;
    bool close = false;
    if (area.GetDrawStep() % 2 != 0) {
        const QVAnnotationPoint* last = area.GetPoint(area.GetPointCount() - 1);
        // The polygon closes when its newest vertex lies within the closing
        // distance of the start point; a vertex that merely shares a row or
        // a column with it is a vertex like any other.
        const bool nearFirst = closable && first != nullptr && last != nullptr &&
                               std::abs(double(last->x) - first->x) < 5.0 &&
                               std::abs(double(last->y) - first->y) < 5.0;
        if (!nearFirst) {
            addPoint(area, x, y);
            area.Paint(this, tile, DrawingBackground);
        } else {
            area.SetDrawStep(area.GetDrawStep() - 1);
            close = true;
        }
    } else if (closable && first != nullptr && std::abs(double(x) - first->x) < 5.0 &&
               std::abs(double(y) - first->y) < 5.0) {
        if (QVAnnotationPoint* last = area.GetPoint(area.GetPointCount() - 1)) {
            last->x = first->x;
            last->y = first->y;
        }
        close = true;
    }
    if (close) {
        area.StoreImagePositions(this, SeriesSlot, image);
        // The area of the polygon as it closes, not of the rubber band
        // before the last vertex moved onto the start.
        area.Paint(this, tile, DrawingBackground);
        area.SetValue0(LastMeasurement[MeasuredArea]);
        return true;
    }
    area.SetDrawStep(area.GetDrawStep() + 1);
    return false;
}

void TFORM_MAIN::RemoveEditedAnnotation(int32_t image)
{
    if (TAnnotationList* list = currentFrameAnnotations(Store(), SeriesSlot, image)) {
        BQVAnnotation* edited = CurrentAnnotation;
        // Read before the erase frees it.
        const int32_t type = edited != nullptr ? edited->GetType() : 0;
        const auto removed =
            std::erase_if(*list, [edited](const std::unique_ptr<BQVAnnotation>& a) { return a.get() == edited; });
        if (removed > 0 && edited != nullptr)
            QV_LOG(QV_LOG_INFO, "Annotation deleted: "
                                    << AnnotationLogName(type) << " on image " << image << " of "
                                    << SeriesLogName(Store()->HasSerieBilder(SeriesSlot), SeriesSlot));
    }
    FreeDrawingBackground();
    FreePaintDC();
    Smooth = true;
    if (const int32_t shown = TileOfImage(image); shown > 0)
        RepaintTile(shown, image);
    SetMouseStatus(CurrentMouseTool, nullptr);
    ResetAnnotationState();
}

// ---- the release ---------------------------------------------------------------------

bool TFORM_MAIN::ReleaseDragImage()
{
    if (DrawingBackground == nullptr || CurrentAnnotation != nullptr)
        return false;
    try {
        FreeDrawingBackground();
    } catch (...) {
        DrawingBackground = nullptr;
    }
    return true;
}

void TFORM_MAIN::ReleaseAngleLeg(TImage* tile)
{
    auto* angle = dynamic_cast<QVAnnotationFloat*>(CurrentAnnotation);
    if (angle == nullptr || angle->GetType() != AnnotationAngle || angle->GetPointCount() < 4)
        return;
    const QVAnnotationPoint* vertex = angle->GetPoint(1);
    QVAnnotationPoint* start = angle->GetPoint(2);
    const QVAnnotationPoint* end = angle->GetPoint(3);
    if (vertex == nullptr || start == nullptr || end == nullptr || start->x != end->x || start->y != end->y)
        return;
    // A click, not a drag: a second leg without length has no direction to
    // measure. The click names where the second leg ends, and it runs from
    // the first leg's end, the vertex.
    start->x = vertex->x;
    start->y = vertex->y;
    angle->Paint(this, tile, DrawingBackground);
}

bool TFORM_MAIN::ReleaseAsSecondClick(TImage* tile, TShiftState shift, int32_t x, int32_t y)
{
    TShiftState buttons = shift;
    buttons << ssLeft;
    PAN_TEMP_1_MouseDown(tile, Qt::LeftButton, buttons, x, y);
    // The button is up: the press's delayed start must not begin a hold
    // tool after the annotation closed.
    ToolExecutionTimer->SetEnabled(false);
    return true;
}

// ---- closing -------------------------------------------------------------------------

void TFORM_MAIN::SyncReconstructionTo(TImage* tile)
{
    if (SyncToMprPointCall)
        SyncToMprPointCall(tile);
    else if (ViewerUpCalls.SyncToMprPoint)
        ViewerUpCalls.SyncToMprPoint(this, tile);
}

void TFORM_MAIN::storeAndCloseAnnotation()
{
    // A press on another viewport closes an annotation left open here: the
    // window it was drawn in closes it, so that it is logged on its own
    // series and image and its tile loses the look of one being drawn.
    const bool placeKnown = CurrentAnnotation != nullptr && OpenAnnotationOwner.Annotation == CurrentAnnotation &&
                            OpenAnnotationOwner.Viewer != nullptr;
    if (placeKnown && OpenAnnotationOwner.Viewer != this) {
        OpenAnnotationOwner.Viewer->storeAndCloseAnnotation();
        return;
    }
    const int32_t drawnOn = placeKnown ? OpenAnnotationOwner.Image : -1;
    OpenAnnotationOwner = OpenAnnotationPlace{};
    OutputDebugStringA("storeAndCloseAnnotation");
    LastDrawPoint = DrawPoint{};
    LastMeasurement.fill(0.0f);
    BQVAnnotation* closed = CurrentAnnotation;
    const int32_t type = closed != nullptr ? closed->GetType() : 0;
    // A grabbed annotation that was only clicked is neither made nor moved.
    const char* what = m_annotationGrab == AnnotationGrab::None    ? "made"
                       : m_annotationGrab == AnnotationGrab::Moved ? "moved"
                                                                   : nullptr;
    if (closed != nullptr && m_annotationGrab == AnnotationGrab::None && DrawnWithoutSize(*closed)) {
        // A click with a drawing tool, or an angle with a leg of no length:
        // nothing to keep, nothing to read.
        const int32_t image = drawnOn > 0 ? drawnOn : GetActiveImageIndex();
        if (TAnnotationList* list = currentFrameAnnotations(Store(), SeriesSlot, image))
            std::erase_if(*list, [closed](const std::unique_ptr<BQVAnnotation>& a) { return a.get() == closed; });
        QV_LOG(QV_LOG_DEBUG, "Annotation without size dropped: " << AnnotationLogName(type) << " on image " << image);
        closed = nullptr;
    }
    m_annotationGrab = AnnotationGrab::None;
    if (closed != nullptr && what != nullptr) {
        // A measurement names what its legend line reads: the value the user
        // is shown, as the log keeps it.
        const int32_t image = drawnOn > 0 ? drawnOn : GetActiveImageIndex();
        const TQVString reading = MeasurementReading(closed, SeriesSlot, image);
        QV_LOG(QV_LOG_INFO, "Annotation " << what << ": " << AnnotationLogName(type) << " on image " << image
                                          << " of " << SeriesLogName(Store()->HasSerieBilder(SeriesSlot), SeriesSlot)
                                          << (reading.empty() ? "" : ", reading ") << reading);
    }
    if (closed != nullptr && isMprCutLineType(type))
        SyncReconstructionTo(PAN_TEMP_1);
    CurrentAnnotation = nullptr;
    GrabHandle = -1;
    ScoutRedrawFlag = true;
    RepaintTiles(0, true);
    RestoreSavedTool();
    if (Setting3DNaviRemoveOnMouseUp)
        ClearImageMarks();
    else
        Cursor3DMarksRemovalPending = true;
    FreeDrawingBackground();
    if (closed != nullptr && type == AnnotationExportRegion)
        ExportRegion(closed);
}

// ---- moves ---------------------------------------------------------------------------

bool TFORM_MAIN::MoveAnnotationGesture(TImage* tile, TShiftState shift, int32_t x, int32_t y)
{
    const bool left = shift.Contains(ssLeft);
    switch (DrawingOf(CurrentMouseTool)) {
    case ToolDrawing::Nothing:
        break;
    case ToolDrawing::Grab:
        if (left)
            return DragSelectedAnnotation(tile, shift, x, y);
        break;
    default:
        if (left) {
            // A point list consumes the move; anything else goes on to the
            // drag tools.
            return DragNewAnnotationPoint(tile, shift, x, y);
        }
        break;
    }
    if (CurrentAnnotation != nullptr) {
        RestoreSavedTool();
        return AdvanceAnnotationDrawing(tile, shift, x, y);
    }
    if (!shift.Contains(ssLeft) && !shift.Contains(ssRight) && !shift.Contains(ssMiddle) && !CineRunning)
        HoverSelectTool(tile, shift.Contains(ssCtrl), x, y);
    return false;
}

BQVAnnotation* TFORM_MAIN::AnnotationUnderPointer(TImage* tile, int32_t x, int32_t y)
{
    int32_t handle = -1;
    try {
        return FindAnnotationAt(SeriesSlot, TileImageIndex(tile), handle, x, y);
    } catch (...) {
        // An image whose annotations cannot be read has none under the pointer.
        return nullptr;
    }
}

void TFORM_MAIN::HoverSelectTool(TImage* tile, bool control, int32_t x, int32_t y)
{
    if (AnnotationUnderPointer(tile, x, y) == nullptr || control) {
        RestoreSavedTool();
    } else if (AutoChangeSelectTool) {
        ClearRightPressPoint();
        SaveCurrentTool();
        SetMouseStatus(MouseTool::SelectAnnotation, nullptr);
    }
}

bool TFORM_MAIN::DragNewAnnotationPoint(TImage* tile, TShiftState shift, int32_t x, int32_t y)
{
    auto* annotation = dynamic_cast<QVAnnotationPointList*>(CurrentAnnotation);
    if (annotation == nullptr)
        return false;
    const int32_t type = annotation->GetType();
    auto paint = [&] { annotation->Paint(this, tile, DrawingBackground); };
    const bool twoPoint = type == AnnotationLine || type == AnnotationEllipse || type == AnnotationRectangle ||
                          type == AnnotationDistance || type == AnnotationArrow || type == AnnotationDensity;
    if (twoPoint || CurrentMouseTool == MouseTool::ExportRegion) {
        if (annotation->GetPointCount() < 2)
            addPoint(*annotation, x, y);
        QVAnnotationPoint* moving = annotation->GetPoint(1);
        moving->x = x;
        moving->y = y;
        if (shift.Contains(ssCtrl)) {
            const bool square = type == AnnotationEllipse || type == AnnotationRectangle ||
                                type == AnnotationDensity || CurrentMouseTool == MouseTool::ExportRegion;
            constrainPoint(type, square, *annotation->GetPoint(0), *moving);
        }
        paint();
    } else if (type == AnnotationMprCutLine) {
        return true;
    } else if (type == AnnotationArea) {
        if (annotation->GetPointCount() < 2)
            addPoint(*annotation, x, y);
        QVAnnotationPoint* last = annotation->GetPoint(annotation->GetPointCount() - 1);
        last->x = x;
        last->y = y;
        paint();
    } else if (type == AnnotationAngle) {
        if (QVAnnotationPoint* moving = annotation->GetPoint(annotation->GetDrawStep() == 0 ? 1 : 3)) {
            moving->x = x;
            moving->y = y;
            paint();
        }
    }
    return true;
}

bool TFORM_MAIN::DragSelectedAnnotation(TImage* tile, TShiftState, int32_t x, int32_t y)
{
    auto* annotation = dynamic_cast<QVAnnotationPointList*>(CurrentAnnotation);
    if (annotation == nullptr)
        return false;
    const DrawPoint old = LastDrawPoint;
    LastDrawPoint = DrawPoint{x, y};
    if (old.X == x && old.Y == y)
        return true;
    const int32_t image = TileImageIndex(tile);
    annotation->MoveBy(this, SeriesSlot, image, x - old.X, y - old.Y, x, y, grabbedPoint(*annotation, GrabHandle));
    m_annotationGrab = AnnotationGrab::Moved;
    annotation->StoreImagePositions(this, SeriesSlot, image);
    annotation->Paint(this, tile, DrawingBackground);
    auto* values = dynamic_cast<QVAnnotationFloat*>(annotation);
    switch (annotation->GetType()) {
    case AnnotationDistance:
        if (values != nullptr)
            values->SetValue0(LastMeasurement[MeasuredDistance]);
        break;
    case AnnotationAngle:
        if (values != nullptr)
            values->SetValue0(LastMeasurement[MeasuredAngle]);
        break;
    case AnnotationArea:
        if (values != nullptr)
            values->SetValue0(LastMeasurement[MeasuredArea]);
        break;
    case AnnotationDensity:
        if (values != nullptr)
            StoreDensityResult(*values);
        break;
    case AnnotationMprCutLine:
        SyncReconstructionTo(tile);
        break;
    default:
        break;
    }
    return true;
}

bool TFORM_MAIN::AdvanceAnnotationDrawing(TImage*, TShiftState, int32_t, int32_t)
{
    auto* angle = dynamic_cast<QVAnnotationFloat*>(CurrentAnnotation);
    if (angle == nullptr)
        return false;
    if (angle->GetType() == AnnotationAngle) {
        if (angle->GetPointCount() >= 3) {
            if (angle->GetPointCount() >= 4)
                storeAndCloseAnnotation();
        } else if (angle->GetDrawStep() == 0) {
            angle->SetDrawStep(1);
        }
    }
    return true;
}

// ---- what lies under the pointer -------------------------------------------------------

std::unique_ptr<TImage> TFORM_MAIN::MakeScratchBitmap()
{
    auto scratch = std::make_unique<TImage>();
    QImage picture(std::max(PAN_TEMP_1->width(), 1), std::max(PAN_TEMP_1->height(), 1), QImage::Format_RGB32);
    picture.fill(Qt::black);
    scratch->SetPicture(std::move(picture));
    return scratch;
}

BQVAnnotation* TFORM_MAIN::FindAnnotationAt(int32_t series, int32_t image, int32_t& grabHandle, int32_t x, int32_t y)
{
    grabHandle = -1;
    if (CurrentAnnotation != nullptr || LoadedDataChange(Store(), series, image) == nullptr)
        return nullptr;
    // The candidates in the order they are tried: the frame's user
    // annotations, its presentation-state texts, the series' cut lines.
    std::vector<BQVAnnotation*> candidates;
    if (TAnnotationList* list = currentFrameAnnotations(Store(), series, image)) {
        for (const std::unique_ptr<BQVAnnotation>& a : *list)
            candidates.push_back(a.get());
    }
    if (TAnnotationList* list = currentFrameAnnotations(Store(), series, image, true)) {
        for (const std::unique_ptr<BQVAnnotation>& a : *list)
            if (a != nullptr && a->GetType() == AnnotationText)
                candidates.push_back(a.get());
    }
    if (MprControlOn) {
        if (SerieBilder* record = Store()->HasSerieBilder(series))
            for (const std::unique_ptr<BQVAnnotation>& a : record->SeriesAnnotations)
                candidates.push_back(a.get());
    }
    // A hover over an image without annotations draws nothing.
    if (candidates.empty())
        return nullptr;
    const std::unique_ptr<TImage> scratch = MakeScratchBitmap();
    // A point off the scratch bitmap hits nothing: no pixel is read there.
    if (x < 0 || y < 0 || x >= scratch->Picture().width() || y >= scratch->Picture().height())
        return nullptr;
    for (BQVAnnotation* candidate : candidates) {
        QVAnnotationPoint* grabbed = nullptr;
        if (candidate != nullptr && candidate->HitTest(this, scratch.get(), series, image, x, y, grabbed)) {
            grabHandle = pointIndex(candidate, grabbed);
            return candidate;
        }
    }
    return nullptr;
}

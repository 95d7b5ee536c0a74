// The current mouse tool and its cursors, the temporary tool of a binding and
// the delayed start of the hold tools.

#include "TFORM_MAIN.h"

#include "GlyphResources.h"
#include "MouseToolState.h"
#include "OutputDebugString.h"
#include "QVLog.h"
#include "ScreenCursors.h"
#include "TFORM_MAIN_Repaint.h"
#include "TImage.h"
#include "TTimer.h"
#include "ViewerControllerCalls.h"
#include "ViewerWindowGrid.h"
#include "WinCursorPos.h"

#include <QPixmap>
#include <memory>

#include <string>

bool TFORM_MAIN::ToolCursorNumber(MouseTool tool, int32_t& cursorNumber)
{
    using enum MouseTool;
    switch (tool) {
    case HiddenCursor: cursorNumber = crNone; return true;
    case Pointer: cursorNumber = 22; return true;
    case ZoomIn: cursorNumber = 20; return true;
    case ZoomOut: cursorNumber = 21; return true;
    case Pan: cursorNumber = 23; return true;
    case Line:
    case MprFirst:
    case MprSecond:
    case MprCutLine:
    case MprLast: cursorNumber = 24; return true;
    case Ellipse:
    case Area: cursorNumber = 25; return true;
    case Rectangle: cursorNumber = 26; return true;
    case Distance: cursorNumber = 30; return true;
    case Text: cursorNumber = 29; return true;
    case Arrow: cursorNumber = 27; return true;
    case Angle: cursorNumber = 28; return true;
    case Density: cursorNumber = 31; return true;
    case ZoomDrag: cursorNumber = 35; return true;
    case Magnifier: cursorNumber = 36; return true;
    case EdgeEnhancement: cursorNumber = crCross; return true;
    case Cursor3D: cursorNumber = 34; return true;
    case ExportRegion: cursorNumber = 39; return true;
    case DeleteAnnotation: cursorNumber = 38; return true;
    case Scroll: cursorNumber = 32; return true;
    case Window: cursorNumber = 33; return true;
    case DragDrop: cursorNumber = 37; return true;
    case SelectAnnotation: cursorNumber = crHandPoint; return true;
    default: return false;   // the control's arrow only, the marks, numbers without a row
    }
}

void TFORM_MAIN::RegisterToolCursors()
{
    static bool registered = false;
    if (registered)
        return;
    registered = true;
    for (int32_t number = 20; number <= 39; ++number) {
        int32_t hotX = 0;
        int32_t hotY = 0;
        const QImage picture = LoadCursorPicture(number, hotX, hotY);
        if (picture.isNull()) {
            QV_LOG(QV_LOG_ERROR, "cursor " << number << " missing from the program's pictures");
            continue;
        }
        SetScreenCursor(number, QCursor(QPixmap::fromImage(picture), hotX, hotY));
    }
}

bool TFORM_MAIN::SetMouseStatus(MouseTool tool, QWidget* control)
{
    OutputDebugStringA(("SetMouseStatus" + std::to_string(ToolNumber(tool))).c_str());
    ToolExecutionTimer->SetEnabled(false);
    bool changed = tool != CurrentMouseTool;
    if (tool == MouseTool::HiddenCursor && PAN_TEMP_1->cursor().shape() == Qt::BlankCursor)
        changed = false;
    if (tool != MouseTool::HiddenCursor)
        CurrentMouseTool = tool;

    int32_t cursorNumber = crDefault;
    const bool tileCursor = ToolCursorNumber(tool, cursorNumber);
    if (control != nullptr) {
        if (tool == MouseTool::DefaultCursor)
            control->setCursor(ScreenCursor(crDefault));
        else if (tileCursor)
            control->setCursor(ScreenCursor(cursorNumber));
    }
    SetScreenWideCursor(tool == MouseTool::HiddenCursor ? crNone : crDefault);
    if (tileCursor) {
        const QCursor cursor = ScreenCursor(cursorNumber);
        for (int32_t n = 1;; ++n) {
            TImage* tile = FindTile(n);
            if (tile == nullptr)
                break;
            tile->setCursor(cursor);
        }
    }
    // Qt shows a changed cursor at once; the pointer need not be moved.
    return changed;
}

void TFORM_MAIN::SaveCurrentTool()
{
    if (ToolRestorePending)
        return;
    SavedMouseTool = CurrentMouseTool;
    ToolRestorePending = true;
}

void TFORM_MAIN::RestoreSavedTool()
{
    const std::shared_ptr<ViewerWindowGrid> grid = Context.Grid.lock();
    if (ToolRestorePending) {
        if (grid != nullptr)
            grid->SetToolOnAllViewports(SavedMouseTool);
        else
            SetMouseStatus(SavedMouseTool, nullptr);
        SavedMouseTool = MouseTool::Pointer;
        ToolRestorePending = false;
    }
    ToolHoldPhase = false;
}

void TFORM_MAIN::ClearRightPressPoint()
{
    RightPressPoint = RightPressPosition{};
}

void TFORM_MAIN::ToolExecutionTimerTimer()
{
    ToolExecutionTimer->SetEnabled(false);
    // Once a drawing tool has put down a point, holding the button still
    // must not switch to the drag tool: the user is still drawing.
    if (LastDrawPoint.X != -1 || LastDrawPoint.Y != -1)
        return;
    // A held button means one held still. The timer can come before moves
    // the pointer already made (they wait to be read while the program is
    // busy): a pointer away from the press is a drag those moves start, not
    // a hold.
    if (PointerLeftPress())
        return;
    ToolHoldPhase = true;

    const MousePressRecord press = LastMousePress;
    auto releaseCapture = [&press] {
        if (press.Tile != nullptr)
            press.Tile->releaseMouse();
    };
    for (MouseTool tool : {MouseTool::Window, MouseTool::Cursor3D, MouseTool::Scroll, MouseTool::DragDrop,
                           MouseTool::Magnifier, MouseTool::ZoomDrag, MouseTool::Pan, MouseTool::EdgeEnhancement,
                           MouseTool::MarkImage, MouseTool::MarkRange}) {
        if (!ToolMatchesShift(tool, press.Tile, press.X, press.Y, press.Shift))
            continue;
        releaseCapture();
        ClearRightPressPoint();
        SaveCurrentTool();
        // Whether a press became a hold or a drag decides what the user
        // sees next; the line tells which it was.
        QV_LOG(QV_LOG_DEBUG,
               "Button held still: tool " << tool << " started at " << press.X << "," << press.Y);
        switch (tool) {
        case MouseTool::Window:
            SetMouseStatus(MouseTool::Window, nullptr);
            DragStartX = -1;
            DragStartY = -1;
            WindowDrag = true;
            break;
        case MouseTool::DragDrop:
        case MouseTool::Magnifier:
            SetMouseStatus(MouseTool::HiddenCursor, nullptr);
            DragStartX = press.X;
            DragStartY = press.Y;
            (tool == MouseTool::DragDrop ? ViewportDrag : MagnifierDrag) = true;
            break;
        default:
            SetMouseStatus(tool, nullptr);
            DragStartX = press.X;
            DragStartY = press.Y;
            switch (tool) {
            case MouseTool::Cursor3D: Cursor3DDrag = true; break;
            case MouseTool::Scroll: ScrollDrag = true; break;
            case MouseTool::ZoomDrag: ZoomDrag = true; break;
            case MouseTool::Pan: PanDrag = true; break;
            case MouseTool::EdgeEnhancement: EdgeDrag = true; break;
            default: break;   // the marks carry no drag flag
            }
            break;
        }
    }
    // The started tool acts at once.
    PAN_TEMP_1_MouseMove(press.Tile != nullptr ? press.Tile : PAN_TEMP_1, press.Shift, press.X, press.Y);
    releaseCapture();
}

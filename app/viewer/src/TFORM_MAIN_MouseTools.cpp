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

bool TFORM_MAIN::ToolCursorNumber(int32_t tool, int32_t& cursorNumber)
{
    switch (tool) {
    case -1: cursorNumber = crNone; return true;
    case 0: cursorNumber = 22; return true;
    case 1: cursorNumber = 20; return true;
    case 2: cursorNumber = 21; return true;
    case 3: cursorNumber = 23; return true;
    case 4:
    case 16:
    case 17:
    case 18:
    case 19: cursorNumber = 24; return true;
    case 5:
    case 20: cursorNumber = 25; return true;
    case 6: cursorNumber = 26; return true;
    case 7: cursorNumber = 30; return true;
    case 8: cursorNumber = 29; return true;
    case 9: cursorNumber = 27; return true;
    case 10: cursorNumber = 28; return true;
    case 11: cursorNumber = 31; return true;
    case 12: cursorNumber = 35; return true;
    case 13: cursorNumber = 36; return true;
    case 14: cursorNumber = crCross; return true;
    case 15: cursorNumber = 34; return true;
    case 21: cursorNumber = 39; return true;
    case 22: cursorNumber = 38; return true;
    case 23: cursorNumber = 32; return true;
    case 24: cursorNumber = 33; return true;
    case 25: cursorNumber = 37; return true;
    case 50: cursorNumber = crHandPoint; return true;
    default: return false;   // -2 (the control's arrow only), 26, 27, unknown numbers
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

bool TFORM_MAIN::SetMouseStatus(int32_t tool, QWidget* control)
{
    OutputDebugStringA(("SetMouseStatus" + std::to_string(tool)).c_str());
    ToolExecutionTimer->SetEnabled(false);
    bool changed = tool != CurrentMouseTool;
    if (tool == -1 && PAN_TEMP_1->cursor().shape() == Qt::BlankCursor)
        changed = false;
    if (tool != -1)
        CurrentMouseTool = tool;

    int32_t cursorNumber = crDefault;
    const bool tileCursor = ToolCursorNumber(tool, cursorNumber);
    if (control != nullptr) {
        if (tool == -2)
            control->setCursor(ScreenCursor(crDefault));
        else if (tileCursor)
            control->setCursor(ScreenCursor(cursorNumber));
    }
    SetScreenWideCursor(tool == -1 ? crNone : crDefault);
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
        SavedMouseTool = 0;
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
    // A slow click with a drawing tool never turns into a drag tool.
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
    for (int32_t tool : {24, 15, 23, 25, 13, 12, 3, 14, 26, 27}) {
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
        case 24:
            SetMouseStatus(24, nullptr);
            DragStartX = -1;
            DragStartY = -1;
            WindowDrag = true;
            break;
        case 25:
        case 13:
            SetMouseStatus(-1, nullptr);
            DragStartX = press.X;
            DragStartY = press.Y;
            (tool == 25 ? ViewportDrag : MagnifierDrag) = true;
            break;
        default:
            SetMouseStatus(tool, nullptr);
            DragStartX = press.X;
            DragStartY = press.Y;
            switch (tool) {
            case 15: Cursor3DDrag = true; break;
            case 23: ScrollDrag = true; break;
            case 12: ZoomDrag = true; break;
            case 3: PanDrag = true; break;
            case 14: EdgeDrag = true; break;
            default: break;   // 26 and 27 carry no drag flag
            }
            break;
        }
    }
    // The started tool acts at once.
    PAN_TEMP_1_MouseMove(press.Tile != nullptr ? press.Tile : PAN_TEMP_1, press.Shift, press.X, press.Y);
    releaseCapture();
}

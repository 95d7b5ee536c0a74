#pragma once
// Process-wide mouse state of the viewer windows, beside the current tool and
// the drawing state of TFORM_MAIN_Repaint.h: the tool saved by a temporary
// switch, the hold phase, the last press, the right-press point, the rest of
// the drawing state and the button bindings. One instance for every viewer
// window of every monitor; GUI thread only.

#include "MeasurementResults.h"
#include "MouseToolTable.h"
#include "TShiftState.h"

#include <QPointer>

#include <array>
#include <cstdint>

class BQVAnnotation;
class TFORM_MAIN;
class TImage;

// A button binding or a hover may borrow another tool for a moment; the
// user's own tool is parked here to come back afterwards. Only the first save
// of a gesture counts, so nested borrowing cannot park a borrowed tool.
extern MouseTool SavedMouseTool;
extern bool ToolRestorePending;
// From the delayed start of a hold tool until the saved tool is given back:
// the hold half of the bindings applies.
extern bool ToolHoldPhase;

// The last mouse-down on a tile.
struct MousePressRecord {
    TFORM_MAIN* Viewer = nullptr;
    TImage* Tile = nullptr;
    TShiftState Shift;
    int32_t X = 0;
    int32_t Y = 0;
};
extern MousePressRecord LastMousePress;

// Where the last press with the right button was; (0, 0): none. The release
// recognises a right click by it.
struct RightPressPosition {
    int32_t X = 0;
    int32_t Y = 0;
};
extern RightPressPosition RightPressPoint;

// The point of the annotation a press of the select tool grabbed (-1: its
// body, or none).
extern int32_t GrabHandle;
// GrabHandle while the centre circle of an MPR control is held: the centre is
// no point of the control's list, and a drag from it moves the centre rather
// than turning the cut line.
constexpr int32_t MprCentreGrabHandle = -2;

// The viewer window and image the open annotation was drawn on or grabbed
// in. The drawing state is one for every viewer window, so a press on another
// viewport may close it; it is stored, logged and repainted where it lies.
// Holds only while Annotation is CurrentAnnotation (the window gone: none).
struct OpenAnnotationPlace {
    const BQVAnnotation* Annotation = nullptr;
    QPointer<TFORM_MAIN> Viewer;
    int32_t Image = -1;
};
extern OpenAnnotationPlace OpenAnnotationOwner;

// The 3D navigation marks are to be removed at the next paint (the release
// raises it when they are not removed at once).
extern bool Cursor3DMarksRemovalPending;
// Set by every move of the 3D cursor; the tile painter reads and clears it.
extern bool Cursor3DShown;
// The control switch of multiplanar reconstruction (on at start).
extern bool MprControlOn;

// The button bindings: six modifier groups of eight entries, each naming the
// tool its combination starts (the pointer's 0: none). Addressed by group and slot only,
// since the settings dialog keeps the groups in another order.
enum class BindingGroup { Default, Strg, Shift, Alt, StrgAlt, StrgShift };
enum class BindingSlot { Left, Right, Middle, LeftRight, TimerLeft, TimerRight, TimerMiddle, TimerLeftRight };

class MouseBindingTable
{
public:
    MouseBindingTable() { SetDefaults(); }

    MouseTool Get(BindingGroup group, BindingSlot slot) const { return m_entries[index(group, slot)]; }
    void Set(BindingGroup group, BindingSlot slot, MouseTool tool) { m_entries[index(group, slot)] = tool; }
    // The settings dialog's defaults. With the pointer tool: left drag moves
    // the viewport, right drag windows, middle drag pans, both buttons
    // scroll; holding the middle button sets the 3D cursor; Ctrl+click marks
    // one image, Shift+click (with or without Ctrl) a range.
    void SetDefaults();
    // The settings keys: the group's prefix ("M_MOUSE_STRG_") and the slot's
    // suffix ("TIMER_MIDDLE").
    static const char* KeyPrefix(BindingGroup group);
    static const char* KeySuffix(BindingSlot slot);

private:
    static size_t index(BindingGroup group, BindingSlot slot)
    {
        return static_cast<size_t>(group) * 8 + static_cast<size_t>(slot);
    }
    std::array<MouseTool, 48> m_entries{};
};
extern MouseBindingTable MouseBindings;

// Whether a press with the shift set selects the tool in the current phase:
// in the immediate phase a plain left press belongs to the current tool
// unless that is the pointer (0); otherwise the bindings decide, where an
// entry of 0 binds no tool at all. The tile and the position take no part.
bool ToolMatchesShift(MouseTool tool, TImage* tile, int32_t x, int32_t y, TShiftState shift);

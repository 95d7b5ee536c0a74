#include "MouseToolState.h"

#include "BQVAnnotation.h"
#include "TFORM_MAIN.h"
#include "TFORM_MAIN_Repaint.h"

MouseTool SavedMouseTool = MouseTool::Pointer;
bool ToolRestorePending = false;
bool ToolHoldPhase = false;
MousePressRecord LastMousePress;
RightPressPosition RightPressPoint;
int32_t GrabHandle = -1;
OpenAnnotationPlace OpenAnnotationOwner;

namespace {
// An annotation freed while it is the one being drawn or grabbed, by any path
// (its image, frame or series released, deleted, replaced), leaves no drawing
// state pointing at it: the next pointer move would reach freed memory.
void LetGoOfDestroyedAnnotation(const BQVAnnotation* annotation)
{
    if (annotation != nullptr && annotation == CurrentAnnotation)
        TFORM_MAIN::ResetAnnotationState();
}

// Defined after the drawing state it resets, so it stops listening before
// that state is destroyed at exit.
struct DestroyedAnnotationListener {
    DestroyedAnnotationListener() { BQVAnnotation::Destroyed = &LetGoOfDestroyedAnnotation; }
    ~DestroyedAnnotationListener() { BQVAnnotation::Destroyed = nullptr; }
    DestroyedAnnotationListener(const DestroyedAnnotationListener&) = delete;
    DestroyedAnnotationListener& operator=(const DestroyedAnnotationListener&) = delete;
};
const DestroyedAnnotationListener destroyedAnnotationListener;
} // namespace
bool Cursor3DMarksRemovalPending = false;
bool Cursor3DShown = false;
bool MprControlOn = true;
MouseBindingTable MouseBindings;

void MouseBindingTable::SetDefaults()
{
    m_entries.fill(MouseTool::Pointer);
    Set(BindingGroup::Default, BindingSlot::Left, MouseTool::DragDrop);
    Set(BindingGroup::Default, BindingSlot::Right, MouseTool::Window);
    Set(BindingGroup::Default, BindingSlot::Middle, MouseTool::Pan);
    Set(BindingGroup::Default, BindingSlot::LeftRight, MouseTool::Scroll);
    Set(BindingGroup::Default, BindingSlot::TimerMiddle, MouseTool::Cursor3D);
    Set(BindingGroup::Default, BindingSlot::TimerLeftRight, MouseTool::Scroll);
    Set(BindingGroup::Strg, BindingSlot::Left, MouseTool::MarkImage);
    Set(BindingGroup::Shift, BindingSlot::Left, MouseTool::MarkRange);
    Set(BindingGroup::Alt, BindingSlot::Left, MouseTool::Pan);
    Set(BindingGroup::StrgShift, BindingSlot::Left, MouseTool::MarkRange);
}

const char* MouseBindingTable::KeyPrefix(BindingGroup group)
{
    switch (group) {
    case BindingGroup::Default: return "M_MOUSE_DEFAULT_";
    case BindingGroup::Strg: return "M_MOUSE_STRG_";
    case BindingGroup::Shift: return "M_MOUSE_SHIFT_";
    case BindingGroup::Alt: return "M_MOUSE_ALT_";
    case BindingGroup::StrgAlt: return "M_MOUSE_STRG_ALT_";
    case BindingGroup::StrgShift: return "M_MOUSE_STRG_SHIFT_";
    }
    return "";
}

const char* MouseBindingTable::KeySuffix(BindingSlot slot)
{
    switch (slot) {
    case BindingSlot::Left: return "LEFT";
    case BindingSlot::Right: return "RIGHT";
    case BindingSlot::Middle: return "MIDDLE";
    case BindingSlot::LeftRight: return "LEFT_RIGHT";
    case BindingSlot::TimerLeft: return "TIMER_LEFT";
    case BindingSlot::TimerRight: return "TIMER_RIGHT";
    case BindingSlot::TimerMiddle: return "TIMER_MIDDLE";
    case BindingSlot::TimerLeftRight: return "TIMER_LEFT_RIGHT";
    }
    return "";
}

namespace {

constexpr uint8_t KeyBits = ssShift | ssAlt | ssCtrl;
constexpr uint8_t ButtonBits = ssLeft | ssRight | ssMiddle;

bool groupOf(uint8_t keys, BindingGroup& group)
{
    switch (keys) {
    case 0: group = BindingGroup::Default; return true;
    case ssCtrl: group = BindingGroup::Strg; return true;
    case ssShift: group = BindingGroup::Shift; return true;
    case ssAlt: group = BindingGroup::Alt; return true;
    case ssCtrl | ssAlt: group = BindingGroup::StrgAlt; return true;
    case ssCtrl | ssShift: group = BindingGroup::StrgShift; return true;
    default: return false;   // Shift with Alt, all three
    }
}

bool slotOf(uint8_t buttons, bool hold, BindingSlot& slot)
{
    switch (buttons) {
    case ssLeft: slot = hold ? BindingSlot::TimerLeft : BindingSlot::Left; return true;
    case ssRight: slot = hold ? BindingSlot::TimerRight : BindingSlot::Right; return true;
    case ssMiddle: slot = hold ? BindingSlot::TimerMiddle : BindingSlot::Middle; return true;
    case ssLeft | ssRight: slot = hold ? BindingSlot::TimerLeftRight : BindingSlot::LeftRight; return true;
    default: return false;   // no button, the middle one with another
    }
}

} // namespace

bool ToolMatchesShift(MouseTool tool, TImage*, int32_t, int32_t, TShiftState shift)
{
    // A chosen tool owns the plain left button, also once the button has
    // been held still past the delayed start: a magnifier or a pan chosen
    // from the menu still works when the pointer moves only later. Only the
    // pointer tool leaves a held left button to its hold binding.
    if (shift == TShiftState{ssLeft} && (!ToolHoldPhase || CurrentMouseTool != MouseTool::Pointer)) {
        if (tool == CurrentMouseTool)
            return true;
        if (CurrentMouseTool != MouseTool::Pointer)
            return false;
    }
    BindingGroup group;
    BindingSlot slot;
    if (!groupOf(static_cast<uint8_t>(shift.Bits() & KeyBits), group) ||
        !slotOf(static_cast<uint8_t>(shift.Bits() & ButtonBits), ToolHoldPhase, slot))
        return false;
    // An entry of 0 binds nothing: the pointer tool is never chosen through
    // an empty entry.
    const MouseTool bound = MouseBindings.Get(group, slot);
    return bound != MouseTool::Pointer && bound == tool;
}

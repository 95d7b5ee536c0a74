// The assignment form as the key dispatcher's table: the search for a
// pressed key, the actions, the defaults and the mouse assignments.

#include "TKeyboard.h"

#include "QVLog.h"
#include "SettingsControllerCalls.h"
#include "ShortCuts.h"
#include "TApplication.h"
#include "TChangeCWForm.h"
#include "TElHotKey.h"
#include "TNavigationForm.h"
#include "TScreen.h"
#include "TzComboBox.h"

#include <QApplication>
#include <QLabel>

#include <exception>

// One flag for the whole process, not one per form. RunShortcutAction tests it before starting an
// action and sets it through ActionFlag, so actions never nest.
bool TKeyboard::s_actionRunning = false;

namespace {

// The box entries' texts and tools, by entry.
struct MouseBoxEntry
{
    // An entry's position in the table is the item index of its box, and both index conversions
    // below rely on that. Stored assignments hold the tool's number, not the position, so
    // reordering entries changes what the boxes show but not what saved rows mean.
    const char* Text;
    MouseTool Tool;
};
// The empty entry binds no tool: the pointer's number.
constexpr std::array<MouseBoxEntry, 11> MouseBoxEntries{{
    {"", MouseTool::Pointer},
    {"Center Window", MouseTool::Window},
    {"Zoomen", MouseTool::ZoomDrag},
    {"Verschieben", MouseTool::Pan},
    {"Scrollen", MouseTool::Scroll},
    {"3D Cursor", MouseTool::Cursor3D},
    {"Drag & Drop", MouseTool::DragDrop},
    {"Lupe", MouseTool::Magnifier},
    {"Kantenanhebung", MouseTool::EdgeEnhancement},
    {"Bild markieren", MouseTool::MarkImage},
    {"Bereich markieren", MouseTool::MarkRange},
}};

// Clears the action flag on every way out of an action.
class ActionFlag
{
public:
    explicit ActionFlag(bool& flag) : m_flag(flag) { m_flag = true; }
    // Sets the flag to false instead of restoring an earlier value, so an instance may only be
    // made while the flag is clear. RunShortcutAction ensures this by returning first when it is
    // set.
    ~ActionFlag() { m_flag = false; }
    ActionFlag(const ActionFlag&) = delete;
    ActionFlag& operator=(const ActionFlag&) = delete;

private:
    bool& m_flag;
};

} // namespace

TKeyboard::ActionCalls TKeyboard::ProgramActions()
{
    TKeyboard::ActionCalls c;
    c.ExecuteTool = [](int32_t command) {
        // The form is tested at each call, not when the table is filled, so a form made later is
        // still reached and a key pressed before that does nothing.
        if (NavigationForm != nullptr)
            NavigationForm->ExecuteTool(command);
    };
    c.SetMonitorLayout = [](int32_t monitor, int32_t code) {
        CallIfSet(SettingsCalls.SetMonitorLayout, monitor, code);
    };
    c.SetActiveViewportTileLayout = [](int32_t code) { CallIfSet(SettingsCalls.SetActiveViewportTileLayout, code); };
    c.ApplyStandardPreset = [](int32_t index) {
        if (ChangeCWForm != nullptr)
            ChangeCWForm->ApplyStandardPreset(index);
    };
    c.ApplyOriginalWindow = [](int32_t index) {
        if (ChangeCWForm != nullptr)
            ChangeCWForm->ApplyOriginalWindow(index);
    };
    // The controller's operations are looked up when the key comes: the
    // program sets them after the shortcut form may have been made.
    const auto controller = [](std::function<void()> SettingsControllerCalls::*operation) {
        // Captures only which member to call; the function stored in it is read from SettingsCalls
        // on each key press.
        return [operation] { CallIfSet(SettingsCalls.*operation); };
    };
    c.DeleteActiveImage = controller(&SettingsControllerCalls::DeleteActiveImage);
    c.UnLoadSeries = controller(&SettingsControllerCalls::UnLoadSeries);
    c.ClearAllViewports = controller(&SettingsControllerCalls::ClearAllViewports);
    c.MarkStudyReported = controller(&SettingsControllerCalls::MarkStudyReported);
    c.ShowNextSeriesPage = controller(&SettingsControllerCalls::ShowNextSeriesPage);
    c.ShowPreviousSeriesPage = controller(&SettingsControllerCalls::ShowPreviousSeriesPage);
    c.NextPatient = [] {
        if (NavigationForm != nullptr)
            NavigationForm->btnNextPatientClick(nullptr);
    };
    c.PreviousPatient = [] {
        if (NavigationForm != nullptr)
            NavigationForm->btnPreviousPatientClick(nullptr);
    };
    return c;
}

// ---- dispatch ---------------------------------------------------------------

bool TKeyboard::HandleShortCut(uint16_t shortCut)
{
    for (const std::vector<TElHotKey*>& hotKeys : m_panelHotKeys) {
        for (auto it = hotKeys.rbegin(); it != hotKeys.rend(); ++it) {
            TElHotKey* hotKey = *it;
            hotKey->SetShowHint(true);
            if (hotKey->HotKey() == shortCut) {
                RunShortcutAction(hotKey);
                // True means a holder was found, not that its action ran: RunShortcutAction may
                // have shown the message instead, or dropped the key because another action was
                // running.
                return true;
            }
        }
    }
    return false;
}

void TKeyboard::RunShortcutAction(TElHotKey* hotKey)
{
    if (hotKey == nullptr)
        return;
    // Tested before the running flag, so while the form is active the holder is named even if an
    // action has not yet returned.
    if (Screen->ActiveForm() == this) {
        TellKeyHeld(hotKey);
        return;
    }
    // Tag is the function's index in ShortcutFunctions. The cast turns a negative Tag into a very
    // large number, so the single upper bound check below rejects it too.
    const auto index = static_cast<size_t>(hotKey->Tag);
    if (index >= ShortcutFunctionCount)
        return;
    const ShortcutFunction& function = ShortcutFunctions[index];
    // A key pressed while the last key's action still runs (it pumps the
    // message loop while it loads) is consumed; the line tells a key that
    // seemed lost from one that never came.
    if (s_actionRunning) {
        QV_LOG(QV_LOG_DEBUG, "Shortcut " << function.Name << " consumed: another shortcut's action still runs");
        return;
    }
    // Made only after every early return: a key dropped during a running action must not clear
    // that action's flag on its way out.
    ActionFlag running(s_actionRunning);
    // The key counts as handled whatever the action does; what it throws is
    // not lost.
    try {
        runAction(function);
    } catch (const std::exception& e) {
        QV_LOG(QV_LOG_ERROR, "Shortcut " << function.Name << ": " << e.what());
    } catch (...) {
        QV_LOG(QV_LOG_ERROR, "Shortcut " << function.Name << ": unknown exception");
    }
    // Also reached after a caught exception, so this line marks the end of the action, not its
    // success.
    QV_LOG(QV_LOG_DEBUG, "Shortcut " << function.Name << " done");
}

void TKeyboard::TellKeyHeld(const TElHotKey* holder)
{
    // The keyboard's widget: the application's while the form is the active
    // window, else the one the form gives it back to.
    QWidget* focused = QApplication::focusWidget();
    if (focused == nullptr || focused->window() != this)
        focused = focusWidget();
    // The cast gives null when no widget has the focus or when it is something other than a hot
    // key, such as a tree or a button; the check below then ends without a message.
    const auto* typedInto = dynamic_cast<const TElHotKey*>(focused);
    const auto index = static_cast<size_t>(holder->Tag);
    // Typing a key into the hot key that already holds it is no conflict, so nothing is said.
    if (typedInto == nullptr || typedInto == holder || index >= ShortcutFunctionCount)
        return;
    // A function as the form shows it; a hidden row by its name.
    const auto shownFunction = [this](size_t row) {
        // The row is checked here because the Tag of the hot key being typed into reaches this
        // lambda unchecked; a row out of range gives an empty text.
        const QLabel* label = row < ShortcutFunctionCount ? HotKeyLabels[row] : nullptr;
        // isHidden is true only for a label hidden itself, not for one whose panel is not shown.
        // The holder is often on another panel, and its label text is still used then.
        TQVString shown = label != nullptr && !label->isHidden() ? label->text().toStdString() : TQVString();
        if (shown.empty() && row < ShortcutFunctionCount)
            shown = ShortcutFunctions[row].Name;
        return shown;
    };
    const TQVString function = shownFunction(index);
    const TQVString key = ShortCutToText(holder->HotKey());
    QV_LOG(QV_LOG_INFO, "Key " << key << " not given to \"" << shownFunction(static_cast<size_t>(typedInto->Tag)) << "\": \""
                               << function << "\" holds it");
    if (Application != nullptr)
        Application->MessageBox("Die Taste " + key + " ist bereits der Funktion \"" + function + "\" zugewiesen.",
                                Caption(), MB_ICONINFORMATION | MB_OK);
}

void TKeyboard::runAction(const ShortcutFunction& function)
{
    const int32_t argument = function.Argument;
    switch (function.Action) {
    case ShortcutAction::None: break;
    case ShortcutAction::Command: CallIfSet(Calls.ExecuteTool, argument); break;
    case ShortcutAction::MonitorLayout:
        // The -1 stands in place of a monitor number; the layout goes to the monitor of the
        // selected viewport, as the log line says.
        CallIfSet(Calls.SetMonitorLayout, -1, argument);
        QV_LOG(QV_LOG_INFO, "Layout " << argument << " set on the selected viewport's monitor by \""
                                      << function.Label << "\"");
        break;
    case ShortcutAction::TileLayout: CallIfSet(Calls.SetActiveViewportTileLayout, argument); break;
    case ShortcutAction::StandardPreset: CallIfSet(Calls.ApplyStandardPreset, argument); break;
    case ShortcutAction::OriginalWindow: CallIfSet(Calls.ApplyOriginalWindow, argument); break;
    case ShortcutAction::DeleteActiveImage: CallIfSet(Calls.DeleteActiveImage); break;
    case ShortcutAction::UnLoadSeries: CallIfSet(Calls.UnLoadSeries); break;
    case ShortcutAction::ClearAllViewports: CallIfSet(Calls.ClearAllViewports); break;
    case ShortcutAction::NextSeriesPage: CallIfSet(Calls.ShowNextSeriesPage); break;
    case ShortcutAction::PreviousSeriesPage: CallIfSet(Calls.ShowPreviousSeriesPage); break;
    case ShortcutAction::NextPatient: CallIfSet(Calls.NextPatient); break;
    case ShortcutAction::PreviousPatient: CallIfSet(Calls.PreviousPatient); break;
    case ShortcutAction::MarkStudyReported: CallIfSet(Calls.MarkStudyReported); break;
    }
}

// ---- defaults ---------------------------------------------------------------

int32_t TKeyboard::DefaultShortcut(const TQVString& name)
{
    return DefaultShortcutOf(name);
}

void TKeyboard::ApplyAllDefaults()
{
    // Keyboard panels are counted from 1, matching ShortcutFunction::Panel, while mouse panels
    // below are counted from 0 as array indexes.
    for (int32_t panel = 1; panel <= static_cast<int32_t>(KeyboardPanelCount); ++panel)
        applyPanelDefaults(panel);
    for (size_t panel = 0; panel < MousePanelCount; ++panel)
        applyMouseGroupDefaults(panel);
}

void TKeyboard::applyPanelDefaults(int32_t panel)
{
    for (size_t i = 0; i < ShortcutFunctionCount; ++i) {
        const ShortcutFunction& function = ShortcutFunctions[i];
        const TQVString name = function.Name;
        // Only a first answer: the name checks below override it. For SHOW_PR the panel in the
        // table does not count at all, so a call with 4 leaves it alone and a call with 10 resets
        // it.
        bool inSet = function.Panel == panel;
        // The set of CFG_2 has no EDGE rows; SHOW_PR is reset with CFG_10.
        if (name == "EDGE" || name == "EDGE_ADJUST")
            inSet = false;
        if (name == "SHOW_PR")
            inSet = panel == 10;
        if (inSet)
            HotKeys[i]->SetHotKey(static_cast<uint16_t>(DefaultShortcut(name)));
    }
}

// ---- mouse assignments ----------------------------------------------------

MouseTool TKeyboard::MouseBoxIndexToTool(int32_t index)
{
    // A box with nothing selected, index -1 for example, counts as the empty entry and so gives
    // Pointer. Index 3 gives Pan.
    if (index < 0 || index >= static_cast<int32_t>(MouseBoxEntries.size()))
        return MouseBoxEntries[0].Tool;
    return MouseBoxEntries[static_cast<size_t>(index)].Tool;
}

int32_t TKeyboard::ToolToMouseBoxIndex(MouseTool tool)
{
    // The first match wins. A tool that has no entry falls through to 0, so its box shows the
    // empty entry.
    for (size_t i = 0; i < MouseBoxEntries.size(); ++i) {
        if (MouseBoxEntries[i].Tool == tool)
            return static_cast<int32_t>(i);
    }
    return 0;
}

void TKeyboard::FillMouseBox(TzComboBox* box)
{
    if (box == nullptr)
        return;
    // Entries are added without clearing the box, so fill each box once; a second call would add
    // the texts again at indexes that MouseBoxIndexToTool maps to Pointer.
    for (const MouseBoxEntry& entry : MouseBoxEntries)
        box->AddItem(entry.Text);
}

void TKeyboard::ApplyMouseBoxValues()
{
    // Rewrites the bindings of all groups, not just that of the changed box, so every box must
    // exist and show its intended entry before this runs. LoadLocalShortcuts therefore calls it
    // once, after its last row.
    for (size_t p = 0; p < MousePanelCount; ++p) {
        for (size_t s = 0; s < MouseSlotCount; ++s)
            MouseBindings.Set(MousePanels[p].Group, MouseSlots[s], MouseBoxIndexToTool(MouseBoxes[p][s]->ItemIndex()));
    }
}

void TKeyboard::applyMouseGroupDefaults(size_t panel)
{
    if (panel >= MousePanelCount)
        return;
    const BindingGroup group = MousePanels[panel].Group;
    for (size_t s = 0; s < MouseSlotCount; ++s) {
        // The default is looked up under the same name that Assignments stores the slot under, so
        // both must keep using MouseAssignmentName.
        const auto tool = static_cast<uint16_t>(DefaultShortcut(MouseAssignmentName(panel, s)));
        MouseBindings.Set(group, MouseSlots[s], ToolOfNumber(static_cast<int32_t>(tool)));
    }
    // The boxes are set from the table just written. A default tool without a box entry would show
    // as empty while the table keeps it, until ApplyMouseBoxValues next replaces it with Pointer.
    for (size_t s = 0; s < MouseSlotCount; ++s)
        MouseBoxes[panel][s]->SetItemIndex(ToolToMouseBoxIndex(MouseBindings.Get(group, MouseSlots[s])));
}

TElHotKey* TKeyboard::FindHotKey(const TQVString& name) const
{
    for (const std::vector<TElHotKey*>& hotKeys : m_panelHotKeys) {
        for (auto it = hotKeys.rbegin(); it != hotKeys.rend(); ++it) {
            // The hint doubles as the function's key for storage: Assignments writes it as the
            // name and AddShortcutRow finds the hot key by it. Changing a hint would cut the
            // function off from its stored row.
            if ((*it)->Hint() == name)
                return *it;
        }
    }
    return nullptr;
}

TzComboBox* TKeyboard::FindMouseBox(const TQVString& name) const
{
    for (size_t p = 0; p < MousePanelCount; ++p) {
        // The test comes before the decrement, so the unsigned counter runs from the last slot
        // down to 0 without wrapping inside the loop: with eight slots, s takes 7 to 0.
        for (size_t s = MouseSlotCount; s-- > 0;) {
            if (MouseAssignmentName(p, s) == name)
                return MouseBoxes[p][s];
        }
    }
    // AddShortcutRow leaves a mouse row with an unknown name without effect, whereas an unknown
    // keyboard name brings a message and the removal of its row.
    return nullptr;
}

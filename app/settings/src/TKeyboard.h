#pragma once
// The keyboard and mouse assignment form "Tastaturbelegung". It is the editor
// of the user's shortcuts and mouse button assignments and, at run time, the
// table the key dispatcher searches: a function's key is the value its
// hot-key control holds, and there is no other copy. The start-up sequence
// makes the one instance, hidden; it lives until the process ends.
//
// Left, two category trees (ten keyboard categories, six mouse groups); right,
// one of sixteen panels: a keyboard panel holds a label and a hot key per
// shortcut function (ShortcutFunctions.h), a mouse panel a box per button
// slot, whose choices the viewer's MouseBindings mirror.

#include "ShortcutFunctions.h"
#include "TForm.h"
#include "TQVString.h"
#include "WinWindows.h"

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <utility>
#include <vector>

class QLabel;
class TElHotKey;
class TElTree;
class TElTreeItem;
class TPanel;
class TTimer;
class TzColorBtn;
class TzComboBox;

class TKeyboard : public TForm
{
public:
    explicit TKeyboard(QWidget* owner);
    ~TKeyboard() override;

    TKeyboard(const TKeyboard&) = delete;
    TKeyboard& operator=(const TKeyboard&) = delete;

    // The registered tool-form window (position, show and activation
    // messages go to TNEWDATAFORM::KeepToolFormOnTop first).
    HWND Handle() const { return m_handle; }

    // ---- dispatch
    // The first hot key holding the value, searched on CFG_1 to CFG_10 and on
    // each panel from its last row to its first, runs its function's action
    // (RunShortcutAction): true. None holds it: false. Every hot key examined
    // shows its function's name as hint from then on.
    bool HandleShortCut(uint16_t shortCut);
    // Runs the action of the hot key's function, unless this form is the
    // active form or another shortcut action is running. An exception of
    // the action is logged at ERROR and goes no further. While this form is
    // active the key is kept from the hot key being typed into, and a
    // message names the function that holds it (TellKeyHeld).
    void RunShortcutAction(TElHotKey* hotKey);
    // Set while a shortcut action runs (one for the process).
    static bool ActionRunning() { return s_actionRunning; }

    // What the actions call; the constructor fills every member with the
    // program's own operation. Tests replace single members.
    struct ActionCalls
    {
        std::function<void(int32_t command)> ExecuteTool;
        std::function<void(int32_t monitor, int32_t code)> SetMonitorLayout;
        std::function<void(int32_t code)> SetActiveViewportTileLayout;
        std::function<void(int32_t index)> ApplyStandardPreset;
        std::function<void(int32_t index)> ApplyOriginalWindow;
        std::function<void()> DeleteActiveImage;
        std::function<void()> UnLoadSeries;
        std::function<void()> ClearAllViewports;
        std::function<void()> ShowNextSeriesPage;
        std::function<void()> ShowPreviousSeriesPage;
        std::function<void()> NextPatient;
        std::function<void()> PreviousPatient;
        std::function<void()> MarkStudyReported;
    };
    ActionCalls Calls;
    static ActionCalls ProgramActions();

    // ---- defaults
    // The default of a name (DefaultShortcutOf).
    static int32_t DefaultShortcut(const TQVString& name);
    // Every keyboard panel's defaults (CFG_1 to CFG_10), then every mouse
    // group's.
    void ApplyAllDefaults();
    // A keyboard panel's hot keys to their defaults: the panel's rows, except
    // that CFG_2 leaves EDGE and EDGE_ADJUST, CFG_4 leaves SHOW_PR, and CFG_10
    // also sets SHOW_PR.
    void ApplyDefaultsCFG_1() { applyPanelDefaults(1); }
    void ApplyDefaultsCFG_2() { applyPanelDefaults(2); }
    void ApplyDefaultsCFG_3() { applyPanelDefaults(3); }
    void ApplyDefaultsCFG_4() { applyPanelDefaults(4); }
    void ApplyDefaultsCFG_5() { applyPanelDefaults(5); }
    void ApplyDefaultsCFG_6() { applyPanelDefaults(6); }
    void ApplyDefaultsCFG_7() { applyPanelDefaults(7); }
    void ApplyDefaultsCFG_8() { applyPanelDefaults(8); }
    void ApplyDefaultsCFG_9() { applyPanelDefaults(9); }
    void ApplyDefaultsCFG_10() { applyPanelDefaults(10); }

    // ---- mouse assignments
    // Box entry (0 to 10) to tool and back; anything else gives 0 (entry 0,
    // the empty one).
    static MouseTool MouseBoxIndexToTool(int32_t index);
    static int32_t ToolToMouseBoxIndex(MouseTool tool);
    // The eleven entries, in order.
    void FillMouseBox(TzComboBox* box);
    // Every entry of MouseBindings from its box (the boxes' OnChange).
    void ApplyMouseBoxValues();
    // "Standard Werte" of the mouse groups DEFAULT, STRG, SHIFT, ALT,
    // STRG_SHIFT and STRG_ALT: the group's eight entries to their defaults,
    // then its boxes to match.
    void zColorBtn1Click() { applyMouseGroupDefaults(0); }
    void zColorBtn4Click() { applyMouseGroupDefaults(1); }
    void zColorBtn7Click() { applyMouseGroupDefaults(2); }
    void zColorBtn10Click() { applyMouseGroupDefaults(3); }
    void zColorBtn13Click() { applyMouseGroupDefaults(4); }
    void zColorBtn16Click() { applyMouseGroupDefaults(5); }

    // The hot key or mouse box whose hint is the name, or null.
    TElHotKey* FindHotKey(const TQVString& name) const;
    TzComboBox* FindMouseBox(const TQVString& name) const;

    // ---- the form
    // The item-selection event of both trees: the other tree's selection is
    // cleared and the item's panel alone shown.
    void ElTree1ItemSelectedChange(TElTree* sender, TElTreeItem* item);
    // A form with no keyboard category selected opens on CFG_1.
    void FormShow();
    // "Schließen" of every panel: hides the form; nothing is stored.
    void btnCloseHClick();
    // "Speichern" of every panel: stores every assignment, then hides the
    // form; when the save failed (a message said why) the form stays open.
    void btnSaveHClick();
    // "Standard Werte" of the keyboard panels CFG_1 to CFG_10: the panel's
    // defaults (ApplyDefaultsCFG_n); nothing is stored.
    void btnDefaultHClick() { ApplyDefaultsCFG_1(); }
    void btnDefaultBClick() { ApplyDefaultsCFG_2(); }
    void btnDefaultMClick() { ApplyDefaultsCFG_3(); }
    void btnDefaultAClick() { ApplyDefaultsCFG_4(); }
    void btnDefaultZClick() { ApplyDefaultsCFG_5(); }
    void btnDefaultVClick() { ApplyDefaultsCFG_6(); }
    void btnDefaultOClick() { ApplyDefaultsCFG_7(); }
    void btnDefaultTClick() { ApplyDefaultsCFG_8(); }
    void btnDefaultCWClick() { ApplyDefaultsCFG_9(); }
    void btnDefaultMaClick() { ApplyDefaultsCFG_10(); }

    // ---- storage
    // Stores one assignment. Without the database: Value = value in the
    // name's section of vwShortcut.ini (false when the file could not be
    // written; logged). Otherwise on the "DEFAULT" server (false, nothing
    // queued, without it or one of its connections): the user's row of the
    // name deleted and, unless the value is the name's default, inserted
    // anew.
    bool SaveShortcut(const TQVString& name, const TQVString& value);
    // Stores every assignment: the hot keys of CFG_1 to CFG_10, then the
    // boxes of CFG_M_1 to CFG_M_6, each panel from its last row to its
    // first; without the database in one replacement of the file. What
    // cannot be stored is said in a message, and the result is false.
    bool SaveAll();
    // Every assignment of the form as SaveAll stores it: name and value, in
    // its order.
    std::vector<std::pair<TQVString, TQVString>> Assignments() const;
    // The start timer's handler: switches it off, then, without the
    // database, loads the local assignments (LoadLocalShortcuts).
    void StartTimerTimer();
    // Every section of vwShortcut.ini, in file order, as a shortcut row to
    // AddShortcutRow, then the mouse table from the boxes.
    void LoadLocalShortcuts();
    // The OnChange of every hot key: Esc, letters, digits and Shift with a
    // letter or digit become no key (they are typing keys). A key the user
    // typed into it is logged with its function.
    void ElHotKey1Change(TElHotKey* sender);
    // A key typed into another hot key of the form while `holder` holds it:
    // the message box that names the holder's function (nothing when the
    // keyboard is on no other hot key of the form).
    void TellKeyHeld(const TElHotKey* holder);

    TElTree* ElTree1 = nullptr;
    TElTree* ElTree2 = nullptr;
    QLabel* KeyboardTitle = nullptr;
    QLabel* MouseTitle = nullptr;
    TPanel* Splitter = nullptr;
    // CFG_1 .. CFG_10 and CFG_M_1 .. CFG_M_6.
    std::array<TPanel*, KeyboardPanelCount> KeyboardPanel{};
    std::array<TPanel*, MousePanelCount> MousePanel{};
    // By the index of ShortcutFunctions.
    std::array<TElHotKey*, ShortcutFunctionCount> HotKeys{};
    std::array<QLabel*, ShortcutFunctionCount> HotKeyLabels{};
    // By mouse panel and slot.
    std::array<std::array<TzComboBox*, MouseSlotCount>, MousePanelCount> MouseBoxes{};
    // btnDefault*, btnSave*, btnClose* of the keyboard panels.
    std::array<TzColorBtn*, KeyboardPanelCount> DefaultButtons{};
    std::array<TzColorBtn*, KeyboardPanelCount> SaveButtons{};
    std::array<TzColorBtn*, KeyboardPanelCount> CloseButtons{};
    // zColorBtn1 .. zColorBtn18 (index 0 .. 17): default, close, save per
    // mouse panel.
    std::array<TzColorBtn*, 3 * MousePanelCount> MouseButtons{};
    std::unique_ptr<TTimer> StartTimer;

protected:
    // Marks the hot key a key is typed into while the key goes to it, so
    // that its change is told from one made by loads and defaults.
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void buildKeyboardPanel(size_t panel);
    void buildMousePanel(size_t panel);
    // How much higher the rows must be for their texts in the form's font
    // (1 where the design holds them): a row's text in its pitch, the hot
    // keys', lists' and buttons' texts in their heights.
    double rowHeightFactor() const;
    // Every button of the panels.
    std::vector<TzColorBtn*> allButtons() const;
    // Where the design does not hold the texts: the hot keys stand right of
    // the longest row text and are as wide as the widest key text, the mouse
    // boxes right of the longest slot text, the buttons as wide as the
    // longest caption; the rows grow higher by the factor, each text in the
    // middle of its control; the panels, the category column and the form
    // grow with them.
    void fitToTexts();
    // The skin's backgrounds of the category trees and the panels cut again
    // at their places and sizes.
    void rethemeColumnAndPanels();
    // Widens the category trees to their longest name; the panels and the
    // form move and grow along.
    void widenCategoryTrees();
    // The mouse panels' lists widen to their longest function name, the
    // panels and the form with them.
    void widenMouseBoxes();
    void applyPanelDefaults(int32_t panel);
    void applyMouseGroupDefaults(size_t panel);
    void runAction(const ShortcutFunction& function);

    // The hot keys of each keyboard panel in the order they were made.
    std::array<std::vector<TElHotKey*>, KeyboardPanelCount> m_panelHotKeys;
    // The text before each mouse box, by panel and slot.
    std::array<std::array<QLabel*, MouseSlotCount>, MousePanelCount> m_mouseLabels{};
    // Every label of the form, sized to its text once the skin gave the font.
    std::vector<QLabel*> m_labels;
    static bool s_actionRunning;
    HWND m_handle = nullptr;
    // The hot key a typed key is being delivered to; null otherwise.
    TElHotKey* m_typedInto = nullptr;
};

// The instance; null until the start-up sequence makes it.
extern TKeyboard* Keyboard;

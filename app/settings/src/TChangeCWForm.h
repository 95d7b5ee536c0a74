#pragma once
// The window presets form "Fensterung". Two lists: under "Original
// Fensterungen:" the windows the selected image carries (ElTree2), under
// "Standard Fensterungen:" the five built-in presets merged with the presets
// the user stored (ElTree1). Selecting a row applies its window to the active
// viewport. On the global form (skin flag set) "Neu", "Ändern" and "Löschen"
// edit the user's presets through the popup TChangeCWFormSave; they are stored
// on the "DEFAULT" server (ViewerCWPresets) or, without the database, in
// vwCWPresets.ini. The start-up makes the global form; every side panel makes
// a form of its own (no skin, no buttons, the built-ins only). GUI thread
// only.

#include "TForm.h"
#include "TQVString.h"
#include "WinWindows.h"

#include <QSize>

#include <cstdint>
#include <functional>

class QLabel;
class TChangeCWFormSave;
class TEdit;
class TElTree;
class TElTreeItem;
class TVistaOptik;
class TzColorBtn;

class TChangeCWForm : public TForm
{
public:
    // skin: 1 for the global tool window (skin, resize borders, buttons),
    // 0 for a side panel's page.
    TChangeCWForm(QWidget* owner, int32_t skin);
    ~TChangeCWForm() override;

    TChangeCWForm(const TChangeCWForm&) = delete;
    TChangeCWForm& operator=(const TChangeCWForm&) = delete;

    // Clears the standard list and adds the built-in presets.
    void FillStandardPresets();

    // The built-in presets (FillStandardPresets) in the compact layout of a
    // side panel's presets page: no buttons, lists 120 high or, in a larger
    // font, as high as their heading and five whole rows.
    void ArrangeForSidePanel();
    // What the side panel's page needs for its labels, headings and lists
    // whole in the present font (after ArrangeForSidePanel).
    QSize SidePanelNeed() const { return m_sidePanelNeed; }

    // Every section of vwCWPresets.ini, in file order, as a preset row to
    // AddCWPresetRow.
    void LoadLocalPresets();

    // Applies entry `index` (from 0) of the standard presets list, or of the
    // list of the selected image's own windows, to the active viewport; an
    // index outside the list applies nothing.
    void ApplyStandardPreset(int32_t index);
    void ApplyOriginalWindow(int32_t index);

    // Stores one preset: on the "DEFAULT" server (false, nothing queued,
    // without it or one of its connections) or in vwCWPresets.ini (false when
    // the file could not be written; logged). Width and centre are whole
    // numbers here.
    bool SaveServerPreset(const TQVString& description, const TQVString& width, const TQVString& centre);
    bool SaveLocalPreset(const TQVString& description, const TQVString& width, const TQVString& centre);

    // The handlers.
    void ElTree1ItemSelectedChange(TElTreeItem* item);
    void ElTree2ItemSelectedChange(TElTreeItem* item);
    void btnNewCWClick();
    void btnChangeCWClick();
    void btnDeleteCWClick();
    void FormResize();

    bool Skinned() const { return m_skinned; }
    HWND Handle() const { return m_handle; }

    // Where the window values go; the constructor sets the controller form's
    // operations (ApplyManualWindow, ApplyImageWindowPreset). Tests replace
    // them.
    std::function<void(double width, double centre)> ApplyWindowValuesCall;
    std::function<void(int32_t index)> ApplyImageWindowPresetCall;
    // Shows the popup modally and returns when it is hidden again; tests put
    // their own in.
    std::function<void(TChangeCWFormSave& popup)> ShowSavePopupCall;

    // The standard presets, columns description, width ("Weite") and centre
    // ("Zentrum").
    TElTree* ElTree1 = nullptr;
    // The list under "Original Fensterungen:": the windows the selected
    // image carries; each row's Data is its window entry (owned by the
    // image). The form owns the list.
    TElTree* ElTree2 = nullptr;
    QLabel* Label1 = nullptr;  // "Original Fensterungen:"
    QLabel* Label2 = nullptr;  // "Standard Fensterungen:"
    TzColorBtn* btnNewCW = nullptr;
    TzColorBtn* btnChangeCW = nullptr;
    TzColorBtn* btnDeleteCW = nullptr;
    TVistaOptik* Skin = nullptr;

private:
    void showSavePopup(TElTreeItem* row);
    void layOut();
    void setColumnWidths();

    bool m_skinned = false;
    bool m_sidePanel = false;
    QSize m_sidePanelNeed;
    bool m_built = false;
    HWND m_handle = nullptr;
};

// The global form; null until the start-up sequence makes it.
extern TChangeCWForm* ChangeCWForm;

// The popup of "Neu" and "Ändern": description, width and centre of one
// preset. "Speichern" checks that width and centre are whole numbers,
// changes the row it was given (or appends one to its form's standard list),
// stores the preset and closes; "Abbrechen" closes.
class TChangeCWFormSave : public TForm
{
public:
    explicit TChangeCWFormSave(TChangeCWForm* owner);
    ~TChangeCWFormSave() override;

    TChangeCWFormSave(const TChangeCWFormSave&) = delete;
    TChangeCWFormSave& operator=(const TChangeCWFormSave&) = delete;

    // OnShow: caption and fields from the row, or empty for a new preset.
    void FormShow();
    // "Speichern".
    void zColorBtn18Click();
    // "Abbrechen".
    void zColorBtn16Click();

    // The row being changed; none for a new preset.
    TElTreeItem* Row = nullptr;

    TEdit* edDesc = nullptr;
    TEdit* edWW = nullptr;
    TEdit* edWL = nullptr;
    TzColorBtn* zColorBtn18 = nullptr;
    TzColorBtn* zColorBtn16 = nullptr;
    TVistaOptik* Skin = nullptr;

    HWND Handle() const { return m_handle; }

private:
    TChangeCWForm* m_owner;
    // The row's description and the list's version when the popup showed.
    TQVString m_rowText;
    uint64_t m_rowsVersion = 0;
    HWND m_handle = nullptr;
};

#pragma once
// The settings dialog "Einstellungen": a page tree on the left and eighteen
// page panels, each page's controls standing for keys of the main settings
// file zuvor.ini (SettingsKeyTable). The first show fills the controls from
// the in-memory settings; "Speichern" writes the keys step by step and
// refreshes part of the in-memory settings; "Schließen" only hides. The
// start-up sequence makes the one instance, hidden, and it lives until the
// process ends; the menu band shows it. GUI thread only.

#include "ControllerGlobals.h"
#include "TForm.h"
#include "TQVString.h"
#include "WinWindows.h"

#include <QString>

#include <array>
#include <cstdint>
#include <functional>
#include <vector>

class QWidget;
class TCheckBox;
class TEdit;
class TElPageControl;
class TElShellTree;
class TElTabSheet;
class TElTree;
class TElTreeItem;
class SettingsStepWriter;
class TPanel;
class TTrackBar;
class TVistaOptik;
class TzColorBtn;
class TzComboBox;
struct SettingsKey;

// True while the dialog puts values into its controls: the page actions
// return at once.
extern bool SettingsFilling;
// A scan folder was added, changed or removed since the start; from then on
// every "Speichern" writes the scan folder list again.
extern bool DirListChanged;

class TColorSet : public TForm
{
public:
    // viewers: the viewer windows of every monitor that a saved change of
    // the filters repaints.
    TColorSet(QWidget* owner, const ViewerTable& viewers);
    ~TColorSet() override;

    // OnShow: selects the first page when none is, and fills the controls at
    // the first show only.
    void FormShow();
    // "Speichern": the save steps in order, then the dialog hides. A key
    // that cannot be written ends the save there with a message; the dialog
    // stays open.
    void SaveAll();
    // "Schließen": hides the dialog; nothing is written or undone.
    void CloseWindow();
    // The page switch: shows every page whose numbered text equals the
    // selected item's text, hides the others.
    void ElTree1ItemSelectedChange(TElTreeItem* item);

    // The page actions: they copy what acts at once into the in-memory
    // settings while the user edits. Most return while the dialog fills
    // (SettingsFilling) or before its first fill (SettingsFilled).
    void zcColorComboBox1Change();            // colours and the scroll bar
    void PS_BUTTON_1Click(QObject* sender);   // start layouts
    void SyncAutoClick();
    void SyncManClick();
    void SyncCWClick();
    void SyncZoomClick();
    void zcCheckBox1Click();                  // scout
    void zcSmoothSmallFastChange();           // smoothing
    void MagnifierButtonClick(int32_t size);  // SpeedButton1Click .. SpeedButton8Click
    void ResetMagnifierPanels();
    void ElRadioButton1Click();               // automatic text size
    void ElTrackBar1Change();                 // manual text size
    void zcComboBox1Change();                 // mouse windowing
    void ElCheckBox4Click();                  // mammography
    void ElCheckBox15Click();                 // overview orders
    void ElCheckBox16Click();
    void cbAutoDetectClick();                 // drive watch
    void btnAddDirClick();                    // scan folder list
    void btnChangeDirClick();
    void btnDelDirClick();
    void ElShellTree1AfterSelectionChange();  // export path
    void zcComboBox5Change();                 // study-not-found choice

    // The "Standard Werte" buttons: each resets its page, through the page
    // actions or directly; none writes the file (the text size's reset of
    // the stored window sizes aside).
    void zColorBtn1Click();        // colours
    void zColorBtn5Click();        // start layouts
    void zColorBtn3Click();        // synchronisation
    void zColorBtn9Click();        // scout
    void GLclick();                // smoothing
    void btnDefaultMAClick();      // text size
    void btnDefaultMausClick();    // mouse windowing
    void btnDefaultMammoClick();   // mammography
    void DefaultMessung();         // lines, from RAZUzoruv.ini [Misc]
    void btnDefaultMessagesClick();

    // The largest number of scan folders the file keeps.
    static constexpr int32_t MaxScanFolders = 5;

    // The save steps, in the order SaveAll runs them.
    void zColorBtn4Click();   // colours
    void zColorBtn2Click();   // web portal
    void zColorBtn6Click();   // start layouts; every monitor lays out again
    void zColorBtn8Click();   // scout
    void zColorBtn7Click();   // synchronisation
    void zColorBtn11Click();  // smoothing; the grey palette and the viewers
    void zColorBtn13Click();  // every other page
    void SaveScanFolders();   // the scan folder list, after a change of it

    // The page panel of a name ("CFG_6"); null for none.
    TPanel* Page(const char* name) const;
    // The page tree's item that shows the page of a name; null for a page
    // without one.
    TElTreeItem* PageItem(const char* name) const;
    // A control by its name; null when there is none of that type (the
    // class library's controls carry no meta-object of their own, so the
    // type is checked by the language).
    template <typename T>
    T* Control(const QString& name) const
    {
        return dynamic_cast<T*>(findChild<QWidget*>(name));
    }
    template <typename T>
    T* Control(const char* name) const
    {
        return Control<T>(QString::fromLatin1(name));
    }

    // The first show has filled the controls.
    bool SettingsFilled = false;
    // The text-size slider was moved, or set by the automatic choice or the
    // defaults, since the fill: only then is DefaultFontSize written.
    bool FontSizeChanged = false;

    TElTree* ElTree1 = nullptr;
    TElTree* ElTree2 = nullptr;
    TElShellTree* ElShellTree1 = nullptr;
    TElPageControl* ElPageControl1 = nullptr;
    TElPageControl* ElPageControl2 = nullptr;
    TElTabSheet* _Page2 = nullptr;
    TElTabSheet* _Page3 = nullptr;
    TTrackBar* ElTrackBar1 = nullptr;
    TzComboBox* zcComboBox5 = nullptr;
    TEdit* edPath = nullptr;
    TVistaOptik* Skin = nullptr;
    // Every "Speichern", "Schließen" and "Standard Werte" button.
    std::vector<TzColorBtn*> SaveButtons;
    std::vector<TzColorBtn*> CloseButtons;
    std::vector<TzColorBtn*> DefaultButtons;

    // The monitor layout of save step 3; MonitorLayoutEngines::SetMonitorLayout
    // unless a test replaces it.
    std::function<void(int32_t monitor, int32_t layout)> SetMonitorLayoutCall;

    HWND Handle() const { return m_handle; }

    // Shows the folder entry dialog for the row (none: a new folder),
    // centred on this dialog, modally; tests replace it.
    std::function<void(TElTreeItem* row)> ShowDirChangeCall;

private:
    void bindActions();
    // Writes 0 at once to the stored window sizes the loader reads.
    void resetWindowSizes();
    void buildPages();
    // Widens the page tree to its longest caption in its own font and moves
    // the pages and the form's right edge along with it.
    void fitPageTree();
    // Where a page's texts need more room in the program's font than their
    // controls have (at text sizes above the normal one), spreads the pages'
    // controls by as much and grows the pages, the page tree's height and
    // the form with them; the dialog keeps its design while that holds.
    void growWithFont();
    void buildServerPages();
    void buildViewPages();
    void buildColourPage();
    void buildSecondPages();
    void buildScanAndExportPages();
    void fillControls();
    void fillKey(const SettingsKey& key);
    void fillScanFolders();
    // Collects the keys of the step (SettingsKeyTable) in order, each from
    // memory or its control as the table says.
    void writeStep(SettingsStepWriter& writer, int32_t step, const char* page = nullptr);
    void writeKey(SettingsStepWriter& writer, const SettingsKey& key);
    // Every number field holds a number its key takes; else a message
    // names the first that does not, which gets the focus on its page.
    bool numberFieldsValid();

    const ViewerTable& m_viewers;
    std::array<TPanel*, 20> m_pages{};
    HWND m_handle = nullptr;
};

// The instance; null until the start-up sequence makes it.
extern TColorSet* frmColorSet;

// The name of a smoothing filter code: one table with the viewer's tiles.
TQVString InterpolationFilterName(uint32_t code);
// The seventeen codes the smoothing lists offer, in their order.
const std::array<int32_t, 17>& InterpolationFilterCodes();

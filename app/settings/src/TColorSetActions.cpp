// The settings dialog's immediate reactions: the handlers that run as soon
// as a control on one of its pages is touched.

#include "TColorSet.h"

#include "GreyPalettes.h"
#include "QVEnvironment.h"
#include "QVLog.h"
#include "SettingsControllerCalls.h"
#include "SettingsGlobals.h"
#include "TApplication.h"
#include "TDirChange.h"
#include "TElShellTree.h"
#include "TElTree.h"
#include "TIniFile.h"
#include "TPanel.h"
#include "TVistaOptik.h"
#include "TzColorBtn.h"
#include "TzComboBox.h"
#include "TzcColorComboBox.h"
#include "VclControls.h"
#include "VclException.h"

#include <QToolButton>

#include "MessageBoxFlags.h"

#include <array>
#include <cstring>
#include <string>

namespace {

// Screen and print lists in the order of the colour sets' entries.
struct ColourListOf
{
    // Number at the end of the control's name: 13 stands for zcColorComboBox13.
    int32_t List;
    // Points at the global itself, so writing through it changes the setting at once.
    uint32_t* Colour;
};

// Pairs the number of a colour list with the global it edits: first the eight screen colours, then
// the eight print colours in the same order, so entry 0 (list 1) and entry 8 (list 12) are the two
// scanline colours. bindActions and zcColorComboBox1Change both walk this table. buildColourPage
// creates the lists from rows of its own, so a new number has to be added in both places, or the
// lookup by name has no control to find.
const std::array<ColourListOf, 16>& colourLists()
{
    static const std::array<ColourListOf, 16> lists = {{{1, &colScanline},
                                                       {2, &colAktiveScanline},
                                                       {3, &colAnnotation},
                                                       {4, &colAnnotationMove},
                                                       {5, &colTmpRahmen},
                                                       {6, &colTextAnnotation},
                                                       {13, &colPRAnnotation},
                                                       {15, &colPRAnnotationFill},
                                                       {12, &colPrintScanline},
                                                       {11, &colPrintAktiveScanline},
                                                       {10, &colPrintAnnotation},
                                                       {9, &colPrintAnnotationMove},
                                                       {8, &colPrintTmpRahmen},
                                                       {7, &colPrintTextAnnotation},
                                                       {14, &colPrintPRAnnotation},
                                                       {16, &colPrintPRAnnotationFill}}};
    return lists;
}

// The layout parts of the button names and the codes stored for them; the codes skip 4 and 5.
// buildViewPages works from the same pairs in LayoutButtons, so the two tables must stay in step.
constexpr std::array<std::pair<const char*, int32_t>, 8> LayoutCodes = {
    {{"1", 0}, {"1X1", 1}, {"1X1U", 2}, {"2X2", 3}, {"3X2", 6}, {"2X3", 7}, {"3X3", 8}, {"4X2", 9}}};
// Codes by position in the mouse lists: entry 0 gives 6, entry 1 gives 5, entry 2 gives 7 and
// entry 3 gives 8. The positions are those of the four captions added in buildSecondPages;
// rearranging one side alone would store another direction's code.
constexpr std::array<int32_t, 4> MouseCodes = {6, 5, 7, 8};

struct MagnifierButtonOf
{
    const char* Name;
    // Edge of the square magnifier, and also the number in the name of the panel around the
    // button, such as PAN_300.
    int32_t Size;
};
constexpr std::array<MagnifierButtonOf, 8> MagnifierButtonsOf = {{{"SpeedButton8", 300},
                                                                  {"SpeedButton5", 400},
                                                                  {"SpeedButton3", 500},
                                                                  {"SpeedButton6", 600},
                                                                  {"SpeedButton1", 700},
                                                                  {"SpeedButton7", 800},
                                                                  {"SpeedButton2", 900},
                                                                  {"SpeedButton4", 1000}}};

// The window sizes the loader reads, reset when the text size changes.
constexpr const char* StoredWindowSizes[] = {"frmNaviWidth",          "frmNaviHeight",         "frmCenWinWidth",
                                             "frmCenWinHeight",       "frmHangingWidth",       "frmHangingHeight",
                                             "frmWPWidth",            "frmWPHeight",           "frmReportBrowserWidth",
                                             "frmReportBrowserHeight"};

} // namespace

// Finds the controls by object name and gives them their handlers. It has to run after buildPages,
// which creates those controls and sets ElTrackBar1, ElShellTree1 and zcComboBox5. Controls whose
// settings belong together share a handler that reads the whole group afresh, so the handler
// needn't know which of them was touched.
void TColorSet::bindActions()
{
    for (const ColourListOf& c : colourLists()) {
        const std::string name = "zcColorComboBox" + std::to_string(c.List);
        Control<TzcColorComboBox>(name.c_str())->OnSelect = [this] { zcColorComboBox1Change(); };
    }
    Control<TCheckBox>("ElCheckBox2")->OnClick = [this] { zcColorComboBox1Change(); };
    // Picking the buttons by prefix also catches their _set and sel markers. That matters because
    // a visible marker lies over its plain button and receives the click. The button is passed
    // along since the shared handler reads row and layout from its name.
    for (QToolButton* button : findChildren<QToolButton*>()) {
        const QString name = button->objectName();
        if (name.startsWith("PS_BUTTON_") || name.startsWith("CM_BUTTON_") || name.startsWith("AN_BUTTON_"))
            connect(button, &QToolButton::clicked, this, [this, button] { PS_BUTTON_1Click(button); });
    }
    Control<TRadioButton>("SyncAuto")->OnClick = [this] { SyncAutoClick(); };
    Control<TRadioButton>("SyncMan")->OnClick = [this] { SyncManClick(); };
    Control<TCheckBox>("SyncCW")->OnClick = [this] { SyncCWClick(); };
    Control<TCheckBox>("SyncZoom")->OnClick = [this] { SyncZoomClick(); };
    // As the form binds it: the update box re-reads the synchronisation box.
    Control<TCheckBox>("cbUpStart")->OnClick = [this] { SyncCWClick(); };
    for (const char* name : {"zcCheckBox1", "zcCheckBox2", "zcCheckBox3", "zcCheckBox4", "zcCheckBox6"})
        Control<TCheckBox>(name)->OnClick = [this] { zcCheckBox1Click(); };
    for (const char* name : {"zcRadioButton1", "zcRadioButton2"})
        Control<TRadioButton>(name)->OnClick = [this] { zcCheckBox1Click(); };
    Control<TCheckBox>("cbScrollGoodQuality")->OnClick = [this] { zcSmoothSmallFastChange(); };
    for (const char* name : {"zcSmoothSmallFast", "zcSmoothSmallGood", "zcSmoothBigFast", "zcSmoothBigGood"})
        Control<TzComboBox>(name)->OnChange = [this] { zcSmoothSmallFastChange(); };
    for (const MagnifierButtonOf& m : MagnifierButtonsOf) {
        const int32_t size = m.Size;
        connect(Control<QToolButton>(m.Name), &QToolButton::clicked, this, [this, size] { MagnifierButtonClick(size); });
    }
    Control<TRadioButton>("ElRadioButton1")->OnClick = [this] { ElRadioButton1Click(); };
    ElTrackBar1->OnChange = [this] { ElTrackBar1Change(); };
    for (const char* name : {"zcComboBox1", "zcComboBox2", "zcComboBox3", "zcComboBox4"})
        Control<TzComboBox>(name)->OnChange = [this] { zcComboBox1Change(); };
    for (const char* name : {"ElCheckBox4", "ElCheckBox5", "ElCheckBox7", "ElCheckBox8", "ElCheckBox17",
                             "cbKeine4Uebersicht"})
        Control<TCheckBox>(name)->OnClick = [this] { ElCheckBox4Click(); };
    for (const char* name : {"ElRadioButton5", "ElRadioButton6", "ElRadioButton7", "ElRadioButton8"})
        Control<TRadioButton>(name)->OnClick = [this] { ElCheckBox4Click(); };
    Control<TCheckBox>("ElCheckBox15")->OnClick = [this] { ElCheckBox15Click(); };
    Control<TCheckBox>("ElCheckBox16")->OnClick = [this] { ElCheckBox16Click(); };
    Control<TCheckBox>("cbAutoDetect")->OnClick = [this] { cbAutoDetectClick(); };
    Control<TCheckBox>("cbAutoScan")->OnClick = [this] { cbAutoDetectClick(); };
    Control<TzColorBtn>("btnAddDir")->OnClick = [this] { btnAddDirClick(); };
    Control<TzColorBtn>("btnChangeDir")->OnClick = [this] { btnChangeDirClick(); };
    Control<TzColorBtn>("btnDelDir")->OnClick = [this] { btnDelDirClick(); };
    ElShellTree1->OnAfterSelectionChange = [this] { ElShellTree1AfterSelectionChange(); };
    zcComboBox5->OnChange = [this] { zcComboBox5Change(); };

    // The names are those the pages give their buttons in DefaultsButtons. A name present on one
    // side alone means a button without an action or a lookup without a button.
    const std::pair<const char*, void (TColorSet::*)()> defaults[] = {
        {"btnDefaultCol", &TColorSet::zColorBtn1Click},         {"btnDefaultVP", &TColorSet::zColorBtn5Click},
        {"btnDefaultSync", &TColorSet::zColorBtn3Click},        {"btnDefaultScout", &TColorSet::zColorBtn9Click},
        {"btnDefaultZ", &TColorSet::GLclick},                   {"btnDefaultMA", &TColorSet::btnDefaultMAClick},
        {"btnDefaultMaus", &TColorSet::btnDefaultMausClick},    {"btnDefaultMammo", &TColorSet::btnDefaultMammoClick},
        {"btnDefaultLines", &TColorSet::DefaultMessung},        {"btnDefaultMessages", &TColorSet::btnDefaultMessagesClick}};
    // The init-capture copies the member pointer into the lambda: before C++20 a structured
    // binding can't be captured by its plain name, and the array is gone once this method returns.
    for (const auto& [name, handler] : defaults)
        Control<TzColorBtn>(name)->OnClick = [this, handler = handler] { (this->*handler)(); };

    // Opens the folder dialog for a row of ElTree2, or for a new folder when row is null, as
    // btnAddDirClick passes it. The dialog can live on the stack because ShowModal returns only
    // once it is closed. It is centred over the settings dialog: with that at x 100 and 700 wide,
    // an entry dialog 400 wide goes to 100 + 350 - 200 = 250.
    ShowDirChangeCall = [this](TElTreeItem* row) {
        TDirChange entry(nullptr);
        entry.EditItem = row;
        entry.List = ElTree2;
        entry.move(x() + width() / 2 - entry.width() / 2, y() + height() / 2 - entry.height() / 2);
        entry.ShowModal();
    };
}

// Takes over the colour page as a whole, whichever list was touched. zColorBtn1Click calls it too
// after setting the lists, so the default colours travel the same path as a user's choice.
void TColorSet::zcColorComboBox1Change()
{
    // While the controls are being filled they hold a mix of old and new values, and before the
    // first fill they don't show the settings yet. Reading them then would overwrite the globals
    // with those values, so the handler does nothing. The same check guards other handlers below.
    if (SettingsFilling || !SettingsFilled)
        return;
    for (const ColourListOf& c : colourLists()) {
        const std::string name = "zcColorComboBox" + std::to_string(c.List);
        *c.Colour = Control<TzcColorComboBox>(name.c_str())->Selected();
    }
    // The sets hold copies of the globals, so they have to be filled after the loop above. Entries
    // 0 and 6 both carry the text colour, and the PR annotation colours have no entry.
    ScreenColorSet[0] = colTextAnnotation;
    ScreenColorSet[1] = colAktiveScanline;
    ScreenColorSet[2] = colScanline;
    ScreenColorSet[3] = colAnnotationMove;
    ScreenColorSet[4] = colAnnotation;
    ScreenColorSet[5] = colTmpRahmen;
    ScreenColorSet[6] = colTextAnnotation;
    PrintColorSet[0] = colPrintTextAnnotation;
    PrintColorSet[1] = colPrintAktiveScanline;
    PrintColorSet[2] = colPrintScanline;
    PrintColorSet[3] = colPrintAnnotationMove;
    PrintColorSet[4] = colPrintAnnotation;
    PrintColorSet[5] = colPrintTmpRahmen;
    PrintColorSet[6] = colPrintTextAnnotation;
    BuildGreyPalette(256, GreyPalette.data());
    ScrollBarOnVP = Control<TCheckBox>("ElCheckBox2")->Checked();
}

// Stores the layout a button stands for and moves the row's marker there. The name carries both:
// PS_BUTTON_3X2sel splits into the prefix, which picks VPstart, and 3X2, which LayoutCodes turns
// into 6. SettingsFilling isn't consulted, so a call from code takes effect as well, as in
// zColorBtn5Click. A sender that is no tool button, or a name outside the tables, changes nothing.
void TColorSet::PS_BUTTON_1Click(QObject* sender)
{
    auto* button = dynamic_cast<QToolButton*>(sender);
    if (button == nullptr)
        return;
    const std::string name = button->objectName().toStdString();
    int32_t* setting = nullptr;
    std::string row;
    // The prefixes differ, so at most one matches; without a match setting stays null. Position 0
    // makes rfind test only the start of the name.
    for (auto [prefix, target] : {std::pair{"PS_BUTTON_", &VPstart}, std::pair{"CM_BUTTON_", &VPCTMR},
                                  std::pair{"AN_BUTTON_", &VPOTH}})
        if (name.rfind(prefix, 0) == 0) {
            row = prefix;
            setting = target;
        }
    if (setting == nullptr)
        return;
    std::string part = name.substr(row.size());
    // A marker stands for the same layout as the button beneath it, so its suffix is cut off:
    // 2X2_set and 2X2 both end as 2X2.
    for (const char* marker : {"_set", "sel"})
        if (part.size() > std::strlen(marker) && part.compare(part.size() - std::strlen(marker), std::string::npos, marker) == 0)
            part.resize(part.size() - std::strlen(marker));
    for (const auto& [buttonPart, code] : LayoutCodes) {
        if (part != buttonPart)
            continue;
        // One pass shows the marker with the new code and hides the other seven, so the earlier
        // choice needn't be remembered. The suffix rule, _set up to code 3 and sel above it, has
        // to match the names given in buildViewPages.
        for (const auto& [otherPart, otherCode] : LayoutCodes) {
            const std::string marker = row + otherPart + (otherCode <= 3 ? "_set" : "sel");
            Control<QToolButton>(marker.c_str())->setVisible(otherCode == code);
        }
        // Marker and plain button share one place, so the marker has to lie on top to be seen.
        Control<QToolButton>((row + buttonPart + (code <= 3 ? "_set" : "sel")).c_str())->raise();
        *setting = code;
    }
}

void TColorSet::SyncAutoClick()
{
    if (SettingsFilling || !SettingsFilled)
        return;
    // 1 is the automatic mode; SyncManClick stores 2 for the manual one.
    SyncType = 1;
}

void TColorSet::SyncManClick()
{
    if (SettingsFilling || !SettingsFilled)
        return;
    SyncType = 2;
}

void TColorSet::SyncCWClick()
{
    if (SettingsFilling || !SettingsFilled)
        return;
    SyncCW = Control<TCheckBox>("SyncCW")->Checked();
}

void TColorSet::SyncZoomClick()
{
    if (SettingsFilling || !SettingsFilled)
        return;
    SyncZoomMove = Control<TCheckBox>("SyncZoom")->Checked();
}

void TColorSet::zcCheckBox1Click()
{
    if (SettingsFilling || !SettingsFilled)
        return;
    ScoutOrientation4 = Control<TCheckBox>("zcCheckBox2")->Checked();
    ScoutScanlinesAllImages = Control<TCheckBox>("zcCheckBox4")->Checked();
    ScoutImageInImageNew = Control<TCheckBox>("zcCheckBox3")->Checked();
    // Inverted: the checked box stores false.
    ScoutHidden = !Control<TCheckBox>("zcCheckBox1")->Checked();
    // zcRadioButton2 needs no reading, as it is the other half of the pair.
    ScoutAllLines = Control<TRadioButton>("zcRadioButton1")->Checked();
    ScoutRedrawAsynchrone = Control<TCheckBox>("zcCheckBox6")->Checked();
}

// Gets from the displayed name back to the filter code. buildViewPages fills the lists from the
// same InterpolationFilterCodes and InterpolationFilterName, so a chosen entry matches a code. A
// text that matches no name leaves its setting as it was.
void TColorSet::zcSmoothSmallFastChange()
{
    if (SettingsFilling || !SettingsFilled)
        return;
    ScrollGoodQualityEx = Control<TCheckBox>("cbScrollGoodQuality")->Checked();
    for (auto [name, setting] : {std::pair{"zcSmoothSmallFast", &SmoothSmallFast},
                                 std::pair{"zcSmoothSmallGood", &SmoothSmallGood},
                                 std::pair{"zcSmoothBigFast", &SmoothBigFast}, std::pair{"zcSmoothBigGood", &SmoothBigGood}}) {
        const TQVString text = Control<TzComboBox>(name)->Text();
        for (int32_t code : InterpolationFilterCodes())
            if (InterpolationFilterName(static_cast<uint32_t>(code)) == text)
                *setting = code;
    }
}

void TColorSet::ResetMagnifierPanels()
{
    for (const MagnifierButtonOf& m : MagnifierButtonsOf)
        Control<TPanel>(("PAN_" + std::to_string(m.Size)).c_str())->SetColor(ThemeColor);
}

// The magnifier is square, so one size sets both edges. The panels are reset before the chosen one
// is coloured; the other way round, the reset would wipe the new highlight.
void TColorSet::MagnifierButtonClick(int32_t size)
{
    MagGlasWidth = size;
    MagGlasHeight = size;
    ResetMagnifierPanels();
    if (auto* panel = Control<TPanel>(("PAN_" + std::to_string(size)).c_str()))
        panel->SetColor(ThemeHighlightColor);
}

// Collects the zeros in a batch and hands them over with a single Commit. A failure ends in the
// log, so it can't break off the handler that changed the text size.
void TColorSet::resetWindowSizes()
{
    try {
        TIniFileBatch batch(GetConfigDir() + "zuvor.ini");
        for (const char* key : StoredWindowSizes)
            batch.WriteInteger("ViewerSettings", key, 0);
        batch.Commit();
    } catch (const Exception& e) {
        QV_LOG(QV_LOG_ERROR, "The stored window sizes could not be reset: " << e.Message);
    }
}

void TColorSet::ElRadioButton1Click()
{
    if (SettingsFilling)
        return;
    AutoAdjustZoom = true;
    CallIfSet(SettingsCalls.SetDefaultTextSize);
    // Text sizes 10 to 22 map to the bar's positions 0 to 6 in steps of two: 16 gives (16 - 10) /
    // 2 = 3, and an odd 15 is rounded down to 2. A size outside that range puts the bar at 0, so
    // the position stays within the range set in buildSecondPages.
    ElTrackBar1->SetPosition(DefaultFontSize >= 10 && DefaultFontSize <= 22 ? (DefaultFontSize - 10) / 2 : 0);
    FontSizeChanged = true;
    resetWindowSizes();
}

// Moving the bar means choosing the size by hand, so the automatic mode goes off and the manual
// radio button follows.
void TColorSet::ElTrackBar1Change()
{
    AutoAdjustZoom = false;
    Control<TRadioButton>("ElRadioButton2")->SetChecked(true);
    FontSizeChanged = true;
    resetWindowSizes();
}

// Translates list positions through MouseCodes. With nothing selected the index is -1, and the
// range test then keeps that direction's code.
void TColorSet::zcComboBox1Change()
{
    if (SettingsFilling || !SettingsFilled)
        return;
    for (auto [name, setting] : {std::pair{"zcComboBox1", &CWMoveUp}, std::pair{"zcComboBox2", &CWMoveDown},
                                 std::pair{"zcComboBox3", &CWMoveRight}, std::pair{"zcComboBox4", &CWMoveLeft}}) {
        const int32_t entry = Control<TzComboBox>(name)->ItemIndex();
        if (entry >= 0 && entry < static_cast<int32_t>(MouseCodes.size()))
            *setting = MouseCodes[static_cast<size_t>(entry)];
    }
}

// Reads the mammography controls in one go; ElCheckBox15Click and ElCheckBox16Click end here too.
// ElRadioButton5 and ElRadioButton6 choose how the overview is shown, so they are enabled only
// while ElCheckBox4 is checked. Their choice is stored even while they are disabled.
void TColorSet::ElCheckBox4Click()
{
    if (SettingsFilling)
        return;
    const bool overview = Control<TCheckBox>("ElCheckBox4")->Checked();
    Control<TRadioButton>("ElRadioButton5")->setEnabled(overview);
    Control<TRadioButton>("ElRadioButton6")->setEnabled(overview);
    Mammo100ShowOverview = overview;
    Mammo100ShowVisible = Control<TRadioButton>("ElRadioButton5")->Checked();
    MammoSwap100 = Control<TRadioButton>("ElRadioButton8")->Checked();
    MammoLoadOld = Control<TCheckBox>("ElCheckBox5")->Checked();
    MammoLoadOldSingle = Control<TCheckBox>("ElCheckBox8")->Checked();
    MammoNoOverview = Control<TCheckBox>("cbKeine4Uebersicht")->Checked();
    MammoSwapCCMLO = Control<TCheckBox>("ElCheckBox7")->Checked();
    MammoRightLeftView = Control<TCheckBox>("ElCheckBox17")->Checked();
}

// Makes this box and ElCheckBox16 exclude each other while still allowing neither. Only checking
// clears the other box; unchecking leaves it alone. The other flag is written directly as well, so
// the result doesn't hang on whether SetChecked raises OnClick.
void TColorSet::ElCheckBox15Click()
{
    if (Control<TCheckBox>("ElCheckBox15")->Checked()) {
        MammoLoadLandscape = true;
        Control<TCheckBox>("ElCheckBox16")->SetChecked(false);
        MammoLoadSameLandscape = false;
    } else {
        MammoLoadLandscape = false;
    }
    ElCheckBox4Click();
}

// Mirror image of ElCheckBox15Click: of the two boxes, the one checked last wins.
void TColorSet::ElCheckBox16Click()
{
    if (Control<TCheckBox>("ElCheckBox16")->Checked()) {
        MammoLoadSameLandscape = true;
        Control<TCheckBox>("ElCheckBox15")->SetChecked(false);
        MammoLoadLandscape = false;
    } else {
        MammoLoadSameLandscape = false;
    }
    ElCheckBox4Click();
}

void TColorSet::cbAutoDetectClick()
{
    if (SettingsFilling)
        return;
    AutoDetectDiscs = Control<TCheckBox>("cbAutoDetect")->Checked();
    AutoScanDiscs = Control<TCheckBox>("cbAutoScan")->Checked();
}

void TColorSet::btnAddDirClick()
{
    // Only five folders reach the file: a sixth would be dropped unseen.
    if (ElTree2->Items().RootCount() >= MaxScanFolders) {
        if (Application != nullptr)
            Application->MessageBox("Es können höchstens " + TQVString(MaxScanFolders) +
                                        " Verzeichnisse eingetragen werden.",
                                    "Einstellungen", MB_OK);
        return;
    }
    if (ShowDirChangeCall)
        ShowDirChangeCall(nullptr);
    // Set whatever happened in the dialog, because ShowDirChangeCall returns no result.
    DirListChanged = true;
}

void TColorSet::btnChangeDirClick()
{
    TElTreeItem* row = ElTree2->Selected();
    if (row == nullptr)
        return;
    if (ShowDirChangeCall)
        ShowDirChangeCall(row);
    DirListChanged = true;
}

void TColorSet::btnDelDirClick()
{
    TElTreeItem* row = ElTree2->Selected();
    // Without a selected row nothing is removed, so the list must not be marked as changed either.
    if (row == nullptr)
        return;
    ElTree2->Items().DeleteItem(row);
    DirListChanged = true;
}

void TColorSet::ElShellTree1AfterSelectionChange()
{
    edPath->SetText(ElShellTree1->SelectedPath());
}

void TColorSet::zcComboBox5Change()
{
    const int32_t entry = zcComboBox5->ItemIndex();
    // Entries 0, 1 and 2 store 1, 2 and 3; an index of -1, with nothing selected, also gives 1.
    MessageStudyNotFound = entry == 1 ? 2 : entry == 2 ? 3 : 1;
}

// The settings dialog's "Standard Werte" buttons.

#include "TColorSet.h"

#include "QVEnvironment.h"
#include "SettingsControllerCalls.h"
#include "SettingsGlobals.h"
#include "TIniFile.h"
#include "TzColorBtn.h"
#include "TzComboBox.h"
#include "TzcColorComboBox.h"
#include "VclControls.h"

#include <QToolButton>

#include <string>

// Puts the controls of a settings page back to default values when its button is pressed;
// bindActions connects the buttons to these methods. Some methods set the controls and then go
// through the handler that a user's click would reach, others write the globals themselves beside
// the controls. Controls and globals have to agree afterwards, since the shared handlers read
// whole groups of controls back. The values are fixed in the code, except those for lines and
// measurements, which are read from an ini file in the configuration folder.
void TColorSet::zColorBtn1Click()
{
    // List number and colour. The eight print lists, 7 to 12, 14 and 16, share one value, while
    // the eight screen lists differ from one another.
    const std::pair<int32_t, uint32_t> colours[] = {
        {1, 32896},     {2, 65280},     {3, 3145645},   {4, 55295},     {5, 65535},     {6, 15128749},
        {13, 8036607},  {15, 12180223}, {16, 16777215}, {14, 16777215}, {12, 16777215}, {11, 16777215},
        {10, 16777215}, {9, 16777215},  {8, 16777215},  {7, 16777215}};
    for (const auto& [list, colour] : colours)
        Control<TzcColorComboBox>(("zcColorComboBox" + std::to_string(list)).c_str())->SetSelected(colour);
    Control<TCheckBox>("cbLegendAnnotationColor")->SetChecked(false);
    // Has to come last, because it reads the sixteen lists back into the globals and builds the
    // colour sets from them.
    zcColorComboBox1Change();
}

void TColorSet::zColorBtn5Click()
{
    // Handing over the button reuses the click path, which stores the code and moves the marker: 3
    // for the PS and CM rows, 0 for the AN row.
    for (const char* name : {"PS_BUTTON_2X2", "CM_BUTTON_2X2", "AN_BUTTON_1"})
        PS_BUTTON_1Click(Control<QToolButton>(name));
    Control<TCheckBox>("ElCheckBox2")->SetChecked(true);
}

void TColorSet::zColorBtn3Click()
{
    Control<TRadioButton>("SyncAuto")->SetChecked(true);
    Control<TCheckBox>("SyncCW")->SetChecked(false);
    Control<TCheckBox>("SyncZoom")->SetChecked(false);
}

void TColorSet::zColorBtn9Click()
{
    if (SettingsFilling || !SettingsFilled)
        return;
    Control<TCheckBox>("zcCheckBox1")->SetChecked(true);
    Control<TCheckBox>("zcCheckBox2")->SetChecked(false);
    Control<TCheckBox>("zcCheckBox3")->SetChecked(true);
    Control<TCheckBox>("zcCheckBox4")->SetChecked(false);
    Control<TCheckBox>("zcCheckBox6")->SetChecked(false);
    Control<TRadioButton>("zcRadioButton1")->SetChecked(true);
}

void TColorSet::GLclick()
{
    Control<TCheckBox>("cbScrollGoodQuality")->SetChecked(false);
    for (auto [name, code] : {std::pair{"zcSmoothSmallFast", 17}, std::pair{"zcSmoothSmallGood", 17},
                              std::pair{"zcSmoothBigFast", 0}, std::pair{"zcSmoothBigGood", 17}}) {
        auto* list = Control<TzComboBox>(name);
        // The entry is found by the filter's name, so its place in the list doesn't matter.
        // findText gives -1 for a missing name, which leaves nothing selected.
        list->SetItemIndex(list->findText(QString::fromStdString(InterpolationFilterName(static_cast<uint32_t>(code)))));
    }
    SmoothSmallFast = 17;
    SmoothSmallGood = 17;
    SmoothBigFast = 0;
    SmoothBigGood = 17;
}

void TColorSet::btnDefaultMAClick()
{
    AutoAdjustZoom = true;
    CallIfSet(SettingsCalls.SetDefaultTextSize);
    Control<TRadioButton>("ElRadioButton1")->SetChecked(true);
    ElTrackBar1->SetPosition(DefaultFontSize >= 10 && DefaultFontSize <= 22 ? (DefaultFontSize - 10) / 2 : 0);
    FontSizeChanged = true;
}

void TColorSet::btnDefaultMausClick()
{
    // Keeps zcComboBox1Change from acting while the lists change one after another; the codes are
    // written here instead. They have to agree with MouseCodes: entry 2, chosen for right, is code
    // 7. The flag must be cleared at the end, or the handlers that test it would stay blocked.
    SettingsFilling = true;
    CWMoveRight = 7;
    CWMoveLeft = 8;
    CWMoveDown = 5;
    CWMoveUp = 6;
    Control<TzComboBox>("zcComboBox1")->SetItemIndex(0);
    Control<TzComboBox>("zcComboBox2")->SetItemIndex(1);
    Control<TzComboBox>("zcComboBox3")->SetItemIndex(2);
    Control<TzComboBox>("zcComboBox4")->SetItemIndex(3);
    SettingsFilling = false;
}

void TColorSet::btnDefaultMammoClick()
{
    Control<TCheckBox>("ElCheckBox4")->SetChecked(true);
    Control<TRadioButton>("ElRadioButton5")->SetChecked(true);
    Control<TRadioButton>("ElRadioButton7")->SetChecked(true);
    Control<TCheckBox>("ElCheckBox5")->SetChecked(true);
    Control<TCheckBox>("ElCheckBox8")->SetChecked(false);
    Control<TCheckBox>("ElCheckBox7")->SetChecked(false);
    Control<TCheckBox>("ElCheckBox15")->SetChecked(false);
    Control<TCheckBox>("ElCheckBox16")->SetChecked(false);
    Control<TCheckBox>("cbKeine4Uebersicht")->SetChecked(false);
    // Written out beside the boxes, so these globals match them even if SetChecked raises no
    // OnClick.
    MammoSwapCCMLO = false;
    MammoSwap100 = false;
    Mammo100ShowOverview = true;
    Mammo100ShowVisible = true;
    MammoLoadOld = true;
    MammoLoadOldSingle = false;
    MammoNoOverview = false;
}

void TColorSet::DefaultMessung()
{
    {
        const TIniFile server(GetConfigDir() + "RAZUzoruv.ini");
        // The last argument is the value used when the key is missing. Flags are stored as
        // integers, and anything but 0 counts as true.
        ScanlineWidthActive = server.ReadInteger("Misc", "ScanlineWidthActive", 1);
        ScanlineWidthInactive = server.ReadInteger("Misc", "ScanlineWidthInactive", 1);
        ScanlineActiveShadow = server.ReadInteger("Misc", "ScanlineActiveShadow", 0) != 0;
        ScanlineInactiveShadow = server.ReadInteger("Misc", "ScanlineInactiveShadow", 0) != 0;
        AntiAliasedScanline = server.ReadInteger("Misc", "ScanlineAntiAlias", 1) != 0;
        AntiAliasedAnnotations = server.ReadInteger("Misc", "AnnotationAntiAlias", 1) != 0;
        AnnotationShadow = server.ReadInteger("Misc", "AnnotationShadow", 1) != 0;
        AnnoPenSizeScreen = server.ReadInteger("Misc", "AnnoPenSizeScreen", 1);
        AnnoLegend = server.ReadInteger("Misc", "AnnoLegend", 1) != 0;
        MeasureOnFocusedOnly = server.ReadInteger("Misc", "MeasureOnFocusedOnly", 1) != 0;
        AnnoPfeilBreite = server.ReadInteger("Misc", "AnnoPfeilBreite", 3);
        // The double and triple widths are kept ready, so they have to be renewed together with
        // the base: 3 gives 6 and 9.
        AnnoPfeilBreite2 = 2 * AnnoPfeilBreite;
        AnnoPfeilBreite3 = 3 * AnnoPfeilBreite;
    }
    Control<TCheckBox>("ElCheckBox9")->SetChecked(AntiAliasedScanline);
    Control<TCheckBox>("ElCheckBox10")->SetChecked(ScanlineActiveShadow);
    Control<TCheckBox>("ElCheckBox11")->SetChecked(ScanlineInactiveShadow);
    Control<TCheckBox>("ElCheckBox19")->SetChecked(MeasureOnFocusedOnly);
    Control<TEdit>("Edit7")->SetText(TQVString(ScanlineWidthActive));
    Control<TEdit>("Edit8")->SetText(TQVString(ScanlineWidthInactive));
    Control<TCheckBox>("ElCheckBox12")->SetChecked(AntiAliasedAnnotations);
    Control<TCheckBox>("ElCheckBox13")->SetChecked(AnnotationShadow);
    Control<TEdit>("Edit9")->SetText(TQVString(AnnoPenSizeScreen));
    Control<TEdit>("Edit10")->SetText(TQVString(AnnoPfeilBreite));
    Control<TCheckBox>("ElCheckBox14")->SetChecked(AnnoLegend);
}

void TColorSet::btnDefaultMessagesClick()
{
    // Entry 0 belongs to the value 1, as in zcComboBox5Change.
    zcComboBox5->SetItemIndex(0);
    MessageStudyNotFound = 1;
}

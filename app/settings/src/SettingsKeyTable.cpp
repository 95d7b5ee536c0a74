/*
 * Keeps the settings as one constant table and answers lookups over it. A row ties a setting's
 * dialog page, section, key, control, conversion, default text and moment of effect to the address
 * of the global variable behind it, so code that walks the rows needs no branch per setting.
 * SettingsKeys builds the table on first use, SettingsKeysOfPage picks one page's rows as pointers
 * into it, and SettingsFillOrder gives the order of the pages. The page name is the only link
 * between the two lists and must be spelt alike in both. No setting's value is read or written
 * here.
 */
#include "SettingsKeyTable.h"

#include "SettingsGlobals.h"

#include <cstring>

// The built-in paths (nullptr as default) have Linux forms that depend on the
// environment: the loader's DefaultBaseDir and DefaultSCExportPath.
const std::vector<SettingsKey>& SettingsKeys()
{
    using C = SettingConversion;
    // The first column is not the page number: 5 goes with CFG_1, and 7 spans several pages from
    // CFG_6 to CFG_19. The control column can hold two names joined by '|', not always in rising
    // order (zcRadioButton6|zcRadioButton5), and it is no unique key, since the ten scan folder
    // rows share ElTree2. Defaults are text for numbers and colours too: 32896 is 128 * 256 + 128,
    // so red 128, green 128 and blue 0, red being the lowest byte. BaseDir and SCExportPath have
    // nullptr there, so test the default before reading it as text.
    static const std::vector<SettingsKey> keys = {
        {1, "CFG_9", "ViewerSettings", "colScanline", "zcColorComboBox1", C::Colour, "32896", SettingActs::AtOnce, &colScanline},
        {1, "CFG_9", "ViewerSettings", "colAktiveScanline", "zcColorComboBox2", C::Colour, "65280", SettingActs::AtOnce, &colAktiveScanline},
        {1, "CFG_9", "ViewerSettings", "colAnnotation", "zcColorComboBox3", C::Colour, "3145645", SettingActs::AtOnce, &colAnnotation},
        {1, "CFG_9", "ViewerSettings", "colAnnotationMove", "zcColorComboBox4", C::Colour, "55295", SettingActs::AtOnce, &colAnnotationMove},
        {1, "CFG_9", "ViewerSettings", "colTmpRahmen", "zcColorComboBox5", C::Colour, "65535", SettingActs::AtOnce, &colTmpRahmen},
        {1, "CFG_9", "ViewerSettings", "colTextAnnotation", "zcColorComboBox6", C::Colour, "15128749", SettingActs::AtOnce, &colTextAnnotation},
        {1, "CFG_9", "ViewerSettings", "colPRAnnotation", "zcColorComboBox13", C::Colour, "8036607", SettingActs::AtOnce, &colPRAnnotation},
        {1, "CFG_9", "ViewerSettings", "colPRAnnotationFill", "zcColorComboBox15", C::Colour, "12180223", SettingActs::AtOnce, &colPRAnnotationFill},
        {1, "CFG_9", "ViewerSettings", "colPrintScanline", "zcColorComboBox12", C::Colour, "16777215", SettingActs::AtOnce, &colPrintScanline},
        {1, "CFG_9", "ViewerSettings", "colPrintAktiveScanline", "zcColorComboBox11", C::Colour, "16777215", SettingActs::AtOnce, &colPrintAktiveScanline},
        {1, "CFG_9", "ViewerSettings", "colPrintAnnotation", "zcColorComboBox10", C::Colour, "16777215", SettingActs::AtOnce, &colPrintAnnotation},
        {1, "CFG_9", "ViewerSettings", "colPrintAnnotationMove", "zcColorComboBox9", C::Colour, "16777215", SettingActs::AtOnce, &colPrintAnnotationMove},
        {1, "CFG_9", "ViewerSettings", "colPrintTmpRahmen", "zcColorComboBox8", C::Colour, "16777215", SettingActs::AtOnce, &colPrintTmpRahmen},
        {1, "CFG_9", "ViewerSettings", "colPrintTextAnnotation", "zcColorComboBox7", C::Colour, "16777215", SettingActs::AtOnce, &colPrintTextAnnotation},
        {1, "CFG_9", "ViewerSettings", "colPrintPRAnnotation", "zcColorComboBox14", C::Colour, "16777215", SettingActs::AtOnce, &colPrintPRAnnotation},
        {1, "CFG_9", "ViewerSettings", "colPrintPRAnnotationFill", "zcColorComboBox16", C::Colour, "16777215", SettingActs::AtOnce, &colPrintPRAnnotationFill},
        {1, "CFG_9", "ViewerSettings", "LegendAnnotationColor", "cbLegendAnnotationColor", C::Ticked, "0", SettingActs::OnSave, &LegendAnnotationColor},
        {2, "CFG_2", "Webportal", "BaseDir", "ed_DownPath", C::Text, nullptr, SettingActs::NextStart, &BaseDir},
        {2, "CFG_2", "Webportal", "MaxDownloads", "ed_MaxDown", C::Number, "10", SettingActs::NextStart, &MaxDownloads},
        {2, "CFG_2", "Webportal", "UpServer", "ed_UpServer", C::Text, "", SettingActs::NextStart, &UpServer},
        {2, "CFG_2", "Webportal", "UpAppStart", "cbUpStart", C::Ticked, "0", SettingActs::NextStart, &UpAppStart},
        {2, "CFG_2", "Webportal", "UseIEProxy", "ElRadioButton9|ElRadioButton10", C::RadioPair, "1", SettingActs::OnSave, &UseIEProxy},
        {2, "CFG_2", "Webportal", "UseProxyServer", "Edit3", C::Text, "", SettingActs::OnSave, &UseProxyServer},
        {2, "CFG_2", "Webportal", "UseProxyPort", "Edit4", C::NumberBlankZero, "0", SettingActs::OnSave, &UseProxyPort},
        {2, "CFG_2", "Webportal", "UseProxyUser", "Edit5", C::Text, "", SettingActs::OnSave, &UseProxyUser},
        {2, "CFG_2", "Webportal", "UseProxyPass", "Edit6", C::Text, "", SettingActs::OnSave, &UseProxyPass},
        {3, "CFG_3", "ViewerSettings", "VPstart", "PS_BUTTON_", C::LayoutRow, "3", SettingActs::AtOnce, &VPstart},
        {3, "CFG_3", "ViewerSettings", "VPCTMR", "CM_BUTTON_", C::LayoutRow, "3", SettingActs::AtOnce, &VPCTMR},
        {3, "CFG_3", "ViewerSettings", "VPOTH", "AN_BUTTON_", C::LayoutRow, "0", SettingActs::AtOnce, &VPOTH},
        {3, "CFG_3", "ViewerSettings", "ScrollBarOnVP", "ElCheckBox2", C::Ticked, "1", SettingActs::AtOnce, &ScrollBarOnVP},
        {4, "CFG_4", "ViewerSettings", "ScoutOrientation4", "zcCheckBox2", C::Ticked, "0", SettingActs::AtOnce, &ScoutOrientation4},
        {4, "CFG_4", "ViewerSettings", "ScoutScanlinesAllImages", "zcCheckBox4", C::Ticked, "0", SettingActs::AtOnce, &ScoutScanlinesAllImages},
        {4, "CFG_4", "ViewerSettings", "ScoutImageInImageNew", "zcCheckBox3", C::Ticked, "0", SettingActs::AtOnce, &ScoutImageInImageNew},
        {4, "CFG_4", "ViewerSettings", "ScoutHidden", "zcCheckBox1", C::TickedInverse, "0", SettingActs::AtOnce, &ScoutHidden},
        {4, "CFG_4", "ViewerSettings", "ScoutAllLines", "zcRadioButton1|zcRadioButton2", C::RadioPair, "1", SettingActs::AtOnce, &ScoutAllLines},
        {4, "CFG_4", "ViewerSettings", "ScoutRedrawAsynchrone", "zcCheckBox6", C::Ticked, "0", SettingActs::AtOnce, &ScoutRedrawAsynchrone},
        {5, "CFG_1", "ViewerSettings", "SyncType", "SyncAuto|SyncMan", C::SyncRadio, "1", SettingActs::AtOnce, &SyncType},
        {5, "CFG_1", "ViewerSettings", "SyncCW", "SyncCW", C::Ticked, "0", SettingActs::AtOnce, &SyncCW, true},
        {5, "CFG_1", "ViewerSettings", "SyncZoomMove", "SyncZoom", C::Ticked, "0", SettingActs::AtOnce, &SyncZoomMove, true},
        {6, "CFG_5", "ViewerSettings", "SmoothSmallFast", "zcSmoothSmallFast", C::SmoothingList, "17", SettingActs::AtOnce, &SmoothSmallFast},
        {6, "CFG_5", "ViewerSettings", "SmoothSmallGood", "zcSmoothSmallGood", C::SmoothingList, "17", SettingActs::AtOnce, &SmoothSmallGood},
        {6, "CFG_5", "ViewerSettings", "SmoothBigFast", "zcSmoothBigFast", C::SmoothingList, "0", SettingActs::AtOnce, &SmoothBigFast},
        {6, "CFG_5", "ViewerSettings", "SmoothBigGood", "zcSmoothBigGood", C::SmoothingList, "17", SettingActs::AtOnce, &SmoothBigGood},
        {6, "CFG_5", "ViewerSettings", "ScrollGoodQualityEx", "cbScrollGoodQuality", C::Ticked, "1", SettingActs::AtOnce, &ScrollGoodQualityEx},
        {7, "CFG_6", "ViewerSettings", "IODServer", "edServerIP", C::Text, "127.0.0.1", SettingActs::OnSave, &IODServer},
        {7, "CFG_6", "ViewerSettings", "IODDataPort", "edServerPortData", C::Number, "3350", SettingActs::OnSave, &IODDataPort},
        {7, "CFG_6", "ViewerSettings", "IODControlPort", "edServerPortControl", C::Number, "3360", SettingActs::OnSave, &IODControlPort},
        {7, "CFG_6", "ViewerSettings", "IODWPPort", "edWPPort", C::Number, "80", SettingActs::NextStart, &IODWPPort},
        {7, "CFG_6", "ViewerSettings", "LoadOnlyFirstImage", "zcRadioButton6|zcRadioButton5", C::RadioPair, "1", SettingActs::NextStart, &LoadOnlyFirstImage},
        {7, "CFG_6", "ViewerSettings", "PrefetchImages", "zcCheckBox5", C::Ticked, "1", SettingActs::NextStart, &PrefetchImages},
        {7, "CFG_6", "ViewerSettings", "PrefetchImageCount", "Edit1", C::Number, "10", SettingActs::NextStart, &PrefetchImageCount},
        {7, "CFG_7", "ViewerSettings", "SortOnDate", "zcRadioButton7|zcRadioButton8", C::RadioPair, "1", SettingActs::NextStart, &SortOnDate},
        {7, "CFG_7", "ViewerSettings", "FirstStudyOnAllMonitors", "zcRadioButton9|zcRadioButton10", C::RadioPair, "1", SettingActs::NextStart, &FirstStudyOnAllMonitors},
        {7, "CFG_7", "ViewerSettings", "AutoLoadOnlySameModality", "zcCheckBox8", C::Ticked, "1", SettingActs::NextStart, &AutoLoadOnlySameModality},
        {7, "CFG_7", "ViewerSettings", "SelectedStudyOnTop", "ElCheckBox18", C::Ticked, "1", SettingActs::OnSave, &SelectedStudyOnTop},
        {7, "CFG_7", "ViewerSettings", "WPListStudyLevel", "ElCheckBox20", C::Ticked, "1", SettingActs::OnSave, &WPListStudyLevel},
        {7, "CFG_7", "ViewerSettings", "ShowBitmapOnReport", "zcCheckBox7", C::Ticked, "0", SettingActs::NextStart, &ShowBitmapOnReport},
        {7, "CFG_7", "ViewerSettings", "UseHistogramForPatientProtocol", "zcCheckBox9", C::Ticked, "1", SettingActs::NextStart, &UseHistogramForPatientProtocol},
        {7, "CFG_8", "PrintSettings", "PrintOnlyDiffernetText", "zcRadioButton16|zcRadioButton15", C::RadioPair, "0", SettingActs::NextStart, &PrintOnlyDifferentText},
        {7, "CFG_8", "PrintSettings", "PrintLogo", "ElCheckBox1", C::Ticked, "1", SettingActs::NextStart, &PrintLogo},
        {7, "CFG_8", "PrintSettings", "PrintLogoShortSide", "ElRadioButton3|ElRadioButton4", C::RadioPair, "1", SettingActs::NextStart, &PrintLogoShortSide},
        {7, "CFG_8", "PrintSettings", "PrintSideNumber", "ElCheckBox3", C::Ticked, "1", SettingActs::NextStart, &PrintSideNumber},
        {7, "CFG_8", "PrintSettings", "PrintLogoFontSize", "ed_PrintFontSize", C::Number, "14", SettingActs::NextStart, &PrintLogoFontSize},
        {7, "CFG_8", "PrintSettings", "PrintLogoText", "me_PrintText", C::Text, "Kein Praxis Text ausgewählt", SettingActs::NextStart, &PrintLogoText},
        {7, "CFG_11", "PrintSettings", "MagGlasWidth", "PAN_", C::MagnifierSize, "300", SettingActs::AtOnce, &MagGlasWidth},
        {7, "CFG_11", "PrintSettings", "MagGlasHeight", "", C::MagnifierSize, "300", SettingActs::AtOnce, &MagGlasHeight},
        {7, "CFG_12", "LayoutSettings", "DefaultFontSize", "ElTrackBar1", C::FontSizeSlider, "14", SettingActs::NextStart, &DefaultFontSize},
        {7, "CFG_12", "LayoutSettings", "AutoAdjustZoom", "ElRadioButton1|ElRadioButton2", C::RadioPair, "1", SettingActs::AtOnce, &AutoAdjustZoom},
        {7, "CFG_13", "ViewerSettings", "CWMoveLeft", "zcComboBox4", C::MouseList, "8", SettingActs::AtOnce, &CWMoveLeft},
        {7, "CFG_13", "ViewerSettings", "CWMoveRight", "zcComboBox3", C::MouseList, "7", SettingActs::AtOnce, &CWMoveRight},
        {7, "CFG_13", "ViewerSettings", "CWMoveDown", "zcComboBox2", C::MouseList, "5", SettingActs::AtOnce, &CWMoveDown},
        {7, "CFG_13", "ViewerSettings", "CWMoveUp", "zcComboBox1", C::MouseList, "6", SettingActs::AtOnce, &CWMoveUp},
        {7, "CFG_14", "ViewerSettings", "MammoSwapCCMLO", "ElCheckBox7", C::Ticked, "0", SettingActs::AtOnce, &MammoSwapCCMLO},
        {7, "CFG_14", "ViewerSettings", "MammoSwap100", "ElRadioButton8|ElRadioButton7", C::RadioPair, "0", SettingActs::AtOnce, &MammoSwap100},
        {7, "CFG_14", "ViewerSettings", "Mammo100ShowOverview", "ElCheckBox4", C::Ticked, "1", SettingActs::AtOnce, &Mammo100ShowOverview},
        {7, "CFG_14", "ViewerSettings", "Mammo100ShowVisible", "ElRadioButton5|ElRadioButton6", C::RadioPair, "1", SettingActs::AtOnce, &Mammo100ShowVisible},
        {7, "CFG_14", "ViewerSettings", "MammoLoadOld", "ElCheckBox5", C::Ticked, "1", SettingActs::AtOnce, &MammoLoadOld},
        {7, "CFG_14", "ViewerSettings", "MammoLoadOldSingle", "ElCheckBox8", C::Ticked, "0", SettingActs::AtOnce, &MammoLoadOldSingle},
        {7, "CFG_14", "ViewerSettings", "MammoNoOverview", "cbKeine4Uebersicht", C::Ticked, "0", SettingActs::AtOnce, &MammoNoOverview},
        {7, "CFG_14", "ViewerSettings", "MammoLoadLandscape", "ElCheckBox15", C::Ticked, "0", SettingActs::AtOnce, &MammoLoadLandscape},
        {7, "CFG_14", "ViewerSettings", "MammoLoadSameLandscape", "ElCheckBox16", C::Ticked, "0", SettingActs::AtOnce, &MammoLoadSameLandscape},
        {7, "CFG_14", "ViewerSettings", "MammoRightLeftView", "ElCheckBox17", C::Ticked, "0", SettingActs::AtOnce, &MammoRightLeftView},
        {7, "CFG_17", "ViewerSettings", "AutoDetectDiscs", "cbAutoDetect", C::Ticked, "1", SettingActs::AtOnce, &AutoDetectDiscs},
        {7, "CFG_17", "ViewerSettings", "AutoScanDiscs", "cbAutoScan", C::Ticked, "1", SettingActs::AtOnce, &AutoScanDiscs},
        {7, "CFG_16", "ViewerSettings", "SCExportType", "ElPageControl1", C::ExportSheet, "2", SettingActs::OnSave, &SCExportType},
        {7, "CFG_16", "ViewerSettings", "SCExportSubdir", "Subdir_BI|Subdir_JP", C::ExportSubdir, "1", SettingActs::OnSave, &SCExportSubdir},
        {7, "CFG_16", "ViewerSettings", "SCExportColorIn", "Color_BI", C::ListIndex, "0", SettingActs::OnSave, &SCExportColorIn},
        {7, "CFG_16", "ViewerSettings", "SCExportQualityIn", "Quality_JP", C::ListIndex, "0", SettingActs::OnSave, &SCExportQualityIn},
        {7, "CFG_16", "ViewerSettings", "SCExportPath", "edPath", C::Text, nullptr, SettingActs::OnSave, &SCExportPath},
        {7, "CFG_18", "ViewerSettings", "AntiAliasedScanline", "ElCheckBox9", C::Ticked, "1", SettingActs::OnSave, &AntiAliasedScanline},
        {7, "CFG_18", "ViewerSettings", "ScanlineActiveShadow", "ElCheckBox10", C::Ticked, "0", SettingActs::OnSave, &ScanlineActiveShadow},
        {7, "CFG_18", "ViewerSettings", "ScanlineInactiveShadow", "ElCheckBox11", C::Ticked, "0", SettingActs::OnSave, &ScanlineInactiveShadow},
        {7, "CFG_18", "ViewerSettings", "ScanlineWidthActive", "Edit7", C::Number, "1", SettingActs::OnSave, &ScanlineWidthActive},
        {7, "CFG_18", "ViewerSettings", "ScanlineWidthInactive", "Edit8", C::Number, "1", SettingActs::OnSave, &ScanlineWidthInactive},
        {7, "CFG_18", "ViewerSettings", "AntiAliasedAnnotations", "ElCheckBox12", C::Ticked, "1", SettingActs::OnSave, &AntiAliasedAnnotations},
        {7, "CFG_18", "ViewerSettings", "AnnotationShadow", "ElCheckBox13", C::Ticked, "1", SettingActs::OnSave, &AnnotationShadow},
        {7, "CFG_18", "ViewerSettings", "AnnoPenSizeScreen", "Edit9", C::Number, "1", SettingActs::OnSave, &AnnoPenSizeScreen},
        {7, "CFG_18", "ViewerSettings", "AnnoPfeilBreite", "Edit10", C::Number, "3", SettingActs::OnSave, &AnnoPfeilBreite},
        {7, "CFG_18", "ViewerSettings", "AnnoLegend", "ElCheckBox14", C::Ticked, "1", SettingActs::OnSave, &AnnoLegend},
        {7, "CFG_18", "ViewerSettings", "MeasureOnFocusedOnly", "ElCheckBox19", C::Ticked, "1", SettingActs::OnSave, &MeasureOnFocusedOnly},
        {7, "CFG_19", "ViewerSettings", "MessageStudyNotFound", "zcComboBox5", C::MessageList, "1", SettingActs::AtOnce, &MessageStudyNotFound},
        {8, "CFG_17", "ViewerSettings", "DirectoryScan", "ElTree2", C::ScanFolder, "", SettingActs::OnSave, &DirectoryScan},
        {8, "CFG_17", "ViewerSettings", "DirectoryScan2", "ElTree2", C::ScanFolder, "", SettingActs::OnSave, &DirectoryScan2},
        {8, "CFG_17", "ViewerSettings", "DirectoryScan3", "ElTree2", C::ScanFolder, "", SettingActs::OnSave, &DirectoryScan3},
        {8, "CFG_17", "ViewerSettings", "DirectoryScan4", "ElTree2", C::ScanFolder, "", SettingActs::OnSave, &DirectoryScan4},
        {8, "CFG_17", "ViewerSettings", "DirectoryScan5", "ElTree2", C::ScanFolder, "", SettingActs::OnSave, &DirectoryScan5},
        {8, "CFG_17", "ViewerSettings", "DirectoryScanName", "ElTree2", C::ScanFolder, "", SettingActs::OnSave, &DirectoryScanName},
        {8, "CFG_17", "ViewerSettings", "DirectoryScan2Name", "ElTree2", C::ScanFolder, "", SettingActs::OnSave, &DirectoryScan2Name},
        {8, "CFG_17", "ViewerSettings", "DirectoryScan3Name", "ElTree2", C::ScanFolder, "", SettingActs::OnSave, &DirectoryScan3Name},
        {8, "CFG_17", "ViewerSettings", "DirectoryScan4Name", "ElTree2", C::ScanFolder, "", SettingActs::OnSave, &DirectoryScan4Name},
        {8, "CFG_17", "ViewerSettings", "DirectoryScan5Name", "ElTree2", C::ScanFolder, "", SettingActs::OnSave, &DirectoryScan5Name},
    };
    // The static is built on the first call, and C++ makes a second thread wait until that is
    // done, so no caller sees a half-filled table. Being local, it can also be used while other
    // files still initialise their globals: the rows hold the addresses of the variables, which
    // are fixed before the variables have their values. The vector is constant and the same one
    // goes out on each call, so a pointer to a row stays valid until the program ends. None of
    // this guards the variables themselves against use from several threads.
    return keys;
}

// Compares the page of each row with strcmp, so the match is exact and case counts: CFG_1 gives
// SyncType, SyncCW and SyncZoomMove but nothing of CFG_11 or CFG_12, and cfg_1 gives nothing at
// all. A page without rows, such as CFG_10, gives an empty list and no error. The argument must be
// a terminated string and not null, because strcmp reads it unchecked. The rows come in table
// order, so moving a row in the table changes the order in which callers meet it.
std::vector<const SettingsKey*> SettingsKeysOfPage(const char* page)
{
    // Holds pointers instead of copies: the rows stay the property of the table, must not be
    // deleted by the caller, and cannot be changed through these pointers.
    std::vector<const SettingsKey*> keys;
    // The walk goes on to the end of the table, because the rows of a page need not lie together.
    // CFG_17 has AutoDetectDiscs and AutoScanDiscs, then come CFG_16, CFG_18 and CFG_19, and its
    // ten folder rows close the table; stopping at the first row of another page would give 2 keys
    // instead of 12. The loop variable has to stay a reference, since its address goes into the
    // list: with a copy, each pointer would lead to a local object that is gone after its turn.
    for (const SettingsKey& key : SettingsKeys())
        if (std::strcmp(key.Page, page) == 0)
            keys.push_back(&key);
    // The list belongs to the caller, who may sort or shorten it without touching the table or the
    // result of another call.
    return keys;
}

// Names the 17 pages that have rows in the table, each once. The list is kept by hand: a page
// added to the table but not here would be missed by code that follows this order, and a name
// without rows would only give an empty list from SettingsKeysOfPage. Neither the table nor a sort
// can stand in for it. The table has CFG_4 before CFG_1, here it is the other way round, and
// sorting as text would put CFG_11 between CFG_1 and CFG_2.
const std::vector<const char*>& SettingsFillOrder()
{
    // The order users find the pages in, which is not the order of the page
    // numbers (CFG_9 is the colour page and comes first).
    static const std::vector<const char*> order = {"CFG_9",  "CFG_2",  "CFG_3",  "CFG_1",  "CFG_4",  "CFG_5",
                                                   "CFG_6",  "CFG_7",  "CFG_8",  "CFG_11", "CFG_12", "CFG_13",
                                                   "CFG_14", "CFG_17", "CFG_16", "CFG_18", "CFG_19"};
    // Built once and shared by constant reference, like the table. The entries are string
    // literals, so a name taken from the list stays valid and can go straight to
    // SettingsKeysOfPage. Doing that for the whole list reaches each row of the table exactly
    // once, with both groups of CFG_17 together.
    return order;
}

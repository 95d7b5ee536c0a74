/*
 * Loads the viewer's settings from the main settings file in the configuration folder into global
 * variables, and stores the monitor table of the current start back into that file. ReadSettings
 * goes through the sections with one reader object, fills colour sets and other derived values as
 * soon as their sources are known, and lets the presence of a marker file in the program folder
 * override part of the result. Values that depend on these overrides are therefore worked out
 * last. Reading and saving share the path, the key format and the limit on the monitor count, so a
 * stored table can be read back at the next start.
 */
#include "StartScreen.h"

#include "MonitorString.h"
#include "SettingsGlobals.h"
#include "SettingsIniReader.h"
#include "SettingsLinuxForms.h"

#include "QVEnvironment.h"
#include "QVLog.h"
#include "WriteFileSafely.h"
#include "TApplication.h"
#include "TIniFile.h"
#include "VclException.h"

#include <QFont>
#include <QLabel>

#include <algorithm>
#include <filesystem>

namespace {

// The first-start copy and the damage check in SettingsFirstRun.cpp name the same file through
// strings of their own. A new name has to be set there too, or the checked file and the file read
// here part ways.
const char* const MainSettingsFileName = "zuvor.ini";

// Folder and name are joined with nothing in between, so GetConfigDir has to end with the path
// separator. ReadSettings and SaveMonitorSettings both take the path from here and so work on the
// same file.
TQVString MainSettingsPath()
{
    return GetConfigDir() + MainSettingsFileName;
}

// Builds the key of one monitor field, with n counted from 0: MonitorKey(0, "Left") gives
// "Monitor0->Left". All monitors share one section, and the number in the key keeps them apart.
// Existing files hold keys in this form, so a changed format would make their tables read as
// zeros.
TQVString MonitorKey(int32_t n, const char* field)
{
    return "Monitor" + TQVString(n) + "->" + field;
}

// The values go in by position, so their order must follow the fields of the set.
// colTextAnnotation stands in the first and the seventh place on purpose of the layout, not as a
// list of distinct colours. The set is a copy: a colour changed later reaches it only when this
// runs again.
void FillScreenColorSet()
{
    ActiveColorSet = {colTextAnnotation, colAktiveScanline, colScanline, colAnnotationMove,
                      colAnnotation, colTmpRahmen, colTextAnnotation, colTextAnnotationBorder,
                      colTextAnnotationBackground, colViewportBack, colActiveControls};
}

// Takes the print colours in the same order of places as FillScreenColorSet, with
// colPrintTextAnnotation first and seventh. A place added to one list needs its counterpart in the
// other. It must run after the print colours are read, or the set keeps their earlier values.
void FillPrintColorSet()
{
    PrintColorSet = {colPrintTextAnnotation, colPrintAktiveScanline, colPrintScanline, colPrintAnnotationMove,
                     colPrintAnnotation, colPrintTmpRahmen, colPrintTextAnnotation,
                     colPrintTextAnnotationBorder, colPrintTextAnnotationBackground, colPrintViewportBack,
                     colPrintActiveControls};
}

// The monitor table holds MaxMonitors records: a larger count written by
// hand is cut down to it, a negative one counts as none.
void ReadMonitorTable(const TIniFile& ini)
{
    // The section is passed with each read here, so the section chosen in the caller's
    // SettingsIniReader stays as it was.
    const char* section = "MonitorSettings";
    // A missing count, or one that is no whole number, reads as 0 and leaves the table empty.
    const int32_t stored = ini.ReadInteger(section, "MonitorCount", 0);
    // The count later serves as an index bound for MonitorTable, so it is limited before any
    // record is made: -2 becomes 0, and MaxMonitors + 1 becomes MaxMonitors.
    const int32_t count = std::clamp(stored, 0, MaxMonitors);
    if (count != stored)
        QV_LOG(QV_LOG_WARN, "MonitorCount " << stored << " in " << ini.FileName() << " taken as " << count);
    MonitorString = ini.ReadString(section, "MonitorString", "");

    // Every slot is emptied, not just the first ones: when a second read finds 2 monitors after 4,
    // slots 2 and 3 must not keep their old records.
    for (auto& record : MonitorTable)
        record.reset();
    MonitorCount = count;
    for (int32_t n = 0; n < count; ++n) {
        auto record = std::make_unique<MonitorRecord>();
        // A field without a key becomes 0, so a monitor that is counted but not described still
        // gets a record, with an empty rectangle and not in use.
        record->Left = ini.ReadInteger(section, MonitorKey(n, "Left"), 0);
        record->Top = ini.ReadInteger(section, MonitorKey(n, "Top"), 0);
        record->Width = ini.ReadInteger(section, MonitorKey(n, "Width"), 0);
        record->Height = ini.ReadInteger(section, MonitorKey(n, "Height"), 0);
        // The far edges come from position and size, not from the edges stored in the file, so the
        // four values agree even after an edit by hand. Left 1920 with Width 1280 gives Right
        // 3200, the first column past the monitor.
        record->Right = record->Left + record->Width;
        record->Bottom = record->Top + record->Height;
        // The id is the index in the table; the one SaveMonitorSettings writes is not read back.
        record->MonitorID = n;
        record->Menu = ini.ReadInteger(section, MonitorKey(n, "Menu"), 0);
        record->Used = ini.ReadBool(section, MonitorKey(n, "Used"), false);
        MonitorTable[static_cast<size_t>(n)] = std::move(record);
    }
}

// The values that disc mode overrides and that no key feeds.
void KeepDesktopMode()
{
    // These are set back explicitly because a second read in the same process may follow one in
    // disc mode. The other values ApplyDiscMode changes have keys, so ReadSettings has already
    // given them their stored values or defaults.
    DiscMode = false;
    SidePanelAutoHide = true;
    SidePanelWidth = 0;
    TopMenuSlideIn = true;
    ViewportExtraStripHeight = 0;
}

// Has to run after the last key is read, since it overwrites values that come from the file. The
// overrides live in memory only: SaveMonitorSettings writes nothing but the monitor section, so
// the user's stored choices survive a run in disc mode.
void ApplyDiscMode()
{
    HideSideBar = false;
    SidePanelAutoHide = false;
    SidePanelWidth = 300;
    HideTopMenu = true;
    TopMenuSlideIn = false;
    ViewportExtraStripHeight = 18;
    // Replaces whatever [LayoutSettings] gave, so a stored size of 14 still ends as 10 here.
    DefaultFontSize = 10;
    AutoAdjustZoom = false;
    // ReadSettings derives NoDatabase from this afterwards, which is how disc mode also turns the
    // database off for code that tests NoDatabase.
    UseDatabase = false;
    DiscMode = true;
    AutoDetectDiscs = false;
    AutoScanDiscs = false;
}

} // namespace

// Can be called again. Each key is then read afresh, and one that has gone from the file returns
// its setting to the default instead of leaving the current value. The order matters in three
// places: colours before their sets, the disc mode override after all keys, and the database flags
// after that override.
void TStartScreen::ReadSettings()
{
    const TQVString path = MainSettingsPath();
    QV_LOG(QV_LOG_TRACE, "Reading ini file: " << path);
    const TIniFile ini(path);
    Language = ini.ReadString("ViewerSettings", "Language", "Deutsch");

    // The reader keeps a reference to ini and the bare section pointer, so ini must outlive it and
    // section names must be literals or live as long.
    SettingsIniReader r(ini, "ViewerSettings");
    // [ViewerSettings]
    r.Section("ViewerSettings");
    // Each call looks in the section chosen last. A line moved across a Section call would search
    // the wrong section and silently give the default.
    r.Bool("EnableDevScan", EnableDevScan, true);
    r.Bool("AllowMonitorResize", AllowMonitorResize, false);
    r.Int("VPstart", VPstart, 3);
    r.Int("VPCTMR", VPCTMR, 3);
    r.Int("VPOTH", VPOTH, 0);
    r.Int("AnnoPenSizeScreen", AnnoPenSizeScreen, 1);
    r.Int("AnnoPenSizePrint", AnnoPenSizePrint, 7);
    r.Int("SmallPrintLine", SmallPrintLine, 4);
    // The print widths are copies of the values just read; they do not follow a later change of
    // the settings by themselves.
    PrintAnnoPenWidth = AnnoPenSizePrint;
    PrintLineWidth = SmallPrintLine;
    r.Int("ScanlineWidthActive", ScanlineWidthActive, 1);
    r.Int("ScanlineWidthInactive", ScanlineWidthInactive, 1);
    r.Bool("AntiAliasedScanline", AntiAliasedScanline, true);
    r.Bool("ScanlineActiveShadow", ScanlineActiveShadow, false);
    r.Bool("ScanlineInactiveShadow", ScanlineInactiveShadow, false);
    r.Bool("AntiAliasedAnnotations", AntiAliasedAnnotations, true);
    r.Bool("AnnotationShadow", AnnotationShadow, true);
    // The key begins with a digit, which a C++ name cannot, hence the prefix on the variable.
    r.Bool("24BitSmooth", Setting24BitSmooth, true);
    r.Bool("24BitOriginalImage", Setting24BitOriginalImage, false);
    r.Int("AnnoPfeilBreite", AnnoPfeilBreite, 3);
    // Double and triple width are kept ready beside the single one: the default 3 gives 6 and 9.
    // Whoever changes the width elsewhere has to renew both.
    AnnoPfeilBreite2 = 2 * AnnoPfeilBreite;
    AnnoPfeilBreite3 = 3 * AnnoPfeilBreite;
    r.Bool("AnnoLegend", AnnoLegend, true);
    r.Int("iAnnotationBoldType", iAnnotationBoldType, 200);
    // Windows colour values hold red in the lowest byte, then green, then blue: 65280 is 0x00FF00,
    // pure green, and 65535 further down is 0x00FFFF, red and green together, so yellow.
    r.Colour("colAktiveScanline", colAktiveScanline, 65280);
    r.Colour("colScanline", colScanline, 32896);
    r.Colour("colAnnotationMove", colAnnotationMove, 55295);
    r.Colour("colAnnotation", colAnnotation, 3145645);
    r.Colour("colTmpRahmen", colTmpRahmen, 65535);
    r.Colour("colTextAnnotation", colTextAnnotation, 15128749);
    r.Colour("colPRAnnotation", colPRAnnotation, 8036607);
    r.Colour("colPRAnnotationFill", colPRAnnotationFill, 12180223);
    r.Colour("colTextAnnotationBorder", colTextAnnotationBorder, 0);
    r.Colour("colTextAnnotationBackground", colTextAnnotationBackground, 0);
    r.Colour("colViewportBack", colViewportBack, 0);
    r.Colour("colActiveControls", colActiveControls, 3947775);
    FillScreenColorSet();
    // The hook may be unset and is then skipped. It runs only once ActiveColorSet holds the
    // colours from the file.
    if (FillGreyPalettes)
        FillGreyPalettes();
    // Copied after the hook, so this set takes ActiveColorSet as it stands once the palettes are
    // done.
    ScreenColorSet = ActiveColorSet;
    r.Colour("colPrintAktiveScanline", colPrintAktiveScanline, 16777215);
    r.Colour("colPrintScanline", colPrintScanline, 16777215);
    r.Colour("colPrintAnnotationMove", colPrintAnnotationMove, 16777215);
    r.Colour("colPrintAnnotation", colPrintAnnotation, 16777215);
    r.Colour("colPrintTmpRahmen", colPrintTmpRahmen, 16777215);
    r.Colour("colPrintTextAnnotation", colPrintTextAnnotation, 16777215);
    r.Colour("colPrintPRAnnotation", colPrintPRAnnotation, 16777215);
    r.Colour("colPrintPRAnnotationFill", colPrintPRAnnotationFill, 16777215);
    r.Colour("colPrintTextAnnotationBorder", colPrintTextAnnotationBorder, 0);
    r.Colour("colPrintTextAnnotationBackground", colPrintTextAnnotationBackground, 0);
    r.Colour("colPrintViewportBack", colPrintViewportBack, 0);
    r.Colour("colPrintActiveControls", colPrintActiveControls, 16777215);
    r.Bool("LegendAnnotationColor", LegendAnnotationColor, false);
    FillPrintColorSet();
    r.Int("TextBackMode", TextBackMode, 1);
    r.Int("TextBackModePrint", TextBackModePrint, 1);
    r.Int("FontQuality", FontQuality, 6);
    // The default -1 marks a value that is not set; it is turned into 1 further down, after the
    // [Misc] key.
    r.Int("SyncType", SyncType, -1);
    r.Bool("SyncCW", SyncCW, false);
    r.Bool("SyncZoomMove", SyncZoomMove, false);
    r.Bool("ScoutOrientation4", ScoutOrientation4, false);
    r.Bool("ScoutAllLines", ScoutAllLines, true);
    r.Bool("ScoutImageInImageNew", ScoutImageInImageNew, false);
    r.Bool("ScoutHidden", ScoutHidden, false);
    r.Bool("ScoutScanlinesAllImages", ScoutScanlinesAllImages, false);
    r.Bool("ScoutRedrawAsynchrone", ScoutRedrawAsynchrone, false);
    // The key says the opposite of the variable, so it is read directly and inverted: a missing
    // key or 0 shows the mini scout, any other number hides it.
    ShowMiniScout = ini.ReadInteger("ViewerSettings", "MiniScoutDeaktivated", 0) == 0;
    r.Bool("ReduceVisibleScanlines", ReduceVisibleScanlines, true);
    r.Bool("RedrawImagesAsynchrone", RedrawImagesAsynchrone, true);
    r.Text("DirectoryScan", DirectoryScan, "");
    r.Text("DirectoryScan2", DirectoryScan2, "");
    r.Text("DirectoryScan3", DirectoryScan3, "");
    r.Text("DirectoryScan4", DirectoryScan4, "");
    r.Text("DirectoryScan5", DirectoryScan5, "");
    r.Text("DirectoryScanName", DirectoryScanName, "");
    r.Text("DirectoryScan2Name", DirectoryScan2Name, "");
    r.Text("DirectoryScan3Name", DirectoryScan3Name, "");
    r.Text("DirectoryScan4Name", DirectoryScan4Name, "");
    r.Text("DirectoryScan5Name", DirectoryScan5Name, "");
    r.Bool("ShowBinaryOverlay", ShowBinaryOverlay, true);
    r.Bool("ShowBlackOverlayBorder", ShowBlackOverlayBorder, true);
    r.Int("DefaultLoadScreen", DefaultLoadScreen, 0);
    // Not final yet: disc mode can still switch it off, so nothing should be derived from it
    // before the end of the method.
    r.Bool("UseDatabase", UseDatabase, true);
    r.Int("MaxInstances", MaxInstances, 10);
    r.Bool("Omninames420", Omninames420, false);
    r.Bool("OmninamesLogDir", OmninamesLogDir, false);
    r.Bool("Watchdog59", Watchdog59, false);
    r.Bool("LogDir59", LogDir59, false);
    r.Bool("MemoryExtension", MemoryExtension, true);
    if (lblMemory != nullptr) {
        // A later read with the extension on takes the mark away again.
        QFont font = lblMemory->font();
        // Bold and struck out are both set while the extension is off and both cleared while it is
        // on; the rest of the label's font is kept.
        font.setBold(!MemoryExtension);
        font.setStrikeOut(!MemoryExtension);
        lblMemory->setFont(font);
    }
    r.Int("frmNaviWidth", frmNaviWidth, 0);
    r.Int("frmNaviHeight", frmNaviHeight, 0);
    r.Int("frmCenWinWidth", frmCenWinWidth, 0);
    r.Int("frmCenWinHeight", frmCenWinHeight, 0);
    r.Int("frmHangingWidth", frmHangingWidth, 0);
    r.Int("frmHangingHeight", frmHangingHeight, 0);
    r.Int("frmReportBrowserWidth", frmReportBrowserWidth, 0);
    r.Int("frmReportBrowserHeight", frmReportBrowserHeight, 0);
    r.Int("frmWPWidth", frmWPWidth, 0);
    r.Int("frmWPHeight", frmWPHeight, 0);
    r.Bool("MoveableMonitors", MoveableMonitors, false);
    r.Bool("MoveableViewports", MoveableViewports, false);
    r.Bool("UseHistogramForPatientProtocol", UseHistogramForPatientProtocol, true);
    r.Bool("PatchPatientInformationFromDB", PatchPatientInformationFromDB, false);
    r.Bool("HideTopMenu", HideTopMenu, true);
    r.Text("IODServer", IODServer, "127.0.0.1");
    r.Int("IODDataPort", IODDataPort, 3350);
    r.Int("IODControlPort", IODControlPort, 3360);
    r.Int("IODWPPort", IODWPPort, 80);
    r.Bool("KVCorba", KVCorba, true);
    r.Int("KVCorbaPort", KVCorbaPort, 11050);
    r.Int("KVHttpPort", KVHttpPort, 8844);
    r.Bool("URLEncodingUTF8", URLEncodingUTF8, true);
    r.Text("KVHttpAllowedClients", KVHttpAllowedClients, "");
    r.Bool("LoadOnlyFirstImage", LoadOnlyFirstImage, true);
    r.Bool("PrefetchImages", PrefetchImages, true);
    r.Int("PrefetchImageCount", PrefetchImageCount, 10);
    r.Bool("ShowBitmapOnReport", ShowBitmapOnReport, false);
    r.Bool("FirstStudyOnAllMonitors", FirstStudyOnAllMonitors, true);
    r.Bool("AutoLoadOnlySameModality", AutoLoadOnlySameModality, true);
    r.Bool("WPListStudyLevel", WPListStudyLevel, true);
    r.Bool("SelectedStudyOnTop", SelectedStudyOnTop, true);
    r.Bool("SortOnDate", SortOnDate, true);
    r.Bool("AutoExpandOnLoad", AutoExpandOnLoad, true);
    r.Bool("ScrollBarOnVP", ScrollBarOnVP, true);
    r.Bool("ShowIODStatus", ShowIODStatus, false);
    r.Int("SmoothSmallFast", SmoothSmallFast, 17);
    r.Int("SmoothSmallGood", SmoothSmallGood, 17);
    r.Int("SmoothBigFast", SmoothBigFast, 0);
    r.Int("SmoothBigGood", SmoothBigGood, 17);
    r.Bool("ScrollGoodQualityEx", ScrollGoodQualityEx, true);
    r.Int("D3DAdapter", D3DAdapter, 0);
    r.Int("CWMoveRight", CWMoveRight, 7);
    r.Int("CWMoveLeft", CWMoveLeft, 8);
    r.Int("CWMoveDown", CWMoveDown, 5);
    r.Int("CWMoveUp", CWMoveUp, 6);
    r.Bool("ShowListTab", ShowListTab, false);
    r.Bool("ShowDownloadsTab", ShowDownloadsTab, false);
    r.Bool("HideSideBar", HideSideBar, false);
    r.Bool("ShowListProgress", ShowListProgress, true);
    r.Bool("ShowAlreadyLoadedSeries", ShowAlreadyLoadedSeries, true);
    r.Bool("ShowAlreadyLoadedStudy", ShowAlreadyLoadedStudy, true);
    r.Bool("ShowUsedHanging", ShowUsedHanging, true);
    r.Bool("ShowLoadPosition", ShowLoadPosition, true);
    r.Text("EncryptionKey", EncryptionKey, "3E1F0A9D2B4C6E8F1A3D5B7C9E0F2A4B");
    r.Bool("AutoDetectDiscs", AutoDetectDiscs, true);
    r.Bool("AutoScanDiscs", AutoScanDiscs, true);
    r.Bool("NewMPR", NewMPR, false);
    r.Bool("MeasureOnFocusedOnly", MeasureOnFocusedOnly, true);
    r.Bool("UserDefinedMPR", UserDefinedMPR, false);
    r.Int("CorImageCount", CorImageCount, 21);
    r.Int("SagImageCount", SagImageCount, 21);
    // The type of the target picks the overload: a double takes the value as read, a float is
    // narrowed after reading.
    r.Real("CorImageSpacing", CorImageSpacing, 5.0);
    r.Real("SagImageSpacing", SagImageSpacing, 5.0);
    r.Int("MPRSliceCount", MPRSliceCount, 21);
    r.Real("MPRSliceThickness", MPRSliceThickness, 5.0);
    r.Bool("MprTraExport", MprTraExport, false);
    r.Bool("MprCorExport", MprCorExport, false);
    r.Bool("MprSagExport", MprSagExport, false);
    r.Bool("MprOblExport", MprOblExport, false);
    r.Int("SCExportType", SCExportType, 2);
    r.Bool("SCExportSubdir", SCExportSubdir, true);
    r.Int("SCExportColorIn", SCExportColorIn, 0);
    r.Int("SCExportQualityIn", SCExportQualityIn, 0);
    // The default is a function call, so it is worked out at each read, even when the file has the
    // key.
    r.Text("SCExportPath", SCExportPath, DefaultSCExportPath());
    r.Bool("3DNaviRemoveOnMouseUp", Setting3DNaviRemoveOnMouseUp, true);
    r.Bool("MammoSwapCCMLO", MammoSwapCCMLO, false);
    r.Bool("MammoSwap100", MammoSwap100, false);
    r.Bool("Mammo100ShowOverview", Mammo100ShowOverview, true);
    r.Bool("Mammo100ShowVisible", Mammo100ShowVisible, true);
    r.Bool("MammoLoadOld", MammoLoadOld, true);
    r.Bool("MammoLoadLandscape", MammoLoadLandscape, false);
    r.Bool("MammoLoadSameLandscape", MammoLoadSameLandscape, false);
    r.Bool("MammoLoadOldSingle", MammoLoadOldSingle, false);
    r.Bool("MammoNoOverview", MammoNoOverview, false);
    r.Bool("MammoRightLeftView", MammoRightLeftView, false);
    r.Int("MessageStudyNotFound", MessageStudyNotFound, 1);
    // [Webportal]
    r.Section("Webportal");
    r.Text("BaseDir", BaseDir, DefaultBaseDir());
    r.Int("MaxDownloads", MaxDownloads, 10);
    r.Text("UpServer", UpServer, "");
    r.Bool("UpAppStart", UpAppStart, false);
    r.Bool("DeleteWebFilesOnStartup", DeleteWebFilesOnStartup, true);
    r.Bool("DeleteServerWebFile", DeleteServerWebFile, false);
    r.Bool("UseIEProxy", UseIEProxy, true);
    r.Text("UseProxyServer", UseProxyServer, "");
    r.Int("UseProxyPort", UseProxyPort, 0);
    r.Text("UseProxyUser", UseProxyUser, "");
    r.Text("UseProxyPass", UseProxyPass, "");
    r.Int("ConnectionTimeout", ConnectionTimeout, 4000);
    r.Int("RetryCount", RetryCount, 1);
    // [Misc]
    r.Section("Misc");
    r.Bool("ToolsVisible", ToolsVisible, false);
    // A stored -1 is treated like a missing key; any other stored number stays.
    if (SyncType == -1)
        SyncType = 1;

    ReadMonitorTable(ini);

    // [PrintSettings]
    r.Section("PrintSettings");
    r.Int("MagGlasWidth", MagGlasWidth, 300);
    r.Int("MagGlasHeight", MagGlasHeight, 300);
    r.Bool("PrintOnlyDiffernetText", PrintOnlyDifferentText, false);
    r.Bool("PrintLogo", PrintLogo, true);
    r.Bool("PrintLogoShortSide", PrintLogoShortSide, true);
    r.Bool("PrintSideNumber", PrintSideNumber, true);
    r.Int("PrintLogoFontSize", PrintLogoFontSize, 14);
    r.Text("PrintLogoText", PrintLogoText, "Kein Praxis Text ausgewählt");
    // [LayoutSettings]
    r.Section("LayoutSettings");
    r.Text("GlobalFontName", GlobalFontName, "Arial");
    r.Text("CaptionFontName", CaptionFontName, "Arial");
    r.Int("DefaultFontSize", DefaultFontSize, 14);
    r.Int("CaptionFontSizeDiff", CaptionFontSizeDiff, 1);
    r.Int("TreeBigFontSizeDiff", TreeBigFontSizeDiff, 0);
    r.Int("TreeSmallFontSizeDiff", TreeSmallFontSizeDiff, -2);
    r.Bool("AutoAdjustZoom", AutoAdjustZoom, true);
    // [Ondrel]
    r.Section("Ondrel");
    // "Hide" means something only within its section, so this line depends on the Section call
    // just before it.
    r.Bool("Hide", OndrelHide, false);

    // Fixed values that no key feeds. The last equals the default of colTextAnnotation, but a
    // different colour in the file does not change it.
    SkinInterfaceColors = {3618588u, 7434553u, 10982219u, 12955467u, 15128749u};

    std::error_code ignored;
    // The overload with an error code does not throw: if the lookup itself fails, it gives false
    // and the start goes on in desktop mode.
    if (std::filesystem::exists(std::string(ProgramFolder + "disc.txt"), ignored))
        ApplyDiscMode();
    else
        KeepDesktopMode();

    // Derived only now, so it reflects the file and disc mode together. FetchServerSettingsFiles
    // tests it and then reads just the local overlay layouts instead of asking the server for
    // files.
    NoDatabase = !UseDatabase;
    SkinSecondHeader = NoDatabase;
}

void TStartScreen::SaveMonitorSettings()
{
    const TQVString path = MainSettingsPath();
    // A settings file the administrator made read-only stays as it is: the
    // table holds for this run only. The start goes on either way; a file
    // that cannot be written is the log's, never a box that holds the start.
    if (IsReadOnlyFile(path)) {
        QV_LOG(QV_LOG_INFO, path << " is read-only: the monitor table of this start is not stored");
        return;
    }
    // Every key in one replacement of the file: the start writes the table
    // once, not once a key (each a synced file and folder).
    TIniFileBatch ini(path);
    const char* section = "MonitorSettings";
    TQVString monitorString;
    // Also renews CurrentMonitorString. The early return for a read-only file comes before this,
    // so in that case CurrentMonitorString is left alone.
    ReadMonitorString(monitorString);
    // MonitorCount is a global that other code can set, so it is limited again before it indexes
    // the table.
    const int32_t count = std::clamp(MonitorCount, 0, MaxMonitors);
    try {
        ini.WriteInteger(section, "MonitorCount", count);
        ini.WriteString(section, "MonitorString", monitorString);
        for (int32_t n = 0; n < count; ++n) {
            const MonitorRecord* record = MonitorTable[static_cast<size_t>(n)].get();
            // An empty slot is passed over, but the count above still includes it. The next read
            // therefore makes a record for that index from whatever keys the file has, with 0 for
            // those it lacks.
            if (record == nullptr)
                continue;
            ini.WriteInteger(section, MonitorKey(n, "Left"), record->Left);
            ini.WriteInteger(section, MonitorKey(n, "Top"), record->Top);
            // This edge, the bottom one and the id are written for completeness of the record;
            // ReadMonitorTable works them out again from position, size and index.
            ini.WriteInteger(section, MonitorKey(n, "Rigth"), record->Right);
            ini.WriteInteger(section, MonitorKey(n, "Bottom"), record->Bottom);
            ini.WriteInteger(section, MonitorKey(n, "Width"), record->Width);
            ini.WriteInteger(section, MonitorKey(n, "Height"), record->Height);
            ini.WriteInteger(section, MonitorKey(n, "MonitorID"), record->MonitorID);
            ini.WriteInteger(section, MonitorKey(n, "Menu"), record->Menu);
            // Written as a number, which ReadBool takes as true unless it is 0.
            ini.WriteInteger(section, MonitorKey(n, "Used"), record->Used ? 1 : 0);
        }
        // Must follow the last write, since this is the step that puts the collected keys into the
        // file.
        ini.Commit();
    } catch (const Exception& e) {
        // Only Exception and types derived from it end here; the table in memory stays in use for
        // this run.
        QV_LOG(QV_LOG_ERROR, e.Message << "; the monitor table of this start is not stored");
    }
}

// Despite the verb, nothing is read from the settings file: the string is built anew and handed
// out twice, to the caller and to CurrentMonitorString. The stored string from the last save stays
// apart in MonitorString, which this does not touch.
void TStartScreen::ReadMonitorString(TQVString& monitorString)
{
    monitorString = BuildMonitorString();
    CurrentMonitorString = monitorString;
}

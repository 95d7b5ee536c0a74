/*
 * Loads one INI file from the configuration folder into process-wide variables, section by
 * section, each key with its own default. One SettingsIniReader does the plain keys and remembers
 * the section it was last given, while the helpers above it read the same TIniFile for
 * locale-dependent reals, numbered lists and values that depend on the monitor. Once the values
 * are in place, the follow-up work runs: web pages are added, keyword lists are rebuilt, the
 * stored user may be cleared and a message may be shown. Some steps depend on earlier ones, so the
 * order of the blocks matters: the symbols must be read before blanks are appended, and SaveUser
 * before it is tested.
 */
#include "SettingsServerFile.h"

#include "SettingsGlobals.h"
#include "SettingsIniReader.h"
#include "SettingsLinuxForms.h"

#include "IntegrationCalls.h"
#include "UserSwitchCalls.h"

#include "GuardedCall.h"
#include "QVEnvironment.h"
#include "QVLog.h"
#include "QVNumberText.h"
#include "QVTextHelpers.h"
#include "TApplication.h"
#include "TIniFile.h"
#include "TNEWDATAFORM.h"

#include <QLocale>
#include <QString>

#include <array>
#include <cmath>
#include <utility>

namespace {

// Serves for the path and for the WARN line. The message box at the end of ReadClientSettingsFile
// spells the name out itself, so a rename has to be made there too.
const char* const ServerSettingsFileName = "RAZUzoruv.ini";

// A real in the user's own format ("0,01" under German settings); the
// default when the text is no such number.
double ReadUserLocaleReal(const TIniFile& ini, const char* section, const char* key, double def)
{
    // The empty default makes a missing key and a key without a value look the same; both end in
    // def, without a log line.
    const TQVString text = ini.ReadString(section, key, "");
    if (text.empty())
        return def;
    // The reader can run while there is no Application object; the system locale then stands in
    // for the user's.
    const QLocale locale = Application != nullptr ? Application->UserLocale() : QLocale::system();
    bool ok = false;
    // The locale decides what the separators mean: under German settings "0,01" gives 0.01, while
    // "1.234" gives 1234 because the point groups thousands there. A failed conversion returns 0,
    // so ok has to be checked to tell it from a real zero.
    const double value = locale.toDouble(QString::fromStdString(text), &ok);
    return ok ? value : def;
}

// A real written with "." or ","; a missing or empty key gives the default
// silently, a text that is no finite number gives it with a WARN line (the
// C library's conversion would read "0,35" as 0).
double ReadPointOrCommaReal(const TIniFile& ini, const char* section, const char* key, double def)
{
    const TQVString text = ini.ReadString(section, key, "");
    // The converted copy goes to the parser, and the original text is kept for the log line, so
    // the log shows what the file really contains.
    const TQVString clean = TNEWDATAFORM::CommaToDot(text);
    if (clean.empty())
        return def;
    bool rangeError = false;
    size_t consumed = 0;
    // consumed receives how many characters were used for the number, which is the only way to
    // notice trailing text.
    const double value = qvnum::strtodC(clean.c_str(), rangeError, &consumed);
    // Both tests are needed. "0.2mm" stops after 3 of 5 characters and is refused by the first; a
    // text read in full as infinity or NaN passes the first and is refused by the second.
    if (consumed != clean.size() || !std::isfinite(value)) {
        QV_LOG(QV_LOG_WARN, ServerSettingsFileName << " [" << section << "] " << key << "=\"" << text
                                                   << "\" is no number; " << def << " taken");
        return def;
    }
    return value;
}

// The test studies come from [TestImages_2k] when the first monitor has at
// least 2048 x 2048 pixels, else (also without any monitor) from
// [TestImages_1k].
void ReadTestStudies(const TIniFile& ini)
{
    // The table is touched only when the count says there is an entry, and the entry itself may
    // still hold no record; both cases end in the 1k section.
    const MonitorRecord* first = MonitorCount > 0 ? MonitorTable[0].get() : nullptr;
    // Only the product is compared, with 2048 x 2048 = 4194304. A 3840 x 2160 monitor has 8294400
    // pixels and counts as large, a 2560 x 1600 one has 4096000 and does not. Widening both
    // factors to 64 bits first keeps the multiplication from overflowing int.
    const bool large = first != nullptr && int64_t{first->Width} * int64_t{first->Height} >= 4194304;
    const char* section = large ? "TestImages_2k" : "TestImages_1k";
    // Keys count from 1 and the arrays from 0, so PatientName1 lands in slot 0. Each slot is
    // written on every read, and a missing key empties it, so no study of the other section stays
    // behind.
    for (size_t i = 0; i < TestStudyCount; ++i) {
        const TQVString number(static_cast<int>(i + 1));
        TestPatientNames[i] = ini.ReadString(section, "PatientName" + number, "");
        TestStudyInstances[i] = ini.ReadString(section, "StudyInstance" + number, "");
    }
}

// Each symbol that is not empty is followed by one blank.
void AppendSymbolBlanks()
{
    // The globals are changed in place, so this may run only once after each fresh read of the
    // symbols; a second run would add a second blank.
    for (TQVString* symbol : {&DensityAverageSymbol, &DensityDeviationSymbol, &DensityMinSymbol,
                              &DensityMaxSymbol, &LengthSymbol, &AngleSymbol, &AreaSymbol}) {
        if (!symbol->empty())
            *symbol += " ";
    }
}

// The built-in entries, then key1, key2, ... of the section in upper case up
// to the first empty one. Rebuilt on every read, so a list never grows by
// reading the same file again.
void BuildKeywordList(const TIniFile& ini, std::vector<TQVString>& list, const std::vector<TQVString>& builtIn,
                      const char* section, const char* key)
{
    // The built-in entries are copied as they are; only the entries from the file are put into
    // upper case below.
    list = builtIn;
    // The loop has no upper limit and ends at the first gap: with StudyDescription1, 2 and 4 in
    // the file, number 4 is never reached.
    for (int n = 1;; ++n) {
        // Turning n into a TQVString first makes the plus a text concatenation; key + n alone
        // would move the char pointer.
        const TQVString value = ini.ReadString(section, key + TQVString(n), "");
        if (value.empty())
            break;
        list.push_back(AnsiUpperCase(value));
    }
}

// "Webportal" on UpServer without the database; then the pages of [Browser]
// from entry 0 on, with "WPSERVER" and "WPPORT" in an address standing for the
// server and its web port; in database mode a [Browser] without entry 0 gives
// the server's own portal.
void AddBrowserPages(const TIniFile& ini, const ClientSettingsCalls& calls)
{
    const TQVString port(static_cast<int>(IODWPPort));
    // AddBrowserPage may throw, so the whole page building runs under one guard. An exception at
    // one page also skips the pages after it, while those added before it remain.
    GuardedCall(GuardTexts{"Add browser page exception: ", "Add browser page exception: ", "Add browser page exception"},
                [&] {
                    // An empty std::function would throw when called, so a caller can leave the
                    // web pages out by clearing this member. The return leaves only the lambda;
                    // the flag at the end is still set.
                    if (!calls.AddBrowserPage)
                        return;
                    // This page comes before the [Browser] pages and in addition to them.
                    if (NoDatabase && !UpServer.empty())
                        calls.AddBrowserPage("Webportal", UpServer);
                    for (int n = 0;; ++n) {
                        const TQVString name = ini.ReadString("Browser", "BrowserName" + TQVString(n), "");
                        TQVString address = ini.ReadString("Browser", "BrowserURL" + TQVString(n), "");
                        // An entry needs both its name and its address; the first incomplete one
                        // ends the list even if higher numbers follow.
                        if (name.empty() || address.empty()) {
                            if (!NoDatabase && n == 0)
                                calls.AddBrowserPage("Webportal", "http://" + IODServer + ":" + port);
                            break;
                        }
                        address.replaceAll("WPSERVER", IODServer);
                        address.replaceAll("WPPORT", port);
                        calls.AddBrowserPage(name, address);
                    }
                });
    // Set however many pages came out, even none, so that a later read of the settings does not
    // add the same pages again.
    BrowserPagesAdded = true;
}

// The last viewer user is forgotten.
void ForgetLastUser(const ClientSettingsCalls& calls)
{
    // The stored user must be overwritten before SetCurrentUser runs below, because -1 asks it for
    // the stored last user. The TIniFile lives inside the lambda, so it is already destroyed by
    // then.
    GuardedCall("Forget last user", [] {
        TIniFile main(GetConfigDir() + "zuvor.ini");
        main.WriteInteger("ViewerSettings", "LastUserID", -1);
        main.WriteString("ViewerSettings", "LastUserName", "");
    });
    // The member may be empty; in that case the stored entry is cleared but no user switch takes
    // place.
    if (calls.SetCurrentUser)
        calls.SetCurrentUser(-1);
}

} // namespace

// The leading :: is needed because the member of the same name hides the global function inside
// the constructor. A caller can replace or clear either member afterwards; both are tested before
// they are called.
ClientSettingsCalls::ClientSettingsCalls() : AddBrowserPage(AddWebportalTab), SetCurrentUser(::SetCurrentUser) {}

// Runs from top to bottom with no early exit, and can be called again in the same process. The
// values for the web pages (NoDatabase, UpServer, IODServer, IODWPPort) are not read here and must
// be set before the first call, since the pages are built only then.
void ReadClientSettingsFile(const ClientSettingsCalls& calls)
{
    const TIniFile ini(GetConfigDir() + ServerSettingsFileName);
    // r keeps a current section that the Section calls below switch, so a key belongs to the
    // nearest Section call above it. Moving a line across such a call makes it look in another
    // section and silently take its default.
    SettingsIniReader r(ini, "Print");
    // [Print]
    r.Section("Print");
    r.Bool("PrintLogo", PrintLogo, true);
    r.Bool("PrintScoutOnSeries", PrintScoutOnSeries, true);
    r.Bool("PrintOnlyDifferentText", PrintOnlyDifferentText, false);
    r.Bool("PrintLogoShortSide", PrintLogoShortSide, true);
    r.Bool("PrintSideNumber", PrintSideNumber, true);
    r.Int("PrintLogoFontSize", PrintLogoFontSize, 14);
    r.Text("PrintLogoText", PrintLogoText, "");
    r.Colour("PrintPaperEmptyViewportColor", PrintPaperEmptyViewportColor, 16777215);
    r.Colour("PrintPaperBackgroundColor", PrintPaperBackgroundColor, 16777215);
    r.Int("PrintMaxImageSize", PrintMaxImageSize, 8000);
    r.Bool("PrintRemoveEmptyPages", PrintRemoveEmptyPages, true);
    // [Cine]
    r.Section("Cine");
    r.Int("CineFrequenceDefault", CineFrequenceDefault, 50);
    r.Int("CineFrequenceGroup", CineFrequenceGroup, 0);
    r.Int("CineFrequenceElement", CineFrequenceElement, 0);
    // [PatientMerge]
    r.Section("PatientMerge");
    r.Bool("MergeOnPatientFamilyName", MergeOnPatientFamilyName, false);
    r.Bool("MergeOnPatientGivenName", MergeOnPatientGivenName, false);
    r.Bool("MergeOnPatientBirthDate", MergeOnPatientBirthDate, false);
    r.Bool("MergeOnPatientSex", MergeOnPatientSex, true);
    r.Bool("MergeOnPatientID", MergeOnPatientID, true);
    // [Query]
    r.Section("Query");
    r.Bool("FindSameFamilyName", FindSameFamilyName, false);
    r.Bool("FindSameGivenName", FindSameGivenName, false);
    r.Bool("FindSameMiddleName", FindSameMiddleName, false);
    r.Bool("FindSameNamePrefix", FindSameNamePrefix, false);
    r.Bool("FindSameNameSuffix", FindSameNameSuffix, false);
    r.Bool("FindSameBirthDate", FindSameBirthDate, false);
    r.Bool("FindSameSex", FindSameSex, false);
    r.Bool("FindSameReferringPhy", FindSameReferringPhy, false);
    r.Bool("FindSamePatientId", FindSamePatientId, false);
    // [Corba]
    r.Section("Corba");
    r.Bool("CorbaFindPatientFamilyName", CorbaFindPatientFamilyName, false);
    r.Bool("CorbaFindPatientGivenName", CorbaFindPatientGivenName, false);
    r.Bool("CorbaFindPatientBirthDate", CorbaFindPatientBirthDate, false);
    r.Bool("CorbaFindPatientSex", CorbaFindPatientSex, false);
    r.Bool("CorbaFindPatientID", CorbaFindPatientID, true);
    // Reads through ini with its own section name, so r still stands on [Corba] here until the
    // next Section call.
    ReadTestStudies(ini);
    // [TestImages]
    r.Section("TestImages");
    r.Bool("AutoLoadTestImages", AutoLoadTestImages, false);
    // [Misc]
    r.Section("Misc");
    r.Bool("DblClickOneViewport", DblClickOneViewport, false);
    r.Bool("AutoScrollMultiPart", AutoScrollMultiPart, true);
    r.Bool("BrowserZoomReport", BrowserZoomReport, true);
    r.Bool("BrowserZoomPortal", BrowserZoomPortal, true);
    r.Bool("LoadReportExternal", LoadReportExternal, false);
    r.Bool("WheelAcceleration", WheelAcceleration, false);
    r.Int("WheelAccelerationMulti", WheelAccelerationMulti, 3);
    r.Text("RemoteAETTypeStint", RemoteAETTypeStint, "");
    r.Text("RemoteAETStatusStint", RemoteAETStatusStint, "1");
    r.Bool("UseSOPInstanceOnSeriesLevel", UseSOPInstanceOnSeriesLevel, false);
    r.Bool("EnableLoadScreen", EnableLoadScreen, false);
    r.Bool("OrientationSortEnabled", OrientationSortEnabled, false);
    r.Bool("OrientationSortBeforMprEnabled", OrientationSortBeforMprEnabled, true);
    r.Bool("EarlyThumbLoad", EarlyThumbLoad, false);
    r.Bool("PreloadImages", PreloadImages, false);
    r.Bool("UseFieldOfView", UseFieldOfView, false);
    r.Bool("UseMammoRotation", UseMammoRotation, true);
    r.Bool("CacheMammos", CacheMammos, true);
    r.Bool("ReplaceMammoSeriesDescription", ReplaceMammoSeriesDescription, true);
    r.Bool("CheckMammoEnlargement", CheckMammoEnlargement, true);
    r.Bool("CheckMammoEnlargementDump", CheckMammoEnlargementDump, false);
    r.Bool("OrientationCalc", OrientationCalc, true);
    // Accepts "0.2" and "0,2" alike whatever the user's locale, unlike AsymPixelSpacing further
    // down.
    OrientationCalcMaxDeviation = ReadPointOrCommaReal(ini, "Misc", "OrientationCalcMaxDeviation", 0.2);
    r.Bool("HangingSeriesDescriptionCaseInsensitive", HangingSeriesDescriptionCaseInsensitive, true);
    r.Bool("Autolevel", Autolevel, false);
    r.Bool("PatientNameToTitle", PatientNameToTitle, true);
    r.Bool("AllowCloneHDO", AllowCloneHDO, true);
    // A C++ name cannot begin with a digit, so the variable carries a Setting prefix that the key
    // in the file lacks. The 3DCursor keys below do the same.
    r.Bool("100PercentPixelMapping", Setting100PercentPixelMapping, true);
    r.Bool("SubPixelGlaettung", SubPixelGlaettung, true);
    r.Bool("MPRCalcWithSlopeIntercept", MPRCalcWithSlopeIntercept, true);
    r.Bool("CompareRisReportNames", CompareRisReportNames, false);
    r.Text("CompareRisReportVersion", CompareRisReportVersion, "1");
    r.Bool("QueryOfflineDiscs", QueryOfflineDiscs, false);
    r.Bool("CorbaKeysmapEnabled", CorbaKeysmapEnabled, true);
    r.Bool("UseInteralIDsForMove", UseInteralIDsForMove, false);
    r.Bool("UseFrindlyRestore", UseFrindlyRestore, false);
    r.Bool("ShowAnnotationCenter", ShowAnnotationCenter, false);
    r.Int("MaxPatProtocolImagesInSeries", MaxPatProtocolImagesInSeries, 8);
    r.Bool("ForceUpdate", ForceUpdate, true);
    r.Bool("FrameOfRefStrict", FrameOfRefStrict, false);
    r.Bool("FrameOfRefShort", FrameOfRefShort, true);
    r.Text("FrameOfRefShortString", FrameOfRefShortString, "!= FrameRefUID");
    r.Bool("SyncImagePositionPatient", SyncImagePositionPatient, true);
    r.Bool("AutoCloseMessageBoxOnLoad", AutoCloseMessageBoxOnLoad, true);
    r.Bool("StudyCheckModality", StudyCheckModality, true);
    r.Bool("StudyCheckStudyDate", StudyCheckStudyDate, true);
    r.Bool("StudyCheckStudyTime", StudyCheckStudyTime, false);
    r.Bool("StudyCheckAccession", StudyCheckAccession, true);
    r.Bool("StudyCheckDescription", StudyCheckDescription, false);
    r.Bool("ScaleZUdev", ScaleZUdev, false);
    r.Bool("ScaleKV", ScaleKV, false);
    r.Bool("ScaleZirivav", ScaleZirivav, false);
    r.Int("ScrollMode", ScrollMode, 2);
    r.Int("ScrollSpeedMapping", ScrollSpeedMapping, 2);
    r.Int("ScrollBorder", ScrollBorder, 30);
    r.Bool("ShowCWStartPoint", ShowCWStartPoint, false);
    r.Bool("AutoChangeSelectTool", AutoChangeSelectTool, true);
    r.Int("MouseMoveMinDistanceX", MouseMoveMinDistanceX, 4);
    r.Int("MouseMoveMinDistanceY", MouseMoveMinDistanceY, 4);
    r.Int("Min3DCursorDistance", Min3DCursorDistance, 300);
    r.Bool("3DCursorCross", Setting3DCursorCross, true);
    r.Int("3DCursorCircleDiameter", Setting3DCursorCircleDiameter, 80);
    r.Int("3DCursorCrossLineWidth", Setting3DCursorCrossLineWidth, 17);
    r.Int("3DCursorCrossGapWidth", Setting3DCursorCrossGapWidth, 22);
    r.Bool("ReloadTreeAfterSend", ReloadTreeAfterSend, true);
    r.Bool("PhysicalDeltaEnabled", PhysicalDeltaEnabled, true);
    r.Bool("VOILutHistogram", VOILutHistogram, false);
    r.Bool("VOILutMaxPixel", VOILutMaxPixel, false);
    r.Bool("VOILutPreferAgfa", VOILutPreferAgfa, true);
    r.Bool("VOILutPreferLUT", VOILutPreferLUT, false);
    r.Bool("VOILutEmptyCWLUT", VOILutEmptyCWLUT, true);
    r.Bool("ConvertLittleEndian", ConvertLittleEndian, false);
    r.Bool("ReconnectCorbaOnFocus", ReconnectCorbaOnFocus, false);
    r.Bool("ReconnectCorbaOnFocusCount", ReconnectCorbaOnFocusCount, true);
    r.Bool("ReconnectHTTPOnFocus", ReconnectHTTPOnFocus, true);
    r.Bool("ReconnectHTTPOnFocusCount", ReconnectHTTPOnFocusCount, true);
    // Has to be read before the test on the next line, which uses the value just taken from the
    // file.
    r.Bool("ServerSideAnnoSettings", ServerSideAnnoSettings, false);
    // With the switch off, these keys are not looked at and no defaults are assigned: the
    // variables keep the values they had before this call. A new annotation key that must hold for
    // everyone belongs outside this block.
    if (ServerSideAnnoSettings) {
        r.Int("ScanlineWidthActive", ScanlineWidthActive, 1);
        r.Int("ScanlineWidthInactive", ScanlineWidthInactive, 1);
        r.Bool("ScanlineActiveShadow", ScanlineActiveShadow, false);
        r.Bool("ScanlineInactiveShadow", ScanlineInactiveShadow, false);
        // Key and variable are named differently here and at AnnotationAntiAlias; the text in
        // quotes is what the file must contain.
        r.Bool("ScanlineAntiAlias", AntiAliasedScanline, true);
        r.Bool("ReduceVisibleScanlines", ReduceVisibleScanlines, true);
        r.Bool("AnnotationAntiAlias", AntiAliasedAnnotations, true);
        r.Bool("AnnotationShadow", AnnotationShadow, true);
        r.Int("AnnoPenSizeScreen", AnnoPenSizeScreen, 1);
        r.Int("AnnoPenSizePrint", AnnoPenSizePrint, 7);
        r.Int("AnnoPfeilBreite", AnnoPfeilBreite, 3);
        // Has no key of its own: it follows AnnoPenSizePrint, 7 by default, and must be assigned
        // after that value is read.
        PrintAnnoPenWidth = AnnoPenSizePrint;
    }
    r.Int("AnnotationLegendStartLine", AnnotationLegendStartLine, 7);
    r.Int("AnnotationLegendStartColumn", AnnotationLegendStartColumn, 4);
    // This and the six symbols after it are assigned anew on each read, which is what lets
    // AppendSymbolBlanks extend them later without blanks piling up from read to read.
    r.Text("DensityAverageSymbol", DensityAverageSymbol, "Ø ");
    r.Text("DensityDeviationSymbol", DensityDeviationSymbol, "Ab. ");
    r.Text("DensityMinSymbol", DensityMinSymbol, "Min ");
    r.Text("DensityMaxSymbol", DensityMaxSymbol, "Max ");
    r.Text("LengthSymbol", LengthSymbol, "");
    r.Text("AngleSymbol", AngleSymbol, "");
    r.Text("AreaSymbol", AreaSymbol, "");
    r.Text("ImagerPixelSpacingIndicator", ImagerPixelSpacingIndicator, "'");
    r.Bool("FindBestThumb", FindBestThumb, true);
    r.Bool("QueryTextReports", QueryTextReports, true);
    r.Bool("ComparMorvikReportNames", ComparMorvikReportNames, false);
    r.Text("ComparMorvikReportVersion", ComparMorvikReportVersion, "1");
    r.Bool("QuerySRReports", QuerySRReports, false);
    r.Bool("QueryPDFReports", QueryPDFReports, false);
    r.Bool("QueryPR", QueryPR, false);
    r.Bool("QueryRTDOSE", QueryRTDOSE, false);
    r.Bool("QueryRTSTRUCT", QueryRTSTRUCT, false);
    r.Bool("QueryRTPLAN", QueryRTPLAN, false);
    r.Text("PDFDetection", PDFDetection, "PDF Befund");
    r.Bool("ShowAverageDensity", ShowAverageDensity, true);
    r.Bool("ShowDeviationDensity", ShowDeviationDensity, true);
    r.Bool("ShowMinDensity", ShowMinDensity, true);
    r.Bool("ShowMaxDensity", ShowMaxDensity, true);
    r.Bool("ThumbMultiFrameCenter", ThumbMultiFrameCenter, false);
    r.Bool("KeepOffisDatasetinMemory", KeepOffisDatasetinMemory, false);
    r.Bool("KeepOffisImageinMemory", KeepOffisImageinMemory, false);
    r.Bool("LoadAllMultiFrames", LoadAllMultiFrames, true);
    r.Bool("FixChildWindowFocusProblem", FixChildWindowFocusProblem, true);
    // The default is 30 x 1024 x 1024.
    r.Int("DICOMHeaderReadSize", DICOMHeaderReadSize, 31457280);
    r.Bool("UseScrollCache", UseScrollCache, true);
    r.Bool("FastVPChange", FastVPChange, true);
    r.Bool("SuspendPrefetchOn3dCursor", SuspendPrefetchOn3dCursor, true);
    r.Bool("SuspendPrefetchOnScroll", SuspendPrefetchOnScroll, false);
    r.Bool("ReduceImageDatasets", ReduceImageDatasets, true);
    r.Bool("ScrollFocusHandlingNeu", ScrollFocusHandlingNeu, true);
    r.Bool("ScrollKillAnnotation", ScrollKillAnnotation, true);
    r.Bool("VPStyleRemoveDouble", VPStyleRemoveDouble, true);
    r.Bool("VPStyleRemoveOpaque", VPStyleRemoveOpaque, true);
    r.Bool("VPStyleRemoveDrag", VPStyleRemoveDrag, true);
    // [Dicom]
    r.Section("Dicom");
    // The table pairs each key with the variable it fills. Its size is fixed at 12: a further
    // entry needs a larger count, and removing one without lowering the count would leave a pair
    // of null pointers that the loop below dereferences.
    const std::array<std::pair<const char*, TQVString*>, 12> dicomKeys{{
        {"StoreTool", &StoreTool},
        {"StoreParams", &StoreParams},
        {"MoveTool", &MoveTool},
        {"MoveParams", &MoveParams},
        {"DumpTool", &DumpTool},
        {"DumpParams", &DumpParams},
        {"ModifyTool", &ModifyTool},
        {"ModifyParams", &ModifyParams},
        {"SRTool", &SRTool},
        {"SRParams", &SRParams},
        {"PDFTool", &PDFTool},
        {"PDFParams", &PDFParams},
    }};
    for (const auto& [key, target] : dicomKeys) {
        // Each key supplies its own default through DefaultDicomToolSetting. The text then passes
        // through LinuxDicomToolSetting whether it came from the file or from the default, so the
        // variable never keeps the raw file text unless that function returns it unchanged.
        r.Text(key, *target, DefaultDicomToolSetting(key));
        *target = LinuxDicomToolSetting(key, *target);
    }

    // Must stay below the reads of the seven symbols; placed above them, its result would be
    // overwritten.
    AppendSymbolBlanks();

    // [MPR]
    r.Section("MPR");
    r.Bool("MPRLoadAll", MPRLoadAll, false);
    r.Bool("MPRLoadObl", MPRLoadObl, true);
    r.Bool("MPRAutoAddControls", MPRAutoAddControls, true);
    r.Colour("ControlColor", ControlColor, 16777215);
    r.Colour("ControlTempColor", ControlTempColor, 255);
    r.Bool("MPRShadow", MPRShadow, true);
    r.Bool("MPRCross", MPRCross, false);
    r.Bool("MPRCenter", MPRCenter, false);
    r.Bool("MPRSplitLines", MPRSplitLines, false);
    r.Int("MPRPenSize", MPRPenSize, 1);
    // Returns to [Misc] for a second group of keys. Without this call they would be looked up in
    // [MPR] and fall back to their defaults.
    r.Section("Misc");
    r.Int("ScaleSwitchOverMM", ScaleSwitchOverMM, 20);
    r.Int("ScaleSwitchOver10MM", ScaleSwitchOver10MM, 20);
    r.Int("ScaleSwitchOver10CM", ScaleSwitchOver10CM, 20);
    // Decides at the end of this function whether the stored viewer user is cleared; with the
    // default true it is kept.
    r.Bool("SaveUser", SaveUser, true);
    r.Bool("WarnAsymPixelSpacing", WarnAsymPixelSpacing, true);
    r.Bool("FixAsymPixelSpacing", FixAsymPixelSpacing, true);
    // Read in the user's own number format, so the same file can give different values on
    // workstations with different locales. Text the locale cannot read gives 0.01 without a log
    // line.
    AsymPixelSpacing = ReadUserLocaleReal(ini, "Misc", "AsymPixelSpacing", 0.01);
    r.Bool("ClipBox", ClipBox, true);
    r.Bool("ReportedHL7ExportEnabled", ReportedHL7ExportEnabled, false);
    // The default is worked out by a call, so it is evaluated even when the file names a path.
    r.Text("ReportedHL7ExportPath", ReportedHL7ExportPath, DefaultReportedHL7ExportPath());
    r.Int("CWSensitivity", CWSensitivity, 1000);
    r.Int("CWColorSensitivity", CWColorSensitivity, 500);
    r.Bool("AnnotationLegendStatic", AnnotationLegendStatic, false);
    r.Bool("AnnotationLegendCircle", AnnotationLegendCircle, false);
    // [Buttons]
    r.Section("Buttons");
    r.Bool("SectionFavoritesStartup", SectionFavoritesStartup, true);
    // [Legacy]
    r.Section("Legacy");
    r.Bool("OldSeriesSeparation", OldSeriesSeparation, false);
    r.Bool("OldThumbnailPath", OldThumbnailPath, false);
    r.Bool("OldPrinterDll", OldPrinterDll, false);
    r.Bool("SwapToshibaBigEndian", SwapToshibaBigEndian, false);
    // [Hanging]
    r.Section("Hanging");
    r.Bool("SingleUserHanging", SingleUserHanging, false);
    r.Bool("HangingEnabled", HangingEnabled, true);
    r.Bool("MammoEnabled", MammoEnabled, true);
    r.Bool("MPREverGoodQuality", MPREverGoodQuality, true);
    r.Bool("KillCorbaThreads", KillCorbaThreads, true);

    // The flag outlives this call, so changes to [Browser] or to the server values have no effect
    // on the pages after the first read.
    if (!BrowserPagesAdded)
        AddBrowserPages(ini, calls);

    // Unlike the web pages, both lists are built again on each call and so follow changes in the
    // file.
    BuildKeywordList(ini, MammographyKeywords, BuiltInMammographyKeywords(), "MammoDetection", "StudyDescription");
    BuildKeywordList(ini, MagnificationKeywords, BuiltInMagnificationKeywords(), "MammoEnlargeDetection",
                     "SearchString");

    // Set once the values and lists are complete, but before the user switch and the message box,
    // so code reached from those finds the flag already true.
    ClientSettingsRead = true;

    // Comes after the flag because SetCurrentUser can run code that relies on the settings read
    // above.
    if (!SaveUser)
        ForgetLastUser(calls);

    // Stands last so that all settings are in place while the message waits for its OK. It appears
    // on each read with the switch on, and is left out when there is no Application to show it.
    if (OldPrinterDll && Application != nullptr)
        Application->MessageBox(
            "LegacyPrinterDll wird nicht mehr unterstützt. Bitte Legacy Schalter in RAZUzoruv.ini deaktivieren.", "",
            MB_OK);
}

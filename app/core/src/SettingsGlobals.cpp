/*
 * Gives the program's shared settings their storage and the values they hold before the two
 * settings files are read. The readers overwrite these variables and other units use them
 * directly, so nothing here checks a value or reports a change. Values derived from a setting,
 * such as the pen width copies and the colour sets, are variables of their own and stay stale
 * until set again. Texts and lists are built at program start in the order written, but their
 * order against other units' globals is open, so no initialiser elsewhere should read them.
 */
#include "SettingsGlobals.h"

#include "SettingsLinuxForms.h"


// zuvor.ini [ViewerSettings]
TQVString Language;
bool EnableDevScan = false;
bool AllowMonitorResize = false;
int32_t VPstart = 0;
int32_t VPCTMR = 0;
int32_t VPOTH = 0;
int32_t AnnoPenSizeScreen = 0;
int32_t AnnoPenSizePrint = 0;
int32_t SmallPrintLine = 0;
int32_t ScanlineWidthActive = 0;
int32_t ScanlineWidthInactive = 0;
bool AntiAliasedScanline = false;
bool ScanlineActiveShadow = false;
bool ScanlineInactiveShadow = false;
bool AntiAliasedAnnotations = false;
bool AnnotationShadow = false;
bool Setting24BitSmooth = false;
bool Setting24BitOriginalImage = false;
int32_t AnnoPfeilBreite = 0;
bool AnnoLegend = false;
int32_t iAnnotationBoldType = 0;
uint32_t colAktiveScanline = 0;
uint32_t colScanline = 0;
uint32_t colAnnotationMove = 0;
uint32_t colAnnotation = 0;
uint32_t colTmpRahmen = 0;
uint32_t colTextAnnotation = 0;
uint32_t colPRAnnotation = 0;
uint32_t colPRAnnotationFill = 0;
uint32_t colTextAnnotationBorder = 0;
uint32_t colTextAnnotationBackground = 0;
uint32_t colViewportBack = 0;
uint32_t colActiveControls = 0;
// The print colours repeat the twelve screen colours above one for one. The two PR colours of
// either group have no place among the eleven of a ColorSet, so filling the sets does not carry
// them along.
uint32_t colPrintAktiveScanline = 0;
uint32_t colPrintScanline = 0;
uint32_t colPrintAnnotationMove = 0;
uint32_t colPrintAnnotation = 0;
uint32_t colPrintTmpRahmen = 0;
uint32_t colPrintTextAnnotation = 0;
uint32_t colPrintPRAnnotation = 0;
uint32_t colPrintPRAnnotationFill = 0;
uint32_t colPrintTextAnnotationBorder = 0;
uint32_t colPrintTextAnnotationBackground = 0;
uint32_t colPrintViewportBack = 0;
uint32_t colPrintActiveControls = 0;
bool LegendAnnotationColor = false;
int32_t TextBackMode = 0;
int32_t TextBackModePrint = 0;
int32_t FontQuality = 0;
int32_t SyncType = 0;
bool SyncCW = false;
bool SyncZoomMove = false;
bool ScoutOrientation4 = false;
bool ScoutAllLines = false;
bool ScoutImageInImageNew = false;
bool ScoutHidden = false;
bool ScoutScanlinesAllImages = false;
bool ScoutRedrawAsynchrone = false;
// Holds the opposite of its key, so writing it back needs the inversion again: true belongs to key
// value 0. The start value false therefore means hidden, not an absent key.
bool ShowMiniScout = false;
bool ReduceVisibleScanlines = false;
bool RedrawImagesAsynchrone = false;
TQVString DirectoryScan;
TQVString DirectoryScan2;
TQVString DirectoryScan3;
TQVString DirectoryScan4;
TQVString DirectoryScan5;
TQVString DirectoryScanName;
TQVString DirectoryScan2Name;
TQVString DirectoryScan3Name;
TQVString DirectoryScan4Name;
TQVString DirectoryScan5Name;
bool ShowBinaryOverlay = false;
bool ShowBlackOverlayBorder = false;
int32_t DefaultLoadScreen = 0;
bool UseDatabase = false;
int32_t MaxInstances = 0;
bool Omninames420 = false;
bool OmninamesLogDir = false;
bool Watchdog59 = false;
bool LogDir59 = false;
bool MemoryExtension = false;
int32_t frmNaviWidth = 0;
int32_t frmNaviHeight = 0;
int32_t frmCenWinWidth = 0;
int32_t frmCenWinHeight = 0;
int32_t frmHangingWidth = 0;
int32_t frmHangingHeight = 0;
int32_t frmReportBrowserWidth = 0;
int32_t frmReportBrowserHeight = 0;
int32_t frmWPWidth = 0;
int32_t frmWPHeight = 0;
bool MoveableMonitors = false;
bool MoveableViewports = false;
bool UseHistogramForPatientProtocol = false;
bool PatchPatientInformationFromDB = false;
bool HideTopMenu = false;
TQVString IODServer = "127.0.0.1";
int32_t IODDataPort = 0;
int32_t IODControlPort = 0;
int32_t IODWPPort = 0;
bool KVCorba = false;
int32_t KVCorbaPort = 0;
int32_t KVHttpPort = 0;
bool URLEncodingUTF8 = false;
TQVString KVHttpAllowedClients;
bool LoadOnlyFirstImage = false;
bool PrefetchImages = false;
int32_t PrefetchImageCount = 0;
bool ShowBitmapOnReport = false;
bool FirstStudyOnAllMonitors = false;
bool AutoLoadOnlySameModality = false;
bool WPListStudyLevel = false;
bool SelectedStudyOnTop = false;
bool SortOnDate = false;
bool AutoExpandOnLoad = false;
bool ScrollBarOnVP = false;
bool ShowIODStatus = false;
int32_t SmoothSmallFast = 0;
int32_t SmoothSmallGood = 0;
int32_t SmoothBigFast = 0;
int32_t SmoothBigGood = 0;
bool ScrollGoodQualityEx = false;
int32_t D3DAdapter = 0;
// 0 is no WindowDragAction value, so a drag in any direction changes nothing until the settings
// are read.
int32_t CWMoveRight = 0;
int32_t CWMoveLeft = 0;
int32_t CWMoveDown = 0;
int32_t CWMoveUp = 0;
bool ShowListTab = false;
bool ShowDownloadsTab = false;
bool HideSideBar = false;
bool ShowListProgress = false;
bool ShowAlreadyLoadedSeries = false;
bool ShowAlreadyLoadedStudy = false;
bool ShowUsedHanging = false;
bool ShowLoadPosition = false;
TQVString EncryptionKey;
bool AutoDetectDiscs = false;
bool AutoScanDiscs = false;
bool NewMPR = false;
bool MeasureOnFocusedOnly = false;
bool UserDefinedMPR = false;
int32_t CorImageCount = 0;
int32_t SagImageCount = 0;
float CorImageSpacing = 0.0f;
float SagImageSpacing = 0.0f;
int32_t MPRSliceCount = 0;
float MPRSliceThickness = 0.0f;
bool MprTraExport = false;
bool MprCorExport = false;
bool MprSagExport = false;
bool MprOblExport = false;
int32_t SCExportType = 0;
bool SCExportSubdir = false;
int32_t SCExportColorIn = 0;
int32_t SCExportQualityIn = 0;
TQVString SCExportPath;
bool Setting3DNaviRemoveOnMouseUp = false;
bool MammoSwapCCMLO = false;
bool MammoSwap100 = false;
bool Mammo100ShowOverview = false;
bool Mammo100ShowVisible = false;
bool MammoLoadOld = false;
bool MammoLoadLandscape = false;
bool MammoLoadSameLandscape = false;
bool MammoLoadOldSingle = false;
bool MammoNoOverview = false;
bool MammoRightLeftView = false;
int32_t MessageStudyNotFound = 0;

// zuvor.ini [Webportal]
TQVString BaseDir = DefaultBaseDir();
int32_t MaxDownloads = 0;
TQVString UpServer;
bool UpAppStart = false;
bool DeleteWebFilesOnStartup = false;
bool DeleteServerWebFile = false;
bool UseIEProxy = false;
TQVString UseProxyServer;
int32_t UseProxyPort = 0;
TQVString UseProxyUser;
TQVString UseProxyPass;
int32_t ConnectionTimeout = 0;
int32_t RetryCount = 0;

// zuvor.ini [PrintSettings]
int32_t MagGlasWidth = 0;
int32_t MagGlasHeight = 0;
bool PrintOnlyDifferentText = false;
bool PrintLogo = false;
bool PrintLogoShortSide = false;
bool PrintSideNumber = false;
int32_t PrintLogoFontSize = 0;
TQVString PrintLogoText;

// zuvor.ini [Misc]
bool ToolsVisible = false;

// zuvor.ini [LayoutSettings]
TQVString GlobalFontName = "Arial";
TQVString CaptionFontName = "Arial";
int32_t DefaultFontSize = 0;
int32_t CaptionFontSizeDiff = 0;
int32_t TreeBigFontSizeDiff = 0;
int32_t TreeSmallFontSizeDiff = 0;
bool AutoAdjustZoom = false;

// zuvor.ini [Ondrel]
bool OndrelHide = false;

// RAZUzoruv.ini [Print]
bool PrintScoutOnSeries = false;
uint32_t PrintPaperEmptyViewportColor = 0;
uint32_t PrintPaperBackgroundColor = 0;
int32_t PrintMaxImageSize = 0;
bool PrintRemoveEmptyPages = false;

// RAZUzoruv.ini [Cine]
int32_t CineFrequenceDefault = 0;
int32_t CineFrequenceGroup = 0;
int32_t CineFrequenceElement = 0;

// RAZUzoruv.ini [PatientMerge]
bool MergeOnPatientFamilyName = false;
bool MergeOnPatientGivenName = false;
bool MergeOnPatientBirthDate = false;
bool MergeOnPatientSex = false;
bool MergeOnPatientID = false;

// RAZUzoruv.ini [Query]
bool FindSameFamilyName = false;
bool FindSameGivenName = false;
bool FindSameMiddleName = false;
bool FindSameNamePrefix = false;
bool FindSameNameSuffix = false;
bool FindSameBirthDate = false;
bool FindSameSex = false;
bool FindSameReferringPhy = false;
bool FindSamePatientId = false;

// RAZUzoruv.ini [Corba]
bool CorbaFindPatientFamilyName = false;
bool CorbaFindPatientGivenName = false;
bool CorbaFindPatientBirthDate = false;
bool CorbaFindPatientSex = false;
bool CorbaFindPatientID = false;

// RAZUzoruv.ini [TestImages]
bool AutoLoadTestImages = false;

// RAZUzoruv.ini [Misc]
bool DblClickOneViewport = false;
bool AutoScrollMultiPart = false;
bool BrowserZoomReport = false;
bool BrowserZoomPortal = false;
bool LoadReportExternal = false;
bool WheelAcceleration = false;
int32_t WheelAccelerationMulti = 0;
TQVString RemoteAETTypeStint;
// Starts as "1" rather than empty, so a filled text is no sign that the server settings file was
// read; ClientSettingsRead tells that.
TQVString RemoteAETStatusStint = "1";
bool UseSOPInstanceOnSeriesLevel = false;
bool EnableLoadScreen = false;
bool OrientationSortEnabled = false;
bool OrientationSortBeforMprEnabled = false;
bool EarlyThumbLoad = false;
bool PreloadImages = false;
bool UseFieldOfView = false;
bool UseMammoRotation = false;
bool CacheMammos = false;
bool ReplaceMammoSeriesDescription = false;
bool CheckMammoEnlargement = false;
bool CheckMammoEnlargementDump = false;
bool OrientationCalc = false;
double OrientationCalcMaxDeviation = 0.0;
bool HangingSeriesDescriptionCaseInsensitive = false;
bool Autolevel = false;
bool PatientNameToTitle = false;
bool AllowCloneHDO = false;
bool Setting100PercentPixelMapping = false;
bool SubPixelGlaettung = false;
bool MPRCalcWithSlopeIntercept = false;
bool CompareRisReportNames = false;
TQVString CompareRisReportVersion = "1";
bool QueryOfflineDiscs = false;
bool CorbaKeysmapEnabled = false;
bool UseInteralIDsForMove = false;
bool UseFrindlyRestore = false;
bool ShowAnnotationCenter = false;
int32_t MaxPatProtocolImagesInSeries = 0;
bool ForceUpdate = false;
bool FrameOfRefStrict = false;
bool FrameOfRefShort = false;
TQVString FrameOfRefShortString;
bool SyncImagePositionPatient = false;
bool AutoCloseMessageBoxOnLoad = false;
bool StudyCheckModality = false;
bool StudyCheckStudyDate = false;
bool StudyCheckStudyTime = false;
bool StudyCheckAccession = false;
bool StudyCheckDescription = false;
bool ScaleZUdev = false;
bool ScaleKV = false;
bool ScaleZirivav = false;
// Unlike the drag actions above, 0 is a real mode here: ScrollDragMode::ByDistance applies even
// before the file is read.
int32_t ScrollMode = 0;
int32_t ScrollSpeedMapping = 0;
int32_t ScrollBorder = 0;
bool ShowCWStartPoint = false;
bool AutoChangeSelectTool = false;
int32_t MouseMoveMinDistanceX = 0;
int32_t MouseMoveMinDistanceY = 0;
int32_t Min3DCursorDistance = 0;
bool Setting3DCursorCross = false;
int32_t Setting3DCursorCircleDiameter = 0;
int32_t Setting3DCursorCrossLineWidth = 0;
int32_t Setting3DCursorCrossGapWidth = 0;
bool ReloadTreeAfterSend = false;
bool PhysicalDeltaEnabled = false;
bool VOILutHistogram = false;
bool VOILutMaxPixel = false;
bool VOILutPreferAgfa = false;
bool VOILutPreferLUT = false;
bool VOILutEmptyCWLUT = false;
bool ConvertLittleEndian = false;
bool ReconnectCorbaOnFocus = false;
bool ReconnectCorbaOnFocusCount = false;
bool ReconnectHTTPOnFocus = false;
bool ReconnectHTTPOnFocusCount = false;
bool ServerSideAnnoSettings = false;
int32_t AnnotationLegendStartLine = 0;
int32_t AnnotationLegendStartColumn = 0;
TQVString DensityAverageSymbol;
TQVString DensityDeviationSymbol = "Ab. ";
TQVString DensityMinSymbol = "Min ";
TQVString DensityMaxSymbol = "Max ";
TQVString LengthSymbol;
TQVString AngleSymbol;
TQVString AreaSymbol;
TQVString ImagerPixelSpacingIndicator = "'";
bool FindBestThumb = false;
bool QueryTextReports = false;
bool ComparMorvikReportNames = false;
// Starts with a lower bound of 1; an empty text would drop the bound, so clearing this differs
// from restoring its start value.
TQVString ComparMorvikReportVersion = "1";
bool QuerySRReports = false;
bool QueryPDFReports = false;
bool QueryPR = false;
bool QueryRTDOSE = false;
bool QueryRTSTRUCT = false;
bool QueryRTPLAN = false;
TQVString PDFDetection;
bool ShowAverageDensity = false;
bool ShowDeviationDensity = false;
bool ShowMinDensity = false;
bool ShowMaxDensity = false;
bool ThumbMultiFrameCenter = false;
bool KeepOffisDatasetinMemory = false;
bool KeepOffisImageinMemory = false;
bool LoadAllMultiFrames = false;
bool FixChildWindowFocusProblem = false;
int32_t DICOMHeaderReadSize = 0;
bool UseScrollCache = false;
bool FastVPChange = false;
bool SuspendPrefetchOn3dCursor = false;
bool SuspendPrefetchOnScroll = false;
bool ReduceImageDatasets = false;
bool ScrollFocusHandlingNeu = false;
bool ScrollKillAnnotation = false;
bool VPStyleRemoveDouble = false;
bool VPStyleRemoveOpaque = false;
bool VPStyleRemoveDrag = false;
int32_t ScaleSwitchOverMM = 0;
int32_t ScaleSwitchOver10MM = 0;
int32_t ScaleSwitchOver10CM = 0;
bool SaveUser = false;
bool WarnAsymPixelSpacing = false;
bool FixAsymPixelSpacing = false;
double AsymPixelSpacing = 0.0;
bool ClipBox = false;
bool ReportedHL7ExportEnabled = false;
// The path comes from a function that runs while globals are being built, so that function cannot
// count on any setting read from a file.
TQVString ReportedHL7ExportPath = DefaultReportedHL7ExportPath();
int32_t CWSensitivity = 0;
int32_t CWColorSensitivity = 0;
bool AnnotationLegendStatic = false;
bool AnnotationLegendCircle = false;

// RAZUzoruv.ini [Dicom]
TQVString StoreTool;
TQVString StoreParams;
TQVString MoveTool;
TQVString MoveParams;
TQVString DumpTool;
TQVString DumpParams;
TQVString ModifyTool;
TQVString ModifyParams;
TQVString SRTool;
TQVString SRParams;
TQVString PDFTool;
TQVString PDFParams;

// RAZUzoruv.ini [MPR]
bool MPRLoadAll = false;
bool MPRLoadObl = false;
bool MPRAutoAddControls = false;
uint32_t ControlColor = 0;
uint32_t ControlTempColor = 0;
bool MPRShadow = false;
bool MPRCross = false;
bool MPRCenter = false;
bool MPRSplitLines = false;
int32_t MPRPenSize = 0;

// RAZUzoruv.ini [Buttons]
bool SectionFavoritesStartup = false;

// RAZUzoruv.ini [Legacy]
bool OldSeriesSeparation = false;
bool OldThumbnailPath = false;
bool OldPrinterDll = false;
bool SwapToshibaBigEndian = false;

// RAZUzoruv.ini [Hanging]
bool SingleUserHanging = false;
bool HangingEnabled = false;
bool MammoEnabled = false;
bool MPREverGoodQuality = false;
bool KillCorbaThreads = false;

// These two are plain copies, so a new AnnoPenSizePrint or SmallPrintLine reaches the painter's
// print pens only once it is copied here as well.
int32_t PrintAnnoPenWidth = 0;
int32_t PrintLineWidth = 0;
// Both must be set again whenever AnnoPfeilBreite changes: a value of 4 gives 8 here and 12 in the
// next. All three start at 0, which fits the rule.
int32_t AnnoPfeilBreite2 = 0;
int32_t AnnoPfeilBreite3 = 0;

// A colour changed in the screen or print set shows only after that set is copied into the active
// one. The empty braces zero all eleven entries, which is black throughout.
ColorSet ActiveColorSet{};
ColorSet ScreenColorSet{};
ColorSet PrintColorSet{};
// RGBQUAD bytes run blue, green, red, while the settings keep red in the lowest byte, so a colour
// must be split into its channels: 0x000000FF becomes red 255 with green and blue 0.
std::array<RGBQUAD, 256> GreyPalette{};
std::array<RGBQUAD, 256> InverseGreyPalette{};
std::array<uint32_t, 5> SkinInterfaceColors{};

// The table owns its records: putting a new pointer into a place destroys the old record and
// leaves raw pointers to it dangling. All places start null, so only those below MonitorCount may
// be dereferenced, and count and places must change together.
std::array<std::unique_ptr<MonitorRecord>, MaxMonitors> MonitorTable;
int32_t MonitorCount = 0;
// Both strings start empty and so compare equal; a comparison says something about the desktop
// only once both have been filled.
TQVString MonitorString;
TQVString CurrentMonitorString;

bool DiscMode = false;
// UseDatabase starts false as well, so the two are opposites only after start-up has derived this
// one; read earlier, it would suggest a database.
bool NoDatabase = false;
bool SkinSecondHeader = false;

// This and the three below start with their values for a run outside disc mode, matching DiscMode
// being false; hence the two switches that start true. Disc mode has to change all four.
bool SidePanelAutoHide = true;
int32_t SidePanelWidth = 0;
bool TopMenuSlideIn = true;
int32_t ViewportExtraStripHeight = 0;

// The two arrays run side by side: one index means one test study. PatientName3 and StudyInstance3
// both sit at place 2, and a missing entry must leave its place empty rather than move later ones
// up.
std::array<TQVString, TestStudyCount> TestPatientNames;
std::array<TQVString, TestStudyCount> TestStudyInstances;

// Returns a reference to one list that lives until the program ends; callers may keep it but not
// alter it. MammographyKeywords takes a copy, which can grow.
const std::vector<TQVString>& BuiltInMammographyKeywords()
{
    // Built on the first call and not as a global, so it is ready whenever another initialiser
    // asks for it, in this unit or elsewhere.
    static const std::vector<TQVString> keywords{"MAMMO", "MAMO", "BREAST", "BRUST", "SCREENING", "MAMMA"};
    return keywords;
}

const std::vector<TQVString>& BuiltInMagnificationKeywords()
{
    // One word in its spellings: Ö or OE combined with ß or SS gives four, and the fifth lacks the
    // R after the G. Simple upper-casing leaves ß as it is, so it can stand in an upper-case list.
    static const std::vector<TQVString> keywords{"VERGRÖßERUNG", "VERGÖßERUNG", "VERGRÖSSERUNG", "VERGROESSERUNG",
                                                 "VERGROEßERUNG"};
    return keywords;
}

// Working copies to which the server settings file adds its texts. Reading that file again has to
// start from the built-in entries, or its own would be added twice.
std::vector<TQVString> MammographyKeywords = BuiltInMammographyKeywords();
std::vector<TQVString> MagnificationKeywords = BuiltInMagnificationKeywords();

// Stays set over a second read of the server settings file, so the pages are not added again;
// resetting it would allow duplicates.
bool BrowserPagesAdded = false;
// Tells a switch that is false in the file from one that has not been read yet.
bool ClientSettingsRead = false;

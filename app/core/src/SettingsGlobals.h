#pragma once
// The process-wide settings of the program. The main settings file zuvor.ini
// (TStartScreen::ReadSettings) and the server settings file RAZUzoruv.ini
// (TNEWDATAFORM::ReadClientSettings) fill them; every other unit reads them
// directly, and the dialogs that change a setting write it here and into its
// file at once.
//
// Each setting carries the name of its key. Keys that begin with a digit get
// the prefix "Setting" (Setting24BitSmooth for "24BitSmooth"); keys that feed
// a setting of another name say so at the setting. Before the files are read
// texts are empty, numbers 0 and switches false, except for the few texts
// initialised below; the readers' defaults apply only when a file is read.
// All of them are read and written on the GUI thread.

#include "SettingsMonitorRecord.h"
#include "TQVString.h"
#include "WinGdiTypes.h"

#include <array>
#include <cstdint>
#include <memory>
#include <vector>

// Colours are stored as Windows COLORREF values (0x00BBGGRR).

// zuvor.ini [ViewerSettings]
extern TQVString Language;
extern bool EnableDevScan;
extern bool AllowMonitorResize;
extern int32_t VPstart;
extern int32_t VPCTMR;
extern int32_t VPOTH;
extern int32_t AnnoPenSizeScreen;
extern int32_t AnnoPenSizePrint;
extern int32_t SmallPrintLine;
extern int32_t ScanlineWidthActive;
extern int32_t ScanlineWidthInactive;
extern bool AntiAliasedScanline;
extern bool ScanlineActiveShadow;
extern bool ScanlineInactiveShadow;
extern bool AntiAliasedAnnotations;
extern bool AnnotationShadow;
extern bool Setting24BitSmooth;
extern bool Setting24BitOriginalImage;
extern int32_t AnnoPfeilBreite;
extern bool AnnoLegend;
extern int32_t iAnnotationBoldType;
extern uint32_t colAktiveScanline;
extern uint32_t colScanline;
extern uint32_t colAnnotationMove;
extern uint32_t colAnnotation;
extern uint32_t colTmpRahmen;
extern uint32_t colTextAnnotation;
extern uint32_t colPRAnnotation;
extern uint32_t colPRAnnotationFill;
extern uint32_t colTextAnnotationBorder;
extern uint32_t colTextAnnotationBackground;
extern uint32_t colViewportBack;
extern uint32_t colActiveControls;
extern uint32_t colPrintAktiveScanline;
extern uint32_t colPrintScanline;
extern uint32_t colPrintAnnotationMove;
extern uint32_t colPrintAnnotation;
extern uint32_t colPrintTmpRahmen;
extern uint32_t colPrintTextAnnotation;
extern uint32_t colPrintPRAnnotation;
extern uint32_t colPrintPRAnnotationFill;
extern uint32_t colPrintTextAnnotationBorder;
extern uint32_t colPrintTextAnnotationBackground;
extern uint32_t colPrintViewportBack;
extern uint32_t colPrintActiveControls;
extern bool LegendAnnotationColor;
extern int32_t TextBackMode;
extern int32_t TextBackModePrint;
extern int32_t FontQuality;
extern int32_t SyncType;
extern bool SyncCW;
extern bool SyncZoomMove;
extern bool ScoutOrientation4;
extern bool ScoutAllLines;
extern bool ScoutImageInImageNew;
extern bool ScoutHidden;
extern bool ScoutScanlinesAllImages;
extern bool ScoutRedrawAsynchrone;
// MiniScoutDeaktivated, inverted: the mini scout is shown when the key is 0.
extern bool ShowMiniScout;
extern bool ReduceVisibleScanlines;
extern bool RedrawImagesAsynchrone;
extern TQVString DirectoryScan;
extern TQVString DirectoryScan2;
extern TQVString DirectoryScan3;
extern TQVString DirectoryScan4;
extern TQVString DirectoryScan5;
extern TQVString DirectoryScanName;
extern TQVString DirectoryScan2Name;
extern TQVString DirectoryScan3Name;
extern TQVString DirectoryScan4Name;
extern TQVString DirectoryScan5Name;
extern bool ShowBinaryOverlay;
extern bool ShowBlackOverlayBorder;
extern int32_t DefaultLoadScreen;
extern bool UseDatabase;
extern int32_t MaxInstances;
extern bool Omninames420;
extern bool OmninamesLogDir;
extern bool Watchdog59;
extern bool LogDir59;
extern bool MemoryExtension;
extern int32_t frmNaviWidth;
extern int32_t frmNaviHeight;
extern int32_t frmCenWinWidth;
extern int32_t frmCenWinHeight;
extern int32_t frmHangingWidth;
extern int32_t frmHangingHeight;
extern int32_t frmReportBrowserWidth;
extern int32_t frmReportBrowserHeight;
extern int32_t frmWPWidth;
extern int32_t frmWPHeight;
extern bool MoveableMonitors;
extern bool MoveableViewports;
extern bool UseHistogramForPatientProtocol;
extern bool PatchPatientInformationFromDB;
extern bool HideTopMenu;
extern TQVString IODServer;
extern int32_t IODDataPort;
extern int32_t IODControlPort;
extern int32_t IODWPPort;
extern bool KVCorba;
extern int32_t KVCorbaPort;
extern int32_t KVHttpPort;
extern bool URLEncodingUTF8;
// The IPv4 addresses, separated by ",", that may call the HTTP server; empty:
// every client.
extern TQVString KVHttpAllowedClients;
extern bool LoadOnlyFirstImage;
extern bool PrefetchImages;
extern int32_t PrefetchImageCount;
extern bool ShowBitmapOnReport;
extern bool FirstStudyOnAllMonitors;
extern bool AutoLoadOnlySameModality;
extern bool WPListStudyLevel;
extern bool SelectedStudyOnTop;
extern bool SortOnDate;
extern bool AutoExpandOnLoad;
extern bool ScrollBarOnVP;
extern bool ShowIODStatus;
extern int32_t SmoothSmallFast;
extern int32_t SmoothSmallGood;
extern int32_t SmoothBigFast;
extern int32_t SmoothBigGood;
extern bool ScrollGoodQualityEx;
extern int32_t D3DAdapter;
// What a window drag along a direction changes, per direction: values of
// WindowDragAction (any other value changes nothing).
extern int32_t CWMoveRight;
extern int32_t CWMoveLeft;
extern int32_t CWMoveDown;
extern int32_t CWMoveUp;
enum class WindowDragAction : int32_t { WidthUp = 5, WidthDown = 6, CentreUp = 7, CentreDown = 8 };
extern bool ShowListTab;
extern bool ShowDownloadsTab;
extern bool HideSideBar;
extern bool ShowListProgress;
extern bool ShowAlreadyLoadedSeries;
extern bool ShowAlreadyLoadedStudy;
extern bool ShowUsedHanging;
extern bool ShowLoadPosition;
extern TQVString EncryptionKey;
extern bool AutoDetectDiscs;
extern bool AutoScanDiscs;
extern bool NewMPR;
extern bool MeasureOnFocusedOnly;
extern bool UserDefinedMPR;
extern int32_t CorImageCount;
extern int32_t SagImageCount;
extern float CorImageSpacing;
extern float SagImageSpacing;
extern int32_t MPRSliceCount;
extern float MPRSliceThickness;
extern bool MprTraExport;
extern bool MprCorExport;
extern bool MprSagExport;
extern bool MprOblExport;
extern int32_t SCExportType;
extern bool SCExportSubdir;
extern int32_t SCExportColorIn;
extern int32_t SCExportQualityIn;
extern TQVString SCExportPath;
extern bool Setting3DNaviRemoveOnMouseUp;
extern bool MammoSwapCCMLO;
extern bool MammoSwap100;
extern bool Mammo100ShowOverview;
extern bool Mammo100ShowVisible;
extern bool MammoLoadOld;
extern bool MammoLoadLandscape;
extern bool MammoLoadSameLandscape;
extern bool MammoLoadOldSingle;
extern bool MammoNoOverview;
extern bool MammoRightLeftView;
extern int32_t MessageStudyNotFound;

// zuvor.ini [Webportal]
extern TQVString BaseDir;
extern int32_t MaxDownloads;
extern TQVString UpServer;
extern bool UpAppStart;
extern bool DeleteWebFilesOnStartup;
extern bool DeleteServerWebFile;
extern bool UseIEProxy;
extern TQVString UseProxyServer;
extern int32_t UseProxyPort;
extern TQVString UseProxyUser;
extern TQVString UseProxyPass;
extern int32_t ConnectionTimeout;
extern int32_t RetryCount;

// zuvor.ini [PrintSettings]
extern int32_t MagGlasWidth;
extern int32_t MagGlasHeight;
// Spelled "PrintOnlyDiffernetText" in zuvor.ini.
extern bool PrintOnlyDifferentText;
extern bool PrintLogo;
extern bool PrintLogoShortSide;
extern bool PrintSideNumber;
extern int32_t PrintLogoFontSize;
extern TQVString PrintLogoText;

// zuvor.ini [Misc]
extern bool ToolsVisible;

// zuvor.ini [LayoutSettings]
extern TQVString GlobalFontName;
extern TQVString CaptionFontName;
extern int32_t DefaultFontSize;
extern int32_t CaptionFontSizeDiff;
extern int32_t TreeBigFontSizeDiff;
extern int32_t TreeSmallFontSizeDiff;
extern bool AutoAdjustZoom;

// zuvor.ini [Ondrel]
// The key "Hide".
extern bool OndrelHide;

// RAZUzoruv.ini [Print]
extern bool PrintScoutOnSeries;
extern uint32_t PrintPaperEmptyViewportColor;
extern uint32_t PrintPaperBackgroundColor;
extern int32_t PrintMaxImageSize;
extern bool PrintRemoveEmptyPages;

// RAZUzoruv.ini [Cine]
extern int32_t CineFrequenceDefault;
extern int32_t CineFrequenceGroup;
extern int32_t CineFrequenceElement;

// RAZUzoruv.ini [PatientMerge]
extern bool MergeOnPatientFamilyName;
extern bool MergeOnPatientGivenName;
extern bool MergeOnPatientBirthDate;
extern bool MergeOnPatientSex;
extern bool MergeOnPatientID;

// RAZUzoruv.ini [Query]
extern bool FindSameFamilyName;
extern bool FindSameGivenName;
extern bool FindSameMiddleName;
extern bool FindSameNamePrefix;
extern bool FindSameNameSuffix;
extern bool FindSameBirthDate;
extern bool FindSameSex;
extern bool FindSameReferringPhy;
extern bool FindSamePatientId;

// RAZUzoruv.ini [Corba]
extern bool CorbaFindPatientFamilyName;
extern bool CorbaFindPatientGivenName;
extern bool CorbaFindPatientBirthDate;
extern bool CorbaFindPatientSex;
extern bool CorbaFindPatientID;

// RAZUzoruv.ini [TestImages]
extern bool AutoLoadTestImages;

// RAZUzoruv.ini [Misc]
extern bool DblClickOneViewport;
extern bool AutoScrollMultiPart;
extern bool BrowserZoomReport;
extern bool BrowserZoomPortal;
extern bool LoadReportExternal;
extern bool WheelAcceleration;
extern int32_t WheelAccelerationMulti;
extern TQVString RemoteAETTypeStint;
extern TQVString RemoteAETStatusStint;
extern bool UseSOPInstanceOnSeriesLevel;
extern bool EnableLoadScreen;
extern bool OrientationSortEnabled;
extern bool OrientationSortBeforMprEnabled;
extern bool EarlyThumbLoad;
extern bool PreloadImages;
extern bool UseFieldOfView;
extern bool UseMammoRotation;
extern bool CacheMammos;
extern bool ReplaceMammoSeriesDescription;
extern bool CheckMammoEnlargement;
extern bool CheckMammoEnlargementDump;
extern bool OrientationCalc;
extern double OrientationCalcMaxDeviation;
extern bool HangingSeriesDescriptionCaseInsensitive;
extern bool Autolevel;
extern bool PatientNameToTitle;
extern bool AllowCloneHDO;
extern bool Setting100PercentPixelMapping;
extern bool SubPixelGlaettung;
extern bool MPRCalcWithSlopeIntercept;
extern bool CompareRisReportNames;
extern TQVString CompareRisReportVersion;
extern bool QueryOfflineDiscs;
extern bool CorbaKeysmapEnabled;
extern bool UseInteralIDsForMove;
extern bool UseFrindlyRestore;
extern bool ShowAnnotationCenter;
extern int32_t MaxPatProtocolImagesInSeries;
extern bool ForceUpdate;
extern bool FrameOfRefStrict;
extern bool FrameOfRefShort;
extern TQVString FrameOfRefShortString;
extern bool SyncImagePositionPatient;
extern bool AutoCloseMessageBoxOnLoad;
extern bool StudyCheckModality;
extern bool StudyCheckStudyDate;
extern bool StudyCheckStudyTime;
extern bool StudyCheckAccession;
extern bool StudyCheckDescription;
extern bool ScaleZUdev;
extern bool ScaleKV;
extern bool ScaleZirivav;
// How a drag scrolls through a series: a value of ScrollDragMode.
extern int32_t ScrollMode;
enum class ScrollDragMode : int32_t { ByDistance = 0, ByPosition = 1, OneStepAMove = 2 };
extern int32_t ScrollSpeedMapping;
extern int32_t ScrollBorder;
extern bool ShowCWStartPoint;
extern bool AutoChangeSelectTool;
extern int32_t MouseMoveMinDistanceX;
extern int32_t MouseMoveMinDistanceY;
extern int32_t Min3DCursorDistance;
extern bool Setting3DCursorCross;
extern int32_t Setting3DCursorCircleDiameter;
extern int32_t Setting3DCursorCrossLineWidth;
extern int32_t Setting3DCursorCrossGapWidth;
extern bool ReloadTreeAfterSend;
extern bool PhysicalDeltaEnabled;
extern bool VOILutHistogram;
extern bool VOILutMaxPixel;
extern bool VOILutPreferAgfa;
extern bool VOILutPreferLUT;
extern bool VOILutEmptyCWLUT;
extern bool ConvertLittleEndian;
extern bool ReconnectCorbaOnFocus;
extern bool ReconnectCorbaOnFocusCount;
extern bool ReconnectHTTPOnFocus;
extern bool ReconnectHTTPOnFocusCount;
extern bool ServerSideAnnoSettings;
extern int32_t AnnotationLegendStartLine;
extern int32_t AnnotationLegendStartColumn;
extern TQVString DensityAverageSymbol;
extern TQVString DensityDeviationSymbol;
extern TQVString DensityMinSymbol;
extern TQVString DensityMaxSymbol;
extern TQVString LengthSymbol;
extern TQVString AngleSymbol;
extern TQVString AreaSymbol;
extern TQVString ImagerPixelSpacingIndicator;
extern bool FindBestThumb;
extern bool QueryTextReports;
// Report rows only under studies of the same patient, with a version of at
// least ComparMorvikReportVersion (empty: any).
extern bool ComparMorvikReportNames;
extern TQVString ComparMorvikReportVersion;
extern bool QuerySRReports;
extern bool QueryPDFReports;
extern bool QueryPR;
extern bool QueryRTDOSE;
extern bool QueryRTSTRUCT;
extern bool QueryRTPLAN;
extern TQVString PDFDetection;
extern bool ShowAverageDensity;
extern bool ShowDeviationDensity;
extern bool ShowMinDensity;
extern bool ShowMaxDensity;
extern bool ThumbMultiFrameCenter;
extern bool KeepOffisDatasetinMemory;
extern bool KeepOffisImageinMemory;
extern bool LoadAllMultiFrames;
extern bool FixChildWindowFocusProblem;
extern int32_t DICOMHeaderReadSize;
extern bool UseScrollCache;
extern bool FastVPChange;
extern bool SuspendPrefetchOn3dCursor;
extern bool SuspendPrefetchOnScroll;
extern bool ReduceImageDatasets;
extern bool ScrollFocusHandlingNeu;
extern bool ScrollKillAnnotation;
extern bool VPStyleRemoveDouble;
extern bool VPStyleRemoveOpaque;
extern bool VPStyleRemoveDrag;
extern int32_t ScaleSwitchOverMM;
extern int32_t ScaleSwitchOver10MM;
extern int32_t ScaleSwitchOver10CM;
extern bool SaveUser;
extern bool WarnAsymPixelSpacing;
extern bool FixAsymPixelSpacing;
extern double AsymPixelSpacing;
extern bool ClipBox;
extern bool ReportedHL7ExportEnabled;
extern TQVString ReportedHL7ExportPath;
extern int32_t CWSensitivity;
extern int32_t CWColorSensitivity;
extern bool AnnotationLegendStatic;
extern bool AnnotationLegendCircle;

// RAZUzoruv.ini [Dicom]
extern TQVString StoreTool;
extern TQVString StoreParams;
extern TQVString MoveTool;
extern TQVString MoveParams;
extern TQVString DumpTool;
extern TQVString DumpParams;
extern TQVString ModifyTool;
extern TQVString ModifyParams;
extern TQVString SRTool;
extern TQVString SRParams;
extern TQVString PDFTool;
extern TQVString PDFParams;

// RAZUzoruv.ini [MPR]
extern bool MPRLoadAll;
extern bool MPRLoadObl;
extern bool MPRAutoAddControls;
extern uint32_t ControlColor;
extern uint32_t ControlTempColor;
extern bool MPRShadow;
extern bool MPRCross;
extern bool MPRCenter;
extern bool MPRSplitLines;
extern int32_t MPRPenSize;

// RAZUzoruv.ini [Buttons]
extern bool SectionFavoritesStartup;

// RAZUzoruv.ini [Legacy]
extern bool OldSeriesSeparation;
extern bool OldThumbnailPath;
extern bool OldPrinterDll;
extern bool SwapToshibaBigEndian;

// RAZUzoruv.ini [Hanging]
extern bool SingleUserHanging;
extern bool HangingEnabled;
extern bool MammoEnabled;
extern bool MPREverGoodQuality;
extern bool KillCorbaThreads;

// --- Derived from the main settings file ---------------------------------

// The painter's print pen widths: copies of AnnoPenSizePrint and SmallPrintLine.
extern int32_t PrintAnnoPenWidth;
extern int32_t PrintLineWidth;
// Twice and three times AnnoPfeilBreite, for the annotation drawing.
extern int32_t AnnoPfeilBreite2;
extern int32_t AnnoPfeilBreite3;

// The colour sets, eleven colours each: [0] text colour, [1] active scout
// line, [2] scout line, [3] annotation being moved, [4] annotation,
// [5] temporary frame, [6] text annotation, [7] text annotation border,
// [8] text annotation background, [9] viewport background, [10] active
// controls. The painter copies the screen or the print set into the active
// set before it paints.
constexpr size_t ColorSetSize = 11;
using ColorSet = std::array<uint32_t, ColorSetSize>;
extern ColorSet ActiveColorSet;
extern ColorSet ScreenColorSet;
extern ColorSet PrintColorSet;

// The screen grey palette and its inverse, 256 entries each: a grey ramp
// whose top entries carry colActiveControls, colAktiveScanline, colScanline,
// black and white. Filled whenever the main settings file is read.
extern std::array<RGBQUAD, 256> GreyPalette;
extern std::array<RGBQUAD, 256> InverseGreyPalette;

// The five fixed interface colours of the skin and the viewport frames, set
// on every read of the main settings file.
extern std::array<uint32_t, 5> SkinInterfaceColors;

// The monitor table: MonitorCount records at places 0 .. MonitorCount - 1,
// never more than MaxMonitors.
extern std::array<std::unique_ptr<MonitorRecord>, MaxMonitors> MonitorTable;
extern int32_t MonitorCount;
// [MonitorSettings] MonitorString: the monitor string of the desktop the
// monitor set-up was made on.
extern TQVString MonitorString;
// The monitor string of the desktop when it was last computed
// (TStartScreen::ReadMonitorString).
extern TQVString CurrentMonitorString;

// "disc.txt" lies in the program folder; fixed for the run.
extern bool DiscMode;
// The inverse of UseDatabase; fixed for the run.
extern bool NoDatabase;
// A copy of NoDatabase that tells the skin to draw its second header picture.
extern bool SkinSecondHeader;

// Values that disc mode overrides.
extern bool SidePanelAutoHide;          // true unless disc mode
extern int32_t SidePanelWidth;          // 300 in disc mode, else 0
extern bool TopMenuSlideIn;             // the top menu band slides in at the top edge; not in disc mode
extern int32_t ViewportExtraStripHeight; // 18 in disc mode, else 0

// --- Derived from the server settings file -------------------------------

// PatientName1 .. PatientName10 and StudyInstance1 .. StudyInstance10 of
// [TestImages_2k] or [TestImages_1k], at places 0 .. 9.
constexpr size_t TestStudyCount = 10;
extern std::array<TQVString, TestStudyCount> TestPatientNames;
extern std::array<TQVString, TestStudyCount> TestStudyInstances;

// The mammography description list and the enlargement list: upper-case
// texts, the built-in entries first, then those of the server settings file.
extern std::vector<TQVString> MammographyKeywords;
extern std::vector<TQVString> MagnificationKeywords;
// The built-in entries of the two lists.
const std::vector<TQVString>& BuiltInMammographyKeywords();
const std::vector<TQVString>& BuiltInMagnificationKeywords();

// The web portal pages of the server settings file have been added (once per
// process).
extern bool BrowserPagesAdded;
// The server settings file has been read at least once.
extern bool ClientSettingsRead;

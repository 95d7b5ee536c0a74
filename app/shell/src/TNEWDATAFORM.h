#pragma once
// The controller form: the program's hidden main form, one per process, made
// first by the process entry into NEWDATAFORM. It never shows anything; its
// window (class "TNEWDATAFORM", reachable from other instances) receives the
// messages between threads, units and instances (the hub, WndProc), it owns
// the process-wide queues, events and timers, and every subsystem hangs its
// own operations and fields on it.
//
// This is the one declaration of the class. Its members stand in blocks by
// subsystem: public ones below, and the shell, events, integration and import
// have a block of private ones at the end; the loading has none (its members
// are the series loader's). They are defined in app/shell, where a member
// whose work belongs to a lower folder forwards to that folder's functions
// (the NewDataForm*.cpp files, StudyTreeForwarding.cpp and the like).

#include "ControllerCalls.h"
#include "ImagingEntries.h"
#include "ItemOpenCalls.h"
#include "ProgramContext.h"
#include "SeriesImageRow.h"
#include "SeriesLoader.h"
#include "StatusMarkCalls.h"
#include "TForm.h"
#include "TQVString.h"
#include "TTimer.h"
#include "ViewerContext.h"
#include "ViewerWindowGrid.h"
#include "WinGdiTypes.h"
#include "WinMessages.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

class IQVDataset;
class QKeyEvent;
struct QVIODServer;
struct SeriesLoadState;
class TFORM_MAIN;
struct UpdateFileEntry;
enum class SlabKind;

// The navigation window's patient tree, null while there is no navigation
// window (app/navigator).
class TElTree* NavigatorPatientTree();

class TNEWDATAFORM : public TForm
{
    // The context of a form made on its own (tests); see the constructors.
    std::unique_ptr<ProgramContext> m_ownContext;

public:
    // The program's form: handed the context the process entry made.
    explicit TNEWDATAFORM(ProgramContext& context);
    // A form on its own: a context of its own over the program's viewer
    // table and the program's store as it is now; a test that hands its
    // own store later sets Context.Store.
    TNEWDATAFORM();
    ~TNEWDATAFORM() override;

    TNEWDATAFORM(const TNEWDATAFORM&) = delete;
    TNEWDATAFORM& operator=(const TNEWDATAFORM&) = delete;

    // What the program has once, handed on to what the form makes.
    ProgramContext& Context;

    // ---- application shell (app/shell) --------------------------------------

    // The window procedure: the message hub.
    LRESULT WndProc(UINT message, WPARAM wParam, LPARAM lParam);
    // Registers the window (class "TNEWDATAFORM", reachable from other
    // instances) and the window messages "QueryCancelAutoPlay" and
    // "TaskbarButtonCreated"; the constructor runs it.
    void CreateWnd();
    HWND Handle() const { return m_handle; }

    void FormShow();
    // Tells the other instances that this one closes, then ends the process
    // with exit code -99. Does not return (unless EndProcess is replaced).
    void FormClose(TCloseAction& action);

    // The program to the front.
    void BringToFront();
    // The application's shortcut handler: key code (Windows virtual key) and
    // the shift bits of a shortcut (ShortCutShift, ShortCutCtrl, ShortCutAlt).
    void ShortCutHook(uint16_t keyCode, uint16_t shiftBits, bool& handled);
    static constexpr uint16_t ShortCutShift = 0x2000;
    static constexpr uint16_t ShortCutCtrl = 0x4000;
    static constexpr uint16_t ShortCutAlt = 0x8000;
    // The shift bits of a key press: Shift and Ctrl from the modifiers, Alt
    // from the Alt modifier (AltGr is neither).
    static uint16_t ShortCutBitsOf(Qt::KeyboardModifiers modifiers);
    // The virtual-key code a key press reports to the hook, the modifier
    // keys by their generic codes (Shift 0x10, Ctrl 0x11, Alt 0x12).
    static uint16_t ShortCutKeyOf(const QKeyEvent& key);
    // Stores and applies [ViewerSettings] HideTopMenu.
    void SetHideTopMenu(bool hide);
    // -- restart of the program (menu band commands)
    // Registers the controller window again, reachable from other instances
    // or not; the handle changes. False (with an ERROR line, the window
    // registered as before) when that fails.
    bool SetReachableFromOtherInstances(bool reachable);

    // Fill n entries of a palette: a grey ramp (black to white, or white to
    // black), then entries n - 5 .. n - 3 the colours colActiveControls,
    // colAktiveScanline and colScanline, n - 2 black and n - 1 white. False,
    // with an ERROR line and the palette untouched, for n < 5 or no palette.
    static bool BuildGreyPalette(int32_t n, RGBQUAD* palette);
    static bool BuildInverseGreyPalette(int32_t n, RGBQUAD* palette);

    // The registry steps of every start (keys are never created).
    static void WriteCdAutorunValues();
    static void AddBrowserWhitelistEntry();

    // Tool windows kept above the viewer frames. A tool form is named by its
    // registered window.
    bool IsUnderViewerFrame(HWND toolWindow);
    void KeepToolFormOnTop(HWND toolWindow, UINT message, WPARAM wParam, LPARAM lParam);
    void KeepToolWindowOnTop(HWND toolWindow);
    void ZOrderTimerTimer();
    // Shows the start screen centred on monitor m (from 1) of the monitor table.
    void ShowStartScreenOnMonitor(int32_t monitor);

    // Closes every other instance, then this one.
    void CloseAllInstances();
    // The OnClose handler of the viewer frame windows: closes the program.
    void MonitorFrameClose(TCloseAction& action);

    // The server settings file RAZUzoruv.ini into the settings; the web portal
    // pages go through Calls.AddBrowserTab.
    void ReadClientSettings();
    // The settings files the "DEFAULT" server holds, fetched and re-read.
    void FetchServerSettings();
    // The first DICOM printer whose "DP: " + name is the entry; null if none.
    IQVDataset* FindDicomPrinter(const TQVString& entry);

    // -- the update check over the "DEFAULT" server (ServerUpdate.cpp)
    // The handler of UpdateTimer (which the data connection enables after
    // the server's version answer): once per answer, compares the server's
    // releases; a newer one is announced or asked about (ConfirmUpdate) and
    // the first row of the versions window installed, or else the "Version"
    // command (navigator tool 910) shows the window.
    void UpdateTimerTimer();
    // Sets LocalVersionStamp from the installed manifest; with a "DEFAULT"
    // server that has both connections requests every release manifest the
    // server listed (a copy of ServerVersionList taken under its lock) and
    // adds a row for each to the versions window, sorted newest first.
    // Sets UpdateAvailable.
    void CompareServerVersions();
    // Awaits the release manifest `id` (processing messages; StopFlag ends
    // the wait) and adds its row; a failure mark gives no row, a manifest
    // that does not parse a row with empty texts.
    void AddVersionRow(const TQVString& id);
    // -- release manifests and the updater (UpdateCheck.cpp)
    // The creation key of a manifest: year, month, day, hour, minute and
    // second of DATE (DD.MM.YYYY) and TIME (hh:mm:ss) as one text; parts
    // shorter than asked give what is there.
    static TQVString CreationKey(const TQVString& date, const TQVString& time);
    // The files of the server's manifest to fetch when it is newer than the
    // installed one (an empty list when none differs); nothing when it is not
    // newer or either key is empty. Makes download folder + SUBDIR for each
    // listed entry.
    std::optional<std::vector<UpdateFileEntry>> GetUpdateFileList(const TQVString& installedManifest,
                                                                  const TQVString& serverManifest,
                                                                  const TQVString& excludedName);
    // Fetches the entries into the download folder, each with its checksum
    // checked; false at the first file that fails (refused, not fetched, or
    // another checksum). The integer is not used.
    bool DownloadUpdateFiles(const std::vector<UpdateFileEntry>& entries, int32_t unused);
    // The running program's folder with its trailing "/" (GetExeDir, or
    // ProgramDirCall when a test sets it).
    TQVString GetProgramDir();
    // Starts the program folder's KVUpdate with the program's first parameter
    // and closes every instance; true when it started. From the developers'
    // build folder nothing starts. A missing or unstartable updater gives an
    // ERROR line and the error box, and the instances stay open.
    bool StartUpdater();
    // Seams of the update: the program folder, the closing of every instance,
    // the program's first parameter and the developers' build folder. Empty:
    // GetExeDir, CloseAllInstances, Application->ParamStr(1) and
    // DevelopersBuildFolder().
    std::function<TQVString()> ProgramDirCall;
    std::function<void()> CloseAllInstancesCall;
    std::function<TQVString()> FirstParameterCall;
    std::function<TQVString()> BuildFolderCall;

    // Timers of the form.
    std::unique_ptr<TTimer> DevodirInstanceCheck;
    std::unique_ptr<TTimer> ZOrderTimer;
    // Watches the pointer at the monitors' top edges (MonitorBands::WatchTopEdge).
    std::unique_ptr<TTimer> TopEdgeTimer;
    static constexpr uint32_t TopEdgeWatchInterval = 100;
    std::unique_ptr<TTimer> MakeOfflineTimer;
    std::unique_ptr<TTimer> UpdateTimer;
    std::unique_ptr<TTimer> ServerMessageTimer;

    UINT QueryCancelAutoPlayMessage = 0;
    UINT TaskbarButtonCreatedMessage = 0;

    // The entry points of the imaging library and the CORBA event library
    // (the context's), filled once by the start-up sequence.
    TImagingEntries& ImagingEntries;
    // The web portal's list of folders to load ("dirs.txt" of a call).
    std::vector<TQVString> WebPortalLoadList;

    // The calls into other subsystems; tests replace single members.
    ControllerCalls Calls;
    // Ends the process with the exit code (_exit); tests replace it.
    std::function<void(int exitCode)> EndProcess;

    // ---- image store (app/imagestore) ---------------------------------------

    // Slots 0..998 with a series record; images 1..4998 with a display record
    // (image 0 never counts as loaded).
    bool IsSeriesLoaded(int32_t series);
    bool IsImageLoaded(int32_t series, int32_t image);
    // Whether a loaded reconstructed series is computed from the slot.
    bool IsReconstructionSource(int32_t series);
    // Unloads a loaded series and tells the navigator.
    void ReleaseSeries(int32_t series);
    // Releases every series that no print page shows (all viewports cleared).
    void ReleaseUnprintedSeries();
    // Removes an image of a loaded series and makes the image now at its
    // number (or the new last one) active.
    void RemoveLoadedImage(int32_t series, int32_t image);
    // Called with a series' tree item just before the series is loaded.
    void BeforeSeriesLoad(class TElTreeItem* item);
    // Clears the requested flag of every image of the series shown in a
    // viewer window.
    void ClearShownRequestFlags();

    // Sets the in-memory default text size from the first monitor's pixel
    // count; the settings file is not written.
    void SetDefaultTextSize();
    // Opening a navigation tree item (ImageLoadHandler*.cpp): a patient, a
    // study or a series into the viewer windows, a report or document into
    // the report window. viewer: the target window or null; flag: show the
    // first image of a series at once.
    void ImageLoadHandler(class TElTreeItem* item, TFORM_MAIN* viewer, bool flag);
    void ImageLoadHandlerPatient(class TElTreeItem* item, TFORM_MAIN* viewer, bool flag);
    void ImageLoadHandlerStudy(class TElTreeItem* item, TFORM_MAIN* viewer, bool flag);
    void ImageLoadHandlerSeries(class TElTreeItem* item, TFORM_MAIN* viewer, bool flag);
    // The mammography hanging of a study (mode 0 to 15; automatic: chosen by
    // the study loader).
    void ImageLoadHandlerMammo(class TElTreeItem* item, TFORM_MAIN* viewer, bool flag, int32_t mode, bool automatic);
    // Fetches the objects of every presentation-state series of the study
    // above the item (a series or any child of the study).
    void FetchStudyPresentationStates(class TElTreeItem* item);
    // Study paging and automatic opening (StudyPaging.cpp). Each ends in a
    // guarded ImageLoadHandler under ItemOpening.
    void AutoLoadTreeItem(class TElTreeItem* item);
    // What an import's folder shows the user, with one log line naming it:
    // its series inserted last opened while no viewer shows a series (or
    // when the folder was handed over), else its study unfolded and selected
    // in the tree.
    void ShowImportedItem(class TElTreeItem* item, const TQVString& folder, bool handedOver);
    void LoadNextStudy();
    void LoadPreviousStudy();
    // The study item opened last (a patient item after paging ran off the
    // end of a patient); null at start and when the item is deleted.
    class TElTreeItem* CurrentStudyItem = nullptr;
    // A patient or study opened into the viewers while the image server's
    // connection was lost on the way: its queries and files came back empty,
    // so it opens again, once, when the server is connected; null otherwise,
    // after another open into the viewers and when the item is deleted.
    class TElTreeItem* StudyToReopen = nullptr;
    // The mammography study laid out last (the mammography buttons lay it
    // out again); null at start, when the viewports are emptied
    // (ClearAllViewports) and when the item is deleted.
    class TElTreeItem* MammographyStudyItem = nullptr;
    // Set when the mammography hanging applied a mode's layout but none of
    // the views the mode tests was there, so no viewport was filled; only
    // the mammography step buttons clear it (they step on past such a mode).
    bool MammographyNothingShown = false;
    // The calls opening an item makes into subsystems built later; tests
    // replace single members.
    ItemOpenCalls OpenCalls;

    // Calls into subsystems built later: an empty member calls the real
    // operation; tests replace single members.
    std::function<std::vector<int32_t>(bool visibleOnly)> ViewerSeriesSlotsCall;
    std::function<bool(int32_t slot)> PrintPagesKeepSeriesCall;
    std::function<void(class TItemData* itemData)> OnSeriesReleasedCall;
    std::function<void(class TItemData* itemData)> OnItemReleasedCall;
    std::function<void()> ResetScanlineParamsCall;

    // Display forms of DICOM dates ("DD.MM.YYYY") and times ("HH:MM:SS").
    TQVString FormatDicomDate(const TQVString& text);
    TQVString FormatDicomTime(const TQVString& text);
    // A tree item and its record are being deleted: every series record of
    // the store that points at either forgets it, and so does the viewer
    // (through ForgetTreeItemInViewersCall; empty: nothing to tell yet).
    void ForgetDeletedTreeItem(class TElTreeItem* item, class TItemData* data);
    std::function<void(class TElTreeItem* item, class TItemData* data)> ForgetTreeItemInViewersCall;

    // Reading images into the store: an image's object and header values
    // (BildInSpeicher), the decoded-object cache, whole files and frames from
    // the archive or the disc (app/loading). Made by the constructor over the
    // store, the imaging entries, the settings and this form's calls; shared
    // with the viewer windows' way to it (ViewerImageLoading), which a
    // window may keep after the form is gone.
    std::shared_ptr<SeriesLoader> Loader;
    // Lets the interface process its messages while an archive file or an
    // answer is awaited; empty: the application's ProcessMessages.
    std::function<void()> ProcessMessagesCall;
    // The files a folder scan adds next, read ahead on worker threads (owned
    // by the scan; null outside one): AddImportFile takes a file it reads
    // whole from it, as it still is, before it reads the file itself.
    class FileReadAhead* ImportReadAhead = nullptr;

    // The scout image of a series (ScoutAndImageChecks.cpp; it asks the
    // viewer's orientation classes; an image's geometry and the image checks
    // are the Loader's).
    void ChooseScoutImage(int32_t series, int32_t companion);
    void AfterSeriesLoad(int32_t series);

    // Exchanges the two bytes of every complete pair of the block.
    static void SwapBytePairs(uint8_t* block, size_t length);

    // Presentation states of an image (PresentationStates.cpp). The
    // presentation-state datasets of the image's study (the PR series items'
    // fetched lists) that reference the image, each dataset once.
    std::vector<IQVDataset*> FindPresentationStates(class TElTreeItem* item, const TQVString& studyInstanceUid,
                                                    const TQVString& sopInstanceUid);
    // The graphic and text objects of the state that apply to the image
    // become presentation-state graphics of the frame (counted from 0).
    void ApplyPresentationState(IQVDataset* dataset, int32_t series, int32_t image, int32_t frame);

    // Whether the object (a block of a DICOM file, whole or its start) is a
    // magnification view: a text of MagnificationKeywords in one of three
    // header fields, or with CheckMammoEnlargementDump anywhere in the
    // header's dump (MammoMagnification.cpp).
    bool IsMammoMagnification(HGLOBAL object, class TElTreeItem* studyItem);
    // The header of the object printed as text (long values shortened);
    // also sent to the debugger output. Empty when it does not parse.
    TQVString DumpObjectText(HGLOBAL object);

    // -- sources of reconstructions (app/mpr, MprSourcePreparation.cpp);
    // nothing happens while OrientationSortBeforMprEnabled is off.
    // Drops the images of other planes than the bulk of the series, then
    // turns a stack whose z rises from the first image to the last around.
    void SetupMPRSeries(int32_t series);
    // Unloads every image outside the plane group (axial, coronal,
    // sagittal) that has more than 2 images and no fewer than each other
    // group, axial first on a tie; images without a dataset count as none.
    void DropMinorityPlanes(int32_t series);
    // Whether the series runs mainly along z with z rising.
    bool IsAscendingStack(int32_t series);
    // Rows of a reconstructed image of the source series.
    int32_t ReconstructImageHeightFromSource(int32_t source, int32_t image);

    // -- loading a series (LoadSerie*.cpp, CopySeriesImages.cpp)
    // Puts the series listed in Loader->SelectedList into the slot; `form`
    // is used only when it is a viewer window.
    void LoadSerie(TForm* form, int32_t series, bool loadAll, class TElTreeItem* treeItem);
    // LoadSerie in two steps, so that a study shows the first image of every
    // viewport before the rest of any series is read: BeginSerieLoad has the
    // Loader make the records and loads (and paints) the first image;
    // FinishSerieLoad loads the others and ends the load. Null when nothing
    // was begun.
    std::unique_ptr<SeriesLoadState> BeginSerieLoad(TForm* form, int32_t series, bool loadAll,
                                                           class TElTreeItem* treeItem);
    void FinishSerieLoad(SeriesLoadState& load);
    // The lowest free even slot, 999 when every one is taken.
    int32_t GetFreeSeriesSlot();
    // Image 1 of the viewer's series into memory, the geometry of the
    // others, overlay texts, display set-up and the first paint.
    void LoadViewportSeries(TForm* viewer);
    void CopySeriesImages(int32_t sourceSeries, int32_t firstSourceImage, int32_t targetSeries,
                          int32_t firstTargetImage, int32_t count, bool release, TForm* targetWindow,
                          bool restoreWindow);
    // Clones of the annotations and presentation-state graphics of every
    // frame of one image appended to another's.
    void CopyImageAnnotations(int32_t sourceSeries, int32_t sourceImage, int32_t targetSeries, int32_t targetImage);
    // Calls of series loading into other subsystems; an empty member calls
    // the real operation.
    std::function<struct VoiLutParam*(TFORM_MAIN* viewer, int32_t series, int32_t image, bool create)>
        GetManualWindowEntryCall;

    // ---- image rendering (app/render) ---------------------------------------
    // Each operation hands the form's entry points and hooks to the work in
    // app/render (NewDataFormRender.cpp).

    // Value-text parsers and the slice-plane test (ValueTextParsers.h).
    // Blanks dropped, "," read as ".".
    static TQVString CommaToDot(const TQVString& text);
    // Three, six and two values separated by "\" (Image Position, Image
    // Orientation, Pixel Spacing).
    static void ParseThreeDecimals(const TQVString& text, float& a, float& b, float& c);
    static void ParseSixDecimals(const TQVString& text, float& x1, float& x2, float& x3, float& x4, float& x5,
                                 float& x6);
    static void ParseTwoDecimalsAbs(const TQVString& text, float& a, float& b);
    // A window text "width¦centre" into its two parts.
    static void SplitAtBrokenBar(const TQVString& text, TQVString& before, TQVString& after);
    // Whether two loaded images lie in different planes (never without a
    // pixel spacing).
    bool IsDifferentSlicePlane(int32_t series1, int32_t image1, int32_t series2, int32_t image2);
    // The centre of an image in patient coordinates (x, y, z), from its
    // position, direction cosines, pixel spacings, columns and rows; the
    // origin when the image has no record (ImageCentre.cpp in the viewer).
    void GetImageCentre(int32_t series, int32_t image, float& x, float& y, float& z);
    // The orientation class code of six direction cosines; an empty member
    // calls the viewer's GetPatSliceOrient.
    std::function<int32_t(const float (&cosines)[6])> GetPatSliceOrientCall;

    // -- window values and stored orientation (WindowValues.h,
    //    StoredOrientationImages.h; the values themselves: StoredOrientation.h)
    // Stores the image's window and marks every frame bitmap for rebuilding
    // at its next paint; nothing for an image that is not loaded.
    void SetImageWindowValues(int32_t series, int32_t image, double width, double centre);
    // Centre/width windowing only makes sense for grey images with a linear
    // window; colour images and lookup-table windows (kinds 1 and 6) say no.
    bool UsesWindowLevel(int32_t series, int32_t image);
    // Turns and mirrors one frame bitmap, built in file orientation, by the
    // image's orientation values. The size fields are not touched: they
    // follow the values, not the bitmaps.
    void ApplyStoredOrientation(int32_t series, int32_t image, int32_t frame);
    // Whether the image is shown turned by a quarter turn.
    bool IsQuarterTurned(int32_t series, int32_t image);
    // With the series' ShareChanges: the image takes image 1's orientation
    // (every built frame moved from its present orientation to image 1's,
    // each exactly once; DisplayWidth and DisplayHeight exchanged once when
    // the quarter-turn state changes) and image 1's inversion.
    void ApplySeriesChangesToImage(int32_t series, int32_t image);
    // Whether the two pixel spacings differ by more than AsymPixelSpacing
    // (FixAsymPixelSpacing on).
    bool IsAsymPixelSpacing(int32_t series, int32_t image);

    // -- display bitmaps per frame (TFORM_MAIN::LoadImageFinal)
    // While set, a frame takes a copy of the bitmap of an image of the same
    // file that is already decoded instead of being decoded again. On at
    // start; reading RAZUzoruv.ini (ReadClientSettings) turns it off.
    bool ReuseIdenticalImages = true;

    // -- overlay planes (OverlayPlaneBurnIn.h)
    // Burns the overlay planes of the object into the bitmap (testOnly: only
    // tells whether the object has one). See the definition.
    bool AddOverlayData(HGLOBAL hdo, BITMAPHANDLE* bitmap, bool testOnly);
    // The overlay bits kept in the pixel values (Overlay Bit Position), or
    // empty.
    std::vector<uint8_t> ExtractEmbeddedOverlay(HGLOBAL hdo);
    // Whether the Shift key is held down; empty: the keyboard's state.
    std::function<bool()> ShiftKeyDownCall;
    // The text colour of the active colour set; empty: the screen value
    // colTextAnnotation (what the set holds until a paint sets it).
    std::function<COLORREF()> OverlayMarkColourCall;

    // -- edge enhancement (FrameEdgeEnhancement.h)
    // Sharpens one frame bitmap with the series' kernel; reapplyWindow first
    // stores the image's window again (marking its frames for rebuilding).
    void ApplyEdgeEnhancement(int32_t series, int32_t image, int32_t frame, bool reapplyWindow);

    // -- text overlay composition (TextOverlay.h)
    // Composes the image's ScreenOverlay (print false) or PrintOverlay (print
    // true) from the layout of its modality ("MAMMO" for a mammography
    // series) and its header values; nothing when no layout fits.
    void AddOverlayInfoToStruct(int32_t series, int32_t image, bool print);
    // Puts the patient and study values of the image's ServerDataset into
    // the composed copy's lines of those elements.
    void PatchPatientInformationFromDB(int32_t series, int32_t image, bool print);

    // ---- viewer windows (app/viewer) ----------------------------------------

    // Replays the image's stored orientation on every frame bitmap (built in
    // file orientation); 24-bit images and images whose control flags have
    // bit 2 set are left alone. Unless keepSize is set, DisplayWidth and
    // DisplayHeight are exchanged once for the image when a quarter turn was
    // applied to its bitmaps (StoredTransforms.cpp).
    void ApplyStoredTransforms(int32_t series, int32_t image, bool keepSize);

    // The paint scratch every viewer window is made with (GUI thread): the
    // rectangles of the paint in progress and the scan-line records
    // (ScanlineReset.cpp; filled by TFORM_MAIN::FillScanlineParams).
    ViewerPaintScratch PaintScratch;
    // The viewer windows together (the selection, the hover, the scout-line
    // refresh, a tool or a tile layout on every viewport, the synchronised
    // scrolling, the 3D cursor), handed to every viewer window in its
    // context; made by the constructor over the store, its calls upward set
    // by it (ViewerGridHooks.cpp).
    std::shared_ptr<ViewerWindowGrid> ViewerGrid;

    // Page Down / Page Up over the series of the study the viewer shows
    // (SeriesPager.h), made by the constructor.
    std::unique_ptr<class SeriesPager> Paging;

    // The monitor layout engines (MonitorLayoutEngines.h), made by the
    // constructor.
    std::unique_ptr<class MonitorLayoutEngines> Layouts;
    // The viewer windows of the print form's pages, or of its active page
    // only; empty while the print form is not shown. Empty member: the print
    // form's own walk.
    std::function<std::vector<TFORM_MAIN*>(bool activePageOnly)> PrintPageViewersCall;
    // The print form's pages as the drops onto them see them; empty member:
    // the print form (PrintPageAccess.h).
    std::shared_ptr<class IPrintPages> PrintPagesCall;

    // The drags and drops onto the viewer windows and the print pages
    // (ViewportDrops.h); made by the constructor over this form.
    std::unique_ptr<class ViewportDrops> Drops;
    // The window presets across viewports (ViewportWindowPresets.h), made
    // by the constructor.
    std::unique_ptr<class ViewportWindowPresets> Presets;

    // Slab pictures (SlabProjection.cpp): the 8-bit display bitmaps of the
    // images lo..hi around the current image (w / 2 on each side, within the
    // series) combined byte by byte over the painted area (left, top counted
    // from the bottom, right and bottom exclusive) into destination, whose
    // rows 0.. take the area's rows top... The maximum and the minimum use
    // every step-th image only. Images whose bitmap is missing (and cannot
    // be built), not 8 bits deep or smaller than the area are left out.
    // The destination ends with the current image's palette and paint
    // adjustments.
    void SlabMaximum(TFORM_MAIN* viewer, BITMAPHANDLE& destination, int32_t step, int32_t w, int32_t left,
                     int32_t top, int32_t right, int32_t bottom, int32_t current, int32_t series);
    void SlabMinimum(TFORM_MAIN* viewer, BITMAPHANDLE& destination, int32_t step, int32_t w, int32_t left,
                     int32_t top, int32_t right, int32_t bottom, int32_t current, int32_t series);
    // Integer mean over the images used; rows stay 0 when none is.
    void SlabMean(TFORM_MAIN* viewer, BITMAPHANDLE& destination, int32_t step, int32_t w, int32_t left,
                  int32_t top, int32_t right, int32_t bottom, int32_t current, int32_t series);
    // Each image laid over the ones before as an opacity of its own bytes.
    void SlabBlend(TFORM_MAIN* viewer, BITMAPHANDLE& destination, int32_t step, int32_t w, int32_t left,
                   int32_t top, int32_t right, int32_t bottom, int32_t current, int32_t series);
    // The blend of one byte (new) over another (old).
    static uint8_t SlabBlendByte(uint8_t oldByte, uint8_t newByte);
    // Builds the missing display bitmap of frame 0 of an image of the slab;
    // empty member: the viewer's LoadImageFinal.
    std::function<void(TFORM_MAIN* viewer, int32_t series, int32_t image)> SlabBuildBitmapCall;

    // The menu band and side panel of each monitor (MonitorBands.h) and
    // the services of the viewer windows' series (ViewportServices.h), made
    // by the constructor.
    std::unique_ptr<class MonitorBands> Bands;
    std::unique_ptr<class ViewportServices> Viewports;

    // Monitor-layout picture and reconnect resume
    // (MonitorLayoutPicture.cpp). The picture of the monitor arrangement
    // with the viewers that show the item's series marked; null when none
    // does. The caller owns it.
    std::unique_ptr<class QImage> MonitorLayoutBitmap(class TElTreeItem* item);
    // The side of a navigator row's picture area (set by the start-up).
    int32_t RowPictureSize = 68;
    // After a reconnect: images never received are requested again.
    void ResetRequestedFlags();

    // ---- study import (app/import) ------------------------------------------

    // Imports the folder ImportFolder names into the navigation window's
    // downloads page (ScanImportFolder.cpp): through its content.inv when it
    // has one, else file by file (writing its content.inv), else, for a
    // folder that does not exist, through the indexes of the top-level
    // folders of its drive; then the side panels' trees and the opening of
    // the series inserted last. 0 done (also for an empty ImportFolder), -1
    // when the folder cannot be listed, the image password was not given or
    // there is no downloads page. A call made while an import processes
    // messages is queued with the folder of that moment and runs after it.
    int32_t ScanImportFolder();
    // Folders a second start handed over, until their import shows them:
    // their study opens even over the one the viewers show, and a folder
    // without readable images is told to the user.
    std::vector<TQVString> HandedOverFolders;
    // One progress line per import.
    std::vector<TQVString> DebugMemo;
    // The folder the file scan reads and its regular files (no sub-folders,
    // no dot-files), sorted by name without regard to case.
    struct ImportFileList
    {
        TQVString Directory;
        std::vector<TQVString> Items;
    };
    ImportFileList FileListBox1;
    // A drive import's root followed by the root's sub-folder names.
    std::vector<TQVString> ContentDirBox;
    // The folders drive imports read; kept across imports, each folder once.
    std::vector<TQVString> ContentListBox;
    // The study folders downloaded in this run, oldest first.
    std::vector<TQVString> WebPortalDirList;
    // Deletes a downloaded study folder: its files (with `dropEntries`, each
    // file's image entry also leaves the downloads page's tree), its
    // thumbnails, its content.inv and, once empty, the folders; then the
    // downloads tree loses its childless study and patient items. Files that
    // cannot be deleted stay, and so does the folder.
    void DeleteDownloadFolder(const TQVString& folder, bool dropEntries);
    // Takes the file's image entry out of the first series item (walking
    // from the last item) that lists it; a series left without entries is
    // deleted. Nothing without a tree.
    void RemoveFileFromDownloadTree(class TElTree* tree, const TQVString& file);
    // Deletes the study items without children, then the patient items
    // without children. Nothing without a tree.
    void RemoveChildlessItems(class TElTree* tree);
    // Every row that passed through lvTempList.
    std::shared_ptr<class TListView> lvAllList = MakeImportList();
    // The series entries (SeriesEntries.cpp): caption and columns as
    // SelSeriesHeaders names them, then the series instance UID (column 12),
    // the key of the entry.
    std::shared_ptr<class TListView> SelSeries = MakeImportList();
    static constexpr const char* SelSeriesHeaders[13] = {
        "Nachname / Vorname", "PatId", "Study Date", "Serie",   "Birthday", "Modality",  "Sex",
        "Study",              "UID",   "Ser Desc",   "IsScout", "ImageCount", "ThumbPath"};
    // Counts one scan-list row into its series entry of SelSeries, or makes
    // the entry; `list` is where the series' other rows are.
    void AddToSeriesList(class TListItem* row, class TListView* list);
    // The same for every row of the list in one pass, whatever the number
    // of series; `meanwhile` runs every few milliseconds.
    void AddRowsToSeriesList(class TListView& list, const std::function<void()>& meanwhile);
    // A new series entry of the row, with that thumbnail (the Thumb
    // folder's picture beside its file when empty).
    class TListItem* AddSeriesEntry(class TListItem& row, const TQVString& thumbnail);
    // The thumbnail of the middle row of the row's series in the list;
    // empty with [Misc] FindBestThumb off or when the list has none of it.
    TQVString FindBestThumbnail(class TListItem* row, class TListView* list);
    // The same answer from an index of the list made beforehand: one pass
    // over the list serves all its rows.
    TQVString FindBestThumbnail(class TListItem* row, const class SeriesThumbnailIndex& index);
    // Inserts the series entry into the study tree of every monitor's side
    // panel; 0.
    int32_t InsertSeriesIntoPanels(class TListItem* entry);
    // The row dataset of a series entry.
    void DatasetFromSeriesEntry(class TListItem* entry, IQVDataset* dataset);
    // The text before the first "§"; the whole text without one.
    TQVString TextBeforeSection(const TQVString& text);
    // The mount table the drive import finds a folder's drive root in.
    TQVString ImportMountTable = "/proc/self/mountinfo";
    // Asks the application to end; empty: TApplication::Terminate.
    std::function<void()> TerminateApplicationCall;
    // The thumbnail the thumbnail maker writes beside a file:
    // ExtractParentPath(file) + "/Thumb/" + ExtractLastPathPart(file) + ".bmp".
    TQVString DefaultThumbnailPath(const TQVString& file);

    // The import list of the folder import and the report list of the xDT
    // and RTF report files an import finds, both in the scan-list row layout
    // (ImportLists.cpp).
    static std::shared_ptr<class TListView> MakeImportList();
    std::shared_ptr<class TListView> lvTempList = MakeImportList();
    std::shared_ptr<class TListView> lvBDTListTemp = MakeImportList();
    // Writes folder + "/content.inv" from lvTempList and lvBDTListTemp: 0
    // written, -2 when the file cannot be created; a write failure raises.
    int32_t WriteContentInv(const TQVString& folder);
    // The text without leading and trailing blanks and control characters,
    // made safe for content.inv; "0" when empty.
    TQVString ContentInvField(const TQVString& text);
    // Turns one file into a row of `target` (lvTempList when null): a DICOM
    // image becomes a scan-list row, a "bdt" or "rtf" report a row of
    // lvBDTListTemp for the last patient added. 0 done, -1 not DICOM,
    // -2 size unreadable or thumbnail failed, -3 no memory,
    // ImportFileNotOpened (errno set) when it cannot be opened,
    // ImportFileWithoutIdentity for a DICOM object without patient name,
    // patient ID and Study Instance UID (ImportFileWithoutIdentityAndSeries
    // when it lacks its Series Instance UID too); size
    // (0: the whole file) is set to the bytes worked with. With a batch the
    // thumbnail may be made on its workers and the row added when the batch
    // finishes (0 then; ImportThumbnailBatch.h) (AddImportFile.cpp).
    int32_t AddImportFile(const TQVString& fileName, uint32_t& size, class TListView* target, uint8_t offline,
                          class ImportThumbnailBatch* batch = nullptr);
    // The integer after the last "." of the trimmed UID; 0 when none.
    int32_t SeriesNumberFromUid(const TQVString& uid);
    // The second component of a person name ("^" between components),
    // trimmed, into givenPart (capacity bytes with the terminator) when it
    // is not empty.
    void GivenNameFromPersonName(const TQVString& name, char* givenPart, size_t capacity);
    // Opens the program's own wrapping (compressed, encrypted or both) of a
    // file in place with the current image key (EncryptionKey); a
    // QVWrappedResult (-100, -200 and -300: the key does not open it)
    // (ReadWrappedImport.cpp).
    int32_t ReadWrappedObject(const TQVString& fileName);
    // The importer's 50 x 50 picture of the object in image store slot 0,
    // image 0, saved as BMP; returns its path, raises on failure
    // (app/imagestore/src/OfflineThumbnails.cpp).
    TQVString MakeOfflineThumbnail(const TQVString& fileName, bool marker, bool toTemp);

    // ---- navigator (app/navigator) ------------------------------------------

    // Null-safe accessors of item records: the record's value, or false, 0
    // or the empty text for null (StudyTreeItemData.cpp).
    bool IsPatientItem(class TItemData* data);
    bool IsStudyItem(class TItemData* data);
    bool IsSeriesItem(class TItemData* data);
    bool IsReportItem(class TItemData* data);
    bool IsNavigatorItem(class TItemData* data);
    bool IsLoadedItem(class TItemData* data);
    bool IsSRItem(class TItemData* data);
    bool IsPRItem(class TItemData* data);
    bool IsRTDoseItem(class TItemData* data);
    bool IsRTStructItem(class TItemData* data);
    bool IsRTPlanItem(class TItemData* data);
    bool IsPDFItem(class TItemData* data);
    bool IsScoutItem(class TItemData* data);
    bool IsMammoItem(class TItemData* data);
    int32_t GetItemImageCount(class TItemData* data);
    TQVString GetPatientText(class TItemData* data);
    TQVString GetReportText(class TItemData* data);
    TQVString GetReportFormat(class TItemData* data);
    TQVString GetReportDate(class TItemData* data);
    TQVString GetSeriesNumber(class TItemData* data);
    TQVString GetStudyTime(class TItemData* data);
    TQVString GetStudyDate(class TItemData* data);
    TQVString GetAccessionNumber(class TItemData* data);
    TQVString GetModality(class TItemData* data);
    // Captions of the study rows.
    TQVString GetStudyDescriptionText(class TItemData* data);
    TQVString GetSeriesCaption(class TItemData* data);
    TQVString GetDeviceName(class TItemData* data);
    TQVString ReadDeviceName(class TItemData* data);
    // "(s/t)": t series children of the study item, s of them shown in a
    // visible viewer window; `shown` (when not null) receives s.
    TQVString GetShownSeriesText(class TElTreeItem* studyItem, int32_t* shown);
    TQVString GetReportMarkText(class TElTreeItem* item);
    bool IsItemShown(class TItemData* data);
    // The standard deletion of an item's record: clears what points at the
    // item, deletes the row dataset, then the record (the trees' deletion
    // handlers call it).
    void FreeItemData(class TElTreeItem* item);

    // Study tree building (StudyTreeBuilding.cpp).
    void InsertSeriesRow(IQVDataset* row, class TElTree* tree, struct TInsertOptions* options);
    class TElTreeItem* CreatePatientItem(IQVDataset* row, class TElTree* tree, struct TInsertOptions* options);
    class TElTreeItem* CreateStudyItem(IQVDataset* row, class TElTree* tree, struct TInsertOptions* options,
                                       class TElTreeItem* patientItem);
    class TElTreeItem* CreateSeriesItem(IQVDataset* row, class TElTree* tree, struct TInsertOptions* options,
                                        class TElTreeItem* studyItem);
    TQVString RemoveDoubleBlanks(const TQVString& text);
    void MoveNewestStudyPatientToTop(class TElTree* tree);

    // Patient, study and series matching (StudyTreeMatching.cpp).
    class TElTreeItem* FindPatientItem(IQVDataset* row, class TElTree* tree, struct TInsertOptions* options);
    class TElTreeItem* FindStudyItem(IQVDataset* row, class TElTree* tree, struct TInsertOptions* options,
                                     class TElTreeItem* patientItem);
    class TElTreeItem* FindSeriesItem(IQVDataset* row, class TElTree* tree, struct TInsertOptions* options,
                                      class TElTreeItem* studyItem);
    bool IsSamePatient(IQVDataset* itemRow, IQVDataset* row);
    bool IsSameStudy(IQVDataset* itemRow, IQVDataset* row);
    bool IsSameSeries(IQVDataset* itemRow, IQVDataset* row);

    // Series item creation (SeriesItemCreation.cpp).
    class TElTreeItem* CreateImageRangeSeriesItem(IQVDataset* row, class TElTree* tree,
                                                  struct TInsertOptions* options, class TElTreeItem* studyItem);
    class TElTreeItem* CreatePlainSeriesItem(IQVDataset* row, class TElTree* tree, struct TInsertOptions* options,
                                             class TElTreeItem* studyItem);
    class TElTreeItem* FindImageRangeSeriesItem(class TElTreeItem* studyItem);

    // Ordering and shared tree operations (StudyTreeOrdering.cpp).
    void CompareTreeItems(class TElTree* sender, class TElTreeItem* item1, int32_t& result,
                          class TElTreeItem* item2);
    bool IsCalledStudy(class TElTreeItem* studyItem);
    bool HasCalledStudy(class TElTreeItem* patientItem);
    TQVString DateToSortKey(const TQVString& text);
    TQVString TimeToSortKey(const TQVString& text);
    TQVString GetThumbnailPathText(class TItemData* data);
    void ResetRowElement10C0(IQVDataset* row);
    void OnStudyRowRefreshed(IQVDataset* row);

    // The navigation window's patient tree (ElTree1 of NavigationForm, null
    // while there is none); tests replace it.
    std::function<class TElTree*()> NavigatorTreeCall = NavigatorPatientTree;

    // The drag picture of a tree item: drawn into the image at its size
    // (NavigationDragPicture.cpp); the source tree is not used.
    void DrawDragPicture(class QImage& image, class TElTreeItem* item, class TElTree* sourceTree);

    // Lookups between viewers and study trees (ViewerTreeLookups.cpp).
    // The first child of the series item's study whose record is a scout
    // part (the item itself included); null when none.
    class TElTreeItem* FindScoutSeriesItem(class TElTreeItem* seriesItem);
    // The series item (level 2) of the tree whose row dataset is the one of
    // the record the series in the slot was opened from; null when none, and
    // at the first item without a record or row (logged), which ends the walk.
    // A series whose item was deleted has no record any more: null.
    class TElTreeItem* FindSeriesTreeItem(class TElTree* tree, int32_t slot);
    // The same in the navigation window's patient tree, then in the trees of
    // its pages from the third on.
    class TElTreeItem* FindSeriesItemInNavigator(int32_t slot);
    // The patient tree's item holding the record of the series the window
    // shows; null without a window, a series or its record.
    class TElTreeItem* FindTreeItemOfViewport(class TFORM_MAIN* window);
    // The monitor layout on every monitor (-1) or on one; ForceLayout is
    // cleared afterwards in every case.
    void SetLayoutOnMonitors(int32_t layout, int32_t monitor);

    // ---- event messaging (app/events) ---------------------------------------

    // The number of running instances (controller windows, this one's own
    // included), and whether this one is the instance in front.
    int32_t CountInstances();
    bool IsFrontInstance();
    // Sends WM_KV_INSTANCE_FRONT to every other instance and waits for each.
    void NotifyOtherInstances();
    // The instance in front takes the HTTP server and the RIS link, the
    // others give up the HTTP server.
    void CheckLinkOwnership();
    // The handler of DevodirInstanceCheck: another instance has closed.
    void DevodirInstanceCheckTimer();
    // Starts the CORBA link (nothing while initCorba is empty). The connect
    // thread of an earlier start is asked to stop and joined at the next one.
    void StartCorba();
    // The HTTP server of the external calls; tests replace them. An empty
    // StopHttpServer stops nothing.
    std::function<bool(int32_t port)> StartHttpServer;
    std::function<void()> StopHttpServer;

    // ---- server connections (app/server) ------------------------------------

    QVIODServer* GetIODServer(const TQVString& kind, const TQVString& name);
    // Server records from a numbered server section of RAZUzoruv.ini and from
    // a web-portal address (IODServerSources.h).
    QVIODServer* AddIODServerFromIni(const TQVString& section);
    TQVString AddIODServerFromUrl(const TQVString& url, TQVString& name);
    // A server message in a window of its own, unless it is suppressed or
    // shown already; centred on the active viewport's monitor.
    void ShowServerMessage(IQVDataset* message);
    // Takes over the definition dataset of one DICOM printer (a server row or
    // a section of the local printer file) into DicomPrinterList, its page
    // sizes made multiples of 4 (600 for less than 4), and lists "DP: " + its
    // name in the print window; one equal in number and name to a kept one
    // replaces it.
    static void AddDicomPrinterRow(std::unique_ptr<IQVDataset> dataset);
    // The handler of ServerMessageTimer.
    void ServerMessageTimerTimer();

    // ---- study queries (app/queries) ----------------------------------------

    // The handler of MakeOfflineTimer.
    void MakeOfflineTimerTimer();
    // The worklist choice of the navigation window changed: fills its
    // worklist tree with the chosen list.
    void zcWPListChange();
    // Loads the patient tree's first item by the usual image load handler;
    // in the add-to-tree mode it only switches that mode off instead. Built
    // with the external calls (app/integration).
    void OpenFirstTreeItem();
    // Opens the first study of the patient tree that is the called one
    // (RowMatchesCall), else the first tree item; with the add-to-tree mode
    // on it only ends that mode. Built with the external calls.
    void OpenCalledStudy();
    // Whether a study row of the patient tree is the called one
    // (RowMatchesCall).
    bool IsCalledStudyInTree();
    // Opens the study of a worklist entry.
    void loadfromWPList(class TElTreeItem* entry);
    // The worklists (WorklistQueries.cpp): an answer row of the user's lists
    // becomes the combo entry "#" + id + " " + name and is kept in
    // WorklistDatasets until the next list query; the list id of an entry
    // text.
    void AddWPListRow(std::unique_ptr<IQVDataset> row);
    int32_t GetWPListID(const TQVString& entryText);
    std::vector<std::unique_ptr<IQVDataset>> WorklistDatasets;
    // Fetches the test studies of the server settings into the patient tree
    // and opens the first on every monitor (TestImages.cpp).
    void LoadTestImages();
    // How a worklist entry, a called study and the test studies are opened;
    // empty: ImageLoadHandler and ImageLoadHandlerStudy.
    std::function<void(class TElTreeItem* item, TFORM_MAIN* viewer, bool flag)> ListLoadCall;
    std::function<void(class TElTreeItem* item, TFORM_MAIN* viewer, bool flag)> TestStudyLoadCall;
    // Whether this "series" row is really a single image (SeriesRowRules.h).
    bool UsesSOPInstanceAsSeries(IQVDataset* row);
    // The series answers into the navigator (SeriesRows.cpp): an answer's
    // start and stop put the navigator tree into its counted update mode and
    // out of it; each row gets the query number, the cleared mark and its
    // thumbnail path and goes into the navigator tree and, while the side
    // panels have a width, into each side panel's tree. The caller keeps the
    // row.
    void BeginSeriesRows();
    void EndSeriesRows();
    void AddSeriesRow(IQVDataset* row);
    // Writes the patient keys the flags select, read from the patient row,
    // into the request; true when every selected value was there and at
    // least one key was written (SeriesQueries.h).
    bool FindSamePatientKeys(IQVDataset* request, IQVDataset* row, const struct FindSameFlags& flags);
    // The series number for a series the program makes from the study of
    // `row` (NextFreeSeriesNumber.cpp): 8001 without the database or a
    // study UID, else the lowest from 8001 that no series row of the study
    // in the navigator tree and no visible viewer showing one carries.
    int32_t NextFreeSeriesNumber(IQVDataset* row);
    // Raises `highest` to the highest instance number the "DATA" server
    // holds in series 9999 of the study of `row` (SecCaptureImageId.cpp);
    // unchanged without a study UID, database or server.
    void queryIODSecCaptureImageId(IQVDataset* row, int32_t& highest);
    // An image answer row appended to Loader->SelectedList with a copy of
    // the row (ImageQueries.cpp); its row number takes the running
    // ListRowNumber.
    void AddImageRow(IQVDataset* row);
    // Sets the keyword "Befundet" on the study of the active viewport.
    void MarkStudyReported();

    // Study status marks (StudyStatusMarks.cpp). The writers queue one SQL
    // statement on the "DEFAULT" server's control connection and send
    // nothing (false) without that server or either of its connections.
    // A new keyword type (category 2) of that name.
    bool AddKeyword(const TQVString& name);
    // The study's protection against deletion on or off.
    bool SetPreventDelete(int32_t studyId);
    bool ClearPreventDelete(int32_t studyId);
    // The keyword of a keyword form item set on or removed from the item's
    // study (its (9913,1060) and (9913,1032)); nothing without both, or when
    // the study key is not a decimal integer (logged).
    bool SetStudyKeyword(class TElTreeItem* item);
    bool RemoveStudyKeyword(class TElTreeItem* item);
    // Brings the keyword form, when it is shown, up to date with the study
    // of the chosen viewport (the active one when it shows a series, else
    // the first showing one).
    void RefreshKeywordForm();
    // The keyword query for the row, unless one is under way; its
    // exceptions are dropped.
    void QueryKeywords(IQVDataset* row);
    // The keyword form's Save button: only tells when the study's patient
    // or study item is missing from the navigator; the marks are written
    // by the form's own handlers.
    void SaveKeywordForm();
    // One study's status records of a status event: a study reported
    // elsewhere and loaded here gets a notice window; other records refresh
    // the keyword form.
    void HandleStudyStatus(const class QVStudyStatusInfo& info);
    // The study item with the study instance UID in the first side panel's
    // tree, else in the navigator's patient tree; null when none.
    class TElTreeItem* FindSidePanelStudyItem(const TQVString& uid);
    // The waits, the cursor and the notice's move loop; tests replace
    // single members.
    StatusMarkCalls StatusCalls;
    // Set while the keyword query runs.
    bool KeywordQueryRunning = false;

    // Offline studies (OfflineStudies.cpp): the disc queries of the first
    // patient's studies and of one study (rows through SetOfflineDiscRow),
    // and the request of the study whose image in the series slot was found
    // offline.
    void queryIODOfflineDiscs();
    void queryIODOfflineDiscs_SingleStudy(class TElTreeItem* studyItem);
    void SetOfflineDiscRow(IQVDataset* row);
    void RequestOfflineStudy(int32_t slot);
    // The report rows into the navigator (ReportQueries.cpp): a report item
    // under each study of the first patient whose accession number is the
    // row's (with [Misc] ComparMorvikReportNames also the same patient and a
    // version not below ComparMorvikReportVersion); with `askedStudies`
    // only under those studies. The caller keeps the row.
    void AddReportRow(IQVDataset* row, const std::vector<class TElTreeItem*>* askedStudies = nullptr);
    // Whether one of the item's direct children is a report item.
    bool HasReportChild(class TElTreeItem* item);

    // ---- hanging protocols (app/hanging) ------------------------------------

    // Whether a hanging protocol exists for the study; the study's hanging
    // state emptied; the protocols matched against it; a study laid out by
    // its matched protocol.
    bool ReadStudyHangings(class TElTreeItem* studyItem);
    void ResetHangingSets(class TElTreeItem* studyItem);
    void ApplyHangingProtocols(class TElTreeItem* studyItem);
    void ImageLoadHandlerHanging(class TElTreeItem* item, TFORM_MAIN* viewer, bool flag);
    // Whether every bit of `bits` is set in a viewport's Options.
    static bool HasOptionBits(int32_t bits, int32_t options);
    // The matcher's steps over the study item's hanging sets: the series
    // children placed by neither a rule nor the fallback; a series put into
    // the first free viewport whose rule it satisfies, or into the first
    // free viewport; whether it satisfies a viewport's rule (viewport 1 to
    // 9); the sets without any tile layout dropped. `childIndex` is the
    // series item's index among all children of the study item.
    int32_t CountUnplacedSeries(class TElTreeItem* studyItem);
    void PlaceSeriesByRule(class TElTreeItem* studyItem, class TElTreeItem* seriesItem, int32_t childIndex);
    bool SeriesMatchesViewportRule(IQVDataset* hangingSet, class TElTreeItem* seriesItem, int32_t viewport);
    void PlaceSeriesInEmptyViewport(class TElTreeItem* studyItem, class TElTreeItem* seriesItem,
                                    int32_t childIndex);
    void RemoveEmptyHangingSets(class TElTreeItem* studyItem);
    // One hanging set laid out on monitor `monitor` (0-based); a viewport's
    // Options applied to the series it shows.
    void ApplyHangingSetToMonitor(class TElTreeItem* studyItem, int32_t monitor, IQVDataset* hangingSet);
    void ApplyViewportOptions(TFORM_MAIN* viewer, int32_t options);

    // ---- annotations (app/annotations) --------------------------------------

    // ---- multiplanar reconstruction (app/mpr) -------------------------------

    // ---- templates (app/templates) ------------------------------------------

    // The text-overlay layouts (30 records, made zero on first use), read
    // by the text overlay and the layout editor.
    struct OverlayLayoutTable& OverlayLayouts();
    // Clears and refills the layout table from IODOverlay.ini; an empty path
    // means GetOverlayIniPath(). 0, or -1 when the file cannot be read (the
    // table then stays as it was).
    int32_t ReadOverlayLayouts(const TQVString& path);
    // The configuration folder's "IODOverlay.ini".
    TQVString GetOverlayIniPath();
    std::shared_ptr<struct OverlayLayoutTable> OverlayLayoutData;

    // The print page layout templates (100 records, made zero on first
    // use), read by the print window and the template editor.
    struct LayoutTemplateTable& LayoutTemplates();
    std::shared_ptr<struct LayoutTemplateTable> LayoutTemplateData;
    // Clears and refills the template table from GetTemplateIniPath(), then
    // refills the print window's template list. 0, or -1 when the path is
    // there but cannot be read (the table then stays as it was).
    int32_t ReadLayoutTemplates();
    // The configuration folder's "vorlagen.ini".
    TQVString GetTemplateIniPath();
    // The viewport number of a "VP_<n>->..." key: the digits behind the last
    // "_" before the first "-"; 0 without "-".
    int32_t GetVPNumber(const TQVString& key);
    // The field a VP_ key names (1 Left .. 11 Orientation, the text behind
    // ">" without regard to case); any other text shows the box "Rerev -
    // Unknown Type" and gives 0.
    int32_t GetVPKeyKind(const TQVString& key);
    // The print window's template list, or null; empty: the print window's.
    std::function<class ITemplateList*()> TemplateListCall;

    // Marks, focuses and selects the items of the series (by its item data)
    // in every side panel's series tree; the mark leaves the items of other
    // series. Null does nothing.
    void SelectSeriesTreeItem(class TItemData* itemData);
    // Run when the image store released a series: the navigator's active
    // page is repainted; the item data is not used.
    void OnSeriesReleased(class TItemData* itemData);
    // Run when the image store released a series' item: nothing.
    void OnItemReleased(class TItemData* itemData);
    // Run after a viewer tile painted: nothing.
    void AfterViewportPaint();
    // From a series slot to its scout companion's slot: always 1.
    int32_t CompanionSlotOffset();
    // Repaints the navigation window's active page; empty:
    // TNavigationForm::RepaintActivePage when the window exists.
    std::function<void()> RepaintActivePageCall;

    // ---- settings dialog (app/settings) -------------------------------------

    // ---- viewer shell (app/ui) ----------------------------------------------

    // ---- DICOM transfer (app/transfer) --------------------------------------

    // A transfer status text (QVSingleMoveData's text form) into the
    // transfer monitor's rows: the row of its number is updated, else a new
    // row goes to the top.
    void UpdateMoveMonitorRow(const TQVString& record);
    // One answer row of the server's node query into the destination trees
    // of the send windows (DicomNodeList.h).
    void AddRemoteDicomNode(IQVDataset* row);

    // ---- printing (app/printing) --------------------------------------------

    // The place of the n-th tile (from 1) in a grid of `columns` columns:
    // row ceil(n / columns), column n mod columns (columns when 0); both at
    // least 1.
    void SplitGridForCount(int32_t columns, int32_t index, int32_t& column, int32_t& row);

    // ---- external calls and web portal (app/integration) --------------------

    // Handles the pending event from outside (the RIS link, the HTTP
    // server) on the GUI thread; then the waiting call, if any, becomes
    // pending.
    void DispatchServerEvent();
    // Makes an event of the type key from its text (the bytes sent) and
    // keeps it pending; true when it was kept (pending or waiting).
    bool ReceiveEvent(uint16_t typeKey, const TQVString& text);
    // The handling of the two event kinds: the form's constructor sets them
    // (a study's status records go to HandleStudyStatus of the study
    // queries); tests replace them. Empty: the event is logged and released
    // unhandled.
    std::function<void(const class QVStudyStatusInfo& study)> StudyStatusCall;
    std::function<void(class QVCallStudyEvent* event)> onCallStudyEvent;
    // Empties the queues of every server's control connection and the
    // results of its data connection; the queries waiting for them end as
    // lost (ServerQueues.cpp).
    void ClearServerQueues();
    // The placeholders of external program parameters and HL7 templates
    // filled from a row, the clock and the viewer user
    // (CommandPlaceholders.cpp); the clock is read once per expansion
    // through PlaceholderClock (empty: the local time).
    TQVString ExpandPlaceholders(IQVDataset* row, const TQVString& text);
    // The template file of the configuration folder (up to its first NUL,
    // Windows-1252 or UTF-8) expanded for the item's row; empty without an
    // item, a row or a readable file.
    TQVString BuildHL7FromTemplate(class TElTreeItem* item, const TQVString& fileName);
    std::function<struct PlaceholderTime()> PlaceholderClock;
    // The arguments of an external program (split from its parameter text)
    // expanded for the study of the viewer on screen, with one viewer
    // choice, one clock reading and at most one copy of the current image
    // for "%FILENAME%" (ExternalCallParams.cpp). Unchanged without a visible
    // viewer showing a loaded series with a row.
    std::vector<std::string> ExpandExternalCallParams(const std::vector<std::string>& arguments);
    void DownloadStudyIndex(const TQVString& call);
    // The portal base of an address: up to and including the separator
    // before its "/zuvor" (or "\zuvor") folder, else before "/pralune", any
    // case, looked for behind the host; empty when neither occurs.
    TQVString GetPortalBaseAddress(const TQVString& call);
    TQVString ExtractLastPathPart(const TQVString& path);
    // The text before the last "\" or "/" after dropping one trailing
    // separator; empty when there is none.
    TQVString ExtractParentPath(const TQVString& path);
    // Whether the file's name part (after the last "/" or "\", before its
    // last ".") begins with "Offline_": a study index, not a call. The file
    // is not opened.
    bool IsOfflineCall(const TQVString& callFileName);
    void ProcessCallFile(const TQVString& callFileName);
    // The values of a call file (CallFiles.cpp): the rest of the first line
    // that begins with the key ("studyid:", "accessionnumber:", "listid:",
    // "listname:", "userid:", "username:"; any case), untrimmed; empty when
    // no line does, or the file is missing, unreadable or above 1 MiB.
    TQVString ReadCallStudyId(const TQVString& callFile);
    TQVString ReadCallAccessionNumber(const TQVString& callFile);
    TQVString ReadCallListId(const TQVString& callFile);
    TQVString ReadCallListName(const TQVString& callFile);
    TQVString ReadCallUserId(const TQVString& callFile);
    TQVString ReadCallUserName(const TQVString& callFile);
    void ReadStudyIndex(const TQVString& callFile);
    // The study index at the path cut to the lines left to download (those
    // beginning with "http" whose file no downloaded folder holds yet; none
    // when only report files "bdt"/"rtf" are left), written back; the number
    // of lines left. IndexFolder becomes the downloaded folder that held the
    // file of the line nearest the top, or empty.
    int32_t FilterStudyIndex(const TQVString& path);
    // Opens the first series item of the downloads page with files whose
    // first file lies in the folder (an empty folder: any such item).
    void OpenDownloadedStudy(const TQVString& folder);
    TQVString IndexFolder;
    // Set while ProcessCallFile works on a call; a call arriving meanwhile is
    // dropped.
    bool PortalCallBusy = false;
    // The milliseconds of a steady clock the portal call's wait for its
    // servers reads; empty: GetTickCount. Tests replace it.
    std::function<int64_t()> PortalCallClock;

private:
    TNEWDATAFORM(ProgramContext* context, std::unique_ptr<ProgramContext> ownContext);
    // ---- application shell (app/shell) --------------------------------------
    void fillCalls();
    // The slab picture of one kind (NewDataFormMpr.cpp): what SlabMaximum,
    // SlabMinimum, SlabMean and SlabBlend hand over.
    void projectSlab(SlabKind kind, TFORM_MAIN* viewer, BITMAPHANDLE& destination, int32_t step, int32_t w,
                     int32_t left, int32_t top, int32_t right, int32_t bottom, int32_t current, int32_t series);
    // The hub's parts (MessageHub.cpp).
    // True when the record was an event from outside that was taken.
    bool handleCopyData(const COPYDATASTRUCT& record, TQVString& commandText);
    void runCommandText(const TQVString& commandText);
    void runPathCommand(const TQVString& argument);
    // A second start's "PATH:" folder: told when it is not there, else
    // imported and shown (HandedOverFolders).
    void runHandedOverFolder(const TQVString& folder);
    void runTextCommand(const TQVString& argument);
    // Waits with the messages running until the "DEFAULT" server has both
    // connections (true; also when the program stops). False at once while
    // the connection check is under way: this runs inside its wait then.
    bool awaitCallServer();
    // The held study calls worked once no check is under way and the
    // server is connected; one timer for all of them.
    void resumeHeldTextCommands();
    // The study calls of TextCommandQueue, in order, once the start-up has
    // ended; a call that fails is logged and dropped.
    void workTextCommands();
    void runProgressCommand(const TQVString& argument, DownloadPanelGauge gauge);
    void runMessageCommand(const TQVString& argument);
    void runCallFileCommand(const TQVString& argument);
    void handleConnectionLost();
    void handleRefreshActiveViewport();
    // Sends a message to every other controller window, in z-order.
    void sendToOtherInstances(UINT message);

    // ---- event messaging (app/events) ---------------------------------------
    // The connect thread of the last start, and the one before it, asked to
    // stop, until the next start joins it.
    std::unique_ptr<class TCorbaConnectThread> m_corbaThread;
    std::unique_ptr<class TCorbaConnectThread> m_stoppingCorbaThread;
    // Ownership after another instance has closed: restart whatever the
    // counts say.
    void checkLinkOwnership(bool afterInstanceClosed);

    // ---- external calls and web portal (app/integration) --------------------
    // A call-study event that arrived while another event was pending or
    // handled; it becomes pending when that dispatch ends.
    std::unique_ptr<class IQVEvent> m_waitingCallEvent;
    // A dispatch is handling the pending event.
    bool m_dispatchingEvent = false;

    // ---- study import (app/import) ------------------------------------------
    // Imports one folder. By value: the import processes messages, and an
    // import asked for meanwhile sets ImportFolder, which the caller passes.
    int32_t runImport(TQVString folder);
    bool m_importRunning = false;
    std::vector<TQVString> m_queuedImports;

    // ---- an open across a lost server connection (StudyReopen.cpp) ----------
    // After an open into the viewers: when the default server's data
    // connection it began with (`before`) was lost or replaced meanwhile, the
    // item is kept to open again once the server is connected.
    void noteConnectionLossDuring(class TElTreeItem* item, const std::shared_ptr<class QVDataConnection>& before);
    // Opens StudyToReopen again when the server is connected and no open
    // runs; the reconnect and the end of the open that lost it ask for it.
    void ReopenAfterReconnect();
    // The open again runs: a loss during it is not answered by another.
    bool m_reopening = false;

    HWND m_handle = nullptr;
    // The tool window shown last: what the z-order timer and the keep-on-top
    // hook lift stays behind it.
    HWND m_lastShownTool = nullptr;
    // Brings the tool window shown last to the front again after another
    // window was lifted over the viewers.
    void KeepShownToolInFront(HWND liftedWindow);
    // The user went from the program to another one (the application was
    // deactivated after it had been active): the tool windows' lifts wait
    // until the program is active again.
    bool m_anotherProgramActive = false;
    bool m_pathLoopRunning = false;
    bool m_textLoopRunning = false;
    bool m_textCommandsHeld = false;
};

// The controller form while it exists.
extern TNEWDATAFORM* NEWDATAFORM;

#pragma once
// The controller form: the program's hidden main form, one per process, made
// first by the process entry into NEWDATAFORM. It never shows anything; its
// window (class "TNEWDATAFORM", reachable from other instances) receives the
// messages between threads, units and instances (the hub, WndProc), it owns
// the process-wide queues, events and timers, and every subsystem hangs its
// own operations and fields on it.
//
// This is the one declaration of the class. Each subsystem declares its
// members in its own block below and defines them in its own folder
// (app/<folder>/src); a later issue adds to its block and fills the bodies in
// place. Members of subsystems not built yet are defined with NOT_YET_BUILT().

#include "ControllerCalls.h"
#include "ImagingEntries.h"
#include "TForm.h"
#include "TQVString.h"
#include "TTimer.h"
#include "WinGdiTypes.h"
#include "WinMessages.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

class IQVDataset;
struct QVIODServer;
class TFORM_MAIN;

class TNEWDATAFORM : public TForm
{
public:
    TNEWDATAFORM();
    ~TNEWDATAFORM() override;

    TNEWDATAFORM(const TNEWDATAFORM&) = delete;
    TNEWDATAFORM& operator=(const TNEWDATAFORM&) = delete;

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
    // Stores and applies [ViewerSettings] HideTopMenu.
    void SetHideTopMenu(bool hide);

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

    // Self-update: the handler of UpdateTimer (built with the update check).
    void UpdateTimerTimer();

    // Timers of the form.
    std::unique_ptr<TTimer> DevodirInstanceCheck;
    std::unique_ptr<TTimer> ZOrderTimer;
    std::unique_ptr<TTimer> MakeOfflineTimer;
    std::unique_ptr<TTimer> UpdateTimer;
    std::unique_ptr<TTimer> ServerMessageTimer;

    UINT QueryCancelAutoPlayMessage = 0;
    UINT TaskbarButtonCreatedMessage = 0;

    // The entry points of the imaging library and the CORBA event library,
    // filled once by the start-up sequence; an entry whose library or export
    // is missing stays empty.
    TImagingEntries ImagingEntries;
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
    // The first character upper case, the rest lower case.
    TQVString Capitalize(const TQVString& text);
    // Clears the requested flag of every image of the series shown in a
    // viewer window.
    void ClearShownRequestFlags();

    // The decoded-object cache (made on first use). A handle is an HGLOBAL,
    // that is a struct GlobalMemoryBlock*.
    void CheckIfWeCanCache(class TElTreeItem* item);
    void addtoHDOCache(const TQVString& fileName, struct GlobalMemoryBlock* handle, int32_t image, int32_t series);
    struct GlobalMemoryBlock* getHDOfromCache(const TQVString& fileName, bool erase);
    void clearHDOCache();
    struct GlobalMemoryBlock* cloneHDO(struct GlobalMemoryBlock* handle);
    void FreeCachedDicomObjects();
    std::shared_ptr<class DecodedObjectCache> HDOCache;

    // Sets the in-memory default text size from the first monitor's pixel
    // count; the settings file is not written.
    void SetDefaultTextSize();
    // Opens a navigation tree item (patient, study or series) in the viewer.
    void ImageLoadHandler(class TElTreeItem* item, TFORM_MAIN* viewer, bool flag);

    // Calls into subsystems built later: an empty member calls the real
    // operation; tests replace single members.
    std::function<std::vector<int32_t>(bool visibleOnly)> ViewerSeriesSlotsCall;
    std::function<bool(int32_t slot)> PrintPagesKeepSeriesCall;
    std::function<void(class TItemData* itemData)> OnSeriesReleasedCall;
    std::function<void(class TItemData* itemData)> OnItemReleasedCall;
    std::function<void()> ResetScanlineParamsCall;

    // ---- image rendering (app/render) ---------------------------------------

    // ---- viewer windows (app/viewer) ----------------------------------------

    // (x, y, code) with code 3344, 3346, 3355, 3356 or 3392.
    void DragOverViewports(int32_t x, int32_t y, int32_t code);
    // The active viewer window, or null.
    TFORM_MAIN* GetActiveViewport();
    // The active viewer window, when shown, gets the tile layout.
    void SetActiveViewportTileLayout(int32_t tileCode);

    // ---- study import (app/import) ------------------------------------------

    // Imports the folder ImportFolder names.
    void ScanImportFolder();

    // ---- navigator (app/navigator) ------------------------------------------

    // ---- event messaging (app/events) ---------------------------------------

    void NotifyOtherInstances();
    void CheckLinkOwnership();
    // The handler of DevodirInstanceCheck.
    void DevodirInstanceCheckTimer();
    // Starts the CORBA link (nothing while initCorba is empty).
    void StartCorba();

    // ---- server connections (app/server) ------------------------------------

    QVIODServer* GetIODServer(const TQVString& kind, const TQVString& name);
    // The handler of ServerMessageTimer.
    void ServerMessageTimerTimer();

    // ---- study queries (app/queries) ----------------------------------------

    // The handler of MakeOfflineTimer.
    void MakeOfflineTimerTimer();

    // ---- hanging protocols (app/hanging) ------------------------------------

    // ---- annotations (app/annotations) --------------------------------------

    // ---- multiplanar reconstruction (app/mpr) -------------------------------

    // ---- templates (app/templates) ------------------------------------------

    // ---- settings dialog (app/settings) -------------------------------------

    // ---- viewer shell (app/ui) ----------------------------------------------

    // ---- DICOM transfer (app/transfer) --------------------------------------

    void UpdateMoveMonitorRow(const TQVString& record);

    // ---- printing (app/printing) --------------------------------------------

    // ---- external calls and web portal (app/integration) --------------------

    void DispatchServerEvent();
    void ReceiveEvent(uint16_t typeKey, const TQVString& text);
    void DownloadStudyIndex(const TQVString& call);
    TQVString GetPortalBaseAddress(const TQVString& call);
    TQVString ExtractLastPathPart(const TQVString& path);
    bool IsOfflineCall(const TQVString& callFileName);
    void ProcessCallFile(const TQVString& callFileName);
    TQVString ReadCallStudyId(const TQVString& callFile);
    TQVString ReadCallListName(const TQVString& callFile);
    void ReadStudyIndex(const TQVString& callFile);

private:
    // ---- application shell (app/shell) --------------------------------------
    void fillCalls();
    // The hub's parts (MessageHub.cpp).
    void handleCopyData(const COPYDATASTRUCT& record, TQVString& commandText);
    void runCommandText(const TQVString& commandText);
    void runPathCommand(const TQVString& argument);
    void runTextCommand(const TQVString& argument);
    void runProgressCommand(const TQVString& argument, DownloadPanelGauge gauge);
    void runMessageCommand(const TQVString& argument);
    void runCallFileCommand(const TQVString& argument);
    void handleConnectionLost();
    void handleRefreshActiveViewport();
    // Sends a message to every other controller window, in z-order.
    void sendToOtherInstances(UINT message);

    HWND m_handle = nullptr;
    bool m_pathLoopRunning = false;
    bool m_textLoopRunning = false;
};

// The controller form while it exists.
extern TNEWDATAFORM* NEWDATAFORM;

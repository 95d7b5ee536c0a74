#pragma once
// The calls the controller form makes into other subsystems (most of them from
// its message hub). Each member starts as the real operation (TNEWDATAFORM's
// constructor fills them); a test replaces single members to observe them.

#include "TQVString.h"
#include "WinMessages.h"

#include <cstdint>
#include <functional>
#include <vector>

class IQVDataset;
struct QVIODServer;
class TFORM_MAIN;
class TMonitorFormular;
class TNEWTOPFORM_R;
enum class DownloadPanelLabel;
enum class DownloadPanelGauge;

struct ControllerCalls
{
    // The program to the front (TNEWDATAFORM::BringToFront).
    std::function<void()> BringToFront;

    // Event messaging: instance handling.
    std::function<void()> NotifyOtherInstances;
    std::function<void()> CheckLinkOwnership;

    // Viewer windows.
    std::function<void(int32_t x, int32_t y, int32_t code)> DragOverViewports;
    std::function<TFORM_MAIN*()> GetActiveViewport;
    std::function<bool(TFORM_MAIN* viewer)> ViewerWindowShown;
    std::function<void(TFORM_MAIN* viewer)> DrawLoadingPie;
    // The monitor (from 0) a viewer window is on.
    std::function<int32_t(TFORM_MAIN* viewer)> ViewerMonitor;

    // Server connections: the connection status window and server messages.
    std::function<QVIODServer*(const TQVString& kind, const TQVString& name)> GetIODServer;
    std::function<bool()> ConnectionStatusExists;
    std::function<bool()> ConnectionStatusVisible;
    std::function<void()> CheckConnection;
    // A connection check is under way (it waits with the messages running).
    std::function<bool()> ConnectionCheckBusy;
    std::function<bool()> ShouldReconnect;
    // Centres the window over the first monitor's frame window and shows it.
    std::function<void()> ShowConnectionStatus;
    // Appends a line to the window's memo and scrolls one line down.
    std::function<void(const TQVString& line)> AddConnectionStatusLine;
    // A server message window (kind, text, details), centred over the frame
    // window of `monitor` (-1: not centred); true when it was shown, false when
    // an equal message is already shown.
    std::function<bool(int32_t monitor, int32_t kind, const TQVString& text, const TQVString& details)>
        ShowServerMessage;
    // A server message's study is available again (TNEWDATAFORM::MarkStudyAvailable).
    std::function<void(IQVDataset* message)> MarkStudyAvailable;

    // DICOM transfer: a transfer job's status record.
    std::function<void(const TQVString& record)> UpdateMoveMonitorRow;

    // External calls and the web portal.
    std::function<void()> DispatchServerEvent;
    std::function<bool(uint16_t typeKey, const TQVString& text)> ReceiveEvent;
    std::function<void(const TQVString& folder)> AddNewDirectory;
    std::function<void(const TQVString& call)> DownloadStudyIndex;
    std::function<TQVString(const TQVString& call)> GetPortalBaseAddress;
    // TWebportal::AddTab; may throw.
    std::function<void(const TQVString& caption, const TQVString& address)> AddBrowserTab;
    std::function<void(const TQVString& callFile)> ReadStudyIndex;
    std::function<TQVString(const TQVString& callFile)> ReadCallStudyId;
    std::function<TQVString(const TQVString& callFile)> ReadCallListName;
    std::function<bool(const TQVString& callFileName)> IsOfflineCall;
    std::function<void(const TQVString& callFileName)> ProcessCallFile;
    std::function<TQVString(const TQVString& path)> ExtractLastPathPart;

    // The download panel.
    std::function<bool()> DownloadPanelExists;
    std::function<bool()> DownloadPanelVisible;
    std::function<void(DownloadPanelLabel label, const TQVString& text)> SetDownloadLabel;
    std::function<void(DownloadPanelGauge gauge, int32_t progress, const TQVString& caption)> SetDownloadGauge;
    std::function<void(const TQVString& line)> AddDownloadLine;
    // Centres it over the first monitor's frame window.
    std::function<void()> CentreDownloadPanel;
    // Shows it and brings it to the front.
    std::function<void()> ShowDownloadPanel;
    std::function<void()> HideDownloadPanel;

    // The navigator: runs a tool command (TNavigationForm::ExecuteTool);
    // nothing without the navigation window.
    std::function<void(int32_t tool)> ExecuteTool;
    // The navigator: the file progress in the first row of the downloads tree
    // (when the navigation window and that row's dataset exist), and the
    // downloads page made visible and active.
    std::function<void(const TQVString& progress)> StoreDownloadProgress;
    std::function<void()> ShowDownloadsPage;

    // Settings dialog: the keyboard assignments (TKeyboard). HandleShortCut
    // answers 1 when an assignment for the shortcut ran.
    std::function<bool()> KeyboardFormExists;
    std::function<int32_t(uint16_t shortCut)> HandleShortCut;

    // Viewer shell: a monitor's menu band made visible, the monitor's layout
    // applied again, and the band's skin told to show or hide it.
    std::function<void(TNEWTOPFORM_R* band)> ShowMenuBandForm;
    std::function<void(TNEWTOPFORM_R* band, TMonitorFormular* frame)> RelayoutMonitors;
    std::function<void(TNEWTOPFORM_R* band, bool show)> ShowMenuBandSkin;

    // The windows of the tool forms the z-order timer visits, in its order
    // (null for a form that does not exist).
    std::function<std::vector<HWND>()> ZOrderToolWindows;
};

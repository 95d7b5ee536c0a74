/*
 * Passes requests on to the connection status window and opens message windows. The status window
 * is reached through one global pointer, and each function that uses it tests for null first,
 * answering false or doing nothing, so callers need not know whether the window exists yet.
 * Message windows are created per call, filled while a unique_ptr still owns them, and released to
 * manage their own lifetime just before they are shown.
 */
#include "ConnectionStatus.h"

#include "IQVDataset.h"
#include "SettingsGlobals.h"
#include "TElMemo.h"
#include "TIODConStatus.h"
#include "TVistaOptik.h"
#include "TfrmMessage.h"
#include "WindowPlacement.h"

#include <QScrollBar>

#include <memory>

TIODConStatus* frmConnectionStatus = nullptr;

bool ConnectionStatusVisible()
{
    return frmConnectionStatus != nullptr && frmConnectionStatus->Visible();
}

void ConnectionStatusCheckConnection()
{
    if (frmConnectionStatus != nullptr)
        frmConnectionStatus->CheckConnection();
}

bool ConnectionStatusCheckBusy()
{
    return frmConnectionStatus != nullptr && frmConnectionStatus->ConnectionCheckBusy;
}

bool ConnectionStatusShouldReconnect()
{
    return frmConnectionStatus != nullptr && frmConnectionStatus->shouldReconnect();
}

void ShowConnectionStatusWindow()
{
    if (frmConnectionStatus != nullptr)
        CentreOnMonitorFrame(frmConnectionStatus, 0);
}

void AddConnectionStatusLine(const TQVString& line)
{
    if (frmConnectionStatus == nullptr)
        return;
    TElMemo* memo = frmConnectionStatus->ElMemo1;
    memo->appendPlainText(QString::fromStdString(line));
    // One line down: the newest line in view.
    QScrollBar* bar = memo->verticalScrollBar();
    // Moves on from the present position instead of jumping to the end, so a reader who has
    // scrolled up is shifted by one step only. Qt clamps the value to the bar's range, so at the
    // bottom this does nothing.
    bar->setValue(bar->value() + bar->singleStep());
}

namespace {

// The window centred on the monitor's frame (when the monitor exists), shown
// and brought to the front; deleted when SetMessage (`set`) says no.
template <class Set>
bool ShowMessageWindow(int32_t monitor, Set set)
{
    // Owned here until the window has accepted its message, so a declined one is destroyed on
    // return without having been shown.
    auto window = std::make_unique<TfrmMessage>(nullptr);
    if (!set(*window))
        return false;
    TfrmMessage* shown = window.release(); // frees itself once closed
    // Numbers outside 0 to MonitorCount - 1, among them the -1 for no particular monitor, skip the
    // centring but still bring the window up.
    if (monitor >= 0 && monitor < MonitorCount)
        CentreOnMonitorFrame(shown, monitor);
    else
        ShowInFront(shown);
    return true;
}

} // namespace

bool ShowServerMessage(int32_t monitor, int32_t kind, const TQVString& text, const TQVString& details)
{
    return ShowMessageWindow(monitor,
                             [&](TfrmMessage& window) { return window.SetMessage(kind, text, details); });
}

TfrmMessage* ShowProgramMessage(int32_t monitor, int32_t kind, const TQVString& caption, const TQVString& text,
                                const TQVString& details)
{
    auto window = std::make_unique<TfrmMessage>(nullptr);
    // The fields are set directly instead of through SetMessage, which may decline; this window
    // therefore appears on each call and the caller gets a pointer to it.
    window->kind = kind;
    window->text = text;
    window->details = details;
    window->Skin->SetCaption(caption);
    window->SetCaption(caption);
    TfrmMessage* shown = window.release(); // frees itself once closed
    CentreOnMonitorFrame(shown, monitor);
    return shown;
}

bool ShowServerMessageWindow(int32_t monitor, IQVDataset* message)
{
    return ShowMessageWindow(monitor, [message](TfrmMessage& window) { return window.SetServerMessage(message); });
}

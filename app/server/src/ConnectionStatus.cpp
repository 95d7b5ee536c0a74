#include "ConnectionStatus.h"

#include "IODServerSources.h"
#include "IQVDataset.h"
#include "QVIODServer.h"
#include "SettingsGlobals.h"
#include "TElMemo.h"
#include "TFORM_MAIN.h"
#include "TIODConStatus.h"
#include "TNEWDATAFORM.h"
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
    bar->setValue(bar->value() + bar->singleStep());
}

namespace {

// The window centred on the monitor's frame (when the monitor exists), shown
// and brought to the front; deleted when SetMessage (`set`) says no.
template <class Set>
bool ShowMessageWindow(int32_t monitor, Set set)
{
    auto window = std::make_unique<TfrmMessage>(nullptr);
    if (!set(*window))
        return false;
    TfrmMessage* shown = window.release(); // frees itself once closed
    if (monitor >= 0 && monitor < MonitorCount)
        CentreOnMonitorFrame(shown, monitor);
    shown->Show();
    shown->raise();
    shown->activateWindow();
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
    window->kind = kind;
    window->text = text;
    window->details = details;
    window->Skin->SetCaption(caption);
    window->SetCaption(caption);
    TfrmMessage* shown = window.release(); // frees itself once closed
    CentreOnMonitorFrame(shown, monitor);
    return shown;
}

QVIODServer* TNEWDATAFORM::GetIODServer(const TQVString& kind, const TQVString& name)
{
    return ::GetIODServer(kind, name);
}

QVIODServer* TNEWDATAFORM::AddIODServerFromIni(const TQVString& section)
{
    return ::AddIODServerFromIni(section);
}

TQVString TNEWDATAFORM::AddIODServerFromUrl(const TQVString& url, TQVString& name)
{
    return ::AddIODServerFromUrl(url, name);
}

void TNEWDATAFORM::ShowServerMessage(IQVDataset* message)
{
    if (!ShouldShowServerMessage(message))
        return;
    TFORM_MAIN* viewer = GetActiveViewport();
    const int32_t monitor = viewer != nullptr ? viewer->MonitorIndex : 0;
    ShowMessageWindow(monitor, [message](TfrmMessage& window) { return window.SetServerMessage(message); });
}

void TNEWDATAFORM::ServerMessageTimerTimer()
{
    QVIODServer* server = GetIODServer("DATA", "");
    if (server == nullptr || server->controlConnection == nullptr || server->dataConnection == nullptr)
        return;
    if (QVDataConnection::nextServerMessage(false) == nullptr)
        return;
    std::unique_ptr<IQVDataset> message(QVDataConnection::nextServerMessage(true));
    if (message == nullptr)
        return;
    if (Calls.MarkStudyAvailable)
        Calls.MarkStudyAvailable(message.get());
    ShowServerMessage(message.get());
}

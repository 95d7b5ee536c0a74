// The menu band's commands on the program as a whole: the monitor set-up with
// its restart, a further instance, the test images, and opening and closing
// the reconstruction views of a monitor.

#include "TNEWTOPFORM_R.h"

#include "ControllerGlobals.h"
#include "HubMessages.h"
#include "ImageStoreRecords.h"
#include "MessageBoxFlags.h"
#include "MonitorLayoutCalls.h"
#include "MonitorSetupForm.h"
#include "MouseToolState.h"
#include "MprControlCentre.h"
#include "MprSavedLayout.h"
#include "QVEnvironment.h"
#include "QVLanguage.h"
#include "QVLog.h"
#include "QVSpawn.h"
#include "SettingsGlobals.h"
#include "StartupGlobals.h"
#include "TFORM_MAIN.h"
#include "TFORM_MAIN_Repaint.h"
#include "TIniFile.h"
#include "TMonitorFormular.h"
#include "WindowPlacement.h"

#include <QApplication>

#include <algorithm>
#include <exception>

namespace {

inline constexpr const char* ProgramCaption = "Devodir";

// Sets ForceLayout before the call because the code passed can be the one the monitor already has:
// SpeedButton71Click passes a monitor's own Tag back in. The flag is not cleared here.
void setMonitorLayoutAgain(MenuBandCommandCalls& calls, int32_t monitor, int32_t code)
{
    ForceLayout = true;
    calls.SetMonitorLayout(monitor, code);
}

} // namespace

// ---- monitor settings ------------------------------------------------------------

void TNEWTOPFORM_R::WriteMonitorSettings(
    const std::array<std::unique_ptr<MonitorRecord>, MaxMonitors>& records, int32_t count)
{
    TIniFile ini(GetConfigDir() + "zuvor.ini");
    const char* section = "MonitorSettings";
    ini.WriteInteger(section, "MonitorCount", count);
    // Keys of monitors past the count stay: the start-up reads only count.
    const int32_t written = std::clamp(count, 0, MaxMonitors);
    // The loop runs to the clamped value, so a count above MaxMonitors cannot index past the
    // array.
    for (int32_t i = 0; i < written; ++i) {
        const MonitorRecord* record = records[static_cast<size_t>(i)].get();
        // A missing record is logged and skipped. Its number is not reused, so the records after
        // it keep their own index in the key names.
        if (record == nullptr) {
            QV_LOG(QV_LOG_ERROR, "Monitor settings: record " << i << " of " << count << " is missing");
            continue;
        }
        // Each monitor has its own key prefix within the one section, so record 0 writes
        // "Monitor0->Left", "Monitor0->Top" and so on.
        const std::string key = "Monitor" + std::to_string(i) + "->";
        ini.WriteInteger(section, key + "Left", record->Left);
        ini.WriteInteger(section, key + "Top", record->Top);
        ini.WriteInteger(section, key + "Rigth", record->Right);
        ini.WriteInteger(section, key + "Bottom", record->Bottom);
        ini.WriteInteger(section, key + "Width", record->Width);
        ini.WriteInteger(section, key + "Height", record->Height);
        ini.WriteInteger(section, key + "MonitorID", record->MonitorID);
        ini.WriteInteger(section, key + "Menu", record->Menu);
        ini.WriteInteger(section, key + "Used", record->Used ? 1 : 0);
    }
}

// Runs the monitor dialog, stores the result and offers a restart. Each pass of the loop begins
// with empty records and a fresh dialog, so nothing from a cancelled round reaches the next one.
void TNEWTOPFORM_R::SpeedButton10Click(QObject*)
{
    // Asked again for as long as the user cancels and wants to choose again.
    for (;;) {
        std::array<std::unique_ptr<MonitorRecord>, MaxMonitors> records;
        // Stays -1 unless the dialog delivers a result, which is how a cancel is recognised below.
        int32_t count = -1;
        {
            // The inner block destroys the dialog before either message box opens. Only records
            // and count outlive it.
            TNXVMonitorForm dialog(this, false);
            const int32_t monitor = MonitorIndexAtCursor();
            if (monitor < MonitorCount && MonitorTable[static_cast<size_t>(monitor)] != nullptr) {
                const MonitorRecord& r = *MonitorTable[static_cast<size_t>(monitor)];
                // Centres the dialog on the monitor under the cursor. With Left 1920, Width 1920
                // and a dialog 800 wide, x is 1920 + 960 - 400 = 2480.
                const QPoint place(r.Left + r.Width / 2 - dialog.width() / 2,
                                   r.Top + r.Height / 2 - dialog.height() / 2);
                dialog.move(place);
                dialog.StoredPosition = place;
            }
            Commands.RunMonitorDialog(dialog, records, count);
            dialog.Close();
        }
        if (count == -1) {
            if (Commands.MessageBox(GetUiText(719), ProgramCaption, MB_YESNO | MB_ICONINFORMATION) == IDYES)
                continue;
            return;
        }
        // If storing fails, the function returns before the restart question, so no restart is
        // offered for settings that were not written.
        try {
            WriteMonitorSettings(records, count);
        } catch (const std::exception& e) {
            QV_LOG(QV_LOG_ERROR, "Monitor settings not stored: " << e.what());
            return;
        }
        // The records end with this scope: nothing else keeps them.
        if (Commands.MessageBox(GetUiText(718), ProgramCaption, MB_YESNO | MB_ICONINFORMATION) == IDYES)
            RestartProgram();
        return;
    }
}

// Starts the program again with the same first parameter, then closes this instance. The order
// matters: unreachable first, then start, and close only once the start has succeeded.
void TNEWTOPFORM_R::RestartProgram()
{
    // While other instances can reach this one, the new process would hand
    // its parameter to this ending instance and end too. Unreachable, it
    // waits on the instance lock until this process has ended.
    if (!Commands.SetReachableFromOtherInstances(false))
        QV_LOG(QV_LOG_WARN, "Restart: this instance could not be made unreachable");
    std::vector<std::string> argv{OwnProgramFile()};
    const TQVString parameter = Commands.FirstParameter();
    if (!parameter.empty())
        argv.push_back(parameter);
    // An empty program path counts as a failed start, and the short circuit keeps StartProgram
    // from being called with it.
    if (argv.front().empty() || !Commands.StartProgram(argv, ProgramFolder())) {
        // This instance carries on after a failed start, so the reachability taken away above has
        // to be given back.
        Commands.SetReachableFromOtherInstances(true);
        QV_LOG(QV_LOG_ERROR, "Restart: the program could not be started again; this instance keeps running");
        Commands.MessageBox("Devodir konnte nicht neu gestartet werden.", ProgramCaption,
                            MB_OK | MB_ICONERROR);
        return;
    }
    Commands.CloseController();
}

// ---- a further instance ------------------------------------------------------------

void TNEWTOPFORM_R::SpeedButton135Click(QObject*)
{
    // The limit is checked before starting: with MaxInstances at 4, a start is still allowed while
    // 3 are counted, and at 4 the message appears instead.
    if (Commands.CountInstances() < MaxInstances) {
        QApplication::setOverrideCursor(Qt::WaitCursor);
        if (!Commands.StartProgram({OwnProgramFile(), ForceNewInstanceSwitch}, ProgramFolder()))
            QV_LOG(QV_LOG_ERROR, "A further instance could not be started");
        // The wait cursor stays up during this pause, also after a failed start, which is only
        // logged.
        Commands.Wait(1000);
        QApplication::restoreOverrideCursor();
        return;
    }
    Commands.ShowServerMessage(MonitorIndexAtCursor(), 0,
                               "Es wurde bereits die maximale Anzahl an Devodir Instanzen gestartet.",
                               "Maximale Anzahl: " + std::to_string(MaxInstances) + " \n");
}

// ---- test images ---------------------------------------------------------------------

void TNEWTOPFORM_R::SpeedButton115Click(QObject*)
{
    // One load at a time, whether it comes from here or from the navigator.
    if (ItemOpening)
        return;
    // Both handlers below swallow the exception, so the reset at the end is reached after a failed
    // load too. A flag left set would block every later click here.
    ItemOpening = true;
    try {
        Commands.LoadTestImages();
    } catch (const std::exception& e) {
        QV_LOG(QV_LOG_ERROR, "Test images: " << e.what());
    } catch (...) {
        QV_LOG(QV_LOG_ERROR, "Test images: unknown exception");
    }
    ItemOpening = false;
}

// ---- reconstruction views ---------------------------------------------------------------

void TNEWTOPFORM_R::SpeedButton91Click(QObject* sender)
{
    // SpeedButton124Click toggles the flag, so clearing it first makes the result always on,
    // whatever it was before. The call also repaints the shown viewers that have a loaded series.
    MprControlOn = false;
    SpeedButton124Click(nullptr);
    CreateMprView(sender, 15);
}

void TNEWTOPFORM_R::SpeedButton97Click(QObject* sender)
{
    MprControlOn = false;
    SpeedButton124Click(nullptr);
    CreateMprView(sender, 13);
}

// Sets a monitor's layout again or leaves a reconstruction layout. With Tag 4, layout 4 is applied
// again and annotations stay. With Tag 15 and MprSavedLayout 4, the annotations of the monitor's
// loaded series are dropped and layout 4 comes back.
void TNEWTOPFORM_R::SpeedButton71Click(QObject* sender)
{
    TFORM_MAIN* viewer = Commands.ActiveViewport();
    // Without an active viewport, the monitor is taken from the band that holds the sender.
    const int32_t monitor = viewer != nullptr ? Commands.ViewerMonitor(viewer) : BandMonitorOfSender(sender);
    if (monitor < 0 || static_cast<size_t>(monitor) >= MonitorSlots || MonitorFrames[monitor] == nullptr)
        return;
    const auto code = static_cast<int32_t>(MonitorFrames[monitor]->Tag);
    if (code <= 9) {
        setMonitorLayoutAgain(Commands, monitor, code);
        return;
    }
    // A reconstruction layout: its annotations go with it.
    for (TFORM_MAIN* each : Commands.Viewers[static_cast<size_t>(monitor)]) {
        // The first empty slot ends the walk, so viewers have to fill the list from the front
        // without gaps.
        if (each == nullptr)
            break;
        if (!Commands.IsSeriesLoaded(each->SeriesSlot))
            continue;
        if (SerieBilder* record = Commands.SeriesRecord(each->SeriesSlot))
            DropSeriesAnnotations(*record);
    }
    // With a saved value outside 0 to 9 the layout on screen stays, although the annotations are
    // already dropped.
    if (MprSavedLayout >= 0 && MprSavedLayout <= 9)
        setMonitorLayoutAgain(Commands, monitor, MprSavedLayout);
}

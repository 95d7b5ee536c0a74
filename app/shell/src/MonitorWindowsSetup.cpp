/*
 * Brings the global MonitorTable and MonitorCount into the state the window builder reads.
 * SettleMonitorTable drives the other functions: it decides between the existing table and the
 * dialog, saves, closes the gaps and finally fits the records to the work areas. Each save comes
 * before the compaction that follows it, so unused records are still in the table when it is
 * saved.
 */
#include "MonitorWindowsSetup.h"

#include "MonitorSetupForm.h"
#include "MonitorString.h"
#include "QVLog.h"
#include "SettingsGlobals.h"
#include "StartScreen.h"
#include "TApplication.h"

#include <algorithm>

MonitorSetupCalls::MonitorSetupCalls()
    : OpenDialog([](QWidget* owner) { OpenMonitorSetupAtStartUp(owner); }),
      Terminate([] {
          if (Application != nullptr)
              Application->Terminate();
      }),
      Screens([] { return DisplayMonitors(); })
{
}

void CompactMonitorTable()
{
    // Keeps the indexes below inside the table, whatever count was loaded.
    MonitorCount = std::clamp(MonitorCount, 0, MaxMonitors);
    int32_t place = 0;
    while (place < MonitorCount) {
        const MonitorRecord* record = MonitorTable[static_cast<size_t>(place)].get();
        if (record != nullptr && record->Used) {
            ++place;
            continue;
        }
        // With three records and the first unused, records 1 and 2 move to places 0 and 1, their
        // MonitorID drops by 1, place 2 is emptied and the count becomes 2; place 0 is then tested
        // again.
        for (int32_t later = place; later + 1 < MonitorCount; ++later) {
            auto& slot = MonitorTable[static_cast<size_t>(later)];
            slot = std::move(MonitorTable[static_cast<size_t>(later) + 1]);
            if (slot != nullptr)
                slot->MonitorID -= 1;
        }
        MonitorTable[static_cast<size_t>(MonitorCount) - 1].reset();
        --MonitorCount;
    }
}

bool SettleMonitorTable(TStartScreen& startScreen, const MonitorSetupCalls& calls)
{
    bool changed = false;
    TQVString current;
    startScreen.ReadMonitorString(current);
    if (current != MonitorString) {
        QV_LOG(QV_LOG_TRACE, "Monitor settings changed.");
        QV_LOG(QV_LOG_TRACE, "Last known:" << MonitorString);
        QV_LOG(QV_LOG_TRACE, "current   :" << current);
        changed = true;
    }

    const auto firstRecordExists = [] { return MonitorCount > 0 && MonitorTable[0] != nullptr; };
    // Without a stored string the comparison says nothing about a change, so an existing table is
    // kept and saved without the dialog.
    if (MonitorString.empty() && firstRecordExists()) {
        changed = false;
        startScreen.SaveMonitorSettings();
    }

    if (!firstRecordExists() || changed) {
        calls.OpenDialog(&startScreen);
        startScreen.SaveMonitorSettings();
    }
    CompactMonitorTable();

    if (MonitorCount < 1) {
        if (Application != nullptr)
            Application->MessageBox("Es wurde kein Monitor ausgewählt.", "Devodir - Monitor Auswahl",
                                    MB_ICONINFORMATION);
        calls.OpenDialog(&startScreen);
        startScreen.SaveMonitorSettings();
        CompactMonitorTable();
        if (MonitorCount < 1) {
            calls.Terminate();
            return false;
        }
    }
    // An empty Screens call skips the fitting and leaves the records as they are.
    if (calls.Screens)
        FitMonitorTableToWorkAreas(calls.Screens());
    return true;
}

void FitMonitorTableToWorkAreas(const std::vector<MonitorInfo>& screens)
{
    for (int32_t n = 0; n < MonitorCount && n < MaxMonitors; ++n) {
        MonitorRecord* record = MonitorTable[static_cast<size_t>(n)].get();
        if (record == nullptr)
            continue;
        const MonitorRecord fitted = FittedToWorkArea(*record, screens);
        if (fitted == *record)
            continue;
        QV_LOG(QV_LOG_INFO, "Monitor " << (n + 1) << " laid out in the work area of its screen: " << fitted.Width
                                       << "x" << fitted.Height << " at " << fitted.Left << "," << fitted.Top
                                       << " in place of " << record->Width << "x" << record->Height << " at "
                                       << record->Left << "," << record->Top);
        *record = fitted;
    }
}

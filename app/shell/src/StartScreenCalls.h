#pragma once
// The calls the start screen and the start-up sequence make that a test needs
// to observe or to keep from acting on the process (ending it, waiting, the
// monitor dialog, the command line). Each member starts as the real operation
// (SetStatus, RunMonitorDialog and CreateMonitorWindows are filled by the
// start screen when left empty); a test replaces single members.

#include "TQVString.h"

#include <cstdint>
#include <functional>

struct StartScreenCalls
{
    StartScreenCalls();

    // TStartScreen::SetStatus; the start screen fills it with its own.
    std::function<void(const TQVString& text)> SetStatus;
    // The program's parameters: ParamStr(1) .. , empty past the last.
    std::function<TQVString(int index)> ParamStr;
    // Lets the message loop run once.
    std::function<void()> ProcessMessages;
    // The waits before the program ends itself.
    std::function<void(uint32_t milliseconds)> Sleep;
    // Asks the application to end (its message loop returns, and the process
    // entry ends the process).
    std::function<void()> TerminateApplication;

    // The HTTP server of the external calls, started once on a port.
    std::function<bool(int32_t port)> StartHttpServer;
    // The monitor set-up dialog at start-up: edits MonitorTable and
    // MonitorCount in place (the disc-mode value 1 when discMode, else 1000).
    std::function<void(bool discMode)> RunMonitorDialog;
    // The per-monitor windows and the viewer window table.
    std::function<void()> CreateMonitorWindows;
    // The layout metrics from the font settings.
    std::function<void()> ComputeLayoutMetrics;
    // TNEWDATAFORM::ScanImportFolder: imports the folder ImportFolder names.
    std::function<void()> ScanImportFolder;
    // The web route of the update check.
    std::function<void()> CheckForUpdate;
    // Run once while the start timer waits: heap memory touched ahead of
    // the windows' pictures (WarmUpHeap).
    std::function<void()> WarmUpHeap;
    // The forms the process entry leaves to the start screen: made once,
    // after the start screen is shown, while the start timer waits, and
    // always before the sequence begins. Empty: none.
    std::function<void()> MakeEntryForms;
};

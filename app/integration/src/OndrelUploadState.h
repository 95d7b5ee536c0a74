#pragma once
// The files the cloud upload offers (the series of the first monitor's side
// panel), how far their upload has come for the current address, and the
// cloud picture of every monitor's side panel.

#include "TQVString.h"

#include <cstdint>
#include <functional>
#include <vector>

class OndrelApi;
class QWidget;

// Set by RefreshOndrelUploadState (GUI thread).
extern bool OndrelComplete;
extern bool OndrelStarted;
extern bool OndrelActivated;

// The file names of the images of every series in the first monitor's side
// panel tree, at most the first 4999 of a series; ends early on StopFlag.
// Messages are processed after each file.
std::vector<TQVString> CollectOndrelUploadFiles();

// With a current address: started, complete when no listed file lacks its
// upload mark (an empty list is complete), activated as the service says.
// Without one all three are false.
void RefreshOndrelUploadState(OndrelApi& api);

// The side panels' cloud picture on every monitor.
void BeginOndrelCheck();
void EndOndrelCheck();
enum class OndrelPanelState
{
    Finished,     // finished or disabled page
    Offer,        // offer page
    Uploading,    // progress or paused page
    PausedByUser, // the pause: the picture stays shown or hidden as it is
};
void ShowOndrelPanelState(OndrelPanelState state);
void ShowOndrelPanelProgress(int32_t percent);

// What the cloud's windows need of the program's windows above this folder
// (the side panels, the controller form); the shell sets them. Without them
// no file is offered, no panel shows the cloud, and the window has no owner.
struct OndrelProgramCalls
{
    // The image files of the first side panel's series, as
    // CollectOndrelUploadFiles gives them.
    std::function<std::vector<TQVString>()> FirstPanelSeriesFiles;
    // The cloud picture of every side panel: the check running or ended, a
    // state, the upload's progress.
    std::function<void(bool checking)> ShowPanelChecking;
    std::function<void(OndrelPanelState state)> ShowPanelState;
    std::function<void(int32_t percent)> ShowPanelProgress;
    // The owner of the cloud window (the controller form); null for none.
    std::function<QWidget*()> WindowOwner;
};
extern OndrelProgramCalls OndrelCalls;

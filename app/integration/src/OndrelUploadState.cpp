/*
 * Works out how far the upload has come for the current address and passes the panel's signals on
 * to the shell. RefreshOndrelUploadState combines the offered files, their stored marks and the
 * service's answer into three flags. The program's windows are reached only through the callbacks
 * in OndrelCalls; an unset one means an empty file list or no display.
 */
#include "OndrelUploadState.h"

#include "ControllerGlobals.h"
#include "OndrelApi.h"
#include "OndrelState.h"
#include "TApplication.h"

bool OndrelComplete = false;
bool OndrelStarted = false;
bool OndrelActivated = false;

OndrelProgramCalls OndrelCalls;

std::vector<TQVString> CollectOndrelUploadFiles()
{
    return OndrelCalls.FirstPanelSeriesFiles ? OndrelCalls.FirstPanelSeriesFiles() : std::vector<TQVString>();
}

void RefreshOndrelUploadState(OndrelApi& api)
{
    // Cleared first, so that the early return leaves all three false and code run by
    // ProcessMessages below does not see old results.
    OndrelComplete = false;
    OndrelStarted = false;
    OndrelActivated = false;
    if (OndrelCurrentEmail.empty())
        return;
    bool missing = false;
    for (const TQVString& file : CollectOndrelUploadFiles()) {
        if (StopFlag)
            break;
        // One unmarked file settles the answer: if the second of three has no mark, the third is
        // not looked up.
        missing = !IsOndrelUploaded(file, OndrelCurrentEmail);
        Application->ProcessMessages();
        if (missing)
            break;
    }
    OndrelStarted = true;
    OndrelComplete = !missing;
    OndrelActivated = api.IsActivated(OndrelCurrentEmail);
}

void BeginOndrelCheck()
{
    if (OndrelCalls.ShowPanelChecking)
        OndrelCalls.ShowPanelChecking(true);
}

void EndOndrelCheck()
{
    if (OndrelCalls.ShowPanelChecking)
        OndrelCalls.ShowPanelChecking(false);
}

void ShowOndrelPanelState(OndrelPanelState state)
{
    if (OndrelCalls.ShowPanelState)
        OndrelCalls.ShowPanelState(state);
}

void ShowOndrelPanelProgress(int32_t percent)
{
    if (OndrelCalls.ShowPanelProgress)
        OndrelCalls.ShowPanelProgress(percent);
}

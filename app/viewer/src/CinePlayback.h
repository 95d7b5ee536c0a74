#pragma once
// The worker thread of one viewer window's cine playback. The worker only
// paces; every step runs on the GUI thread through a blocking hand-off, so it
// touches no control and no image store record. GUI thread owns the record.

#include "WinEvent.h"

#include <memory>
#include <string>
#include <thread>

class TFORM_MAIN;
class TCineForm;

struct CineStepState
{
    // Frames of one image (true) or the images of the series.
    bool Frames = false;
    bool Backward = false;
    // The image counter (images) or the image whose frames play.
    int32_t Image = 1;
    // The frame index jumped back to 0 in this step.
    bool Wrap = false;
    // Late steps in a row.
    int32_t Late = 0;
    // The form whose switches and warning the playback uses.
    TCineForm* Form = nullptr;
};

struct CinePlayback
{
    CineStepState State;
    // What plays, as the log names it; made on the GUI thread at the start.
    std::string LogName;
    std::unique_ptr<WinEvent> Finished = WinEvent::create(true);
    std::thread Thread;
};

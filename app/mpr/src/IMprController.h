#pragma once
// What the reconstructions ask of the controller form and of the menu band,
// which both sit above them: the program's series slots, the reconstruction
// source's set-up and the band's view updates. What the layers below them
// offer (the store, the loader, the viewer's work on an image, the viewer
// windows together) they call directly through MprLoading. The shell sets
// MprCalls at the start; without it the work does what it does without a
// controller form (nothing, or the plain store's answer).

#include "MprLoading.h"
#include "TQVString.h"

#include <cstdint>
#include <functional>

class IQVDataset;
class TFORM_MAIN;
struct VoiLutParam;

class IMprController
{
public:
    virtual ~IMprController() = default;

    // ---- series slots
    // The lowest free even slot, 999 when every one is taken.
    virtual int32_t GetFreeSeriesSlot() = 0;
    virtual void ReleaseSeries(int32_t series) = 0;
    virtual int32_t CompanionSlotOffset() = 0;
    // The manual window entry of an image a viewer shows (made with create).
    virtual VoiLutParam* ManualWindowEntry(TFORM_MAIN* viewer, int32_t series, int32_t image,
                                           bool create) = 0;
    // The lowest free series number from 8001 of the row's study.
    virtual int32_t NextFreeSeriesNumber(IQVDataset* row) = 0;

    // ---- the reconstruction source
    virtual void SetupMPRSeries(int32_t series) = 0;
    virtual int32_t ReconstructImageHeightFromSource(int32_t source, int32_t image) = 0;

    // ---- the slab's bitmap builder
    // Builds a missing display bitmap of a slab image; empty: the viewer's own.
    virtual const std::function<void(TFORM_MAIN* viewer, int32_t series, int32_t image)>& SlabBuildBitmapCall() = 0;
};

// The calls up from the reconstructions, set by the shell.
struct MprProgramCalls
{
    // The controller form; null while there is none.
    std::function<IMprController*()> Controller;
    // The collaborators below the reconstructions the controller form
    // holds; an empty context while there is none.
    std::function<MprContext()> Context;
    // The first monitor's menu band: the views follow a moved MPR control
    // (TNEWTOPFORM_R::SyncToMprPoint) and an oblique view is built again
    // (TNEWTOPFORM_R::ScheduleObliqueUpdate). Empty: nothing follows.
    std::function<void(TFORM_MAIN* viewer, bool planes, bool oblique)> SyncToMprPoint;
    std::function<void(TFORM_MAIN* viewer)> ScheduleObliqueUpdate;
};

extern MprProgramCalls MprCalls;

// MprCalls.Controller's answer; null without the hook.
IMprController* MprController();

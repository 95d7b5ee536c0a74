#pragma once
// What the reconstructions ask of the controller form and of the menu band,
// which both sit above them: the controller's series slots, the loading of
// one image and its geometry, and the band's view updates. The shell sets
// MprCalls at the start; without it the work does what it does without a
// controller form (nothing, or the plain store's answer).

#include "ImagingEntries.h"
#include "TQVString.h"

#include <cstdint>
#include <functional>

class IQVDataset;
class QObject;
class TFORM_MAIN;
struct VoiLutParam;

class IMprController
{
public:
    virtual ~IMprController() = default;

    // ---- series slots
    virtual bool IsSeriesLoaded(int32_t series) = 0;
    virtual bool IsImageLoaded(int32_t series, int32_t image) = 0;
    // The lowest free even slot, 999 when every one is taken.
    virtual int32_t GetFreeSeriesSlot() = 0;
    virtual bool GetStructMem(int32_t series, int32_t count) = 0;
    virtual void ReleaseSeries(int32_t series) = 0;
    virtual int32_t CompanionSlotOffset() = 0;

    // ---- one image into memory and what it shows
    virtual int32_t BildInSpeicher(const TQVString& fileName, bool fromArchive, int32_t series, int32_t image,
                                   bool restoreWindow) = 0;
    virtual void AddScanlineInfoToStruct(int32_t series, int32_t image) = 0;
    virtual void AddOverlayInfoToStruct(int32_t series, int32_t image, bool print) = 0;
    virtual void ApplyStoredTransforms(int32_t series, int32_t image, bool keepSize) = 0;
    virtual void ApplySeriesChangesToImage(int32_t series, int32_t image) = 0;
    virtual void ReadGeometryTags(IQVDataset* dataset, int32_t series, int32_t image) = 0;
    virtual void SetImageWindowValues(int32_t series, int32_t image, int32_t width, int32_t centre) = 0;
    // The manual window entry of an image a viewer shows (made with create).
    virtual VoiLutParam* ManualWindowEntry(TFORM_MAIN* viewer, int32_t series, int32_t image, bool create) = 0;

    // ---- geometry
    // The plane code (60 axial, 61 coronal, 62 sagittal, 63 other) the slice
    // sort gives a dataset.
    virtual int32_t SlicePlaneKey(IQVDataset* dataset) = 0;
    virtual int32_t GetImagePlaneKey(int32_t series, int32_t image) = 0;
    virtual void GetImageCentre(int32_t series, int32_t image, float& x, float& y, float& z) = 0;
    // The lowest free series number from 8001 of the row's study.
    virtual int32_t NextFreeSeriesNumber(IQVDataset* row) = 0;

    // ---- the reconstruction source
    virtual void SetupMPRSeries(int32_t series) = 0;
    virtual int32_t ReconstructImageHeightFromSource(int32_t source, int32_t image) = 0;

    // ---- viewports
    // A free viewport of the monitor (-1: of any), null when none is free.
    virtual TFORM_MAIN* FindFreeViewport(int32_t monitor) = 0;
    // The 3D cursor moves every other visible window to the viewer's point.
    virtual void ScrollToDot(QObject* viewer, int32_t x, int32_t y, int32_t series, int32_t image, bool mark) = 0;

    // ---- the imaging library's entries and the slab's bitmap builder
    virtual TImagingEntries& Imaging() = 0;
    // Builds a missing display bitmap of a slab image; empty: the viewer's own.
    virtual const std::function<void(TFORM_MAIN* viewer, int32_t series, int32_t image)>& SlabBuildBitmapCall() = 0;
};

// The calls up from the reconstructions, set by the shell.
struct MprProgramCalls
{
    // The controller form; null while there is none.
    std::function<IMprController*()> Controller;
    // The first monitor's menu band: the views follow a moved MPR control
    // (TNEWTOPFORM_R::SyncToMprPoint) and an oblique view is built again
    // (TNEWTOPFORM_R::ScheduleObliqueUpdate). Empty: nothing follows.
    std::function<void(TFORM_MAIN* viewer, bool planes, bool oblique)> SyncToMprPoint;
    std::function<void(TFORM_MAIN* viewer)> ScheduleObliqueUpdate;
};

extern MprProgramCalls MprCalls;

// MprCalls.Controller's answer; null without the hook.
IMprController* MprController();

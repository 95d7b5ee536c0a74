#pragma once
// What the reconstructions ask of the layers below them, called directly and
// not through the controller form: the image store, the series loader (the
// records of a new series, one image into memory, its scan-line records, its
// geometry and plane), the viewer's work on an image (its centre, its stored
// turns, the series' changes) and the text overlay, and the imaging library's
// entries. Made from an MprContext; what the context leaves empty makes the
// call do nothing and answer false, 0 or the plain answer, as it did without
// a controller form.

#include "ControllerGlobals.h"
#include "ImagingEntries.h"
#include "TQVString.h"
#include "ViewerContext.h"

#include <cstdint>
#include <memory>

class IQVDataset;
class SeriesLoader;
class TDataMan;

// The collaborators below the reconstructions: what a viewer window is
// handed (the store, the imaging entries, the text-overlay layouts, the viewer
// windows together), the series loader itself and the table of the viewer
// windows the reconstruction views are looked for in.
struct MprContext
{
    ViewerContext Viewer;
    std::shared_ptr<SeriesLoader> Loader;
    const ViewerTable* Viewers = nullptr;
};

class MprLoading
{
public:
    explicit MprLoading(MprContext context);

    // ---- series slots
    bool IsSeriesLoaded(int32_t series) const;
    bool IsImageLoaded(int32_t series, int32_t image) const;
    bool GetStructMem(int32_t series, int32_t count);

    // ---- one image into memory and what it shows
    int32_t BildInSpeicher(const TQVString& fileName, bool fromArchive, int32_t series, int32_t image,
                           bool restoreWindow);
    // The scan-line records and the overlay texts (the screen's and the
    // print copy) of an image just computed. A part that fails is logged and
    // left out: the image shows without those texts.
    void AddImageTexts(int32_t series, int32_t image);
    void ApplyStoredTransforms(int32_t series, int32_t image, bool keepSize);
    void ApplySeriesChangesToImage(int32_t series, int32_t image);
    void ReadGeometryTags(IQVDataset* dataset, int32_t series, int32_t image);
    void SetImageWindowValues(int32_t series, int32_t image, double width, double centre);

    // ---- geometry
    // The plane code of a loaded image (SlicePlaneKey.h); 63 without a loader.
    int32_t GetImagePlaneKey(int32_t series, int32_t image);
    void GetImageCentre(int32_t series, int32_t image, float& x, float& y, float& z) const;

    // The imaging library's entries (null without them).
    const TImagingEntries* Imaging() const { return m_context.Viewer.Imaging; }
    // The image store the series lie in; null without one.
    TDataMan* Store() const { return store(); }
    // What a viewer window the reconstructions make for themselves is handed.
    const ViewerContext& WindowContext() const { return m_context.Viewer; }
    // The viewer windows of every monitor; null without them.
    const ViewerTable* Viewers() const { return m_context.Viewers; }

private:
    TDataMan* store() const;

    MprContext m_context;
};

// The program's collaborators (MprCalls.Context's answer; an empty context
// when it is not set).
MprLoading ProgramMprLoading();

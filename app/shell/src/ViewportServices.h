#pragma once
// The services of the viewer windows' series that the keyboard, the menus
// and the study openings call: the loader's prefetch for every shown
// series, emptying every viewport, and taking the active image or the
// series out of the selected viewport (ViewportServices.cpp). Made by the
// controller form, which hands it the program context (the store, the
// loader, the viewer table), the viewer windows together and its store
// operations; GUI thread only.

#include <cstdint>
#include <functional>

struct ProgramContext;
class ViewerWindowGrid;

// The controller form's store operations the services call.
struct ViewportServiceCalls {
    // Emptied viewports hold no mammography layout any more.
    std::function<void()> ForgetMammographyStudy;
    // Releases every series that no print page shows.
    std::function<void()> ReleaseUnprintedSeries;
    // Removes an image of a loaded series, the one now at its number active.
    std::function<void(int32_t series, int32_t image)> RemoveLoadedImage;
    // Unloads a loaded series and tells the navigator.
    std::function<void(int32_t series)> ReleaseSeries;
};

class ViewportServices
{
public:
    ViewportServices(ProgramContext& context, ViewerWindowGrid& grid, ViewportServiceCalls calls);

    ViewportServices(const ViewportServices&) = delete;
    ViewportServices& operator=(const ViewportServices&) = delete;

    // The Loader's prefetch around image 1 of every shown series, the
    // loading-busy flag lifted for these calls only.
    void PrefetchShownSeries();
    // Releases every series no visible print page shows and empties every
    // viewer window.
    void ClearAllViewports();
    // Removes the active image from the selected viewport's series; the last
    // one leaves the viewport empty.
    void DeleteActiveImage();
    // Releases the selected viewport's series and empties the viewport.
    void UnLoadSeries();
    // Does nothing.
    void RunEncryptTest();

private:
    bool isSeriesLoaded(int32_t series) const;
    bool isImageLoaded(int32_t series, int32_t image) const;

    ProgramContext& m_context;
    ViewerWindowGrid& m_grid;
    ViewportServiceCalls m_calls;
};

#pragma once
// The services of the viewer windows' series that the keyboard, the menus
// and the study openings call: the loader's prefetch for every shown
// series, emptying every viewport, and taking the active image or the
// series out of the selected viewport (ViewportServices.cpp). Made by the
// controller form, whose store operations, loader and viewer windows
// together it uses; GUI thread only.

class TNEWDATAFORM;

class ViewportServices
{
public:
    explicit ViewportServices(TNEWDATAFORM& form);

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
    TNEWDATAFORM& m_form;
};

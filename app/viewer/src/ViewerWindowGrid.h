#pragma once
// The viewer windows together: the table of every monitor's viewer windows
// (the program context's) with the selected viewport and its active image, the hover
// state of the drags, the hit test of a screen point, repainting an image
// wherever it is shown, the scout-line refresh, one tool on every viewport
// and the tile layouts of whole viewers. One per controller form, which makes
// it and hands it to every viewer window in its ViewerContext; GUI thread
// only. What lies above the viewer (the print pages, the layout buttons, the
// window presets forms, the keyword form, the side panels' series trees,
// which series are localisers, the planes of images, the MPR control that
// follows the 3D cursor, the reconstruction views that follow a selected
// reconstruction viewer) it reaches through its Calls, which the maker sets.

#include "ControllerGlobals.h"
#include "MouseToolTable.h"

#include <cstdint>
#include <functional>
#include <vector>

class QObject;
class QVMPRAnno;
class QWidget;
class TDataMan;
class TFORM_MAIN;
class TImage;
class TItemData;
struct ProgramContext;

// What the viewer windows together ask of the windows above the viewer. A
// call not set does nothing (or gives nothing).
struct ViewerGridCalls {
    // The viewer windows of the print window's pages, or of its active page
    // only; empty while there are none.
    std::function<std::vector<TFORM_MAIN*>(bool activePageOnly)> PrintPageViewers;
    // The layout buttons of the layout forms and side panels show a tile
    // layout code as pressed.
    std::function<void(int32_t tileCode)> MarkTileLayoutButtons;
    // The window presets forms refill their lists from the selected viewport.
    std::function<void()> UpdateWindowPresetForms;
    // The keyword form follows the selected viewport's study.
    std::function<void()> RefreshKeywordForm;
    // The side panels' series trees mark the series (by its item data).
    std::function<void(TItemData* itemData)> SelectSeriesTreeItem;
    // Whether a series item is a localiser (its window follows the selected
    // one), and whether two loaded images lie in different planes.
    std::function<bool(TItemData* itemData)> IsScoutItem;
    std::function<bool(int32_t series1, int32_t image1, int32_t series2, int32_t image2)> IsDifferentSlicePlane;
    // The MPR control of a series follows the 3D cursor: its centre to the
    // tile point of the viewer, then its views update and the other windows
    // follow its centre (scrollToDot from that viewer again).
    std::function<void(QVMPRAnno* control, int32_t x, int32_t y, TFORM_MAIN* viewer, int32_t series)>
        MoveMprControlCentre;
    // The reconstruction views follow the point of a reconstruction viewer
    // just selected (tile: the clicked tile or null).
    std::function<void(TFORM_MAIN* viewer, TImage* tile)> SyncToMprPoint;
};

class ViewerWindowGrid
{
  public:
    // context: the program's image store (read when a call runs: the grid is
    // made before the store) and the viewer table the grid walks.
    explicit ViewerWindowGrid(ProgramContext& context);

    ViewerWindowGrid(const ViewerWindowGrid&) = delete;
    ViewerWindowGrid& operator=(const ViewerWindowGrid&) = delete;

    ViewerGridCalls Calls;

    // The viewer windows of every monitor that the grid walks.
    ViewerTable& Viewers() const;

    // -- the selected viewport (ViewerGridSelection.cpp)
    // The active viewer window, or null.
    TFORM_MAIN* GetActiveViewport();
    // Makes the viewer (ignored unless a TFORM_MAIN) the selected viewport;
    // tile: the clicked tile or null. Sets LastActiveSeries/LastActiveImage.
    void SelectViewport(QObject* viewer, TImage* tile, bool focus, bool drawFrames);
    // The selected viewport moves to the next (previous) visible viewer
    // window of the viewer table, over every monitor and around; start null:
    // from the selected viewport. Nothing without a start.
    void SelectNextViewport(TFORM_MAIN* start);
    void SelectPreviousViewport(TFORM_MAIN* start);
    void DeselectAllViewports(bool redraw);
    // Ends the drags of every other visible viewer (a move to
    // TFORM_MAIN::SyntheticMoveCoordinate).
    void ClearOtherHoverStates(TFORM_MAIN* viewer);
    void RepaintSyncedViewports();
    void SyncPaletteForm(TFORM_MAIN* viewer);

    // -- screen points (ViewerGridPointer.cpp)
    // The control's Left (Top) plus those of its parents: its screen
    // position, the windows being borderless.
    static int32_t AbsoluteLeft(QWidget* control);
    static int32_t AbsoluteTop(QWidget* control);
    // Whether the point lies strictly inside the visible viewer window's
    // extent, measured from its first tile.
    bool IsPointOverViewer(QObject* window, int32_t x, int32_t y);
    // The first viewer, monitor by monitor and slot 1 to 16, over which the
    // point lies; null when none.
    TFORM_MAIN* FindViewerAt(int32_t x, int32_t y);

    // -- one action on many viewports (ViewerGridAcross.cpp)
    // The tool on every viewer of every monitor, shown or not, and on the
    // print pages' viewers.
    void SetToolOnAllViewports(MouseTool tool);
    // Tool 0 everywhere, the drawing state closed and the angle, distance
    // and area of the last measurement cleared.
    void ResetMouseTool();
    // The first visible viewer without a series on the monitor (-1 or past
    // the last monitor: on any monitor); null when none.
    TFORM_MAIN* FindFreeViewport(int32_t monitor);
    // Repaints the scout lines of the other viewports after the image of one
    // changed (exceptSeries -1: none; repainted: the viewers repainted are
    // added, or null).
    void RefreshScoutLines(int32_t exceptSeries, std::vector<TFORM_MAIN*>* repainted);
    // Every viewer of every monitor showing the series repaints the tile of
    // the image (with the given smooth flag); nothing for slot 999.
    void RepaintImageEverywhere(int32_t series, int32_t image, bool smooth);

    // -- tile layouts of whole viewers (ViewerGridTiles.cpp)
    // The active viewer window, when shown, gets the tile layout.
    void SetActiveViewportTileLayout(int32_t tileCode);
    // Tile layout of one visible viewer (no buttons), and of every shown
    // viewer of every monitor (scroll ranges and repaints left to the caller).
    void SetViewportTileLayout(QObject* viewer, int32_t tileCode);
    void SetTileLayoutOnAllViewports(int32_t tileCode);
    // Mark the pressed tile layout button on the layout forms.
    void ShowTileLayoutButtons(int32_t tileCode);

    // -- synchronised scrolling (ViewerGridSync.cpp)
    // Keeps a synchronised viewer on the same anatomy: it scrolls to the
    // image whose centre is closest to the reference image's, provided that
    // image lies in the selected viewport's plane and within
    // Min3DCursorDistance. Series with reference points are first brought
    // into line by their offset. Otherwise the viewer stays put.
    void AlignViewportBySlicePosition(int32_t referenceSeries, int32_t referenceImage, TFORM_MAIN* viewer);
    // The other visible windows (with onlySync: of synchronised series)
    // follow the image: by slice position (SyncType 1), else one step in
    // the last scroll direction, and only for the scroll bar's call
    // (sliceValue -1.0). Each moved window repaints.
    void SyncScrollOtherViewports(int32_t series, int32_t image, bool onlySync, double sliceValue);
    // The scroll position that shows the image (the row before its own
    // where that keeps it on screen), within the bar's range.
    void ScrollViewportToImage(TFORM_MAIN* viewer, int32_t image);
    // The localiser partner follows the viewport (synchronised scrolling).
    void SyncPartnerViewport(TFORM_MAIN* viewer);
    // Runs instead of SyncPartnerViewport after a scout-line refresh when
    // set (tests replace it).
    std::function<void(TFORM_MAIN* viewer)> SyncPartnerViewportCall;
    // Toggles the synchronisation of the selected viewport's series; switching
    // on stores the centre of its active image as the reference point,
    // switching off clears the point and its flag.
    void SyncStart();

    // -- the 3D cursor (ViewerGridCursor3D.cpp)
    // The image pixel (column and row from 1) under a tile point; -1 for a
    // coordinate outside the image. False (both -1) when there is no
    // position at all.
    bool calcBitmapPosFromScreenPos(QObject* viewer, int32_t series, int32_t image, int32_t x, int32_t y,
                                    int32_t& column, int32_t& row);
    // Every other visible window moves to its image through the tile point
    // of the image and, with mark, marks the point there.
    void scrollToDot(QObject* viewer, int32_t x, int32_t y, int32_t series, int32_t image, bool mark);

  private:
    // Visits every viewer window of the table, monitor by monitor and slot
    // by slot, shown or not; monitorsInUseOnly: only those of the first
    // MonitorCount monitors.
    void forEachViewer(const std::function<void(TFORM_MAIN* viewer)>& visit,
                       bool monitorsInUseOnly = false) const;
    // One step of the walk to the screen: adds the control's coordinate,
    // tells whether it has a parent.
    static bool addParentLeft(QWidget* control, int32_t& sum);
    static bool addParentTop(QWidget* control, int32_t& sum);
    // The viewer windows of the print window's pages (of its active page).
    std::vector<TFORM_MAIN*> printPageViewers(bool activePageOnly) const;
    bool seriesLoaded(int32_t series) const;
    bool isLocaliserSeries(int32_t series) const;
    bool isDifferentSlicePlane(int32_t series1, int32_t image1, int32_t series2, int32_t image2) const;

    // The context's image store as it is now; null before it is made.
    TDataMan* store() const;

    ProgramContext& m_context;
};

#pragma once
// What a viewer window paints and loads with, handed to it when it is made:
// the image store, the imaging library's entries, the loading of images into
// the store, the text-overlay layouts, the paint scratch and the viewer
// windows together. A member left empty makes the window skip the work that
// needs it, as it does without a controller form.

#include "GdiTypes.h"
#include "GlobalMemory.h"
#include "ImagingEntries.h"
#include "LeadBitmap.h"
#include "OverlayPlaneBurnIn.h"
#include "TQVString.h"
#include "ViewerImageLoading.h"

#include <cstdint>
#include <functional>
#include <memory>

class TDataMan;
class TItemData;
class ViewerWindowGrid;
struct OverlayLayoutTable;

// The rectangles and scan-line records one paint step leaves for the next.
// The program hands every viewer window the same one: a paint reads the
// rectangle the last fit wrote, whichever window fitted.
struct ViewerPaintScratch {
    // The image's destination in its tile (written by the fit, cut by the
    // clip), and the magnifier's source (bitmap pixels, rows counted from the
    // bottom) and destination (tile pixels) rectangles.
    RECT PaintRect{};
    RECT MagnifierSourceRect{};
    RECT MagnifierDestRect{};
    // The record handed to the scan-line library for one line, and how the
    // image the line is drawn on is shown; both overwritten for every line.
    ::ScanlineParams ScanlineParams{};
    ::RotationState RotationState{};
};

struct ViewerContext {
    // The image store the window's series lie in: the program's, which the
    // start-up makes before the first viewer window; null without one.
    TDataMan* Store = nullptr;
    // The imaging library's entry table.
    const TImagingEntries* Imaging = nullptr;
    // Shared by every window; see ViewerPaintScratch.
    ViewerPaintScratch* Scratch = nullptr;
    // Loads the images the window shows: the series loader, straight.
    std::shared_ptr<IViewerImageLoading> Loader;
    // The text-overlay layouts by modality, and whether a study item is a
    // mammography study (its "MAMMO" layout).
    const OverlayLayoutTable* OverlayLayouts = nullptr;
    std::function<bool(TItemData* item)> IsMammography;
    // What burning overlay planes into a bitmap asks (empty: the defaults).
    OverlayBurnInCalls OverlayBurnIn;
    // The viewer windows together (the selection, the hover, the scout-line
    // refresh, a tool on every viewport), while their maker lives; expired or
    // empty, the window does what it does without a controller form.
    std::weak_ptr<ViewerWindowGrid> Grid;
};

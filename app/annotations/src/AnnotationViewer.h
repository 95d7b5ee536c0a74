#pragma once
// What the annotations take of the viewer window they draw and measure in,
// as an interface the viewer window implements; the process-wide drawing
// state every paint sets for them; and the controller's calls the developer
// forms of the annotations need (set by the program at its start).

#include "GdiDrawing.h"
#include "GdiTypes.h"
#include "TQVString.h"
#include "TileMapping.h"

#include <cstdint>
#include <functional>

class QObject;
class TDataMan;
class TImage;
struct DensityRequest;
struct QVIODServer;

// The annotations' view of a viewer window. The renderers take the window as
// the QObject of the annotation calls and find this interface on it; anything
// else draws and measures nothing.
class IAnnotationViewer
{
public:
    virtual ~IAnnotationViewer() = default;

    // The window as the annotation calls take it.
    virtual QObject* AnnotationViewerObject() = 0;
    // The image store the window shows its images from (null: none).
    virtual TDataMan* AnnotationStore() const = 0;
    // Whether the window is shown.
    virtual bool AnnotationViewerShown() const = 0;
    // The series slot the window shows (999: none) and its current image.
    virtual int32_t AnnotatedSeries() const = 0;
    virtual int32_t AnnotatedImage() const = 0;
    // The window's first tile (null while it has none), the image that tile
    // shows, and the background picture the live drawing restores from.
    virtual TImage* FirstAnnotatedTile() const = 0;
    virtual int32_t FirstTileImage() = 0;
    virtual TImage* AnnotationBackground() const = 0;
    // Whether the window draws for the printer.
    virtual bool DrawsForPrinter() const = 0;
    // Whether the tile's text overlay is shown (the measurement legend with
    // it): the overlay is on and no scout inset suppresses it.
    virtual bool TextOverlayShown() const = 0;

    // The face and height of the tile's text overlay font.
    virtual void TextOverlayFont(HDC dc, int32_t series, int32_t image, TQVString& face, int32_t& height) = 0;
    // Width and height of a text in the font, and the line height of a text in
    // the window's annotation font.
    virtual int32_t AnnotationTextWidth(const TQVString& text, HFONT font) = 0;
    virtual int32_t AnnotationTextHeight(const TQVString& text, HFONT font) = 0;
    virtual int32_t AnnotationFontLineHeight(const TQVString& text) = 0;
    // The turn slots in force for an image of the window's series.
    virtual TileTurnSlots AnnotatedTurnSlots(int32_t series, int32_t image) = 0;
    // Draws the whole text overlay of a tile again (header texts, legend and
    // layer names).
    virtual void RedrawTextOverlay(HDC dc, int32_t series, int32_t tileHeight, int32_t tileWidth,
                                   int32_t image) = 0;
    // The statistics of the request's region of the image's frame (-1: the
    // current frame); false, with no pixel counted, when nothing was measured.
    virtual bool MeasureRegionDensity(int32_t series, int32_t image, int32_t frame,
                                      DensityRequest& request) = 0;
    // Repaints every tile of the window.
    virtual void RepaintAnnotatedTiles() = 0;
};

// The viewer window behind an annotation call's viewer argument, or null.
IAnnotationViewer* AsAnnotationViewer(QObject* viewer);
// The image store of that viewer window, or null.
TDataMan* AnnotatedStore(QObject* viewer);

// The drawing state every paint sets for the drawing routines: the active
// annotation pen width and the active text background mode.
inline int32_t ActivePenWidth = 1;
inline int32_t ActiveTextBackMode = 1;

// The controller's parts the developer forms of the annotations call; each
// does nothing (or gives null) while unset. Set by the program at its start.
struct AnnotationProgramCalls {
    // The active viewer window, or null.
    std::function<IAnnotationViewer*()> ActiveViewer;
    // The server record "DEFAULT", or null.
    std::function<QVIODServer*()> DefaultServer;
    // Asks the controller to check its connection as after a real loss.
    std::function<void()> ReportConnectionLost;
};
extern AnnotationProgramCalls AnnotationCalls;

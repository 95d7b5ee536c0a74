#pragma once
// The viewer window: one series as a grid of tiles. Every monitor in use has
// sixteen of them inside its frame window (the program's viewer table);
// they are made hidden with no series and one tile, and the monitor layout
// shows them. Tile n shows image columns x scroll position + n; the scroll
// bar moves by one row of tiles.

#include "AnnotationViewer.h"
#include "ControllerGlobals.h"
#include "DeviceContext.h"
#include "DraggedWindow.h"
#include "GdiDrawing.h"
#include "GdiTypes.h"
#include "LegendSurroundings.h"
#include "LengthCalibration.h"
#include "LeadBitmap.h"
#include "MouseToolTable.h"
#include "TForm.h"
#include "TQVString.h"
#include "TShiftState.h"
#include "ViewerContext.h"
#include "WinMessages.h"

#include <QImage>
#include <QPointer>
#include <QRect>

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

class BQVAnnotation;
struct CinePlayback;
struct CineStepState;
class TCineForm;
class TEdit;
class TElScrollBar;
struct OverlayLayout;
struct OverlayLegend;
struct OverlayTextShapes;
class OverlayLayers;
struct ScanlineParams;
struct RotationState;
class TImage;
class TPanel;
class TTimer;
class QTimer;
struct THintInfo;

// Where a ruler stands on its surface, shadows included: the box of its line
// and ticks and the box of its label.
struct RulerPlace {
    QRect Strokes;
    QRect Label;
};

class TFORM_MAIN : public TForm, public IAnnotationViewer
{
public:
    // owner: the monitor's frame window, also the window's parent; context:
    // what the window paints and loads with; the bounds (left, top, width,
    // height in pixels of the parent) are applied when the window is shown;
    // viewerNumber: the place in the viewer table row + 1 (1 to 16); the last
    // value is not used.
    TFORM_MAIN(QWidget* owner, ViewerContext context, int32_t left, int32_t top, int32_t width, int32_t height,
               int32_t viewerNumber, int32_t unused);
    ~TFORM_MAIN() override;

    TFORM_MAIN(const TFORM_MAIN&) = delete;
    TFORM_MAIN& operator=(const TFORM_MAIN&) = delete;

    // What the window paints and loads with, as it was made.
    const ViewerContext Context;
    // The context's image store; null without one.
    TDataMan* Store() const { return Context.Store; }
    // The viewer windows of every monitor as the windows together (the
    // context's grid) hold them; an empty table without them, so the window
    // then reaches no other window.
    const ViewerTable& GridViewers() const;

    // The series shown (its slot in the image store); 999 = none.
    int32_t SeriesSlot = 999;
    int32_t ViewerNumber = 0;
    int32_t BoundsLeft = 0;
    int32_t BoundsTop = 0;
    int32_t BoundsWidth = 0;
    int32_t BoundsHeight = 0;
    // The MonitorID of the window's monitor record; set by the start-up.
    int32_t MonitorIndex = 0;
    // Key presses reach the form before its controls.
    bool KeyPreview = true;

    // The scroll bar must reach the last image whatever the grid, so its
    // range follows the tile layout and the number of images in the series.
    void UpdateScrollRange();
    // Repaints every tile (black where there is no image; the empty viewport
    // without a series). The paint flags go to the tile painter unchanged;
    // with repaint set each painted tile shows itself on screen at once.
    // During a window drag the drag hands its window over: the drag's target
    // renders with it.
    void RepaintTiles(uint8_t paintFlags, bool repaint, const DraggedWindow* dragged = nullptr);

    // ---- window, state table and tile grid -------------------------------

    // Components, in the order the form makes them. The window owns them
    // (Qt parent); tiles 2 and further are made and freed by LayoutTiles.
    TPanel* PAN_BACKGROUND = nullptr;
    TPanel* PAN_IMG_BACK = nullptr;
    TImage* PAN_TEMP_1 = nullptr;
    TTimer* ScrollTimer = nullptr;
    TTimer* ScoutRedrawTimer = nullptr;
    TElScrollBar* ScrollBar1 = nullptr;
    TTimer* ScrollTimerSmooth = nullptr;
    TTimer* ToolExecutionTimer = nullptr;
    TEdit* Edit1 = nullptr;

    // Window state. SeriesSlot, ViewerNumber, the bounds and MonitorIndex are
    // declared above.
    // The image index the tile painter painted last.
    int32_t CurrentImage = 0;
    // Rows and columns of the tile grid (see TileRows/TileCols).
    int32_t TileLayoutCode = 1;
    bool OrientationLabelsOn = true;
    bool ScaleOn = true;
    bool OverlayTextOn = true;
    bool SwitchButtonsOn = true;
    bool HistogramOn = false;
    // The series' scout image is shown as an inset in the tile.
    bool ScoutInsetShown = false;
    // Paint in full quality; cleared while scrolling or dragging fast.
    bool Smooth = true;
    // Images of the series are being loaded: the loading pie is drawn.
    bool Loading = false;
    // Every tile frame is drawn as a drop target.
    bool DropTargetMark = false;
    // Set only around paints for the magnifier and drag feedback.
    bool ScoutInsetSuppressed = false;
    bool AfterPaintNotice = false;
    // Texts use the small-tile font (print-page viewers).
    bool ThumbnailFonts = false;
    // Set only while the window is rendered onto a printer page.
    bool PrintViewport = false;
    bool PaletteBarOn = false;
    // The viewer palette contains the highlight band.
    bool PaletteHighlightOn = false;
    uint32_t HighlightStart = 100;
    uint32_t HighlightLength = 10;
    // Corner colours of the viewer palette and the highlight band's peak.
    COLORREF PaletteColor1 = 0;
    COLORREF PaletteColor2 = 13495295;
    COLORREF PaletteColor3 = 16777215;
    COLORREF HighlightColor = 255;
    // The window was repainted after a change (read by the scout lines).
    bool ScoutRedrawFlag = false;
    // Print pages: tiles inset by one pixel, the scroll bar gets no width.
    bool PrintPageLayout = false;
    // The show handler applies the bounds.
    bool ApplyBounds = true;
    // Milliseconds per cine step.
    int32_t CineInterval = 50;
    // A cine thread plays this window; the GUI thread and the window's cine
    // thread read and write it.
    std::atomic<bool> CineRunning{false};
    // This window is the selected viewport.
    bool Selected = false;
    // The loading pie uses the display palette of image 1, else the viewer
    // palette.
    bool PaletteFromBitmap = true;
    // Height of overlay texts on a printer page, in pixels.
    int32_t PrintTextHeight = 0;

    // Positions kept by the mouse tools: the drag start point in tile pixels
    // ((-1, -1): none), the two drag start values (window centre and width,
    // or kernel size and strength) and the target of a window drag (series
    // slot and image index).
    int32_t DragStartX = -1;
    int32_t DragStartY = -1;
    int32_t DragStartValue1 = -1;
    int32_t DragStartValue2 = -1;
    int32_t WindowDragSeries = -1;
    int32_t WindowDragImage = -1;
    // The image whose moved-out object last failed to come back for a drag.
    std::pair<int32_t, int32_t> m_restoreWarning{};

    // Drag state of the mouse tools: a set flag means the drag has passed its
    // start threshold.
    bool WindowDrag = false;
    bool PanDrag = false;
    bool MagnifierDrag = false;
    bool EdgeDrag = false;
    bool ZoomDrag = false;
    bool ScrollDrag = false;
    bool Cursor3DDrag = false;
    bool ViewportDrag = false;
    // Set while the tile is painted into the annotation drag image.
    bool DragImagePainting = false;

    // The tile as painted before an annotation was started (owned by the
    // tile it was made for).
    TImage* DrawingBackground = nullptr;
    // Tick count of the last scroll step.
    uint32_t LastScrollTick = 0;

    // The tile painter's cached off-screen surface and what it holds. The
    // bitmap outlives the surface that paints on it.
    std::unique_ptr<QImage> PaintBitmap;
    std::unique_ptr<DeviceContext> PaintDC;
    TQVString PaintKey;
    // Where the cached picture's corner texts stand. A paint from the cache
    // writes no texts (the picture has them), yet what it draws over them
    // must keep clear of them.
    std::vector<QRect> PaintTextBoxes;
    // Where the cached picture's ruler stands.
    RulerPlace PaintRuler;
    // The ruler and the icons of the tile painted last, which the legend the
    // annotation editor writes over it keeps clear of as the paint's did.
    LegendSurroundings TileSurroundings;

    // Event handlers of the form.
    void FormShow();
    void FormClose(TCloseAction& action);
    void FormResize();
    // The window's handle in the window table (class "TFORM_MAIN").
    HWND Handle() const { return m_handle; }
    // The window procedure: WM_USER+1500 runs the scroll timer handler,
    // WM_USER+1700 repaints every tile, CM_CHILDKEY (key of a child control
    // in wParam) handles Tab, Page Up/Down and the arrow keys and answers 1;
    // everything else answers 0.
    LRESULT WndProc(UINT message, WPARAM wParam, LPARAM lParam);

    // Tile grid. Scrolling moves by whole rows, so tile n (counted across
    // each row, top row first) shows image TileCols() x ScrollPosition() + n.
    void LayoutTiles(int32_t code);
    // Rows and columns of the tile layout code; 1 (and an error in the log)
    // for a code outside the table.
    int32_t TileRows();
    int32_t TileCols();
    // The row the scroll bar stands on (0 for the top row).
    int32_t ScrollPosition() const;
    // The tile "PAN_TEMP_" + n, or null.
    TImage* FindTile(int32_t n) const;
    // The n of a tile among tiles 1 to rows x columns; 1 when it is none.
    int32_t TileNumber(const QObject* tile);
    // The image a tile shows: columns x scroll position + its number.
    int32_t TileImageIndex(const QObject* tile);
    // The visible tile showing the image, -1 when none does.
    int32_t TileOfImage(int32_t image);
    // The first image 1 ... n of the series whose active flag is set, -1.
    int32_t GetActiveImageIndex();
    int32_t FirstImageAtPosition(int32_t position);
    // Every tile gets a fresh 32-bit picture of its size in the viewport
    // background colour.
    void ClearTileBitmaps();
    void DrawTileFrames();
    void DrawTileFrame(TImage* tile, int32_t series, bool emptyAndSelected, int32_t image);
    // The loading-progress pie on tile 1.
    void DrawLoadingPie();
    // Loading progress of the series in percent: images in memory of the
    // images expected, or the built frames of a multi-frame current image.
    int32_t LoadingPercent();
    // Releases the cached paint surface (whenever what a tile shows changes).
    void FreePaintDC();
    // The 256-entry viewer palette from three corner colours; the caller owns
    // it.
    std::unique_ptr<GdiPalette> BuildGradientPalette(COLORREF colour1, COLORREF colour2, COLORREF colour3);
    // Hint colour, width and hide time-out of every hint of the application.
    static void ApplicationShowHint(TQVString& hintText, bool& canShow, THintInfo& hintInfo);

    // Mouse events of every tile (the mouse tools).
    void PAN_TEMP_1_Click(TImage* sender);
    void PAN_TEMP_1_DblClick(TImage* sender);
    void PAN_TEMP_1_MouseDown(TImage* sender, Qt::MouseButton button, TShiftState shift, int32_t x, int32_t y);
    void PAN_TEMP_1_MouseMove(TImage* sender, TShiftState shift, int32_t x, int32_t y);
    // The coordinate (x and y) of the move another viewer sends to end this
    // viewer's drag: no tile point, and no hover state of any viewer.
    static constexpr int32_t SyntheticMoveCoordinate = -333;
    void PAN_TEMP_1_MouseUp(TImage* sender, Qt::MouseButton button, TShiftState shift, int32_t x, int32_t y);
    // Events of the other controls.
    void ScrollBar1Scroll(int32_t scrollCode, int32_t& scrollPos, bool& doChange);
    void ScrollBar1Enter();
    void ScrollBar1MouseDown();
    void ScrollTimerTimer();
    void ScoutRedrawTimerTimer();
    void ScrollTimerSmoothTimer();
    void ToolExecutionTimerTimer();
    // The key handler (key: a virtual-key code) and the wheel handler (a
    // delta of whole notches of 120, the pointer's screen position).
    void FormKeyDown(uint16_t& key, Qt::KeyboardModifiers shift);
    void FormMouseWheel(Qt::KeyboardModifiers shift, int32_t wheelDelta, QPoint pos, bool& handled);

    // ---- keys and the wheel (TFORM_MAIN_Keys.cpp) ---------------------------

    // Puts the one key filter on the application (once): every key press of
    // a viewer window or one of its controls reaches HandleKeyPress first.
    static void InstallViewerKeyFilter();
    // A key press for the window: the window procedure's navigation keys,
    // then the key handler. True when the press goes no further.
    bool HandleKeyPress(const class QKeyEvent& event);
    // No pending start point, no annotation being edited, no grabbed handle.
    static void ResetAnnotationState();
    // Frees the tile picture kept under an annotation being drawn.
    void FreeDrawingBackground();
    // Tile 1's picture onto the clipboard, with the busy cursor around it.
    void CopyFirstTileToClipboard();
    // Every image of the series marked (and all of them loaded), or every
    // mark cleared when all are marked; then the tiles are repainted.
    void ToggleAllMarks();
    // Typing into the open text annotation and deleting the annotation being
    // edited.
    // Whether the text tool is editing a text annotation: keys type into it.
    bool EditingTextAnnotation() const;
    // One key for the edited text: Backspace removes its last character,
    // Enter finishes it with a press at the end of the text, any other key
    // appends its one character when Windows-1252 can hold it.
    void TypeIntoTextAnnotation(uint16_t key, const QString& typed, Qt::KeyboardModifiers shift);
    void DeleteEditedAnnotation();
    // The pause after Tab (empty: 100 ms); tests make it instant.
    std::function<void()> TabPause;

    // ---- cine playback (TFORM_MAIN_Cine.cpp) --------------------------------

    // Milliseconds per step from image 1 of the series: its Frame Time, else
    // the configured element, else CineFrequenceDefault.
    int32_t GetCineRate();
    // The image a playback starts from (the first active image, else the
    // image of tile 1; never below 1) and its frame count.
    int32_t CineStartImage();
    int32_t CineImageFrameCount();
    // Starts the thread that plays the images of the series (the frames of
    // the image of tile 1); the form's switches steer it. Nothing while the
    // window plays.
    void StartCineImages(TCineForm* form);
    void StartCineFrames(TCineForm* form);
    // The step state a thread starts with.
    CineStepState MakeCineState(TCineForm* form, bool frames);
    // One step on the GUI thread: position or frame, then every tile
    // repainted. False when the playback ends (the running flag is then
    // clear); a cleared flag cancels the step.
    bool CineStep(CineStepState& state);
    // The pacing of the step that took that long: the microseconds to wait;
    // the form's warning is shown at the tenth late step in a row and hidden
    // at the next step on time.
    int64_t CinePace(CineStepState& state, int64_t elapsedMicroseconds);
    // Clears the running flag and joins the thread, serving its hand-offs
    // meanwhile.
    void StopCine();
    // Whether a thread (running or finished, not yet joined) belongs to the
    // window.
    bool CinePlaybackExists() const;
    // Stops and joins the playbacks of every window showing the series (the
    // image store calls it before it frees the series' records).
    static void StopCineOfSeries(int32_t series);
    // Stops every playback that the form's Start began, as its Stop does
    // (the form was closed: nothing on the screen would stop it any more).
    static void StopCineOfForm(const TCineForm* form);
    // The repaint of a step (empty: the window's WM_USER + 1700).
    std::function<void()> CineRepaintCall;

    // -- playbacks paused while a series' bitmaps change in place
    //    (TFORM_MAIN_Cine.cpp)
    struct PausedCine {
        TFORM_MAIN* Viewer = nullptr;
        TCineForm* Form = nullptr;
        bool Frames = false;
    };
    // Stops and joins the running playbacks of every window showing the
    // series and tells what ran; ResumeCine starts them again the same way.
    static std::vector<PausedCine> PauseCineOfSeries(int32_t series);
    static void ResumeCine(const std::vector<PausedCine>& paused);

protected:
    // Keeps the client-aligned panels on the window's size, then runs
    // FormResize.
    void resizeEvent(QResizeEvent* event) override;
    // Wheel steps over the window and its tiles, counted in whole notches.
    void wheelEvent(class QWheelEvent* event) override;

private:
    // Where the tile grid and the scroll bar come out for the tile layout
    // code; LayoutTiles applies it.
    void placeScrollBar(int32_t& reservedWidth, int32_t& tileOffset);
    TImage* makeTile(int32_t n);

    HWND m_handle = nullptr;
    // Wheel delta received but not yet a whole notch.
    int32_t m_wheelRemainder = 0;
    // The window's cine thread.
    std::unique_ptr<CinePlayback> m_cine;
    void startCine(TCineForm* form, bool frames);
    void joinCine();
    void moveCineBar(int32_t scrollCode, int32_t position);

    // The zoom while held: the tile, the point and the tool of its press.
    struct ZoomHeldState {
        bool Running = false;
        TImage* Tile = nullptr;
        int32_t X = 0;
        int32_t Y = 0;
        MouseTool Tool = MouseTool::Pointer;
        // The zoom steps taken so far.
        int32_t Steps = 0;
    };
    ZoomHeldState m_zoomHeld;
    void startZoomWhileHeld(TImage* tile, int32_t x, int32_t y, MouseTool tool);
    bool pressScoutInset(TImage* tile, int32_t x, int32_t y);
    void pressMarking(TImage* tile, TShiftState shift, int32_t x, int32_t y);
    void openNavigationWindow();
    // The press proper; PAN_TEMP_1_MouseDown wraps it.
    void pressTile(TImage* tile, Qt::MouseButton button, TShiftState shift, int32_t x, int32_t y);
    // Steps of the press let pending window messages through (the selection
    // repaints the band and the navigator), and a quick click's release is
    // among them. Such a release waits until the press has ended, so that it
    // sees what the press recorded (the right-press point above all).
    struct DeferredRelease
    {
        QPointer<TImage> Tile;
        Qt::MouseButton Button = Qt::NoButton;
        TShiftState Shift;
        int32_t X = 0;
        int32_t Y = 0;
    };
    int32_t m_pressDepth = 0;
    std::optional<DeferredRelease> m_deferredRelease;
    // Where the last left release on a tile was and whether it ended a
    // gesture of the select tool: a press at the very same point, with no
    // move since, is taken where that gesture ended.
    struct ReleasePoint
    {
        TImage* Tile = nullptr;
        int32_t X = -1;
        int32_t Y = -1;
        bool SelectTool = false;
    };
    ReleasePoint m_lastRelease;

public:


    // ---- overlay fonts and small drawing operations ------------------------

    // The overlay font of an image on a surface: "Arial"/24 when the image is
    // not loaded; on a print viewport the print layout's font at the print
    // text height; for thumbnail fonts or a 216 x 216 surface the screen
    // layout's font at -8; otherwise the screen layout's font at
    // -MulDiv(points, screen dpi, 72).
    void GetOverlayFont(HDC dc, int32_t series, int32_t image, TQVString& fontName, int32_t& fontHeight);
    // The line height of that font (12 when the image is not loaded); each of
    // the three cases is measured once per process.
    int32_t GetOverlayLineHeight(HDC dc, int32_t series, int32_t image);
    // Forgets the three measurements, so that the next use of each case
    // measures again (every tile paint with corner icons measures one).
    static void ForgetOverlayLineHeights();
    // The height of "Aq" in the font + 2, rounded up to an even number.
    int32_t MeasureLineHeight(HDC dc, int32_t fontHeight, const TQVString& fontName);
    static int32_t LineHeightFromTextHeight(int32_t textHeight);
    // On a print viewport whose image is loaded: the print text height from
    // the print layout's font size and the print page's resolution (300 dpi
    // when it gives none).
    void SetPrintFontScale(int32_t series, int32_t image);
    static int32_t PrintTextHeightFor(int32_t fontSizePoints, int32_t resolution);
    // Resizes the display bitmap with the smoothing filter for the image's
    // size and the quality; returns the filter's name.
    TQVString ResizeWithSmoothing(pBITMAPHANDLE bitmap, bool fullQuality, int32_t width, int32_t height,
                                  int32_t image, int32_t series);
    // The filter code for a stored image size (large: a side of 1000 pixels
    // or more) and the quality, and the name of a filter code.
    static int32_t SmoothingFilterFor(int32_t storedWidth, int32_t storedHeight, bool fullQuality);
    static TQVString SmoothingFilterName(int32_t code);
    // Whether an image of the viewer's series carries the active mark.
    bool HasActiveImage();
    // Whether both pixel spacings of the image are non-zero.
    bool HasPixelSpacing(int32_t series, int32_t image);
    // The viewer palette from the window's three palette colours.
    std::unique_ptr<GdiPalette> MakePalette();
    // A vertical gradient from colour 1 to colour 2 over the upper half of
    // the rectangle (0, 0, width, height) and back over the lower half.
    void DrawMirroredGradient(HDC dc, const RECT& rect, COLORREF colour1, COLORREF colour2);
    // Height in pixels of a text in a font, measured on a small picture of
    // the first tile (the caller keeps the font).
    int32_t TextHeightInFont(const TQVString& text, HFONT font);
    // Width and height of a text in the annotation measuring font: 24 pixels
    // at weight 10, on a print viewport the print text height at weight 100;
    // the default face, the label quality; made for each call.
    int32_t TextWidthInAnnotationFont(const TQVString& text);
    int32_t TextHeightInAnnotationFont(const TQVString& text);


    // ---- coordinate mapping, zoom and pan -----------------------------------
    // (TFORM_MAIN_Coordinates.cpp)
    //
    // Tile-relative unit: 100000 = the tile's width; vertical values are
    // converted with the width too. Image points are in hundredths of a pixel.

    // An image's four display-change slots (TileMapping.h).
    using TurnSlot = TileTurnSlot;
    using TurnSlots = TileTurnSlots;
    // The slots of orientation values o1..o8 (index 0 unused).
    static TurnSlots TurnSlotsOf(const int16_t (&orientation)[9]);
    // The slots in force for an image: image 1's when the series shares its
    // changes; all inactive for an image that is not loaded.
    TurnSlots ImageTurnSlots(int32_t series, int32_t image);

    // v / (100000 / max(w, 2)) and v x (100000 / max(w, 2)). Kept as double
    // so each caller truncates once, at the end.
    static double RelativeToPixels(int32_t tileWidth, double value);
    static double PixelsToRelative(int32_t tileWidth, double value);
    // The same conversions for pan offsets and annotation positions.
    static double PanToPixels(int32_t tileWidth, double value);
    static double PixelsToPan(int32_t tileWidth, double value);
    // Moves an image's fitted rectangle by its pan and grows it by its zoom
    // offset (both relative to the tile width), snapping to one image pixel
    // per screen pixel when the zoomed size comes that close.
    static void PanAndZoomImageRect(RECT& rect, int32_t tileWidth, double panX, double panY, double zoomOffset,
                                    int32_t displayWidth, int32_t displayHeight);

    // Fits a loaded image centred into a tile: writes the controller form's
    // paint rectangle and the image's fit zoom (percent). Nothing for an
    // image that is not loaded or has no size.
    void FitImageToTile(int32_t series, int32_t image, int32_t tileHeight, int32_t tileWidth);
    // FitImageToTile for every image of the window's series with the size of
    // tile 1.
    void FitAllImagesToTile();

    // Tile point (x, y) -> image point in hundredths of a pixel, plus 1; the
    // inverse of ImageToScreen (the slots are undone in reverse order). W and
    // H are the image's current (turned) size; pan in tile pixels; a zoom
    // factor that is not positive counts as 1.
    static void ScreenToImage(int32_t& x, int32_t& y, const TurnSlots& turns, float zoom, int32_t panY,
                              int32_t panX, int32_t imageHeight, int32_t imageWidth, int32_t tileHeight,
                              int32_t tileWidth);
    // Image point in hundredths of a pixel -> tile point.
    static void ImageToScreen(int32_t& x, int32_t& y, const TurnSlots& turns, float zoom, int32_t panY,
                              int32_t panX, int32_t imageHeight, int32_t imageWidth, int32_t tileHeight,
                              int32_t tileWidth);

    // Keeps the zoomed image partly inside the tile: a pan (tile-relative)
    // that moves it beyond one fifth of the tile width from an edge is
    // corrected and `corrected` set.
    static void ClampPan(int32_t& panX, int32_t& panY, bool& corrected, double zoomOffset, double fitZoom,
                         int32_t tileHeight, int32_t tileWidth, int32_t imageHeight, int32_t imageWidth);

    // The new zoom offset (tile-relative) one step in or out from the image's
    // current zoom, kept within 2 % ... 5000 %; 0 for an image that is not
    // loaded. The caller stores it.
    int32_t ZoomInStep(int32_t series, int32_t image);
    int32_t ZoomOutStep(int32_t series, int32_t image);

    // A quarter turn swaps the bitmap's width and height, so the first frame
    // bitmap's size and bytes per line are taken as its active turn slot says
    // (kept or exchanged); nothing for 24-bit images, images whose turns are
    // not replayed, or without an active slot.
    void UpdateTurnedBitmapSize(int32_t series, int32_t image);
    // Fewer than 11 bits per pixel, or the low-depth control flag.
    bool IsLowBitDepth(int32_t series, int32_t image);


    // ---- tile frames, loading dots, info texts, 3D mark, magnifier ----------
    // (TFORM_MAIN_TileFrames.cpp, TFORM_MAIN_Marks.cpp)

    // Frame types: 0 the base frame (black, 2 px), 1 and 3 highlight
    // (colTmpRahmen), 2 the base frame only, 4 white, 5 and 6 signal colours,
    // any other value plain black; BaseFrameType is the base frame the two
    // routines draw first.
    static constexpr int32_t BaseFrameType = -999;
    // The outline (left, top) -> (left, bottom) -> (right, bottom) ->
    // (right, top) -> (left, top) as one path in the pen of the type; every
    // type except 4, 5, 6 and the base frame draws the base frame first.
    void DrawFrameRect(HDC dc, int32_t left, int32_t unused, int32_t type, int32_t bottom, int32_t right,
                       int32_t top);
    // The same four sides as separate segments; every type except 4 draws the
    // base frame first.
    void DrawFrameSegments(HDC dc, int32_t left, int32_t unused, int32_t type, int32_t bottom, int32_t right,
                           int32_t top);
    // Rectangle outline in colour type 0 colTextAnnotation, 1 palette entry
    // 253, 2 entry 251, 3 entry 252; any other type black and 1 px wide.
    void DrawColourRect(HDC dc, int32_t left, int32_t penWidth, int32_t unused, int32_t colourType, int32_t top,
                        int32_t right, int32_t bottom);
    // One dot per image of the window's series, ten to a row, coloured by
    // the image's state (in memory, file received, requested, nothing); the
    // active image gets a red centre. Nothing without a connected "DATA"
    // server. Looking up a missing file queues a request for it.
    void DrawLoadingDots(HDC dc);
    // A filled circle with a black 1 px outline.
    void DrawDot(HDC dc, int32_t centreX, int32_t diameter, COLORREF colour, int32_t centreY);
    // White text centred on the tile width and on half the reference y (the
    // tile height centres it vertically; larger values move it down).
    void DrawCentredMessage(HDC dc, int32_t tileWidth, const TQVString& text, int32_t referenceY);
    // Moves the series' scout-image number to the next (or previous) entry
    // of image 1's scout list, wrapping around; nothing when the number is
    // not in the list.
    void StepImageOrderList(int32_t series, int32_t unused, bool forward);
    // The modality of image 1 of the window's series is "CT" or "MR".
    bool IsCTOrMRSeries();

    // The strokes of the 3D cursor mark at (x, y): a cross of four arms with
    // a free centre (3DCursorCross on), else a circle given by two corners.
    struct Cursor3DShape {
        bool Cross = true;
        POINT From[4];
        POINT To[4];
        POINT Corner1;
        POINT Corner2;
    };
    static Cursor3DShape Cursor3DShapeAt(int32_t x, int32_t y);
    // Draws the mark with halo strokes in the 3D cursor colour.
    void Draw3DCursor(HDC dc, int32_t x, int32_t y);
    // Halo strokes: eight (printing: sixteen) black shadow copies, then the
    // stroke in the colour, antialiased in the annotation pen width.
    void DrawHaloLine(HDC dc, int32_t x1, int32_t y1, int32_t x2, int32_t y2, COLORREF colour);
    void DrawHaloEllipse(HDC dc, int32_t left, int32_t top, int32_t right, int32_t bottom, COLORREF colour);
    // The 3D cursor colour of the colour set in effect (its active-controls
    // colour).
    static COLORREF Cursor3DColourInEffect();

    // Pan correction in tile pixels that keeps the image point under the
    // given point when the zoom changes from (base + old offset) % to
    // (base + new offset) %; zoom sums of 0 count as 100 %. X uses the width
    // and Y the height of tile 1.
    int32_t RescalePanX(int32_t pointX, int32_t panX, int32_t bitmapWidth, double baseZoom, double oldZoomOffset,
                        double newZoomOffset);
    int32_t RescalePanY(int32_t pointY, int32_t panY, int32_t bitmapHeight, double baseZoom, double oldZoomOffset,
                        double newZoomOffset);
    // The magnifier's source rectangle (bitmap pixels, rows from the bottom)
    // and destination rectangle (tile pixels) into the controller form, from
    // the magnifier state (MagnifierState.h).
    void SetMagnifierRects(int32_t bitmapWidth, int32_t bitmapHeight, int32_t tileHeight, int32_t tileWidth,
                           int32_t panY, int32_t panX, double scale);
    // The part of the bitmap that shows through the tile (rows from the
    // bottom); cuts the controller form's paint rectangle to the tile. A
    // zoom of 0 % counts as 100 %.
    void ClipImageRect(RECT& source, int32_t bitmapWidth, double zoomPercent, int32_t tileHeight, int32_t tileWidth,
                       int32_t bitmapHeight);
    // The magnifier picture the tile painter keeps during one paint (owned
    // by the window; null when none).
    std::unique_ptr<TImage> MagnifierImage;
    // Releases the magnifier picture; the tile painter calls it after every
    // paint.
    void FreeMagnifierBackup();
    // Key-press handler of the focus-sink edit Edit1: no character reaches
    // the edit.
    void Edit1KeyPress(QObject* sender, char& key);


    // ---- corner icons and rulers (TFORM_MAIN_CornerIcons.cpp,
    //      TFORM_MAIN_Rulers.cpp) ---------------------------------------------

    // The cell of corner icon `id` (1 to 10) in tile pixels: one overlay line
    // high (the line height of image 1 of the series on the first tile),
    // counted from the left edge when side is 1, else from the right. Ids
    // without a cell get width 0 and top 0. The tile height is not used.
    void CornerIconRect(int32_t tileWidth, int32_t tileHeight, int32_t id, int32_t side, int32_t& height,
                        int32_t& width, int32_t& top, int32_t& left);
    // The same for a given icon size (the overlay line height).
    static void CornerIconRectFor(int32_t iconSize, int32_t tileWidth, int32_t id, int32_t side, int32_t& height,
                                  int32_t& width, int32_t& top, int32_t& left);
    // The icon size: the overlay line height of image 1 of the series.
    int32_t CornerIconSize();
    // The icons, each into its cell (left, height, width, top). The letter
    // badges "G", "A", "M", "P" and "V" take the inverted look (black fill,
    // letter and outline in the icon colour); "K" and "S" always show the
    // normal look, and "S" draws only while the series scrolls in sync. The
    // cross shows whether changes apply to the whole series, the diagonal or
    // hatching whether every scout line is shown.
    void DrawQualityIcon(HDC dc, int32_t left, bool inverted, int32_t height, int32_t width, int32_t top);
    void DrawAllAnnotationsIcon(HDC dc, int32_t left, bool inverted, int32_t height, int32_t width, int32_t top);
    void DrawLegendIcon(HDC dc, int32_t left, bool inverted, int32_t height, int32_t width, int32_t top);
    void DrawPresentationIcon(HDC dc, int32_t left, bool inverted, int32_t height, int32_t width, int32_t top);
    void DrawLossyIcon(HDC dc, int32_t left, bool inverted, int32_t height, int32_t width, int32_t top);
    void DrawEdgeIcon(HDC dc, int32_t left, int32_t height, int32_t width, int32_t top);
    void DrawSyncIcon(HDC dc, int32_t left, int32_t height, int32_t width, int32_t top);
    void DrawSeriesCouplingIcon(HDC dc, int32_t left, int32_t height, int32_t width, int32_t top);
    void DrawScoutIcon(HDC dc, int32_t left, int32_t height, int32_t width, int32_t top);
    // The text badge "markiert" of a marked image.
    void DrawMarkedBadge(HDC dc, int32_t left, int32_t height, int32_t width, int32_t top);
    // The colour of the icons: the text annotation colour in effect.
    static COLORREF CornerIconColour();

    // Rulers at the tile's right edge (the left one for a right breast),
    // each in 8 (printing: 16) black shadow copies and then in the label
    // colour. scale: tile pixels per bitmap pixel. The fixed-length ruler is
    // 40 % of the tile; the unit rulers divide a length budget (the tile less
    // 20 text lines, or 40 % of it for the compact one) into 1 mm, 10 mm,
    // 10 cm or 1 m units as the switch-over settings choose. Each answers
    // where it drew (empty boxes when it drew nothing).
    RulerPlace DrawSimpleRuler(HDC dc, int32_t series, float scale, int32_t image);
    RulerPlace DrawScaleRuler(HDC dc, int32_t series, float scale, int32_t image);
    RulerPlace DrawCompactScaleRuler(HDC dc, int32_t series, float scale, int32_t image);
    // Width of a text in the font, in pixels.
    int32_t TextWidthInFont(const TQVString& text, HFONT font);
    // What a unit ruler shows: the unit in millimetres, how many of them, the
    // length and the distance between unit ticks in pixels, and the label
    // (its unit marked as the image's lengths are). Count 0: no ruler.
    struct UnitRuler {
        int32_t Unit = 0;
        int32_t Count = 0;
        int32_t Length = 0;
        float PixelsPerUnit = 0.0f;
        TQVString Label;
    };
    static UnitRuler UnitRulerFor(int32_t budget, float millimetresPerPixel,
                                  LengthCalibration calibration = LengthCalibration::Millimetres);
    // Millimetres per tile pixel along the tile's vertical axis.
    float RulerMillimetresPerPixel(int32_t series, int32_t image, float scale);
    // The label font of a ruler (the compact ruler's is smaller on
    // thumbnails).
    void RulerFont(HDC dc, int32_t series, int32_t image, bool compact, TQVString& fontName, int32_t& fontHeight);

private:
    void DrawLetterBadge(HDC dc, int32_t left, bool inverted, int32_t height, int32_t width, int32_t top,
                         const TQVString& letter);
    struct RulerStroke {
        int32_t X1;
        int32_t Y1;
        int32_t X2;
        int32_t Y2;
        int32_t PenWidth;
    };
    bool RulerOnThumbnail(HDC dc) const;
    RulerPlace DrawUnitRuler(HDC dc, int32_t series, float scale, int32_t image, bool compact);
    RulerPlace DrawRulerPasses(HDC dc, int32_t series, int32_t image, bool compact,
                               const std::vector<RulerStroke>& strokes, bool leftSide, int32_t labelY,
                               const TQVString& label);

public:

    // ---- loading images for display and display bitmaps per frame ---------
    // (TFORM_MAIN_LoadImage.cpp, TFORM_MAIN_DisplayBitmaps.cpp)

    // Reads one image of a series into memory when it is not there yet (its
    // HDO entry is null): from the archive when the last part of its stored
    // name starts with "#" or the series is a navigator item, else from disc;
    // then its geometry, its two overlay-text copies and the display flags
    // that depend on the series. Each step logs its own failure and the next
    // one runs.
    void LoadImage(int32_t series, int32_t image);
    // An enhanced object shown at another frame than its records describe:
    // its geometry and its two overlay-text copies are taken again from that
    // frame's functional groups.
    void FollowShownFrame(int32_t series, int32_t image, int32_t frame);
    // Fits every image of the window's series into the tile; a mammography
    // series is moved against the tile side its breast faces (in the two
    // 100 % hangings: shown at its own size, centred on its size).
    void AlignSeriesImages();
    // Builds the display bitmap of one frame (0-based) of an image in memory:
    // copied from an identical decoded image or rendered by the imaging
    // library, with overlays, window, inversion, colour detection and stored
    // orientation, then fits the image into the tile. A frame the library
    // cannot render keeps no bitmap and is marked failed (the painter shows
    // the state screen for it); stopOnFailure returns right after a failure.
    void LoadImageFinal(int32_t series, int32_t image, int32_t frame, bool stopOnFailure);
    // Whether a frame bitmap is the mark of a failed build: its size is
    // described but it has no pixels. A single-frame image is also marked
    // bInvalidFile; of a multi-frame image only the failed frame shows the
    // state screen and its other frames stay viewable. LoadImageFinal does
    // not try a marked frame again (a window change re-renders it).
    static bool IsFailedFrameBitmap(const BITMAPHANDLE* bitmap);

    // ---- loading every image of the series (TFORM_MAIN_LoadAll.cpp) -------

    // Requests every image of the window's series that is neither in memory
    // nor requested from the "DATA" server (for a series from the server's
    // patient tree), with the missing frames of the current image, then
    // loads the images and builds those frames, and repaints every tile.
    // Nothing without a connected server or when image 1 could not be shown.
    void RequestAllImages();
    // The same for a scout series only: requests its missing images, loads
    // each with its first display bitmap, and repaints when it loaded any.
    void RequestAndLoadAllImages();
    // Both process window messages while they load. A call for a window
    // whose driver runs returns at once; a driver stops (without repainting)
    // when the window shows another series afterwards or StopFlag is set.
    // The repaint that ends a driver; empty: RepaintTiles(0, true).
    std::function<void()> LoadAllRepaintCall;

private:
    // Composes the image's screen and print copies of its overlay texts.
    void ComposeOverlays(int32_t series, int32_t image);
    bool LoadingAllImages = false;
    // Draws the loading pie and processes messages, then LoadAllGoesOn.
    bool LoadAllMessages(int32_t series);
    // Whether the window still shows the series and nobody asked to stop;
    // otherwise clears Loading.
    bool LoadAllGoesOn(int32_t series);
    void LoadAllRepaint();

public:

    // ---- painting a tile: ShowLeadREP, tile geometry and paint cache -------
    // (TFORM_MAIN_Paint.cpp, TFORM_MAIN_PaintGeometry.cpp,
    //  TFORM_MAIN_PaintBitmap.cpp)

    // Paints image `image` (1-based) of the window's series with everything
    // drawn over it onto the surface. mode: 0 or more an ordinary paint (the
    // repaint driver passes the tile number), -1 the magnifier view (the
    // picture itself is not painted), -2 the 216 x 216 drag picture of a
    // series. The last argument is accepted for the callers and has no
    // effect. Never throws; bad input paints nothing.
    void ShowLeadREP(HDC dc, int32_t image, int32_t mode, int32_t unusedFlag = 0,
                     const DraggedWindow* dragged = nullptr);
    // Paints the image into the picture of a floating window (mode -1 the
    // magnifier, -2 the drag picture) with the scout inset suppressed for the
    // paint and the scout-redraw flag set, then draws its frame (type 0 is
    // inset by a pixel, type 5 sits on the edge).
    void PaintFloatingPicture(TImage* picture, int32_t image, int32_t mode);

    // The paint-cache key of a frame: "series_image_frame" (decimal).
    static TQVString PaintCacheKeyFor(int32_t series, int32_t image, int32_t frame);

    // Set by the paint when ClampPan moved the image back into the tile; the
    // picture then gets a red frame.
    bool PanClamped = false;
    // Take the paint palette from the display bitmap instead of the viewer
    // palette.
    bool UseLeadPalette = false;
    // How the last paint ended (for the repaint driver's log and the tests).
    enum class PaintOutcome {
        Nothing,        // no surface, image not loaded, unusable tile
        StateScreen,    // one of the state screens replaced the picture
        CacheHit,       // the picture came from the paint cache
        Painted,        // the frame bitmap was painted
        PictureSkipped, // magnifier view: geometry and background only
    };
    PaintOutcome LastPaintOutcome = PaintOutcome::Nothing;

    // One paint's working state (lives for one ShowLeadREP call).
    struct TilePaint {
        HDC Dc = nullptr;
        int32_t Series = 999;
        int32_t Image = 0;
        int32_t Mode = 0;
        int32_t Frame = 0;
        int32_t W = 0;
        int32_t H = 0;
        // The frame's display bitmap, or the corrected copy below.
        BITMAPHANDLE* Bitmap = nullptr;
        // The copy made for non-square pixels (freed with the paint).
        std::unique_ptr<BITMAPHANDLE> Corrected;
        bool SubPixel = false;
        bool SmallTile = false;
        bool ShowOrientation = false;
        bool ShowText = false;
        bool ShowRuler = false;
        bool ShowHistogram = false;
        bool CacheHit = false;
        bool RefreshScoutLines = false;
        bool FrameOfReferenceMismatch = false;
        bool SeriesHasAnnotations = false;
        // Set by the scout thumbnail when it drew; the "Scout »" label is
        // then left out.
        bool ScoutThumbnailDrawn = false;
        int32_t ScoutImage = -1;
        // The window a window drag handed over for this tile's image; null
        // when the paint is not the repaint of a drag on it.
        const DraggedWindow* Dragged = nullptr;
        // The paint font selected into the surface (owned by the paint).
        HFONT Font = nullptr;
        int32_t LineWidth = 1;
        double ZoomFactor = 1.0;
        RECT Unclipped{};
        RECT Source{};
        RECT Visible{};
        TQVString StateSuffix;
        // Where the text overlay wrote its corner texts, for the letters
        // that must stay clear of them.
        std::vector<QRect> OverlayTextBoxes;
        // Where the ruler stands, which the legend keeps clear of.
        RulerPlace Ruler;
    };

    // The paint itself; ShowLeadREP runs it inside the error handlers.
    void PaintTile(HDC dc, int32_t image, int32_t mode, const DraggedWindow* dragged);
    // Steps of the paint (TFORM_MAIN_PaintGeometry.cpp,
    // TFORM_MAIN_PaintBitmap.cpp).
    // Resampled copy of the frame bitmap for pixels that are not square.
    void CorrectNonSquarePixels(TilePaint& paint);
    // Fit percentage, pan clamp, pan, zoom, snap and clip of PaintRect; the
    // tile background.
    void PlaceImageInTile(TilePaint& paint);
    // The cache test after the background: copies the cached picture and
    // answers true on a hit; empties the cache on a miss.
    bool UsePaintCache(TilePaint& paint);
    // The snapshot of the finished tile into the cache.
    void FillPaintCache(TilePaint& paint);
    // The plain or sub-pixel paint of the visible part of the frame bitmap,
    // then the red frame of a clamped image. False when the paint must end
    // (a bitmap of width 0 on the sub-pixel path).
    bool PaintFrameBitmap(TilePaint& paint);
    // Whether a mouse tool is dragging (the cache is then left alone).
    bool AnyToolRunning() const;
    // The three state screens (gradient, centred texts, tile border).
    void PaintNoObjectScreen(TilePaint& paint);
    // Returns true when the paint must end right after it (no dataset).
    bool PaintInvalidFileScreen(TilePaint& paint);
    // The screen of a frame whose display bitmap could not be built.
    void PaintFailedFrameScreen(TilePaint& paint);
    void PaintStateScreenBorder(TilePaint& paint);

    // The steps of the paint after the bitmap (TFORM_MAIN_AnnotationPass.cpp,
    // TFORM_MAIN_Thumbnails.cpp for the magnifier view, the mammography
    // overview and the scout thumbnail, TFORM_MAIN_TileWarnings.cpp for the
    // warnings and letters, TFORM_MAIN_Histogram.cpp for the histogram):
    // active image and ruler, annotation
    // pass, magnifier view, mammography overview, scout thumbnail (true:
    // the thumbnail repainted the window and this paint ends), scout label, text
    // overlay, tile border, frame counter, warnings and orientation letters,
    // histogram, and the overlays after the paint-cache snapshot.
    void PaintRulerAndActiveImage(TilePaint& paint);
    void PaintAnnotationPass(TilePaint& paint);
    void PaintMagnifierView(TilePaint& paint);
    void PaintMammographyOverview(TilePaint& paint);
    bool PaintScoutThumbnail(TilePaint& paint);
    void PaintScoutLabel(TilePaint& paint);
    void PaintTextOverlay(TilePaint& paint);
    void PaintTileBorder(TilePaint& paint);
    void PaintFrameCounter(TilePaint& paint);
    void PaintWarningsAndLetters(TilePaint& paint);
    void PaintHistogram(TilePaint& paint);
    // The overlays drawn on every paint, after the cache snapshot: corner
    // icons, scout lines on the tile, the marks (cursor mark, frame-of-
    // reference warning, loading pie, colour bar, window start mark) and the
    // refresh of the other viewports' scout lines.
    void PaintLateOverlays(TilePaint& paint);
    // The corner icons the window's switches and the image's state ask for
    // (TFORM_MAIN_CornerIcons.cpp).
    void PaintCornerIcons(TilePaint& paint);
    // The groups of corner icons a tile shows: the letter badges, the
    // lossy badge, the switches and the "markiert" badge.
    struct CornerIconGroups {
        bool Badges = false;
        bool Lossy = false;
        bool Switches = false;
        bool Marked = false;
    };
    CornerIconGroups CornerIconGroupsOf(const TilePaint& paint, const struct DataChange& change);
    // The cells the icons of the groups shown take on the tile, each icon's
    // cell whether or not its state draws it now (the letters painted
    // before the icons keep clear of them).
    std::vector<QRect> CornerIconBoxes(const TilePaint& paint);
    // The scout lines of the source image (the last active one) on the tile,
    // or on a print viewport those of the other print pages' viewports; then
    // the other windows' refresh when this window's active image changed
    // (TFORM_MAIN_ScoutLines.cpp).
    void PaintTileScoutLines(TilePaint& paint);
    void PaintScoutLineRefresh(TilePaint& paint);
    // The refresh of the other windows the paint asks for; empty member:
    // TNEWDATAFORM::RefreshScoutLines.
    std::function<void(int32_t exceptSeries, std::vector<TFORM_MAIN*>* repainted)> RefreshScoutLinesCall;
    // The cursor mark, the frame-of-reference warning, the loading pie, the
    // colour bar and the window start mark (TFORM_MAIN_TileWarnings.cpp).
    void PaintTileMarks(TilePaint& paint);
    // Draws the cursor mark at a tile point; empty member: Draw3DCursor.
    std::function<void(HDC dc, int32_t x, int32_t y)> Draw3DCursorCall;
    // How much of the series is loaded, in percent from 0 to 100: the images
    // in memory of the expected count when every record is there, else the
    // records of it.
    float LoadingPieShare(int32_t series, const struct SerieBilder& record);
    void PaintLoadingPie(HDC dc, int32_t series, const struct SerieBilder& record);
    // The colour bar's top row, its length in pixels and the palette entries
    // per pixel for a tile height (TFORM_MAIN_Histogram.cpp).
    struct ColourBarGeometry {
        int32_t Y0 = 0;
        int32_t Length = 1;
        float Step = 1.0f;
    };
    static ColourBarGeometry ColourBarGeometryFor(int32_t tileHeight);
    void PaintColourBar(TilePaint& paint);
    // Fills the temporary bitmap of an MPR slab series (variant 1 to 4).
    void PaintSlabProjection(TilePaint& paint, int32_t variant, BITMAPHANDLE& target);

    // Process-wide drawing state that every paint sets for the drawing
    // routines: the active annotation pen width, the active text background
    // mode and the height of the scan-line labels.
    static inline int32_t& ActivePenWidth = ::ActivePenWidth;
    static inline int32_t& ActiveTextBackMode = ::ActiveTextBackMode;
    static inline int32_t ScanLineFontHeight = 16;

    // ---- text overlay, measurement legend and layer names -------------------
    // (TFORM_MAIN_TextOverlay.cpp, TFORM_MAIN_Legend.cpp)

    // The paint draws the annotations of the tile (the annotation pass).
    bool ShowAnnotations = true;
    // Set while the paint makes the window's background picture: the text
    // overlay is left out.
    bool BackgroundCopy = false;

    // Draws the overlay of one tile: the header texts of the image's layout
    // copy (print copy on paper and on print pages) at the corners of the
    // layout's grid, then the measurement legend and the presentation-state
    // layer names at the right edge; legendOnly leaves the header texts out.
    // A tile under 250 x 300 in a grid of several tiles gets nothing, unless
    // it is 216 x 216 or the window prints or shows a print page. Every text
    // gets its black shadow copies first. The surface is left with the last
    // text colour, a transparent background and left/top alignment.
    // `textBoxes`, when given, gets the boxes of the corner texts written.
    // The legend is written clear of those texts and of `surroundings`,
    // what else the tile shows (the ruler, the icons, the corner texts of a
    // cached picture).
    void DrawTextOverlay(HDC dc, int32_t series, bool legendOnly, int32_t tileHeight, int32_t tileWidth,
                         int32_t image, std::vector<QRect>* textBoxes = nullptr,
                         const LegendSurroundings* surroundings = nullptr);
    // The text an entry of a layout copy draws: its own; on a line whose
    // entries lie within six columns of their edge, the whole line (left
    // half: the entry nearest the edge, then the others from the edge
    // inwards; right half: from the inside towards the edge), drawn by the
    // entry nearest the edge while the others draw nothing.
    TQVString ComposeOverlayEntryText(const OverlayLayout& layout, int32_t entry, int32_t tileHeight,
                                      int32_t tileWidth, int32_t image, int32_t series);
    // The text of one entry by itself: the composed text, except for the
    // window centre and width entries, which show the current window (the
    // brightness and contrast of colour images and of lookup-table windows).
    // The tile size does not change it.
    TQVString WindowInfoText(const OverlayLayout& layout, int32_t entry, int32_t tileHeight, int32_t tileWidth,
                             int32_t image, int32_t series);
    // Whether the layer of that name is shown on the current frame.
    bool IsAnnotationNameSelected(const TQVString& name);
    // The legend's steps of DrawTextOverlay: gathered once per call, then
    // the black copies at every shadow offset, and the lines in colour; the
    // layer names get one pass per shadow offset and one in colour.
    OverlayLegend GatherOverlayLegend(HDC dc, int32_t series, int32_t image);
    // What the legend writes for a measurement of the image, its lines
    // joined by commas and without its number; "" for other annotations.
    TQVString MeasurementReading(const BQVAnnotation* annotation, int32_t series, int32_t image);
    // The part of the tile showing the image that the navigation window
    // covers on the screen, in the tile's pixels; empty when it covers none
    // or the paint is not the screen's.
    QRect TileCoveredByToolWindow(int32_t image);
    // A legend placed beside the navigation window goes back to its place
    // once the window closes: the viewer watches the window for its hide
    // meanwhile and then paints its tiles again.
    bool eventFilter(QObject* watched, QEvent* event) override;
    bool LegendBesideToolWindow = false;
    void DrawLegendPass(HDC dc, OverlayLegend& legend, bool colourPass);
    void DrawLayerNamePass(HDC dc, const OverlayLegend& legend, int32_t tileWidth, int32_t dx, int32_t dy,
                           bool colourPass);
    // Removes the texts that repeat across the viewports of a print page
    // (the print window's, unless it uses a template).
    void RemoveRepeatedOverlayTexts(OverlayLayout& layout);
    // Seams (empty: the real routines): the text-box renderer that writes
    // the layer names, the selection of a layer name, and the removal of the
    // repeated texts of a print page.
    std::function<void(BQVAnnotation* annotation, QObject* viewer, HDC dc, int32_t x, int32_t y, int32_t x2,
                       int32_t y2, COLORREF textColour, COLORREF fillColour, const TQVString& text, bool drawBox,
                       bool suppressShadow)>
        AnnotationTextBoxCall;
    std::function<bool(const TQVString& name)> AnnotationNameSelectedCall;
    std::function<void(TFORM_MAIN& viewport, OverlayLayout& layout)> RemoveRepeatedOverlayTextsCall;
    // The overlay's texts as earlier paints shaped them.
    std::shared_ptr<OverlayTextShapes> OverlayShapes;
    // The text overlay, orientation letters, corner icons and scout lines as
    // pictures kept between paints (OverlayLayers.h); off, every paint draws
    // them anew (the tests compare the two).
    std::shared_ptr<OverlayLayers> KeptOverlays;
    bool KeepOverlayPictures = true;

    // ---- repaint driver, scroll bar, empty viewport, viewport services -----
    // (TFORM_MAIN_Repaint.cpp; the process-wide scroll state is in
    // TFORM_MAIN_Repaint.h)

    // Paints one tile (1-based) with an image, without fitting it; nothing
    // for an image past the series end or a tile that does not exist.
    void RepaintTile(int32_t tile, int32_t image);
    // The scroll bar for c columns, r rows and n images (0 counts as 1): one
    // screen or one image gives position 0, maximum 0 and a black thumb;
    // otherwise maximum ceil((n - c r) / c) and the thumb colour.
    void SetScrollRange(int32_t columns, int32_t rows, int32_t imageCount);
    // Moves the active mark of the series onto the visible rows.
    void KeepActiveImageVisible();
    void MoveActiveImageIntoView(int32_t columns, int32_t rows, int32_t image);
    // Every tile in the background colour, the tile frames and an empty
    // scroll range (a viewport without a series).
    void DrawEmptyViewport();
    // A visible tile's whole picture in the viewport background colour.
    void ClearTile(TImage* tile);
    // The colour the scroll bar's thumb was given last (black: nothing to
    // scroll).
    COLORREF ScrollThumbColour = 0;
    // The millisecond tick count the scroll timers compare (empty: the
    // system's; tests set a fake clock).
    std::function<uint32_t()> TickCount;

    // ---- mouse tools (TFORM_MAIN_MouseTools.cpp, TFORM_MAIN_MousePress.cpp;
    //      the process-wide state is in MouseToolState.h) -----------------

    // Makes a tool current for every viewer window and shows its cursor on
    // this window's tiles and on the control (a control that gets it too, or
    // null); HiddenCursor hides the pointer and keeps the tool. True when
    // the tool number changed.
    bool SetMouseStatus(MouseTool tool, QWidget* control);
    // The screen cursor number of a tool's tile cursor; false for a tool
    // without one (DefaultCursor, MarkImage, MarkRange and numbers without a
    // row).
    static bool ToolCursorNumber(MouseTool tool, int32_t& cursorNumber);
    // Installs the tool cursors 20 to 39 from the program's pictures (once).
    static void RegisterToolCursors();
    // The temporary tool: the first save of a gesture wins; the restore
    // hands the saved tool to every viewer and ends the hold phase.
    void SaveCurrentTool();
    void RestoreSavedTool();
    void ClearRightPressPoint();
    // Removes every 3D navigation mark and repaints the visible viewers
    // showing a series that had one.
    void ClearImageMarks();
    // Width (axis "x") or height (any other axis) of the scout inset for a
    // tile extent; 0 when it cannot be computed.
    int32_t GetScoutInsetSize(const TQVString& axis, int32_t tileExtent, bool printFlag, int32_t scoutImage,
                              int32_t scoutSeries, int32_t bitmapHeight, int32_t bitmapWidth,
                              int32_t secondTileExtent);
    // -- orientation letters and rotation state (OrientationLetters.cpp)
    // Moves the four 8-byte labels (top, bottom, left, right at bytes 0, 8,
    // 16, 24) to the edges where the change record's active slot shows them.
    static void SwapOrientationLetters(const struct DataChange& change, char (&labels)[64]);
    // How the image is shown, for the scan-line library: all 0 for an image
    // that is not loaded.
    void GetRotationState(::RotationState& state, int32_t series, int32_t image);
    // -- scout lines (ScoutLineGeometry.h). The target's study and frame
    //    of reference fall back to its series' image 1 (and image 2) when
    //    its own are empty.
    bool IsSameStudy(int32_t sourceSeries, int32_t sourceImage, int32_t targetImage, int32_t targetSeries);
    bool SharesFrameOfReference(int32_t sourceSeries, int32_t sourceImage, int32_t targetImage,
                                int32_t targetSeries);
    // Study and frame of reference both agree.
    bool IsSameFrameOfReference(int32_t sourceSeries, int32_t sourceImage, int32_t targetImage,
                                int32_t targetSeries);
    // Whether the source image's plane gives a line on the target image.
    bool IsScoutCandidate(int32_t sourceSeries, int32_t sourceImage, int32_t targetImage, int32_t targetSeries);
    // The candidate of the source series with the lowest (highest) instance
    // number, the lower index on equal numbers; -1 when none.
    int32_t FindFirstCrossingImage(int32_t sourceSeries, int32_t targetSeries, int32_t targetImage);
    int32_t FindLastCrossingImage(int32_t sourceSeries, int32_t targetSeries, int32_t targetImage);
    // Fills both blocks of the record for one pair; nothing when either image
    // is not loaded. withBitmapSize enters the target's frame-0 bitmap size.
    void FillScanlineParams(::ScanlineParams& params, bool withBitmapSize, const TQVString& unused,
                            int32_t sourceImage, int32_t sourceSeries, int32_t targetImage, int32_t targetSeries);
    // Draws one scout line and, with `label`, its label (the source image's
    // number) at the first end point; nothing for four zeros or a point.
    // Highlighted lines take the active scan-line colour and pen.
    void DrawScanLine(HDC dc, int32_t x1, int32_t y1, int32_t x2, int32_t y2, bool thumbnailFonts,
                      bool printViewport, bool label, bool highlight, const TQVString& text);
    // One DrawScanLine call of a tile's paint, kept so that the tile's scout
    // lines are drawn through a kept picture (TFORM_MAIN_ScoutLines.cpp).
    struct ScanLineStroke {
        int32_t X1 = 0;
        int32_t Y1 = 0;
        int32_t X2 = 0;
        int32_t Y2 = 0;
        bool ThumbnailFonts = false;
        bool PrintViewport = false;
        bool Label = false;
        bool Highlight = false;
        TQVString Text;
        // Where the label is written when it had to move along its line,
        // clear of the corner texts; unset: at the line's start.
        std::optional<QPoint> LabelAt;
    };
    // Set while a paint gathers its scout lines: DrawScanLine records each
    // line there instead of drawing it.
    std::vector<ScanLineStroke>* RecordedScanLines = nullptr;
    // The recorded lines drawn as DrawScanLine draws them.
    void DrawScanLines(HDC dc, const std::vector<ScanLineStroke>& strokes);
    // Removes the number from the series' scout candidates (image 1's list)
    // and selects the candidate now at its place, or the one before when it
    // was the last; an emptied list ends the scout inset. The window is
    // repainted by a posted message (TFORM_MAIN_TileFrames.cpp).
    void DropScoutCandidate(int32_t series, int32_t number);
    // Every how many images of a source series of `imageCount` images the
    // all-lines mode draws one (ReduceVisibleScanlines).
    static int32_t ScoutLineStep(int32_t imageCount);
    // The image's window entry "Manuell" (kind 0), or null; with `create` a
    // missing one is made and appended.
    struct VoiLutParam* GetManualWindowEntry(int32_t series, int32_t image, bool create);
    // Annotation gestures of the press and the release: each answers whether
    // it handled the event, so that the press chain goes on when it did not.
    bool PressLayerList(TImage* tile, TShiftState shift, int32_t x, int32_t y);
    bool PressCornerIcons(TImage* tile, int32_t x, int32_t y);
    bool PressAnnotationTool(TImage* tile, TShiftState shift, int32_t x, int32_t y);
    bool ReleaseDragImage();
    bool ReleaseAsSecondClick(TImage* tile, TShiftState shift, int32_t x, int32_t y);
    // The release of the angle's second leg: a leg that was only clicked
    // runs from the vertex to the click.
    void ReleaseAngleLeg(TImage* tile);
    // Closes the annotation being drawn: the drawing state emptied, the tiles
    // repainted, the tool from before the gesture back, the drag image freed;
    // a closed export rectangle is exported.
    void storeAndCloseAnnotation();

    // ---- annotation gestures (TFORM_MAIN_AnnotationGestures.cpp) ------------

    // The annotation under (x, y) of the tile, tested by drawing into a black
    // scratch bitmap: the frame's user annotations first, then its
    // presentation-state texts, then (with the MPR control on) the series'
    // cut lines; the first hit wins. grabHandle: the point grabbed, -1 for
    // the body. None while an annotation is open or off the bitmap.
    BQVAnnotation* FindAnnotationAt(int32_t series, int32_t image, int32_t& grabHandle, int32_t x, int32_t y);
    // The moves of an open annotation (true: the move is consumed): the
    // moving point of a new one, the annotation the select tool grabbed, and
    // the angle's step to its second leg on a move without a button.
    bool DragNewAnnotationPoint(TImage* tile, TShiftState shift, int32_t x, int32_t y);
    bool DragSelectedAnnotation(TImage* tile, TShiftState shift, int32_t x, int32_t y);
    bool AdvanceAnnotationDrawing(TImage* tile, TShiftState shift, int32_t x, int32_t y);
    // The user annotation list of the image's current frame, or null.
    std::vector<std::unique_ptr<BQVAnnotation>>* FrameAnnotationList(int32_t series, int32_t image);
    // The presentation-state layer name drawn at (x, y) of the tile, empty
    // when none; whether a layer is shown, and showing or hiding it (with
    // exclusive every other layer hidden), on the current frame of the
    // window's current image.
    TQVString LayerNameAt(int32_t series, int32_t image, int32_t x, int32_t y);
    void SetLayerVisible(const TQVString& name, bool visible, bool exclusive);
    // Cuts the closed export rectangle out of its tile and writes it to the
    // export folder (BMP or JPEG by the export settings).
    void ExportRegion(BQVAnnotation* rectangle);
    // The parts of the export: the file name stem of a patient's name, and
    // the JPEG quality of a quality index.
    TQVString ExportNameStem(const TQVString& patientName);
    static int32_t ExportJpegQuality(int32_t index);
    // The export's message window: ShowServerMessage on the monitor under
    // the pointer (a seam for the tests).
    std::function<void(int32_t kind, const TQVString& text, const TQVString& detail)> ExportMessageCall;
    // The reconstruction views follow a cut line: SyncToMprPoint with this
    // window and the tile (a seam for the tests).
    std::function<void(TImage* tile)> SyncToMprPointCall;

private:
    void StartNewAnnotation(TImage* tile, int32_t image, int32_t x, int32_t y);
    void ContinueAnnotation(TImage* tile, TShiftState shift, int32_t image, int32_t x, int32_t y);
    // One press or release on an open area; true when it closes.
    bool ContinueArea(class QVAnnotationFloat& area, TImage* tile, int32_t image, int32_t x, int32_t y);
    void MakeDrawingBackground(TImage* tile, int32_t image);
    // Removes the annotation being edited from the image's current frame,
    // repaints the image and empties the drawing state.
    void RemoveEditedAnnotation(int32_t image);
    std::unique_ptr<TImage> MakeScratchBitmap();
    void SyncReconstructionTo(TImage* tile);
    // Whether the annotation being edited was grabbed by the select tool
    // and moved since, so its close is logged as what it was.
    enum class AnnotationGrab { None, Held, Moved };
    AnnotationGrab m_annotationGrab = AnnotationGrab::None;

public:

    // Zoom while held (tools 1 and 2): the first pass runs at the press,
    // further passes on ZoomRepeatTimer (every ZoomRepeatMilliseconds) while
    // the button is down; the release or a lost grab ends it.
    static constexpr int ZoomRepeatMilliseconds = 100;
    QTimer* ZoomRepeatTimer = nullptr;
    void ZoomRepeatTimerTimer();
    bool ZoomWhileHeldRunning() const { return m_zoomHeld.Running; }
    // One zoom pass; false when the pressed image is no longer loaded.
    bool ZoomHeldPass();
    // Ends the zoom: the flag cleared and the full-quality repaint.
    void EndZoomWhileHeld();
    // The navigation window a right click opens; empty: NavigationForm.
    std::function<QWidget*()> NavigationWindowCall;

    // ---- the drag engine (TFORM_MAIN_MouseMove.cpp) -------------------------

    // The move handler's parts: the gesture end (a move no drag tool owns),
    // the drag threshold and the start of a drag (false: the move ends).
    void EndDragGesture(TImage* tile);
    bool PastDragThreshold(bool started, int32_t x, int32_t y) const;
    // Whether the pointer has left the last press's place by the drag
    // threshold, moves not yet handled included.
    bool PointerLeftPress() const;
    bool StartDrag(TImage* tile, MouseTool tool, QWidget* control);
    // Whether the image has a DICOM object for the window, magnifier and
    // viewport drags; an object the memory extension moved out counts and is
    // brought back first (a WARN naming the file, once, when that fails).
    bool DragObjectInMemory(int32_t series, int32_t image);
    // Annotation moves of an open annotation or a drawing tool; true when
    // the move was consumed (TFORM_MAIN_AnnotationGestures.cpp).
    bool MoveAnnotationGesture(TImage* tile, TShiftState shift, int32_t x, int32_t y);
    // The hover rule of a pointer without buttons at a point: over an
    // annotation the select tool stands in for the current one, elsewhere
    // the saved tool comes back.
    void HoverSelectTool(TImage* tile, bool control, int32_t x, int32_t y);
    // The annotation of the tile's image at a tile point, or null.
    BQVAnnotation* AnnotationUnderPointer(TImage* tile, int32_t x, int32_t y);
    // The 3D cursor, the magnifier opening and the viewport drag picture
    // (built with the floating windows and the synchronised scrolling).
    void MoveCursor3D(TImage* tile, int32_t x, int32_t y);
    void MoveMagnifierOpen(TImage* tile, int32_t x, int32_t y);
    void MoveViewportDragOpen(TImage* tile, int32_t x, int32_t y);
    // One move of the pan (3), zoom (12) and scroll (23) drags.
    void MovePanDrag(TImage* tile, int32_t x, int32_t y);
    void MoveZoomDrag(TImage* tile, int32_t x, int32_t y);
    void MoveScrollDrag(TImage* tile, int32_t x, int32_t y);
    // One move of the edge enhancement drag (14): the strength follows the
    // vertical distance.
    void MoveEdgeDrag(TImage* tile, int32_t x, int32_t y);
    // Gives the images a zoom or pan drag reaches their new values and
    // repaints them fast.
    void PropagateZoomPan(TImage* tile, int32_t image, bool zoom, int32_t zoomOffset, int32_t panX, int32_t panY);
    // The density probe: the tile point's pixel (-1 outside the image) and
    // the truncated mean modality value of the 2 x 2 block there; false when
    // nothing could be measured.
    bool ReadDensityAt(TImage* tile, int32_t x, int32_t y, int32_t& density, int32_t& bitmapX, int32_t& bitmapY);
    // Writes the probe into the point density window while it is shown and
    // the pointer moved since the last readout.
    void UpdateDensityReadout(TImage* tile, int32_t x, int32_t y);
    // The release of a density press that was not dragged: the region it
    // opened (a few pixels, no measurement) is dropped unmade, and the point
    // density window shows the density at the point instead. False when the
    // annotation being drawn is no such region.
    bool ReleaseDensityClick(TImage* tile, int32_t x, int32_t y);
    int32_t LastDensityX = -1;
    int32_t LastDensityY = -1;
    // One move of the window drag (tool 24).
    void MoveWindowDrag(TImage* tile, int32_t x, int32_t y);
    // One axis of a window drag, the action chosen for the direction by the
    // settings (CWMoveRight ...), applied to the window being dragged.
    enum class DragDirection { Right, Left, Down, Up };
    void ApplyWindowDragStep(DragDirection direction, int32_t amount, DraggedWindow& window);
    // Writes the window into the images it reaches and repaints their viewers,
    // handing the window to their paint.
    void ApplyWindowToViewports(const DraggedWindow& window, bool onInset);
    // Writes centre and width into one image ("Manuell" unless a lookup-table
    // entry is current) and marks every frame for a rebuild.
    void WriteWindowToImage(int32_t series, int32_t image, double width, double centre);

    // ---- monitor layouts and the selected viewport --------------------------
    // The controller form lays the windows out (MonitorLayouts*.cpp) and the
    // viewer windows together move the selection (ViewerGridSelection.cpp);
    // they use the bounds, the Selected and ScoutRedrawFlag fields, the tile
    // layout and the scroll bar above and need no members of their own.

    // ---- display bitmaps and window values ----------------------------------

    // Whether the image's window is rendered into its bitmap (true) or set as
    // the bitmap's two paint adjustments (false: colour images, and lookup-
    // table windows once they have been rendered). TFORM_MAIN_WindowValues.cpp.
    bool UseBitmapWindow(int32_t series, int32_t image);
    // Re-renders the image's current frame for its window (or sets the paint
    // adjustments), then burns in overlays, inverts and turns a re-rendered
    // bitmap as its first build did. A window drag's repaint hands its window
    // over: the window record, and "Manuell" when in use, take it first.
    void ApplyWindowToImage(int32_t series, int32_t image, const DraggedWindow* dragged = nullptr);

    // ---- the window as the annotations see it ---------------------------------
    // (TFORM_MAIN_AnnotationViewer.cpp)
    QObject* AnnotationViewerObject() override;
    TDataMan* AnnotationStore() const override { return Store(); }
    bool AnnotationViewerShown() const override;
    int32_t AnnotatedSeries() const override;
    int32_t AnnotatedImage() const override;
    TImage* FirstAnnotatedTile() const override;
    int32_t FirstTileImage() override;
    TImage* AnnotationBackground() const override;
    bool DrawsForPrinter() const override;
    bool TextOverlayShown() const override;
    void TextOverlayFont(HDC dc, int32_t series, int32_t image, TQVString& face, int32_t& height) override;
    int32_t AnnotationTextWidth(const TQVString& text, HFONT font) override;
    int32_t AnnotationTextHeight(const TQVString& text, HFONT font) override;
    int32_t AnnotationFontLineHeight(const TQVString& text) override;
    TileTurnSlots AnnotatedTurnSlots(int32_t series, int32_t image) override;
    void RedrawTextOverlay(HDC dc, int32_t series, int32_t tileHeight, int32_t tileWidth,
                           int32_t image) override;
    bool MeasureRegionDensity(int32_t series, int32_t image, int32_t frame, DensityRequest& request) override;
    void RepaintAnnotatedTiles() override;
};

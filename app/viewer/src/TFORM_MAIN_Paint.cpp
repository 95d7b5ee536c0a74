// The tile painter: one call paints one image of the window's series with
// everything drawn over it onto a surface (a tile, a printer page, a picture).
// The geometry and the bitmap paint are in TFORM_MAIN_PaintGeometry.cpp and
// TFORM_MAIN_PaintBitmap.cpp; the overlays after the bitmap are steps of
// their own.

#include "TFORM_MAIN.h"

#include "ControllerGlobals.h"
#include "FrameEdgeEnhancement.h"
#include "ImageStoreState.h"
#include "MagnifierState.h"
#include "OutputDebugString.h"
#include "PendingPainter.h"
#include "ProgramClock.h"
#include "QVException.h"
#include "QVLog.h"
#include "SettingsGlobals.h"
#include "TDataMan.h"
#include "TFORM_MAIN_Repaint.h"
#include "ViewerControllerCalls.h"
#include "ViewerStoreAccess.h"
#include "ViewerWindowGrid.h"
#include "WindowValues.h"

#include <algorithm>
#include <atomic>
#include <exception>
#include <optional>
#include <string>

namespace {

// The state screens' gradient: this colour at the top and bottom edge, black
// in the middle.
constexpr COLORREF StateGradientColour = 0x352E18;
constexpr COLORREF StateGradientMiddle = 0;
// The drag picture of a series.
constexpr int32_t DragPictureSize = 216;

constexpr const char* CannotShowText = "Das Bild kann nicht angezeigt werden";
// Below it when the archive did not deliver the file, naming the file when
// the image has one.
TQVString archiveUnansweredText(std::string_view path)
{
    const size_t slash = path.find_last_of("/\\");
    const std::string_view name = slash == std::string_view::npos ? path : path.substr(slash + 1);
    if (name.empty())
        return "Das PACS hat die Datei nicht geliefert";
    return "Das PACS hat die Datei " + std::string(name) + " nicht geliefert";
}

template <class Step>
void runGuarded(const char* operation, Step&& step)
{
    try {
        step();
    } catch (const QVException& e) {
        QV_LOG(QV_LOG_ERROR, operation << " qv exception: " << e.what());
    } catch (const std::exception& e) {
        QV_LOG(QV_LOG_ERROR, operation << " bo exception: " << e.what());
    } catch (...) {
        QV_LOG(QV_LOG_ERROR, operation << " unknown exception");
    }
}

void debugText(const std::string& text)
{
    OutputDebugStringA(text.c_str());
}

// How long the program took to show a study: logged for the first frame of a
// loaded series any tile paints, once in the process. Counted from the call
// that asked for it when one did (the program waited for that call), else
// from the program's start.
void noteFirstStudyImagePainted()
{
    static std::atomic<bool> logged{false};
    if (logged.exchange(true))
        return;
    if (const std::optional<int64_t> sinceCall = MillisecondsSinceStudyCall())
        QV_LOG(QV_LOG_INFO, "First study image painted " << *sinceCall << " ms after the call");
    else
        QV_LOG(QV_LOG_INFO, "First study image painted " << MillisecondsSinceProgramStart() << " ms after start");
}

// The pieces of a multi-line state text, up to the first empty one.
std::vector<TQVString> statePieces(const TQVString& text)
{
    std::vector<TQVString> pieces;
    size_t start = 0;
    while (start <= text.size()) {
        const size_t end = text.find('\n', start);
        const TQVString piece = text.substr(start, end == TQVString::npos ? TQVString::npos : end - start);
        if (piece.empty())
            break;
        pieces.push_back(piece);
        if (end == TQVString::npos)
            break;
        start = end + 1;
    }
    return pieces;
}

} // namespace

TQVString TFORM_MAIN::PaintCacheKeyFor(int32_t series, int32_t image, int32_t frame)
{
    return std::to_string(series) + "_" + std::to_string(image) + "_" + std::to_string(frame);
}

bool TFORM_MAIN::AnyToolRunning() const
{
    return ZoomDrag || MagnifierDrag || PanDrag || WindowDrag || ViewportDrag || Cursor3DDrag || EdgeDrag ||
           ScrollDrag;
}

// ---- state screens -------------------------------------------------------------

void TFORM_MAIN::PaintStateScreenBorder(TilePaint& paint)
{
    const DataChange* change = Store()->HasDataChange(paint.Series, paint.Image);
    const bool highlighted = (change != nullptr && change->ActiveImage) || Selected;
    DrawFrameSegments(paint.Dc, 1, 0, highlighted ? 3 : 0, paint.H - 2, paint.W - 2, 1);
    DrawFrameSegments(paint.Dc, 0, 0, -1, paint.H, paint.W, 0);
}

namespace {

void drawStateTexts(TFORM_MAIN& window, HDC dc, int32_t w, int32_t h, const DataChange& change)
{
    const int32_t base = h * 10 / 13 + 50;
    window.DrawCentredMessage(dc, w, change.StateText, base);
    const std::vector<TQVString> pieces = statePieces(change.StateTextMore);
    for (size_t i = 0; i < pieces.size(); ++i)
        window.DrawCentredMessage(dc, w, pieces[i], base + (static_cast<int32_t>(i) + 2) * 50);
}

} // namespace

void TFORM_MAIN::PaintNoObjectScreen(TilePaint& paint)
{
    DrawMirroredGradient(paint.Dc, RECT{0, 0, paint.W, paint.H}, StateGradientColour, StateGradientMiddle);
    const DataChange* change = Store()->HasDataChange(paint.Series, paint.Image);
    if (change != nullptr && !change->StateText.empty())
        drawStateTexts(*this, paint.Dc, paint.W, paint.H, *change);
    else
        DrawCentredMessage(paint.Dc, paint.W, CannotShowText, paint.H);
    LastActiveSeries = -1;
    LastActiveImage = -1;
    paint.RefreshScoutLines = true;
    if (ShowIODStatus)
        DrawLoadingDots(paint.Dc);
    PaintStateScreenBorder(paint);
}

bool TFORM_MAIN::PaintInvalidFileScreen(TilePaint& paint)
{
    DrawMirroredGradient(paint.Dc, RECT{0, 0, paint.W, paint.H}, StateGradientColour, StateGradientMiddle);
    DrawCentredMessage(paint.Dc, paint.W, CannotShowText, paint.H * 10 / 13);
    LastActiveSeries = -1;
    LastActiveImage = -1;
    paint.RefreshScoutLines = true;
    if (ShowIODStatus)
        DrawLoadingDots(paint.Dc);
    PaintStateScreenBorder(paint);

    const DataChange* change = Store()->HasDataChange(paint.Series, paint.Image);
    if (change == nullptr || change->ServerDataset == nullptr)
        return true;

    int32_t status = 0;
    TQVString disc;
    runGuarded("ShowLeadREP", [&] {
        if (const std::unique_ptr<IQVDataElement> element =
                change->ServerDataset->getElement(QVTagAddress(0x9913, 0x1072, 0)))
            status = element->getSint32();
        if (const std::unique_ptr<IQVDataElement> element =
                change->ServerDataset->getElement(QVTagAddress(0x9913, 0x1071, 0)))
            disc = element->getString();
    });
    debugText(std::to_string(status));
    debugText(disc);
    if (status == 200 && !disc.empty() && disc != "0")
        paint.StateSuffix = " (DISC_" + disc + ")";

    if (change->Offline)
        DrawCentredMessage(paint.Dc, paint.W, "Daten sind Offline" + paint.StateSuffix, paint.H * 10 / 13 + 50);
    else if (change->ArchiveUnanswered)
        DrawCentredMessage(paint.Dc, paint.W, archiveUnansweredText(Store()->GetDATA(paint.Series, paint.Image)->Name()),
                           paint.H * 10 / 13 + 50);
    else if (!change->StateText.empty())
        drawStateTexts(*this, paint.Dc, paint.W, paint.H, *change);
    return false;
}

void TFORM_MAIN::PaintFailedFrameScreen(TilePaint& paint)
{
    DrawMirroredGradient(paint.Dc, RECT{0, 0, paint.W, paint.H}, StateGradientColour, StateGradientMiddle);
    DrawCentredMessage(paint.Dc, paint.W, CannotShowText, paint.H * 10 / 13);
    paint.RefreshScoutLines = true;
    PaintStateScreenBorder(paint);
}

// ---- the paint ----------------------------------------------------------------------

void TFORM_MAIN::ShowLeadREP(HDC dc, int32_t image, int32_t mode, int32_t, const DraggedWindow* dragged)
{
    LastPaintOutcome = PaintOutcome::Nothing;
    // Nothing of a failed step reaches the caller; whatever the paint selected
    // into the surface is given back by its guards on the way out.
    runGuarded("ShowLeadREP", [&] { PaintTile(dc, image, mode, dragged); });
}

void TFORM_MAIN::PaintLateOverlays(TilePaint& paint)
{
    PaintCornerIcons(paint);
    PaintTileScoutLines(paint);
    PaintTileMarks(paint);
    PaintScoutLineRefresh(paint);
}

void TFORM_MAIN::PaintTile(HDC dc, int32_t image, int32_t mode, const DraggedWindow* dragged)
{
    // 1. Start.
    if (dc == nullptr || !dc->IsValid() || Store() == nullptr || Context.Scratch == nullptr ||
        Context.Imaging == nullptr)
        return;
    CurrentImage = image;
    if (PrintViewport)
        Smooth = true;

    // 2. Colour set and pen width.
    ActiveColorSet = (PrintViewport || PrintPageLayout) ? PrintColorSet : ScreenColorSet;
    ActiveTextBackMode = (PrintViewport || PrintPageLayout) ? TextBackModePrint : TextBackMode;
    if (PrintViewport)
        ActivePenWidth = AnnoPenSizePrint;
    else if (PrintPageLayout || mode == -2)
        ActivePenWidth = 1;
    else
        ActivePenWidth = AnnoPenSizeScreen;

    // 3. Context defaults.
    TilePaint paint;
    paint.Dc = dc;
    paint.Series = SeriesSlot;
    paint.Image = image;
    paint.Mode = mode;
    paint.Dragged = dragged != nullptr && dragged->Targets(paint.Series, image) ? dragged : nullptr;
    paint.SubPixel = SubPixelGlaettung && !PrintViewport;

    // 4.
    if (!ImageInStore(Store(), paint.Series, image))
        return;
    DataChange* change = Store()->GetDataChange(paint.Series, image);
    SerieBilder* record = Store()->GetSerieBilder(paint.Series);
    if (change == nullptr || record == nullptr)
        return;
    paint.ScoutImage = record->ScoutImage;

    // 5.
    paint.Frame = change->CurrentFrame.load();
    if (paint.Frame < 0 || paint.Frame >= std::max(change->FrameCount, 1))
        paint.Frame = 0;
    if (change->DoseReport && record->ScoutLinesAlways)
        change->DoseReport = false;

    // 6. Load on demand.
    if (Store()->PeekHDO(paint.Series, image) == nullptr) {
        if (image == 1) {
            debugText("ShowLeadREP without hDO on first position");
            QV_LOG(QV_LOG_WARN, "ShowLeadREP without hDO on first position");
            return;
        }
        runGuarded("LoadImage", [&] { LoadImage(paint.Series, image); });
    }
    // The records of an enhanced object follow the frame shown.
    if (change->HasFrameGroups && change->GroupsFrame != paint.Frame)
        runGuarded("FollowShownFrame", [&] { FollowShownFrame(paint.Series, image, paint.Frame); });

    // 7. Overlay switches; the frame's bitmap on demand.
    paint.ShowOrientation = OrientationLabelsOn;
    paint.ShowText = OverlayTextOn;
    paint.ShowRuler = ScaleOn;
    paint.ShowHistogram = HistogramOn;
    paint.Bitmap = Store()->GetLeadBitmap(paint.Series, image, paint.Frame);
    const bool hasObject = Store()->PeekHDO(paint.Series, image) != nullptr;
    if (hasObject && paint.Bitmap != nullptr && !paint.Bitmap->IsAllocated() && !change->bInvalidFile)
        runGuarded("LoadImageFinal", [&] { LoadImageFinal(paint.Series, image, paint.Frame, false); });
    // The store keeps the bitmaps of the last images painted; older ones are
    // built again when they come back.
    if (paint.Bitmap != nullptr && paint.Bitmap->IsAllocated())
        Store()->KeepPaintedBitmap(paint.Series, image, paint.Frame);

    // 8. Window changes make the cached picture stale. The flags stay the
    // signal: they also reach the images and viewers a drag only marked.
    const tagFrameDataEx* frameData = Store()->GetFrameData(paint.Series, image, paint.Frame);
    if (change->WindowChanged || (frameData != nullptr && frameData->FrameWindowChanged)) {
        ApplyWindowToImage(paint.Series, image, paint.Dragged);
        FreePaintDC();
        // The bitmap built from the window is plain: a series shown
        // sharpened sharpens it again at step 18.
        change->EdgeApplied = false;
    }

    // 9. Prefetch, unless a drag asks for fluid movement.
    if (!PrefetchSuspendedByDrag() && Context.Loader != nullptr)
        Context.Loader->PrefetchAround(paint.Series, image);

    // 10. Non-square pixels.
    paint.Bitmap = Store()->GetLeadBitmap(paint.Series, image, paint.Frame);
    CorrectNonSquarePixels(paint);

    // 11. Tile size: the whole target, never the part a paint event exposes,
    // so a partly covered tile still paints completely.
    if (mode == -2) {
        paint.W = DragPictureSize;
        paint.H = DragPictureSize;
    } else {
        RECT box{};
        const int32_t result = GetClipBox(dc, &box);
        // One line per paint: a detail for the hunt of a painting fault, not
        // part of the story of a session.
        QV_LOG(QV_LOG_DEBUG, "Paint GetClipBox " << (box.right - box.left) << "x" << (box.bottom - box.top));
        if (result != SIMPLEREGION) {
            // Only a surface that cannot be painted at all gets here; a retry
            // would fail the same way, so none is scheduled.
            QV_LOG(QV_LOG_ERROR, "iRet != SIMPLEREGION, ret: " << result);
            QV_LOG(QV_LOG_ERROR, "The drawing surface has no area to paint on");
            return;
        }
        paint.W = box.right - box.left;
        paint.H = box.bottom - box.top;
    }
    FitImageToTile(paint.Series, image, paint.H, paint.W);

    // 12. Magnifier: the geometry of the tile being magnified.
    if (MagnifierDrag && Magnifier.TileWidth > 0 && Magnifier.TileHeight > 0) {
        paint.W = Magnifier.TileWidth;
        paint.H = Magnifier.TileHeight;
        FitImageToTile(paint.Series, image, paint.H, paint.W);
    }

    // 13.
    paint.LineWidth = PrintViewport ? ActivePenWidth : 1;
    paint.SmallTile = (paint.W < 250 || paint.H < 300) && TileRows() * TileCols() >= 2;

    // 14. Missing object.
    if (Store()->PeekHDO(paint.Series, image) == nullptr) {
        QV_LOG(QV_LOG_ERROR, "getHDOValidate is NULL");
        PaintNoObjectScreen(paint);
        LastPaintOutcome = PaintOutcome::StateScreen;
        return;
    }

    // 15.
    if (const TImagingEntries* entries = Store()->ImagingEntries();
        entries != nullptr && entries->P_SetDefaultColors != nullptr)
        entries->P_SetDefaultColors(ActiveColorSet[0], ActiveColorSet[2], ActiveColorSet[1]);
    SetPrintFontScale(paint.Series, image);
    ScanLineFontHeight = PrintViewport ? PrintTextHeight : 16;

    // 16. Invalid file.
    if (change->bInvalidFile) {
        QV_LOG(QV_LOG_ERROR, "bInvalidFile is true");
        LastPaintOutcome = PaintOutcome::StateScreen;
        if (PaintInvalidFileScreen(paint))
            return;
    }

    // 17. Gate. A frame whose bitmap could not be built shows the state
    // screen rather than whatever the tile held before.
    if (change->bInvalidFile)
        return;
    if (paint.Bitmap == nullptr || !paint.Bitmap->IsAllocated()) {
        QV_LOG(QV_LOG_ERROR, "ShowLeadREP: frame " << paint.Frame << " of image " << image << " of series "
                                                   << paint.Series << " has no display bitmap");
        PaintFailedFrameScreen(paint);
        LastPaintOutcome = PaintOutcome::StateScreen;
        return;
    }

    // 18. Edge enhancement upkeep. The filter works on the plain bitmap of
    // the window: a bitmap sharpened with other values is built plain again
    // first, and switching the enhancement off builds it plain at once.
    // Either way the tile's kept picture is stale, so that this paint shows
    // the change, not the picture from before.
    const auto rebuildPlain = [&] {
        if (const tagCW* window = Store()->GetCWStruct(paint.Series, image))
            ::SetImageWindowValues(*Store(), paint.Series, image, window->Width, window->Centre);
        ApplyWindowToImage(paint.Series, image);
    };
    if (record->EdgeEnhancement) {
        if (!change->EdgeApplied || change->EdgeRedo) {
            if (change->EdgeApplied)
                rebuildPlain();
            ::ApplyEdgeEnhancement(*Store(), *Context.Imaging, paint.Series, image, paint.Frame, false);
            change->EdgeApplied = true;
            change->EdgeRedo = false;
            FreePaintDC();
        }
    } else if (change->EdgeApplied) {
        rebuildPlain();
        FitImageToTile(paint.Series, image, paint.H, paint.W);
        change->EdgeApplied = false;
        change->EdgeRedo = false;
        FreePaintDC();
    }
    // The window values may have rebuilt the bitmap.
    if (paint.Corrected == nullptr)
        paint.Bitmap = Store()->GetLeadBitmap(paint.Series, image, paint.Frame);
    if (paint.Bitmap == nullptr || !paint.Bitmap->IsAllocated()) {
        PaintFailedFrameScreen(paint);
        LastPaintOutcome = PaintOutcome::StateScreen;
        return;
    }

    // 19. Font, selected for the rest of the paint.
    std::unique_ptr<GdiFont> font;
    if (PrintViewport) {
        font = CreateFont(PrintTextHeight, 0, 0, 0, 400, 0, 0, 0, ANSI_CHARSET, OUT_DEFAULT_PRECIS,
                          CLIP_DEFAULT_PRECIS, static_cast<uint32_t>(FontQuality), DEFAULT_PITCH, "Arial");
    } else if (PrintPageLayout || mode == -2) {
        font = CreateFont(-8, 0, 0, 0, 100, 0, 0, 0, ANSI_CHARSET, OUT_DEFAULT_PRECIS, CLIP_DEFAULT_PRECIS,
                          static_cast<uint32_t>(FontQuality), DEFAULT_PITCH, "Arial");
    } else {
        const OverlayLayout* layout = change->ScreenOverlay.get();
        const std::string face = layout != nullptr ? std::string(layout->FontName) : std::string();
        const int32_t points = layout != nullptr ? layout->FontSize : 0;
        font = CreateFont(-MulDiv(points, ScreenPixelsPerInchY, 72), 0, 0, 0, 900, 0, 0, 0, ANSI_CHARSET,
                          OUT_DEFAULT_PRECIS, CLIP_DEFAULT_PRECIS, static_cast<uint32_t>(FontQuality),
                          DEFAULT_PITCH, face);
    }
    const FontSelection fontSelection(dc, font.get());
    paint.Font = font.get();
    dc->State.BkColor = ActiveColorSet[8];
    dc->State.TextColor = ActiveColorSet[6];

    // 20. Palette.
    std::unique_ptr<GdiPalette> palette = UseLeadPalette ? L_CreatePaintPalette(dc, paint.Bitmap) : MakePalette();
    const HPALETTE previousPalette = SelectPalette(dc, palette.get(), false);
    RealizePalette(dc);
    struct PaletteRelease {
        HDC dc;
        HPALETTE previous;
        ~PaletteRelease() { SelectPalette(dc, previous, false); }
    } paletteRelease{dc, previousPalette};
    struct MagnifierRelease {
        TFORM_MAIN* window;
        ~MagnifierRelease() { window->FreeMagnifierBackup(); }
    } magnifierRelease{this};

    // 21. Geometry, background, paint cache and the bitmap paint.
    PlaceImageInTile(paint);
    paint.CacheHit = UsePaintCache(paint);
    if (paint.CacheHit) {
        LastPaintOutcome = PaintOutcome::CacheHit;
    } else if (mode == -1) {
        LastPaintOutcome = PaintOutcome::PictureSkipped;
    } else {
        if (!PaintFrameBitmap(paint))
            return;
        LastPaintOutcome = PaintOutcome::Painted;
        if (paint.Series != NO_SERIES_SLOT && mode != -2)
            noteFirstStudyImagePainted();
    }
    double zoom = (change->FitPercent + RelativeToPixels(paint.W, change->ZoomOffset)) * 0.01;
    if (zoom == 1.0)
        zoom = 1.001;
    paint.ZoomFactor = zoom;

    // 22 to 30: the overlays drawn before the cache snapshot.
    PaintRulerAndActiveImage(paint);
    PaintAnnotationPass(paint);
    if (mode == -1)
        PaintMagnifierView(paint);
    PaintMammographyOverview(paint);
    if (PaintScoutThumbnail(paint))
        return;
    PaintScoutLabel(paint);
    PaintTextOverlay(paint);
    PaintTileBorder(paint);
    PaintFrameCounter(paint);
    PaintWarningsAndLetters(paint);

    // 31. Histogram, then the snapshot for the next paint of this frame.
    PaintHistogram(paint);
    FillPaintCache(paint);

    // 32. The overlays drawn on every paint.
    PaintLateOverlays(paint);

    // 33 (font, palette, magnifier backup and the corrected copy are
    // released by their owners when the paint ends).

    // 34. After-paint hook: the synchronised windows follow.
    const bool toolRunning =
        MagnifierDrag || PanDrag || WindowDrag || ViewportDrag || Cursor3DDrag || EdgeDrag || ScrollDrag;
    const int32_t syncType = SyncType == -1 ? 1 : SyncType;
    if (!toolRunning && record->SyncScroll && syncType == 1 && TileCols() * ScrollPosition() + 1 == image &&
        ControllerActiveViewport() == this) {
        if (const std::shared_ptr<ViewerWindowGrid> grid = Context.Grid.lock())
            grid->SyncScrollOtherViewports(paint.Series, image, true, change->SliceLocation);
    }
}

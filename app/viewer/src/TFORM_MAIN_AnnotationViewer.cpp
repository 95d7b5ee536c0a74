// The viewer window as the annotations see it: the fields and calls their
// drawing and measuring take of it.

#include "TFORM_MAIN.h"

#include "FrameDensity.h"
#include "TImage.h"

// Gives the annotation code one narrow set of calls on the window. Each method reads a live window
// field or passes straight on to another window method, and keeps nothing between calls. An answer
// therefore holds only until the window changes series, image or layout.
QObject* TFORM_MAIN::AnnotationViewerObject()
{
    return this;
}

bool TFORM_MAIN::AnnotationViewerShown() const
{
    return isVisible();
}

int32_t TFORM_MAIN::AnnotatedSeries() const
{
    return SeriesSlot;
}

int32_t TFORM_MAIN::AnnotatedImage() const
{
    return CurrentImage;
}

TImage* TFORM_MAIN::FirstAnnotatedTile() const
{
    return PAN_TEMP_1;
}

// Asks the tile for its index at each call instead of returning CurrentImage, so this and
// AnnotatedImage can differ.
int32_t TFORM_MAIN::FirstTileImage()
{
    return TileImageIndex(PAN_TEMP_1);
}

TImage* TFORM_MAIN::AnnotationBackground() const
{
    return DrawingBackground;
}

bool TFORM_MAIN::DrawsForPrinter() const
{
    return PrintViewport;
}

bool TFORM_MAIN::TextOverlayShown() const
{
    // The suppression flag wins: while it is set the answer is false even with OverlayTextOn set.
    return !ScoutInsetSuppressed && OverlayTextOn;
}

void TFORM_MAIN::TextOverlayFont(HDC dc, int32_t series, int32_t image, TQVString& face, int32_t& height)
{
    GetOverlayFont(dc, series, image, face, height);
}

int32_t TFORM_MAIN::AnnotationTextWidth(const TQVString& text, HFONT font)
{
    return TextWidthInFont(text, font);
}

int32_t TFORM_MAIN::AnnotationTextHeight(const TQVString& text, HFONT font)
{
    return TextHeightInFont(text, font);
}

int32_t TFORM_MAIN::AnnotationFontLineHeight(const TQVString& text)
{
    return TextHeightInAnnotationFont(text);
}

TileTurnSlots TFORM_MAIN::AnnotatedTurnSlots(int32_t series, int32_t image)
{
    return ImageTurnSlots(series, image);
}

void TFORM_MAIN::RedrawTextOverlay(HDC dc, int32_t series, int32_t tileHeight, int32_t tileWidth,
                                   int32_t image)
{
    // Height comes before width here; both are int32_t, so a swapped pair would still compile. The
    // window's own TileSurroundings is handed over by address.
    DrawTextOverlay(dc, series, false, tileHeight, tileWidth, image, nullptr, &TileSurroundings);
}

bool TFORM_MAIN::MeasureRegionDensity(int32_t series, int32_t image, int32_t frame, DensityRequest& request)
{
    return MeasureFrameDensity(Store(), Context.Imaging, series, image, frame, request);
}

void TFORM_MAIN::RepaintAnnotatedTiles()
{
    RepaintTiles(0, true);
}

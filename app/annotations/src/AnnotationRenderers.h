#pragma once
// The renderers of the annotation types and what they share: the black
// shadow copies, the pen width, the label font and the shadowed label, the
// drawing state the hit test switches, and the table through which the draw
// dispatch calls them.
//
// Every renderer takes the annotation, the viewer window (anything else
// draws nothing), the surface, then its own values in tile pixels, and last
// suppressShadow: set for annotations of other images of the series, which
// get no shadow copies.

#include "AnnotationTextBox.h"
#include "GdiDrawing.h"
#include "GdiTypes.h"
#include "QVAnnotationPointList.h"
#include "TQVString.h"

#include <array>
#include <cstdint>
#include <functional>
#include <memory>

class GdiPlusGraphics;
class QObject;
class IAnnotationViewer;

// ---- drawing state -------------------------------------------------------------

// Which part of an MPR cut line the draw dispatch draws: 1 the cut line, 2
// the centre lines, 3 both (at rest); the hit test sets the others for a
// moment.
extern int32_t MprDrawPart;
// Set by the hit test while it draws its markers (with the label weight
// 1000): every label then fills its box, so that any pixel of it is a hit.
extern bool AnnotationHitTestMode;

// ---- shared rules --------------------------------------------------------------

// The whole part of a value toward zero, saturated at the ends of the 32-bit
// range; a value that is not finite raises std::domain_error, so that the
// dispatch drops the drawing instead of drawing garbage.
int32_t CheckedTruncate(double value);

// How many black shadow copies a renderer draws: 16 on the printer, 8 on
// screen, none with AnnotationShadow off or suppressShadow set.
int32_t AnnotationShadowCopies(const IAnnotationViewer& viewer, bool suppressShadow);

// Runs draw for every shadow copy (black, displaced by the copy's offset)
// and then once in the colour undisplaced, each with a graphics object of its
// own, smoothed while AntiAliasedAnnotations is on.
void DrawWithShadowCopies(const IAnnotationViewer& viewer, HDC dc, bool suppressShadow, COLORREF colour,
                          const std::function<void(GdiPlusGraphics&, COLORREF, int32_t, int32_t)>& draw);

// The current annotation pen width; with widen (line, ellipse and area) and
// the annotation's widePen, 1.5 times that cut toward zero (1 stays 1, 3
// becomes 4).
float AnnotationPenWidth(const BQVAnnotation* annotation, bool widen);

// The font of annotation labels: the face and height of the tile's text
// overlay (1.5 times the height with widePen), the label weight and quality.
std::unique_ptr<GdiFont> CreateAnnotationLabelFont(const BQVAnnotation* annotation, IAnnotationViewer& viewer,
                                                   HDC dc);

// One label line at (x, y) with the alignment: its shadow copies in black,
// each with the tile's text background mode and colour, then, unless
// suppressShadow is set, the line in its colour. Under suppressShadow
// nothing at all is written.
void WriteShadowedLabel(const IAnnotationViewer& viewer, HDC dc, int32_t x, int32_t y, const TQVString& text,
                        COLORREF colour, uint32_t align, bool suppressShadow);

// ---- measurement legend ---------------------------------------------------------

// Whether measurements are labelled with their legend number: AnnoLegend for
// a viewer that is no viewer window or whose series is not loaded, else the
// series' legend switch.
bool IsMeasurementLegendOn(const BQVAnnotation* annotation, QObject* viewer);
// The annotation's number in the measurement legend of the image's current
// frame (distances, angles, densities and areas counted from 1, as the
// legend numbers them); "" when it is not in that list or the viewer is no
// viewer window. The last argument has no effect.
TQVString GetMeasurementNumber(const BQVAnnotation* annotation, QObject* viewer, int32_t series, int32_t image,
                               const BQVAnnotation* unused = nullptr);

// ---- renderers ---------------------------------------------------------------------

// Type 4: the line p0-p1 and, with ShowAnnotationCenter and without
// noCentreMark, a 3 x 3 centre mark. The fill colour is not used.
void DrawLineAnnotation(BQVAnnotation* annotation, QObject* viewer, HDC dc, int32_t x0, int32_t y0, int32_t x1,
                        int32_t y1, COLORREF stroke, COLORREF fill, bool suppressShadow);
// Type 5: the ellipse in the box p0-p1 (dragged either way), filled with the
// fill colour when the annotation is filled, and a 2 x 2 centre mark. The
// two integers have no effect.
void DrawEllipseAnnotation(BQVAnnotation* annotation, QObject* viewer, HDC dc, int32_t x0, int32_t y0, int32_t x1,
                           int32_t y1, COLORREF stroke, COLORREF fill, int32_t unused1, int32_t unused2,
                           bool suppressShadow);
// Type 6: the outline of the box p0-p1, whichever corners they are.
void DrawRectangleAnnotation(BQVAnnotation* annotation, QObject* viewer, HDC dc, int32_t x0, int32_t y0, int32_t x1,
                             int32_t y1, COLORREF stroke, COLORREF fill, bool suppressShadow);
// Type 9: the line from the tail p1 to the head at p0 (moved by one pixel on
// an axis where both points agree), its head AnnoPfeilBreite pen widths wide
// and twice that long.
void DrawArrowAnnotation(BQVAnnotation* annotation, QObject* viewer, HDC dc, int32_t x0, int32_t y0, int32_t x1,
                         int32_t y1, COLORREF stroke, COLORREF fill, bool suppressShadow);
// Type 21: the rectangle and the label "Export" at p0 + (4, 3), both always
// with their shadows.
void DrawExportRegion(BQVAnnotation* annotation, QObject* viewer, HDC dc, int32_t x0, int32_t y0, int32_t x1,
                      int32_t y1, COLORREF stroke, COLORREF fill, bool suppressShadow);
// Type 18: the cut line through the centre at the angle (degrees from the
// vertical, a positive angle tilting the top to the right) from the tile's
// top to its bottom edge, with the MPR settings' cross, shadow and centre.
void DrawMPRCutLine(BQVAnnotation* annotation, QObject* viewer, HDC dc, int32_t cx, int32_t cy, float angle,
                    COLORREF colour, COLORREF fill, bool suppressShadow);
// Type 18: the vertical and horizontal lines through the centre over the
// whole tile, or only their outer tenths with MPRSplitLines.
void DrawMPRCenterLines(BQVAnnotation* annotation, QObject* viewer, HDC dc, int32_t cx, int32_t cy, float angle,
                        COLORREF colour, COLORREF fill, bool suppressShadow);
// A filled circle of the diameter round (x, y), drawn with a plain pen of the
// current annotation pen width. The annotation and the flag have no effect.
void DrawFilledCircle(BQVAnnotation* annotation, HDC dc, int32_t x, int32_t y, int32_t diameter, COLORREF colour,
                      bool unused);

// The measurement renderers. A live draw (the at-input-positions draw)
// measures and leaves its result in LastMeasurement; every draw shows the
// stored values. drawBox (or the hit-test mode) fills the label's box.

// Type 7: arrow shafts outside the two points with their heads on them and
// the length in mm beyond p0's shaft. Pixel spacings in the order of the
// Pixel Spacing attribute (rows, then columns); zoom in percent, unrounded.
void DrawDistanceAnnotation(BQVAnnotation* annotation, QObject* viewer, HDC dc, int32_t x0, int32_t y0, int32_t x1,
                            int32_t y1, COLORREF stroke, COLORREF fill, float firstSpacing, float secondSpacing,
                            float zoomPercent, int32_t drawBox, bool live, float stored, bool suppressShadow);
// Type 10: the legs p0-p1 and p2-p3 ((-1, -1) for a point not drawn yet),
// the arc of the angle where they meet and the angle in degrees at p0 +
// (8, 8).
void DrawAngleAnnotation(BQVAnnotation* annotation, QObject* viewer, HDC dc, int32_t x0, int32_t y0, int32_t x1,
                         int32_t y1, int32_t x2, int32_t y2, int32_t x3, int32_t y3, COLORREF stroke, COLORREF fill,
                         int32_t drawBox, bool live, float stored, bool suppressShadow);
// Type 11: the ellipse in the box p0-p1 and four lines (average, deviation,
// minimum, maximum) at p1; image positions in hundredths of a pixel.
void DrawDensityAnnotation(BQVAnnotation* annotation, QObject* viewer, HDC dc, int32_t x0, int32_t y0, int32_t x1,
                           int32_t y1, int32_t imageX0, int32_t imageY0, int32_t imageX1, int32_t imageY1,
                           COLORREF stroke, COLORREF fill, int32_t drawBox, int32_t series, int32_t image, bool live,
                           float minimum, float maximum, float deviation, float average, bool suppressShadow);
// Type 20 (and presentation-state outlines, without label): the closed
// outline through the points, smoothed when interpolated, and its area.
void DrawAreaAnnotation(BQVAnnotation* annotation, QObject* viewer, HDC dc, QVAnnotationPointList* outline,
                        COLORREF stroke, COLORREF fill, bool live, float stored, bool suppressShadow);

// The labels the measurement renderers write for a value: the annotation's
// legend number in legend mode, else the value with its symbol and unit in
// the user's number format.
TQVString DistanceLabel(BQVAnnotation* annotation, IAnnotationViewer& viewer, float distance);
TQVString AreaLabel(BQVAnnotation* annotation, IAnnotationViewer& viewer, float area);
TQVString AngleLabel(BQVAnnotation* annotation, IAnnotationViewer& viewer, float angle);
// The four lines of a density region (average, deviation, minimum,
// maximum); question marks where the region's values were not measured;
// lines switched off are empty and keep their place.
std::array<TQVString, 4> DensityLabelLines(BQVAnnotation* annotation, IAnnotationViewer& viewer,
                                           int32_t series, int32_t image, float minimum, float maximum,
                                           float deviation, float average);

// ---- measuring --------------------------------------------------------------------

// The area in mm² of the outline's polygon on the viewer's current image:
// its pixels (inside and outline) counted at the image positions, times the
// area of one pixel. 0 for a viewer that is no viewer window, an image
// without bitmap or spacing.
float ComputePolygonArea(BQVAnnotation* annotation, QObject* viewer, QVAnnotationPointList* outline);
// Whether the segments p..p+r and q..q+d cross. Parallel segments never
// count, even overlapping collinear ones.
bool SegmentsIntersect(POINT p, POINT r, POINT q, POINT d);
// a when it lies strictly farther from the reference than b, else b.
POINT FarthestPoint(POINT reference, POINT a, POINT b);
// The direction of the ray from s to a in degrees clockwise from the
// positive x axis on the screen (0 to 360), as arcs count their angles.
float LineAngleDegrees(POINT s, POINT a);
// The angle's arc is drawn from one leg to the other; this picks the leg to
// start from so the arc covers the inner angle, not its complement. The
// quadrants of a and b around the vertex s usually settle it; when they do
// not, the legs' intercepts do.
bool ArcStartsAtFirstRay(POINT s, POINT a, POINT b, float interceptA, float interceptB);

// ---- the dispatch's table ------------------------------------------------------------

// The renderers the draw dispatch calls, one entry per renderer; each starts
// as the function of its name. Tests put recorders in and the real ones back.
struct AnnotationRenderers {
    using TwoPoint = std::function<void(BQVAnnotation*, QObject*, HDC, int32_t, int32_t, int32_t, int32_t, COLORREF,
                                        COLORREF, bool)>;
    using Ellipse = std::function<void(BQVAnnotation*, QObject*, HDC, int32_t, int32_t, int32_t, int32_t, COLORREF,
                                       COLORREF, int32_t, int32_t, bool)>;
    using Mpr = std::function<void(BQVAnnotation*, QObject*, HDC, int32_t, int32_t, float, COLORREF, COLORREF, bool)>;
    using TextBox = std::function<void(BQVAnnotation*, QObject*, HDC, int32_t, int32_t, int32_t, int32_t, COLORREF,
                                       COLORREF, const TQVString&, bool, bool)>;
    using Distance = std::function<void(BQVAnnotation*, QObject*, HDC, int32_t, int32_t, int32_t, int32_t, COLORREF,
                                        COLORREF, float, float, float, int32_t, bool, float, bool)>;
    using Angle = std::function<void(BQVAnnotation*, QObject*, HDC, int32_t, int32_t, int32_t, int32_t, int32_t,
                                     int32_t, int32_t, int32_t, COLORREF, COLORREF, int32_t, bool, float, bool)>;
    using Density = std::function<void(BQVAnnotation*, QObject*, HDC, int32_t, int32_t, int32_t, int32_t, int32_t,
                                       int32_t, int32_t, int32_t, COLORREF, COLORREF, int32_t, int32_t, int32_t, bool,
                                       float, float, float, float, bool)>;
    using Area = std::function<void(BQVAnnotation*, QObject*, HDC, QVAnnotationPointList*, COLORREF, COLORREF, bool,
                                    float, bool)>;

    TwoPoint Line = DrawLineAnnotation;
    Ellipse EllipseShape = DrawEllipseAnnotation;
    TwoPoint Rectangle = DrawRectangleAnnotation;
    TwoPoint Arrow = DrawArrowAnnotation;
    TwoPoint ExportRegion = DrawExportRegion;
    Mpr CutLine = DrawMPRCutLine;
    Mpr CenterLines = DrawMPRCenterLines;
    TextBox Text = DrawAnnotationTextBox;
    Distance DistanceMeasure = DrawDistanceAnnotation;
    Angle AngleMeasure = DrawAngleAnnotation;
    Density DensityMeasure = DrawDensityAnnotation;
    Area AreaMeasure = DrawAreaAnnotation;
};

// The table in use (GUI thread only).
AnnotationRenderers& AnnotationRendererTable();

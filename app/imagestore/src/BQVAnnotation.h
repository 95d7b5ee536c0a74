#pragma once
// The annotations of an image frame or a series: what the user draws on an
// image, the graphics and texts of presentation states and the cut line that
// steers the reconstruction. Every annotation is a point list with a type
// code and a few drawing attributes; the image store's lists own them and
// destroy them through the base declared here (the classes themselves are
// the annotations' own, QVAnnotationPointList.h).
//
// A point carries three positions: where the mouse put it (tile pixels, -1
// for none), where it lies on the tile being painted, and its position in the
// image in hundredths of a pixel, which is the stored truth.

#include "GdiTypes.h"
#include "MouseToolTable.h"
#include "TQVString.h"

#include <cstdint>
#include <memory>

class QObject;
class TImage;

// Type codes; a viewer creates an annotation with the number of its mouse
// tool, so the codes are the tool numbers.
enum QVAnnotationType : int32_t {
    AnnotationTemporary = 0, // only for calling the text-box renderer
    AnnotationLine = ToolNumber(MouseTool::Line),
    AnnotationEllipse = ToolNumber(MouseTool::Ellipse),
    AnnotationRectangle = ToolNumber(MouseTool::Rectangle),
    AnnotationDistance = ToolNumber(MouseTool::Distance),
    AnnotationText = ToolNumber(MouseTool::Text),
    AnnotationArrow = ToolNumber(MouseTool::Arrow),
    AnnotationAngle = ToolNumber(MouseTool::Angle),
    AnnotationDensity = ToolNumber(MouseTool::Density),
    AnnotationMprFirst = ToolNumber(MouseTool::MprFirst), // first to last count as MPR controls
    AnnotationMprCutLine = ToolNumber(MouseTool::MprCutLine),
    AnnotationMprLast = ToolNumber(MouseTool::MprLast),
    AnnotationArea = ToolNumber(MouseTool::Area),
    AnnotationExportRegion = ToolNumber(MouseTool::ExportRegion),
};

// One point of an annotation: six 32-bit values in this order.
struct QVAnnotationPoint {
    int32_t x = 0;        // input position, tile pixels; -1: none
    int32_t y = 0;
    int32_t screenX = 0;  // position on the tile being painted
    int32_t screenY = 0;
    int32_t imageX = 0;   // column x 100 in the stored image
    int32_t imageY = 0;   // row x 100

    // Only the input position; the other four are 0 until computed or set.
    QVAnnotationPoint(int32_t inputX, int32_t inputY) : x(inputX), y(inputY) {}

    // A new point with all six values of the given one; null for null.
    static std::unique_ptr<QVAnnotationPoint> Copy(const QVAnnotationPoint* point);
    // The image position of whole pixels (x, y): x x 100, y x 100, saturated
    // at the ends of the 32-bit range. Nothing for null.
    static void SetImagePosition(QVAnnotationPoint* point, int32_t x, int32_t y);
};
static_assert(sizeof(QVAnnotationPoint) == 6 * sizeof(int32_t));

class BQVAnnotation
{
public:
    explicit BQVAnnotation(int32_t typeCode) : type(typeCode) {}
    // Whoever frees an annotation (the store freeing a frame or a series, a
    // deletion, a rebuild), the viewer must not keep drawing on it:
    // the hook (the viewer's, null when none) hears of every one destroyed.
    static inline void (*Destroyed)(const BQVAnnotation* annotation) = nullptr;
    virtual ~BQVAnnotation()
    {
        if (Destroyed != nullptr)
            Destroyed(this);
    }

    BQVAnnotation(const BQVAnnotation&) = delete;
    BQVAnnotation& operator=(const BQVAnnotation&) = delete;

    // ---- the eight operations, in their slot order ---------------------
    // The viewer argument is the viewer window; anything else (or null) makes
    // the operations that need one do nothing.

    // Wipes the previous drawing with the background, stores the image
    // positions and draws at the input positions into the tile.
    virtual void Paint(QObject* viewer, TImage* tile, TImage* background) = 0;
    // Draws the annotation by its type code at its input positions or at
    // its screen positions.
    virtual void Draw(QObject* viewer, HDC dc, bool atInputPositions, bool otherImage) = 0;
    // Image positions from the input positions of every point that has one;
    // nothing for an image that is not loaded.
    virtual void StoreImagePositions(QObject* viewer, int32_t series, int32_t image) = 0;
    // Screen positions from the image positions, for a tile of the given
    // size (the viewer's tile size unless both are non-zero).
    virtual void ComputeScreenPositions(QObject* viewer, int32_t series, int32_t image, int32_t tileWidth,
                                        int32_t tileHeight) = 0;
    // Whether (x, y) grabs the annotation; grabbed: the point grabbed, or null.
    virtual bool HitTest(QObject* viewer, TImage* marker, int32_t series, int32_t image, int32_t x, int32_t y,
                         QVAnnotationPoint*& grabbed) = 0;
    // Moves the annotation, or only the grabbed point, by (dx, dy).
    virtual void MoveBy(QObject* viewer, int32_t series, int32_t image, int32_t dx, int32_t dy, int32_t x,
                        int32_t y, QVAnnotationPoint* grabbed) = 0;
    // Turns an MPR cut line towards the mouse at (x, y); dx and dy are not
    // used.
    virtual void RotateCutLine(QObject* viewer, int32_t series, int32_t image, int32_t dx, int32_t dy, int32_t x,
                               int32_t y) = 0;
    // A new annotation of the same class with copies of the points; null for
    // the MPR control, which is never copied.
    virtual std::unique_ptr<BQVAnnotation> Clone() const = 0;

    // ---- fields ------------------------------------------------------------
    int32_t GetType() const { return type; }
    TQVString GetLayer() const { return layer; }
    // The tile painter scales one draw and sets 1.0 again afterwards.
    void SetScale(float value) { scale = value; }
    float GetScale() const { return scale; }
    bool HasOwnColor() const { return hasOwnColour; }
    COLORREF GetColor() const { return colour; }
    COLORREF GetFillColor() const { return fillColour; }
    bool GetWidePen() const { return widePen; }
    bool GetNoCentreMark() const { return noCentreMark; }
    bool GetFilled() const { return filled; }
    bool GetInterpolated() const { return interpolated; }
    bool GetVisible() const { return visible; }
    bool GetFromPresentationState() const { return fromPresentationState; }

protected:
    const int32_t type;
    float scale = 1.0f;
    bool hasOwnColour = false;
    COLORREF colour = 0xFFFFFF;
    COLORREF fillColour = 0xFFFFFF;
    bool widePen = false;        // renderers widen the pen by 1.5
    bool noCentreMark = false;   // renderers leave the centre mark out
    bool filled = false;         // closed shapes filled with fillColour
    bool interpolated = false;   // outlines as a smooth curve
    bool visible = true;
    bool fromPresentationState = false;
    TQVString layer;             // presentation-state layer name
    int32_t drawStep = 0;        // stage of interactive drawing
};

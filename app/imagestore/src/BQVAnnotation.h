#pragma once
// The annotations of an image frame or a series: what the user draws on an
// image, the graphics and texts of presentation states and the cut line that
// steers the reconstruction. Every annotation is a point list with a type
// code and a few drawing attributes; the image store's lists own them and
// destroy them through the base.
//
// A point carries three positions: where the mouse put it (tile pixels, -1
// for none), where it lies on the tile being painted, and its position in the
// image in hundredths of a pixel, which is the stored truth.

#include "GdiTypes.h"
#include "TQVString.h"

#include <cstdint>
#include <memory>
#include <vector>

class QObject;
class TImage;

// Type codes; a viewer creates an annotation with the number of its mouse
// tool, so the codes and the tool numbers coincide.
enum QVAnnotationType : int32_t {
    AnnotationTemporary = 0,      // only for calling the text-box renderer
    AnnotationLine = 4,
    AnnotationEllipse = 5,
    AnnotationRectangle = 6,
    AnnotationDistance = 7,
    AnnotationText = 8,
    AnnotationArrow = 9,
    AnnotationAngle = 10,
    AnnotationDensity = 11,
    AnnotationMprFirst = 16,      // 16 to 19 count as MPR controls
    AnnotationMprCutLine = 18,
    AnnotationMprLast = 19,
    AnnotationArea = 20,
    AnnotationExportRegion = 21,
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
    virtual ~BQVAnnotation() = default;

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

// The ordered points of an annotation, and the operations of the whole
// family.
class QVAnnotationPointList : public BQVAnnotation
{
public:
    explicit QVAnnotationPointList(int32_t type) : BQVAnnotation(type) {}

    void Paint(QObject* viewer, TImage* tile, TImage* background) override;
    void Draw(QObject* viewer, HDC dc, bool atInputPositions, bool otherImage) override;
    void StoreImagePositions(QObject* viewer, int32_t series, int32_t image) override;
    void ComputeScreenPositions(QObject* viewer, int32_t series, int32_t image, int32_t tileWidth,
                                int32_t tileHeight) override;
    bool HitTest(QObject* viewer, TImage* marker, int32_t series, int32_t image, int32_t x, int32_t y,
                 QVAnnotationPoint*& grabbed) override;
    void MoveBy(QObject* viewer, int32_t series, int32_t image, int32_t dx, int32_t dy, int32_t x, int32_t y,
                QVAnnotationPoint* grabbed) override;
    void RotateCutLine(QObject* viewer, int32_t series, int32_t image, int32_t dx, int32_t dy, int32_t x,
                       int32_t y) override;
    std::unique_ptr<BQVAnnotation> Clone() const override;

    int32_t GetDrawStep() const { return drawStep; }
    void SetDrawStep(int32_t step) { drawStep = step; }
    // The annotation's own pen colour replaces the default one from now on.
    void SetColor(COLORREF value)
    {
        colour = value;
        hasOwnColour = true;
    }
    void SetFillColor(COLORREF value) { fillColour = value; }
    void SetWidePen(bool value) { widePen = value; }
    void SetNoCentreMark(bool value) { noCentreMark = value; }
    void SetFilled(bool value) { filled = value; }
    void SetInterpolated(bool value) { interpolated = value; }
    void SetVisible(bool value) { visible = value; }
    void SetFromPresentationState(bool value) { fromPresentationState = value; }
    void SetLayer(const TQVString& value) { layer = value; }

    // The n-th point (from 0), or null past the end.
    QVAnnotationPoint* GetPoint(int32_t n) const;
    int32_t GetPointCount() const { return static_cast<int32_t>(points.size()); }
    // Appends the point, which the annotation owns from then on; gives it
    // back for the caller's use (null for null, which is not added).
    QVAnnotationPoint* AddPoint(std::unique_ptr<QVAnnotationPoint> point);

protected:
    // The fields Clone copies (everything but the type and the scale) and
    // copies of the points, into a new annotation of the caller's class.
    void CopyInto(QVAnnotationPointList& target) const;

    std::vector<std::unique_ptr<QVAnnotationPoint>> points;
};

// A point list with a text (UTF-8, at most MaxTextLength characters).
class QVAnnotationText : public QVAnnotationPointList
{
public:
    static constexpr size_t MaxTextLength = 254;

    explicit QVAnnotationText(int32_t type) : QVAnnotationPointList(type) {}

    std::unique_ptr<BQVAnnotation> Clone() const override;

    TQVString GetText() const { return text; }
    // Keeps the first MaxTextLength characters (code points) of a longer text.
    void SetText(const TQVString& value);

protected:
    void CopyTextInto(QVAnnotationText& target) const;

    TQVString text;
};

// A text annotation with four values: measurement results or the MPR angle.
class QVAnnotationFloat : public QVAnnotationText
{
public:
    explicit QVAnnotationFloat(int32_t type) : QVAnnotationText(type) {}

    std::unique_ptr<BQVAnnotation> Clone() const override;

    float GetValue0() const { return value0; }
    float GetValue1() const { return value1; }
    float GetValue2() const { return value2; }
    float GetValue3() const { return value3; }
    void SetValue0(float value) { value0 = value; }
    void SetValue1(float value) { value1 = value; }
    void SetValue2(float value) { value2 = value; }
    void SetValue3(float value) { value3 = value; }

protected:
    void CopyValuesInto(QVAnnotationFloat& target) const;

    float value0 = 0.0f;   // distance, angle, minimum, area, or the cut-line angle
    float value1 = 0.0f;   // maximum pixel value
    float value2 = 0.0f;   // standard deviation
    float value3 = 0.0f;   // average pixel value
};

// The MPR control: a cut line through a centre at the angle value0 (degrees;
// 0 vertical, 90 horizontal, 45 from lower left to upper right) on an image
// of imageWidth x imageHeight pixels.
class QVMPRAnno : public QVAnnotationFloat
{
public:
    QVMPRAnno(int32_t type, int32_t imageWidth, int32_t imageHeight);

    // Null: the control is never copied.
    std::unique_ptr<BQVAnnotation> Clone() const override;

    // Never null.
    QVAnnotationPoint* GetCenter() const { return centre.get(); }
    int32_t GetImageWidth() const { return imageWidth; }
    int32_t GetImageHeight() const { return imageHeight; }

    // End 0 (left) or 1 (right) of the cut line, or of the line parallel to
    // it offset pixels away, clipped to the image: a new point whose image
    // position is that end (input position (0, 0)); null for another end.
    std::unique_ptr<QVAnnotationPoint> GetCutLinePoint(int32_t end, float offset) const;

private:
    std::unique_ptr<QVAnnotationPoint> centre;
    const int32_t imageWidth;
    const int32_t imageHeight;
};

#pragma once
// The annotation classes a viewer draws, measures and copies: the point list
// that carries the operations of the whole family, the text, the values and
// the MPR control. Their base, which the image store's lists own, lies below
// with the image store.

#include "BQVAnnotation.h"

#include <cstdint>
#include <memory>
#include <vector>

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
    // A density region's statistics stand apart from whether they were
    // measured at all: a region the library could not measure (no pixel of
    // the frame in it, no library) has no values, whatever they hold.
    bool HasMeasuredValues() const { return measured; }
    void SetMeasuredValues(bool value) { measured = value; }

protected:
    void CopyValuesInto(QVAnnotationFloat& target) const;

    float value0 = 0.0f;   // distance, angle, minimum, area, or the cut-line angle
    float value1 = 0.0f;   // maximum pixel value
    float value2 = 0.0f;   // standard deviation
    float value3 = 0.0f;   // average pixel value
    bool measured = true;
};

// Whether an annotation just drawn, by its input positions, has no size: a
// text without a character, an angle with a leg of no length, any other
// shape whose points all lie within the few pixels a click leaves between
// press and release. Such an annotation shows or measures nothing and is
// not kept.
bool DrawnWithoutSize(const BQVAnnotation& annotation);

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

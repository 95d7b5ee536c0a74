// Presentation-state graphic and text objects as annotations of an image frame.

#include "QVAnnotationPr.h"

#include "QVAnnotationPointList.h"
#include "QVDicomTextCodec.h"
#include "QVLog.h"
#include "TDataMan.h"
#include "ViewerTruncation.h"
#include "WindowValues.h"

#include <dcmtk/config/osconfig.h>
#include <dcmtk/dcmdata/dcvr.h>

#include <cmath>
#include <memory>
#include <utility>

namespace {

// Half the arm of the cross that marks a POINT, in pixels.
constexpr float CrossArm = 3.0f;
// Seeds of the ellipse's bounding box.
constexpr float BoxMinimumSeed = 10000000.0f;
constexpr float BoxMaximumSeed = -10000000.0f;

// The frame whose list receives the annotations, and their common settings.
struct Target {
    TDataMan* store;
    int32_t series;
    int32_t image;
    int32_t frame;
    const TQVString& layer;
    bool hidden;
};

// Presentation-state coordinates to pixels of the image as the program
// keeps it: display units are fractions of the whole image, and on an image
// whose non-square pixels are corrected the rows are squeezed as its
// displayed rows are.
class PrCoordinates
{
public:
    PrCoordinates(TDataMan* store, int32_t series, int32_t image) : m_series(series), m_image(image)
    {
        const DataChange* change = store != nullptr ? store->HasDataChange(series, image) : nullptr;
        if (change == nullptr)
            return;
        m_columns = change->Columns;
        m_rows = change->Rows;
        if (IsAsymPixelSpacing(*store, series, image)) {
            const float column = std::fabs(change->ColumnSpacing);
            const float row = std::fabs(change->RowSpacing);
            if (column > 0.0f && row > 0.0f)
                m_rowRatio = column / row;
        }
    }

    void map(float& x, float& y, DVPSannotationUnit unit) const
    {
        if (unit == DVPSA_display) {
            if (m_columns <= 0 || m_rows <= 0)
                QV_LOG(QV_LOG_WARN, "Presentation state: display units on image " << m_image << " of series "
                                                                                   << m_series << " without a size");
            x *= static_cast<float>(m_columns);
            y *= static_cast<float>(m_rows);
        }
        y /= m_rowRatio;
    }

private:
    int32_t m_series;
    int32_t m_image;
    int32_t m_columns = 0;
    int32_t m_rows = 0;
    float m_rowRatio = 1.0f;
};

// Appends the annotation with the common settings to the frame's list,
// before any point is added; null (and nothing kept) without a frame record.
template <class T>
T* append(std::unique_ptr<T> annotation, const Target& target)
{
    annotation->SetFromPresentationState(true);
    annotation->SetLayer(target.layer);
    annotation->SetVisible(!target.hidden);
    tagFrameDataEx* frame = target.store != nullptr
                                ? target.store->GetFrameData(target.series, target.image, target.frame)
                                : nullptr;
    if (frame == nullptr) {
        QV_LOG(QV_LOG_ERROR, "Presentation state: no frame " << target.frame << " of image " << target.image
                                                             << " in series " << target.series);
        return nullptr;
    }
    T* kept = annotation.get();
    frame->PRGraphics.push_back(std::move(annotation));
    return kept;
}

// A point without an input position at whole pixels (x, y), cut toward zero.
void addPoint(QVAnnotationPointList& annotation, float x, float y)
{
    QVAnnotationPoint* point = annotation.AddPoint(std::make_unique<QVAnnotationPoint>(-1, -1));
    QVAnnotationPoint::SetImagePosition(point, TruncateToInt(x), TruncateToInt(y));
}

// Point `index` of the object in image pixels; false when it cannot be read.
bool readPoint(const PrGraphicObject& object, size_t index, const PrCoordinates& coordinates, float& x, float& y)
{
    if (index >= object.Points.size() || !object.Points[index].Readable)
        return false;
    x = object.Points[index].X;
    y = object.Points[index].Y;
    coordinates.map(x, y, object.Units);
    return true;
}

QVAnnotationFloat* appendShape(int32_t type, const Target& target)
{
    return append(std::make_unique<QVAnnotationFloat>(type), target);
}

} // namespace

void ImportPrPoints(TDataMan* store, const PrGraphicObject& object, const TQVString&, int32_t series,
                    int32_t image, int32_t frame, const TQVString& layer, bool hidden)
{
    const Target target{store, series, image, frame, layer, hidden};
    const PrCoordinates coordinates(store, series, image);
    const size_t count = object.Points.size();
    for (size_t i = 0; i < count; ++i) {
        float x = 0.0f;
        float y = 0.0f;
        if (!readPoint(object, i, coordinates, x, y))
            continue;
        if (QVAnnotationFloat* falling = appendShape(AnnotationLine, target)) {
            addPoint(*falling, x - CrossArm, y - CrossArm);
            addPoint(*falling, x + CrossArm, y + CrossArm);
        }
        if (QVAnnotationFloat* rising = appendShape(AnnotationLine, target)) {
            addPoint(*rising, x + CrossArm, y - CrossArm);
            addPoint(*rising, x - CrossArm, y + CrossArm);
        }
    }
}

void ImportPrPolyline(TDataMan* store, const PrGraphicObject& object, const TQVString&, int32_t series,
                      int32_t image, int32_t frame, const TQVString& layer, bool hidden)
{
    const Target target{store, series, image, frame, layer, hidden};
    QVAnnotationFloat* outline = appendShape(AnnotationArea, target);
    if (outline == nullptr)
        return;
    outline->SetFilled(object.Filled);
    outline->SetInterpolated(object.Type == DVPST_interpolated);
    const PrCoordinates coordinates(store, series, image);
    const size_t count = object.Points.size();
    for (size_t i = 0; i < count; ++i) {
        float x = 0.0f;
        float y = 0.0f;
        if (readPoint(object, i, coordinates, x, y))
            addPoint(*outline, x, y);
    }
}

void ImportPrInterpolated(TDataMan* store, const PrGraphicObject& object, const TQVString& characterSet,
                          int32_t series, int32_t image, int32_t frame, const TQVString& layer, bool hidden)
{
    ImportPrPolyline(store, object, characterSet, series, image, frame, layer, hidden);
}

void ImportPrCircle(TDataMan* store, const PrGraphicObject& object, const TQVString&, int32_t series,
                    int32_t image, int32_t frame, const TQVString& layer, bool hidden)
{
    const Target target{store, series, image, frame, layer, hidden};
    QVAnnotationFloat* circle = appendShape(AnnotationEllipse, target);
    if (circle == nullptr)
        return;
    circle->SetFilled(object.Filled);
    const PrCoordinates coordinates(store, series, image);
    // The centre and a point on the circle; a point that cannot be read
    // counts as (0, 0).
    float x0 = 0.0f;
    float y0 = 0.0f;
    float x1 = 0.0f;
    float y1 = 0.0f;
    if (!readPoint(object, 0, coordinates, x0, y0))
        x0 = y0 = 0.0f;
    if (!readPoint(object, 1, coordinates, x1, y1))
        x1 = y1 = 0.0f;
    const float r = std::sqrt((x1 - x0) * (x1 - x0) + (y1 - y0) * (y1 - y0));
    addPoint(*circle, x0 - r, y0 - r);
    addPoint(*circle, x0 + r, y0 + r);
}

void ImportPrEllipse(TDataMan* store, const PrGraphicObject& object, const TQVString&, int32_t series,
                     int32_t image, int32_t frame, const TQVString& layer, bool hidden)
{
    const Target target{store, series, image, frame, layer, hidden};
    QVAnnotationFloat* ellipse = appendShape(AnnotationEllipse, target);
    if (ellipse == nullptr)
        return;
    ellipse->SetFilled(object.Filled);
    const PrCoordinates coordinates(store, series, image);
    float minX = BoxMinimumSeed;
    float minY = BoxMinimumSeed;
    float maxX = BoxMaximumSeed;
    float maxY = BoxMaximumSeed;
    bool any = false;
    const size_t count = object.Points.size();
    for (size_t i = 0; i < count; ++i) {
        float x = 0.0f;
        float y = 0.0f;
        if (!readPoint(object, i, coordinates, x, y))
            continue;
        any = true;
        if (x < minX)
            minX = std::trunc(x);
        if (x > maxX)
            maxX = std::trunc(x);
        if (y < minY)
            minY = std::trunc(y);
        if (y > maxY)
            maxY = std::trunc(y);
    }
    // Without a readable point the box would be the seeds themselves; the
    // ellipse stays without points like every other unreadable graphic.
    if (!any)
        return;
    addPoint(*ellipse, minX, minY);
    addPoint(*ellipse, maxX, maxY);
}

void ImportPrText(TDataMan* store, const PrTextObject& object, const TQVString& characterSet, int32_t series,
                  int32_t image, int32_t frame, const TQVString& layer, bool hidden)
{
    const Target target{store, series, image, frame, layer, hidden};
    QVAnnotationText* annotation = append(std::make_unique<QVAnnotationText>(AnnotationText), target);
    if (annotation == nullptr)
        return;
    const PrCoordinates coordinates(store, series, image);
    float x = 0.0f;
    float y = 0.0f;
    if (object.HasAnchor) {
        x = object.AnchorX;
        y = object.AnchorY;
        coordinates.map(x, y, object.AnchorUnits);
    } else if (object.HasBox) {
        x = object.BoxX;
        y = object.BoxY;
        coordinates.map(x, y, object.BoxUnits);
    }
    addPoint(*annotation, x, y);

    const QVDicomTextCodec codec = QVDicomTextCodec::forCharacterSet(characterSet);
    annotation->SetText(codec.decode(object.Text, DcmVR(EVR_ST)));
}

// The annotation classes themselves: the point list, texts, values, the MPR
// control's centre, and copying an annotation.

#include "QVAnnotationPointList.h"

#include <string>

namespace {

// Byte length of the first `count` characters of UTF-8 text. A byte that
// continues a sequence never starts a character, so a malformed text is
// still cut between whole sequences.
size_t prefixBytes(const std::string& text, size_t count)
{
    size_t characters = 0;
    for (size_t i = 0; i < text.size(); ++i) {
        const bool continuation = (static_cast<unsigned char>(text[i]) & 0xC0) == 0x80;
        if (!continuation) {
            if (characters == count)
                return i;
            ++characters;
        }
    }
    return text.size();
}

} // namespace

// ---- point list -------------------------------------------------------------------

QVAnnotationPoint* QVAnnotationPointList::GetPoint(int32_t n) const
{
    if (n < 0 || static_cast<size_t>(n) >= points.size())
        return nullptr;
    return points[static_cast<size_t>(n)].get();
}

QVAnnotationPoint* QVAnnotationPointList::AddPoint(std::unique_ptr<QVAnnotationPoint> point)
{
    if (point == nullptr)
        return nullptr;
    points.push_back(std::move(point));
    return points.back().get();
}

void QVAnnotationPointList::CopyInto(QVAnnotationPointList& target) const
{
    target.drawStep = drawStep;
    target.hasOwnColour = hasOwnColour;
    target.colour = colour;
    target.fillColour = fillColour;
    target.widePen = widePen;
    target.noCentreMark = noCentreMark;
    target.filled = filled;
    target.interpolated = interpolated;
    target.visible = visible;
    target.layer = layer;
    target.fromPresentationState = fromPresentationState;
    for (const auto& point : points)
        target.AddPoint(QVAnnotationPoint::Copy(point.get()));
}

std::unique_ptr<BQVAnnotation> QVAnnotationPointList::Clone() const
{
    auto copy = std::make_unique<QVAnnotationPointList>(type);
    CopyInto(*copy);
    return copy;
}

// ---- text ---------------------------------------------------------------------------

void QVAnnotationText::SetText(const TQVString& value)
{
    text = TQVString(value.substr(0, prefixBytes(value, MaxTextLength)));
}

void QVAnnotationText::CopyTextInto(QVAnnotationText& target) const
{
    CopyInto(target);
    target.text = text;
}

std::unique_ptr<BQVAnnotation> QVAnnotationText::Clone() const
{
    auto copy = std::make_unique<QVAnnotationText>(type);
    CopyTextInto(*copy);
    return copy;
}

// ---- values ---------------------------------------------------------------------------

void QVAnnotationFloat::CopyValuesInto(QVAnnotationFloat& target) const
{
    CopyTextInto(target);
    target.value0 = value0;
    target.value1 = value1;
    target.value2 = value2;
    target.value3 = value3;
    target.measured = measured;
}

std::unique_ptr<BQVAnnotation> QVAnnotationFloat::Clone() const
{
    auto copy = std::make_unique<QVAnnotationFloat>(type);
    CopyValuesInto(*copy);
    return copy;
}

// ---- MPR control ------------------------------------------------------------------------

QVMPRAnno::QVMPRAnno(int32_t typeCode, int32_t width, int32_t height)
    : QVAnnotationFloat(typeCode), centre(std::make_unique<QVAnnotationPoint>(0, 0)), imageWidth(width),
      imageHeight(height)
{
}

std::unique_ptr<BQVAnnotation> QVMPRAnno::Clone() const
{
    return nullptr;
}

// The annotation classes themselves: the point list, texts, values, the MPR
// control's centre, and copying an annotation.

#include "QVAnnotationPointList.h"

#include <cstdlib>
#include <string>

namespace {

// The pixels a click may leave between the points of a shape: a shape
// starts with its second point this far from the first, and a hand that
// clicks may move by as much.
constexpr int32_t ClickSlack = 2;

// Exact equality with no slack; both references must be bound to existing points, so callers test
// for null first.
bool samePlace(const QVAnnotationPoint& a, const QVAnnotationPoint& b)
{
    return a.x == b.x && a.y == b.y;
}

// Byte length of the first `count` characters of UTF-8 text. A byte that
// continues a sequence never starts a character, so a malformed text is
// still cut between whole sequences.
size_t prefixBytes(const std::string& text, size_t count)
{
    size_t characters = 0;
    for (size_t i = 0; i < text.size(); ++i) {
        const bool continuation = (static_cast<unsigned char>(text[i]) & 0xC0) == 0x80;
        if (!continuation) {
            // The test comes before the increment, so the cut falls where character count + 1
            // starts and the continuation bytes of the last kept one stay in. For the bytes 61 C3
            // A9, a count of 1 returns 1 and a count of 2 returns the full size, 3.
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
    // The vector holds pointers, so this address stays valid when later additions make the vector
    // grow.
    return points.back().get();
}

// Points are appended, not replaced, so the target must start without any or it ends up with both
// sets.
void QVAnnotationPointList::CopyInto(QVAnnotationPointList& target) const
{
    target.drawStep = drawStep;
    // Flag and colour are copied as fields because SetColor would turn the flag on even for an
    // annotation that uses the default pen.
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

// Each copyable class overrides this to build its own type and then runs its copy helper, which
// calls the parent's helper first. A subclass that adds fields needs both, or its clones lose
// them.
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

// ---- size ----------------------------------------------------------------------------

bool DrawnWithoutSize(const BQVAnnotation& annotation)
{
    const auto* list = dynamic_cast<const QVAnnotationPointList*>(&annotation);
    // The MPR control is also a point list but keeps its centre outside the list, so with an empty
    // list it would otherwise count as having no size.
    if (list == nullptr || dynamic_cast<const QVMPRAnno*>(&annotation) != nullptr)
        return false;
    if (annotation.GetType() == AnnotationText) {
        const auto* text = dynamic_cast<const QVAnnotationText*>(&annotation);
        return text != nullptr && text->GetText().empty();
    }
    if (annotation.GetType() == AnnotationAngle) {
        const QVAnnotationPoint* vertex = list->GetPoint(1);
        const QVAnnotationPoint* start = list->GetPoint(2);
        const QVAnnotationPoint* end = list->GetPoint(3);
        // Points 0 and 1 form one leg, 2 and 3 the other. A non-null point 1 proves that point 0
        // exists, so the dereference holds. The second leg is compared only once both its ends
        // exist.
        return vertex == nullptr || samePlace(*list->GetPoint(0), *vertex) ||
               (start != nullptr && end != nullptr && samePlace(*start, *end));
    }
    if (list->GetPointCount() == 0)
        return true;
    const QVAnnotationPoint* first = list->GetPoint(0);
    for (int32_t i = 1; i < list->GetPointCount(); ++i) {
        const QVAnnotationPoint* point = list->GetPoint(i);
        // Each axis is measured from the first point, not between neighbours. From (10, 10), a
        // point at (12, 8) is still within the slack, while (13, 10) gives the shape a size. A
        // single point never enters the loop and has none.
        if (std::abs(point->x - first->x) > ClickSlack || std::abs(point->y - first->y) > ClickSlack)
            return false;
    }
    return true;
}

// ---- MPR control ------------------------------------------------------------------------

QVMPRAnno::QVMPRAnno(int32_t typeCode, int32_t width, int32_t height)
    : QVAnnotationFloat(typeCode), centre(std::make_unique<QVAnnotationPoint>(0, 0)), imageWidth(width),
      imageHeight(height)
{
}

// Without this override the inherited Clone would return a plain QVAnnotationFloat lacking the
// centre and image size. Code that clones through the base class must expect null.
std::unique_ptr<BQVAnnotation> QVMPRAnno::Clone() const
{
    return nullptr;
}

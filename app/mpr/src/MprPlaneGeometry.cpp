// Position and orientation of a reconstructed image, from the geometry the
// store holds for the source series' first and last image. Every
// intermediate value is a single-precision float.

#include "Tmprf.h"

#include "QVAnnotationPointList.h"
#include "MprNumberText.h"
#include "SettingsGlobals.h"
#include "TDataMan.h"
#include "ValueTextParsers.h"

#include <cmath>

namespace {

struct Vec3
{
    float v[3] = {};
};

Vec3 vecOf(const float* values)
{
    return Vec3{{values[0], values[1], values[2]}};
}

Vec3 plus(const Vec3& a, const Vec3& b)
{
    return Vec3{{a.v[0] + b.v[0], a.v[1] + b.v[1], a.v[2] + b.v[2]}};
}

Vec3 minus(const Vec3& a, const Vec3& b)
{
    return Vec3{{a.v[0] - b.v[0], a.v[1] - b.v[1], a.v[2] - b.v[2]}};
}

Vec3 scaledBy(const Vec3& a, float f)
{
    return Vec3{{a.v[0] * f, a.v[1] * f, a.v[2] * f}};
}

// A quotient whose divisor is 0 is 0.
Vec3 divided(const Vec3& a, float d)
{
    if (d == 0.0f)
        return Vec3{};
    return Vec3{{a.v[0] / d, a.v[1] / d, a.v[2] / d}};
}

float dot(const Vec3& a, const Vec3& b)
{
    return a.v[0] * b.v[0] + a.v[1] * b.v[1] + a.v[2] * b.v[2];
}

// The direction of a; a zero vector (no geometry to give) stays zero.
Vec3 unit(const Vec3& a)
{
    const float length = std::sqrt(dot(a, a));
    if (!(length > 0.0f) || !std::isfinite(length))
        return Vec3{};
    return divided(a, length);
}

TQVString floatTexts(const float* values, int count)
{
    TQVString text;
    for (int n = 0; n < count; ++n)
        text += (n == 0 ? "" : "\\") + MprDecimalText(values[n]);
    return ::CommaToDot(text);
}

TQVString twoDecimalTexts(const float* values, int count)
{
    TQVString text;
    for (int n = 0; n < count; ++n)
        text += (n == 0 ? "" : "\\") + MprTwoDecimalsText(values[n]);
    return ::CommaToDot(text);
}

} // namespace

float Tmprf::SlabShiftPixels(int32_t image, float spacing)
{
    const int32_t middle = static_cast<int32_t>(std::ceil(static_cast<double>(MPRSliceCount) * 0.5));
    if (spacing == 0.0f)
        return 0.0f;
    const double pixels = static_cast<double>(middle - image) * static_cast<double>(MPRSliceThickness) / spacing;
    if (!std::isfinite(pixels) || std::fabs(pixels) >= 1e9)
        return 0.0f;
    return static_cast<float>(std::lround(pixels));
}

void Tmprf::ComputePlaneGeometry(TQVString& position, TQVString& orientation, int32_t, int32_t source,
                                 int32_t image, int32_t target)
{
    TDataMan* store = Store();
    position.clear();
    orientation.clear();
    if (store == nullptr)
        return;

    Vec3 p1, r, c, pn;
    float s = 0.0f;
    const SerieBilder* sourceRecord = store->HasSerieBilder(source);
    const MprSourceStack stack = SourceStack(source);
    if (const DataChange* first = store->HasDataChange(source, 1)) {
        r = vecOf(first->RowCosines);
        c = vecOf(first->ColumnCosines);
        s = first->PixelSpacing;
        if (const MprSourceSlice* slice = stack.Slice(1))
            p1 = vecOf(slice->Position);
    }
    const MprSourceSlice* lastSlice = stack.Slice(stack.Count());
    if (lastSlice != nullptr && (stack.Enhanced || store->HasDataChange(source, lastSlice->Image) != nullptr))
        pn = vecOf(lastSlice->Position);

    const SerieBilder* targetRecord = store->HasSerieBilder(target);
    const int32_t kind = targetRecord != nullptr ? targetRecord->SeriesKind : 0;
    const DataChange* own = store->HasDataChange(target, image);
    const int32_t line = own != nullptr ? own->ReconstructionValue : 0;
    const DataChange* firstBuilt = store->HasDataChange(target, 1);
    // Image 1 exists once the store holds an object for it, in memory or moved out.
    const HGLOBAL firstObject = store->PeekHDO(target, 1);
    const bool firstExists =
        firstBuilt != nullptr && HoldsObject(firstObject);

    // Rows lie one pixel spacing apart on the line from image 1 to image n.
    const Vec3 columnDirection = unit(minus(pn, p1));

    Vec3 where;
    float six[6] = {};
    // Unit vectors at right angles: a stack whose images are not stacked
    // straight along their normal (a tilted gantry) keeps the column
    // direction nearest the line from image 1 to image n.
    auto setDirections = [&six](const Vec3& row, const Vec3& column) {
        const Vec3 rowUnit = unit(row);
        const Vec3 columnUnit = unit(minus(column, scaledBy(rowUnit, dot(column, rowUnit))));
        for (int axis = 0; axis < 3; ++axis) {
            six[axis] = rowUnit.v[axis];
            six[3 + axis] = columnUnit.v[axis];
        }
    };
    auto takeFirstOrientation = [&] {
        for (int axis = 0; axis < 3; ++axis) {
            six[axis] = firstBuilt->RowCosines[axis];
            six[3 + axis] = firstBuilt->ColumnCosines[axis];
        }
    };

    if (kind == 10 || kind == 11) {
        const float step = s * static_cast<float>(line);
        where = plus(p1, scaledBy(kind == 10 ? c : r, step));
        if (firstExists) {
            takeFirstOrientation();
        } else {
            setDirections(kind == 10 ? r : c, columnDirection);
        }
        position = floatTexts(where.v, 3);
        orientation = kind == 10 ? floatTexts(six, 6) : twoDecimalTexts(six, 6);
        return;
    }

    // Oblique: image M of the slab lies on the cut line, the others are
    // moved parallel to it by the exact distance, rounded to whole pixels;
    // all of them run along the cut line's own direction.
    MprCutLine cut;
    obliqueCutLine(sourceRecord, SlabShiftPixels(image, s), cut);
    where = plus(plus(p1, scaledBy(r, s * static_cast<float>(cut.X1))), scaledBy(c, s * static_cast<float>(cut.Y1)));
    const Vec3 along = plus(scaledBy(r, static_cast<float>(cut.DirectionX)), scaledBy(c, static_cast<float>(cut.DirectionY)));
    setDirections(along, columnDirection);
    position = floatTexts(where.v, 3);
    orientation = floatTexts(six, 6);
}

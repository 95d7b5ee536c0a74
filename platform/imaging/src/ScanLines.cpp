// The scan line: where the plane of one image (the source) cuts another image
// (the target), in the target's drawing coordinates, and the projection of a
// point of the target into the source for the 3D cursor.
//
// Image coordinates: column i and row j of the pixel centres (the first pixel
// is (0, 0)); a pixel covers i - 0.5 .. i + 0.5. Bitmap coordinates put the
// picture's top left corner at (0, 0) with the bitmap's pixel size; drawing
// coordinates scale those and then flip, mirror and turn them as the tile
// shows the image.

#include "ExportGuard.h"
#include "ZirivavApi.h"

#include <array>
#include <cmath>
#include <vector>

namespace {

using Vec3 = std::array<double, 3>;

Vec3 vec(const float* v) { return {v[0], v[1], v[2]}; }
double dot(const Vec3& a, const Vec3& b) { return a[0] * b[0] + a[1] * b[1] + a[2] * b[2]; }
Vec3 cross(const Vec3& a, const Vec3& b)
{
    return {a[1] * b[2] - a[2] * b[1], a[2] * b[0] - a[0] * b[2], a[0] * b[1] - a[1] * b[0]};
}
Vec3 minus(const Vec3& a, const Vec3& b) { return {a[0] - b[0], a[1] - b[1], a[2] - b[2]}; }
double norm(const Vec3& a) { return std::sqrt(dot(a, a)); }

struct Point {
    double x;
    double y;
};

int32_t toInt(double v)
{
    if (!std::isfinite(v))
        return 0;
    const double r = std::round(v);
    return r > 2.0e9 ? 2000000000 : r < -2.0e9 ? -2000000000 : static_cast<int32_t>(r);
}

// Bitmap size of an image: the given one, else its rows and columns.
void bitmapSize(const ScanlineBlock& b, double& width, double& height)
{
    width = b.BitmapWidth > 0 ? b.BitmapWidth : b.Columns;
    height = b.BitmapHeight > 0 ? b.BitmapHeight : b.Rows;
}

// Image coordinates to drawing coordinates.
Point toDrawing(const ScanlineBlock& b, double i, double j, double scaleX, double scaleY, const RotationState& rotation)
{
    double bw = 0, bh = 0;
    bitmapSize(b, bw, bh);
    double x = (i + 0.5) * bw / b.Columns * scaleX;
    double y = (j + 0.5) * bh / b.Rows * scaleY;
    const double w = bw * scaleX;
    const double h = bh * scaleY;
    // Flipped is the left-right mirror and Mirrored the top-bottom one, as the
    // viewer's flip and reverse operations show the image.
    if (rotation.Flipped != 0)
        x = w - x;
    if (rotation.Mirrored != 0)
        y = h - y;
    const int turn = ((rotation.Rotation % 360) + 360) % 360;
    if (turn == 90)
        return {h - y, x};
    if (turn == 270)
        return {y, w - x};
    if (turn == 180)
        return {w - x, h - y};
    return {x, y};
}

bool hasGeometry(const ScanlineBlock& b)
{
    return b.Columns > 0 && b.Rows > 0 && b.RowSpacing != 0.0f && b.ColumnSpacing != 0.0f &&
           norm(vec(b.ImageOrientation)) > 0.0 && norm(vec(b.ImageOrientation + 3)) > 0.0;
}

// The segment of the line a*i + b*j + k = 0 inside the image's pixel area.
bool clipLine(double a, double b, double k, double columns, double rows, Point& p1, Point& p2)
{
    const double i0 = -0.5, i1 = columns - 0.5, j0 = -0.5, j1 = rows - 0.5;
    std::vector<Point> hits;
    auto add = [&](double i, double j) {
        for (const Point& p : hits) {
            if (std::fabs(p.x - i) < 1e-9 && std::fabs(p.y - j) < 1e-9)
                return;
        }
        hits.push_back({i, j});
    };
    if (std::fabs(b) > 1e-12) {
        for (double i : {i0, i1}) {
            const double j = -(a * i + k) / b;
            if (j >= j0 - 1e-9 && j <= j1 + 1e-9)
                add(i, std::fmin(std::fmax(j, j0), j1));
        }
    }
    if (std::fabs(a) > 1e-12) {
        for (double j : {j0, j1}) {
            const double i = -(b * j + k) / a;
            if (i >= i0 - 1e-9 && i <= i1 + 1e-9)
                add(std::fmin(std::fmax(i, i0), i1), j);
        }
    }
    if (hits.size() < 2)
        return false;
    // The two hits farthest apart (a line through a corner may hit three edges).
    size_t best1 = 0, best2 = 1;
    double bestDistance = -1.0;
    for (size_t m = 0; m < hits.size(); ++m) {
        for (size_t n = m + 1; n < hits.size(); ++n) {
            const double d = std::hypot(hits[m].x - hits[n].x, hits[m].y - hits[n].y);
            if (d > bestDistance) {
                bestDistance = d;
                best1 = m;
                best2 = n;
            }
        }
    }
    if (bestDistance <= 1e-9)
        return false;
    p1 = hits[best1];
    p2 = hits[best2];
    return true;
}

} // namespace

extern "C" {

int16_t P_AddScanLines(HDC /*dc*/, ScanlineParams* params, int32_t, int32_t, int32_t, int32_t, int32_t, int32_t,
                       int32_t, int32_t, int32_t, int32_t, int32_t, float scaleX, float scaleY,
                       const RotationState* rotation)
try {
    if (params == nullptr)
        return ZV_ERR_ARGUMENT;
    ScanlineBlock& target = params->Target;
    ScanlineBlock& source = params->Source;
    source.X1 = source.Y1 = source.X2 = source.Y2 = 0;
    const RotationState none;
    const RotationState& turn = rotation != nullptr ? *rotation : none;
    if (!hasGeometry(target) || !hasGeometry(source))
        return 0;

    const Vec3 targetRow = vec(target.ImageOrientation);
    const Vec3 targetColumn = vec(target.ImageOrientation + 3);
    const Vec3 targetOrigin = vec(target.ImagePosition);
    const Vec3 sourceRow = vec(source.ImageOrientation);
    const Vec3 sourceColumn = vec(source.ImageOrientation + 3);
    const Vec3 sourceOrigin = vec(source.ImagePosition);

    if (source.UsePoint != 0) {
        // The target's point (bitmap coordinates) in patient space, then in
        // the source image, in the source's drawing coordinates.
        double bw = 0, bh = 0;
        bitmapSize(target, bw, bh);
        const double i = target.PointColumn * double(target.Columns) / bw - 0.5;
        const double j = target.PointRow * double(target.Rows) / bh - 0.5;
        Vec3 point = targetOrigin;
        for (int c = 0; c < 3; ++c)
            point[c] += targetRow[c] * i * target.ColumnSpacing + targetColumn[c] * j * target.RowSpacing;
        const Vec3 offset = minus(point, sourceOrigin);
        const double si = dot(offset, sourceRow) / norm(sourceRow) / source.ColumnSpacing;
        const double sj = dot(offset, sourceColumn) / norm(sourceColumn) / source.RowSpacing;
        const double zoom = source.ZoomFactor != 0.0f ? source.ZoomFactor : 1.0;
        ScanlineBlock sourceShape = source;
        sourceShape.BitmapWidth = 0;
        sourceShape.BitmapHeight = 0;
        const Point projected = toDrawing(sourceShape, si, sj, zoom, zoom, source.Rotation);
        source.ProjectedColumn = toInt(projected.x);
        source.ProjectedRow = toInt(projected.y);
    }

    Vec3 normal = cross(sourceRow, sourceColumn);
    const double length = norm(normal);
    if (length == 0.0)
        return 0;
    for (double& c : normal)
        c /= length;
    // Signed distance of target pixel (i, j) from the source plane: a*i + b*j + k.
    const double a = dot(normal, targetRow) * target.ColumnSpacing;
    const double b = dot(normal, targetColumn) * target.RowSpacing;
    const double k = dot(normal, minus(targetOrigin, sourceOrigin));
    const double scale = std::fmax(std::fabs(target.ColumnSpacing), std::fabs(target.RowSpacing));
    if (std::fabs(a) < 1e-7 * scale && std::fabs(b) < 1e-7 * scale)
        return 0;   // parallel planes
    Point p1{}, p2{};
    if (!clipLine(a, b, k, target.Columns, target.Rows, p1, p2))
        return 0;
    const double sx = scaleX != 0.0f ? scaleX : 1.0;
    const double sy = scaleY != 0.0f ? scaleY : 1.0;
    const Point d1 = toDrawing(target, p1.x, p1.y, sx, sy, turn);
    const Point d2 = toDrawing(target, p2.x, p2.y, sx, sy, turn);
    source.X1 = toInt(d1.x);
    source.Y1 = toInt(d1.y);
    source.X2 = toInt(d2.x);
    source.Y2 = toInt(d2.y);
    if (source.X1 == 0 && source.Y1 == 0 && source.X2 == 0 && source.Y2 == 0)
        return 0;
    return 1;
} catch (...) {
    return CurrentExceptionStatus();
}

} // extern "C"

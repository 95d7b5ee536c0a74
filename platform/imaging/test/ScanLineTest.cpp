// Scan lines between two image planes of exact geometry, and the 3D cursor's
// projection of a point.

#include "ZirivavApi.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <utility>

namespace {

// The six orientation values are the direction of a row followed by the direction of a column, as
// in the DICOM attribute. One spacing and one size serve both axes, so each test image is square
// with square pixels. Fields not named here keep whatever they held.
void setGeometry(ScanlineBlock& b, std::array<float, 3> position, std::array<float, 6> orientation, float spacing,
                 int16_t size)
{
    std::copy(position.begin(), position.end(), b.ImagePosition);
    std::copy(orientation.begin(), orientation.end(), b.ImageOrientation);
    b.RowSpacing = spacing;
    b.ColumnSpacing = spacing;
    b.Rows = size;
    b.Columns = size;
}

// An axial target of 100 x 100 one-millimetre pixels at the origin.
ScanlineParams axialTarget()
{
    // The bitmap size stays unset here, and the expected lines then follow from the 100 x 100
    // image grid: at scale 2 they run from 0 to 200.
    ScanlineParams params;
    setGeometry(params.Target, {0, 0, 0}, {1, 0, 0, 0, 1, 0}, 1.0f, 100);
    params.Source.X1 = 77;   // stale end points are overwritten
    return params;
}

// Runs the call under test with fixed values for the arguments no test varies, and the same scale
// for both axes. The result is written into params.Source. The rotation is taken by value so that
// its address can be passed on; it is valid only during the call.
int16_t addScanLines(ScanlineParams& params, float scale, RotationState rotation = {})
{
    return P_AddScanLines(nullptr, &params, 0, 0, 0, 0, 1, 0, 2, 16, 8, 1, 0, scale, scale, &rotation);
}

// Sorts the two ends, by x and then by y, so that a test does not depend on the direction in which
// the line was computed: (62, 200), (62, 0) becomes (62, 0), (62, 200).
std::pair<std::pair<int, int>, std::pair<int, int>> endPoints(const ScanlineBlock& b)
{
    auto p1 = std::make_pair(b.X1, b.Y1);
    auto p2 = std::make_pair(b.X2, b.Y2);
    if (p2 < p1)
        std::swap(p1, p2);
    return {p1, p2};
}

using Line = std::pair<std::pair<int, int>, std::pair<int, int>>;

} // namespace

struct ScanCase {
    const char* Name;
    RotationState Rotation;
    // Must list the smaller end first, because it is compared with the sorted result of endPoints.
    Line Expected;
};

class SagittalLineTest : public ::testing::TestWithParam<ScanCase> {};

TEST_P(SagittalLineTest, GivesTheIntersectionInDrawingCoordinates)
{
    ScanlineParams params = axialTarget();
    // The sagittal plane x = 30.25 mm: image column 30.25, bitmap x 30.75.
    setGeometry(params.Source, {30.25f, 0, 0}, {0, 1, 0, 0, 0, -1}, 1.0f, 64);
    ASSERT_EQ(1, addScanLines(params, 2.0f, GetParam().Rotation));
    EXPECT_EQ(GetParam().Expected, endPoints(params.Source));
}

// At scale 2 the line lies at 30.75 * 2 = 61.5, rounded to 62. Flipped, it lies at 200 - 61.5 =
// 138.5, rounded to 139. A right turn makes the distance from the left edge the distance from the
// top, 62; a left turn measures it from the bottom, 139. The mirror only swaps the ends of a
// vertical line.
INSTANTIATE_TEST_SUITE_P(
    Rotations, SagittalLineTest,
    ::testing::Values(ScanCase{"plain", {0, 0, 0}, {{62, 0}, {62, 200}}},
                      ScanCase{"mirrored", {1, 0, 0}, {{62, 0}, {62, 200}}},
                      ScanCase{"flipped", {0, 1, 0}, {{139, 0}, {139, 200}}},
                      ScanCase{"turnedRight", {0, 0, 90}, {{0, 62}, {200, 62}}},
                      ScanCase{"turnedLeft", {0, 0, -90}, {{0, 139}, {200, 139}}}),
    [](const ::testing::TestParamInfo<ScanCase>& info) { return std::string(info.param.Name); });

TEST(ScanLine, TheMirrorFlipsTopToBottomAndTheFlipLeftToRight)
{
    // The coronal plane y = 30.25 mm gives a horizontal line, so only the
    // top-bottom mirror moves it.
    const struct {
        RotationState Rotation;
        Line Expected;
    } cases[] = {{{0, 0, 0}, {{0, 62}, {200, 62}}},
                 {{1, 0, 0}, {{0, 139}, {200, 139}}},
                 {{0, 1, 0}, {{0, 62}, {200, 62}}},
                 {{1, 1, 0}, {{0, 139}, {200, 139}}}};
    for (const auto& c : cases) {
        ScanlineParams params = axialTarget();
        // Bitmap y is (30.25 + 0.5) * 2 = 61.5, so 62; mirrored, 200 - 61.5 gives 139.
        setGeometry(params.Source, {0, 30.25f, 0}, {1, 0, 0, 0, 0, -1}, 1.0f, 64);
        ASSERT_EQ(1, addScanLines(params, 2.0f, c.Rotation));
        EXPECT_EQ(c.Expected, endPoints(params.Source)) << c.Rotation.Mirrored << c.Rotation.Flipped;
    }
}

TEST(ScanLine, ObliquePlaneCrossesTheDiagonal)
{
    ScanlineParams params = axialTarget();
    // The plane x = y through the origin.
    setGeometry(params.Source, {0, 0, 0}, {0.70710678f, 0.70710678f, 0, 0, 0, 1}, 1.0f, 64);
    ASSERT_EQ(1, addScanLines(params, 1.0f));
    // The half-pixel shift is equal on both axes, so the line still meets the corners exactly.
    EXPECT_EQ((Line{{0, 0}, {100, 100}}), endPoints(params.Source));
}

TEST(ScanLine, TheBitmapSizeScalesTheImageGrid)
{
    ScanlineParams params = axialTarget();
    // Two bitmap pixels per image column replace the scale of 2 used above: 30.75 * 2 * 1 = 61.5,
    // again 62.
    params.Target.BitmapWidth = 200;   // a bitmap twice the image's size
    params.Target.BitmapHeight = 200;
    setGeometry(params.Source, {30.25f, 0, 0}, {0, 1, 0, 0, 0, -1}, 1.0f, 64);
    ASSERT_EQ(1, addScanLines(params, 1.0f));
    EXPECT_EQ((Line{{62, 0}, {62, 200}}), endPoints(params.Source));
}

TEST(ScanLine, ParallelPlanesGiveFourZeros)
{
    ScanlineParams params = axialTarget();
    // Both planes are perpendicular to z, 5 mm apart, so they never meet.
    setGeometry(params.Source, {0, 0, 5.0f}, {1, 0, 0, 0, 1, 0}, 1.0f, 100);
    EXPECT_EQ(0, addScanLines(params, 1.0f));
    // axialTarget left 77 here, so a zero shows that the call cleared it.
    EXPECT_EQ(0, params.Source.X1);
    EXPECT_EQ(0, params.Source.Y1);
    EXPECT_EQ(0, params.Source.X2);
    EXPECT_EQ(0, params.Source.Y2);
}

TEST(ScanLine, APlaneBesideTheImageGivesFourZeros)
{
    ScanlineParams params = axialTarget();
    // The planes do intersect, but at x = 500 mm, while the target ends near 100 mm.
    setGeometry(params.Source, {500.0f, 0, 0}, {0, 1, 0, 0, 0, -1}, 1.0f, 64);
    EXPECT_EQ(0, addScanLines(params, 1.0f));
    EXPECT_EQ((Line{{0, 0}, {0, 0}}), endPoints(params.Source));
}

TEST(ScanLine, AnImageWithoutGeometryGivesNoLine)
{
    ScanlineParams params = axialTarget();
    // Zero direction vectors span no plane, so there is no normal to intersect with.
    setGeometry(params.Source, {30, 0, 0}, {0, 0, 0, 0, 0, 0}, 1.0f, 64);
    EXPECT_EQ(0, addScanLines(params, 1.0f));
    EXPECT_EQ(0, params.Source.X1);
    EXPECT_EQ(ZV_ERR_ARGUMENT, P_AddScanLines(nullptr, nullptr, 0, 0, 0, 0, 0, 0, 0, 12, 8, 1, 0, 1, 1, nullptr));
}

TEST(CursorProjection, ThePointLandsInTheSourceImageScaledAndTurned)
{
    ScanlineParams params = axialTarget();
    params.Target.PointColumn = 40;   // bitmap coordinates: pixel (39.5, 9.5) ... (40.5, 10.5)
    params.Target.PointRow = 10;
    // The source plane is x = 30, so the point's 9.5 mm distance from it is dropped by the
    // projection.
    setGeometry(params.Source, {30.0f, 0, 0}, {0, 1, 0, 0, 0, -1}, 2.0f, 64);
    params.Source.UseLine = 1;
    params.Source.UsePoint = 1;
    params.Source.ZoomFactor = 3.0f;
    // The point (39.5, 9.5) mm lies 9.5 mm along the source's rows: column
    // 4.75, row 0; drawn at ((4.75 + 0.5) * 3, 0.5 * 3).
    ASSERT_EQ(1, addScanLines(params, 1.0f));
    EXPECT_EQ(16, params.Source.ProjectedColumn);
    EXPECT_EQ(2, params.Source.ProjectedRow);

    // This is the source's own rotation, which turns the projected point; the one passed to
    // addScanLines turns the line drawn in the target.
    params.Source.Rotation.Rotation = 90;   // shown turned right: (x, y) -> (H - y, x)
    ASSERT_EQ(1, addScanLines(params, 1.0f));
    EXPECT_EQ(191, params.Source.ProjectedColumn);   // 192 - 1.5
    EXPECT_EQ(16, params.Source.ProjectedRow);
}

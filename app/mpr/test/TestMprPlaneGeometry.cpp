// Position and orientation of reconstructed images from an axial source of
// 100 images: P1 = (-100, -100, 0), rows along x, columns along y, 0.5 mm
// pixels, 512 x 512, the last image at z = 99, so 198 rows.

#include "MprTestSupport.h"

#include "MprNumberText.h"

#include <array>
#include <cmath>
#include <set>
#include <sstream>
#include <string>

namespace {

using mprtest::MprForm;

using mprtest::Source;
using mprtest::Target;

// The tests load one axial source, describe a target series by its kind and source line, and ask
// the engine for the position and orientation texts of one target image. Kind 10 cuts along the
// source's rows, 11 along its columns and 12 along an oblique line, whose end points come from
// CutLinePointCall, which the tests replace to see the shifts and to choose the ends. loadSource
// has to succeed before target is called, since the geometry is worked out from the source's
// records.
class MprGeometry : public MprForm
{
protected:
    bool loadSource()
    {
        // The volume is loaded with 8 x 8 pixels to keep 100 slices small, and the size of image 1
        // is raised to 512 x 512 afterwards. The pixel data stays at 8 x 8, so a test that reads
        // pixels must not use this source.
        ctstudy::VolumeSpec spec;
        spec.Count = 100;
        spec.Rows = 8;
        spec.Columns = 8;
        spec.SliceSpacing = 1.0;
        spec.Origin = {-100, -100, 0};
        if (!loadVolume(spec, Source))
            return false;
        // The geometry of 512 x 512 images; the pixels are not read here.
        tagCtrl* first = store.GetControlStruct(Source, 1);
        first->Width = 512;
        first->Height = 512;
        return true;
    }
    void target(int32_t kind, int32_t count, int32_t line)
    {
        allocate(Target, count);
        store.GetSerieBilder(Target)->SeriesKind = kind;
        store.GetSerieBilder(Target)->SourceSeries = Source;
        store.GetSerieBilder(Target)->IsReconstructed = true;
        // The line number goes on all images of the target, so a test can ask for the geometry of
        // whichever image it likes.
        for (int32_t k = 1; k <= count; ++k)
            store.GetDataChange(Target, k)->ReconstructionValue = line;
    }
    // Gives image 1 of the target an object and an orientation of its own.
    void firstImageBuilt(const float row[3], const float column[3])
    {
        // Sixteen bytes are enough, because the tests need image 1 to have an object but do not
        // look at its content.
        store.SetHDO(Target, 1, GlobalAlloc(GHND, 16), true);
        DataChange* first = store.GetDataChange(Target, 1);
        for (int axis = 0; axis < 3; ++axis) {
            first->RowCosines[axis] = row[axis];
            first->ColumnCosines[axis] = column[axis];
        }
    }
    std::pair<TQVString, TQVString> geometry(int32_t columns, int32_t image)
    {
        // Both texts start as "old", so a call that left one of them untouched would show up in
        // the comparison.
        TQVString position = "old";
        TQVString orientation = "old";
        engine->ComputePlaneGeometry(position, orientation, columns, Source, image, Target);
        return {position, orientation};
    }
};

TEST_F(MprGeometry, SourceAsLoaded)
{
    ASSERT_TRUE(loadSource());
    // The slices span 99 mm, which at 0.5 mm pixels makes 99 / 0.5 = 198 rows.
    EXPECT_EQ(engine->HeightFromSource(Source, 1), 198);
    EXPECT_FLOAT_EQ(store.HasDataChange(Source, 100)->ImagePosition[2], 99.0f);
}

TEST_F(MprGeometry, RowsOfTheSource)
{
    ASSERT_TRUE(loadSource());
    target(10, 3, 256);
    // Source row 256 lies at y = -100 + 256 x 0.5 = 28. The plane's rows run along x and its
    // columns along z, from the first slice at z = 0.
    EXPECT_EQ(geometry(512, 2), std::make_pair(TQVString("-100\\28\\0"), TQVString("1\\0\\0\\0\\0\\1")));
    const float row[3] = {0.5f, 0, 0};
    const float column[3] = {0, 0, 2};
    firstImageBuilt(row, column);
    // Once image 1 is built, image 2 takes its orientation from there. The lengths 0.5 and 2 are
    // no unit vectors on purpose: they could not come from a fresh calculation.
    EXPECT_EQ(geometry(512, 2).second, "0.5\\0\\0\\0\\0\\2");
}

TEST_F(MprGeometry, ColumnsOfTheSource)
{
    ASSERT_TRUE(loadSource());
    target(11, 3, 256);
    // Here column 256 gives x = 28 and the rows run along y. This kind writes its orientation with
    // two decimals, so the expected text differs in form from that of kind 10.
    EXPECT_EQ(geometry(512, 2),
              std::make_pair(TQVString("28\\-100\\0"), TQVString("0.00\\1.00\\0.00\\0.00\\0.00\\1.00")));
    const float row[3] = {0.5f, 0, 0};
    const float column[3] = {0, 0, 2};
    firstImageBuilt(row, column);
    EXPECT_EQ(geometry(512, 2).second, "0.50\\0.00\\0.00\\0.00\\0.00\\2.00");
}

TEST_F(MprGeometry, ObliqueImagesLieParallelToTheCutLine)
{
    ASSERT_TRUE(loadSource());
    target(12, 21, 0);
    store.GetSerieBilder(Source)->SeriesAnnotations.push_back(std::make_unique<QVMPRAnno>(18, 512, 512));
    std::vector<float> shifts;
    // Stands in for the cut line with a horizontal one from column 0 to column 511, in hundredths
    // of a pixel. The shift moves it down by whole rows: a shift of 100 gives imageY = 35600, row
    // 356.
    engine->CutLinePointCall = [&shifts](const QVMPRAnno*, int32_t end, float shift) {
        shifts.push_back(shift);
        auto point = std::make_unique<QVAnnotationPoint>(0, 0);
        point->imageX = end == 0 ? 0 : 51100;
        point->imageY = 25600 + static_cast<int32_t>(shift) * 100;
        return point;
    };
    // Image 11 is the middle of 21 and lies on the line itself. Ten steps to either side make 100
    // pixels, so one step is 10 pixels or 5 mm, and the first image lies on the positive side.
    for (const auto& [image, shift] : {std::pair{1, 100.0f}, std::pair{11, 0.0f}, std::pair{21, -100.0f}}) {
        shifts.clear();
        const auto [position, orientation] = geometry(512, image);
        // The line is asked for four end points per image. The last two carry the image's own
        // shift, so the list must be cleared before each call for the indexes to hold.
        ASSERT_EQ(shifts.size(), 4u);
        EXPECT_EQ(shifts[2], shift) << image;
        EXPECT_EQ(shifts[3], shift) << image;
        // Image 1 gives y = -100 + 0.5 x 356 = 78, image 11 gives 28 and image 21 gives -22.
        const float y = -100.0f + 0.5f * (256.0f + shift);
        EXPECT_EQ(position, "-100\\" + MprDecimalText(y) + "\\0") << image;
        // Along the cut line, one pixel spacing per column.
        EXPECT_EQ(orientation, "1\\0\\0\\0\\0\\1") << image;
    }
}

// The six values of an orientation text as two vectors.
std::pair<std::array<double, 3>, std::array<double, 3>> directions(const TQVString& orientation)
{
    // Values missing from a short text stay zero, so the length checks in the caller fail instead
    // of reading past the end.
    std::array<double, 6> six{};
    std::istringstream in(orientation);
    std::string part;
    for (size_t n = 0; n < six.size() && std::getline(in, part, '\\'); ++n)
        six[n] = std::stod(part);
    return {{six[0], six[1], six[2]}, {six[3], six[4], six[5]}};
}

double dot(const std::array<double, 3>& a, const std::array<double, 3>& b)
{
    return a[0] * b[0] + a[1] * b[1] + a[2] * b[2];
}

// Slices a little closer than the pixels (a column of length 0.9984 where the
// rows were spread over the slices) and an oblique cut at 30 degrees whose
// shifted lines end on whole pixels: every image of one plane carries the
// same two orthogonal unit vectors.
TEST_F(MprGeometry, OrientationsAreOrthogonalUnitVectorsSharedByThePlane)
{
    ASSERT_TRUE(loadSource());
    store.GetDataChange(Source, 100)->ImagePosition[2] = 99.0f * 0.9984f;
    store.GetSerieBilder(Source)->SeriesAnnotations.push_back(std::make_unique<QVMPRAnno>(18, 512, 512));
    engine->CutLinePointCall = [](const QVMPRAnno*, int32_t end, float shift) {
        // Ends 200 pixels either side of (256, 256) at 30 degrees, moved
        // across by the shift and given in hundredths.
        const double along = end == 0 ? -200.0 : 200.0;
        auto point = std::make_unique<QVAnnotationPoint>(0, 0);
        point->imageX = static_cast<int32_t>(std::lround((256.0 + along * 0.8660254 - shift * 0.5) * 100.0));
        point->imageY = static_cast<int32_t>(std::lround((256.0 + along * 0.5 + shift * 0.8660254) * 100.0));
        return point;
    };
    // Steps of 1.3 mm are 2.6 pixels, so the shifted ends are rounded differently from image to
    // image. A direction taken from those rounded ends would vary slightly within the plane.
    MPRSliceCount = 21;
    MPRSliceThickness = 1.3f;
    for (const int32_t kind : {10, 11, 12}) {
        target(kind, 21, 256);
        std::set<std::string> planes;
        for (int32_t image = 1; image <= 21; ++image) {
            const TQVString orientation = geometry(512, image).second;
            planes.insert(orientation);
            const auto [row, column] = directions(orientation);
            // The product of a vector with itself is its squared length, which is 1 for a unit
            // vector.
            EXPECT_NEAR(dot(row, row), 1.0, 1e-6) << kind << " " << image << " " << orientation;
            EXPECT_NEAR(dot(column, column), 1.0, 1e-6) << kind << " " << image << " " << orientation;
            EXPECT_NEAR(dot(row, column), 0.0, 1e-6) << kind << " " << image << " " << orientation;
        }
        // The set holds the texts themselves, so one entry means that all 21 images agree to the
        // last character, which is stricter than the tolerances above.
        EXPECT_EQ(planes.size(), 1u) << kind;
    }
}

TEST_F(MprGeometry, ObliqueShiftIsRoundedFromTheExactDistance)
{
    ASSERT_TRUE(loadSource());
    MPRSliceCount = 5;
    MPRSliceThickness = 2.5f;
    target(12, 5, 0);
    store.GetSerieBilder(Source)->SeriesAnnotations.push_back(std::make_unique<QVMPRAnno>(18, 512, 512));
    std::vector<float> shifts;
    engine->CutLinePointCall = [&shifts](const QVMPRAnno*, int32_t, float shift) {
        shifts.push_back(shift);
        // Both ends fall on the same point because this test looks at the shifts and not at the
        // resulting geometry.
        return std::make_unique<QVAnnotationPoint>(0, 0);
    };
    std::vector<float> used;
    for (int32_t k = 1; k <= 5; ++k) {
        shifts.clear();
        geometry(512, k);
        ASSERT_EQ(shifts.size(), 4u);
        used.push_back(shifts.back());
    }
    // 5, 2.5, 0, -2.5 and -5 mm at 0.5 mm pixels.
    EXPECT_EQ(used, (std::vector<float>{10, 5, 0, -5, -10}));
}

TEST_F(MprGeometry, ObliqueWithoutControlLiesAtTheFirstImage)
{
    ASSERT_TRUE(loadSource());
    target(12, 21, 0);
    bool asked = false;
    engine->CutLinePointCall = [&asked](const QVMPRAnno*, int32_t, float) {
        asked = true;
        return std::unique_ptr<QVAnnotationPoint>();
    };
    const auto [position, orientation] = geometry(512, 3);
    // Without a cut line the image falls back to the position of the source's first image, and its
    // row direction is zero while the columns still run along z.
    EXPECT_EQ(position, "-100\\-100\\0");
    EXPECT_EQ(orientation, "0\\0\\0\\0\\0\\1");
    EXPECT_FALSE(asked);
    // A control whose line gives no ends counts as none.
    store.GetSerieBilder(Source)->SeriesAnnotations.push_back(std::make_unique<QVMPRAnno>(18, 512, 512));
    EXPECT_EQ(geometry(512, 3).first, "-100\\-100\\0");
    EXPECT_TRUE(asked);
}

TEST_F(MprGeometry, DivisionsByZeroGiveZero)
{
    ASSERT_TRUE(loadSource());
    target(10, 2, 4);
    // A spacing of zero and a width of zero are the divisors tried here, for all three kinds. A
    // division that slipped through would leave "inf" or "nan" in the texts.
    store.GetDataChange(Source, 1)->PixelSpacing = 0.0f;
    for (int32_t kind : {10, 11, 12}) {
        store.GetSerieBilder(Target)->SeriesKind = kind;
        for (int32_t columns : {0, 512}) {
            const auto [position, orientation] = geometry(columns, 1);
            const std::string texts = position + " " + orientation;
            EXPECT_EQ(texts.find("inf"), std::string::npos) << texts;
            EXPECT_EQ(texts.find("nan"), std::string::npos) << texts;
            EXPECT_FALSE(position.empty());
        }
    }
}

// Under the user's German settings the texts keep their points.
TEST_F(MprGeometry, DISABLED_GermanChild)
{
    if (std::getenv("DEVODIR_MPR_LOCALE_CHILD") == nullptr)
        GTEST_SKIP() << "runs as the child of MprLocale.TextsUnderGermanSettings";
    // Makes sure the German settings really reached the child; with a point as separator the check
    // below would pass for the wrong reason.
    ASSERT_EQ(Application->UserDecimalSeparator(), ",");
    ASSERT_TRUE(loadSource());
    DataChange* first = store.GetDataChange(Source, 1);
    first->PixelSpacing = 0.7f;
    for (float& p : first->ImagePosition)
        p = 0.0f;
    target(10, 2, 1);
    EXPECT_EQ(geometry(512, 1).first, "0\\0.7\\0");
}

TEST(MprLocale, TextsUnderGermanSettings)
{
    ASSERT_TRUE(devodirtest::SetupGermanLocale());
    std::string output;
    const int status = devodirtest::RunTestsInChild(
        "*.DISABLED_GermanChild", {"LC_ALL=de_DE.UTF-8", "LANG=de_DE.UTF-8", "DEVODIR_MPR_LOCALE_CHILD=1"}, output);
    EXPECT_EQ(status, 0) << output;
    // The exit status is also 0 when tests are skipped or none matches. The filter takes in the
    // tests of this name from all suites of the program, so the number here has to change when one
    // is added or removed.
    EXPECT_NE(output.find("[  PASSED  ] 3 tests"), std::string::npos) << output;
}

} // namespace

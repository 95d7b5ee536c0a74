// The reconstruction engine on generated volumes: every reconstructed pixel
// against the voxel value at the patient position its own dataset states,
// a plane lying on a source slice against that slice, and the passes' edge
// cases.

#include "MprTestSupport.h"

#include "DevodirTestSupport.h"
#include "GlobalMemory.h"
#include "MprInterpolation.h"
#include "QVException.h"
#include "ReconstructImage.h"
#include "TDataMan.h"
#include "TNEWDATAFORM.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <set>
#include <string>

using namespace mprtest;

namespace {

struct Vec
{
    double x = 0, y = 0, z = 0;
};

Vec add(Vec a, Vec b, double f = 1.0)
{
    return {a.x + f * b.x, a.y + f * b.y, a.z + f * b.z};
}

double dot(Vec a, Vec b)
{
    return a.x * b.x + a.y * b.y + a.z * b.z;
}

Vec cross(Vec a, Vec b)
{
    return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
}

// The voxel function unless a test says otherwise, linear so that it is its
// own interpolation between grid points.
double linearVoxel(double column, double row, double slice)
{
    return 1000 + 8 * column + 16 * row + 64 * slice;
}

// Where a patient position lies in the written volume: column, row and
// slice number k of the writer (from 1).
struct GridPoint
{
    double Column = 0, Row = 0, Slice = 0;
};

GridPoint gridOf(const ctstudy::VolumeSpec& spec, Vec p)
{
    const Vec r{spec.Orientation[0], spec.Orientation[1], spec.Orientation[2]};
    const Vec c{spec.Orientation[3], spec.Orientation[4], spec.Orientation[5]};
    const Vec origin{spec.Origin[0], spec.Origin[1], spec.Origin[2]};
    const Vec d = add(p, origin, -1.0);
    return {dot(d, r) / spec.PixelSpacing, dot(d, c) / spec.PixelSpacing,
            1 + dot(d, cross(r, c)) / spec.SliceSpacing};
}

ctstudy::VolumeSpec linearVolume()
{
    ctstudy::VolumeSpec spec;   // 64 x 48 x 20, 0.5 mm pixels, 2 mm apart
    spec.Slice = [](int32_t, ctstudy::VolumeSlice& slice) { slice.Intercept = 0; };
    spec.Voxel = [](int32_t k, int32_t, int32_t row, int32_t column) {
        return static_cast<uint16_t>(linearVoxel(column, row, k));
    };
    return spec;
}

// The length in pixels of the part of the line through (x, y) along the unit
// direction (dx, dy) that runs over the pixel centres of a columns x rows
// image, [0, columns - 1] x [0, rows - 1]; 0 when the line misses them.
double lengthOverImage(double x, double y, double dx, double dy, int32_t columns, int32_t rows)
{
    double low = -1e9, high = 1e9;
    const double starts[2] = {x, y}, steps[2] = {dx, dy}, ends[2] = {columns - 1.0, rows - 1.0};
    for (int axis = 0; axis < 2; ++axis) {
        if (std::fabs(steps[axis]) < 1e-12) {
            if (starts[axis] < 0 || starts[axis] > ends[axis])
                return 0.0;
            continue;
        }
        const double a = -starts[axis] / steps[axis], b = (ends[axis] - starts[axis]) / steps[axis];
        low = std::max(low, std::min(a, b));
        high = std::min(high, std::max(a, b));
    }
    return std::max(0.0, high - low);
}

} // namespace

class MprEngine : public MprForm
{
protected:
    MprEngine()
    {
        OFLog::configure(OFLogger::WARN_LOG_LEVEL);
        saved = mprf;
        mprf = engine.get();
    }
    ~MprEngine() override
    {
        mprf = saved;
        OFLog::configure(OFLogger::ERROR_LOG_LEVEL);
        OrientationSortBeforMprEnabled = false;
    }

    void run(int32_t kind, int32_t image, bool geometryOnly)
    {
        if (kind == 10)
            engine->ReconstructFromRows(Target, image, geometryOnly);
        else if (kind == 11)
            engine->ReconstructFromColumns(Target, image, geometryOnly);
        else
            engine->ReconstructOblique(Target, image, geometryOnly);
    }
    // Geometry pass, then the full pass.
    void build(int32_t kind, int32_t image)
    {
        run(kind, image, true);
        run(kind, image, false);
    }
    // The image's stored samples: the rows after the memory file.
    std::vector<uint16_t> pixels(int32_t image) { return mprtest::StoredSamples(store, Target, image); }
    // Compares every pixel whose position lies inside the volume, at least
    // `margin` pixels within its sides, with the voxel function there; the
    // number of pixels compared.
    int compareWithVolume(const ctstudy::VolumeSpec& spec, int32_t image, double tolerance,
                          const std::function<double(double, double, double)>& voxel = linearVoxel,
                          double margin = 0.0)
    {
        const DataChange* change = store.HasDataChange(Target, image);
        const std::vector<uint16_t> samples = pixels(image);
        if (change == nullptr || samples.empty()) {
            ADD_FAILURE() << "image " << image << " has no pixels";
            return 0;
        }
        const double s = change->PixelSpacing;
        EXPECT_NEAR(s, spec.PixelSpacing, 1e-6);
        const Vec ipp{change->ImagePosition[0], change->ImagePosition[1], change->ImagePosition[2]};
        const Vec r{change->RowCosines[0], change->RowCosines[1], change->RowCosines[2]};
        const Vec c{change->ColumnCosines[0], change->ColumnCosines[1], change->ColumnCosines[2]};
        int compared = 0;
        for (int32_t j = 0; j < change->Rows; ++j) {
            for (int32_t q = 0; q < change->Columns; ++q) {
                const Vec p = add(add(ipp, r, q * s), c, j * s);
                const GridPoint g = gridOf(spec, p);
                if (g.Column < margin || g.Row < margin || g.Column > spec.Columns - 1 - margin
                    || g.Row > spec.Rows - 1 - margin || g.Slice < 1 || g.Slice > spec.Count)
                    continue;
                ++compared;
                const double got = samples[static_cast<size_t>(j) * static_cast<size_t>(change->Columns)
                                           + static_cast<size_t>(q)];
                const double want = voxel(g.Column, g.Row, g.Slice);
                if (std::fabs(got - want) > tolerance) {
                    ADD_FAILURE() << "image " << image << " pixel (" << q << ", " << j << "): " << got
                                  << " where the volume holds " << want << " at column " << g.Column << ", row "
                                  << g.Row << ", slice " << g.Slice;
                    return compared;
                }
            }
        }
        return compared;
    }
    void addControl(int32_t centreColumn, int32_t centreRow, float angle, int32_t columns = 64, int32_t rows = 48)
    {
        auto control = std::make_unique<QVMPRAnno>(18, columns, rows);
        control->GetCenter()->imageX = centreColumn * 100;
        control->GetCenter()->imageY = centreRow * 100;
        control->SetValue0(angle);
        store.GetSerieBilder(Source)->SeriesAnnotations.push_back(std::move(control));
    }

    Tmprf* saved = nullptr;
};

// ---------------------------------------------------------------- geometry

TEST_F(MprEngine, EveryPixelOfTheOrthogonalPlanesLiesWhereItsDatasetSays)
{
    struct Stack
    {
        const char* name;
        std::vector<double> origin;
        std::vector<double> orientation;
        double sliceSpacing;
    };
    // Head first (z falling), a sagittal and a coronal stack.
    const Stack stacks[] = {
        {"axial", {0, 0, 38}, {1, 0, 0, 0, 1, 0}, -2.0},
        {"sagittal", {0, 0, 0}, {0, 1, 0, 0, 0, -1}, 2.0},
        {"coronal", {0, 0, 0}, {1, 0, 0, 0, 0, -1}, 2.0},
    };
    for (const Stack& stack : stacks) {
        SCOPED_TRACE(stack.name);
        ctstudy::VolumeSpec spec = linearVolume();
        spec.Origin = stack.origin;
        spec.Orientation = stack.orientation;
        spec.SliceSpacing = stack.sliceSpacing;
        store.UnloadSeries(Source);
        store.UnloadSeries(Target);
        ASSERT_TRUE(loadVolume(spec, Source));
        for (const int32_t kind : {10, 11}) {
            SCOPED_TRACE(kind);
            store.UnloadSeries(Target);
            makeTarget(kind, {0, 17, kind == 10 ? 47 : 63});
            for (int32_t k = 1; k <= 3; ++k) {
                build(kind, k);
                EXPECT_EQ(store.HasDataChange(Target, k)->Rows, 76);
                EXPECT_GT(compareWithVolume(spec, k, 2.0), 1000);
            }
        }
    }
}

TEST_F(MprEngine, EveryPixelOfTheObliquePlanesLiesWhereItsDatasetSays)
{
    ctstudy::VolumeSpec spec = linearVolume();
    spec.Origin = {0, 0, 38};
    spec.SliceSpacing = -2.0;
    ASSERT_TRUE(loadVolume(spec, Source));
    MPRSliceCount = 3;
    MPRSliceThickness = 2.0f;
    for (const float angle : {30.0f, 60.0f, 90.0f, 135.0f}) {
        SCOPED_TRACE(angle);
        store.UnloadSeries(Target);
        store.GetSerieBilder(Source)->SeriesAnnotations.clear();
        addControl(32, 24, angle);
        makeTarget(12, {0, 0, 0});
        for (int32_t k = 1; k <= 3; ++k) {
            build(12, k);
            // Half a source pixel in the plane, 2 units of rounding.
            EXPECT_GT(compareWithVolume(spec, k, 2.0 + 0.5 * 8 + 0.5 * 16), 500) << k;
        }
    }
}

// Slices 1.9 mm apart under 0.5 mm pixels: the 73 rows of an orthogonal
// plane, 0.5 mm apart from image 1 on, fall between the slices, and the
// shifted lines of an oblique slab end on whole pixels. Every plane is
// spanned by two unit vectors at right angles, the same for all its images,
// and every pixel holds the volume's value where they place it, within a
// small part of a pixel.
TEST_F(MprEngine, EveryPlaneIsSpannedByUnitVectorsOnWhichItsPixelsLie)
{
    ctstudy::VolumeSpec spec = linearVolume();
    spec.Origin = {0, 0, 36.1};
    spec.SliceSpacing = -1.9;
    ASSERT_TRUE(loadVolume(spec, Source));
    MPRSliceCount = 5;
    MPRSliceThickness = 1.3f;
    struct Plane
    {
        int32_t Kind;
        float Angle;
        std::vector<int32_t> Lines;
        double Tolerance;
    };
    const Plane planes[] = {
        {10, 0.0f, {0, 17, 47}, 3.0},
        {11, 0.0f, {0, 30, 63}, 3.0},
        {12, 30.0f, {0, 0, 0, 0, 0}, 8.0},
        {12, 117.0f, {0, 0, 0, 0, 0}, 8.0},
    };
    for (const Plane& plane : planes) {
        SCOPED_TRACE(std::to_string(plane.Kind) + " at " + std::to_string(plane.Angle));
        store.UnloadSeries(Target);
        store.GetSerieBilder(Source)->SeriesAnnotations.clear();
        if (plane.Kind == 12)
            addControl(32, 24, plane.Angle);
        makeTarget(plane.Kind, plane.Lines);
        std::set<std::array<float, 6>> orientations;
        for (int32_t k = 1; k <= static_cast<int32_t>(plane.Lines.size()); ++k) {
            build(plane.Kind, k);
            const DataChange* change = store.HasDataChange(Target, k);
            const Vec r{change->RowCosines[0], change->RowCosines[1], change->RowCosines[2]};
            const Vec c{change->ColumnCosines[0], change->ColumnCosines[1], change->ColumnCosines[2]};
            EXPECT_NEAR(dot(r, r), 1.0, 1e-6) << k;
            EXPECT_NEAR(dot(c, c), 1.0, 1e-6) << k;
            EXPECT_NEAR(dot(r, c), 0.0, 1e-6) << k;
            orientations.insert({change->RowCosines[0], change->RowCosines[1], change->RowCosines[2],
                                 change->ColumnCosines[0], change->ColumnCosines[1], change->ColumnCosines[2]});
            EXPECT_GT(compareWithVolume(spec, k, plane.Tolerance), 500) << k;
        }
        EXPECT_EQ(orientations.size(), 1u);
    }
}

TEST_F(MprEngine, AFeetFirstStackPreparedForReconstructionStillAgrees)
{
    ctstudy::VolumeSpec spec = linearVolume();   // z rising from image 1
    ASSERT_TRUE(loadVolume(spec, Source));
    OrientationSortBeforMprEnabled = true;
    form->SetupMPRSeries(Source);
    EXPECT_GT(store.HasDataChange(Source, 1)->ImagePosition[2], store.HasDataChange(Source, 20)->ImagePosition[2]);
    makeTarget(10, {10});
    build(10, 1);
    EXPECT_GT(compareWithVolume(spec, 1, 2.0), 1000);
}

// A plane on a source slice is that slice: the voxel (37 i + 101 j + 211 k)
// mod 3000 on a 0.5 mm grid, written across and along.
TEST_F(MprEngine, APlaneLyingOnASourceSliceReproducesIt)
{
    auto voxel = [](int i, int j, int k) { return static_cast<uint16_t>((37 * i + 101 * j + 211 * k) % 3000); };
    ctstudy::VolumeSpec axial;   // 24 slices of 64 x 48, head first
    axial.Count = 24;
    axial.SliceSpacing = -0.5;
    axial.Origin = {0, 0, 11.5};
    axial.Slice = [](int32_t, ctstudy::VolumeSlice& slice) { slice.Intercept = 0; };
    axial.Voxel = [&](int32_t k, int32_t, int32_t row, int32_t column) { return voxel(column, row, 24 - k); };
    ctstudy::VolumeSpec coronal;   // 48 slices along y of 64 x 24, rows down z
    coronal.Count = 48;
    coronal.Rows = 24;
    coronal.SliceSpacing = 0.5;
    coronal.Origin = {0, 0, 11.5};
    coronal.Orientation = {1, 0, 0, 0, 0, -1};
    coronal.Slice = axial.Slice;
    coronal.Voxel = [&](int32_t k, int32_t, int32_t row, int32_t column) { return voxel(column, k - 1, 23 - row); };

    ASSERT_TRUE(loadVolume(coronal, Source));
    makeTarget(10, {0, 5, 23});
    for (int32_t image = 1; image <= 3; ++image) {
        const int32_t row = store.HasDataChange(Target, image)->ReconstructionValue;
        const int32_t k = 23 - row;   // grid z of the axial slice on that row
        SCOPED_TRACE(k);
        build(10, image);
        const DataChange* change = store.HasDataChange(Target, image);
        ASSERT_EQ(change->Columns, 64);
        ASSERT_EQ(change->Rows, 47);
        // The slice's position, orientation 1\0\0\0\1\0.
        const std::vector<double> slicePosition = ctstudy::VolumeSlicePosition(axial, 24 - k);
        const float orientation[6] = {1, 0, 0, 0, 1, 0};
        for (int axis = 0; axis < 3; ++axis) {
            EXPECT_FLOAT_EQ(change->ImagePosition[axis], static_cast<float>(slicePosition[static_cast<size_t>(axis)]));
            EXPECT_FLOAT_EQ(change->RowCosines[axis], orientation[axis]);
            EXPECT_FLOAT_EQ(change->ColumnCosines[axis], orientation[3 + axis]);
        }
        const std::vector<uint16_t> got = pixels(image);
        for (int32_t y = 0; y < 47; ++y)
            for (int32_t x = 0; x < 64; ++x)
                ASSERT_EQ(got[static_cast<size_t>(y * 64 + x)], voxel(x, y, k)) << x << ", " << y;
    }

    // Kind 10 of the axial stack is a coronal slice, kind 11 a sagittal one.
    store.UnloadSeries(Target);
    store.UnloadSeries(Source);
    ASSERT_TRUE(loadVolume(axial, Source));
    for (const int32_t kind : {10, 11}) {
        SCOPED_TRACE(kind);
        store.UnloadSeries(Target);
        makeTarget(kind, {0, 9, 40});
        for (int32_t image = 1; image <= 3; ++image) {
            const int32_t line = store.HasDataChange(Target, image)->ReconstructionValue;
            build(kind, image);
            const DataChange* change = store.HasDataChange(Target, image);
            ASSERT_EQ(change->Rows, 23);
            const int32_t width = kind == 10 ? 64 : 48;
            ASSERT_EQ(change->Columns, width);
            const std::vector<uint16_t> got = pixels(image);
            for (int32_t y = 0; y < 23; ++y)
                for (int32_t x = 0; x < width; ++x) {
                    const uint16_t want = kind == 10 ? voxel(x, line, 23 - y) : voxel(line, x, 23 - y);
                    ASSERT_EQ(got[static_cast<size_t>(y * width + x)], want) << x << ", " << y;
                }
        }
    }
}

TEST_F(MprEngine, WithTwoMillimetreSlicesTheRowsOnASliceEqualIt)
{
    ctstudy::VolumeSpec spec = linearVolume();
    spec.Origin = {0, 0, 38};
    spec.SliceSpacing = -2.0;
    ASSERT_TRUE(loadVolume(spec, Source));
    makeTarget(10, {13});
    build(10, 1);
    const std::vector<uint16_t> got = pixels(1);
    ASSERT_EQ(got.size(), 64u * 76u);
    for (int32_t j = 0; j < 76; j += 4)
        for (int32_t x = 0; x < 64; ++x)
            ASSERT_EQ(got[static_cast<size_t>(j * 64 + x)], linearVoxel(x, 13, 1 + j / 4)) << j;
}

// ---------------------------------------------------------------- passes

TEST_F(MprEngine, AnImageNotInMemoryFadesItsTwoGapsToFill)
{
    ctstudy::VolumeSpec spec = linearVolume();
    ASSERT_TRUE(loadVolume(spec, Source));
    store.SetHDO(Source, 5, nullptr, true);
    makeTarget(10, {10});
    devodirtest::LogCapture log(QV_LOG_WARN);
    build(10, 1);
    EXPECT_EQ(log.count("not in memory"), 1u) << log.text();
    const std::vector<uint16_t> got = pixels(1);
    ASSERT_EQ(got.size(), 64u * 76u);
    // Row 16 lies on image 5, rows 12 and 20 on its neighbours; between them
    // the share of image 5 is 0.
    for (int32_t x = 0; x < 64; ++x) {
        EXPECT_EQ(got[static_cast<size_t>(16 * 64 + x)], 0) << x;
        EXPECT_EQ(got[static_cast<size_t>(12 * 64 + x)], linearVoxel(x, 10, 4)) << x;
        EXPECT_NEAR(got[static_cast<size_t>(14 * 64 + x)], linearVoxel(x, 10, 4) / 2, 2) << x;
        EXPECT_NEAR(got[static_cast<size_t>(18 * 64 + x)], linearVoxel(x, 10, 6) / 2, 2) << x;
    }
}

TEST_F(MprEngine, AnImageOfAnotherSizeReadsAsFill)
{
    ctstudy::VolumeSpec spec = linearVolume();
    spec.Slice = [](int32_t k, ctstudy::VolumeSlice& slice) {
        slice.Intercept = 0;
        if (k == 7)
            slice.Columns = 32;
    };
    ASSERT_TRUE(loadVolume(spec, Source));
    for (const int32_t kind : {10, 11, 12}) {
        SCOPED_TRACE(kind);
        store.UnloadSeries(Target);
        makeTarget(kind, {40});
        build(kind, 1);
        const DataChange* change = store.HasDataChange(Target, 1);
        const std::vector<uint16_t> got = pixels(1);
        ASSERT_FALSE(got.empty());
        for (int32_t x = 0; x < change->Columns; ++x)
            EXPECT_EQ(got[static_cast<size_t>(24 * change->Columns + x)], 0) << x;
    }
}

TEST_F(MprEngine, ColumnsOfANonSquareSourceGiveRowsAsWideAsItIsHigh)
{
    ctstudy::VolumeSpec spec = linearVolume();
    spec.Count = 4;
    spec.Columns = 512;
    spec.Rows = 400;
    spec.Voxel = [](int32_t k, int32_t, int32_t row, int32_t) { return static_cast<uint16_t>(row + 1000 * k); };
    ASSERT_TRUE(loadVolume(spec, Source));
    makeTarget(11, {511});
    build(11, 1);
    const DataChange* change = store.HasDataChange(Target, 1);
    EXPECT_EQ(change->Columns, 400);
    EXPECT_EQ(change->Rows, 12);
    const std::vector<uint16_t> got = pixels(1);
    ASSERT_EQ(got.size(), 400u * 12u);
    for (int32_t x = 0; x < 400; ++x) {
        EXPECT_EQ(got[static_cast<size_t>(x)], x + 1000);
        EXPECT_EQ(got[static_cast<size_t>(4 * 400 + x)], x + 2000);
    }
}

TEST_F(MprEngine, TheHeightOfTheFirstBuiltImageHoldsForTheSeries)
{
    ASSERT_TRUE(loadVolume(linearVolume(), Source));
    makeTarget(10, {4, 8});
    build(10, 1);
    store.HasDataChange(Target, 1)->Rows = 50;
    build(10, 2);
    EXPECT_EQ(store.HasDataChange(Target, 2)->Rows, 50);
    EXPECT_EQ(pixels(2).size(), 64u * 50u);
}

TEST_F(MprEngine, OneSourceImageGivesAnImageWithoutRows)
{
    ctstudy::VolumeSpec spec = linearVolume();
    spec.Count = 1;
    ASSERT_TRUE(loadVolume(spec, Source));
    makeTarget(10, {4});
    build(10, 1);
    HGLOBAL block = store.PeekHDO(Target, 1);
    ASSERT_TRUE(IsRealHdo(block));
    EXPECT_EQ(store.HasDataChange(Target, 1)->Rows, 0);
    // The block is the memory file: it ends with the pixel data's header.
    const auto* base = static_cast<const uint8_t*>(GlobalLockForReading(block));
    const size_t size = GlobalSize(block);
    const uint8_t header[] = {0xE0, 0x7F, 0x10, 0x00, 'O', 'W', 0, 0, 0, 0, 0, 0};
    EXPECT_EQ(std::vector<uint8_t>(base + size - 12, base + size), std::vector<uint8_t>(header, header + 12));
    GlobalUnlockForReading(block);
}

TEST_F(MprEngine, RescaledValuesKeepTheirSize)
{
    struct Case
    {
        const char* name;
        double slope1, intercept1, slope2, intercept2;
        uint16_t stored;
        double want;   // modality value of every pixel
    };
    const Case cases[] = {
        // 10 x 30000 lies far past what 32-bit products of the weights hold.
        {"slope 10", 10, 0, 10, 0, 30000, 300000},
        // Two intercepts, one value: the uniform volume stays uniform.
        {"intercepts", 1, -1024, 1, -1000, 1000, -24},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ctstudy::VolumeSpec spec = linearVolume();
        spec.Count = 6;
        spec.Slice = [&c](int32_t k, ctstudy::VolumeSlice& slice) {
            slice.Slope = k % 2 ? c.slope1 : c.slope2;
            slice.Intercept = k % 2 ? c.intercept1 : c.intercept2;
        };
        spec.Voxel = [&c](int32_t k, int32_t, int32_t, int32_t) {
            // The same modality value on every slice.
            const double intercept = k % 2 ? c.intercept1 : c.intercept2;
            return static_cast<uint16_t>(c.stored + (c.intercept1 - intercept));
        };
        store.UnloadSeries(Source);
        store.UnloadSeries(Target);
        ASSERT_TRUE(loadVolume(spec, Source));
        makeTarget(10, {3});
        build(10, 1);
        const std::vector<uint16_t> got = pixels(1);
        ASSERT_FALSE(got.empty());
        float slope = 1, intercept = 0;
        engine->ChooseRescale(Source, slope, intercept);
        for (size_t n = 0; n < got.size(); ++n) {
            const double value = got[n] * static_cast<double>(slope) + intercept;
            ASSERT_NEAR(value, c.want, 2.0 * slope + 1) << n;
        }
    }
}

TEST_F(MprEngine, AFullPassLeavesTheSourceBlocksUnwrittenAndUnlocked)
{
    ASSERT_TRUE(loadVolume(linearVolume(), Source));
    std::vector<uint64_t> stamps;
    for (int32_t k = 1; k <= 20; ++k)
        stamps.push_back(GlobalWriteStamp(store.PeekHDO(Source, k)));
    makeTarget(10, {5});
    build(10, 1);
    for (int32_t k = 1; k <= 20; ++k) {
        HGLOBAL block = store.PeekHDO(Source, k);
        EXPECT_EQ(GlobalWriteStamp(block), stamps[static_cast<size_t>(k - 1)]) << k;
        EXPECT_EQ(GlobalReadLockCount(block), 0u) << k;
        EXPECT_EQ(GlobalFlags(block) & GMEM_LOCKCOUNT, 0u) << k;
    }
    EXPECT_EQ(GlobalFlags(store.PeekHDO(Target, 1)) & GMEM_LOCKCOUNT, 0u);
}

TEST_F(MprEngine, AReleasedSourceEndsThePassWithoutPixels)
{
    ASSERT_TRUE(loadVolume(linearVolume(), Source));
    makeTarget(10, {5});
    run(10, 1, true);
    store.UnloadSeries(Source);
    run(10, 1, false);
    EXPECT_EQ(store.PeekHDO(Target, 1), nullptr);
    EXPECT_EQ(store.HasSerieBilder(Source), nullptr);
}

// ---------------------------------------------------------------- oblique

TEST_F(MprEngine, TheDefaultLinesAndTheirWidths)
{
    ctstudy::VolumeSpec spec = linearVolume();
    spec.Count = 3;
    spec.Columns = 512;
    spec.Rows = 512;
    spec.Voxel = [](int32_t k, int32_t, int32_t row, int32_t column) {
        return static_cast<uint16_t>(column + 7 * row + 100 * k);
    };
    ASSERT_TRUE(loadVolume(spec, Source));
    // Kind 10 through ReconstructOblique: the middle row.
    makeTarget(10, {0});
    store.GetSerieBilder(Target)->SeriesKind = 10;
    engine->ReconstructOblique(Target, 1, true);
    engine->ReconstructOblique(Target, 1, false);
    ASSERT_EQ(store.HasDataChange(Target, 1)->Columns, 512);
    std::vector<uint16_t> got = pixels(1);
    for (int32_t q = 0; q < 512; ++q)
        ASSERT_EQ(got[static_cast<size_t>(q)], q + 7 * 256 + 100) << q;
    // No control on a kind-12 series: (0, 0) to (512, 512).
    store.UnloadSeries(Target);
    makeTarget(12, {0});
    build(12, 1);
    EXPECT_EQ(store.HasDataChange(Target, 1)->Columns, 726);
    got = pixels(1);
    EXPECT_EQ(got[0], 100);
    // Column q lies q pixels along the diagonal: q / sqrt(2) along both axes.
    const double along = 300.0 / std::sqrt(2.0);
    EXPECT_NEAR(got[300], along * 8 + 100, 2.0);
}

TEST_F(MprEngine, ASteepLineWalkedUpwardsIsNotMirrored)
{
    ctstudy::VolumeSpec spec = linearVolume();
    spec.Count = 3;
    ASSERT_TRUE(loadVolume(spec, Source));
    store.GetSerieBilder(Source)->SeriesAnnotations.push_back(std::make_unique<QVMPRAnno>(18, 64, 48));
    // End 0 low on the image, end 1 above it.
    engine->CutLinePointCall = [](const QVMPRAnno*, int32_t end, float) {
        auto point = std::make_unique<QVAnnotationPoint>(0, 0);
        point->imageX = end == 0 ? 1000 : 2000;
        point->imageY = end == 0 ? 4000 : 500;
        return point;
    };
    MPRSliceCount = 1;
    makeTarget(12, {0});
    build(12, 1);
    const std::vector<uint16_t> got = pixels(1);
    ASSERT_FALSE(got.empty());
    const int32_t width = store.HasDataChange(Target, 1)->Columns;
    EXPECT_EQ(width, 38);
    // Sample 0 on end 0 (10, 40), the last one 37 pixels from it towards
    // (20, 5), just past that end.
    EXPECT_EQ(got[0], linearVoxel(10, 40, 1));
    const double length = std::hypot(10.0, 35.0);
    EXPECT_NEAR(got[static_cast<size_t>(width - 1)],
                linearVoxel(10 + 37 * 10.0 / length, 40 - 37 * 35.0 / length, 1), 16.0);
}

TEST_F(MprEngine, TheSlabImagesLieTheirRoundedDistanceOffTheLine)
{
    ctstudy::VolumeSpec spec = linearVolume();
    spec.Count = 3;
    ASSERT_TRUE(loadVolume(spec, Source));
    MPRSliceCount = 5;
    MPRSliceThickness = 2.5f;
    addControl(32, 24, 90.0f);   // horizontal through row 24
    makeTarget(12, {0, 0, 0, 0, 0});
    const double distances[] = {5, 2.5, 0, -2.5, -5};
    for (int32_t k = 1; k <= 5; ++k) {
        build(12, k);
        const DataChange* change = store.HasDataChange(Target, k);
        EXPECT_NEAR(std::fabs(change->ImagePosition[1] - 12.0), std::fabs(distances[k - 1]), 1e-4) << k;
        const std::vector<uint16_t> got = pixels(k);
        ASSERT_FALSE(got.empty());
        // Column 10 at its stated position: the line runs from column 0 to 63.
        const double row = change->ImagePosition[1] / 0.5;
        const double column = change->ImagePosition[0] / 0.5 + 10 * change->RowCosines[0];
        EXPECT_NEAR(got[10], linearVoxel(column, row, 1), 1.0) << k;
    }
    // One image: it lies on the line.
    MPRSliceCount = 1;
    store.UnloadSeries(Target);
    makeTarget(12, {0});
    build(12, 1);
    EXPECT_FLOAT_EQ(store.HasDataChange(Target, 1)->ImagePosition[1], 12.0f);
}

// A slab of 21 images 5 mm apart over a 64 x 64 volume of 0.5 mm pixels
// reaches 50 mm to either side of the cut line, the volume only 16 mm from
// its middle: images far off the line cross a corner of the volume or miss
// it. Each image is as wide as its line's way across the volume, within the
// rounding of the ends to whole pixels and the even width; one beside the
// volume is empty; all are equally high, and every pixel holds the volume's value
// where the image's dataset places it.
TEST_F(MprEngine, EachSlabImageIsAsWideAsItsLineCrossesTheVolume)
{
    ctstudy::VolumeSpec spec = linearVolume();
    spec.Rows = 64;
    spec.Count = 8;
    spec.Origin = {0, 0, 14};
    spec.SliceSpacing = -2.0;
    ASSERT_TRUE(loadVolume(spec, Source));
    struct Cut
    {
        float Angle;
        int32_t Column, Row;
    };
    const Cut cuts[] = {{0, 32, 32},  {30, 32, 32},  {45, 32, 32},  {60, 32, 32},  {90, 32, 32},  {135, 32, 32},
                        {0, 12, 45},  {30, 12, 45},  {45, 50, 10},  {60, 12, 45},  {90, 50, 10},  {150, 50, 10}};
    const double pixel = spec.PixelSpacing;
    for (const Cut& cut : cuts) {
        SCOPED_TRACE(std::to_string(cut.Angle) + " degrees through (" + std::to_string(cut.Column) + ", "
                     + std::to_string(cut.Row) + ")");
        store.UnloadSeries(Target);
        store.GetSerieBilder(Source)->SeriesAnnotations.clear();
        addControl(cut.Column, cut.Row, cut.Angle, 64, 64);
        makeTarget(12, std::vector<int32_t>(21, 0));
        // The cut line's direction in the image (y down): at 0 degrees
        // upwards, turning right as the angle grows. Image k lies
        // (11 - k) x 5 mm off it, to the right of a line that leans right,
        // to the left of one that leans left, below a horizontal one.
        const double radians = cut.Angle * M_PI / 180.0;
        const double ux = std::sin(radians), uy = -std::cos(radians);
        const double side = cut.Angle > 90.0f ? -1.0 : 1.0;
        const double nx = -uy * side, ny = ux * side;
        const bool axisParallel = std::fmod(cut.Angle, 90.0f) == 0.0f;
        int32_t rows = -1;
        for (int32_t k = 1; k <= 21; ++k) {
            build(12, k);
            const DataChange* change = store.HasDataChange(Target, k);
            const double off = (11 - k) * 5.0 / pixel;
            const double lineX = cut.Column + off * nx, lineY = cut.Row + off * ny;
            const double length = lengthOverImage(lineX, lineY, ux, uy, 64, 64);
            if (length == 0.0) {
                // An image beside the volume shows nothing. A line along a
                // pixel axis keeps the volume's extent along it, any other
                // has no length.
                EXPECT_EQ(change->Columns, axisParallel ? 64 : 2) << "image " << k << " misses the volume";
                const std::vector<uint16_t> got = pixels(k);
                EXPECT_EQ(std::count(got.begin(), got.end(), 0), static_cast<std::ptrdiff_t>(got.size())) << k;
            } else {
                EXPECT_GE(change->Columns, length - 2.0) << "image " << k << " is narrower than its way across";
                EXPECT_LE(change->Columns, std::max(length + 4.0, 2.0)) << "image " << k << " is wider";
            }
            if (rows < 0)
                rows = change->Rows;
            EXPECT_EQ(change->Rows, rows) << k;
            // An image of 2 columns carries no plane (zero position and
            // orientation); any other lies on its line, along it.
            if (change->Columns == 2)
                continue;
            const double x = change->ImagePosition[0] / pixel, y = change->ImagePosition[1] / pixel;
            EXPECT_NEAR((x - lineX) * nx + (y - lineY) * ny, 0.0, 1.5) << "image " << k << " lies off its line";
            EXPECT_NEAR(std::fabs(change->RowCosines[0] * ux + change->RowCosines[1] * uy), 1.0, 1e-3) << k;
            // A pixel at the volume's side may take a share of the fill
            // beyond it from the sample after it on the line.
            const int compared = compareWithVolume(spec, k, 2.0 + 0.5 * 8 + 0.5 * 16, linearVoxel, 1.0);
            if (lengthOverImage(lineX - 1.0, lineY - 1.0, ux, uy, 62, 62) >= 6.0) {
                EXPECT_GT(compared, 0) << "no pixel of image " << k << " lies in the volume";
            }
        }
        EXPECT_EQ(rows, 28);
    }
}

// The 30 degree cut through the middle of that volume, image by image: the
// first six and the last six lie more than the 43.7 pixels off the line that
// reach the volume's farthest corner (32 x (cos 30 + sin 30)), images 7 and 15
// cross a corner, the three around the middle run from edge to edge.
TEST_F(MprEngine, TheWidthsOfASlabAtThirtyDegreesThroughTheMiddle)
{
    ctstudy::VolumeSpec spec = linearVolume();
    spec.Rows = 64;
    spec.Count = 3;
    ASSERT_TRUE(loadVolume(spec, Source));
    addControl(32, 32, 30.0f, 64, 64);
    makeTarget(12, std::vector<int32_t>(21, 0));
    std::vector<int32_t> widths;
    for (int32_t k = 1; k <= 21; ++k) {
        build(12, k);
        widths.push_back(store.HasDataChange(Target, k)->Columns);
    }
    const std::vector<int32_t> expected{2, 2, 2, 2, 2, 2, 6, 30, 52, 74, 74, 74, 56, 32, 10, 2, 2, 2, 2, 2, 2};
    EXPECT_EQ(widths, expected);
}

TEST_F(MprEngine, ALineOfNoLengthGivesAZeroImage)
{
    ASSERT_TRUE(loadVolume(linearVolume(), Source));
    store.GetSerieBilder(Source)->SeriesAnnotations.push_back(std::make_unique<QVMPRAnno>(18, 64, 48));
    engine->CutLinePointCall = [](const QVMPRAnno*, int32_t, float) {
        auto point = std::make_unique<QVAnnotationPoint>(0, 0);
        point->imageX = 1000;
        point->imageY = 1000;
        return point;
    };
    makeTarget(12, {0});
    build(12, 1);
    EXPECT_EQ(store.HasDataChange(Target, 1)->Columns, 2);
    for (const uint16_t sample : pixels(1))
        ASSERT_EQ(sample, 0);
}

TEST_F(MprEngine, ALineLongerThanTwoThousandSamples)
{
    ctstudy::VolumeSpec spec = linearVolume();
    spec.Count = 2;
    spec.Columns = 2000;
    spec.Rows = 2000;
    spec.SliceSpacing = 500;
    spec.Voxel = [](int32_t k, int32_t, int32_t row, int32_t column) {
        return static_cast<uint16_t>((column + row) / 4 + 100 * k);
    };
    ASSERT_TRUE(loadVolume(spec, Source));
    store.GetSerieBilder(Source)->SeriesAnnotations.push_back(std::make_unique<QVMPRAnno>(18, 2000, 2000));
    engine->CutLinePointCall = [](const QVMPRAnno*, int32_t end, float) {
        auto point = std::make_unique<QVAnnotationPoint>(0, 0);
        point->imageX = end == 0 ? 0 : 200000;
        point->imageY = end == 0 ? 0 : 200000;
        return point;
    };
    MPRSliceCount = 1;
    makeTarget(12, {0});
    build(12, 1);
    const DataChange* change = store.HasDataChange(Target, 1);
    EXPECT_EQ(change->Columns, 2830);
    const std::vector<uint16_t> got = pixels(1);
    ASSERT_FALSE(got.empty());
    // Along the diagonal column + row = 2 x q x 2000 / 2830.
    EXPECT_NEAR(got[2000], 2.0 * 2000 * 2000 / 2830 / 4 + 100, 2.0);
}

// ---------------------------------------------------------------- dispatch

TEST_F(MprEngine, TheDispatcherLogsAndSwallowsWhatEscapes)
{
    ASSERT_TRUE(loadVolume(linearVolume(), Source));
    allocate(4, 3);
    SerieBilder* record = store.GetSerieBilder(4);
    record->SeriesKind = 10;
    record->SourceSeries = Source;
    record->IsReconstructed = true;
    store.GetDataChange(4, 3)->ReconstructionValue = 2;
    {
        devodirtest::LogCapture log(QV_LOG_TRACE);
        ReconstructImage(4, 3);
        EXPECT_EQ(log.count("ReconstructImage (serie:4, image: 3)"), 1u) << log.text();
        EXPECT_TRUE(IsRealHdo(store.PeekHDO(4, 3)));
    }
    struct Case
    {
        std::function<void()> raise;
        const char* line;
    };
    const Case cases[] = {
        {[] { throw QVException("no source"); }, "ReconstructImage qv exception: no source"},
        {[] { throw std::runtime_error("bad block"); }, "ReconstructImage bo exception: bad block"},
        {[] { throw 7; }, "ReconstructImage unknown exception"},
    };
    // An oblique series asks the control for its line: that call raises.
    record->SeriesKind = 12;
    store.GetSerieBilder(Source)->SeriesAnnotations.push_back(std::make_unique<QVMPRAnno>(18, 64, 48));
    for (const Case& c : cases) {
        devodirtest::LogCapture log(QV_LOG_ERROR);
        engine->CutLinePointCall = [&c](const QVMPRAnno*, int32_t, float) -> std::unique_ptr<QVAnnotationPoint> {
            c.raise();
            return nullptr;
        };
        // The loader finds no pixels and reports the image as not loadable.
        EXPECT_EQ(form->Loader->BildInSpeicher("", false, 4, 1, false), -1);
        EXPECT_EQ(log.count(c.line), 1u) << log.text();
    }
}

// ---------------------------------------------------------------- division

TEST(MprDivider, EqualsTheDivisionForEveryWeight)
{
    const int64_t limit = (int64_t{1} << MprDivider::DividendBits) - 1;
    const int64_t dividends[] = {0, 1, -1, 9999, 10000, -10000, 2147483647LL * 10000, -2147483648LL * 10000, limit,
                                 -limit, 123456789012LL};
    // Every weight that a share of at least 1 / 100000 gives, then samples
    // up to the cap.
    for (int64_t w = 10000; w <= 1000000000; w += (w < 2000000 ? 1 : 9973)) {
        const MprDivider divider(w);
        for (const int64_t x : dividends)
            ASSERT_EQ(divider.Divide(x), x / w) << x << " / " << w;
        const int64_t near = limit / w * w;
        ASSERT_EQ(divider.Divide(near), near / w) << w;
        ASSERT_EQ(divider.Divide(near - 1), (near - 1) / w) << w;
        ASSERT_EQ(divider.Divide(-near + 1), (-near + 1) / w) << w;
    }
}

TEST(MprBlendWeights, AWholeLineBlendsAsEachPairDoes)
{
    const int32_t values[] = {0,     1,      -1,     9999,      -1024,      3000,       30000,     -30000,
                              65535, 299999, -99999, 214748364, -214748365, 2147483647, -2147483647 - 1};
    constexpr size_t Count = std::size(values);
    std::vector<int32_t> first, second;
    for (size_t i = 0; i < Count; ++i)
        for (size_t k = 0; k < Count; ++k) {
            first.push_back(values[i]);
            second.push_back(values[k]);
        }
    std::vector<MprBlendWeights> weights;
    for (const double f : {0.0, 1e-5, 0.25, 1.0 / 3.0, 0.5, 0.7071, 0.99999, 1.0})
        weights.push_back(MprBlendWeights::ForFraction(f));
    // Weights below the blends' own: the sums leave 32 bits and wrap.
    weights.push_back(MprBlendWeights{MprDivider(1), MprDivider(3)});
    for (const MprBlendWeights& w : weights) {
        // Lengths that end inside and after a group of values done together.
        for (const size_t length : {first.size(), size_t{7}, size_t{1}}) {
            std::vector<int32_t> out(length, 12345);
            w.BlendLine(first.data(), second.data(), out.data(), length);
            for (size_t i = 0; i < length; ++i)
                ASSERT_EQ(out[i], w.Blend(first[i], second[i]))
                    << first[i] << ", " << second[i] << " by " << w.byFirst.Divisor() << ", " << w.bySecond.Divisor();
        }
    }
    // A line of its own weights at every position, every third one whole.
    MprBlendLine line;
    for (size_t i = 0; i < first.size(); ++i) {
        if (i % 3 == 0)
            line.AddWhole();
        else
            line.Add(weights[i % weights.size()]);
    }
    ASSERT_EQ(line.Size(), first.size());
    std::vector<int32_t> out(first.size(), 12345);
    line.Apply(first.data(), second.data(), out.data());
    for (size_t i = 0; i < first.size(); ++i)
        ASSERT_EQ(out[i], i % 3 == 0 ? first[i] : weights[i % weights.size()].Blend(first[i], second[i]))
            << i << ": " << first[i] << ", " << second[i];
}

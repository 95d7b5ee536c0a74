// An Enhanced CT written by python3-pydicom in the test as the source of the
// menu band's coronal and sagittal commands: its frames are the volume's
// slices, placed, measured and scaled by their functional groups. The
// phantom's truth is the test's own: 20 axial frames of 64 x 64 pixels of
// 1 mm, at z = 0, 2 ... 38 mm, written out of order; inside the column
// x, y in [16, 48) the density is 5 HU per mm of z, outside -1000 HU; the
// rescale (intercept -1024) only in the shared groups. A reconstructed row
// j lies at z = 38 - j, so its density there is 5 x (38 - j). Frames that
// are not one even stack, and values that need a Modality LUT, are refused.

#include "MprDriverTestSupport.h"

#include "EnhancedColumnPhantom.h"

#include "DevodirTestSupport.h"
#include "MonitorLayoutCalls.h"
#include "MprSavedLayout.h"

#include <gtest/gtest.h>

#include <cctype>
#include <cmath>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

using mprtest::Source;

constexpr int32_t Side = 64;
constexpr int32_t FrameCount = 20;
constexpr double Step = 2.0;          // mm between frames
constexpr double Origin = -32.0;      // x and y of the first pixel (mm)
constexpr double TopZ = Step * (FrameCount - 1);
constexpr double HuPerMm = 5.0;
constexpr int32_t Air = -1000;


class MprEnhancedSource : public mprtest::MprDriver
{
protected:
    // Writes the files and reads `names` through the program's loader as the
    // images of the source, shown in viewport 0 and selected, with a free
    // viewport beside it.
    TFORM_MAIN* showSource(const std::vector<std::string>& names)
    {
        if (!loadSource(names))
            return nullptr;
        TFORM_MAIN* viewer = addViewer(0, 0, Source);
        viewer->Selected = true;
        target = addViewer(0, 1, NO_SERIES_SLOT);
        return viewer;
    }

    // Writes the files and reads `names` through the program's loader as the
    // images of the source.
    bool loadSource(const std::vector<std::string>& names)
    {
        if (!useRealLibrary()) {
            ADD_FAILURE() << "the imaging library is not there";
            return false;
        }
        devodirtest::writeFile(folder.path() + "/write.py", enhancedphantom::WriterScript);
        const std::string command = "/usr/bin/python3 " + folder.path() + "/write.py " + folder.path() + " > " +
                                    folder.path() + "/write.log 2>&1";
        if (std::system(command.c_str()) != 0) {
            ADD_FAILURE() << devodirtest::readFile(folder.path() + "/write.log");
            return false;
        }
        allocate(Source, static_cast<int32_t>(names.size()));
        int32_t k = 0;
        for (const std::string& name : names) {
            const std::string path = folder.path() + "/" + name;
            if (form->Loader->BildInSpeicher(path, false, Source, ++k, false) != 0) {
                ADD_FAILURE() << path << " did not load";
                return false;
            }
            form->Loader->AddScanlineInfoToStruct(Source, k);
        }
        return true;
    }

    // The image of the reconstructed series that shows source line `line`,
    // computed; 0 when the series has none.
    int32_t computedImageOf(int32_t series, int32_t line)
    {
        const SerieBilder* record = store.HasSerieBilder(series);
        for (int32_t k = 1; record != nullptr && k <= record->ImageCount; ++k) {
            if (store.HasDataChange(series, k)->ReconstructionValue != line)
                continue;
            if (!IsRealHdo(store.PeekHDO(series, k)))
                form->Loader->BildInSpeicher("", false, series, k, false);
            return IsRealHdo(store.PeekHDO(series, k)) ? k : 0;
        }
        return 0;
    }

    // The density of the reconstructed image's pixel: its stored sample
    // with the rescale the image carries.
    double densityAt(int32_t series, int32_t image, int32_t column, int32_t row)
    {
        const std::vector<uint16_t> samples = mprtest::StoredSamples(store, series, image);
        const DataChange* change = store.HasDataChange(series, image);
        const tagCW* cw = store.HasCWStruct(series, image);
        if (samples.empty() || change == nullptr || cw == nullptr)
            return std::nan("");
        const size_t at = static_cast<size_t>(row) * static_cast<size_t>(change->Columns) + static_cast<size_t>(column);
        const double slope = cw->RescaleSlope == 0.0f ? 1.0 : cw->RescaleSlope;
        return static_cast<int16_t>(samples.at(at)) * slope + cw->RescaleIntercept;
    }

    TFORM_MAIN* target = nullptr;
    viewertest::ScopedGlobal<bool> fixedMpr{UserDefinedMPR, false};
};

struct PlaneCase
{
    const char* name;
    void (TNEWTOPFORM_R::*command)(QObject*);
    int32_t kind;
    // The reconstruction's row and column directions and its first pixel.
    float row[3];
    float column[3];
    float position[3];
};

class MprEnhancedPlanes : public MprEnhancedSource, public ::testing::WithParamInterface<PlaneCase>
{
};

// The plane through the middle of the column: row 32 (coronal) or column 32
// (sagittal) of every frame, from the head end down.
TEST_P(MprEnhancedPlanes, TheFramesGiveThePlanesPixelsAndGeometry)
{
    const PlaneCase& c = GetParam();
    ASSERT_NE(showSource({"enhanced.dcm"}), nullptr);
    ASSERT_EQ(store.HasDataChange(Source, 1)->FrameCount, FrameCount);

    (band.get()->*c.command)(nullptr);

    ASSERT_TRUE(messages().empty()) << messages().front();
    const int32_t series = target->SeriesSlot;
    ASSERT_NE(series, NO_SERIES_SLOT);
    EXPECT_EQ(store.HasSerieBilder(series)->SeriesKind, c.kind);
    const int32_t image = computedImageOf(series, Side / 2);
    ASSERT_GT(image, 0);
    const DataChange* change = store.HasDataChange(series, image);
    // One row per millimetre from z = 38 down to z = 0, as wide as the frames.
    EXPECT_EQ(change->Columns, Side);
    EXPECT_EQ(change->Rows, static_cast<int32_t>(TopZ));
    EXPECT_NEAR(change->RowSpacing, 1.0, 1e-4);
    EXPECT_NEAR(change->ColumnSpacing, 1.0, 1e-4);
    for (int axis = 0; axis < 3; ++axis) {
        EXPECT_NEAR(change->RowCosines[axis], c.row[axis], 1e-4) << axis;
        EXPECT_NEAR(change->ColumnCosines[axis], c.column[axis], 1e-4) << axis;
        EXPECT_NEAR(change->ImagePosition[axis], c.position[axis], 1e-3) << axis;
    }
    // The slice thickness the frames' groups give, copied as a plain image's would be.
    char thickness[64] = {};
    ASSERT_NE(form->ImagingEntries.P_GetDOString, nullptr);
    ASSERT_GT(form->ImagingEntries.P_GetDOString(store.PeekHDO(series, image), 0x0018, 0x0050, thickness,
                                                 sizeof thickness - 1),
              0);
    EXPECT_NEAR(std::atof(thickness), Step, 1e-6) << thickness;
    for (const int32_t row : {0, 1, 10, 19, 25, 37}) {
        SCOPED_TRACE("row " + std::to_string(row));
        const double z = TopZ - row;
        EXPECT_NEAR(densityAt(series, image, Side / 2, row), HuPerMm * z, 1.0);
        EXPECT_NEAR(densityAt(series, image, 20, row), HuPerMm * z, 1.0);
        EXPECT_NEAR(densityAt(series, image, 4, row), Air, 1.0);
        EXPECT_NEAR(densityAt(series, image, 60, row), Air, 1.0);
    }
}

INSTANTIATE_TEST_SUITE_P(
    Planes, MprEnhancedPlanes,
    ::testing::Values(PlaneCase{"Coronal", &TNEWTOPFORM_R::SpeedButton132Click, 10, {1, 0, 0}, {0, 0, -1},
                                {static_cast<float>(Origin), 0.0f, static_cast<float>(TopZ)}},
                      PlaneCase{"Sagittal", &TNEWTOPFORM_R::SpeedButton133Click, 11, {0, 1, 0}, {0, 0, -1},
                                {0.0f, static_cast<float>(Origin), static_cast<float>(TopZ)}}),
    [](const ::testing::TestParamInfo<PlaneCase>& info) { return std::string(info.param.name); });

// The MPR layout (the command behind F8) on the enhanced source: the
// source in viewport 9, its coronal and sagittal views beside it, their
// middle images the planes through the column.
TEST_F(MprEnhancedSource, TheMprLayoutShowsTheFramesCoronalAndSagittalViews)
{
    viewertest::ScopedGlobal<bool> noOblique{MPRLoadObl, false};
    viewertest::ScopedGlobal<bool> autoControls{MPRAutoAddControls, true};
    viewertest::ScopedGlobal<int32_t> savedLayout{MprSavedLayout, 5};
    ASSERT_TRUE(loadSource({"enhanced.dcm"}));
    for (int32_t place = 0; place < static_cast<int32_t>(ViewportsPerMonitor); ++place)
        addViewer(0, place, place == 0 ? Source : NO_SERIES_SLOT);
    table()[0][0]->Selected = true;
    MonitorFrames[0]->Tag = 3;
    band->Commands.SetMonitorLayout = [](int32_t monitor, int32_t code) {
        ForceLayout = false;
        MonitorFrames[static_cast<size_t>(monitor)]->Tag = code;
    };

    band->CreateMprView(nullptr, 15);

    ASSERT_TRUE(messages().empty()) << messages().front();
    EXPECT_EQ(MonitorFrames[0]->Tag, 15);
    EXPECT_EQ(table()[0][9]->SeriesSlot, Source);
    for (const int32_t place : {10, 11}) {
        SCOPED_TRACE("place " + std::to_string(place));
        const int32_t series = table()[0][static_cast<size_t>(place)]->SeriesSlot;
        ASSERT_NE(series, NO_SERIES_SLOT);
        EXPECT_EQ(store.HasSerieBilder(series)->SeriesKind, place);
        const int32_t image = computedImageOf(series, Side / 2);
        ASSERT_GT(image, 0);
        EXPECT_EQ(store.HasDataChange(series, image)->Rows, static_cast<int32_t>(TopZ));
        for (const int32_t row : {0, 19, 37}) {
            EXPECT_NEAR(densityAt(series, image, Side / 2, row), HuPerMm * (TopZ - row), 1.0) << row;
            EXPECT_NEAR(densityAt(series, image, 4, row), Air, 1.0) << row;
        }
    }
}

struct RefusedCase
{
    const char* name;     // the file, or "lut" for the series of eight
    const char* reason;   // as the log line gives it
};

class MprRefusedSources : public MprEnhancedSource, public ::testing::WithParamInterface<RefusedCase>
{
};

// A stack of frames or images the reconstruction cannot read as one even
// volume of modality values is refused with the band's warning, the reason
// in the log, and no series is made.
TEST_P(MprRefusedSources, AreRefusedWithTheWarning)
{
    const std::string name = GetParam().name;
    std::vector<std::string> names{name + ".dcm"};
    if (name == "lut") {
        names.clear();
        for (int k = 1; k <= 8; ++k)
            names.push_back("lut" + std::to_string(k) + ".dcm");
    }
    ASSERT_NE(showSource(names), nullptr);
    devodirtest::LogCapture log(QV_LOG_WARN);

    band->SpeedButton132Click(nullptr);

    EXPECT_EQ(messages(), std::vector<std::string>{"Die ausgewählte Serie kann nicht für eine MPR verwendet werden."});
    EXPECT_EQ(target->SeriesSlot, NO_SERIES_SLOT);
    EXPECT_EQ(form->GetFreeSeriesSlot(), 2);
    EXPECT_GE(log.count(std::string("refused, ") + GetParam().reason), 1u) << log.text();
}

INSTANTIATE_TEST_SUITE_P(
    Sources, MprRefusedSources,
    ::testing::Values(RefusedCase{"tilted", "frames of differing orientation"},
                      RefusedCase{"uneven", "a pixel spacing or a step between frames that varies"},
                      RefusedCase{"spacing", "a pixel spacing or a step between frames that varies"},
                      RefusedCase{"lut", "a Modality LUT Sequence"}),
    [](const ::testing::TestParamInfo<RefusedCase>& info) {
        std::string text = info.param.name;
        text[0] = static_cast<char>(std::toupper(static_cast<unsigned char>(text[0])));
        return text;
    });

} // namespace

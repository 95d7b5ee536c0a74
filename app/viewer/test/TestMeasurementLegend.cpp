// The texts of the measurement legend under German regional settings: the
// numbering of the results, the density lines and their Show settings, the
// units, the area switch to square centimetres and the imager-spacing
// indicator. The texts run in a child process under de_DE.UTF-8, because the
// user's locale is fixed when the application starts.

#include "DevodirTestSupport.h"
#include "MeasurementLegend.h"
#include "MeasurementSymbolsTestSupport.h"
#include "SettingsGlobals.h"
#include "SettingsServerFile.h"
#include "TApplication.h"
#include "ViewerTestSupport.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <locale.h>
#include <memory>
#include <string>
#include <vector>

namespace {

using viewertest::ScopedGlobal;

// GermanSeparators puts this variable into its child's environment and SetUp only asks whether it
// exists, so the value "1" carries no meaning. In an ordinary run it is unset and the fixture
// skips.
constexpr const char* ChildVariable = "DEVODIR_LEGEND_LOCALE_CHILD";

// The four values go into fixed slots. A density reads them as minimum, maximum, deviation and
// mean: (-5, 80, 12.5, 40) shows as Ø 40, Ab. 12,50, Min -5, Max 80. Distances, areas and angles
// show v0 alone.
std::unique_ptr<BQVAnnotation> result(int32_t type, float v0, float v1 = 0, float v2 = 0, float v3 = 0)
{
    auto annotation = std::make_unique<QVAnnotationFloat>(type);
    annotation->SetValue0(v0);
    annotation->SetValue1(v1);
    annotation->SetValue2(v2);
    annotation->SetValue3(v3);
    return annotation;
}

std::vector<std::string> texts(const std::vector<LegendLine>& lines)
{
    std::vector<std::string> out;
    for (const LegendLine& line : lines)
        out.push_back(line.Text);
    return out;
}

// The symbols and switches of the legend as the settings table lists them.
using TableSymbols = measurementtest::ShippedSymbols;

// The DISABLED_ prefix keeps the tests out of a normal run. The parent's count of passed tests
// holds only if its child runs disabled tests too.
class LegendChild : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // Stands before application() so that a process without the variable skips without
        // creating the application. A skip in SetUp also keeps the test body from running.
        if (std::getenv(ChildVariable) == nullptr)
            GTEST_SKIP() << "runs as the child of MeasurementLegendLocale.GermanSeparators";
        viewertest::application();
        // Stops the test before its body if the child did not pick up the German locale; the text
        // comparisons would then fail for a reason that has nothing to do with the legend.
        ASSERT_EQ(Application->UserDecimalSeparator(), ",");
    }
    TableSymbols symbols;
    // googletest builds a new fixture for each test, so the list starts empty and the numbering
    // starts at 1.
    TAnnotationList list;
};

// One density yields four lines under one number, hence 1 + 1 + 4 = 6 lines. They come as mean,
// deviation, minimum, maximum, which is not the order of the value slots.
TEST_F(LegendChild, DISABLED_TwoDistancesAndACtDensityRegion)
{
    list.push_back(result(AnnotationDistance, 12.5f));
    list.push_back(result(AnnotationDistance, 3.0f));
    list.push_back(result(AnnotationDensity, -5.0f, 80.0f, 12.5f, 40.0f));
    const std::vector<LegendLine> lines = MeasurementLegendLines(list, "HU", LengthCalibration::Millimetres);
    EXPECT_EQ(texts(lines), (std::vector<std::string>{"1: 12,50 mm", "2: 3,00 mm", "3: Ø 40,00 HU",
                                                      "3: Ab. 12,50 HU", "3: Min -5,00 HU", "3: Max 80,00 HU"}));
    // An assertion rather than an expectation, because lines[5] below would reach past the end of
    // a shorter result.
    ASSERT_EQ(lines.size(), 6u);
    EXPECT_EQ(lines[0].Result, list[0].get());
    EXPECT_EQ(lines[5].Result, list[2].get());
}

struct TextCase {
    const char* name;
    int32_t type;
    float v0, v1, v2, v3;
    const char* unit;
    LengthCalibration calibration;
    std::vector<std::string> expected;
    // Only the case of a density that was not computed sets this to false. The flag decides
    // between number and question mark, so a mean of -2000 still prints as a number.
    bool measured = true;
};

// WithParamInterface adds the parameter to the existing fixture, so the skip and the separator
// check in SetUp hold for these cases as well.
class LegendTexts : public LegendChild, public ::testing::WithParamInterface<TextCase> {};

TEST_P(LegendTexts, DISABLED_OfOneResult)
{
    const TextCase& c = GetParam();
    list.push_back(result(c.type, c.v0, c.v1, c.v2, c.v3));
    // The cast holds because result() builds nothing but QVAnnotationFloat.
    static_cast<QVAnnotationFloat&>(*list.back()).SetMeasuredValues(c.measured);
    EXPECT_EQ(texts(MeasurementLegendLines(list, c.unit, c.calibration)), c.expected);
}

// The switch to cm² comes above 100 mm²: 250 reads 2,50 cm² while exactly 100 stays in mm². Pixel
// counts have no decimals and keep px² at any size tried here. Angles and pixels group their
// thousands (1.234,50), density values do not (-2000,00). The lambda turns each case's name into
// part of the test name, so names must be unique and made of letters, digits or underscores.
INSTANTIATE_TEST_SUITE_P(
    Results, LegendTexts,
    ::testing::Values(
        TextCase{"AreaAbove100InSquareCentimetres", AnnotationArea, 250, 0, 0, 0, "HU", LengthCalibration::Millimetres,
                 {"1: 2,50 cm²"}},
        TextCase{"AreaOf100InSquareMillimetres", AnnotationArea, 100, 0, 0, 0, "HU", LengthCalibration::Millimetres,
                 {"1: 100,00 mm²"}},
        TextCase{"AngleInDegrees", AnnotationAngle, 1234.5f, 0, 0, 0, "", LengthCalibration::Millimetres,
                 {"1: 1.234,50°"}},
        TextCase{"DensityNotComputed", AnnotationDensity, 1, 2, 3, 0, "HU", LengthCalibration::Millimetres,
                 {"1: Ø ?", "1: Ab.  ?", "1: Min ?", "1: Max ?"}, false},
        TextCase{"DensityWhoseMeanIsMinus2000", AnnotationDensity, -2010, -1990, 3, -2000, "HU",
                 LengthCalibration::Millimetres,
                 {"1: Ø -2000,00 HU", "1: Ab. 3,00 HU", "1: Min -2010,00 HU", "1: Max -1990,00 HU"}},
        TextCase{"MrDensityEndsInABlank", AnnotationDensity, 1, 2, 3, 4, "", LengthCalibration::Millimetres,
                 {"1: Ø 4,00 ", "1: Ab. 3,00 ", "1: Min 1,00 ", "1: Max 2,00 "}},
        TextCase{"DistanceFromImagerSpacing", AnnotationDistance, 7, 0, 0, 0, "",
                 LengthCalibration::DetectorMillimetres, {"1: 7,00 mm'"}},
        TextCase{"AreaFromImagerSpacingIsMarkedAsDistancesAre", AnnotationArea, 50, 0, 0, 0, "",
                 LengthCalibration::DetectorMillimetres, {"1: 50,00 mm²'"}},
        TextCase{"LargeAreaFromImagerSpacingIsMarked", AnnotationArea, 250, 0, 0, 0, "",
                 LengthCalibration::DetectorMillimetres, {"1: 2,50 cm²'"}},
        TextCase{"DistanceWithoutSpacingInPixels", AnnotationDistance, 400, 0, 0, 0, "", LengthCalibration::Pixels,
                 {"1: 400 px"}},
        TextCase{"AreaWithoutSpacingInPixelsNeverInSquareCentimetres", AnnotationArea, 1600, 0, 0, 0, "",
                 LengthCalibration::Pixels, {"1: 1.600 px²"}}),
    [](const ::testing::TestParamInfo<TextCase>& info) { return std::string(info.param.name); });

// Class and type must both fit: the point list has the distance type but the wrong class, the
// ellipse the right class but no result type. The last distance is therefore number 2, although it
// is fifth in the list.
TEST_F(LegendChild, DISABLED_OtherAnnotationsTakeNoNumber)
{
    list.push_back(result(AnnotationDistance, 1.0f));
    auto text = std::make_unique<QVAnnotationText>(AnnotationText);
    text->SetText("Notiz");
    list.push_back(std::move(text));
    list.push_back(std::make_unique<QVAnnotationPointList>(AnnotationDistance));   // not a result class
    list.push_back(result(AnnotationEllipse, 5.0f));
    list.push_back(result(AnnotationDistance, 2.0f));
    EXPECT_EQ(texts(MeasurementLegendLines(list, "", LengthCalibration::Millimetres)),
              (std::vector<std::string>{"1: 1,00 mm", "2: 2,00 mm"}));
}

// Numbers are counted per result, not per visible line. The hidden density uses up 1 and the
// distance after it stays 2.
TEST_F(LegendChild, DISABLED_ADensityWithEveryLineOffKeepsItsNumber)
{
    ScopedGlobal<bool> a{ShowAverageDensity, false};
    ScopedGlobal<bool> d{ShowDeviationDensity, false};
    ScopedGlobal<bool> mi{ShowMinDensity, false};
    ScopedGlobal<bool> ma{ShowMaxDensity, false};
    list.push_back(result(AnnotationDensity, 1, 2, 3, 4));
    list.push_back(result(AnnotationDistance, 2.0f));
    EXPECT_EQ(texts(MeasurementLegendLines(list, "HU", LengthCalibration::Millimetres)),
              (std::vector<std::string>{"2: 2,00 mm"}));
}

TEST_F(LegendChild, DISABLED_OnlyTheShownDensityLines)
{
    ScopedGlobal<bool> a{ShowAverageDensity, false};
    ScopedGlobal<bool> mi{ShowMinDensity, false};
    list.push_back(result(AnnotationDensity, 1, 2, 3, 4));
    EXPECT_EQ(texts(MeasurementLegendLines(list, "HU", LengthCalibration::Millimetres)),
              (std::vector<std::string>{"1: Ab. 3,00 HU", "1: Max 2,00 HU"}));
}

// The expected texts show a blank after the L from the file and a second one after Ø, Ab., Min and
// Max, which the file does not set. The imager indicator gets no blank and marks the length but
// not the densities.
TEST_F(LegendChild, DISABLED_SymbolsAsTheSettingsReaderLeavesThem)
{
    // Declared before configEnv and so destroyed after it: the folder outlives the variable that
    // points to it. The file must also be written before ReadClientSettingsFile runs.
    devodirtest::TempFolder config("devodir-legend");
    devodirtest::ScopedEnv configEnv("KV_CFG_PATH", config.path());
    devodirtest::writeFile(config.file("RAZUzoruv.ini"), "[Misc]\r\nLengthSymbol=L\r\nImagerPixelSpacingIndicator=*\r\n");
    ClientSettingsCalls calls;
    calls.AddBrowserPage = [](const TQVString&, const TQVString&) {};
    calls.SetCurrentUser = [](int32_t) {};
    ReadClientSettingsFile(calls);
    list.push_back(result(AnnotationDistance, 12.5f));
    list.push_back(result(AnnotationDensity, -5.0f, 80.0f, 12.5f, 40.0f));
    EXPECT_EQ(texts(MeasurementLegendLines(list, "HU", LengthCalibration::DetectorMillimetres)),
              (std::vector<std::string>{"1: L 12,50 mm*", "2: Ø  40,00 HU", "2: Ab.  12,50 HU", "2: Min  -5,00 HU",
                                        "2: Max  80,00 HU"}));
}

TEST(MeasurementLegendLocale, GermanSeparators)
{
    ASSERT_TRUE(devodirtest::SetupGermanLocale());
    std::string output;
    // The parameterised suite is addressed with its instantiation prefix, Results/. The filter
    // leaves out this suite, so the child starts no child of its own.
    const int status = devodirtest::RunTestsInChild(
        "LegendChild.*:Results/LegendTexts.*", {"LC_ALL=de_DE.UTF-8", "LANG=de_DE.UTF-8", std::string(ChildVariable) + "=1"},
        output);
    EXPECT_EQ(status, 0) << output;
    EXPECT_EQ(output.find("SKIPPED"), std::string::npos) << output;
    // Exit status 0 would also result from skipped tests or from a filter that matches nothing, so
    // the number is checked: five LegendChild tests and eleven TextCase entries make 16. Adding or
    // removing one changes it.
    EXPECT_NE(output.find("[  PASSED  ] 16 tests"), std::string::npos) << output;
}

// Where the legend's first line starts on a tile of 960 x 540 with lines
// 20 pixels high (two lines, 150 wide): at its place by the settings
// (line 7 at the right edge) unless a tool window covers it; then left of
// the window at the same rows, else below the window at the right edge,
// else where it was; and always where it was with legends kept in place.
TEST(LegendOrigin, MovesBesideOrBelowAWindowOverItsPlace)
{
    struct Case {
        const char* name;
        QRect covered;
        bool keptInPlace;
        QPoint expected;
    };
    const QPoint place(960 - 150 - 4 * 20, 7 * 20);
    // The legend fills x 730 to 880 and y 140 to 180. Left of the window at x = 620 it starts at
    // 450. With the window at x = 100 that would be -70, so it goes below, to y = 220. A window
    // ending at 520 would put it at 540, the tile's height, and it stays where it was.
    const Case cases[] = {
        {"nothing covers the tile", QRect(), false, place},
        {"a window apart from the legend", QRect(0, 300, 400, 240), false, place},
        {"a window over the top right corner", QRect(620, 0, 340, 400), false, QPoint(620 - 20 - 150, 140)},
        {"kept in place", QRect(620, 0, 340, 400), true, place},
        {"no room left of the window", QRect(100, 0, 860, 200), false, QPoint(place.x(), 200 + 20)},
        {"no room anywhere", QRect(100, 0, 860, 520), false, place},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        viewertest::ScopedGlobal<bool> kept(AnnotationLegendStatic, c.keptInPlace);
        viewertest::ScopedGlobal<int32_t> line(AnnotationLegendStartLine, 7);
        viewertest::ScopedGlobal<int32_t> column(AnnotationLegendStartColumn, 4);
        OverlayLegend legend;
        legend.LineHeight = 20;
        legend.Width = 150;
        legend.LinesWidth = 150;
        // The results stay null because only the position is compared here. The escaped bytes are
        // the degree sign in UTF-8.
        legend.Lines = {LegendLine{nullptr, "1: 90.00\xC2\xB0"}, LegendLine{nullptr, "2: 12.00 mm"}};
        legend.Covered = c.covered;
        EXPECT_EQ(LegendOrigin(legend, 960, 540), c.expected);
    }
}

} // namespace

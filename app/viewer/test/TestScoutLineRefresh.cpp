// The refresh of the other windows' scout lines: real axial CT slices in one
// viewer, a generated coronal localiser of their study in another; the
// refresh repaints the localiser with the line of the active slice.

#include "FloatingTestSupport.h"

#include "ImageStoreRecords.h"
#include "ImageStoreState.h"
#include "SettingsGlobals.h"

#include <QImage>

#include <algorithm>
#include <vector>

namespace {

using floatingtest::FloatingWindows;
using viewertest::ScopedGlobal;

constexpr int32_t LocaliserSlot = 2;
constexpr int32_t Active = 8;   // slice k lies at z = -5 k mm
constexpr COLORREF RefreshActiveRed = RGB(255, 0, 0);
constexpr COLORREF RefreshPlainGreen = RGB(0, 255, 0);

class ScoutLineRefresh : public FloatingWindows
{
protected:
    ScoutLineRefresh()
    {
        ScreenColorSet[1] = RefreshActiveRed;
        ScreenColorSet[2] = RefreshPlainGreen;
    }

    // The coronal plane y = 10 mm, rows going down from z = 0 in 1 mm steps:
    // slice k on row 5 k, drawn bright for the first and the active slice.
    void localiser(const DataChange& slice)
    {
        allocate(LocaliserSlot, 1);
        DataChange& c = *store.GetDataChange(LocaliserSlot, 1);
        const float position[3] = {0.0f, 10.0f, 0.0f};
        const float row[3] = {1.0f, 0.0f, 0.0f};
        const float column[3] = {0.0f, 0.0f, -1.0f};
        std::copy(position, position + 3, c.ImagePosition);
        std::copy(row, row + 3, c.RowCosines);
        std::copy(column, column + 3, c.ColumnCosines);
        c.RowSpacing = c.ColumnSpacing = c.PixelSpacing = 1.0f;
        c.ScanRows = c.ScanColumns = 128;
        c.ScanImageNumber = 1;
        c.StudyInstanceUID = slice.StudyInstanceUID;
        c.FrameOfReferenceUID = slice.FrameOfReferenceUID;
        c.FrameCount = 1;
        store.GetDataStruct(LocaliserSlot, 1)->DisplayWidth = 128;
        store.GetDataStruct(LocaliserSlot, 1)->DisplayHeight = 128;
        store.GetControlStruct(LocaliserSlot, 1)->Width = 128;
        store.GetControlStruct(LocaliserSlot, 1)->Height = 128;
        BITMAPHANDLE& b = *store.GetLeadBitmap(LocaliserSlot, 1, 0);
        L_InitBitmap(&b, sizeof(BITMAPHANDLE), 128, 128, 8);
        L_AllocateBitmap(&b, 1);
        for (int32_t r = 0; r < 128; ++r) {
            const int32_t y = 127 - r;
            const bool marker = y == 5 || y == 5 * Active;
            const std::vector<uint8_t> line(128, marker ? 250 : 100);
            L_PutBitmapRow(&b, line.data(), r, 128);
        }
        store.SetHDO(LocaliserSlot, 1, GlobalAlloc(GHND, 16), false);
    }

    ScopedGlobal<ColorSet> screen{ScreenColorSet, ScreenColorSet};
    ScopedGlobal<int32_t> activeSeries{LastActiveSeries, 0};
    ScopedGlobal<int32_t> activeImage{LastActiveImage, Active};
    ScopedGlobal<bool> strict{FrameOfRefStrict, false};
    ScopedGlobal<bool> later{ScoutRedrawAsynchrone, false};
    ScopedGlobal<bool> shadowActive{ScanlineActiveShadow, false};
    ScopedGlobal<bool> shadowPlain{ScanlineInactiveShadow, false};
    ScopedGlobal<bool> antiAliased{AntiAliasedScanline, false};
    ScopedGlobal<int32_t> activeWidth{ScanlineWidthActive, 1};
};

TEST_F(ScoutLineRefresh, TheLocaliserWindowIsRepaintedWithTheActiveSlicesLine)
{
    readSlices(8, 0);
    for (int32_t k = 1; k <= 8; ++k)
        form->Loader->AddScanlineInfoToStruct(0, k);
    localiser(*store.GetDataChange(0, 1));
    TFORM_MAIN* axial = placeViewer(0, 0, 0, QPoint(20, 20));
    TFORM_MAIN* scout = placeViewer(0, 1, LocaliserSlot, QPoint(400, 20));
    const QImage plain = scout->PAN_TEMP_1->Picture().convertToFormat(QImage::Format_RGB32);

    store.GetSerieBilder(LocaliserSlot)->ShowScoutLines = true;
    std::vector<TFORM_MAIN*> repainted;
    form->ViewerGrid->RefreshScoutLines(0, &repainted);
    EXPECT_EQ(repainted, std::vector<TFORM_MAIN*>{scout});
    const QImage lined = scout->PAN_TEMP_1->Picture().convertToFormat(QImage::Format_RGB32);

    // The active line (slice 8, also the last) and the first line lie on
    // their bright rows.
    int32_t red = 0;
    int32_t green = 0;
    int32_t off = 0;
    for (int32_t y = 4; y < lined.height() - 4; ++y)
        for (int32_t x = 4; x < lined.width() - 4; ++x) {
            const QRgb c = lined.pixel(x, y) | 0xFF000000;
            if (c != qRgb(255, 0, 0) && c != qRgb(0, 255, 0))
                continue;
            (c == qRgb(255, 0, 0) ? red : green) += 1;
            bool onMarker = false;
            for (int32_t dy = -3; dy <= 3 && !onMarker; ++dy)
                onMarker = plain.rect().contains(x, y + dy) && qGray(plain.pixel(x, y + dy)) > 200;
            off += onMarker ? 0 : 1;
        }
    EXPECT_GT(red, 50);
    EXPECT_GT(green, 50);
    EXPECT_EQ(off, 0);
    EXPECT_NE(axial, nullptr);
}

} // namespace

namespace {

// The switches of the localiser's series and whether its window is one the
// refresh repaints: a window draws lines when its series is a scout series
// (lines always) or the user shows lines on all series; whether a source
// gives all its lines or only the first, the last and the active one is the
// source series' switch and makes no window draw lines.
struct RefreshCase
{
    const char* Name;
    bool Always;
    bool Shown;
    bool AllOfTheSource;
    bool Repainted;
};

class ScoutLineRefreshBySwitches : public ScoutLineRefresh, public ::testing::WithParamInterface<RefreshCase>
{
};

TEST_P(ScoutLineRefreshBySwitches, TheLocaliserWindowIsRepaintedWhenItsSeriesDrawsLines)
{
    readSlices(8, 0);
    for (int32_t k = 1; k <= 8; ++k)
        form->Loader->AddScanlineInfoToStruct(0, k);
    localiser(*store.GetDataChange(0, 1));
    placeViewer(0, 0, 0, QPoint(20, 20));
    TFORM_MAIN* scout = placeViewer(0, 1, LocaliserSlot, QPoint(400, 20));
    const QImage plain = scout->PAN_TEMP_1->Picture().convertToFormat(QImage::Format_RGB32);

    SerieBilder& record = *store.GetSerieBilder(LocaliserSlot);
    record.ScoutLinesAlways = GetParam().Always;
    record.ShowScoutLines = GetParam().Shown;
    record.ShowAllScoutLines = GetParam().AllOfTheSource;
    store.GetSerieBilder(0)->ShowAllScoutLines = false;
    std::vector<TFORM_MAIN*> repainted;
    form->ViewerGrid->RefreshScoutLines(0, &repainted);
    EXPECT_EQ(repainted, GetParam().Repainted ? std::vector<TFORM_MAIN*>{scout} : std::vector<TFORM_MAIN*>{});

    // A repainted localiser shows the active slice's line.
    const QImage after = scout->PAN_TEMP_1->Picture().convertToFormat(QImage::Format_RGB32);
    int32_t red = 0;
    for (int32_t y = 0; y < after.height(); ++y)
        for (int32_t x = 0; x < after.width(); ++x)
            red += (after.pixel(x, y) | 0xFF000000) == qRgb(255, 0, 0) ? 1 : 0;
    if (GetParam().Repainted)
        EXPECT_GT(red, 50) << "no active line on the repainted localiser";
    else
        EXPECT_EQ(after, plain) << "a localiser that draws no lines was painted again";
}

INSTANTIATE_TEST_SUITE_P(Switches, ScoutLineRefreshBySwitches,
                         ::testing::Values(RefreshCase{"ScoutSeriesAlone", true, false, false, true},
                                           RefreshCase{"LinesOnAllSeries", false, true, false, true},
                                           RefreshCase{"ScoutSeriesWithAllLines", true, false, true, true},
                                           RefreshCase{"AllLinesSwitchAlone", false, false, true, false},
                                           RefreshCase{"NoSwitch", false, false, false, false}),
                         [](const ::testing::TestParamInfo<RefreshCase>& info) { return info.param.Name; });

} // namespace

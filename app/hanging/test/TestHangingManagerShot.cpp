// The skinned hanging manager on a real X server (Xvfb): two layout pages,
// the first showing a 1 x 2 monitor ("Thorax 5mm", "Lunge") beside a 3 x 3
// one with nine rules, kept as screenshots/hanging-manager.png in the build
// folder for review.

#include "../../skin/test/ProgramSkinSupport.h"
#include "../../viewer/test/ViewerTestSupport.h"
#include "HangingTestSupport.h"

#include "LayoutMetrics.h"

#include "TElPageControl.h"
#include "TPanel.h"
#include "TVistaOptik.h"
#include "TzComboBox.h"

#include <QGuiApplication>
#include <QScreen>

#include <gtest/gtest.h>

#include <cstdlib>
#include <cmath>

namespace {

constexpr const char* HangingShotVariable = "DEVODIR_HANGING_MANAGER_SHOT";
const QPoint ShotFormPlace(20, 20);

TEST(HangingManagerShotChild, DISABLED_TwoLayoutPagesOnTheSkinnedForm)
{
    const char* out = std::getenv(HangingShotVariable);
    ASSERT_NE(out, nullptr) << "runs as the child of HangingManagerShot.KeepsAPictureUnderXvfb";
    hangingtest::application();
    ASSERT_EQ(QGuiApplication::platformName(), QString("xcb"));
    uitest::ProgramSkin skin;
    // The shipped font size of the skinned forms.
    viewertest::ScopedGlobal<int32_t> fontSize(DefaultFontSize, 10);
    hangingtest::ManagerForm m;
    THangings& form = *m.form;
    form.zcMod->AddItem("CT");
    form.zcMod->SetItemIndex(0);
    form.zcStudy->AddItem("Thorax");
    form.zcStudy->SetItemIndex(0);
    form.zcDev->AddItem("Alle Geräte");
    form.zcDev->SetItemIndex(0);
    form.ClearLayoutPages();
    TElTabSheet* first = form.AddLayoutPage(hangingtest::LayoutRecord(0, {}, 0, {}));
    TElTabSheet* second = form.AddLayoutPage(hangingtest::LayoutRecord(0, {}, 0, {}));
    form.move(ShotFormPlace);
    form.Show();
    ASSERT_TRUE(devodirtest::WaitUntilOnScreen());
    form.ShowLayout(first, hangingtest::LayoutRecord(1, {"Thorax 5mm", "Lunge"}, 8,
                                                     {"Scout", "Thorax 1mm", "Lunge 1mm", "Weichteil", "Knochen",
                                                      "Abdomen", "MIP", "3D", "Spätphase"}));
    form.ShowLayout(second, hangingtest::LayoutRecord(3, {"Thorax 5mm"}, 0, {}));
    form.ElPageControl1->SetActivePage(first);
    ASSERT_TRUE(devodirtest::WaitUntilOnScreen());

    QScreen* screen = QGuiApplication::primaryScreen();
    ASSERT_NE(screen, nullptr);
    const QImage shot =
        screen->grabWindow(0).toImage().copy(QRect(ShotFormPlace, form.size())).convertToFormat(QImage::Format_RGB32);
    ASSERT_TRUE(shot.save(QString::fromLocal8Bit(out), "PNG")) << out;
}

TEST(HangingManagerShot, KeepsAPictureUnderXvfb)
{
    ASSERT_TRUE(devodirtest::SetupXvfb());
    const viewertest::ShotRun run = viewertest::runShotChild(HangingShotVariable, "hanging-manager.png",
                                                             "HangingManagerShotChild.*", "1280x1024");
    ASSERT_EQ(run.status, 0) << run.log;
    QImage picture;
    ASSERT_TRUE(picture.load(QString::fromStdString(run.shot.string()))) << run.shot;
    // The client inside the skin's caption (28) and borders (3); the page
    // below the top strip.
    ASSERT_EQ(picture.size(), QSize(897 + 6, 542 + 28 + 3));
    const QPoint page(3, 28 + 97);
    const int32_t panelWidth = (897 - 2 * 45 - 30) / 2;
    auto black = [](QColor c) { return c == QColor(Qt::black); };
    auto light = [](QColor c) { return qGray(c.rgb()) > 180; };
    auto count = [&](QRect area, auto&& which) {
        int32_t n = 0;
        for (int32_t y = area.top(); y <= area.bottom(); ++y)
            for (int32_t x = area.left(); x <= area.right(); ++x)
                n += which(picture.pixelColor(x, y)) ? 1 : 0;
        return n;
    };
    // The monitor panels' height: down from their top while the panel's
    // black or its light edges go on.
    const QPoint mon1 = page + QPoint(45, 45);
    const QPoint mon2 = page + QPoint(45 + panelWidth + 30, 45);
    // (Its first line is the sunk edge's shadow.)
    int32_t height = 1;
    while (mon1.y() + height < picture.height()
           && (black(picture.pixelColor(mon1.x() + 10, mon1.y() + height))
               || light(picture.pixelColor(mon1.x() + 10, mon1.y() + height))))
        ++height;
    ++height;
    ASSERT_GT(height, 200);
    // Monitor 1: two black cells side by side, each with its rule's text
    // in its middle; monitor 2: three by three cells, each with a text.
    struct Grid
    {
        QPoint origin;
        int32_t rows, columns;
    };
    for (const Grid& grid : {Grid{mon1, 1, 2}, Grid{mon2, 3, 3}}) {
        const int32_t cellWidth = panelWidth / grid.columns;
        const int32_t cellHeight = height / grid.rows;
        for (int32_t r = 0; r < grid.rows; ++r)
            for (int32_t c = 0; c < grid.columns; ++c) {
                SCOPED_TRACE(testing::Message() << grid.columns << " columns, cell " << r << "," << c);
                const QRect cell(grid.origin + QPoint(c * cellWidth + 4, r * cellHeight + 4),
                                 QSize(cellWidth - 8, cellHeight - 8));
                EXPECT_GT(count(cell, black), cell.width() * cell.height() * 3 / 4);
                const QRect middle(cell.left(), cell.center().y() - 10, cell.width(), 20);
                EXPECT_GT(count(middle, light), 15);
            }
    }
    // The apply and delete buttons below the panels at the right, in the
    // skin's button colour.
    const QRect buttons(page + QPoint(897 - 45 - 2 * 145 - 10, 45 + height), QSize(2 * 145 + 10, 70));
    EXPECT_GT(count(buttons, [](QColor p) { return std::abs(p.red() - ThemeColor.red()) < 40 && std::abs(p.green() - ThemeColor.green()) < 40 && std::abs(p.blue() - ThemeColor.blue()) < 40; }),
              2 * 145 * 30);
}

} // namespace

// The navigation window with its side bar, expanded on a tool section and
// collapsed, grabbed into pictures the run keeps (navigation-sidebar-
// expanded-<platform>.png and navigation-sidebar-collapsed-<platform>.png in
// <build>/screenshots). Runs under the offscreen platform and under
// Xvfb.

#include "TVistaOptik.h"
#include "ReviewPictures.h"
#include "ToolWindowSupport.h"

#include "TElTree.h"
#include "TzColorBtn.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QGuiApplication>

using navtest::ToolWindowTest;

namespace {

// The window wears the program's own skin.
class SideBarShot : private navtest::ProgramSkin, public ToolWindowTest
{
protected:
    QImage Shoot(const char* state)
    {
        QElapsedTimer clock;
        clock.start();
        while (clock.elapsed() < 300)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        const QImage shot = window->grab().toImage().convertToFormat(QImage::Format_RGB32);
        const QString name = QString::fromStdString(devodirtest::ReviewPicturePath("navigation-sidebar-"))
                             + QString("%1-%2.png").arg(state, QGuiApplication::platformName());
        EXPECT_TRUE(shot.save(name, "PNG"));
        return shot;
    }
};

TEST_F(SideBarShot, ExpandedOnAToolSectionThenCollapsed)
{
    window->FillToolTrees(nullptr, true);
    window->AddToolItem(Tree(0), 570, "Lupe");
    window->Show();
    Bar().ShowSection(Bar().FHeaders[3]);
    const QImage expanded = Shoot("expanded");
    ASSERT_EQ(expanded.size(), QSize(859, 637));

    // The bar takes the right edge inside the window's right resize border;
    // the shown tree lies between header 3 and header 4.
    const int rightEdge = window->Skin->RightBorder()->x() - 1;
    const QRect bar = Bar().geometry();
    EXPECT_EQ(bar.right(), rightEdge);
    EXPECT_EQ(bar.width(), Bar().FExpandedWidth);
    const QPoint header3 = Bar().FHeaders[3]->mapTo(window.get(), QPoint(2, 2));
    EXPECT_EQ(expanded.pixelColor(header3), Bar().FHeaders[3]->Color());

    // The empty downloads tree shows its skin background all over, the top
    // left corner included; the caption shows its window buttons.
    TElTree* downloads = window->ElTree4;
    ASSERT_TRUE(downloads->isVisible());
    for (const QPoint point : {QPoint(20, 10), QPoint(90, 25), QPoint(400, 300)})
        EXPECT_TRUE(navtest::ShowsTreeBackground(expanded, window.get(), downloads, point));
    EXPECT_TRUE(navtest::ShowsCaptionButtons(expanded));

    Bar().ToggleCollapsed(Bar().FToggleButton);
    const QImage collapsed = Shoot("collapsed");
    EXPECT_EQ(Bar().geometry().width(), 60);
    EXPECT_EQ(Bar().geometry().right(), rightEdge);
    window->Hide();
}

} // namespace

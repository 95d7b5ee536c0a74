// The shown navigation window with a filled patient tree, grabbed into a
// picture that the run keeps (navigation-window-<platform>.png in
// <build>/screenshots). Runs under the offscreen platform and under Xvfb.

#include "NavigationWindowSupport.h"
#include "ReviewPictures.h"

#include "KVSideBar.h"
#include "TElPageControl.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QGuiApplication>

namespace {

// The window wears the program's own skin.
class NavigationWindowShot : private navtest::ProgramSkin, public navtest::NavigationWindowTest
{
};

TEST_F(NavigationWindowShot, ShownWindowWithAPatientTree)
{
    TElTreeItem* patient = Add(nullptr, 'P');
    TElTreeItem* study = Add(patient, 'S');
    Data(study)->SetModality("CT");
    Data(study)->SetStudyDate("01.03.2020");
    Data(study)->SetStudyTime("10:15:00");
    Data(study)->SetAccessionNumber("A1");
    Data(study)->SetStudyDescription("Thorax mit KM");
    TElTreeItem* series = Add(study, 's', nullptr, {{0x9911, 0x10B0, "thumb"}});
    Data(series)->SetSeriesNumber("3");
    Data(series)->SetServerName("DATA2");
    Data(series)->SetModality("CT");
    Data(series)->SetSeriesDescription("Spirale 5 mm");
    Data(series)->SetImageTotal(12);
    TElTreeItem* report = Add(study, 'r');
    Data(report)->SetReportDate("02.03.2020");
    Data(report)->SetReportFormat("RTF");
    archive.Put("thumb", navtest::BmpBytes(66, 66, QColor(180, 40, 40)));
    patient->Expand(false);
    study->Expand(false);
    window->ElPageControl1->SetActivePage(window->_Page1);

    window->Show();
    QElapsedTimer clock;
    clock.start();
    while (clock.elapsed() < 300)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    const QImage shot = window->grab().toImage().convertToFormat(QImage::Format_RGB32);
    const QString name = QString::fromStdString(devodirtest::ReviewPicturePath("navigation-window-"))
                         + QGuiApplication::platformName() + ".png";
    ASSERT_TRUE(shot.save(name, "PNG"));
    ASSERT_EQ(shot.size(), QSize(859, 637));

    // The thumbnail came from the server and shows in the series row.
    TElTree* tree = window->ElTree1;
    const QRect row = tree->ItemRect(series);
    ASSERT_FALSE(row.isEmpty());
    const QPoint inTree = tree->viewport()->mapTo(window.get(), QPoint(tree->TextCellLeft(2) + 30, row.top() + 30));
    EXPECT_EQ(shot.pixelColor(inTree), QColor(180, 40, 40));
    EXPECT_EQ(series->Styles(0)->Tag, 1);

    // Below the rows, at the top left as elsewhere, the tree shows its skin
    // background; the caption shows its window buttons.
    const int below = tree->ItemRect(report).bottom() + 10;
    for (const QPoint point : {QPoint(20, below), QPoint(400, below + 200)})
        EXPECT_TRUE(navtest::ShowsTreeBackground(shot, window.get(), tree, point));
    EXPECT_TRUE(navtest::ShowsCaptionButtons(shot));
    // So does the side bar's favourites tree, the section shown at first.
    TElTree* favourites = window->SideBar->FTrees[0];
    ASSERT_TRUE(favourites->isVisible());
    for (const QPoint point : {QPoint(10, 10), QPoint(150, 200)})
        EXPECT_TRUE(navtest::ShowsTreeBackground(shot, window.get(), favourites, point));
    window->Hide();
}

} // namespace

namespace {

struct ResizedWindowCase
{
    bool useDatabase;
};

void PrintTo(const ResizedWindowCase& c, std::ostream* os)
{
    *os << (c.useDatabase ? "with the database" : "without the database");
}

class ResizedNavigationWindow : private navtest::ProgramSkin,
                                public navtest::StudyTreeTest,
                                public testing::WithParamInterface<ResizedWindowCase>
{
};

// The start-up gives the hidden window its stored size (here the size for
// the default font) before it is first shown. The working page's study tree
// and the side bar's tree then wear their skin background down to their
// bottom edge, with no bare band below the picture cut at the design size.
TEST_P(ResizedNavigationWindow, TreesWearTheSkinDownToTheirBottom)
{
    navtest::Keep<bool> useDatabase(UseDatabase, GetParam().useDatabase);
    navtest::Keep<bool> showList(ShowListTab, false);
    navtest::Keep<bool> showDownloads(ShowDownloadsTab, false);
    TNavigationForm window(nullptr);
    TElTree* tree = GetParam().useDatabase ? window.ElTree1 : window.ElTree4;
    ASSERT_EQ(window.ElPageControl1->ActivePage(), GetParam().useDatabase ? window._Page1 : window._Page3);
    window.resize(675, 786);
    window.Show();
    QElapsedTimer clock;
    clock.start();
    while (clock.elapsed() < 300)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    const QImage shot = window.grab().toImage().convertToFormat(QImage::Format_RGB32);
    ASSERT_EQ(shot.size(), QSize(675, 786));

    const QSize page = tree->viewport()->size();
    ASSERT_GT(page.height(), 600);
    for (const QPoint point : {QPoint(20, page.height() - 3), QPoint(page.width() / 2, page.height() - 60)})
        EXPECT_TRUE(navtest::ShowsTreeBackground(shot, &window, tree, point));
    TElTree* favourites = window.SideBar->FTrees[0];
    ASSERT_TRUE(favourites->isVisible());
    const QSize bar = favourites->viewport()->size();
    EXPECT_TRUE(navtest::ShowsTreeBackground(shot, &window, favourites, QPoint(10, bar.height() - 3)));
    window.Hide();
}

INSTANTIATE_TEST_SUITE_P(Modes, ResizedNavigationWindow,
                         testing::Values(ResizedWindowCase{false}, ResizedWindowCase{true}));

} // namespace

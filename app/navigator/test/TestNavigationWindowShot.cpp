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

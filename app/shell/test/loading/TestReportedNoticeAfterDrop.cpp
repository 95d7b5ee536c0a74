// A series row dropped from the navigator onto a viewer loads its study into
// the image store through the real loader; a status record saying that this
// study was reported then raises the "reported" notice, with the row's
// patient and study, which it does not while the study is loaded nowhere.

#include "ItemOpenTestSupport.h"
#include "MonitorLayoutEngines.h"
#include "ViewportDrops.h"

#include "PopupControls.h"
#include "QVStudyStatusInfo.h"
#include "RowValues.h"
#include "TStudyIsReportedForm2.h"

#include <QCoreApplication>

namespace {

using itemopentest::ItemOpenForm;

class ReportedNoticeAfterDrop : public ItemOpenForm
{
protected:
    // The study's status record: one series whose entry says "reported by".
    static QVStudyStatusInfo reportedBy(const std::string& studyUid, const std::string& user)
    {
        QVSeriesStatusInfo series;
        series.addStatusInfo(QVStatusInfo(1, 1, user));
        QVStudyStatusInfo study;
        study.setStudyInstanceUID(studyUid);
        study.addSeriesStatus(series);
        return study;
    }

    std::vector<TStudyIsReportedForm2*> shownNotices() const
    {
        const auto found = form->findChildren<TStudyIsReportedForm2*>(Qt::FindDirectChildrenOnly);
        return {found.begin(), found.end()};
    }
};

TEST_F(ReportedNoticeAfterDrop, TheDroppedSeriesStudyGetsTheNoticeWhenReported)
{
    makeMonitors(1);
    form->Layouts->SetMonitorLayout(0, 3);
    form->NavigatorTreeCall = [this] { return &tree; };
    TElTreeItem* study = addLocalStudy(addPatient(), "CT");
    IQVDataset* row = dataOf(study)->GetDataset();
    rowvalues::Put(row, 0x0010, 0x0010, "Muster^Hans");
    rowvalues::Put(row, 0x0008, 0x0020, "20030201");
    rowvalues::Put(row, 0x0008, 0x0060, "CT");
    TElTreeItem* series = addCtSeries(study, 2);

    // Not loaded anywhere yet: nothing is shown.
    form->HandleStudyStatus(reportedBy("2.25.77", "befunder1"));
    EXPECT_TRUE(shownNotices().empty());

    // The row dropped with its drag picture's middle over the second viewer.
    TFORM_MAIN* target = V(0, 1);
    ASSERT_TRUE(target->isVisible());
    series->SetHeight(40);
    form->Drops->DraggedTreeItem = series;
    const QPoint middle = target->PAN_TEMP_1->mapToGlobal(target->PAN_TEMP_1->rect().center());
    form->Drops->DragOverViewports(middle.x() - 125, middle.y() - 20, 3346);
    ASSERT_EQ(shownItem(0, 1), series);
    EXPECT_EQ(form->Drops->DraggedTreeItem, nullptr);

    // Another study's record raises nothing; this study's raises one notice.
    form->HandleStudyStatus(reportedBy("2.25.404", "befunder1"));
    EXPECT_TRUE(shownNotices().empty());
    form->HandleStudyStatus(reportedBy("2.25.77", "befunder1"));
    const std::vector<TStudyIsReportedForm2*> notices = shownNotices();
    ASSERT_EQ(notices.size(), 1u);
    EXPECT_TRUE(notices[0]->isVisible());
    EXPECT_EQ(notices[0]->LAB_NAME->text(), "Muster^Hans");
    EXPECT_EQ(notices[0]->LAB_STUDY->text(), "CT vom 01.02.2003");
    EXPECT_EQ(notices[0]->LAB_PHYNAME->text(), "befunder1");
    for (TStudyIsReportedForm2* notice : notices)
        delete notice;
}

} // namespace

// The worklist page with a current and a done entry, and the study-not-found
// dialog with its details open, grabbed into pictures the run keeps
// (worklist-page-<platform>.png, study-not-found-<platform>.png in
// <build>/screenshots). Run under the offscreen platform and under Xvfb.

#include "NavigationWindowSupport.h"
#include "ReviewPictures.h"

#include "TElMemo.h"
#include "TElPageControl.h"
#include "TfrmNoStudy.h"
#include "TzComboBox.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QGuiApplication>
#include <QPointer>

namespace {

// The windows wear the program's own skin.
class WindowShot : private navtest::ProgramSkin, public navtest::NavigationWindowTest
{
};

// Lets layout and painting finish before a picture is taken. It runs the full 300 ms each time, as
// no single event marks the end.
void Settle()
{
    QElapsedTimer clock;
    clock.start();
    while (clock.elapsed() < 300)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
}

// The platform name keeps the offscreen run and the Xvfb run from overwriting each other's
// pictures.
QString ShotName(const char* name)
{
    return QString::fromStdString(devodirtest::ReviewPicturePath(name)) + "-" + QGuiApplication::platformName()
           + ".png";
}

TEST_F(WindowShot, WorklistPageWithACurrentAndADoneEntry)
{
    window->zcWPList->AddItem("Thorax heute");
    window->zcWPList->SetItemIndex(0);
    // Opening an entry would otherwise load its study; this test only needs the state of the rows.
    window->LoadFromWorklistCall = [](TElTreeItem*) {};
    std::vector<TElTreeItem*> entries;
    for (const char* patient : {"Meier, Anna", "Schulz, Karl", "Beck, Eva"}) {
        TElTreeItem* entry = Add(nullptr, 'S', window->ElTree2);
        Data(entry)->SetPatientText(patient);
        Data(entry)->SetModality("CT");
        Data(entry)->SetStudyDescription("Thorax");
        Data(entry)->SetStudyDate("01.03.2020");
        entries.push_back(entry);
    }
    window->ElTree2->SetHeaderSectionWidth(0, 300);
    // The order makes the two states: opening the second entry turns the first into the done one.
    // The third stays untouched.
    window->OpenListEntry(entries[0]);
    window->OpenListEntry(entries[1]);
    window->ElPageControl1->SetActivePage(window->_Page2);

    window->Show();
    Settle();
    const QImage shot = window->grab().toImage().convertToFormat(QImage::Format_RGB32);
    ASSERT_TRUE(shot.save(ShotName("worklist-page"), "PNG"));

    // The current entry's fill shows at the right end of its row.
    TElTree* tree = window->ElTree2;
    const QRect row = tree->ItemRect(entries[1]);
    ASSERT_FALSE(row.isEmpty());
    // Samples 30 pixels from the tree's right edge and 2 above the row's bottom, away from the
    // text. The picture shows the whole window, so the point is mapped from the tree's viewport to
    // the window.
    const QPoint fill = tree->viewport()->mapTo(window.get(), QPoint(tree->width() - 30, row.bottom() - 2));
    EXPECT_EQ(shot.pixelColor(fill), QColor(75, 147, 167));
    window->Hide();
}

TEST_F(WindowShot, StudyNotFoundDialogWithItsDetails)
{
    // A QPointer turns null when the dialog is deleted, which the last check relies on.
    QPointer<TfrmNoStudy> dialog = new TfrmNoStudy(nullptr);
    dialog->SetMessage("Die Untersuchung mit der Auftragsnummer A123 wurde im PACS nicht gefunden.",
                       "Patient MEIER^ANNA, geboren 02.01.1950\nAbfrage: Auftragsnummer A123, 0 Treffer");
    dialog->Show();
    // Opens the details before the grab; the height of 409 holds for this opened state.
    dialog->Label1Click();
    Settle();
    const QImage shot = dialog->grab().toImage().convertToFormat(QImage::Format_RGB32);
    ASSERT_TRUE(shot.save(ShotName("study-not-found"), "PNG"));
    EXPECT_EQ(shot.height(), 409);
    EXPECT_EQ(dialog->ElMemo2->Text().substr(0, 7), "Patient");
    TfrmNoStudy::CloseAll();
    // Deferred deletions are not delivered by the plain event processing in Settle, so they are
    // sent explicitly before the pointer is checked.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(dialog.isNull());
}

} // namespace

// The keyword form and the "reported" notice on a real X server (Xvfb),
// kept as screenshots/keyword-form.png and screenshots/reported-notice.png
// in the build folder for review: the form with three keywords (one ticked
// by "WS1") and the protection box set, the notice over a viewer with its
// rounded top corners.

#include "../../skin/test/ProgramSkinSupport.h"
#include "../../viewer/test/ViewerTestSupport.h"

#include "PopupControls.h"
#include "QVLanguage.h"
#include "TElTree.h"
#include "TStatusInfoFrm.h"
#include "TStudyIsReportedForm2.h"
#include "TItemData.h"
#include "TNEWDATAFORM.h"
#include "TTAnfordern.h"
#include "QVDicomDataset.h"
#include "RowValues.h"
#include "SettingsGlobals.h"

#include <QCheckBox>
#include <QGuiApplication>
#include <QLabel>
#include <QScreen>

#include <gtest/gtest.h>

#include <memory>

namespace {

// Renders forms in child processes and judges the saved pictures in the parent. Each
// StatusMarkShots test starts its DISABLED_ partner through runShotChild, and the environment
// variable carries the path where the child must write its picture. The child builds the form on
// the X server, waits until it is on screen and saves that screen area. The parent first checks
// the child's exit status, then loads the file and tests its size and colours. The positions below
// are shared by both sides, so moving one shifts what is grabbed and what is compared.
constexpr const char* KeywordShotVariable = "DEVODIR_KEYWORD_FORM_SHOT";
constexpr const char* NoticeShotVariable = "DEVODIR_REPORTED_NOTICE_SHOT";
constexpr const char* RequestShotVariable = "DEVODIR_REQUEST_DIALOG_SHOT";
const QPoint KeywordShotPlace(40, 40);
// The child grabs this rectangle and the parent demands a picture of its size, 640 by 480. With
// the offset of 40 it ends at 680 by 520, inside the 1024x768 given to the run.
const QRect NoticeShotViewer(40, 40, 640, 480);

// The program's skin pictures, texts and font size for the scope.
struct SkinnedFormLook
{
    // Moving TextTable into savedTexts leaves the global null until the body fills it again, so
    // nothing may ask for a text in between.
    SkinnedFormLook() : fontSize(DefaultFontSize, 10), savedTexts(std::move(TextTable))
    {
        TextTable = std::make_unique<QVLanguage>(
            "Deutsch", (devodirtest::dataFolder() / "program" / "qvlanguage.dat").string());
    }
    // The body runs before the members are destroyed, so the old texts return first, then the font
    // size, then the skin goes. A form using this look must be declared after it, so that it is
    // gone before the texts change.
    ~SkinnedFormLook() { TextTable = std::move(savedTexts); }
    SkinnedFormLook(const SkinnedFormLook&) = delete;
    SkinnedFormLook& operator=(const SkinnedFormLook&) = delete;

    uitest::ProgramSkin skin;
    // The shipped font size of the skinned forms.
    viewertest::ScopedGlobal<int32_t> fontSize;
    // Holds the table that was in place before this scope; owning it here keeps it alive until the
    // destructor hands it back.
    std::unique_ptr<QVLanguage> savedTexts;
};

TEST(StatusMarkShotChild, DISABLED_KeywordFormWithThreeKeywords)
{
    // Without the variable there is no place to write to, so running this test by hand stops here
    // with the name of its parent.
    const char* out = std::getenv(KeywordShotVariable);
    ASSERT_NE(out, nullptr) << "runs as the child of StatusMarkShots.KeywordForm";
    viewertest::application();
    // The picture must come from a real X screen; another platform plugin, such as offscreen, ends
    // the test before a form is built.
    ASSERT_EQ(QGuiApplication::platformName(), QString("xcb"));
    const SkinnedFormLook look;
    {
        TStatusInfoFrm form(nullptr);
        form.move(KeywordShotPlace);
        form.Show();
        // The second value is both text and tick: "WS1" gives a ticked row showing "WS1", an empty
        // one gives an unticked row showing "Nein".
        for (const auto& [name, setBy] : {std::pair{"Lehrfall", ""}, std::pair{"Studie", "WS1"}, std::pair{"Befundet", ""}}) {
            TElTreeItem* item = form.ElTree1->Items().AddChild(nullptr, name);
            item->SetShowCheckBox(true);
            item->SetColumnText(0, *setBy != '\0' ? setBy : "Nein");
            item->SetChecked(*setBy != '\0');
        }
        form.DeleteBox->setChecked(true);
        form.LAB_NAME->setText("Muster^Hans");
        form.LAB_STUDY->setText("CT vom 01.02.2003");
        ASSERT_TRUE(devodirtest::WaitUntilOnScreen());
        EXPECT_TRUE(viewertest::saveScreenArea(QRect(KeywordShotPlace, form.frameGeometry().size()), out));
    }
}

TEST(StatusMarkShotChild, DISABLED_NoticeOverAViewer)
{
    const char* out = std::getenv(NoticeShotVariable);
    ASSERT_NE(out, nullptr) << "runs as the child of StatusMarkShots.ReportedNotice";
    viewertest::application();
    ASSERT_EQ(QGuiApplication::platformName(), QString("xcb"));
    viewertest::ViewerInFrame viewer(0, 0, NoticeShotViewer.width(), NoticeShotViewer.height());
    // Without a title bar or border the frame's contents start exactly at the grabbed rectangle's
    // corner, which the parent's pixel positions count on. The flag is set before show because
    // changing it hides a visible window.
    viewer.frame->setWindowFlag(Qt::FramelessWindowHint);
    viewer.frame->setGeometry(NoticeShotViewer);
    viewer.frame->show();
    viewer.viewer->setGeometry(0, 0, NoticeShotViewer.width(), NoticeShotViewer.height());
    viewer.viewer->show();
    TStudyIsReportedForm2 notice(nullptr);
    notice.LAB_NAME->setText("Muster^Hans");
    notice.LAB_STUDY->setText("CT vom 01.02.2003");
    notice.LAB_PHYNAME->setText("befunder1");
    // QRect::center rounds down: (40 + 679) / 2 is 359 and (40 + 519) / 2 is 279, so the notice
    // starts at (209, 154) on screen, which is (169, 114) in the picture.
    notice.move(NoticeShotViewer.center() - QPoint(150, 125));
    notice.Show();
    ASSERT_TRUE(devodirtest::WaitUntilOnScreen());
    EXPECT_TRUE(viewertest::saveScreenArea(NoticeShotViewer, out));
}

// The request dialog in its three states: on disc 3, requested, offline;
// the second and third pictures beside the first, named "-requested" and
// "-offline".
TEST(StatusMarkShotChild, DISABLED_RequestDialogStates)
{
    const char* out = std::getenv(RequestShotVariable);
    ASSERT_NE(out, nullptr) << "runs as the child of StatusMarkShots.RequestDialog";
    viewertest::application();
    ASSERT_EQ(QGuiApplication::platformName(), QString("xcb"));
    const SkinnedFormLook look;
    {
        TNEWDATAFORM controller;
        TElTree tree;
        // The record does not own its row; the test does.
        auto owned = std::make_unique<QVDicomDataset>();
        // Declared before the record and the dialog, the row outlives both.
        QVDicomDataset* row = owned.get();
        rowvalues::Put(row, 0x0010, 0x0010, "Muster^Hans");
        rowvalues::Put(row, 0x0010, 0x0030, "19600101");
        rowvalues::Put(row, 0x0008, 0x0060, "CT");
        rowvalues::Put(row, 0x0008, 0x1030, "Thorax");
        rowvalues::Put(row, 0x0008, 0x0020, "20030201");
        rowvalues::Put(row, 0x0008, 0x0030, "101500");
        rowvalues::Put(row, 0x0008, 0x0050, "ACC-9");
        TElTreeItem* study = tree.Items().AddChild(nullptr, "study");
        TItemData data(row);
        study->Data = &data;
        TTAnfordern dialog(nullptr);
        dialog.StudyItem = study;
        dialog.move(KeywordShotPlace);
        const std::string first = out;
        // Cuts the four characters of ".png", so "request-dialog.png" yields
        // "request-dialog-requested.png" and "request-dialog-offline.png". The parent builds the
        // same names the same way.
        const std::string stem = first.substr(0, first.size() - 4);
        struct State
        {
            int32_t discStatus;
            bool requested;
            std::string file;
        };
        // The rows follow the order on disc, requested, offline; the last two differ in the
        // requested flag alone.
        for (const State& state : {State{200, false, first}, State{0, true, stem + "-requested.png"},
                                   State{0, false, stem + "-offline.png"}}) {
            data.SetDiscNumber(3);
            data.SetDiscStatus(state.discStatus);
            data.SetRequested(state.requested);
            // Hiding first makes every Show a fresh one after the record has changed, instead of a
            // call on a dialog already visible.
            dialog.Hide();
            dialog.Show();
            ASSERT_TRUE(devodirtest::WaitUntilOnScreen());
            EXPECT_TRUE(viewertest::saveScreenArea(QRect(KeywordShotPlace, dialog.frameGeometry().size()),
                                                   state.file.c_str()));
        }
        dialog.Hide();
        // The record lives on this stack and is destroyed before the tree, so the item must let go
        // of it first.
        study->Data = nullptr;
    }
}

QImage loadShot(const viewertest::ShotRun& run)
{
    QImage picture;
    // EXPECT is used because ASSERT cannot leave a function that returns a value. A failed load
    // returns a null picture, which the callers' size checks then stop.
    EXPECT_TRUE(picture.load(QString::fromStdString(run.shot.string()))) << run.shot;
    return picture.convertToFormat(QImage::Format_RGB32);
}

TEST(StatusMarkShots, KeywordForm)
{
    ASSERT_TRUE(devodirtest::SetupXvfb());
    const viewertest::ShotRun run = viewertest::runShotChild(KeywordShotVariable, "keyword-form.png",
                                                             "StatusMarkShotChild.DISABLED_KeywordFormWithThreeKeywords",
                                                             "1024x768");
    // A failed check in the child also gives a nonzero status, and its log is printed here, since
    // its messages are not otherwise part of this test.
    ASSERT_EQ(run.status, 0) << run.log;
    const QImage picture = loadShot(run);
    ASSERT_GE(picture.width(), 550);
    ASSERT_GE(picture.height(), 533);
    // The skin around the controls, texts and ticks in it: many colours.
    EXPECT_GT(viewertest::distinctColours(picture, QRect(0, 0, picture.width(), picture.height())), 20u);
}

TEST(StatusMarkShots, ReportedNotice)
{
    ASSERT_TRUE(devodirtest::SetupXvfb());
    const viewertest::ShotRun run = viewertest::runShotChild(NoticeShotVariable, "reported-notice.png",
                                                             "StatusMarkShotChild.DISABLED_NoticeOverAViewer",
                                                             "1024x768");
    ASSERT_EQ(run.status, 0) << run.log;
    const QImage picture = loadShot(run);
    ASSERT_EQ(picture.size(), NoticeShotViewer.size());
    // Half the viewer's size less the same offset gives (170, 115), one pixel inside the notice's
    // real corner because of the rounding in the child.
    const QPoint corner = QPoint(320, 240) - QPoint(150, 125);
    // The body's colour inside, the viewer's black in the cut top corner.
    EXPECT_EQ(picture.pixelColor(corner + QPoint(150, 100)), viewertest::FloatingFormBody);
    EXPECT_EQ(picture.pixelColor(corner + QPoint(1, 30)), viewertest::FloatingFormBody);
    // The cut top corners show the viewer under the notice.
    const QColor under = picture.pixelColor(5, 5);
    EXPECT_EQ(picture.pixelColor(corner + QPoint(1, 1)), under);
    EXPECT_EQ(picture.pixelColor(corner + QPoint(298, 1)), under);
    // The bottom left corner is not cut, so it must differ from the viewer; this also fails if the
    // notice was never drawn there.
    EXPECT_NE(picture.pixelColor(corner + QPoint(1, 248)), under);
}

TEST(StatusMarkShots, RequestDialog)
{
    ASSERT_TRUE(devodirtest::SetupXvfb());
    const viewertest::ShotRun run = viewertest::runShotChild(RequestShotVariable, "request-dialog.png",
                                                             "StatusMarkShotChild.DISABLED_RequestDialogStates",
                                                             "1024x768");
    ASSERT_EQ(run.status, 0) << run.log;
    const QImage onDisc = loadShot(run);
    ASSERT_GE(onDisc.width(), 661);
    const std::string stem = run.shot.string().substr(0, run.shot.string().size() - 4);
    QImage offline;
    ASSERT_TRUE(offline.load(QString::fromStdString(stem + "-offline.png")));
    // The requested state is only checked for having been saved; its contents are not compared.
    ASSERT_TRUE(std::filesystem::exists(stem + "-requested.png"));
    // Different texts and buttons make different pictures.
    EXPECT_NE(onDisc, offline.convertToFormat(QImage::Format_RGB32));
}

} // namespace

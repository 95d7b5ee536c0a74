// The send dialog over the navigation window: its copy of the patient tree
// goes before the navigator frees records of that tree, and the shown dialog
// with its rows drawn as the navigator draws them, grabbed into
// <build>/screenshots/send-dialog.png for review.

#include "NavigationWindowSupport.h"
#include "ProgramContext.h"
#include "ReviewPictures.h"
#include "../../transfer/test/ShownStudySupport.h"
#include "../../ui/test/SkinFontSupport.h"

#include "IQVDataset.h"
#include "QVTagAddress.h"
#include "StudyTreeGlobals.h"
#include "TElPageControl.h"
#include "TElShellTree.h"
#include "TElTree.h"
#include "TNewSeriesMove.h"

#include <gmock/gmock.h>

#include <QComboBox>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QLineEdit>
#include <QCheckBox>
#include <QScreen>
#include <QTreeWidgetItem>

#include <cstdlib>
#include <filesystem>
#include <optional>

namespace {

class SendDialogWindow : public navtest::NavigationWindowTest
{
protected:
    SendDialogWindow()
        : dialog(std::make_unique<TNewSeriesMove>(nullptr, context)), current(NewSeriesMove, dialog.get())
    {
    }
    ~SendDialogWindow() override { dialog.reset(); }

    // A patient with a study (ShownStudyUid) of two series in the window's
    // patient tree.
    static constexpr const char* ShownStudyUid = "1.2.826.0.1.3680043.2.1143.7";
    TElTreeItem* Patient()
    {
        TElTreeItem* patient = Add(nullptr, 'P');
        TElTreeItem* study = Add(patient, 'S', nullptr, {{0x0020, 0x000D, ShownStudyUid}});
        Data(study)->SetModality("CT");
        Data(study)->SetStudyDate("01.02.2003");
        Data(study)->SetStudyDescription("Thorax");
        for (const char* number : {"3", "4"}) {
            TElTreeItem* series = Add(study, 's', nullptr, {{0x9911, 0x10B0, "thumb"}});
            Data(series)->SetSeriesNumber(number);
            Data(series)->SetModality("CT");
            Data(series)->SetSeriesDescription("Spirale");
            Data(series)->SetImageTotal(12);
        }
        return patient;
    }

    // The dialogs' context: an empty viewer table of the test's own, no store.
    ViewerTable viewers{};
    ProgramContext context{viewers};
    std::unique_ptr<TNewSeriesMove> dialog;
    navtest::Keep<TNewSeriesMove*> current;
};

TEST_F(SendDialogWindow, DeletingItemsOfTheCopiedTreeEmptiesTheShownCopyFirst)
{
    TElTreeItem* patient = Patient();
    window->ElPageControl1->SetActivePage(window->ElPageControl1->Pages(0));
    dialog->show();
    ASSERT_EQ(4, dialog->ElTree1->Items().Count());
    EXPECT_EQ(reinterpret_cast<intptr_t>(window->ElTree1), dialog->ElTree1->Tag);
    // Source entry 0: the copy counts as the archive tree for the row drawing.
    EXPECT_EQ(0, dialog->TreeSelection->currentIndex());

    // The navigator frees the series' records; the copy that shares them is
    // gone before (a record freed twice or read after would show in the
    // sanitizer runs).
    window->ElTree1->Items().DeleteItem(patient->GetFirstChild()->GetFirstChild());
    EXPECT_EQ(0, dialog->ElTree1->Items().Count());

    // A hidden dialog's copy stays as it is (it is rebuilt at the next showing).
    dialog->TreeSelectionChange(dialog->TreeSelection);
    ASSERT_EQ(3, dialog->ElTree1->Items().Count());
    dialog->hide();
    window->ElTree1->Items().DeleteItem(patient->GetFirstChild()->GetFirstChild());
    EXPECT_EQ(3, dialog->ElTree1->Items().Count());
    dialog->ElTree1->Items().Clear();
}

TEST_F(SendDialogWindow, ShowingListsTheTabsAndResetsTheOptionsThatNeedIt)
{
    devodirtest::TempFolder folders("devodir-send-tabs");
    // Three folder pages, made a drive of kind CD and one of kind USB.
    const std::vector<std::string> kinds{"DIR", "CD", "USB"};
    for (const std::string& kind : kinds) {
        const std::string folder = folders.file(kind);
        std::filesystem::create_directories(folder);
        window->AddDirectoryTab(folder, "");
        TNavigationForm::PageRecord(window->FindDriveTab(folder))->Kind = kind;
    }
    TElPageControl* pages = window->ElPageControl1;
    auto caption = [pages](int32_t i) { return QString::fromStdString(pages->Pages(i)->Caption()); };
    const int32_t count = pages->PageCount();
    ASSERT_GE(count, 6);
    // The list tab active: the archive's entry 0 is chosen.
    pages->SetActivePage(pages->Pages(1));
    dialog->Size_BI->setCurrentIndex(2);
    dialog->cbEnhanced->setChecked(true);
    dialog->show();

    QStringList sources;
    for (int32_t i = 0; i < dialog->TreeSelection->count(); ++i)
        sources << dialog->TreeSelection->itemText(i);
    QStringList expected;
    for (int32_t i = 0; i < count; ++i) {
        if (i != 1)
            expected << caption(i);
    }
    EXPECT_EQ(expected, sources);
    EXPECT_EQ(0, dialog->TreeSelection->currentIndex());
    QStringList destinations;
    for (int32_t i = 0; i < dialog->DestSelection->count(); ++i)
        destinations << dialog->DestSelection->itemText(i);
    EXPECT_EQ((QStringList{"DICOM Knoten", caption(count - 3), caption(count - 1), "Verzeichnis Export"}), destinations);
    EXPECT_TRUE(dialog->panDICOM->isVisible());
    EXPECT_FALSE(dialog->panDirectory->isVisible());
    // Only boxes without a choice get their first entry.
    EXPECT_EQ("24 Bit Farbe", dialog->Color_BI->currentText());
    EXPECT_EQ(QString::fromUtf8("Qualität 100%"), dialog->Quality_JP_2->currentText());
    EXPECT_EQ(2, dialog->Size_BI->currentIndex());
    EXPECT_FALSE(dialog->cbEnhanced->isChecked());

    dialog->DestSelection->setCurrentIndex(dialog->DestSelection->count() - 1);
    dialog->DestSelectionChange(dialog->DestSelection);
    EXPECT_TRUE(dialog->panDirectory->isVisible());
    EXPECT_FALSE(dialog->panDICOM->isVisible());
    dialog->hide();
}

TEST_F(SendDialogWindow, ShownOnTheArchiveSourceWithAStudyTicked)
{
    navtest::ProgramSkin skin;
    Patient();
    const transfertest::ShownStudy shown(ShownStudyUid);
    archive.Put("thumb", navtest::BmpBytes(66, 66, QColor(180, 40, 40)));
    window->ElPageControl1->SetActivePage(window->ElPageControl1->Pages(0));
    for (const auto& [caption, ae, port] : {std::tuple{"Archiv", "IODServer", "5678"}, {"Befund", "STORESCP", "104"}}) {
        TElTreeItem* row = dialog->ElTree2->Items().AddChild(nullptr, caption);
        row->SetColumnText(0, ae);
        row->SetColumnText(1, "127.0.0.2");
        row->SetColumnText(2, port);
    }
    dialog->show();
    // The pre-selection ticked the shown study and its series.
    TElTreeItem* study = dialog->ElTree1->Items().GetFirstNode()->GetFirstChild();
    EXPECT_TRUE(study->Checked());
    EXPECT_FALSE(dialog->ElTree1->Items().GetFirstNode()->Checked());
    // The remembered node "Archiv" is chosen.
    ASSERT_NE(nullptr, dialog->ElTree2->Selected());
    EXPECT_EQ("Archiv", dialog->ElTree2->Selected()->Text());
    dialog->ElTree1->Items().GetFirstNode()->Expand(true);

    QElapsedTimer clock;
    clock.start();
    while (clock.elapsed() < 300)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    const QImage shot = dialog->grab().toImage().convertToFormat(QImage::Format_RGB32);
    ASSERT_TRUE(shot.save(QString::fromStdString(devodirtest::ReviewPicturePath("send-dialog") + ".png"), "PNG"));
    EXPECT_EQ(QSize(988, 578), shot.size());

    // The rows keep the navigator's heights, which its row drawing lays out
    // its two study lines and the thumbnails in.
    TElTreeItem* series = study->GetFirstChild();
    EXPECT_EQ(NaviSeriesRowHeight, dialog->ElTree1->ItemRect(study).height());
    EXPECT_EQ(NaviRowHeight, dialog->ElTree1->ItemRect(series).height());

    // The series rows show the thumbnail the archive sent, as in the navigator.
    const QRect row = dialog->ElTree1->ItemRect(series);
    ASSERT_FALSE(row.isEmpty());
    const QPoint inTree = dialog->ElTree1->viewport()->mapTo(
        dialog.get(), QPoint(dialog->ElTree1->TextCellLeft(2) + 30, row.top() + 30));
    EXPECT_EQ(QColor(180, 40, 40), shot.pixelColor(inTree));
    dialog->hide();
}

// The navigator puts the opened study (here called by its accession number)
// at the top only while "Ausgewählte Untersuchung nach oben sortieren" is
// ticked, else the newest study: the dialog ticks the study the active
// viewport shows wherever it stands, and none while no study is shown.
TEST_F(SendDialogWindow, ShownWithTheStudyOfTheActiveViewportTickedWhereverTheNavigatorSortedIt)
{
    navtest::Keep<TQVString> called(CalledAccessionNumber, "ACC-0001");
    struct Case
    {
        const char* name;
        bool openedStudyOnTop;
        const char* shownStudy; // nullptr: no study shown
        const char* firstRow;
        std::vector<std::string> ticked;
    };
    const std::vector<Case> cases{
        {"OpenedStudyOnTop", true, "1.2.1", "ACC-0001", {"ACC-0001"}},
        {"NewestStudyOnTop", false, "1.2.1", "ACC-0002", {"ACC-0001"}},
        {"NewestStudyShown", false, "1.2.2", "ACC-0002", {"ACC-0002"}},
        {"NoStudyShown", true, nullptr, "ACC-0001", {}},
    };
    const auto accession = [](TElTreeItem* study) {
        return static_cast<TItemData*>(study->Data)->GetDataset()->getElementValue(QVTagAddress(0x0008, 0x0050, 0));
    };
    window->ElPageControl1->SetActivePage(window->ElPageControl1->Pages(0));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        navtest::Keep<bool> onTop(SelectedStudyOnTop, c.openedStudyOnTop);
        window->ElTree1->Items().Clear();
        // The opened study is the older one; the newer was never opened.
        TElTreeItem* patient = Add(nullptr, 'P');
        for (const auto& [number, uid, date] :
             {std::tuple{"ACC-0001", "1.2.1", "20240105"}, std::tuple{"ACC-0002", "1.2.2", "20250310"}}) {
            TElTreeItem* study = Add(patient, 'S', nullptr,
                                     {{0x0008, 0x0050, number},
                                      {0x0020, 0x000D, uid},
                                      {0x0008, 0x0020, date},
                                      {0x0008, 0x0030, "101010"},
                                      {0x0008, 0x0060, "CT"}});
            Add(study, 's', nullptr, {{0x0020, 0x000D, uid}, {0x0020, 0x0011, "1"}});
        }
        window->ElTree1->Sort(true);
        ASSERT_EQ(c.firstRow, accession(patient->Child(0)));
        std::optional<transfertest::ShownStudy> shown;
        if (c.shownStudy != nullptr)
            shown.emplace(c.shownStudy);
        dialog->show();
        std::vector<std::string> ticked;
        TElTreeItem* copy = dialog->ElTree1->Items().GetFirstNode();
        ASSERT_NE(nullptr, copy);
        for (int32_t i = 0; i < copy->Count(); ++i) {
            if (copy->Child(i)->Checked())
                ticked.push_back(accession(copy->Child(i)));
            EXPECT_EQ(copy->Child(i)->Checked(), copy->Child(i)->GetFirstChild()->Checked());
        }
        EXPECT_EQ(c.ticked, ticked);
        EXPECT_FALSE(copy->Checked());
        dialog->hide();
    }
}

// The rows are drawn by the navigator's row drawing, laid out for its
// tree's width: a navigator tree wider than the dialog's (as at a large text
// size, where the destination headings take the dialog's right half) widens
// the dialog's tree to it, the dialog growing about its middle, so that no
// row's lines run under its marks or are cut at the right.
TEST_F(SendDialogWindow, TheStudyTreeIsAsWideAsTheNavigatorsWhoseRowsItDraws)
{
    Patient();
    window->ElPageControl1->SetActivePage(window->ElPageControl1->Pages(0));
    window->resize(window->width() + 400, window->height());
    window->show();
    ASSERT_TRUE(devodirtest::WaitUntil([&] {
        QCoreApplication::processEvents();
        return window->ElTree1->width() > dialog->ElTree1->width() + 200;
    })) << "the navigator's tree is " << window->ElTree1->width() << " wide";
    const QRect before = dialog->geometry();
    dialog->show();
    // The dialog grows as it is shown; its layout settles in the events after.
    EXPECT_TRUE(devodirtest::WaitUntil([&] {
        QCoreApplication::processEvents();
        return dialog->ElTree1->width() >= window->ElTree1->width();
    })) << "the study tree did not grow to the navigator's";
    EXPECT_GE(dialog->ElTree1->width(), window->ElTree1->width()) << "the study tree cuts the navigator's rows";
    EXPECT_GT(dialog->width(), before.width());
    const QRect room = dialog->screen()->availableGeometry();
    if (dialog->width() <= room.width()) {
        EXPECT_NEAR(dialog->geometry().center().x(), before.center().x(), 2);
    }
    EXPECT_GE(dialog->x(), room.left()) << "the dialog's left edge left its screen";
    dialog->hide();
    window->hide();
}

// The dialog's rows are painted by the navigator's row drawing, which arms
// a retry for a thumbnail not yet there; a row that goes with the dialog
// takes its retry along (its timer read the freed row afterwards).
TEST_F(SendDialogWindow, ARowThatGoesWithTheDialogTakesItsThumbnailRetryAlong)
{
    Patient();
    window->ElPageControl1->SetActivePage(window->ElPageControl1->Pages(0));
    window->show();
    std::vector<TElTreeItem*> waiting;
    {
        auto form = std::make_unique<TNewSeriesMove>(nullptr, context);
        const navtest::Keep<TNewSeriesMove*> shown(NewSeriesMove, form.get());
        form->show();
        ASSERT_GT(form->ElTree1->Items().Count(), 0);
        form->ElTree1->Items().GetFirstNode()->Expand(true);
        for (int32_t i = 0; i < form->ElTree1->Items().Count(); ++i) {
            TElTreeItem* item = form->ElTree1->Items().Item(i);
            form->ElTree1->PaintRow(item, false);
            if (window->ThumbnailRetryOf(item) != nullptr)
                waiting.push_back(item);
        }
        ASSERT_FALSE(waiting.empty()) << "no row of the dialog waits for its thumbnail";
    }
    for (TElTreeItem* gone : waiting)
        EXPECT_EQ(window->ThumbnailRetryOf(gone), nullptr) << "a retry outlived its row";
    window->hide();
}

// At the normal and at the largest text size every row of the dialog's
// tree, drawn by the navigator's row drawing, shows its texts whole: the
// tree is as wide as its rows need, beyond the navigator's (at the largest
// size the patient row read "PHANTOM ÜBUNG *01.01.1970 (DEMO-…" and the study
// row "15.03.2024 09:30:00 (Acc: DE…").
TEST_F(SendDialogWindow, AtEveryTextSizeTheStudyTreeShowsItsRowsWhole)
{
    TElTreeItem* patient = Patient();
    patient->SetText("PHANTOM ÜBUNG *01.01.1970 (DEMO-0001)");
    TElTreeItem* study = patient->GetFirstChild();
    Data(study)->SetStudyDate("15.03.2024");
    Data(study)->SetStudyTime("09:30:00");
    Data(study)->SetAccessionNumber("DEMO-ACC-0001");
    Data(study)->SetStudyDescription("CT Thorax mit Kontrastmittel");
    window->ElPageControl1->SetActivePage(window->ElPageControl1->Pages(0));
    window->show();
    for (int32_t points : {14, 22}) {
        SCOPED_TRACE("text size " + std::to_string(points));
        const navtest::Keep<int32_t> size(DefaultFontSize, points);
        const std::unique_ptr<TNewSeriesMove> form = uitest::MakeAtFontSize<TNewSeriesMove>(points, context);
        const navtest::Keep<TNewSeriesMove*> shown(NewSeriesMove, form.get());
        form->show();
        TElTree& tree = *form->ElTree1;
        ASSERT_EQ(4, tree.Items().Count());
        tree.Items().GetFirstNode()->Expand(true);
        // The dialog grows as it is shown; its layout settles in the events
        // after.
        const auto cut = [&] {
            std::vector<std::string> rows;
            for (int32_t i = 0; i < tree.Items().Count(); ++i) {
                TElTreeItem* item = tree.Items().Item(i);
                const int32_t needed = tree.RowWidthNeeded(item);
                EXPECT_GT(needed, 0) << "row " << i << " measured nothing";
                if (needed > tree.width())
                    rows.push_back("row " + std::to_string(i) + " needs " + std::to_string(needed));
            }
            return rows;
        };
        EXPECT_TRUE(devodirtest::WaitUntil([&] {
            QCoreApplication::processEvents();
            return tree.width() >= tree.RowsWidthNeeded(tree.Items().Count());
        })) << "the study tree did not grow to its rows' width";
        EXPECT_THAT(cut(), ::testing::IsEmpty()) << "in a tree " << tree.width() << " wide";
        // Independently of the row drawing's measure: the patient caption
        // fits the rows' area.
        EXPECT_LE(tree.CaptionWidth(tree.Items().GetFirstNode()), tree.viewport()->width());
        form->grab().save(QString::fromStdString(devodirtest::ReviewPicturePath("send-dialog-rows-" +
                                                                                 std::to_string(points)) + ".png"));
        form->hide();
    }
    window->hide();
}

TEST_F(SendDialogWindow, AFolderChosenInTheFolderTreeFillsThePath)
{
    const std::filesystem::path folder = std::filesystem::temp_directory_path() / "devodir-send-folder-XXXXXX";
    std::string pattern = folder.string();
    ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
    ASSERT_TRUE(dialog->ElShellTree1->SetSelectedPath(pattern));
    EXPECT_EQ(dialog->edPath->text().toStdString(), pattern);
    std::filesystem::remove(pattern);
}

} // namespace

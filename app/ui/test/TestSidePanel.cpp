// The side panel: its six tool pages, the tools button and its stored
// choice, the cloud header's states and animations, and the first item of
// its study tree.

#include "../../viewer/test/LayoutTestSupport.h"
#include "MonitorLayoutEngines.h"
#include "FormLayoutCheck.h"

#include "CloudCalls.h"
#include "SidePanelTreeCalls.h"
#include "TChangeCWForm.h"
#include "TCineForm.h"
#include "TElGraphicButton.h"
#include "TElPageControl.h"
#include "TElTree.h"
#include "TImage.h"
#include "TIniFile.h"
#include "TNEWPANELFORM.h"
#include "TPanel.h"
#include "TTimer.h"
#include "TToolIconForm.h"
#include "TVPControls.h"
#include "TVistaOptik.h"
#include "VclControls.h"

#include <QCheckBox>
#include <QFontMetrics>
#include <QHeaderView>
#include <QLabel>
#include <QSlider>

#include <sys/stat.h>

#include <cstdlib>
#include <filesystem>
#include <functional>
#include <string>
#include <utility>
#include <vector>

using layouttest::LayoutFixture;

namespace {

// Walks the sheet's direct children and returns the first whose dynamic type is T, so the skin's
// pictures and other helpers are passed over. A missing page and a page without such content both
// give null, which is why callers assert on the result before they use it. The content stays owned
// by the panel.
template <class T>
T* contentOf(const TNEWPANELFORM& panel, int32_t page)
{
    TElTabSheet* sheet = panel.VPPage->Pages(page);
    if (sheet == nullptr)
        return nullptr;
    for (QObject* child : sheet->children())
        if (auto* content = dynamic_cast<T*>(child))
            return content;
    return nullptr;
}

// Keeps the process-wide settings that these tests change from leaking into the next test. A test
// sets ToolsVisible and CloudReady before it makes a panel. The destructor puts both back and
// empties SidePanels.
class SidePanel : public LayoutFixture
{
protected:
    SidePanel() : savedToolsVisible(ToolsVisible), savedCloud(CloudReady) {}
    ~SidePanel() override
    {
        ToolsVisible = savedToolsVisible;
        CloudReady = savedCloud;
        // A test may have put the addresses of its local panels in here. Those panels are gone by
        // the time the fixture is destroyed, so the entries would dangle.
        SidePanels.fill(nullptr);
    }

    std::string zuvor() const { return config.file("zuvor.ini"); }
    // Reads the file afresh on each call. The default of -1 keeps a missing entry apart from a
    // stored 0, so a check for 0 also proves that something was written.
    int32_t storedToolsVisible() const { return TIniFile(zuvor()).ReadInteger("Misc", "ToolsVisible", -1); }

    // The texts of the presets and cine pages of a panel made at
    // the program's present text size.
    void checkPresetsAndCinePages();

    bool savedToolsVisible;
    bool savedCloud;
};

// Monitor 2 is used because it differs from a default of 0: a content whose Tag was never set from
// the panel's monitor would be noticed.
TEST_F(SidePanel, SixToolPagesInOrderEachActingOnThePanelsMonitor)
{
    ToolsVisible = true;
    TNEWPANELFORM panel(nullptr, 2);
    EXPECT_EQ(panel.MonitorNumber, 2);
    ASSERT_EQ(panel.VPPage->PageCount(), 6);
    const std::vector<std::string> captions = {"Monitorteilung", "Fensterung", "Abspielen",
                                               "Tools",          "Bildbearbeitung", "Messungen"};
    for (int32_t i = 0; i < 6; ++i)
        EXPECT_EQ(panel.VPPage->Pages(i)->Caption(), captions[static_cast<size_t>(i)]) << i;

    // Pages 3 to 5 all hold a TToolIconForm, so the type alone can't tell them apart; the captions
    // checked above fix their order.
    std::vector<TForm*> contents = {contentOf<TVPControls>(panel, 0),    contentOf<TChangeCWForm>(panel, 1),
                                    contentOf<TCineForm>(panel, 2),     contentOf<TToolIconForm>(panel, 3),
                                    contentOf<TToolIconForm>(panel, 4), contentOf<TToolIconForm>(panel, 5)};
    for (size_t i = 0; i < contents.size(); ++i) {
        // Fatal, because the lines below and the layout loop at the end dereference the pointer.
        ASSERT_NE(contents[i], nullptr) << i;
        EXPECT_EQ(contents[i]->Tag, 2) << i;
        EXPECT_FALSE(contents[i]->isWindow()) << i;
        // Asks isHidden and not isVisible: the panel itself is not shown yet, so isVisible would
        // be false for every descendant.
        EXPECT_FALSE(contents[i]->isHidden()) << i;
        // The skin's sheet background lies under the content.
        EXPECT_NE(contents[i]->findChild<TImage*>(QString::fromLatin1(SkinPanelImageName), Qt::FindDirectChildrenOnly),
                  nullptr)
            << i;
    }
    // The cine and presets forms come without a skin of their own.
    EXPECT_EQ(contentOf<TCineForm>(panel, 2)->SkinMode, 0);
    EXPECT_EQ(SkinOf(contents[2]), nullptr);
    EXPECT_EQ(SkinOf(contents[1]), nullptr);

    // Shown in its place, each page's content fills its page.
    panel.setGeometry(1, 0, 299, 1080);
    panel.Show();
    for (int32_t i = 0; i < 6; ++i) {
        // Each page is made the active one and pending events are run before its size is read, so
        // that layout work waiting in the event queue is done.
        panel.VPPage->SetActivePage(panel.VPPage->Pages(i));
        QCoreApplication::processEvents();
        // The sheet's rect starts at 0,0, so equality demands that the content sits in the corner
        // as well as that it has the sheet's size.
        EXPECT_EQ(contents[static_cast<size_t>(i)]->geometry(), panel.VPPage->Pages(i)->rect()) << i;
    }
}

// In the same font: the page lays its rows out in the font its sheet gives.
TEST_F(SidePanel, TheCineControlsStandTenPixelsHigherThanInTheToolWindow)
{
    ToolsVisible = true;
    TNEWPANELFORM panel(nullptr, 0);
    TCineForm tool(nullptr, 0);
    TCineForm* page = contentOf<TCineForm>(panel, 2);
    ASSERT_NE(page, nullptr);
    // Without the same font the rows of the two forms could differ in height, and the comparison
    // would measure the font and not the ten pixels. FitToFont lays the tool window out again for
    // the font just set.
    tool.setFont(page->font());
    tool.FitToFont();
    std::vector<QWidget*> expected;
    // Both lists follow the order of the forms' children, and the controls are paired by index.
    // The names compared below confirm that each pair is the same control.
    for (QObject* child : tool.children())
        if (auto* control = qobject_cast<QWidget*>(child))
            expected.push_back(control);
    std::vector<QWidget*> moved;
    for (QObject* child : page->children())
        if (auto* control = qobject_cast<QWidget*>(child); control != nullptr &&
                                                          control->objectName() != QString::fromLatin1(SkinPanelImageName))
            moved.push_back(control);
    // The fixed count keeps the loop from passing over too few controls. A control added to the
    // form must be counted here too. The page's list has the skin's picture left out, or it would
    // be one longer.
    ASSERT_EQ(expected.size(), 41u);
    ASSERT_EQ(moved.size(), expected.size());
    for (size_t i = 0; i < moved.size(); ++i) {
        EXPECT_EQ(moved[i]->objectName(), expected[i]->objectName()) << i;
        // A control at 20,50 in the tool window has to stand at 20,40 on the page: only the
        // vertical place differs.
        EXPECT_EQ(moved[i]->pos(), expected[i]->pos() - QPoint(0, 10)) << i;
    }
}

// The panel's window bears the program's name, not its class's.
TEST_F(SidePanel, ThePanelBearsTheProgramsName)
{
    TNEWPANELFORM panel(nullptr, 0);
    EXPECT_EQ(panel.Caption(), "Devodir");
    EXPECT_EQ(panel.windowTitle().toStdString(), "Devodir");
}

// Every text of the presets and cine pages is whole in the font the page's
// skin gives it, the presets lists' headings are readable and whole and
// their rows whole, and the cine page's rows cover one another nowhere: at
// every text size the settings offer.
TEST_F(SidePanel, ThePresetsAndCinePagesShowTheirTextsWhole)
{
    for (int32_t points : {10, 12, 14, 16, 18, 20, 22}) {
        SCOPED_TRACE("text size " + std::to_string(points));
        // Lives for one pass of the loop, and the panel is made inside the call below, so it is
        // built and destroyed under this text size.
        uitest::ProgramFontSize size(points);
        checkPresetsAndCinePages();
    }
}

// The rows of the list that the list shows, each whole: none reaches
// beyond the list's view.
void expectWholeRows(TElTree* list, int32_t rows)
{
    SCOPED_TRACE(list->objectName().toStdString());
    ASSERT_EQ(list->Items().RootCount(), rows);
    // visualRect answers in the viewport's coordinates, so the rows are held against the viewport
    // and not against the list's outer frame. In a view 100 high, a row at 90 with a height of 20
    // ends at 109 and counts as cut.
    const QRect view = list->viewport()->rect();
    for (int32_t r = 0; r < rows; ++r) {
        const QRect row = list->visualRect(list->model()->index(r, 0));
        EXPECT_TRUE(view.contains(row)) << "row " << r << " is cut: " << row.y() << "+" << row.height() << " in "
                                        << view.height();
    }
}

// Builds one panel and checks it in stages: label texts, the cine page's rows, the presets lists,
// then their headings. The stages switch the active page as they go, so each one first activates
// the page it measures.
void SidePanel::checkPresetsAndCinePages()
{
    ToolsVisible = true;
    TNEWPANELFORM panel(nullptr, 0);
    // The panel as wide as the program makes it for this text size.
    panel.setGeometry(1, 0, panel.width(), 1080);
    EXPECT_GE(panel.width(), 300);
    panel.Show();
    TChangeCWForm* presets = contentOf<TChangeCWForm>(panel, 1);
    TCineForm* cine = contentOf<TCineForm>(panel, 2);
    ASSERT_NE(presets, nullptr);
    ASSERT_NE(cine, nullptr);
    // The widest text the speed label shows: the bar at its right end, set
    // as the form sets it, so the label and the bar show the same speed.
    cine->Speed->SetPosition(cine->Speed->maximum());
    // Called by hand with the bar's new position so that the label is certainly up to date. The
    // bar counts from 0 and the label from 1: position 99 reads "100 ms".
    cine->SpeedChange(cine->Speed->Position());
    EXPECT_EQ(cine->Label6->text().toStdString(), std::to_string(cine->Speed->Position() + 1) + " ms")
        << "the speed label shows another speed than its bar";
    // The image list with as many windows as the standard list's presets.
    for (int32_t i = 1; i <= 5; ++i) {
        TElTreeItem* row = presets->ElTree2->Items().AddChild(nullptr, "CW: Fenster  #" + std::to_string(i));
        row->SetColumnText(0, "1500");
        row->SetColumnText(1, "-600");
    }
    // Each label is paired with the form it lies on, which decides both the page to activate and
    // the rectangle the label must stay inside.
    const std::vector<std::pair<QWidget*, QLabel*>> labels = {
        {presets, presets->Label1}, {presets, presets->Label2}, {cine, cine->Label72},
        {cine, cine->Label6},       {cine, cine->Label75},      {cine, cine->Label76}};
    for (const auto& [page, label] : labels) {
        panel.VPPage->SetActivePage(panel.VPPage->Pages(page == presets ? 1 : 2));
        QCoreApplication::processEvents();
        SCOPED_TRACE(label->objectName().toStdString() + " \"" + label->text().toStdString() + "\"");
        const QFontMetrics metrics(label->font());
        // The width needed is taken from the label's own font, and compared with contentsRect
        // because margins and frame take room away from the text.
        EXPECT_LE(metrics.horizontalAdvance(label->text()), label->contentsRect().width()) << "cut at the side";
        EXPECT_GE(label->height(), metrics.height()) << "cut at the top or bottom";
        EXPECT_GE(label->y(), 0) << "cut at the page's top";
        EXPECT_TRUE(page->rect().contains(label->geometry()))
            << "cut by the page's edge: " << label->x() << "," << label->y() << " " << label->width() << "x"
            << label->height() << " on " << page->width() << "x" << page->height();
    }

    // The cine page's rows: its texts, boxes and bar on the page, each as
    // big as its text needs, none over another.
    std::vector<QWidget*> rows;
    // Hidden controls are left out, since they can't cover anything the user sees. Edits and
    // buttons are not collected either, only labels, check boxes and sliders.
    for (QObject* child : cine->children())
        if (auto* control = qobject_cast<QWidget*>(child);
            control != nullptr && !control->isHidden() &&
            (qobject_cast<QLabel*>(control) != nullptr || qobject_cast<QCheckBox*>(control) != nullptr ||
             qobject_cast<QSlider*>(control) != nullptr))
            rows.push_back(control);
    for (size_t i = 0; i < rows.size(); ++i) {
        const std::string name = uitest::ControlNameOf(rows[i]);
        EXPECT_TRUE(cine->rect().contains(rows[i]->geometry())) << name << " is cut by the page's edge";
        // A slider carries no text, so its height has no font to be measured against.
        if (qobject_cast<QSlider*>(rows[i]) == nullptr) {
            EXPECT_GE(rows[i]->height(), rows[i]->fontMetrics().height()) << name << " is cut at the top or bottom";
        }
        // Starting at i + 1 compares each pair once and never a control with itself.
        for (size_t j = i + 1; j < rows.size(); ++j)
            EXPECT_FALSE(rows[i]->geometry().intersects(rows[j]->geometry()))
                << name << " and " << uitest::ControlNameOf(rows[j]) << " overlap";
    }

    // The label loop ended on the cine page; the presets page has to be the active one again
    // before its lists are measured.
    panel.VPPage->SetActivePage(panel.VPPage->Pages(1));
    QCoreApplication::processEvents();
    for (TElTree* list : {presets->ElTree1, presets->ElTree2}) {
        SCOPED_TRACE(list->objectName().toStdString());
        EXPECT_TRUE(presets->rect().contains(list->geometry()))
            << "cut by the page's edge: " << list->y() << "+" << list->height() << " on " << presets->height();
        for (QLabel* label : {presets->Label1, presets->Label2})
            EXPECT_FALSE(label->geometry().intersects(list->geometry())) << "covers " << label->text().toStdString();
        // Both lists must hold five rows: ElTree2 has the five added above, while ElTree1 brings
        // its own.
        expectWholeRows(list, 5);
    }
    // The pictures are there to be looked at; no check reads them, and a failed save goes
    // unnoticed. The text size is part of the name, as in side-panel-12-page1.png for size 12, so
    // the passes don't overwrite one another.
    const std::filesystem::path shots = std::filesystem::current_path() / "screenshots";
    std::filesystem::create_directories(shots);
    for (int32_t i : {1, 2}) {
        panel.VPPage->SetActivePage(panel.VPPage->Pages(i));
        QCoreApplication::processEvents();
        panel.grab().save(QString::fromStdString(
                              (shots / ("side-panel-" + std::to_string(DefaultFontSize) + "-page" + std::to_string(i) + ".png"))
                                  .string()),
                          "PNG");
    }
    for (TElTree* list : {presets->ElTree1, presets->ElTree2}) {
        SCOPED_TRACE(list->objectName().toStdString());
        const QPalette colours = list->header()->palette();
        // Compares grey values between 0 and 255, whichever of the two is darker. Greys of 200 and
        // 120 differ by 80 and pass; 180 and 130 differ by 50 and fail.
        EXPECT_GT(std::abs(qGray(colours.color(QPalette::Button).rgb()) - qGray(colours.color(QPalette::ButtonText).rgb())),
                  60)
            << "the headings do not stand out from their ground";
        for (int32_t i = 0; i < 3; ++i) {
            const QString heading = list->header()->model()->headerData(i, Qt::Horizontal).toString();
            EXPECT_LE(QFontMetrics(list->header()->font()).horizontalAdvance(heading), list->header()->sectionSize(i))
                << "\"" << heading.toStdString() << "\" is cut";
        }
        // Headings that fit their sections are not enough: the three sections together could still
        // be wider than the view and push the last one out of sight.
        const int32_t used = list->header()->sectionSize(0) + list->header()->sectionSize(1) + list->header()->sectionSize(2);
        EXPECT_LE(used, list->viewport()->width()) << "the columns reach beyond the list";
    }
}

// Follows the button through a full round, hidden, shown and hidden again, and checks at each stop
// that the caption, the global, the stored value and the layout agree.
TEST_F(SidePanel, WithoutToolsVisibleThePagesStartHiddenAndTheChoiceIsWritten)
{
    ToolsVisible = false;
    TNEWPANELFORM panel(nullptr, 0);
    panel.setGeometry(1, 0, 299, 1080);
    panel.Show();
    EXPECT_TRUE(panel.VPPage->isHidden());
    EXPECT_EQ(panel.btnTools->Caption(), "  Werkzeuge einblenden");
    // Making and showing the panel was enough to store the choice; no click has happened yet.
    EXPECT_EQ(storedToolsVisible(), 0);
    // The yardstick for the two later checks: the tree must shrink by exactly the height of the
    // pages, and return to this height when they are hidden again.
    const int32_t treeHeightWithoutPages = panel.ElTree1->height();

    panel.btnTools->Click();
    EXPECT_FALSE(panel.VPPage->isHidden());
    EXPECT_EQ(panel.btnTools->Caption(), "  Werkzeuge ausblenden");
    EXPECT_TRUE(ToolsVisible);
    EXPECT_EQ(storedToolsVisible(), 1);
    // The pages take their 370 px (more where the font's rows need it)
    // from the tree, above the foot.
    EXPECT_GE(panel.VPPage->height(), 370);
    EXPECT_EQ(panel.ElTree1->height(), treeHeightWithoutPages - panel.VPPage->height());
    // QRect::bottom is the last row inside the rectangle, hence the + 1. Pages at y 600 with a
    // height of 370 have their bottom at 969, and the foot must start at 970.
    EXPECT_EQ(panel.VPPage->geometry().bottom() + 1, panel.Panel3->y());

    panel.btnTools->Click();
    EXPECT_TRUE(panel.VPPage->isHidden());
    EXPECT_EQ(panel.btnTools->Caption(), "  Werkzeuge einblenden");
    EXPECT_FALSE(ToolsVisible);
    EXPECT_EQ(storedToolsVisible(), 0);
    EXPECT_EQ(panel.ElTree1->height(), treeHeightWithoutPages);
}

// The inode of a file: a file written again is a new one renamed over it.
ino_t inodeOf(const std::string& path)
{
    // A file that can't be read gives 0, so two failed calls would compare equal. The caller must
    // rule out 0 before it compares.
    struct stat status {};
    return ::stat(path.c_str(), &status) == 0 ? status.st_ino : 0;
}

// An equal value in the file must not cause a write, and a different one must. The inode shows the
// first, since the stored number would look the same after a needless rewrite.
TEST_F(SidePanel, APanelThatFindsTheHiddenPagesStoredLeavesTheFileAsItIs)
{
    ToolsVisible = false;
    TIniFile(zuvor()).WriteInteger("Misc", "ToolsVisible", 0);
    const ino_t before = inodeOf(zuvor());
    ASSERT_NE(before, 0u);
    TNEWPANELFORM panel(nullptr, 0);
    EXPECT_TRUE(panel.VPPage->isHidden());
    EXPECT_EQ(inodeOf(zuvor()), before);
    EXPECT_EQ(storedToolsVisible(), 0);

    // A value the file does not hold is written.
    TIniFile(zuvor()).WriteInteger("Misc", "ToolsVisible", 1);
    // The file now says 1 while ToolsVisible is still false. The global wins, and the panel writes
    // 0 over the 1.
    TNEWPANELFORM second(nullptr, 0);
    EXPECT_EQ(storedToolsVisible(), 0);
}

TEST_F(SidePanel, WithToolsVisibleThePagesShowAndNothingIsWritten)
{
    ToolsVisible = true;
    TNEWPANELFORM panel(nullptr, 0);
    EXPECT_FALSE(panel.VPPage->isHidden());
    EXPECT_EQ(panel.btnTools->Caption(), "  Werkzeuge ausblenden");
    // The counterpart to the hidden start, which does write: here the file must not even come into
    // being.
    EXPECT_FALSE(std::filesystem::exists(zuvor()));
    // The tools button and the header strip wear the theme colour.
    EXPECT_EQ(panel.btnTools->Color(), ThemeColor);
    EXPECT_EQ(panel.hdsPan->Color(), ThemeColor);
}

TEST_F(SidePanel, AnimationCountersWrapAfterSevenAndAreSharedByEveryPanel)
{
    ToolsVisible = true;
    TNEWPANELFORM a(nullptr, 0);
    TNEWPANELFORM b(nullptr, 1);
    ASSERT_EQ(a.ImageList1.Count(), 8);
    ASSERT_EQ(a.ImageList2.Count(), 8);
    // The counters are globals and may stand anywhere after earlier tests, so both are set to a
    // known start.
    SidePanelCheckFrame = 0;
    SidePanelUploadFrame = 0;
    // The ticks alternate, four on a and three on b. Only a counter common to both panels reaches
    // 7; counters of their own would stop at 4 and 3.
    for (int32_t i = 0; i < 7; ++i)
        (i % 2 == 0 ? a : b).checkTimerTimer();
    EXPECT_EQ(SidePanelCheckFrame, 7);
    EXPECT_EQ(SidePanelUploadFrame, 0) << "each animation counts on its own";
    // A tick shows the picture for the present count and then moves the count on. The eighth tick
    // therefore shows image 7 and leaves 0 behind, and the ninth shows image 0 and leaves 1.
    b.checkTimerTimer();
    EXPECT_EQ(SidePanelCheckFrame, 0);
    EXPECT_EQ(b.Image1->Picture(), b.ImageList1.Image(7));
    a.checkTimerTimer();
    EXPECT_EQ(a.Image1->Picture(), a.ImageList1.Image(0));
    EXPECT_EQ(SidePanelCheckFrame, 1);

    b.uploadTimerTimer();
    EXPECT_EQ(b.Image1->Picture(), b.ImageList2.Image(0));
    EXPECT_EQ(SidePanelUploadFrame, 1);
    // If both lists began with the same picture, the checks on Image1 could not tell the two
    // animations apart.
    EXPECT_NE(a.ImageList2.Image(0), a.ImageList1.Image(0));
}

// One row of the state table: the call that brings the state about, and what the header must look
// like afterwards.
struct CloudStateCase
{
    const char* Name;
    std::function<void(TNEWPANELFORM&)> Set;
    bool CheckTimer;
    bool UploadTimer;
    bool ImageShown;
    // "12%" is the text the test puts in beforehand, so a row expecting it says that the state
    // leaves the text alone; an empty text says that the state clears it.
    QString Progress;
    // The list whose first image Image1 shows; null: not a still image.
    TImageList TNEWPANELFORM::*Still;
};

TEST_F(SidePanel, EveryCloudHeaderStateSetsTimersImageAndPercentage)
{
    ToolsVisible = true;
    const std::vector<CloudStateCase> cases = {
        {"checking", [](TNEWPANELFORM& p) { p.ShowCloudChecking(); }, true, false, true, "12%", nullptr},
        {"idle", [](TNEWPANELFORM& p) { p.ShowCloudIdle(); }, false, false, false, "12%", nullptr},
        {"uploading", [](TNEWPANELFORM& p) { p.ShowCloudUploading(57); }, true, true, true, "57%", nullptr},
        {"finished", [](TNEWPANELFORM& p) { p.ShowCloudFinished(); }, true, false, true, "",
         &TNEWPANELFORM::allFinishedList},
        {"nothing", [](TNEWPANELFORM& p) { p.ShowCloudNothingToUpload(); }, true, false, true, "",
         &TNEWPANELFORM::noUploadList},
        {"paused", [](TNEWPANELFORM& p) { p.ShowCloudPaused(); }, true, false, true, "",
         &TNEWPANELFORM::continueUploadList},
    };
    for (const CloudStateCase& c : cases) {
        // A new panel for every row, so that no state inherits timers, text or picture from the
        // one before.
        TNEWPANELFORM panel(nullptr, 0);
        EXPECT_EQ(panel.progress->text(), "") << "empty at construction";
        EXPECT_FALSE(panel.checkTimer->Enabled());
        EXPECT_FALSE(panel.uploadTimer->Enabled());
        EXPECT_EQ(panel.checkTimer->Interval(), 100u);
        EXPECT_EQ(panel.uploadTimer->Interval(), 100u);
        // From a state where every column can be told "unchanged".
        panel.checkTimer->SetEnabled(true);
        // Both timers run, the text is set and the image is shown before the call. A state that
        // must switch something off has to do so itself: idle must stop both timers and hide the
        // image, yet keep the "12%".
        panel.uploadTimer->SetEnabled(true);
        panel.progress->setText("12%");
        panel.Image1->show();
        c.Set(panel);
        EXPECT_EQ(panel.checkTimer->Enabled(), c.CheckTimer) << c.Name;
        EXPECT_EQ(panel.uploadTimer->Enabled(), c.UploadTimer) << c.Name;
        EXPECT_EQ(!panel.Image1->isHidden(), c.ImageShown) << c.Name;
        EXPECT_EQ(panel.progress->text(), c.Progress) << c.Name;
        if (c.Still != nullptr) {
            // Fatal, so that Image(0) is only asked of a list that holds a picture.
            ASSERT_EQ((panel.*c.Still).Count(), 1) << c.Name;
            EXPECT_EQ(panel.Image1->Picture(), (panel.*c.Still).Image(0)) << c.Name;
        }
        panel.checkTimer->SetEnabled(false);
        panel.uploadTimer->SetEnabled(false);
    }
}

TEST_F(SidePanel, TheHeaderStripHidesAtEveryShowWithoutTheCloud)
{
    ToolsVisible = true;
    // Set before the panel is made and shown. The second half of the test makes a new panel and
    // does not reuse this one.
    CloudReady = false;
    TNEWPANELFORM panel(nullptr, 0);
    panel.setGeometry(1, 0, 299, 1080);
    panel.Show();
    EXPECT_TRUE(panel.Panel1->isHidden());
    EXPECT_EQ(panel.treeBack->geometry(), QRect(0, 49, 299, 1080 - 49));
    // Without the cloud the header click does nothing.
    panel.HeaderImageClick();
    EXPECT_TRUE(panel.Panel1->isHidden());

    CloudReady = true;
    TNEWPANELFORM withCloud(nullptr, 0);
    withCloud.setGeometry(1, 0, 299, 1080);
    withCloud.Show();
    EXPECT_FALSE(withCloud.Panel1->isHidden());
    EXPECT_EQ(withCloud.Panel1->geometry(), QRect(0, 49, 299, 79));
    // The strip starts at 49 and is 79 high, so the tree's ground begins at 49 + 79 = 128 and
    // keeps 952 of the 1080 rows. Without the strip it starts at 49 and keeps 1031.
    EXPECT_EQ(withCloud.treeBack->geometry(), QRect(0, 128, 299, 1080 - 128));
    EXPECT_EQ(withCloud.hdsPan->geometry(), QRect(0, 16, 300, 36));
    EXPECT_EQ(withCloud.Label3->text(), "OndrelSpace");
    EXPECT_EQ(withCloud.z3DLabel6->text(), "Devodir");
}

TEST_F(SidePanel, APanelPlacedInTheFrameStaysOverTheLayoutsSkinStrip)
{
    ToolsVisible = true;
    SetMonitors({layouttest::Record(0, 0, 0, 1920, 1080, 1)});
    MakeMonitors();
    auto* panel = new TNEWPANELFORM(Frame(0), 0);
    // Qt::Widget makes the panel an ordinary child of the frame and not a window of its own. Only
    // then does it share a stacking order with the skin strip. The frame, as its parent, also
    // deletes it.
    panel->setParent(Frame(0), Qt::Widget);
    panel->setGeometry(1, 0, 299, 1080);
    panel->Show();
    // Disc mode's extra strip above the viewers brings the skin strip.
    ViewportExtraStripHeight = 18;
    form->Layouts->SetMonitorLayout(0, 3);
    // A widget's children are stacked in list order, later ones on top, so a higher index means
    // that the panel covers the strip.
    const QObjectList& order = Frame(0)->children();
    TImage* strip = nullptr;
    for (QObject* child : order)
        if (auto* image = dynamic_cast<TImage*>(child); image != nullptr && image->Tag == -1000)
            strip = image;
    ASSERT_NE(strip, nullptr);
    // Without an overlap the stacking order would make no visible difference, and the check below
    // would prove little.
    EXPECT_TRUE(strip->geometry().intersects(panel->geometry()));
    EXPECT_GT(order.indexOf(panel), order.indexOf(strip));
}

TEST_F(SidePanel, TheTreeSortsThroughTheControllersStudyOrder)
{
    ToolsVisible = true;
    TNEWPANELFORM panel(nullptr, 0);
    TElTreeItem* a = panel.ElTree1->Items().AddChild(nullptr, "B");
    TElTreeItem* b = panel.ElTree1->Items().AddChild(nullptr, "A");
    // Calling an empty std::function throws, so the handler's presence is settled first.
    ASSERT_TRUE(static_cast<bool>(panel.ElTree1->OnCompareItems));
    // The controller's comparison answers 0 for items without records; an
    // answer that never reached it keeps the value it had.
    int32_t result = 99;
    panel.ElTree1->OnCompareItems(panel.ElTree1, a, result, b);
    EXPECT_EQ(result, 0);
}

// Two panels are registered, so that a choice made on the wrong monitor's tree would show up as a
// selection in the first panel.
TEST_F(SidePanel, SelectFirstPatientTreeItemSelectsTheFirstItemOfTheMonitorsTree)
{
    ToolsVisible = true;
    TNEWPANELFORM first(nullptr, 0);
    TNEWPANELFORM second(nullptr, 1);
    // The slot number is the monitor number. The panels are locals of this test; the fixture
    // clears the slots afterwards.
    SidePanels[0] = &first;
    SidePanels[1] = &second;
    EXPECT_EQ(SelectFirstPatientTreeItem(1), nullptr) << "empty tree";
    TElTreeItem* patient = second.ElTree1->Items().AddChild(nullptr, "Muster^Max");
    // A child and a second root item are added so that "first" means something: neither of them
    // may be returned.
    second.ElTree1->Items().AddChild(patient, "Studie");
    second.ElTree1->Items().AddChild(nullptr, "Beispiel^Eva");
    EXPECT_EQ(SelectFirstPatientTreeItem(1), patient);
    EXPECT_EQ(second.ElTree1->Selected(), patient);
    EXPECT_EQ(first.ElTree1->Selected(), nullptr);
    // Monitor 0 has a panel with an empty tree, this test registers none for 2 and 4, and -1 and
    // 99 lie outside any range of monitors. All of them must answer null and not fail.
    for (int32_t monitor : {0, 2, 4, -1, 5, 99})
        EXPECT_EQ(SelectFirstPatientTreeItem(monitor), nullptr) << monitor;
}

} // namespace

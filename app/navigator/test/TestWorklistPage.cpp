// The worklist page: drawing and opening its entries, patient stepping, the
// window's resize, and dragging items out of the study trees.

#include "NavigationWindowSupport.h"
#include "ViewportDrops.h"

#include "ControllerGlobals.h"
#include "NavigationRowPainter.h"
#include "QVEnvironment.h"
#include "QVIODServer.h"
#include "StartupGlobals.h"
#include "TDragForm.h"
#include "TElGraphicButton.h"
#include "TIniFile.h"
#include "TImage.h"
#include "TNEWPANELFORM.h"
#include "TPanel.h"
#include "TzComboBox.h"
#include "TzGauge.h"

#include <QHeaderView>
#include <QPointer>

#include <stdexcept>

using navtest::Keep;
using navtest::NavigationWindowTest;

namespace {

class WorklistPage : public NavigationWindowTest
{
protected:
    WorklistPage()
    {
        window->zcWPList->AddItem("Thorax heute");
        window->zcWPList->SetItemIndex(0);
        window->LoadFromWorklistCall = [this](TElTreeItem* entry) { loaded.push_back(entry); };
    }

    // A worklist entry of a CT thorax study (date empty: none).
    TElTreeItem* Entry(const std::string& patient, const std::string& date = "01.03.2020")
    {
        TElTreeItem* entry = Add(nullptr, 'S', window->ElTree2);
        Data(entry)->SetPatientText(patient);
        Data(entry)->SetModality("CT");
        Data(entry)->SetStudyDescription("Thorax");
        Data(entry)->SetStudyDate(date);
        return entry;
    }
    std::vector<TElTreeItem*> Entries(int n)
    {
        std::vector<TElTreeItem*> all;
        for (int i = 0; i < n; ++i)
            all.push_back(Entry("PAT^" + std::to_string(i)));
        return all;
    }
    bool Done(TElTreeItem* entry) const { return entry->StylesCount() > 0 && entry->Styles(0)->Picture() != nullptr; }

    std::vector<TElTreeItem*> loaded;
};

TEST_F(WorklistPage, OpeningMarksDoneOnceAndShowsTheProgress)
{
    const std::vector<TElTreeItem*> e = Entries(3);
    window->OpenListEntry(e[0]);
    window->OpenListEntry(e[2]);
    window->OpenListEntry(e[0]);

    EXPECT_EQ(loaded, (std::vector<TElTreeItem*>{e[0], e[2], e[0]}));
    EXPECT_EQ(window->CurrentListItem, e[0]);
    EXPECT_TRUE(Done(e[0]));
    EXPECT_FALSE(Done(e[1]));
    EXPECT_EQ(e[0]->StylesCount(), 1);
    EXPECT_EQ(window->GAU_COMPL->Caption(), "Thorax heute (2/3)");
    EXPECT_EQ(window->GAU_COMPL->Position(), 66);
    EXPECT_EQ(Done(e[0]) ? e[0]->Styles(0)->Picture()->size() : QSize(), window->okImage->Glyph().size());
    EXPECT_FALSE(ItemOpening);

    // Choosing another list deletes the entries: stepping starts afresh.
    window->ElTree2->Items().Clear();
    EXPECT_EQ(window->CurrentListItem, nullptr);
}

TEST_F(WorklistPage, NothingOpensWhileALoadRunsAndAFailedLoadStillEnds)
{
    const std::vector<TElTreeItem*> e = Entries(2);
    ItemOpening = true;
    window->OpenListEntry(e[0]);
    EXPECT_TRUE(loaded.empty());
    EXPECT_FALSE(Done(e[0]));
    EXPECT_EQ(window->CurrentListItem, nullptr);
    ItemOpening = false;

    window->OpenListEntry(nullptr);
    EXPECT_TRUE(loaded.empty());

    window->LoadFromWorklistCall = [](TElTreeItem*) { throw std::runtime_error("server gone"); };
    window->OpenListEntry(e[1]);
    EXPECT_FALSE(ItemOpening);
    EXPECT_EQ(window->CurrentListItem, e[1]);
    EXPECT_EQ(window->GAU_COMPL->Caption(), "Thorax heute (1/2)");
    EXPECT_EQ(window->GAU_COMPL->Position(), 50);
}

TEST_F(WorklistPage, AListReplacedDuringTheLoadIsNotTouchedAfterIt)
{
    const std::vector<TElTreeItem*> e = Entries(2);
    window->OpenListEntry(e[1]);
    window->LoadFromWorklistCall = [this](TElTreeItem*) {
        // The load lets messages run: another list is chosen meanwhile.
        window->ElTree2->Items().Clear();
        Entries(1);
    };
    window->OpenListEntry(e[0]);
    EXPECT_FALSE(ItemOpening);
    EXPECT_EQ(window->CurrentListItem, nullptr);
    TElTreeItem* fresh = window->ElTree2->Items().GetFirstNode();
    ASSERT_NE(fresh, nullptr);
    EXPECT_EQ(fresh->StylesCount(), 0);
    EXPECT_EQ(window->GAU_COMPL->Caption(), "Thorax heute (1/2)") << "the gauge of the earlier open stays";
}

struct StepCase
{
    const char* name;
    int current; // -1: no entry opened yet
    void (TNavigationForm::*button)(QObject*);
    int opened;  // -1: nothing
};

void PrintTo(const StepCase& c, std::ostream* os)
{
    *os << c.name;
}

class PatientStepping : public WorklistPage, public testing::WithParamInterface<StepCase>
{
};

TEST_P(PatientStepping, OpensTheNeighbourOrNothing)
{
    const StepCase c = GetParam();
    const std::vector<TElTreeItem*> e = Entries(3);
    if (c.current >= 0)
        window->CurrentListItem = e[static_cast<size_t>(c.current)];
    (window.get()->*c.button)(nullptr);
    if (c.opened < 0) {
        EXPECT_TRUE(loaded.empty());
    } else {
        ASSERT_EQ(loaded.size(), 1u);
        EXPECT_EQ(loaded[0], e[static_cast<size_t>(c.opened)]);
        EXPECT_EQ(window->CurrentListItem, e[static_cast<size_t>(c.opened)]);
    }
}

INSTANTIATE_TEST_SUITE_P(
    Buttons, PatientStepping,
    testing::Values(StepCase{"NextOnTheLast", 2, &TNavigationForm::btnNextPatientClick, -1},
                    StepCase{"PreviousOnTheFirst", 0, &TNavigationForm::btnPreviousPatientClick, -1},
                    StepCase{"NextWithoutCurrent", -1, &TNavigationForm::btnNextPatientClick, 0},
                    StepCase{"PreviousWithoutCurrent", -1, &TNavigationForm::btnPreviousPatientClick, 0},
                    StepCase{"NextInTheMiddle", 1, &TNavigationForm::btnNextPatientClick, 2},
                    StepCase{"PreviousInTheMiddle", 1, &TNavigationForm::btnPreviousPatientClick, 0},
                    StepCase{"First", 2, &TNavigationForm::btnFirstPatientClick, 0},
                    StepCase{"Last", 0, &TNavigationForm::btnLastPatientClick, 2}),
    [](const testing::TestParamInfo<StepCase>& info) { return std::string(info.param.name); });

TEST_F(WorklistPage, SteppingOnAnEmptyListDoesNothing)
{
    window->btnFirstPatientClick(nullptr);
    window->btnLastPatientClick(nullptr);
    window->btnNextPatientClick(nullptr);
    EXPECT_TRUE(loaded.empty());
}

TEST_F(WorklistPage, DoubleClickOpensAsTheDefaultServer)
{
    Keep<TQVString> server(CurrentDataServerName, TQVString("PACS2"));
    const std::vector<TElTreeItem*> e = Entries(2);
    window->CurrentUserCall = [] { return TQVString("Anna"); };
    window->ElTree2->SetSelected(e[1]);
    TQVString serverAtLoad;
    TQVString captionAtLoad;
    window->LoadFromWorklistCall = [&](TElTreeItem* entry) {
        loaded.push_back(entry);
        serverAtLoad = CurrentDataServerName;
        captionAtLoad = window->Caption();
    };

    window->ElTree2DblClick(window->ElTree2);

    EXPECT_EQ(loaded, (std::vector<TElTreeItem*>{e[1]}));
    EXPECT_EQ(serverAtLoad, "Default");
    EXPECT_EQ(captionAtLoad, "Default - Anna");
}

class WorklistDrawing : public WorklistPage
{
protected:
    WorklistDrawing()
    {
        window->ElTree2->resize(500, 200);
        window->ElTree2->TextColor = Qt::white;
        // A mark whose first column is pure blue: that column stays the row's.
        QImage mark(4, 3, QImage::Format_RGB32);
        mark.fill(QColor(200, 30, 40));
        for (int y = 0; y < 3; ++y)
            mark.setPixelColor(0, y, QColor(0, 0, 255));
        window->okImage->SetGlyph(mark);
        auto draw = std::move(window->ElTree2->OnItemPostDraw);
        window->ElTree2->OnItemPostDraw = [this, draw](TElTree* sender, TElRowCanvas& canvas, const QRect& rect,
                                                       TElTreeItem* item) {
            drawnRect = rect;
            draw(sender, canvas, rect, item);
        };
    }
    QRect drawnRect;
};

TEST_F(WorklistDrawing, CurrentEntryWithItsDoneMark)
{
    const std::vector<TElTreeItem*> e = Entries(2);
    window->OpenListEntry(e[0]);
    const QImage plain = Background(e[0]);
    const QImage row = Paint(e[0]);
    ASSERT_FALSE(row.isNull());
    const int w = window->ElTree2->width();
    const QRect r = drawnRect;
    const int mid = r.top() + r.height() - 2;

    EXPECT_EQ(row.pixelColor(w - 22, mid), QColor(75, 147, 167));
    EXPECT_EQ(row.pixelColor(w - 21, mid), QColor(75, 175, 197));
    EXPECT_EQ(row.pixelColor(r.left(), r.top()), QColor(75, 175, 197));
    EXPECT_EQ(row.pixelColor(w - 20, mid), plain.pixelColor(w - 20, mid));
    // The mark at (left + 2, top + 6), its blue column left out.
    EXPECT_EQ(row.pixelColor(r.left() + 3, r.top() + 6), QColor(200, 30, 40));
    EXPECT_EQ(row.pixelColor(r.left() + 5, r.top() + 8), QColor(200, 30, 40));
    EXPECT_EQ(row.pixelColor(r.left() + 2, r.top() + 7), QColor(75, 147, 167));

    // The other entry is neither filled nor outlined.
    const QImage other = Paint(e[1]);
    EXPECT_EQ(other.pixelColor(w - 22, mid), Background(e[1]).pixelColor(w - 22, mid));
}

TEST_F(WorklistDrawing, PatientAndStudyTexts)
{
    struct Case
    {
        std::string date;
        std::string study;
    };
    for (const Case& c : {Case{"01.03.2020", "CT vom 01.03.2020 Thorax"}, Case{"", "CT Thorax"}}) {
        TElTreeItem* entry = Entry("Meier, Anna", c.date);
        const std::string study = c.study;
        const QImage plain = Background(entry);
        const QImage row = Paint(entry);
        const QRect r = drawnRect;
        const int points = DefaultFontSize + TreeSmallFontSizeDiff;
        EXPECT_TRUE(navtest::LinesMatch(
            row, plain,
            {{r.left() + 21, r.top() + 2, "Meier, Anna", points, 100},
             {r.left() + window->ElTree2->HeaderSectionWidth(0) + 1, r.top() + 2, study, points, 100}}))
            << c.study;
    }
}

TEST_F(WorklistDrawing, FocusedEntryOutlinedWhite)
{
    const std::vector<TElTreeItem*> e = Entries(2);
    window->ElTree2->SetItemFocused(e[1]);
    const QImage row = Paint(e[1]);
    const QRect r = drawnRect;
    const int w = window->ElTree2->width();
    EXPECT_EQ(row.pixelColor(r.left(), r.top()), QColor(Qt::white));
    EXPECT_EQ(row.pixelColor(w - 21, r.top() + 1), QColor(Qt::white));
}

TEST_F(WorklistPage, ResizeFitsTheGaugeStoresTheSizeAndSplitsTheDownloadsColumns)
{
    window->LeftTop->resize(500, 36);
    window->resize(700, 600);
    window->FormResize(window.get());
    EXPECT_EQ(window->GAU_COMPL->width(), 340);
    TIniFile ini(GetConfigDir() + "zuvor.ini");
    EXPECT_EQ(ini.ReadInteger("ViewerSettings", "frmNaviWidth", 0), 700);
    EXPECT_EQ(ini.ReadInteger("ViewerSettings", "frmNaviHeight", 0), 600);

    struct Case
    {
        int panel;
        int first;
        int second;
    };
    window->ElTree3->header()->setStretchLastSection(false);
    for (const Case& c : {Case{100, 100, 0}, Case{143, 100, 43}, Case{1000, 700, 300}}) {
        window->Panel1->resize(c.panel, window->Panel1->height());
        window->FormResize(window.get());
        EXPECT_EQ(window->ElTree3->HeaderSectionWidth(0), c.first) << c.panel;
        EXPECT_EQ(window->ElTree3->HeaderSectionWidth(1), c.second) << c.panel;
    }
}

// ---- dragging an item out -------------------------------------------------------

class DragOut : public NavigationWindowTest
{
protected:
    DragOut()
    {
        window->LeftButtonDownCall = [this] { return leftDown; };
        window->MoveLoopCall = [this](QWidget* w, QPoint) {
            auto* drag = dynamic_cast<TDragForm*>(w);
            ASSERT_NE(drag, nullptr);
            moved = drag;
            size = drag->size();
            place = drag->pos();
            picture = drag->Image1->Picture();
            draggedDuringLoop = form->Drops->DraggedTreeItem;
            ++loops;
        };
    }
    ~DragOut() override { form->Drops->DraggedTreeItem = nullptr; }

    bool leftDown = true;
    int loops = 0;
    QPointer<TDragForm> moved;
    QSize size;
    QPoint place;
    QImage picture;
    TElTreeItem* draggedDuringLoop = nullptr;
};

TEST_F(DragOut, OnlyWithTheLeftButtonDownAndForPatientsStudiesSeriesAndReports)
{
    struct Case
    {
        bool down;
        char kind; // '-': a record of none of the four kinds, '0': no record
        bool drags;
    };
    for (const Case& c : {Case{false, 'S', false}, Case{true, '-', false}, Case{true, '0', false},
                          Case{true, 'P', true}, Case{true, 'S', true}, Case{true, 's', true}, Case{true, 'r', true}}) {
        window->ElTree1->Items().Clear();
        TElTreeItem* item = c.kind == '0' ? window->ElTree1->Items().AddChild(nullptr, "bare")
                                          : Add(nullptr, c.kind == '-' ? 'S' : c.kind);
        if (c.kind == '-')
            Data(item)->SetStudy(false);
        window->ElTree1->SetSelected(item);
        leftDown = c.down;
        loops = 0;
        form->Drops->DraggedTreeItem = nullptr;
        window->ElTree1OleDragStart_(window->ElTree1);
        EXPECT_EQ(loops, c.drags ? 1 : 0) << c.kind << c.down;
        EXPECT_EQ(draggedDuringLoop, c.drags ? item : nullptr) << c.kind;
        draggedDuringLoop = nullptr;
    }
    // A sender that is no tree drags nothing.
    loops = 0;
    window->ElTree1OleDragStart_(window.get());
    EXPECT_EQ(loops, 0);
}

TEST_F(DragOut, TheWindowStandsOverTheRowShowsItsPictureAndGoesAfterTheLoop)
{
    window->ElTree1->resize(230, 400);
    window->show();
    TElTreeItem* patient = Add(nullptr, 'P');
    TElTreeItem* study = Add(patient, 'S');
    patient->Expand(false);
    window->ElTree1->SetSelected(study);

    window->ElTree1OleDragStart_(window->ElTree1);

    ASSERT_EQ(loops, 1);
    EXPECT_EQ(moved, nullptr) << "the drag window is freed after the move loop";
    EXPECT_LE(size.width(), 230 - 50);
    EXPECT_EQ(size.width(), 180);
    const QRect row = window->ElTree1->ItemRect(study);
    EXPECT_EQ(size.height(), row.height());
    const QPoint expected =
        window->ElTree1->viewport()->mapToGlobal(QPoint(window->ElTree1->TextCellLeft(1), row.top()));
    EXPECT_EQ(place, expected);
    QImage reference(size, QImage::Format_RGB32);
    form->DrawDragPicture(reference, study, window->ElTree1);
    EXPECT_EQ(picture.convertToFormat(QImage::Format_RGB32), reference);
    EXPECT_EQ(draggedDuringLoop, study);
}

TEST_F(DragOut, SidePanelTreeDragsDoubleClicksAndFreesThroughTheWindow)
{
    std::vector<TElTreeItem*> opened;
    window->ImageLoadCall = [&](TElTreeItem* item, TFORM_MAIN*, bool) { opened.push_back(item); };
    auto panel = std::make_unique<TNEWPANELFORM>(nullptr);
    window->AttachSidePanelTree(panel->ElTree1);
    TElTree* tree = panel->ElTree1;
    TElTreeItem* study = Add(nullptr, 'S', tree);
    Add(study, 's', tree);
    tree->SetSelected(study);

    ASSERT_TRUE(tree->OnDblClick);
    tree->OnDblClick(tree);
    EXPECT_EQ(opened, (std::vector<TElTreeItem*>{study}));

    ASSERT_TRUE(tree->OnOleDragStart);
    tree->OnOleDragStart(tree);
    EXPECT_EQ(loops, 1);

    // The records go with the items (ASan sees a leak or a double free).
    tree->Items().Clear();
    EXPECT_EQ(tree->Items().Count(), 0);
}

} // namespace

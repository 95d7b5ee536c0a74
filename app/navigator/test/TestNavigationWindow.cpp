// The navigation window's construction, window procedure, double click and
// study-tree handlers.

#include "NavigationWindowSupport.h"

#include "GlyphResources.h"
#include "QVIconImporter.h"
#include "NavigationGlyphCalls.h"
#include "StudyTreeGlobals.h"
#include "TElPageControl.h"
#include "TImageList.h"
#include "TOpticalDriveData.h"
#include "TPanel.h"

#include <QPainter>
#include <QFontMetrics>
#include <QScreen>
#include <QApplication>

#include <stdexcept>

using navtest::Keep;
using navtest::NavigationWindowTest;

namespace {

// Checks the navigation window twice over: as its constructor leaves it, and as its handlers
// change it afterwards. The construction suite builds a window of its own for each combination of
// three global settings, while the other tests work on the window that their fixture supplies and
// fill its trees through Add and Data. Handlers are called directly, or reached through tree
// operations such as Sort and Clear. Much of the outcome passes through globals, among them
// UseDatabase, TextTable, ItemOpening and CalledOrderApplied, so a test has to set these before
// the call that reads them.
struct ConstructionCase
{
    bool useDatabase;
    bool showList;
    bool showDownloads;
};

// GoogleTest finds this overload through the argument's type and uses it when it prints a
// parameter. The flags come out as digits in field order, so {true, false, true} prints as 101.
void PrintTo(const ConstructionCase& c, std::ostream* os)
{
    *os << c.useDatabase << c.showList << c.showDownloads;
}

// Builds on StudyTreeTest and not on NavigationWindowTest, because the test must set the globals
// first and only then construct its window.
class NavigationConstruction : public navtest::StudyTreeTest, public testing::WithParamInterface<ConstructionCase>
{
};

TEST_P(NavigationConstruction, PagesCaptionsHeadersAndTheDownloadsRecord)
{
    const ConstructionCase c = GetParam();
    // All three settings have to be in place before the constructor runs, since the tab checks
    // below look at a window to which nothing else has been done.
    Keep<bool> useDatabase(UseDatabase, c.useDatabase);
    Keep<bool> showList(ShowListTab, c.showList);
    Keep<bool> showDownloads(ShowDownloadsTab, c.showDownloads);
    // The captions are compared with German literals, so the language table is exchanged before
    // the window reads its texts. The previous table is moved out, not copied, and is held here
    // meanwhile.
    auto saved = std::move(TextTable);
    TextTable = std::make_unique<QVLanguage>("Deutsch", (devodirtest::dataFolder() / "program" / "qvlanguage.dat").string());
    {
        TNavigationForm window(nullptr);
        EXPECT_EQ(window.width(), 859);
        EXPECT_EQ(window.height(), 637);
        EXPECT_TRUE(window.windowFlags().testFlag(Qt::FramelessWindowHint));

        EXPECT_EQ(window._Page1->TabVisible(), c.useDatabase);
        EXPECT_EQ(window._Page2->TabVisible(), c.showList);
        // Without the database the downloads page is shown even if its own setting is off. With
        // {false, false, false} the first two tabs are hidden and this one still shows; with
        // {true, true, false} it is hidden.
        EXPECT_EQ(window._Page3->TabVisible(), c.showDownloads || !c.useDatabase);
        // The downloads page is active from the design on, and always without the
        // database; with its tab hidden another page with a shown tab is.
        if (!c.useDatabase || c.showDownloads)
            EXPECT_EQ(window.ElPageControl1->ActivePage(), window._Page3);
        else
            EXPECT_TRUE(window.ElPageControl1->ActivePage()->TabVisible());

        EXPECT_EQ(window._Page1->Caption(), "Patienten");
        EXPECT_EQ(window._Page2->Caption(), "Arbeitsliste");
        EXPECT_EQ(window._Page3->Caption(), "Downloads");
        EXPECT_EQ(window.ElTree2->HeaderSectionText(0), "Patient:");
        EXPECT_EQ(window.ElTree2->HeaderSectionText(1), "Studie:");
        EXPECT_EQ(window.ElTree3->HeaderSectionText(0), "Patient:");
        EXPECT_EQ(window.ElTree3->HeaderSectionText(1), "Verbindungs Status");
        EXPECT_EQ(BlankItemCaption, TQVString(122, ' '));
        EXPECT_EQ(window.CurrentListItem, nullptr);

        // The page's Tag carries the address of its record as an integer, hence the cast back. The
        // null check is an ASSERT because the lines after it dereference the record.
        auto* record = reinterpret_cast<TOpticalDriveData*>(window._Page3->Tag);
        ASSERT_NE(record, nullptr);
        EXPECT_EQ(record->Name, "DL");
        EXPECT_EQ(record->Heading, "Downloads");
        EXPECT_EQ(record->Label, "Downloads");
        EXPECT_EQ(record->Kind, "Downloads");
        EXPECT_EQ(record->FileSystem, "DL");
        // One sum covers three switches: with flags of 0 or 1 it reaches 3 only when each of them
        // is set.
        EXPECT_EQ(record->UseDicomDir + record->UseCatalogue + record->UseContentInv, 3);
        EXPECT_EQ(record->Tree, window.ElTree4);
        EXPECT_EQ(record->StatusPanel, nullptr);
        EXPECT_NE(record->ScanList, nullptr);

        // Six tab pictures of the text height, in the order of the glyphs.
        const int h = window.GetTextHeight("Secondary Capture senden", window.font());
        // The count is an ASSERT because the loop below reads the pictures by index from 0 to 5.
        ASSERT_EQ(window.TabsIconList->Count(), 6);
        EXPECT_EQ(window.TabsIconList->Width(), h);
        EXPECT_EQ(window.TabsIconList->Height(), h);
        // The image indexes follow the glyph array below: 0 is NavTabPat, 2 is NavTabList and 5 is
        // NavTabDown. Reordering the glyphs in the window means changing these numbers as well.
        EXPECT_EQ(window._Page1->ImageIndex(), 0);
        EXPECT_EQ(window._Page2->ImageIndex(), 2);
        EXPECT_EQ(window._Page3->ImageIndex(), 5);
        const char* glyphs[] = {"NavTabPat", "NavTabCD", "NavTabList", "NavTabDir", "NavTabUSB", "NavTabDown"};
        for (int i = 0; i < 6; ++i) {
            QImage expected = LoadNamedPicture(glyphs[i]);
            // The expected picture goes through scaling and masking too, so that it can be
            // compared pixel by pixel. The mask colour is the top left pixel, read after the
            // scaling.
            QVIconImporter::FitBitmap(expected, h, h);
            TImageList one;
            one.SetSize(h, h);
            one.AddMasked(expected, expected.pixelColor(0, 0));
            EXPECT_EQ(window.TabsIconList->Image(i), one.Image(0)) << glyphs[i];
        }
    }
    // The inner block has ended by now, so the window is destroyed before the table it was built
    // with is replaced.
    TextTable = std::move(saved);
}

// Three flags give 2 x 2 x 2 = 8 combinations, and all of them are listed.
INSTANTIATE_TEST_SUITE_P(Settings, NavigationConstruction,
                         testing::Values(ConstructionCase{true, true, true}, ConstructionCase{true, false, true},
                                         ConstructionCase{true, true, false}, ConstructionCase{true, false, false},
                                         ConstructionCase{false, true, true}, ConstructionCase{false, false, true},
                                         ConstructionCase{false, true, false}, ConstructionCase{false, false, false}),
                         [](const testing::TestParamInfo<ConstructionCase>& info) {
                             // GoogleTest needs names that are unique and free of blanks and
                             // punctuation. {true, false, true} becomes DatabaseNoListDownloads.
                             return std::string(info.param.useDatabase ? "Database" : "NoDatabase") +
                                    (info.param.showList ? "List" : "NoList") +
                                    (info.param.showDownloads ? "Downloads" : "NoDownloads");
                         });

// A result of 1 for WM_ERASEBKGND tells Windows code that the background is dealt with.
// WA_OpaquePaintEvent is the Qt side of the same promise: the widget paints all its pixels, so Qt
// does not clear them first.
TEST_F(NavigationWindowTest, WindowProcedureAnswersEraseBackgroundItself)
{
    EXPECT_EQ(window->WndProc(WM_ERASEBKGND, 0, 0), 1);
    EXPECT_EQ(window->WndProc(WM_SHOWWINDOW, 1, 0), 0);
    EXPECT_NE(window->Handle(), nullptr);
    EXPECT_TRUE(window->testAttribute(Qt::WA_OpaquePaintEvent));
}

TEST_F(NavigationWindowTest, PatientTreeAndNoThumbGlyphComeFromTheWindow)
{
    EXPECT_EQ(form->NavigatorTreeCall(), window->ElTree1);
    EXPECT_EQ(NavigationNoThumbGlyph(), LoadNamedPicture("NavNoThumb"));
    // Two null images compare equal, so the comparison above would also pass if neither picture
    // had loaded.
    EXPECT_FALSE(NavigationNoThumbGlyph().isNull());
}

// A patient whose row the shown window would cut widens the window, as far
// as its screen lets it: the name, birth date and ID show whole.
TEST_F(NavigationWindowTest, APatientRowTooLongForTheShownWindowWidensIt)
{
    window->resize(500, 500);
    // At the screen's left edge the window has the most room to grow to the right.
    window->move(0, 0);
    window->show();
    QApplication::processEvents();
    TElTree* tree = window->ElTree1->isVisible() ? window->ElTree1 : window->ElTree4;
    ASSERT_TRUE(tree->isVisible());
    const int before = window->width();
    // Measured only after the window is shown and its events are processed, when the layout has
    // given the viewport its size.
    const int room = tree->viewport()->width();
    // A name about 80 pixels longer than the rows' area.
    std::string name = "MUSTERMANN^";
    const QFontMetrics metrics(tree->font());
    // The measured text includes the birth date and ID that follow the name in the row, so the
    // whole caption, and not the name alone, exceeds the viewport.
    while (metrics.horizontalAdvance(QString::fromStdString(name + "  *01.01.1970  (ID-1)")) < room + 80)
        name += "A";
    const auto row = navtest::SeriesRow("1.2.3.4.5", {{0x0010, 0x0010, name}, {0x0010, 0x0020, "ID-1"}});
    form->InsertSeriesRow(row.get(), tree, nullptr);
    QApplication::processEvents();
    ASSERT_GE(tree->Items().RootCount(), 1);
    TElTreeItem* patient = tree->Items().RootItem(tree->Items().RootCount() - 1);
    const QRect screen = window->screen()->availableGeometry();
    EXPECT_GT(window->width(), before);
    EXPECT_LE(window->geometry().right(), screen.right());
    EXPECT_LE(tree->CaptionWidth(patient), tree->viewport()->width()) << patient->Text() << " is cut";
    window->hide();
}

TEST_F(NavigationWindowTest, DoubleClickOpensTheSelectedItemOnce)
{
    // The callback records each load instead of performing it. It also checks that ItemOpening is
    // set during the load, which is what keeps a second double click from starting another one.
    std::vector<std::tuple<TElTreeItem*, TFORM_MAIN*, bool>> opened;
    window->ImageLoadCall = [&](TElTreeItem* item, TFORM_MAIN* viewer, bool flag) {
        EXPECT_TRUE(ItemOpening);
        opened.emplace_back(item, viewer, flag);
    };
    // No selected item: nothing, and the flag stays clear.
    window->ElTree1DblClick(window->ElTree1);
    EXPECT_TRUE(opened.empty());
    EXPECT_FALSE(ItemOpening);

    TElTreeItem* patient = Add(nullptr, 'P');
    window->ElTree1->SetSelected(patient);
    // While another item opens nothing opens.
    ItemOpening = true;
    window->ElTree1DblClick(window->ElTree1);
    EXPECT_TRUE(opened.empty());
    ItemOpening = false;

    window->ElTree1DblClick(window->ElTree1);
    ASSERT_EQ(opened.size(), 1u);
    EXPECT_EQ(std::get<0>(opened[0]), patient);
    EXPECT_EQ(std::get<1>(opened[0]), nullptr);
    EXPECT_TRUE(std::get<2>(opened[0]));
    EXPECT_FALSE(ItemOpening);
    // A sender that is no tree opens nothing.
    window->ElTree1DblClick(window.get());
    EXPECT_EQ(opened.size(), 1u);
}

TEST_F(NavigationWindowTest, AThrowingLoadShowsNothingAndClearsTheFlag)
{
    window->ElTree1->SetSelected(Add(nullptr, 'P'));
    int calls = 0;
    window->ImageLoadCall = [&](TElTreeItem*, TFORM_MAIN*, bool) {
        ++calls;
        throw std::runtime_error("load failed");
    };
    window->ElTree1DblClick(window->ElTree1);
    // Shows that the loader was really reached; otherwise the clear flag below would prove
    // nothing. A flag left set would block later double clicks.
    EXPECT_EQ(calls, 1);
    EXPECT_FALSE(ItemOpening);
}

TEST_F(NavigationWindowTest, RightPressTogglesTheFocusedItemAlone)
{
    TElTreeItem* patient = Add(nullptr, 'P');
    TElTreeItem* study = Add(patient, 'S');
    Add(study, 's');
    // The study starts expanded under a collapsed patient, so a toggle that also went through the
    // children would show up as a collapsed study after the second right press.
    study->Expand(false);
    patient->Collapse(false);
    window->ElTree1->SetItemFocused(patient);
    window->ElTree1MouseDown(window->ElTree1, Qt::LeftButton, Qt::NoModifier, 0, 0);
    EXPECT_FALSE(patient->Expanded());
    window->ElTree1MouseDown(window->ElTree1, Qt::RightButton, Qt::NoModifier, 0, 0);
    EXPECT_TRUE(patient->Expanded());
    EXPECT_TRUE(study->Expanded());
    window->ElTree1MouseDown(window->ElTree1, Qt::RightButton, Qt::NoModifier, 0, 0);
    EXPECT_FALSE(patient->Expanded());
    EXPECT_TRUE(study->Expanded()); // the children keep theirs
}

// Sorting ElTree4 runs both sort handlers. The first clears CalledOrderApplied, and the second
// takes the caption from the first patient of ElTree1, although another tree was sorted.
TEST_F(NavigationWindowTest, SortingTheDownloadsTreeNamesThePatientPageAfterThePatientTree)
{
    TElTreeItem* first = Add(nullptr, 'P');
    Data(first)->SetPatientText("DOE, JOHN");
    Add(nullptr, 'P', window->ElTree4);
    CalledOrderApplied = true;
    window->ElTree4->Sort(true);
    EXPECT_FALSE(CalledOrderApplied); // the begin handler cleared it
    EXPECT_EQ(window->_Page1->Caption(), " DOE, JOHN ");
}

TEST_F(NavigationWindowTest, SortEndMovesTheNewestStudysPatientUpUnlessTheCalledStudyDecided)
{
    // Two patients; the newest study (by its row's date) belongs to the second.
    TElTreeItem* older = Add(nullptr, 'P');
    Data(older)->SetPatientText("OLD");
    Add(older, 'S', nullptr, {{0x0008, 0x0020, "20010101"}});
    TElTreeItem* newer = Add(nullptr, 'P');
    Data(newer)->SetPatientText("NEW");
    Add(newer, 'S', nullptr, {{0x0008, 0x0020, "20200101"}});
    Keep<int32_t> added(AddedQueryCount, 0);
    // With the flag set the handler leaves the order alone, so the 2001 patient stays first and
    // gives the page its caption.
    CalledOrderApplied = true;
    window->ElTree1SortEnd(window->ElTree1);
    EXPECT_EQ(window->ElTree1->Items().GetFirstNode(), older);
    EXPECT_EQ(window->_Page1->Caption(), " OLD ");
    // With the flag clear the study dates decide: 20200101 is later than 20010101, so the second
    // patient moves to the top. The sender is ElTree4 this time, yet ElTree1 is the tree that
    // changes.
    CalledOrderApplied = false;
    window->ElTree1SortEnd(window->ElTree4);
    EXPECT_EQ(window->ElTree1->Items().GetFirstNode(), newer);
    EXPECT_EQ(window->_Page1->Caption(), " NEW ");
}

// A dataset that counts its deletions.
class CountedRow : public QVDicomDataset
{
public:
    // Keeps a reference to the caller's counter, which must therefore outlive the row.
    explicit CountedRow(int& deletions) : m_deletions(deletions) {}
    ~CountedRow() override { ++m_deletions; }

private:
    int& m_deletions;
};

TEST_F(NavigationWindowTest, DeletingTreesFreesRecordsRowsAndPictures)
{
    int rows = 0;
    for (TElTree* tree : {window->ElTree1, window->ElTree2, window->ElTree3}) {
        TElTreeItem* item = tree->Items().AddChild(nullptr, "x");
        auto* data = new TItemData(new CountedRow(rows));
        // The item holds a plain pointer and the test never deletes it, so the row's destructor
        // runs only if clearing the tree frees the record and the record frees its row.
        item->Data = data;
        item->AddStyle()->SetPicture(std::make_unique<QImage>(4, 4, QImage::Format_RGB32));
        tree->Items().Clear();
    }
    // One row per tree, so 3 means that each of the three trees freed its own exactly once.
    EXPECT_EQ(rows, 3);
    // The downloads list fits its panel to its rows (the deleted one still counts).
    EXPECT_GE(window->Panel1->height(), 14);
}

} // namespace

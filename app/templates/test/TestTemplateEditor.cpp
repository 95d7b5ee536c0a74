// The print template editor: its page and grid, drawing viewports with the
// mouse, tile layouts, links, and saving, loading and deleting templates in
// vorlagen.ini, checked on the pixels of the page bitmap.

#include "EditorTestSupport.h"
#include "LayoutMetrics.h"
#include "LayoutTemplate.h"
#include "QVLog.h"
#include "TIniFile.h"
#include "TImage.h"
#include "TNEWCUSTOMVIEWPORT.h"
#include "TPanel.h"
#include "TzColorBtn.h"
#include "TzComboBox.h"
#include "VclControls.h"

#include <gtest/gtest.h>

#include <memory>
#include <set>

namespace {

using devodirtest::LogCapture;
using devodirtest::readFile;
using templatetest::countColour;
using templatetest::EditorForm;
using templatetest::pixelAt;

// Works the template editor as a user would, by calling its mouse and button handlers and setting
// its controls, and then checks what came of it. A drag adds a viewport to editor->Working and
// redraws the page, saving writes Working to vorlagen.ini, and loading fills it again from there.
// The tests therefore look at the draft, the pixels of the page, the text of the file and the
// message boxes shown. Mouse positions are pixels of the page bitmap, and viewports snap to its
// grid lines, so the expected numbers depend on page size and grid.
const QColor Silver(192, 192, 192);
const QColor GridGrey(136, 136, 136);
// The selected viewport has this colour and the others have ViewportBlue, so a pixel also tells
// which viewport is selected.
const QColor SelectedBlue(132, 193, 255);
const QColor ViewportBlue(159, 207, 255);
// Separates the two positions of a link. In memory it is this UTF-8 pair, while the ini file holds
// the single byte A6.
const std::string Bar = "\xC2\xA6";

class TemplateEditor : public EditorForm
{
protected:
    TemplateEditor() { editor = std::make_unique<TNEWCUSTOMVIEWPORT>(); }
    ~TemplateEditor() override { editor.reset(); }

    // Returns the live picture, which changes with the next drawing. A test that wants to compare
    // later has to take a copy.
    const QImage& page() const { return editor->PageImage->Picture(); }

    // A press and a release 5 pixels or more away: a viewport at once.
    void drag(QPoint from, QPoint to)
    {
        editor->PageMouseDown(Qt::LeftButton, from.x(), from.y());
        editor->PageMouseMove(to.x(), to.y());
        editor->PageMouseUp(Qt::LeftButton, to.x(), to.y());
    }
    void rightClick(QPoint at)
    {
        editor->PageMouseDown(Qt::RightButton, at.x(), at.y());
        editor->PageMouseUp(Qt::RightButton, at.x(), at.y());
    }
    void chooseLayout(const std::string& layout)
    {
        // The entry text has two spaces before the layout. findText needs the exact text and gives
        // -1 otherwise, which would select nothing.
        editor->cbbOrientation->SetItemIndex(
            editor->cbbOrientation->findText(QString::fromStdString("Orientierung  " + layout)));
    }
    QRect rectOf(size_t i) const
    {
        const TemplateViewportDraft& v = editor->Working.Viewports.at(i);
        // QRect counts its second point as inside, so its width is X2 - X1 + 1. Compare the result
        // with rectangles built from two points in the same way.
        return QRect(QPoint(v.X1, v.Y1), QPoint(v.X2, v.Y2));
    }
    // The grid lines crossing the line x = at (rows) or y = at (columns).
    std::vector<int> gridLines(bool columns, int at) const
    {
        std::vector<int> lines;
        // Walks along one line of pixels and notes where it meets the grid colour. The line itself
        // must lie between two grid lines, as 10 does between 0 and 22; on a grid line nearly
        // every pixel would count.
        const int length = columns ? page().width() : page().height();
        for (int i = 0; i < length; ++i)
            if (pixelAt(page(), columns ? i : at, columns ? at : i) == GridGrey)
                lines.push_back(i);
        return lines;
    }
    void load(const std::string& name)
    {
        // FormShow comes first so that the name is looked up in the list as it stands after the
        // latest change to the templates.
        editor->FormShow();
        editor->cbbLoadTName->SetItemIndex(editor->cbbLoadTName->findText(QString::fromStdString(name)));
        editor->LoadTemplate();
    }

    std::unique_ptr<TNEWCUSTOMVIEWPORT> editor;
};

TEST_F(TemplateEditor, PortraitPageGridAndLandscape)
{
    EXPECT_EQ(editor->PagePanel->geometry(), QRect(360, SkinTitleSize + 15, 640, 640));
    // The page is centred in the 640 pixel panel: (640 - 451) / 2 = 94.5 gives 95, and (640 - 632)
    // / 2 gives 4. In landscape the two offsets change places.
    EXPECT_EQ(editor->PageImage->geometry(), QRect(95, 4, 451, 632));
    ASSERT_EQ(page().size(), QSize(451, 632));
    const std::vector<int> columns = gridLines(true, 10);
    ASSERT_EQ(columns.size(), 21u);
    // The spacing is 451 / 20 = 22.55, cut to whole pixels: 45.1 gives 45 and 67.65 gives 67.
    // Twenty columns need 21 lines, and the last stands on 450, the last pixel of the page.
    EXPECT_EQ(std::vector<int>(columns.begin(), columns.begin() + 5), (std::vector<int>{0, 22, 45, 67, 90}));
    EXPECT_EQ(std::vector<int>(columns.end() - 2, columns.end()), (std::vector<int>{428, 450}));
    const std::vector<int> rows = gridLines(false, 10);
    ASSERT_EQ(rows.size(), 29u);
    // The eighth line is expected at 157 although 7 x 632 / 28 is 158 on paper. The drag tests
    // count on the same 157, so a change to this arithmetic moves viewports as well as lines.
    EXPECT_EQ(std::vector<int>(rows.begin(), rows.begin() + 8), (std::vector<int>{0, 22, 45, 67, 90, 112, 135, 157}));
    EXPECT_EQ(std::vector<int>(rows.end() - 2, rows.end()), (std::vector<int>{609, 631}));
    EXPECT_EQ(pixelAt(page(), 10, 10), Silver);

    // This viewport is there to be lost: changing the orientation empties the draft, as checked
    // below.
    drag({10, 10}, {100, 150});
    ASSERT_EQ(editor->Working.Viewports.size(), 1u);
    editor->rbLan->SetChecked(true);
    EXPECT_EQ(editor->PageImage->geometry(), QRect(4, 95, 632, 451));
    EXPECT_EQ(editor->Working.GridColumns, 28);
    EXPECT_EQ(editor->Working.GridRows, 20);
    EXPECT_EQ(editor->edSetXRes->Text(), "28");
    EXPECT_TRUE(editor->Working.Viewports.empty());
    EXPECT_EQ(gridLines(true, 10).size(), 29u);
    EXPECT_EQ(gridLines(false, 10).size(), 21u);
}

// The page a new form shows (drawn when first looked at) is the page the
// editor draws when it resets the template and reads the grid again.
TEST_F(TemplateEditor, TheFirstPageIsTheOneAResetDraws)
{
    // The copy keeps the first page, since the calls below draw into the picture that page()
    // refers to.
    const QImage first = page().copy();
    EXPECT_EQ(first.format(), QImage::Format_RGB32);
    editor->ResetTemplate();
    editor->ApplyResolution();
    editor->DrawGrid();
    EXPECT_EQ(page(), first);
    EXPECT_EQ(editor->edSetName->Text(), "Neue Vorlage");
    EXPECT_EQ(editor->Working.PageWidth, 451);
    EXPECT_EQ(editor->Working.PageHeight, 632);
}

TEST_F(TemplateEditor, DragShowsTheRubberBandAndSnapsTheViewportToTheGrid)
{
    editor->PageMouseDown(Qt::LeftButton, 10, 10);
    editor->PageMouseMove(100, 150);
    EXPECT_EQ(editor->LastRubberBand, QRect(QPoint(0, 0), QPoint(113, 158)));
    // The band covers x 0 to 112 (its edge under the grid line 112) and no more.
    EXPECT_EQ(pixelAt(page(), 111, 100), ViewportBlue);
    EXPECT_EQ(pixelAt(page(), 113, 100), Silver);
    EXPECT_EQ(pixelAt(page(), 100, 156), ViewportBlue);
    EXPECT_EQ(pixelAt(page(), 100, 158), Silver);
    EXPECT_EQ(pixelAt(page(), 30, 30), ViewportBlue);
    // The label "5 x 7" in black in the middle of the band.
    EXPECT_GT(countColour(page(), QRect(10, 55, 95, 50), Qt::black), 20);
    editor->PageMouseUp(Qt::LeftButton, 100, 150);
    ASSERT_EQ(editor->Working.Viewports.size(), 1u);
    EXPECT_EQ(rectOf(0), QRect(QPoint(0, 0), QPoint(112, 157)));
    EXPECT_EQ(editor->SelectedIndex, 0);
    // (-1, -1) means that no press is waiting for its second point.
    EXPECT_EQ(editor->PressPoint, QPoint(-1, -1));

    // Fewer than four cells one way (3 rows): no label.
    editor->PageMouseDown(Qt::LeftButton, 200, 200);
    // 200 lies in the row from 180 to 203 and 230 in the row from 225 to 248, so the band is three
    // rows high.
    editor->PageMouseMove(400, 230);
    const QRect band = editor->LastRubberBand;
    // The rectangle is drawn in a little on each side so that the border of the band is not
    // counted as label text.
    EXPECT_EQ(countColour(page(), band.adjusted(2, 2, -3, -3), Qt::black), 0);

    // A release 4 pixels from the press leaves the press pending; the next
    // press completes the rectangle.
    editor->PageMouseUp(Qt::LeftButton, 204, 200);
    EXPECT_EQ(editor->Working.Viewports.size(), 1u);
    // The distance that counts is from press to release. The move to (400, 230) in between does
    // not matter.
    EXPECT_EQ(editor->PressPoint, QPoint(200, 200));
    editor->PageMouseDown(Qt::LeftButton, 300, 300);
    ASSERT_EQ(editor->Working.Viewports.size(), 2u);
    EXPECT_EQ(editor->PressPoint, QPoint(-1, -1));
    // 5 pixels draw at once.
    editor->PageMouseDown(Qt::LeftButton, 200, 500);
    editor->PageMouseUp(Qt::LeftButton, 205, 500);
    EXPECT_EQ(editor->Working.Viewports.size(), 3u);
}

TEST_F(TemplateEditor, TileLayoutIsDrawnSavedAsItsCodeAndChosenAgain)
{
    // The layout is chosen before the drag because a new viewport takes it from the combo box when
    // it is made.
    chooseLayout("2 x 3");
    drag({10, 10}, {200, 300});
    ASSERT_EQ(editor->Working.Viewports.size(), 1u);
    const TemplateViewportDraft first = editor->Working.Viewports[0];
    EXPECT_EQ(first.Columns, 2);
    EXPECT_EQ(first.Rows, 3);
    // The drag gives a viewport from 0 to 202 across, so a tile is 101 pixels wide; it is 105
    // high. The dividers are expected at these steps from its top left corner.
    const int tw = (first.X2 - first.X1) / 2;
    const int th = (first.Y2 - first.Y1) / 3;
    // Half a tile down plus 5 lies inside the first row of tiles, so a black pixel there belongs
    // to the vertical divider and not to a horizontal one.
    const int midY = first.Y1 + th / 2 + 5;
    EXPECT_EQ(pixelAt(page(), first.X1 + tw, midY), QColor(Qt::black));
    EXPECT_EQ(pixelAt(page(), first.X1 + tw / 2, first.Y1 + th), QColor(Qt::black));
    EXPECT_EQ(pixelAt(page(), first.X1 + tw / 2, first.Y1 + 2 * th), QColor(Qt::black));
    EXPECT_EQ(pixelAt(page(), first.X1 + tw / 2, first.Y1 + th / 2 + 20), SelectedBlue);

    chooseLayout("1 x 1");
    drag({300, 400}, {400, 500});
    // The same point as before, now in the plain colour, because the new viewport has taken over
    // the selection.
    EXPECT_EQ(pixelAt(page(), first.X1 + tw / 2, first.Y1 + th / 2 + 20), ViewportBlue);
    EXPECT_EQ(pixelAt(page(), 340, 440), SelectedBlue);

    // The press alone selects the viewport under it, and its layout returns to the combo box.
    editor->PageMouseDown(Qt::LeftButton, first.X1 + 20, first.Y1 + 20);
    EXPECT_EQ(editor->SelectedIndex, 0);
    EXPECT_EQ(editor->cbbOrientation->Text(), "Orientierung  2 x 3");

    editor->edSetName->SetText("Zwei mal drei");
    editor->btnSaveClick();
    // The layout is stored as one code: 2 x 3 is 11 and 1 x 1 is 1. The default of 0 would show a
    // missing key.
    EXPECT_EQ(TIniFile(iniPath()).ReadInteger("VORLAGE_0", "VP_1->Orientation", 0), 11);
    EXPECT_EQ(TIniFile(iniPath()).ReadInteger("VORLAGE_0", "VP_2->Orientation", 0), 1);
}

TEST_F(TemplateEditor, RightClicksLinkViewportsAndDeletingOneRenumbersTheLinks)
{
    // Positions follow the order of drawing: 0 top left, 1 top right, 2 bottom left, 3 bottom
    // right. Links name these positions.
    drag({10, 10}, {100, 100});
    drag({200, 10}, {300, 100});
    drag({10, 300}, {100, 400});
    drag({200, 300}, {300, 400});
    rightClick({50, 50});
    rightClick({50, 50});   // on the pending viewport itself: nothing
    EXPECT_EQ(editor->PendingLinkStart, 0);
    EXPECT_TRUE(editor->Working.Links.empty());
    // The first click has left position 0 waiting as a start. It is cleared by hand so that the
    // next right click begins a new link.
    editor->PendingLinkStart = -1;
    rightClick({50, 350});   // position 2
    rightClick({50, 50});    // position 0
    rightClick({50, 50});
    rightClick({250, 350});  // 0 -> 3 is made too
    EXPECT_EQ(editor->Working.Links, (std::vector<TQVString>{"2" + Bar + "0", "0" + Bar + "3"}));
    // Red marks at the centres of the linked viewports.
    const QRect zero = rectOf(0);
    EXPECT_EQ(pixelAt(page(), zero.center().x() + 1, zero.center().y()), QColor(Qt::red));

    editor->edSetName->SetText("Verbunden");
    editor->btnSaveClick();
    // In the file a link has the single byte A6 between its positions and a semicolon behind it.
    // The literals are split so that the digits do not run into the hex escape.
    EXPECT_NE(readFile(iniPath()).find("ScoutLinks=2\xA6" "0;0\xA6" "3;"), std::string::npos) << readFile(iniPath());

    // Deleting position 1 must treat these two differently. The link 1 to 3 loses an end and goes,
    // while 2 to 0 stays and becomes 1 to 0, because position 2 moves up by one.
    editor->Working.Links = {"2" + Bar + "0", "1" + Bar + "3"};
    editor->PageMouseDown(Qt::LeftButton, 250, 50);   // position 1
    ASSERT_EQ(editor->SelectedIndex, 1);
    editor->btnVPDelClick();
    EXPECT_EQ(editor->Working.Viewports.size(), 3u);
    EXPECT_EQ(editor->Working.Links, (std::vector<TQVString>{"1" + Bar + "0"}));
    EXPECT_EQ(editor->SelectedIndex, -1);
}

TEST_F(TemplateEditor, SavedTemplateLoadsBackAsItWasDrawn)
{
    for (const int32_t page : {1, 2}) {
        SCOPED_TRACE(page);
        // An empty file for each round, so that the second "Knie" meets no template of that name
        // and the overwrite question does not come up.
        writeIni("");
        (page == 1 ? editor->rbPor : editor->rbLan)->SetChecked(true);
        chooseLayout("2 x 3");
        // The three viewports differ in layout and in their check boxes: the first has all three
        // on, the second lacks the text, the third lacks all of them. Values mixed up between
        // viewports would thus be noticed.
        drag({10, 10}, {150, 200});
        chooseLayout("4 x 5");
        editor->cbShowText->SetChecked(false);
        drag({250, 10}, {400, 200});
        chooseLayout("1 x 2");
        editor->cbShowScale->SetChecked(false);
        editor->cbShowOrientation->SetChecked(false);
        drag({10, 300}, {400, 420});
        editor->Working.Links = {"2" + Bar + "0", "1" + Bar + "2"};
        editor->edSetName->SetText("Knie");
        // A copy, because the reset and the load below both replace Working.
        const TemplateDraft drawn = editor->Working;
        editor->btnSaveClick();
        EXPECT_TRUE(boxShown("Die Vorlage wurde gespeichert."));

        editor->ResetTemplate();
        // The boxes go back to checked so that the loaded values cannot come from what was left on
        // the form. The second round also depends on starting with them checked.
        for (TCheckBox* box : {editor->cbShowScale, editor->cbShowText, editor->cbShowOrientation})
            box->SetChecked(true);
        load("Knie");
        EXPECT_EQ(editor->edSetName->Text(), "Knie");
        EXPECT_EQ(editor->Working.PageWidth, drawn.PageWidth);
        ASSERT_EQ(editor->Working.Viewports.size(), drawn.Viewports.size());
        for (size_t i = 0; i < drawn.Viewports.size(); ++i) {
            const TemplateViewportDraft& a = drawn.Viewports[i];
            const TemplateViewportDraft& b = editor->Working.Viewports[i];
            SCOPED_TRACE(i);
            EXPECT_EQ(QRect(QPoint(b.X1, b.Y1), QPoint(b.X2, b.Y2)), QRect(QPoint(a.X1, a.Y1), QPoint(a.X2, a.Y2)));
            EXPECT_EQ(b.ShowScale, a.ShowScale);
            EXPECT_EQ(b.ShowText, a.ShowText);
            EXPECT_EQ(b.ShowOrientation, a.ShowOrientation);
            EXPECT_EQ(b.ShowScout, false);
            EXPECT_EQ(b.Rows, a.Rows);
            EXPECT_EQ(b.Columns, a.Columns);
        }
        EXPECT_EQ(editor->Working.Links, drawn.Links);
    }
}

TEST_F(TemplateEditor, ShowScoutSurvivesLoadAndSaveAndNewViewportsStartWithoutIt)
{
    writeIni("[VORLAGE_0]\nName=Scout\nImage=x.bmp\nAlignment=1\nClippingX=20\nClippingY=28\n"
             "VP_1->Left=0\nVP_1->Top=0\nVP_1->Bottom=0.5\nVP_1->Right=0.5\nVP_1->ShowScout=1\nVP_1->Orientation=5\n");
    // The form has to read the hand-written file before the editor can offer the template by name.
    ASSERT_EQ(form->ReadLayoutTemplates(), 0);
    load("Scout");
    ASSERT_EQ(editor->Working.Viewports.size(), 1u);
    EXPECT_TRUE(editor->Working.Viewports[0].ShowScout);
    drag({300, 400}, {400, 500});
    EXPECT_FALSE(editor->Working.Viewports[1].ShowScout);
    editor->btnSaveClick();   // "Yes" to the overwrite
    const TIniFile ini(iniPath());
    // One section remains: the save replaced the template under its own number and added no second
    // one.
    EXPECT_EQ(ini.ReadSections(), (std::vector<TQVString>{"VORLAGE_0"}));
    // The empty default tells a missing key from a stored 0, which matters for the second
    // viewport.
    EXPECT_EQ(ini.ReadString("VORLAGE_0", "VP_1->ShowScout", ""), "1");
    EXPECT_EQ(ini.ReadString("VORLAGE_0", "VP_2->ShowScout", ""), "0");
    EXPECT_EQ(ini.ReadString("VORLAGE_0", "VP_1->Orientation", ""), "5");
}

TEST_F(TemplateEditor, SaveAndDeleteAskAndTell)
{
    // The numbers leave a gap at 1 on purpose; where "Knie" ends up after the overwrite depends on
    // it.
    const std::string file = "[VORLAGE_0]\nName=Andere\nImage=a.bmp\nAlignment=1\n"
                             "[VORLAGE_2]\nName=Knie\nImage=k.bmp\nAlignment=1\nVP_1->Left=0\nVP_1->Top=0\n"
                             "VP_1->Bottom=0.5\nVP_1->Right=0.5\n";
    writeIni(file);
    editor->FormShow();
    drag({10, 10}, {100, 100});

    editor->edSetName->SetText("");
    editor->btnSaveClick();
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].Text, "Bitte geben Sie einen Namen an.");
    EXPECT_EQ(boxes[0].Caption, "Rerev - Vorlage speichern");
    EXPECT_EQ(boxes[0].Flags, MB_ICONINFORMATION | MB_OK);

    boxes.clear();
    answer = IDNO;
    // The space at the end is dropped before the comparison, so this name meets the existing
    // "Knie" and the question shows it without the space.
    editor->edSetName->SetText("Knie ");
    editor->btnSaveClick();
    ASSERT_EQ(boxes.size(), 2u);
    EXPECT_EQ(boxes[0].Text, "Es existiert schon eine Vorlage mit dem Namen \"Knie\". Wollen Sie diese überschreiben?");
    EXPECT_EQ(boxes[0].Caption, "Rerev - Vorlage Überschrieben");
    EXPECT_EQ(boxes[0].Flags, MB_ICONQUESTION | MB_YESNO);
    EXPECT_EQ(boxes[1].Text, "Die Vorlage wurde NICHT gespeichert. Bitte wählen Sie einen anderen Namen");
    // After a No the file must be the same to the byte, not merely hold the same templates.
    EXPECT_EQ(readFile(iniPath()), file);

    boxes.clear();
    answer = IDYES;
    editor->btnSaveClick();
    ASSERT_EQ(boxes.size(), 2u);
    EXPECT_EQ(boxes[1].Text, "Die Vorlage wurde gespeichert.");
    const TIniFile ini(iniPath());
    // The overwritten template moved from section 2 to section 1, the first free number. The old
    // section is gone, so the name exists once.
    EXPECT_EQ(ini.ReadSections(), (std::vector<TQVString>{"VORLAGE_0", "VORLAGE_1"}));
    EXPECT_EQ(ini.ReadString("VORLAGE_1", "Name", ""), "Knie");
    EXPECT_EQ(editor->cbbLoadTName->count(), 2);

    boxes.clear();
    answer = IDNO;
    // Index 1 is "Knie", the second of the two templates in the list.
    editor->cbbLoadTName->SetItemIndex(1);
    editor->btnTDelClick();
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].Text, "Wollen Sie wirklich die Vorlage \"Knie\" löschen?");
    EXPECT_EQ(boxes[0].Caption, "Rerev - Vorlage Löschen");
    EXPECT_EQ(boxes[0].Flags, MB_ICONQUESTION | MB_YESNO);
    // A No must leave the section in the file; the same click with a Yes removes it and puts the
    // editor back to a new template.
    EXPECT_TRUE(TIniFile(iniPath()).SectionExists("VORLAGE_1"));
    answer = IDYES;
    editor->btnTDelClick();
    EXPECT_FALSE(TIniFile(iniPath()).SectionExists("VORLAGE_1"));
    EXPECT_EQ(editor->cbbLoadTName->count(), 1);
    EXPECT_EQ(editor->edSetName->Text(), "Neue Vorlage");
}

TEST_F(TemplateEditor, AFailedOverwriteKeepsTheOldTemplateByteForByte)
{
    const std::string file = "[VORLAGE_0]\nName=Knie\nImage=k.bmp\nAlignment=1\nVP_1->Left=0\nVP_1->Top=0\n"
                             "VP_1->Bottom=0.5\nVP_1->Right=0.5\n";
    writeIni(file);
    drag({10, 10}, {100, 100});
    drag({200, 200}, {300, 300});
    editor->edSetName->SetText("Knie");
    {
        // The limit makes writing fail while the save runs. It lives in its own block so that it
        // has ended before the file is read and the boxes are checked.
        templatetest::FileSizeLimit limit;
        ASSERT_TRUE(limit.Set());
        editor->btnSaveClick();
    }
    EXPECT_EQ(readFile(iniPath()), file);
    // The failed save must not leave another file behind next to vorlagen.ini.
    EXPECT_TRUE(namesBeside("vorlagen.ini").empty());
    // The first box is the overwrite question, answered with Yes; the second reports the failure.
    ASSERT_EQ(boxes.size(), 2u);
    EXPECT_EQ(boxes[1].Text, "Die Vorlage konnte nicht gespeichert werden: die Datei vorlagen.ini ist nicht "
                             "beschreibbar.");
    EXPECT_EQ(boxes[1].Flags, MB_ICONERROR | MB_OK);
    EXPECT_FALSE(boxShown("Die Vorlage wurde gespeichert."));
}

TEST_F(TemplateEditor, UnknownLayoutsMissingLinkEndsAndTheViewportLimit)
{
    // Two faults are built in. Layout 10 is unknown and falls back to 1 x 1, and the link from 0
    // to 7 names a position that the template lacks, so it is dropped while 1 to 0 stays. Each is
    // logged once.
    writeIni("[VORLAGE_0]\nName=Alt\nImage=x.bmp\nAlignment=1\nScoutLinks=0\xA6" "7;1\xA6" "0;\n"
             "VP_1->Left=0\nVP_1->Top=0\nVP_1->Bottom=0.5\nVP_1->Right=0.5\nVP_1->Orientation=10\n"
             "VP_2->Left=0.5\nVP_2->Top=0\nVP_2->Bottom=0.5\nVP_2->Right=1\nVP_2->Orientation=1\n");
    ASSERT_EQ(form->ReadLayoutTemplates(), 0);
    {
        LogCapture log(QV_LOG_WARN);
        load("Alt");
        EXPECT_EQ(log.count("unknown layout 10"), 1u) << log.text();
        EXPECT_EQ(log.count("does not hold"), 1u) << log.text();
    }
    ASSERT_EQ(editor->Working.Viewports.size(), 2u);
    EXPECT_EQ(editor->Working.Viewports[0].Rows, 1);
    EXPECT_EQ(editor->Working.Viewports[0].Columns, 1);
    EXPECT_EQ(editor->Working.Links, (std::vector<TQVString>{"1" + Bar + "0"}));
    EXPECT_EQ(pixelAt(page(), 50, 50), ViewportBlue);

    editor->ResetTemplate();
    // With 60 cells each way a cell is about 7.5 by 10.5 pixels, small enough for the 49 viewports
    // below to stay apart after snapping.
    editor->edSetXRes->SetText("60");
    editor->edSetYRes->SetText("60");
    // Seven rows of seven, 60 pixels apart and 38 wide as dragged. The last one, i = 48, runs from
    // (362, 362) to (400, 400), so the corner used for the fiftieth is still free.
    for (int i = 0; i < 49; ++i)
        drag({(i % 7) * 60 + 2, (i / 7) * 60 + 2}, {(i % 7) * 60 + 40, (i / 7) * 60 + 40});
    ASSERT_EQ(editor->Working.Viewports.size(), 49u);
    EXPECT_TRUE(boxes.empty());
    drag({430, 600}, {440, 620});
    // The fiftieth viewport is refused with a message and the draft keeps its 49.
    EXPECT_EQ(editor->Working.Viewports.size(), 49u);
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].Caption, "Rerev - Viewport hinzufügen");
}

TEST_F(TemplateEditor, NoFreeSectionRefusesTheSaveAndSectionsBehindTheHundredthCount)
{
    std::string file;
    // Fills the numbers 0 to 99, which leaves no section for a new template.
    for (int32_t s = 0; s < 100; ++s)
        file += "[VORLAGE_" + std::to_string(s) + "]\nName=T" + std::to_string(s) + "\nImage=i\nAlignment=1\n";
    writeIni(file);
    drag({10, 10}, {100, 100});
    editor->edSetName->SetText("Neu");
    editor->btnSaveClick();
    // The name is new, so no overwrite question comes first; the refusal is the one box shown.
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].Text, "Es können keine weiteren Vorlagen gespeichert werden.");
    EXPECT_EQ(readFile(iniPath()), file);

    std::string others;
    // A hundred foreign sections stand before VORLAGE_0, which makes it the 101st in the file. The
    // search must still see it as taken and offer number 1; a search that stopped after a hundred
    // sections would offer 0.
    for (int32_t s = 0; s < 100; ++s)
        others += "[ANDERE_" + std::to_string(200 + s) + "]\na=1\n";
    writeIni(others + "[VORLAGE_0]\nName=Hinten\nImage=i\nAlignment=1\n");
    EXPECT_EQ(editor->FindFreeTemplateSection(), "VORLAGE_1");
}

} // namespace

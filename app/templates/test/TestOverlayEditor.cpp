// The text-overlay layout editor: its grid preview, adding, placing and
// styling entries, and saving and deleting sections of IODOverlay.ini that
// read back through the layout reader, checked on the preview's pixels.

#include "EditorTestSupport.h"
#include "OverlayLayoutReader.h"
#include "SettingsGlobals.h"
#include "TIniFile.h"
#include "TImage.h"
#include "TNEWCUSTOMOVERLAY.h"
#include "TPanel.h"
#include "TzColorBtn.h"
#include "TzComboBox.h"
#include "VclControls.h"

#include <QFontComboBox>
#include <QValidator>

#include <gtest/gtest.h>

#include <cstring>
#include <memory>

namespace {

using devodirtest::readFile;
using templatetest::EditorForm;
using templatetest::pixelAt;

// The background and line colours of the empty preview; the grid test compares pixels with them
// exactly.
const QColor OverlaySilverColour(192, 192, 192);
const QColor OverlayGrey(88, 88, 88);

// The limits leave room for smoothed glyph edges but shut out the grid: grey 88 and silver 192
// have equal channels and fail here, and both lie below the 235 that whitish asks for. What is
// counted is therefore text.
bool reddish(QRgb p)
{
    return qRed(p) > 200 && qGreen(p) < 90 && qBlue(p) < 90;
}

bool whitish(QRgb p)
{
    return qRed(p) > 235 && qGreen(p) > 235 && qBlue(p) > 235;
}

// The bounding box of the pixels that pass the test, and their number.
struct Ink
{
    QRect Box;
    int Count = 0;
};

Ink inkOf(const QImage& image, bool (*test)(QRgb))
{
    // Box begins as a null rectangle, and uniting that with the first pixel gives the pixel
    // itself. If nothing matches, it stays null and Count 0, so tests should look at the count
    // before they rely on the box.
    Ink ink;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            if (test(image.pixel(x, y))) {
                ink.Box = ink.Box.united(QRect(x, y, 1, 1));
                ++ink.Count;
            }
    return ink;
}

// Fixture with an open overlay editor. Its helpers go through the mouse handlers and input fields
// as a user would, while the results are read from editor->Working, from the preview's pixels or
// from the written IODOverlay.ini.
class OverlayEditor : public EditorForm
{
protected:
    OverlayEditor() : fontSize(DefaultFontSize, 11)
    {
        editor = std::make_unique<TNEWCUSTOMOVERLAY>();
    }
    ~OverlayEditor() override { editor.reset(); }

    std::string overlayPath() const { return config.path() + "/IODOverlay.ini"; }
    const QImage& preview() const { return editor->PreviewImage->Picture(); }

    // Clicks beside every entry (no entry selected, the fields cleared),
    // fills the tag fields as the user types them and adds the entry.
    void add(const std::string& group, const std::string& element, const std::string& description,
             TRadioButton* type = nullptr)
    {
        editor->PreviewMouseDown(Qt::LeftButton, 3, 3);
        editor->PreviewMouseUp(Qt::LeftButton, 3, 3);
        editor->edGruppe->SetText(group);
        editor->edElement->SetText(element);
        editor->edDesc->SetText(description);
        // Without a type the radio buttons stay as they are.
        if (type != nullptr)
            type->SetChecked(true);
        editor->btnAddTag->Click();
    }
    QPoint centreOf(int32_t entry) const { return editor->EntryBox(entry).center(); }
    // Press and release at the same point select the entry without moving it.
    void pick(int32_t entry)
    {
        const QPoint at = centreOf(entry);
        editor->PreviewMouseDown(Qt::LeftButton, at.x(), at.y());
        editor->PreviewMouseUp(Qt::LeftButton, at.x(), at.y());
    }
    // Starts at the centre of the entry's box. The cell under the end point decides the new place,
    // not the distance covered.
    void dragTo(int32_t entry, QPoint to)
    {
        const QPoint at = centreOf(entry);
        editor->PreviewMouseDown(Qt::LeftButton, at.x(), at.y());
        editor->PreviewMouseMove(Qt::LeftButton, to.x(), to.y());
        editor->PreviewMouseUp(Qt::LeftButton, to.x(), to.y());
    }
    // The order counts: the layouts are read from the file before the form is shown, and the name
    // is looked up in the box after that. ASSERT ends just this helper on failure, not the calling
    // test.
    void load(const std::string& name)
    {
        ASSERT_EQ(form->ReadOverlayLayouts(""), 0);
        editor->FormShow();
        editor->cbbLoadTName->SetItemIndex(editor->cbbLoadTName->findText(QString::fromStdString(name)));
        editor->LoadLayout();
    }
    // Reads the file into a fresh table, so a comparison with editor->Working does not compare the
    // editor's memory with itself.
    OverlayLayoutTable readBack() const
    {
        OverlayLayoutTable table;
        EXPECT_EQ(ReadOverlayLayoutFile(overlayPath(), table, "Arial", 11), 0);
        return table;
    }

    // Sets a global number for the life of the fixture and restores it afterwards. It holds a
    // reference, so the variable must outlive it. Here it pins DefaultFontSize at 11, on which the
    // expected font sizes depend.
    struct KeepInt
    {
        KeepInt(int32_t& v, int32_t now) : value(v), saved(v) { v = now; }
        ~KeepInt() { value = saved; }
        int32_t& value;
        int32_t saved;
    } fontSize;
    std::unique_ptr<TNEWCUSTOMOVERLAY> editor;
};

void expectSameEntry(const OverlayLayoutEntry& a, const OverlayLayoutEntry& b)
{
    EXPECT_EQ(a.Column, b.Column);
    EXPECT_EQ(a.Row, b.Row);
    EXPECT_EQ(a.Left, b.Left);
    EXPECT_EQ(a.Top, b.Top);
    EXPECT_EQ(a.Group, b.Group);
    EXPECT_EQ(a.Element, b.Element);
    EXPECT_EQ(a.Kind, b.Kind);
    // The texts go through LayoutText because EXPECT_EQ on the character arrays themselves would
    // compare addresses.
    EXPECT_EQ(LayoutText(a.Label), LayoutText(b.Label));
    EXPECT_EQ(LayoutText(a.Description), LayoutText(b.Description));
    EXPECT_EQ(LayoutText(a.Format), LayoutText(b.Format));
    EXPECT_EQ(a.Bold, b.Bold);
    EXPECT_EQ(a.Underline, b.Underline);
    EXPECT_EQ(a.Italic, b.Italic);
    EXPECT_EQ(a.StrikeOut, b.StrikeOut);
}

TEST_F(OverlayEditor, StartsWithAGreyGridOnSilverAndANewName)
{
    EXPECT_EQ(editor->PreviewImage->geometry(), QRect(10, 10, 620, 620));
    ASSERT_EQ(preview().size(), QSize(620, 620));
    EXPECT_EQ(editor->GridColumns, 30);
    EXPECT_EQ(editor->GridRows, 30);
    // Lines at trunc(i x 620 / 30): 0, 20, 41, 62, ... 599, 620 (outside).
    for (const int line : {0, 20, 41, 62, 599}) {
        EXPECT_EQ(pixelAt(preview(), line, 7), OverlayGrey) << line;
        EXPECT_EQ(pixelAt(preview(), 7, line), OverlayGrey) << line;
    }
    EXPECT_EQ(pixelAt(preview(), 10, 10), OverlaySilverColour);
    // The line at 620 would lie one pixel beyond the image, whose last column is 619, so the right
    // edge stays silver.
    EXPECT_EQ(pixelAt(preview(), 619, 10), OverlaySilverColour);
    EXPECT_EQ(editor->edSetName->Text(), "Neue Modalität");
    EXPECT_EQ(editor->FontBox->currentText(), "Arial");
    EXPECT_EQ(editor->edFontSize->Text(), "12");
    EXPECT_TRUE(editor->rbIsInt->Checked());
}

// The preview a new form shows (drawn when first looked at) is the one the
// editor's grid drawing makes.
TEST_F(OverlayEditor, TheFirstPreviewIsTheOneTheGridDrawingMakes)
{
    // A deep copy is needed: preview() returns a reference, and the editor redraws the picture
    // behind it.
    const QImage first = preview().copy();
    EXPECT_EQ(first.format(), QImage::Format_RGB32);
    editor->DrawGrid();
    EXPECT_EQ(preview(), first);
}

TEST_F(OverlayEditor, ANewEntryStandsInTheMiddleWithItsBottomRightOnTheAnchor)
{
    add("0x0010", "0x0010", "Name");
    ASSERT_EQ(editor->UsedEntries(), 1);
    const OverlayLayoutEntry& entry = editor->Working.Entries[0];
    // Half of the 30 grid cells. Left and Top 0 mean that the text ends at its grid line on the
    // right and at the bottom, and 15 x 620 / 30 = 310 gives the anchor.
    EXPECT_EQ(entry.Column, 15);
    EXPECT_EQ(entry.Row, 15);
    EXPECT_EQ(entry.Left, 0);
    EXPECT_EQ(entry.Top, 0);
    EXPECT_EQ(editor->SelectedEntry, 0);
    const Ink red = inkOf(preview(), reddish);
    ASSERT_GT(red.Count, 20);
    // The anchor is (310, 310).
    EXPECT_LE(red.Box.right(), 310);
    // The ink may end a little short of the anchor, since the text box includes the space around
    // the glyphs.
    EXPECT_GE(red.Box.right(), 300);
    EXPECT_LE(red.Box.bottom(), 310);
    EXPECT_GE(red.Box.bottom(), 295);
}

TEST_F(OverlayEditor, DraggingStoresTheGridLineOnTheTextsSide)
{
    struct Case
    {
        QPoint to;
        int32_t column, left, row, top;
    };
    const Case cases[] = {
        {{400, 100}, 20, 0, 4, 1},   // right half: the cell under the pointer (19) plus one
        {{100, 500}, 4, 1, 25, 0},   // left half: the cell itself
        {{310, 310}, 16, 0, 16, 0},  // the middle line belongs to the right half
        {{700, -20}, 30, 0, 0, 1},   // outside: clamped into the preview
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.to.x());
        // Starts again with an empty layout, so that the new entry has index 0 for dragTo.
        editor->Working = OverlayLayout{};
        add("0x0010", "0x0010", "Name");
        dragTo(0, c.to);
        const OverlayLayoutEntry& entry = editor->Working.Entries[0];
        EXPECT_EQ(entry.Column, c.column);
        EXPECT_EQ(entry.Left, c.left);
        EXPECT_EQ(entry.Row, c.row);
        EXPECT_EQ(entry.Top, c.top);
        EXPECT_FALSE(editor->Pressed);
        EXPECT_FALSE(editor->Dragging);
    }

    editor->Working = OverlayLayout{};
    add("0x0010", "0x0010", "Name");
    const QPoint at = centreOf(0);
    editor->PreviewMouseDown(Qt::LeftButton, at.x(), at.y());
    editor->PreviewMouseMove(Qt::LeftButton, at.x() - 4, at.y() - 4);
    editor->PreviewMouseUp(Qt::LeftButton, at.x() - 4, at.y() - 4);
    EXPECT_EQ(editor->Working.Entries[0].Column, 15);
    EXPECT_EQ(editor->Working.Entries[0].Row, 15);
    editor->PreviewMouseDown(Qt::LeftButton, at.x(), at.y());
    editor->PreviewMouseMove(Qt::LeftButton, at.x() - 5, at.y());
    editor->PreviewMouseUp(Qt::LeftButton, at.x() - 5, at.y());
    // The centre of the text lies left of its anchor at 310, so even this short drag ends in the
    // left half and turns the entry to the left side of its line.
    EXPECT_EQ(editor->Working.Entries[0].Left, 1);
    EXPECT_EQ(editor->Working.Entries[0].Column, 30 * (at.x() - 5) / 620);
}

TEST_F(OverlayEditor, GroupTextsDecimalOrHexAndTheInvalidOnes)
{
    add("16", "0x0010", "Name");
    EXPECT_EQ(editor->Working.Entries[0].Group, 16);
    // Typing changes the selected entry at once, without a button. Decimal 16 and 0x0010 are the
    // same group.
    editor->edGruppe->SetText("0x0020");
    EXPECT_EQ(editor->Working.Entries[0].Group, 0x20);
    editor->edGruppe->SetText("0x0010");
    EXPECT_EQ(editor->Working.Entries[0].Group, 16);
    // An invalid group holds back the other fields too: the new description is not taken over
    // until the group can be read. No message appears while typing.
    editor->edGruppe->SetText("zz");
    editor->edDesc->SetText("Anders");
    EXPECT_EQ(editor->Working.Entries[0].Group, 16);
    EXPECT_EQ(std::string(LayoutText(editor->Working.Entries[0].Description)), "Name");
    EXPECT_TRUE(boxes.empty());

    // Selecting the entry fills the fields from the stored values, which throws away the rejected
    // input and shows the group in hexadecimal.
    pick(0);
    EXPECT_EQ(editor->SelectedEntry, 0);
    EXPECT_EQ(editor->edGruppe->Text(), "0x0010");
    EXPECT_EQ(editor->edDesc->Text(), "Name");

    editor->edGruppe->SetText("zz");
    // On the button the invalid group is reported, and no second entry is made.
    editor->btnAddTag->Click();
    EXPECT_EQ(editor->UsedEntries(), 1);
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].Caption, "Rerev - Tag speichern");
    EXPECT_EQ(boxes[0].Text, "Das Format in Gruppe oder Element ist nicht Richtig. \n"
                             "Benutzen Sie das Format \"0x0000\" um die Werte einzugeben");
    EXPECT_EQ(boxes[0].Flags, MB_ICONINFORMATION | MB_OK);
}

TEST_F(OverlayEditor, TypesStylesAndColoursRoundTripThroughTheFile)
{
    struct Case
    {
        // A pointer to member lets the table name the button before it is applied to this test's
        // editor.
        TRadioButton* TNEWCUSTOMOVERLAY::*button;
        int32_t kind;
        const char* format;
    };
    const Case cases[] = {
        {&TNEWCUSTOMOVERLAY::rbIsString, 0, ""},
        {&TNEWCUSTOMOVERLAY::rbIsInt, 1, ""},
        {&TNEWCUSTOMOVERLAY::rbIsDate, 0, "DD.MM.YYYY"},
        {&TNEWCUSTOMOVERLAY::rbIsTime, 0, "HH:MM:SS"},
    };
    add("0x0010", "0x0010", "Name", editor->rbIsString);
    // The styles go to the selected entry, here the first. The next add() clicks beside it, so
    // they do not pass on to the following entries.
    editor->cbFontBold->SetChecked(true);
    editor->cbFontUnderlined->SetChecked(true);
    dragTo(0, {25, 25});
    for (int32_t i = 1; i < 4; ++i) {
        add("0x0008", "0x0020", "Datum " + std::to_string(i), (*editor).*cases[i].button);
        // The entries land at (200, 300), (300, 400) and (400, 500). The first gives column 9 and
        // row 14, the last column 20 and row 25.
        dragTo(i, {100 + 100 * i, 200 + 100 * i});
    }
    // Entry 3 was dragged last and is still selected, so prefix, italic and strike-out belong to
    // it.
    editor->edPrefix->SetText("Geb.:");
    editor->cbFontItalic->SetChecked(true);
    editor->cbFontStrikeOut->SetChecked(true);
    for (int32_t i = 0; i < 4; ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(editor->Working.Entries[i].Kind, cases[i].kind);
        EXPECT_EQ(LayoutText(editor->Working.Entries[i].Format), cases[i].format);
        pick(i);
        EXPECT_TRUE(((*editor).*cases[i].button)->Checked());
    }

    editor->edSetName->SetText("CT_S");
    editor->btnSave->Click();
    EXPECT_TRUE(boxes.empty());
    const std::string file = readFile(overlayPath());
    // An entry line puts the row before the column: A1=14,9 is row 14, column 9. The format is the
    // last field, and when it is empty its comma is still written. The line end is part of the
    // search, so nothing may follow.
    for (const char* line : {"Cols=30", "Rows=30", "Font=Arial", "FontSize=12", "FontEnlarge=0",
                             "A0=1,1,0x0010,0x0010,0,,BOLD|UNDERLINED,", "A0Desc=Name",
                             "A1=14,9,0x0008,0x0020,1,,,", "A3=25,20,0x0008,0x0020,0,Geb.:,ITALIC|STRIKEOUT,HH:MM:SS"})
        EXPECT_NE(file.find(std::string(line) + "\r\n"), std::string::npos) << line << "\n" << file;
    const OverlayLayoutTable table = readBack();
    EXPECT_STREQ(table.Layouts[0].Name, "CT_S");
    // Runs over the whole table and not just the four entries, so that the unused ones must read
    // back empty as well.
    for (int32_t i = 0; i < OverlayLayout::MaxEntries; ++i) {
        SCOPED_TRACE(i);
        expectSameEntry(table.Layouts[0].Entries[i], editor->Working.Entries[i]);
    }
    EXPECT_EQ(editor->cbbLoadTName->count(), 1);
    // The example line of the format, without its empty last field, is the
    // same entry.
    OverlayLayoutEntry example;
    ASSERT_TRUE(ParseOverlayEntryValue("1,1,0x0010,0x0010,0,,BOLD|UNDERLINED", 30, 30, example));
    std::memcpy(example.Description, "Name", 5);
    expectSameEntry(example, editor->Working.Entries[0]);
}

TEST_F(OverlayEditor, TheSelectedEntryIsRedOthersWhiteAndBoldIsHeavier)
{
    add("0x0010", "0x0010", "Patientenname");
    dragTo(0, {25, 25});
    add("0x0010", "0x0020", "Patientenname");
    dragTo(1, {25, 600});
    EXPECT_EQ(editor->SelectedEntry, 1);
    const Ink red = inkOf(preview(), reddish);
    const Ink white = inkOf(preview(), whitish);
    EXPECT_GT(red.Box.top(), 500);
    EXPECT_LT(white.Box.bottom(), 100);
    // The count comes from entry 0 alone, because entry 1 is selected and drawn in red.
    const int thin = white.Count;
    // With the selection gone both entries are white, so the crop to the upper 100 rows below
    // keeps entry 1 out of the comparison.
    editor->SelectedEntry = -1;
    editor->Working.Entries[0].Bold = 1;
    // Setting the fields directly does not redraw anything. The grid goes first, since it paints
    // over the old texts.
    editor->DrawGrid();
    editor->DrawTexts();
    const Ink bold = inkOf(preview().copy(0, 0, 620, 100), whitish);
    // At least a quarter more white pixels, so that small differences in drawing do not pass for
    // bold.
    EXPECT_GT(bold.Count, thin * 5 / 4);
}

TEST_F(OverlayEditor, OverwritingAsksInLowerCaseAndDeletingKeepsTheEntries)
{
    const std::string file = "[CT_S]\r\nCols=30\r\nRows=30\r\nFont=Arial\r\nFontSize=12\r\n"
                             "A0=2,3,0x0010,0x0010,0,,BOLD,\r\nA0Desc=Name\r\n";
    devodirtest::writeFile(overlayPath(), file);
    add("0x0010", "0x0020", "Geburtsdatum");
    answer = IDNO;
    // The blanks are dropped and the name is compared without case, so this meets the existing
    // CT_S.
    editor->edSetName->SetText(" ct_s ");
    editor->btnSave->Click();
    ASSERT_EQ(boxes.size(), 2u);
    EXPECT_EQ(boxes[0].Text, "Es existiert schon ein Overlay für \"ct_s\". Wollen Sie dieses überschreiben?");
    EXPECT_EQ(boxes[0].Caption, "Rerev - Overlay Überschrieben");
    EXPECT_EQ(boxes[0].Flags, MB_ICONQUESTION | MB_YESNO);
    // After No a second box says that nothing was saved, and the file must be the same byte for
    // byte.
    EXPECT_EQ(boxes[1].Text, "Das Overlay wurde NICHT gespeichert. Bitte wählen Sie eine andere Modalität");
    EXPECT_EQ(boxes[1].Caption, "Rerev - Overlay speichern");
    EXPECT_EQ(readFile(overlayPath()), file);

    boxes.clear();
    answer = IDYES;
    editor->edSetName->SetText("");
    editor->btnSave->Click();
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].Text, "Bitte geben Sie einen Namen an.");

    boxes.clear();
    load("CT_S");
    EXPECT_EQ(editor->edSetName->Text(), "CT_S");
    ASSERT_EQ(editor->UsedEntries(), 1);
    // A0=2,3 is row 2, column 3.
    EXPECT_EQ(editor->Working.Entries[0].Column, 3);
    // Answered with Yes. The section and its name in the list disappear, but the entries stay in
    // the editor, which is what the save as MR_S below relies on.
    editor->btnTDel->Click();
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].Text, "Wollen Sie wirklich das Overlay für \"CT_S\" löschen?");
    EXPECT_EQ(boxes[0].Caption, "Rerev - Overlay Löschen");
    EXPECT_EQ(editor->edSetName->Text(), "Neue Modalität");
    EXPECT_EQ(editor->SelectedEntry, -1);
    EXPECT_EQ(editor->cbbLoadTName->count(), 0);
    EXPECT_FALSE(TIniFile(overlayPath()).SectionExists("CT_S"));

    editor->edSetName->SetText("MR_S");
    editor->btnSave->Click();
    const OverlayLayoutTable table = readBack();
    EXPECT_STREQ(table.Layouts[0].Name, "MR_S");
    EXPECT_EQ(table.Layouts[0].Entries[0].Column, 3);
    EXPECT_EQ(table.Layouts[0].Entries[0].Bold, 1);
}

TEST_F(OverlayEditor, TheTableLimitsAndTheLabelOfAnEmptyDescription)
{
    // Fills the table to its limit of 50 without a message; the next entry must be refused with
    // one and leave the count alone.
    for (int32_t i = 0; i < OverlayLayout::MaxEntries; ++i)
        add("0x0010", "0x0010", "E" + std::to_string(i));
    EXPECT_TRUE(boxes.empty());
    add("0x0010", "0x0010", "Eins zu viel");
    EXPECT_EQ(editor->UsedEntries(), OverlayLayout::MaxEntries);
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].Caption, "Rerev - Tag speichern");
    EXPECT_EQ(boxes[0].Text, "Ein Overlay kann höchstens 50 Tags enthalten. Das Tag wurde nicht eingefügt.");

    editor->Working = OverlayLayout{};
    add("0x0010", "0x0010", std::string(70, 'd'));
    // A comma separates the fields of an entry line, so one inside the label would shift those
    // behind it when the file is read. It is taken out of text set by the program too.
    editor->edPrefix->SetText("a,b" + std::string(70, 'p'));
    const OverlayLayoutEntry& entry = editor->Working.Entries[0];
    // 70 characters are cut to 62 for the description, while the label may hold up to 63 bytes.
    EXPECT_EQ(LayoutText(entry.Description), std::string(62, 'd'));
    EXPECT_EQ(LayoutText(entry.Label).find(','), std::string_view::npos);
    EXPECT_LE(LayoutText(entry.Label).size(), 63u);
    // The field takes no "," from the keyboard either.
    QString typed = "a,b";
    int at = 0;
    ASSERT_NE(editor->edPrefix->validator(), nullptr);
    EXPECT_EQ(editor->edPrefix->validator()->validate(typed, at), QValidator::Invalid);

    // No description: drawn and picked by "- KEIN TEXT -".
    editor->Working = OverlayLayout{};
    add("0x0010", "0x0010", "");
    // The box must take its width from the substitute text; with an empty one there would be
    // nothing to click on.
    EXPECT_GT(editor->EntryBox(0).width(), 40);
    editor->PreviewMouseDown(Qt::LeftButton, 5, 5);
    EXPECT_EQ(editor->SelectedEntry, -1);
    pick(0);
    EXPECT_EQ(editor->SelectedEntry, 0);
}

TEST_F(OverlayEditor, ATypedFontSizeIsWhatTheLayoutReadsBackWith)
{
    struct Case
    {
        const char* section;
        const char* typed;     // nullptr: the size is left as loaded
        const char* fontSize;  // written
        const char* enlarge;   // written, nullptr: no key
        int32_t readSize;
    };
    // FontEnlarge overrides FontSize: the size is then the default 11 plus the enlargement, so 11
    // + 2 = 13 whether FontSize says 9 or 13. A typed size must therefore remove the key, or 20
    // would read back as 13. If nothing is typed, the key stays and the effective 13 is written as
    // FontSize.
    const Case cases[] = {
        {"FontSize=9\r\nFontEnlarge=2\r\n", "20", "20", nullptr, 20},
        {"FontSize=9\r\nFontEnlarge=2\r\n", nullptr, "13", "2", 13},
        {"FontSize=9\r\n", nullptr, "9", nullptr, 9},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.section);
        devodirtest::writeFile(overlayPath(), std::string("[CT_S]\r\nCols=30\r\nRows=30\r\nFont=Arial\r\n") + c.section +
                                                  "A0=2,3,0x0010,0x0010,0,,,\r\nA0Desc=Name\r\n");
        load("CT_S");
        if (c.typed != nullptr)
            editor->edFontSize->SetText(c.typed);
        editor->btnSave->Click();
        const TIniFile ini(overlayPath());
        EXPECT_EQ(ini.ReadString("CT_S", "FontSize", ""), c.fontSize);
        // The key itself is checked and not just its text, since a key left behind would still
        // belong to the section.
        EXPECT_EQ(ini.ValueExists("CT_S", "FontEnlarge"), c.enlarge != nullptr);
        if (c.enlarge != nullptr) {
            EXPECT_EQ(ini.ReadString("CT_S", "FontEnlarge", ""), c.enlarge);
        }
        EXPECT_EQ(readBack().Layouts[0].FontSize, c.readSize);
    }
}

TEST_F(OverlayEditor, AFailedOverwriteKeepsTheOldLayout)
{
    const std::string file = "[CT_S]\r\nCols=30\r\nRows=30\r\nA0=2,3,0x0010,0x0010,0,,,\r\n";
    devodirtest::writeFile(overlayPath(), file);
    add("0x0010", "0x0020", "Geburtsdatum");
    editor->edSetName->SetText("CT_S");
    {
        // The limit makes writing fail and holds just for this block, so the checks below read and
        // work without it.
        templatetest::FileSizeLimit limit;
        ASSERT_TRUE(limit.Set());
        editor->btnSave->Click();
    }
    EXPECT_EQ(readFile(overlayPath()), file);
    // The failed save must not leave a half-written file beside the old one.
    EXPECT_TRUE(namesBeside("IODOverlay.ini").empty());
    // The first box is the question about overwriting CT_S, the second reports the failure.
    ASSERT_EQ(boxes.size(), 2u);
    EXPECT_EQ(boxes[1].Text, "Das Overlay konnte nicht gespeichert werden: die Datei IODOverlay.ini ist nicht "
                             "beschreibbar.");
}

} // namespace

// The window presets form without the server: the built-in presets and the
// merge of stored ones, applying a row, the popup, the side panel's page,
// and the user's presets in vwCWPresets.ini read back from the file.

#include "PresetsTestSupport.h"
#include "../../ui/test/FormLayoutCheck.h"

#include "CWPresetRowCalls.h"
#include "QVLog.h"
#include "QVDicomDataset.h"
#include "RowValues.h"
#include "TzColorBtn.h"

#include <QHeaderView>
#include <QLabel>

#include <functional>
#include <optional>
#include <string>

namespace {

using presetstest::BuiltIns;
using presetstest::PresetRow;
using presetstest::rowsOf;

// Exercises the window presets form without a server, from the stored row to the applied window.
// Stored presets are merged into the list of built-ins, a selected row or a shortcut's index
// applies a window, and the popup adds, changes or renames a preset, which offline goes to the
// preset file and is read back from there. A width of 0 is the mark of a deleted preset
// throughout, so a removed built-in stays away when the list is filled again. The tests depend on
// the order of the built-ins, with "Gehirn" in row 1 and "Lunge" in row 4, and on the globals
// ChangeCWForm and NoDatabase, which some of them switch.
class WindowPresets : public presetstest::PresetsStage
{
protected:
    // Builds a row as the presets query would deliver it and merges it into the form the global
    // points to. A value of nullopt leaves its attribute out of the row altogether, which is not
    // the same as an empty or zero value.
    static void merge(const std::optional<std::string>& description, const std::optional<std::string>& width,
                      const std::optional<std::string>& centre)
    {
        QVDicomDataset row;
        rowvalues::Put(&row, 0x9913, 0x1040, "7");
        if (description)
            rowvalues::Put(&row, 0x9913, 0x1045, *description);
        if (width)
            rowvalues::Put(&row, 0x9913, 0x1046, *width);
        if (centre)
            rowvalues::Put(&row, 0x9913, 0x1047, *centre);
        AddCWPresetRow(&row);
    }
};

TEST_F(WindowPresets, AStoredPresetReplacesInPlaceIsAppendedOrRemovesItsRow)
{
    EXPECT_EQ(rowsOf(presets->ElTree1), BuiltIns);
    struct Case
    {
        const char* what;
        std::optional<std::string> description, width, centre;
        std::vector<PresetRow> expected;
    };
    // The three helpers take the list by value, so they change a copy and BuiltIns stays as it is
    // for the next case.
    auto with = [](std::vector<PresetRow> rows, size_t at, PresetRow row) {
        rows[at] = std::move(row);
        return rows;
    };
    auto plus = [](std::vector<PresetRow> rows, PresetRow row) {
        rows.push_back(std::move(row));
        return rows;
    };
    auto without = [](std::vector<PresetRow> rows, size_t at) {
        rows.erase(rows.begin() + static_cast<ptrdiff_t>(at));
        return rows;
    };
    // The width alone decides about removal: "Gehirn" goes with width 0 although its centre is 40,
    // while "Lunge" with width 1500 and centre 0 stays. A deletion that matches no name, such as
    // "lunge", neither removes nor appends a row, and a row lacking one of its three values is
    // ignored.
    const Case cases[] = {
        {"in place", "Lunge", "1600", "-500", with(BuiltIns, 4, {"Lunge", "1600", "-500"})},
        {"appended", "Eigene", "400", "50", plus(BuiltIns, {"Eigene", "400", "50"})},
        {"a centre of 0 is a window", "Lunge", "1500", "0", with(BuiltIns, 4, {"Lunge", "1500", "0"})},
        {"a width of 0 removes", "Gehirn", "0", "40", without(BuiltIns, 1)},
        {"names compare exactly", "lunge", "0", "0", BuiltIns},
        {"no width", "Lunge", std::nullopt, "7", BuiltIns},
        {"no centre", "Lunge", "7", std::nullopt, BuiltIns},
        {"no description", std::nullopt, "7", "7", BuiltIns},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Every case starts from the built-ins again, otherwise the row changed by one case would
        // show in the next.
        presets->FillStandardPresets();
        merge(c.description, c.width, c.centre);
        EXPECT_EQ(rowsOf(presets->ElTree1), c.expected);
    }

    // Two rows of one description are both updated.
    presets->FillStandardPresets();
    // The second merge finds the row of the first and updates it, so the count is five built-ins
    // and one, not seven.
    merge("Eigene", "400", "50");
    merge("Eigene", "400", "50");
    ASSERT_EQ(presets->ElTree1->Items().RootCount(), 6);
    // A second row of the same name has to be added to the tree directly, since a merge would
    // update the first instead.
    presets->ElTree1->Items().AddChild(nullptr, "Eigene")->SetColumnText(0, "1");
    merge("Eigene", "800", "-60");
    const auto rows = rowsOf(presets->ElTree1);
    EXPECT_EQ(rows[5], (PresetRow{"Eigene", "800", "-60"}));
    EXPECT_EQ(rows[6], (PresetRow{"Eigene", "800", "-60"}));
}

TEST_F(WindowPresets, SelectingARowAppliesItsWindowAndEmptyOrMissingRowsApplyNothing)
{
    select("Lunge");
    select("Knochen");
    EXPECT_EQ(applied, (std::vector<std::string>{"window 1500 -600", "window 2500 480"}));

    applied.clear();
    // Merged with width 5 and set to 0 afterwards: a merge with width 0 would not have added the
    // row.
    merge("Leer", "5", "0");
    presets->ElTree1->Items().RootItem(5)->SetColumnText(0, "0");
    presets->ApplyStandardPreset(5);
    // Six rows: the seventh preset's shortcut finds none.
    presets->ApplyStandardPreset(6);
    presets->ApplyStandardPreset(-1);
    EXPECT_TRUE(applied.empty());

    // The image's own windows by their index.
    TElTreeItem* own = presets->ElTree2->Items().AddChild(nullptr, "CW: Lunge  #1");
    own->SetColumnText(0, "1500");
    own->SetColumnText(1, "-600");
    presets->ElTree2->Items().AddChild(nullptr, "ohne Spalten");
    // Row 1 has no values and row 2 does not exist, so neither applies anything. Selecting row 0
    // then passes on the window's index in the image, not its width and centre.
    presets->ApplyOriginalWindow(1);
    presets->ApplyOriginalWindow(2);
    presets->ElTree2->SetSelected(own);
    EXPECT_EQ(applied, (std::vector<std::string>{"image window 0"}));
}

// The log said nothing of a window preset applied: each applied window
// gives one line with its name and values, a window not applied none.
TEST_F(WindowPresets, EachAppliedWindowIsLoggedOnceWithItsNameAndValues)
{
    merge("Leer", "5", "0");
    presets->ElTree1->Items().RootItem(5)->SetColumnText(0, "0");
    TElTreeItem* own = presets->ElTree2->Items().AddChild(nullptr, "CW: Lunge  #1");
    own->SetColumnText(0, "1500");
    own->SetColumnText(1, "-600");
    presets->ElTree2->Items().AddChild(nullptr, "ohne Spalten");
    // A window of the file without a name: the row shows only its marks.
    TElTreeItem* unnamed = presets->ElTree2->Items().AddChild(nullptr, "CW:   #2");
    // This is row 2 of the image's windows. The log cannot give a name for it and says "window 3",
    // counted from 1.
    unnamed->SetColumnText(0, "400");
    unnamed->SetColumnText(1, "40");
    struct Case
    {
        const char* what;
        std::function<void()> act;
        std::string line;
        size_t lines;
    };
    // The logged name comes without the row's marks: "CW: Lunge  #1" becomes "Lunge". The
    // shortcut's case gives only the beginning of its line, the others the full text.
    const Case cases[] = {
        {"a standard row selected", [this] { select("Lunge"); },
         "Window preset applied: \"Lunge\" (width 1500, centre -600)", 1},
        {"a standard preset by its shortcut", [this] { presets->ApplyStandardPreset(3); }, "Window preset applied: \"",
         1},
        {"a preset of no window", [this] { presets->ApplyStandardPreset(5); }, "", 0},
        {"no such preset", [this] { presets->ApplyStandardPreset(6); }, "", 0},
        {"the image's own window", [this] { presets->ApplyOriginalWindow(0); },
         "Image's own window applied: \"Lunge\" (width 1500, centre -600)", 1},
        {"an own row without values", [this] { presets->ApplyOriginalWindow(1); }, "", 0},
        {"the image's own window without a name", [this] { presets->ApplyOriginalWindow(2); },
         "Image's own window applied: window 3 of the image (width 400, centre 40)", 1},
    };
    for (const Case& c : cases) {
        // A new capture for each case, so that the counts hold the lines of one action only.
        devodirtest::LogCapture log{QV_LOG_INFO};
        c.act();
        // The words " applied: " occur in both kinds of line, so this counts them together and
        // also finds a second line under the other wording. The check below then looks for the
        // exact text.
        EXPECT_EQ(log.count(" applied: "), c.lines) << c.what << "\n" << log.text();
        if (!c.line.empty()) {
            EXPECT_EQ(log.count(c.line), 1u) << c.what << "\n" << log.text();
        }
    }
}

TEST_F(WindowPresets, TheGlobalFormAndTheSidePanelsPage)
{
    EXPECT_EQ(presets->size(), QSize(391, 589));
    EXPECT_NE(presets->Skin, nullptr);
    EXPECT_EQ(presets->Caption(), "Fensterungen");
    for (TElTree* tree : {presets->ElTree1, presets->ElTree2}) {
        EXPECT_EQ(tree->HeaderSectionText(0), "Beschreibung");
        EXPECT_EQ(tree->HeaderSectionText(1), "Weite");
        EXPECT_EQ(tree->HeaderSectionText(2), "Zentrum");
        const int32_t w = tree->width();
        // The shares are cut to whole pixels: a list 577 wide gets 340, 109 and 109, which leaves
        // 19 over.
        EXPECT_EQ(tree->HeaderSectionWidth(0), w * 59 / 100) << w;
        EXPECT_EQ(tree->HeaderSectionWidth(1), w * 19 / 100) << w;
        EXPECT_EQ(tree->HeaderSectionWidth(2), w * 19 / 100) << w;
    }
    EXPECT_EQ(presets->Label1->text(), "Original Fensterungen:");
    EXPECT_EQ(presets->Label2->text(), "Standard Fensterungen:");
    EXPECT_EQ(presets->btnChangeCW->Caption(), "\xc3\x84ndern");
    EXPECT_EQ(presets->btnDeleteCW->Caption(), "L\xc3\xb6schen");

    // Resized, the lists follow, the buttons stay at the bottom right and
    // the size goes to zuvor.ini.
    presets->resize(600, 700);
    // Called directly, so the checks below do not depend on a resize event being delivered first.
    presets->FormResize();
    EXPECT_EQ(presets->ElTree1->width(), 600 - 23);
    EXPECT_EQ(presets->ElTree1->HeaderSectionWidth(0), (600 - 23) * 59 / 100);
    // A QRect's bottomRight lies one pixel inside its right and bottom edges, hence the added
    // point. The button ends 12 pixels from both edges of the form.
    EXPECT_EQ(presets->btnDeleteCW->geometry().bottomRight() + QPoint(1, 1), QPoint(600 - 12, 700 - 12));
    const TIniFile zuvor(config.file("zuvor.ini"));
    EXPECT_EQ(zuvor.ReadInteger("ViewerSettings", "frmCenWinWidth", 0), 600);
    EXPECT_EQ(zuvor.ReadInteger("ViewerSettings", "frmCenWinHeight", 0), 700);

    // A side panel's page: no skin, no buttons, the built-ins only, and it
    // writes no size.
    std::filesystem::remove(config.file("zuvor.ini"));
    // The size file was removed just above, so the check at the end shows whether this page wrote
    // one.
    TChangeCWForm page(nullptr, 0);
    page.ArrangeForSidePanel();
    // The merge goes to the global form, not to this page, which therefore still shows the
    // built-ins alone.
    merge("Eigene", "400", "50");
    EXPECT_EQ(page.Skin, nullptr);
    EXPECT_EQ(rowsOf(page.ElTree1), BuiltIns);
    // The page itself is not shown here, so isVisible would be false for its buttons in any case;
    // isHidden tells that they were hidden themselves.
    for (TzColorBtn* button : {page.btnNewCW, page.btnChangeCW, page.btnDeleteCW})
        EXPECT_TRUE(button->isHidden());
    EXPECT_EQ(page.Label1->y(), 17);
    EXPECT_EQ(page.ElTree2->y(), 43);
    EXPECT_EQ(page.Label2->y(), 170);
    EXPECT_EQ(page.ElTree1->y(), 200);
    EXPECT_EQ(page.ElTree1->height(), 120);
    EXPECT_EQ(page.ElTree2->height(), 120);
    page.resize(250, 500);
    page.FormResize();
    EXPECT_FALSE(std::filesystem::exists(config.file("zuvor.ini")));
}

// In the largest text size every column caption of the window's lists
// shows whole where the list has room for all three ("Zentrum" does not fit
// its share of the wide window in our font).
TEST_F(WindowPresets, TheColumnCaptionsShowWholeInTheLargestTextSize)
{
    // Must be in place before the form is made below, and holds until the end of the test.
    const uitest::ProgramFontSize largest(22);
    const auto check = [](TElTree* tree, const std::string& where) {
        const QHeaderView* header = tree->header();
        int needed = 0;
        for (int i = 0; i < 3; ++i)
            needed += header->sectionSizeHint(i);
        // Where the three captions together need more than the list's width, one of them has to be
        // cut, so nothing is checked for that list.
        if (needed > tree->width())
            return;
        for (int i = 0; i < 3; ++i) {
            EXPECT_GE(header->sectionSize(i), header->sectionSizeHint(i))
                << where << ": \"" << tree->HeaderSectionText(i) << "\" is cut";
        }
    };
    auto form = makePresets();
    for (int width : {391, 595}) {
        form->resize(width, 876);
        form->FormResize();
        check(form->ElTree1, "window " + std::to_string(width));
        check(form->ElTree2, "window " + std::to_string(width));
    }
}

TEST_F(WindowPresets, ThePopupOpensEmptyForANewPresetAndWithTheRowForAChange)
{
    // At 101, 50 the popup is expected at 163, 197: 101 + 195 - 133 and 50 + 294 - 147, each half
    // cut to a whole number.
    presets->move(101, 50);
    std::vector<std::vector<std::string>> seen;
    QPoint place;
    // Runs while the popup is open: it notes the caption, the fields and the place, then closes
    // the popup without saving, so the list is unchanged at the end.
    onPopup = [&](TChangeCWFormSave& popup) {
        seen.push_back({popup.Caption(), popup.edDesc->Text(), popup.edWW->Text(), popup.edWL->Text()});
        place = popup.pos();
        EXPECT_EQ(popup.size(), QSize(267, 294));
        popup.zColorBtn16Click();
    };
    presets->btnNewCWClick();
    // Centred on the form, halves truncated.
    EXPECT_EQ(place, QPoint(101 + 391 / 2 - 267 / 2, 50 + 589 / 2 - 294 / 2));
    // "Ändern" without a selected row does nothing.
    presets->btnChangeCWClick();
    select("Lunge");
    presets->btnChangeCWClick();
    // Two openings from three clicks, as the change without a selection opened none.
    EXPECT_EQ(seen, (std::vector<std::vector<std::string>>{{"Neue Fensterung", "", "", ""},
                                                            {"\xc3\x84ndern", "Lunge", "1500", "-600"}}));
    EXPECT_EQ(rowsOf(presets->ElTree1), BuiltIns);

    // The list refilled while the popup waits: the row of its description
    // in the new list is changed, and without one the preset is added.
    NoDatabase = true;
    // Both rounds replace the rows while the popup is open, so the row it was opened for no longer
    // exists when it saves. The first round has a new "Lunge" row to find, the second has none.
    for (const bool keepLunge : {true, false}) {
        onPopup = [this, keepLunge](TChangeCWFormSave& popup) {
            presets->FillStandardPresets();
            if (!keepLunge)
                presets->ElTree1->Items().DeleteItem(presets->ElTree1->Items().RootItem(4));
            // A new row, perhaps where the former one lay.
            presets->ElTree1->Items().AddChild(nullptr, "Zusatz");
            // Only the width is typed; the centre of -600 is the one the popup took from the row.
            popup.edWW->SetText("1600");
            popup.zColorBtn18Click();
        };
        presets->FillStandardPresets();
        select("Lunge");
        presets->btnChangeCWClick();
        auto expected = BuiltIns;
        expected.erase(expected.begin() + 4);
        if (keepLunge)
            expected.push_back({"Lunge", "1600", "-600"});
        // "Zusatz" keeps its empty columns in both rounds. In the second it lies in row 4, where
        // "Lunge" was, so a save by position would have overwritten it.
        expected.push_back({"Zusatz", "", ""});
        if (!keepLunge)
            expected.push_back({"Lunge", "1600", "-600"});
        EXPECT_EQ(rowsOf(presets->ElTree1), expected) << keepLunge;
    }
    // One section after two saves: the name did not change, so no former name was marked deleted,
    // and "Zusatz" was never saved.
    EXPECT_EQ(TIniFile(presetFile()).ReadSections(), (std::vector<TQVString>{"Lunge"}));
}

TEST_F(WindowPresets, OfflineThePresetsGoToTheirFileAndComeBackFromIt)
{
    NoDatabase = true;
    savePopup(false, "Eigene", "400", "50");
    EXPECT_FALSE(popupStillShown);
    // Centre, then width.
    EXPECT_NE(devodirtest::readFile(presetFile()).find("[Eigene]\r\nCenter=50\r\nWindow=400"), std::string::npos)
        << devodirtest::readFile(presetFile());
    // A change works on the selected row, so the selection has to come before the popup.
    select("Lunge");
    savePopup(true, "Lunge", "1600", "-500");

    // A fresh form reads the file back.
    auto reread = [this] {
        // Loading goes through the global form, so it points to the fresh one for the time of the
        // load and back to the fixture's before the fresh one is destroyed.
        auto fresh = makePresets();
        ChangeCWForm = fresh.get();
        fresh->LoadLocalPresets();
        auto rows = rowsOf(fresh->ElTree1);
        ChangeCWForm = presets.get();
        return rows;
    };
    auto expected = BuiltIns;
    // "Eigene" was saved before "Lunge" and still comes after it, because a built-in is replaced
    // in its place and a new name is appended.
    expected[4] = {"Lunge", "1600", "-500"};
    expected.push_back({"Eigene", "400", "50"});
    EXPECT_EQ(rowsOf(presets->ElTree1), expected);
    EXPECT_EQ(reread(), expected);

    // Renamed: the new description is stored, the former one stored as
    // deleted, so it does not come back.
    select("Eigene");
    savePopup(true, "Meine", "400", "60");
    const TIniFile file(presetFile());
    EXPECT_EQ(file.ReadString("Eigene", "Window", ""), "0");
    EXPECT_EQ(file.ReadString("Meine", "Center", ""), "60");
    // The new name takes row 5, as the section of the former one has width 0 and gives no row.
    expected[5] = {"Meine", "400", "60"};
    EXPECT_EQ(reread(), expected);

    // "Löschen" stores 0 and 0 and removes the row, also a built-in.
    select("Gehirn");
    presets->btnDeleteCWClick();
    EXPECT_EQ(file.ReadString("Gehirn", "Window", ""), "0");
    EXPECT_EQ(file.ReadString("Gehirn", "Center", ""), "0");
    // With "Gehirn" gone from row 1, the rows behind it move up and "Meine" is now row 4.
    expected.erase(expected.begin() + 1);
    EXPECT_EQ(rowsOf(presets->ElTree1), expected);
    EXPECT_EQ(reread(), expected);
    EXPECT_TRUE(boxes.empty());
}

TEST_F(WindowPresets, WidthAndCentreMustBeWholeNumbersOrNothingIsStored)
{
    // The check must come before the choice between file and server, so the same texts are refused
    // in both modes.
    for (const bool offline : {true, false}) {
        NoDatabase = offline;
        // The first width has two letters O in place of zeros. The others are an empty centre,
        // further text behind the digits, a fraction, and a number beyond the 32-bit range, which
        // ends at 2147483647.
        for (const auto& [width, centre] : std::vector<std::pair<std::string, std::string>>{
                 {"4OO", "50"}, {"400", ""}, {"400); drop table ViewerCWPresets; --", "50"}, {"1.5", "50"},
                 {"400", "99999999999"}}) {
            SCOPED_TRACE(width + " / " + centre);
            boxes.clear();
            savePopup(false, "Eigene", width, centre);
            // The popup stays open after the message, with the list unchanged.
            EXPECT_TRUE(popupStillShown);
            ASSERT_EQ(boxes.size(), 1u);
            EXPECT_EQ(boxes[0].text, "Window Width und Window Level m\xc3\xbcssen ganze Zahlen sein.");
            EXPECT_EQ(rowsOf(presets->ElTree1), BuiltIns);
        }
    }
    EXPECT_FALSE(std::filesystem::exists(presetFile()));
    // A sign is a whole number's.
    NoDatabase = true;
    boxes.clear();
    // The row gets the number and not the typed text: "+400" becomes "400".
    savePopup(false, "Eigene", "+400", "-50");
    EXPECT_TRUE(boxes.empty());
    EXPECT_EQ(rowsOf(presets->ElTree1).back(), (PresetRow{"Eigene", "400", "-50"}));
}

TEST_F(WindowPresets, OnlineWithoutTheServerTheChangeStaysInTheListAndTheUserIsTold)
{
    // Online mode without a connection, so storing the change must fail.
    NoDatabase = false;
    select("Lunge");
    savePopup(true, "Lunge", "1600", "-500");
    EXPECT_FALSE(popupStillShown);
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].text,
              "Die Einstellungen konnten nicht auf dem Server gespeichert werden: keine Verbindung.");
    // The change is kept in the list although it could not be stored.
    EXPECT_EQ(rowsOf(presets->ElTree1)[4], (PresetRow{"Lunge", "1600", "-500"}));
    // "Löschen" does nothing without the server.
    presets->btnDeleteCWClick();
    EXPECT_EQ(presets->ElTree1->Items().RootCount(), 5);
    // A failed save to the server is not diverted to the preset file, which is for the mode
    // without the database.
    EXPECT_FALSE(std::filesystem::exists(presetFile()));
}

} // namespace

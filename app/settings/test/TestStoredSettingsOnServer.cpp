// The user's shortcuts and window presets on the real image server: the
// statements queued on the "DEFAULT" server's control connection, the rows
// they leave in the server's tables, and the rows read back by the settings
// queries onto the forms.

#include "../../queries/test/SeriesQueryTestSupport.h"

#include "ShortCuts.h"
#include "TChangeCWForm.h"
#include "TElHotKey.h"
#include "TKeyboard.h"
#include "TzComboBox.h"
#include "UserSettingsQueries.h"
#include "VclControls.h"

#include <functional>
#include <string>
#include <vector>

namespace {

// Drives the shortcut form and the window presets form against a running image server and follows
// a setting the whole way round. A form's save queues SQL statements, the tests read them from the
// server's journal and compare their exact text, then look at the table rows, and last let the
// settings query fill a form again. The fixture puts its own forms into the globals Keyboard and
// ChangeCWForm, because the queries are given a user number and no form. Tests that need the
// server call connect first; the last one leaves that out on purpose.
class StoredSettingsOnServer : public seriesquery::SeriesQueryServer
{
protected:
    // The folder is declared before the environment variable's guard, so its path exists when the
    // guard is built. The former form pointers are kept here before the body replaces them.
    StoredSettingsOnServer() : tmp("TMPDIR", temp.path()), savedKeyboard(Keyboard), savedPresets(ChangeCWForm)
    {
        // The presets query keeps its rows in the cache below TMPDIR.
        std::filesystem::create_directories(std::filesystem::path(temp.path()) / "Devodir" / "Cache");
        // Messages are collected as "caption: text" and answered with 1, so no box waits for a
        // user. The hook captures this fixture, which is why the destructor has to take it out
        // again.
        Application->MessageBoxHook = [this](const TQVString& text, const TQVString& caption, uint32_t) {
            boxes.push_back(caption + ": " + text);
            return 1;
        };
        // The expected statements and the table queries below are written for user 7.
        CurrentRisUserID = 7;
        keyboard = std::make_unique<TKeyboard>(nullptr);
        Keyboard = keyboard.get();
        presets = makePresets();
        ChangeCWForm = presets.get();
    }
    ~StoredSettingsOnServer() override
    {
        // The globals get their former values before the forms are destroyed, so they do not point
        // to a dead form in between.
        ChangeCWForm = savedPresets;
        presets.reset();
        Keyboard = savedKeyboard;
        keyboard.reset();
        Application->MessageBoxHook = nullptr;
    }

    std::unique_ptr<TChangeCWForm> makePresets()
    {
        auto form = std::make_unique<TChangeCWForm>(nullptr, 1);
        form->FillStandardPresets();
        form->ApplyWindowValuesCall = [](int32_t, int32_t) {};
        // Stands in for the user: fills in the popup's three fields and presses its save button.
        // The texts are read from typed when the popup opens, so a test sets them before it
        // clicks.
        form->ShowSavePopupCall = [this](TChangeCWFormSave& popup) {
            popup.edDesc->SetText(typed[0]);
            popup.edWW->SetText(typed[1]);
            popup.edWL->SetText(typed[2]);
            popup.zColorBtn18Click();
        };
        return form;
    }

    // The SQL statements the server received, once there are `count`.
    std::vector<std::string> statements(size_t count) const
    {
        // The server receives the statements some time after the click, so the journal is read
        // again until enough are there. The list is emptied on each attempt, otherwise earlier
        // rows would count twice. The wait's result is not looked at: a list that stays short is
        // returned as it is and fails in the caller's comparison.
        std::vector<std::string> found;
        iodlive::eventually([&] {
            found.clear();
            for (const auto& row : iodlive::rowsOf(zaz.journal(), "control", 4))
                found.push_back(row.text);
            return found.size() >= count;
        });
        return found;
    }
    // The statements queued by `action`, once the server has them all.
    std::vector<std::string> queuedBy(const std::function<void()>& action, size_t count)
    {
        // The journal keeps the statements of earlier steps, so their number is taken before the
        // action and cut off the front afterwards. More statements than expected are returned as
        // well, if they have arrived by then, and break the comparison.
        const size_t before = statements(0).size();
        action();
        auto all = statements(before + count);
        return {all.begin() + static_cast<ptrdiff_t>(before), all.end()};
    }
    std::vector<std::string> table(const std::string& select) const { return zaz.query(select); }
    // Changes the server's database.
    void sql(const std::string& statement) { EXPECT_EQ(zaz.execute(statement), "") << statement; }

    // The name goes in as it stands, so a caller passes a quote already doubled, as in
    // M_MOUSE_O''NEILL.
    std::string deleteShortcut(const std::string& name) const
    {
        return "delete from ViewerShortcuts where RisUserID = 7 and ShortcutName = '" + name + "'";
    }
    std::string insertShortcut(const std::string& name, const std::string& value) const
    {
        // The two blanks before "values" belong to the expected text, since statements are
        // compared character by character.
        return "insert into ViewerShortcuts (RisUserID, ShortcutName, ShortcutValue)  values (7, '" + name + "', '" +
               value + "')";
    }

    devodirtest::TempFolder temp{"devodir-storedsettings"};
    devodirtest::ScopedEnv tmp;
    TKeyboard* savedKeyboard;
    TChangeCWForm* savedPresets;
    std::unique_ptr<TKeyboard> keyboard;
    std::unique_ptr<TChangeCWForm> presets;
    std::vector<std::string> boxes;
    std::vector<std::string> typed{"", "", ""};
};

// Saving one assignment first deletes its row and then inserts the value if it differs from the
// default. "Strg+S" for SYNC gives the delete alone, "Strg+J" the delete and an insert.
TEST_F(StoredSettingsOnServer, OneShortcutIsDeletedAndInsertedOnlyWhenItIsNoDefault)
{
    connect(zaz);
    struct Case
    {
        const char* name;
        const char* value;
        std::vector<std::string> expected;
    };
    // The value is compared as text: "025" is the same tool number as the default "25" and is
    // stored nevertheless.
    const Case cases[] = {
        {"SYNC", "Strg+S", {deleteShortcut("SYNC")}},
        {"SYNC", "Strg+J", {deleteShortcut("SYNC"), insertShortcut("SYNC", "Strg+J")}},
        {"M_MOUSE_DEFAULT_LEFT", "25", {deleteShortcut("M_MOUSE_DEFAULT_LEFT")}},
        {"M_MOUSE_DEFAULT_LEFT", "025",
         {deleteShortcut("M_MOUSE_DEFAULT_LEFT"), insertShortcut("M_MOUSE_DEFAULT_LEFT", "025")}},
        // A name no function has: the empty value is its default.
        {"WEG", "", {deleteShortcut("WEG")}},
        {"M_MOUSE_O'NEILL", "3'", {deleteShortcut("M_MOUSE_O''NEILL"), insertShortcut("M_MOUSE_O''NEILL", "3''")}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.name) + " = " + c.value);
        EXPECT_EQ(queuedBy([&] { EXPECT_TRUE(keyboard->SaveShortcut(c.name, c.value)); }, c.expected.size()),
                  c.expected);
    }
    // The three values that are no defaults are left, with the doubled quotes of the statements
    // stored as single ones.
    EXPECT_EQ(table("SELECT ShortcutName, ShortcutValue FROM ViewerShortcuts WHERE RisUserID = 7"),
              (std::vector<std::string>{"SYNC|Strg+J", "M_MOUSE_DEFAULT_LEFT|025", "M_MOUSE_O'NEILL|3'"}));
}

TEST_F(StoredSettingsOnServer, SaveAllStoresTheChangedAssignmentsThatTheQueryBringsBack)
{
    connect(zaz);
    keyboard->FindHotKey("SYNC")->SetText("Strg+J");
    keyboard->FindHotKey("PRINT_IMAGES")->SetHotKey(0);
    keyboard->FindMouseBox("M_MOUSE_ALT_RIGHT")->SetItemIndex(TKeyboard::ToolToMouseBoxIndex(MouseTool{13}));
    const std::string printDefault = ShortCutToText(static_cast<uint16_t>(TKeyboard::DefaultShortcut("PRINT_IMAGES")));
    ASSERT_FALSE(printDefault.empty());

    // EDGE has a default key that the form's defaults leave out: it has none,
    // which is no default.
    ASSERT_EQ(keyboard->FindHotKey("EDGE")->HotKey(), 0);
    ASSERT_NE(TKeyboard::DefaultShortcut("EDGE"), 0);
    // One delete for each of the 161 assignments, and four inserts: the three edits above and
    // EDGE.
    const auto queued = queuedBy([this] { keyboard->btnSaveHClick(); }, 161 + 4);
    ASSERT_EQ(queued.size(), 161u + 4u);
    size_t deletes = 0;
    std::vector<std::string> inserts;
    for (const std::string& statement : queued) {
        if (statement.rfind("delete from ViewerShortcuts where RisUserID = 7 and ShortcutName = '", 0) == 0)
            ++deletes;
        else
            inserts.push_back(statement);
    }
    EXPECT_EQ(deletes, 161u);
    // The inserts come in the order of the save, not of the edits: SYNC was changed first and is
    // stored third. A key taken away is stored as an empty text, since a missing row would mean
    // the default.
    EXPECT_EQ(inserts, (std::vector<std::string>{insertShortcut("PRINT_IMAGES", ""), insertShortcut("EDGE", ""),
                                                 insertShortcut("SYNC", "Strg+J"),
                                                 insertShortcut("M_MOUSE_ALT_RIGHT", "13")}));
    EXPECT_TRUE(boxes.empty());

    // Puts the form back first, so that the values found after the query can only come from the
    // server's rows.
    keyboard->ApplyAllDefaults();
    EXPECT_EQ(keyboard->FindHotKey("SYNC")->Text(), "Strg+S");
    EXPECT_EQ(queryIODShortcuts(7), IODQueryEnd::Stopped);
    EXPECT_EQ(keyboard->FindHotKey("SYNC")->Text(), "Strg+J");
    EXPECT_EQ(keyboard->FindHotKey("PRINT_IMAGES")->HotKey(), 0);
    EXPECT_EQ(TKeyboard::MouseBoxIndexToTool(keyboard->FindMouseBox("M_MOUSE_ALT_RIGHT")->ItemIndex()),
              MouseTool{13});
    // The query must reach the mouse bindings in use as well as the box on the form.
    EXPECT_EQ(MouseBindings.Get(BindingGroup::Alt, BindingSlot::Right), MouseTool{13});
    EXPECT_TRUE(boxes.empty());
    keyboard->ApplyAllDefaults();
}

TEST_F(StoredSettingsOnServer, AStoredRowOfARemovedFunctionIsAnnouncedAndDeleted)
{
    connect(zaz);
    // Four kinds of row: a key function that no longer exists, an unknown mouse name, a mouse
    // value the box does not offer and an ordinary key. Only the first is announced and deleted;
    // the unknown mouse name stays in the table without a message.
    sql("INSERT INTO ViewerShortcuts VALUES (7, 'ALTE_FUNKTION', 'Strg+J'), (7, 'M_MOUSE_KEINE', '3'), "
        "(7, 'M_MOUSE_DEFAULT_RIGHT', '4'), (7, 'SYNC', 'Strg+K')");
    const auto queued = queuedBy([] { EXPECT_EQ(queryIODShortcuts(7), IODQueryEnd::Stopped); }, 1);
    EXPECT_EQ(queued, (std::vector<std::string>{deleteShortcut("ALTE_FUNKTION")}));
    EXPECT_EQ(boxes, (std::vector<std::string>{
                         "Funktion nicht gefunden: Die Funktion ALTE_FUNKTION ist nicht mehr verf\xc3\xbcgbar. Das "
                         "Tastaturk\xc3\xbcrzel Strg+J wird deshalb entfernt."}));
    // A mouse value of no entry selects the empty one.
    EXPECT_EQ(keyboard->FindMouseBox("M_MOUSE_DEFAULT_RIGHT")->ItemIndex(), 0);
    EXPECT_EQ(keyboard->FindHotKey("SYNC")->Text(), "Strg+K");
    EXPECT_EQ(table("SELECT ShortcutName FROM ViewerShortcuts WHERE RisUserID = 7"),
              (std::vector<std::string>{"M_MOUSE_KEINE", "M_MOUSE_DEFAULT_RIGHT", "SYNC"}));
    keyboard->ApplyAllDefaults();
}

TEST_F(StoredSettingsOnServer, APresetIsStoredForTheUserAndComesBackWithTheQuery)
{
    connect(zaz);
    typed = {"Eigene", "400", "50"};
    // Unlike a shortcut, a preset is written without a comparison with a default, so there is an
    // insert even for a new name. Width and centre stand in the statement as bare numbers.
    EXPECT_EQ(queuedBy([this] { presets->btnNewCWClick(); }, 2),
              (std::vector<std::string>{"delete from ViewerCWPresets where RisUserID = 7 and Description = 'Eigene'",
                                        "insert into ViewerCWPresets (RisUserID, Description, WindowWidth, "
                                        "WindowCenter)  values (7, 'Eigene', 400, 50)"}));
    // Renamed, with a quote: the new row first, then the former one marked
    // deleted.
    presets->ElTree1->SetSelected(presets->ElTree1->Items().RootItem(5));
    // Row 5 is "Eigene", the first one after the five built-ins in rows 0 to 4.
    typed = {"Dr. O'Neill", "400", "-50"};
    EXPECT_EQ(queuedBy([this] { presets->btnChangeCWClick(); }, 4),
              (std::vector<std::string>{
                  "delete from ViewerCWPresets where RisUserID = 7 and Description = 'Dr. O''Neill'",
                  "insert into ViewerCWPresets (RisUserID, Description, WindowWidth, WindowCenter)  values (7, "
                  "'Dr. O''Neill', 400, -50)",
                  "delete from ViewerCWPresets where RisUserID = 7 and Description = 'Eigene'",
                  "insert into ViewerCWPresets (RisUserID, Description, WindowWidth, WindowCenter)  values (7, "
                  "'Eigene', 0, 0)"}));
    // "Löschen" of a built-in.
    presets->ElTree1->SetSelected(presets->ElTree1->Items().RootItem(1));
    // Only the number of statements is checked here; the "Gehirn" row with 0 and 0 in the table
    // below shows what they did.
    EXPECT_EQ(queuedBy([this] { presets->btnDeleteCWClick(); }, 2).size(), 2u);
    EXPECT_EQ(table("SELECT Description, WindowWidth, WindowCenter FROM ViewerCWPresets WHERE RisUserID = 7"),
              (std::vector<std::string>{"Dr. O'Neill|400.0|-50.0", "Eigene|0.0|0.0", "Gehirn|0.0|0.0"}));
    EXPECT_TRUE(boxes.empty());

    // A fresh form and the user's query: the built-ins without "Gehirn",
    // then the user's preset.
    auto fresh = makePresets();
    // The query fills the form the global points to. The global goes back to the fixture's form
    // before the fresh one is destroyed at the end of the test.
    ChangeCWForm = fresh.get();
    EXPECT_EQ(queryIODCWPresets(7), IODQueryEnd::Stopped);
    std::vector<std::string> rows;
    for (int32_t i = 0; i < fresh->ElTree1->Items().RootCount(); ++i) {
        TElTreeItem* item = fresh->ElTree1->Items().RootItem(i);
        rows.push_back(item->Text() + " " + item->ColumnText(0) + " " + item->ColumnText(1));
    }
    ChangeCWForm = presets.get();
    // The table's 400.0 and -50.0 are shown as whole numbers. "Eigene" and "Gehirn", stored with
    // width 0, have no row.
    EXPECT_EQ(rows, (std::vector<std::string>{"Abdomen / Brust 350 40", "Knochen 2500 480", "Kopf / Hals 350 90",
                                              "Lunge 1500 -600", "Dr. O'Neill 400 -50"}));
}

TEST_F(StoredSettingsOnServer, WithoutTheServerTheShortcutFormSaysSoAndStaysOpen)
{
    // No "DEFAULT" server at all, then one without its data connection.
    for (const bool record : {false, true}) {
        SCOPED_TRACE(record);
        if (record)
            addRecord("Default");
        boxes.clear();
        keyboard->Show();
        keyboard->btnSaveHClick();
        EXPECT_TRUE(keyboard->isVisible());
        // One message for the whole save, not one for each of the 161 assignments.
        EXPECT_EQ(boxes, (std::vector<std::string>{"Einstellungen: Die Einstellungen konnten nicht auf dem Server "
                                                   "gespeichert werden: keine Verbindung."}));
        EXPECT_FALSE(keyboard->SaveShortcut("SYNC", "Strg+J"));
        keyboard->Hide();
    }
}

} // namespace

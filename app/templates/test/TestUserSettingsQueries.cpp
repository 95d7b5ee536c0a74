// The user's shortcuts, window presets and favourite tools against the real
// image server: the requests, the rows handed on, the cache folders that a
// complete answer replaces (and a lost one or a failed write leaves alone),
// the asked flags, and the mouse boxes applied after a complete answer.

#include "SettingsServerSupport.h"

#include <filesystem>
#include <map>

namespace {

namespace fs = std::filesystem;
using settingsquery::Keys;
using settingsquery::SettingsServer;

// Gives each test cache folders of its own below a temporary TMPDIR, and helpers that read the
// cached rows back, so a test can compare what the server sent, what was handed on and what was
// left on disk.
class UserSettings : public SettingsServer
{
protected:
    // The cache folders are made here so that a test can put files into them before its first
    // query. The asked flags are cleared here and again in the destructor, so a test that ends
    // with them true does not hand that on.
    UserSettings() : tmp("TMPDIR", temp.path())
    {
        fs::create_directories(fs::path(temp.path()) / "Devodir" / "Cache" / "CWPresets");
        fs::create_directories(fs::path(temp.path()) / "Devodir" / "Cache" / "Tools");
        CWPresetsAsked = false;
        FavouriteToolsAsked = false;
    }
    ~UserSettings() override
    {
        CWPresetsAsked = false;
        FavouriteToolsAsked = false;
    }

    // The files of a folder with their bytes.
    static std::map<std::string, std::string> filesIn(const std::string& folder)
    {
        // Two such maps are equal only if both the names and the bytes agree, which is how the
        // tests show that a cache was left alone.
        std::map<std::string, std::string> files;
        for (const std::string& name : devodirtest::fileNamesIn(folder))
            files[name] = devodirtest::readFile(folder + "/" + name);
        return files;
    }
    // The value of a key in a cached row.
    static std::string cached(const std::string& file, uint16_t element)
    {
        // The file is loaded anew on each call, so the answer is what is on disk now and not what
        // a query left in memory.
        QVDicomDataset row;
        row.loadFile(file.c_str());
        return rowvalues::Text(&row, 0x9913, element);
    }
    // Every row gets width 400 and centre text 40.5, the values the cache checks expect. The name
    // goes into the SQL text as it is, so it must not hold a single quote.
    void seedPresets(int32_t user, const std::vector<std::string>& names)
    {
        for (const std::string& name : names)
            sql("INSERT INTO ViewerCWPresets VALUES (" + std::to_string(user) + ", '" + name + "', 400, 40.5)");
    }

    // Must stay declared before tmp: members are built in this order, and tmp is initialised from
    // temp.path().
    devodirtest::TempFolder temp{"devodir-usersettings"};
    devodirtest::ScopedEnv tmp;
};

TEST_F(UserSettings, TheRequestsCarryTheUserIdAndTheirReturnKeys)
{
    connect(zaz);
    // A negative user id is sent as its plain decimal text, "-1".
    queryIODShortcuts(-1);
    queryIODCWPresets(3);
    queryIODTools(3);
    const auto sent = requests(zaz);
    // An ASSERT, because the lines below index the list and would read past its end if a request
    // were missing.
    ASSERT_EQ(sent.size(), 3u);
    EXPECT_EQ(sent[0], (Keys{{"9913,1040", "-1"}, {"9913,1056", ""}, {"9913,1057", ""}}));
    EXPECT_EQ(sent[1], (Keys{{"9913,1040", "3"}, {"9913,1045", ""}, {"9913,1046", ""}, {"9913,1047", ""}}));
    // Besides the user id, the tools request carries a second filled key, 9913,1041 with "0"; the
    // keys with empty text ask for values to be returned.
    EXPECT_EQ(sent[2],
              (Keys{{"9913,1040", "3"}, {"9913,1041", "0"}, {"9913,1043", ""}, {"9913,1049", ""}, {"9913,1044", ""}}));
}

TEST_F(UserSettings, ACompleteAnswerReplacesThePresetCacheAndALostOneLeavesIt)
{
    connect(zaz);
    const std::string cache = CWPresetCacheFolder();
    // Three rows are written as cw_0 to cw_2, so none of them overwrites cw_7. It can only vanish
    // if the old content of the folder goes as a whole.
    devodirtest::writeFile(cache + "/cw_7.dcm", "von einem anderen Lauf");
    seedPresets(3, {"Lunge", "Knochen", "Weichteil"});

    EXPECT_EQ(queryIODCWPresets(3), IODQueryEnd::Stopped);
    EXPECT_EQ(presets, (std::vector<std::string>{"Lunge", "Knochen", "Weichteil"}));
    EXPECT_EQ(devodirtest::fileNamesIn(cache), (std::vector<std::string>{"cw_0.dcm", "cw_1.dcm", "cw_2.dcm"}));
    // The whole row, the width as a whole number.
    EXPECT_EQ(cached(cache + "/cw_1.dcm", 0x1045), "Knochen");
    EXPECT_EQ(cached(cache + "/cw_1.dcm", 0x1046), "400");
    EXPECT_EQ(cached(cache + "/cw_1.dcm", 0x1047), "40.5");
    EXPECT_EQ(cached(cache + "/cw_1.dcm", 0x1040), "3");

    // Another user: only that user's row.
    seedPresets(4, {"Abdomen"});
    EXPECT_EQ(queryIODCWPresets(4), IODQueryEnd::Stopped);
    // Kept beyond this step: the lost query further down must leave exactly these names and bytes.
    const auto second = filesIn(cache);
    ASSERT_EQ(second.size(), 1u);
    EXPECT_EQ(cached(cache + "/cw_0.dcm", 0x1045), "Abdomen");

    // Lost after one row: the row is applied, the cache stays as it was.
    presets.clear();
    // User 3 has three rows, so a drop after one leaves the answer incomplete. The checks below
    // ask only for a first row, not for how many arrived.
    dropAfterRows("queryIODCWPresets", 1);
    EXPECT_EQ(queryIODCWPresets(3), IODQueryEnd::Lost);
    ASSERT_FALSE(presets.empty());
    EXPECT_EQ(presets[0], "Lunge");
    EXPECT_EQ(filesIn(cache), second);
    reconnectAfterDrop();

    // An empty complete answer empties the cache; no fresh folder is left.
    EXPECT_EQ(queryIODCWPresets(99), IODQueryEnd::Stopped);
    EXPECT_TRUE(devodirtest::fileNamesIn(cache).empty());
    EXPECT_FALSE(fs::exists(cache + ".new"));
}

TEST_F(UserSettings, AFailedWriteIsLoggedTheRowAppliedAndTheCacheKept)
{
    connect(zaz);
    sql("INSERT INTO ViewerTools VALUES (3, 570, 1, 0, 'Lupe'), (3, 250, 2, 0, 'Zoom')");
    seedPresets(3, {"Lunge"});
    // Fills the tool cache first, so that the failing query has two files it could lose. The
    // preset cache is still empty, and its case shows that it stays so.
    EXPECT_EQ(queryIODTools(3), IODQueryEnd::Stopped);
    const auto kept = filesIn(ToolCacheFolder());
    ASSERT_EQ(kept.size(), 2u);

    // One failing query: the cache folder, the start of its log line, the call, the fixture's list
    // that takes the applied rows, and the number of rows expected.
    struct Case
    {
        std::string folder;
        std::string failure;
        std::function<IODQueryEnd()> query;
        std::vector<std::string>* applied;
        size_t rows;
    };
    const Case cases[] = {
        {ToolCacheFolder(), "Save tool dataset failed: ", [] { return queryIODTools(3); }, &tools, 2},
        {CWPresetCacheFolder(), "Save cw dataset failed: ", [] { return queryIODCWPresets(3); }, &presets, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.failure);
        const auto before = filesIn(c.folder);
        // A plain file now holds the name of the fresh folder, so the rows cannot be saved there.
        // Each row logs its own failure: two lines for the two tools, one for the single preset.
        devodirtest::writeFile(c.folder + ".new", "kein Ordner");
        c.applied->clear();
        // The answer itself was complete, so the query still ends as Stopped although nothing
        // could be saved.
        EXPECT_EQ(c.query(), IODQueryEnd::Stopped);
        EXPECT_EQ(c.applied->size(), c.rows);
        EXPECT_EQ(log.count(c.failure), c.rows);
        EXPECT_EQ(filesIn(c.folder), before);
        EXPECT_EQ(devodirtest::readFile(c.folder + ".new"), "kein Ordner");
    }
}

TEST_F(UserSettings, TheAskedFlagsAreSetOnlyByACompleteAnswer)
{
    // No server: going offline still reads the caches.
    EXPECT_EQ(queryIODCWPresets(3), IODQueryEnd::NotSent);
    EXPECT_EQ(queryIODTools(3), IODQueryEnd::NotSent);
    EXPECT_FALSE(CWPresetsAsked);
    EXPECT_FALSE(FavouriteToolsAsked);

    connect(zaz);
    seedPresets(3, {"Lunge"});
    // The table holds just one row, so the drop comes after all the data but before the end of the
    // answer. The flag must stay false even then.
    dropAfterRows("queryIODCWPresets", 1);
    EXPECT_EQ(queryIODCWPresets(3), IODQueryEnd::Lost);
    EXPECT_FALSE(CWPresetsAsked);
    reconnectAfterDrop();

    EXPECT_EQ(queryIODCWPresets(3), IODQueryEnd::Stopped);
    EXPECT_EQ(queryIODTools(3), IODQueryEnd::Stopped);
    EXPECT_TRUE(CWPresetsAsked);
    EXPECT_TRUE(FavouriteToolsAsked);

    // Without the database nothing is sent and nothing cached.
    CWPresetsAsked = false;
    NoDatabase = true;
    // The connection is still up at this point, so an unchanged request count shows that
    // NoDatabase alone held the queries back.
    const size_t before = requests(zaz).size();
    EXPECT_EQ(queryIODCWPresets(3), IODQueryEnd::NoDatabase);
    EXPECT_EQ(queryIODShortcuts(3), IODQueryEnd::NoDatabase);
    EXPECT_FALSE(CWPresetsAsked);
    EXPECT_EQ(requests(zaz).size(), before);
}

TEST_F(UserSettings, ShortcutRowsAreHandedOnAndTheMouseBoxesAppliedAfterACompleteAnswer)
{
    connect(zaz);
    // The row of user 4 must not turn up below, and the mouse row is handed on in order like any
    // other shortcut.
    sql("INSERT INTO ViewerShortcuts VALUES (3, 'Zoom', 'Z'), (3, 'M_MOUSE_LEFT', '570'), (4, 'Lupe', 'L')");
    EXPECT_EQ(queryIODShortcuts(3), IODQueryEnd::Stopped);
    EXPECT_EQ(shortcuts, (std::vector<std::string>{"Zoom", "M_MOUSE_LEFT"}));
    EXPECT_EQ(mouseBoxesApplied, 1);

    shortcuts.clear();
    dropAfterRows("queryIODShortcuts", 1);
    EXPECT_EQ(queryIODShortcuts(3), IODQueryEnd::Lost);
    EXPECT_FALSE(shortcuts.empty());
    // Still 1 from the complete answer before: rows were handed on this time, but the lost end
    // kept the mouse boxes from being applied again.
    EXPECT_EQ(mouseBoxesApplied, 1);
    reconnectAfterDrop();
}

} // namespace

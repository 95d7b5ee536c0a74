// The menu band of a monitor: the tab row and its switches, the command
// buttons of each section with the user buttons of RAZUzoruv.ini, the
// favourites, clicks and the context menu, the settings reload, the user
// glyphs fetched from the server, and each band's own menu pieces.

#include "TestMonitorSetupSupport.h"
#include "FormLayoutCheck.h"

#include "DevodirTestSupport.h"
#include "GlobalMemory.h"
#include "LayoutMetrics.h"
#include "MenuBandRefreshCalls.h"
#include "MouseToolTable.h"
#include "QVControlConnection.h"
#include "QVDataConnection.h"
#include "QVIODServer.h"
#include "QVIconImporter.h"
#include "QVLanguage.h"
#include "SettingsGlobals.h"
#include "SkinPictures.h"
#include "TImage.h"
#include "TNEWTOPFORM_R.h"
#include "TTimer.h"
#include "TVistaOptik.h"

#include <gtest/gtest.h>

#include <QBuffer>
#include <QContextMenuEvent>
#include <QFile>
#include <QFontMetrics>
#include <QMouseEvent>
#include <QPointer>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

namespace menubandtest {

// Answers getFile from its table: nothing (not yet), a marker, or a copy of
// the file's bytes handed over on `take`.
class FakeGlyphServerData : public QVDataConnection
{
public:
    // Plays the server side of a glyph fetch. A caller polls with take false until the handle is
    // no longer null, then asks again with take true. An id missing from the table gives null, a
    // set marker is handed back as the handle value itself, and an available file answers a mere
    // poll with 1.
    HGLOBAL getFile(const TQVString& fileId, bool take) override
    {
        // Noted before any answer is chosen, so refused and unanswered requests are on record too.
        // Tests that expect no request at all rely on that.
        asked.push_back(fileId);
        const auto found = answers.find(fileId);
        if (found == answers.end())
            return nullptr;
        if (found->second.marker)
            return reinterpret_cast<HGLOBAL>(static_cast<intptr_t>(*found->second.marker));
        if (!take)
            return reinterpret_cast<HGLOBAL>(static_cast<intptr_t>(1));
        const QByteArray& bytes = found->second.bytes;
        // GMEM_MOVEABLE gives a handle, not an address, hence the lock around the copy. The block
        // goes over to the caller, while the table keeps its own bytes, so the same file can be
        // taken again.
        HGLOBAL block = GlobalAlloc(GMEM_MOVEABLE, static_cast<size_t>(bytes.size()));
        std::memcpy(GlobalLock(block), bytes.constData(), static_cast<size_t>(bytes.size()));
        GlobalUnlock(block);
        return block;
    }

    struct Answer
    {
        // When set, it wins over bytes. Writing just the bytes of a new entry leaves it empty,
        // which turns the entry into a file that is ready.
        std::optional<int> marker;
        QByteArray bytes;
    };
    std::map<TQVString, Answer> answers;
    // Holds one entry per call, so a file that is polled and then taken appears more than once.
    std::vector<TQVString> asked;
};

// Encodes in memory what would otherwise be a file on disk, so the fake server can hand out a real
// BMP or PNG.
QByteArray encoded(const QImage& image, const char* format)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, format);
    return bytes;
}

// The expected picture for a command, loaded straight from the icon importer in a square of the
// given size. Comparing whole images catches a wrong glyph as well as a wrong size.
QImage glyphOf(int32_t command, int32_t size)
{
    return *QVIconImporter().LoadGlyph(command, size, size, true);
}

class MenuBandTest : public ::testing::Test
{
protected:
    // Puts known values into the globals the band reads and keeps the old ones for the destructor.
    // The environment variable points the configuration at the temporary folder; its value ends in
    // a slash, while config.path() used elsewhere has none.
    MenuBandTest()
        : configEnv("KV_CFG_PATH", config.path() + "/"), savedNaviIconHeight(NaviIconHeight),
          savedMenuButtonSize(MenuButtonSize), savedMenuBandHeight(MenuBandHeight),
          savedStartup(SectionFavoritesStartup)
    {
        setuptest::application();
        // The positions expected in the tests are worked out from these three numbers: a row of 65
        // gives glyphs of 49 with gaps of 14, the tabs are 32 high, and 65 + 32 = 97 is the band.
        NaviIconHeight = 65;
        MenuButtonSize = 32;
        MenuBandHeight = 97;
        // Moving the record out leaves slot 0 empty until makeBand fills it. A test that needs a
        // monitor therefore has to go through makeBand.
        savedRecord = std::move(MonitorTable[0]);
        savedTexts = std::move(TextTable);
        TextTable = std::make_unique<QVLanguage>(
            "Deutsch", (devodirtest::dataFolder() / "program" / "qvlanguage.dat").string());
    }

    // The bands go first, while the monitor record and the text table they were built with still
    // exist. Only then are the saved globals moved back, and events still queued are run last.
    ~MenuBandTest() override
    {
        bands.clear();
        MonitorTable[0] = std::move(savedRecord);
        TextTable = std::move(savedTexts);
        NaviIconHeight = savedNaviIconHeight;
        MenuButtonSize = savedMenuButtonSize;
        MenuBandHeight = savedMenuBandHeight;
        SectionFavoritesStartup = savedStartup;
        // These two switches are set to a fixed value instead of a saved one, because a test's
        // RAZUzoruv.ini may have turned them off and the next test expects all eight tabs.
        SectionReconstractionEnabled = true;
        SectionFavoritesEnabled = true;
        QCoreApplication::processEvents();
    }

    // Replaces the whole file, so keys from an earlier case of a loop do not linger. The temporary
    // stream is closed at the end of the statement, which puts the text on disk before a band is
    // built.
    void writeButtons(const std::string& keys)
    {
        std::ofstream(config.path() + "/RAZUzoruv.ini") << "[Buttons]\n" << keys;
    }

    // A band on monitor 0 of the width, with a navigator fake; tabs measured
    // as tabWidth pixels wide.
    TNEWTOPFORM_R& makeBand(int32_t monitorWidth, int32_t tabWidth = 150)
    {
        // Slot 0 is replaced on each call, so after a second makeBand the earlier band is still
        // alive but the table describes the newer monitor.
        MonitorTable[0] = std::make_unique<MonitorRecord>(setuptest::Screen(0, 0, monitorWidth, 1080));
        auto band = std::make_unique<TNEWTOPFORM_R>(nullptr, MenuBandCommandCalls(viewers, nullptr));
        // The index and the fakes have to be in place before BuildMenuBand, which already measures
        // the tab captions and fills the first section's buttons.
        band->MonitorIndex = 0;
        band->Calls.NavigatorExists = [this] { return navigatorExists; };
        band->Calls.ExecuteTool = [this](int32_t tool) { ran.push_back(tool); };
        band->Calls.Favourites = [this] { return favourites; };
        band->Calls.PopupFavouritesMenu = [this](TNEWTOPFORM_R* sender, QPoint screen) {
            popups.emplace_back(sender, screen);
        };
        band->Calls.TextWidth = [tabWidth](const TQVString&, const QFont&) { return tabWidth; };
        band->Calls.DefaultServer = [this] { return server.get(); };
        // Clock and wait belong together: a wait moves the fake clock on by 100 ms, so a timeout
        // runs its full course without the test spending real time.
        band->Calls.ClockMs = [this] { return clockMs; };
        band->Calls.WaitForResult = [this] {
            ++waits;
            clockMs += 100;
        };
        band->resize(monitorWidth, MenuBandHeight - 1);
        band->BuildMenuBand();
        // The fixture owns the band from here on. The returned reference stays valid when more
        // bands are added, because growing the vector moves the pointers and not the forms.
        bands.push_back(std::move(band));
        return *bands.back();
    }

    // The command buttons from left to right.
    static std::vector<TImage*> buttons(TNEWTOPFORM_R& band)
    {
        std::vector<TImage*> found;
        // Tabs and the window button strip are direct TImage children as well, but carry negative
        // tags, so the sign of the tag picks out the command buttons. Sorting by x makes the
        // result independent of the order of creation.
        for (TImage* image : band.findChildren<TImage*>(Qt::FindDirectChildrenOnly)) {
            if (image->Tag >= 0)
                found.push_back(image);
        }
        std::sort(found.begin(), found.end(), [](TImage* a, TImage* b) { return a->x() < b->x(); });
        return found;
    }

    static std::vector<intptr_t> tags(const std::vector<TImage*>& images)
    {
        std::vector<intptr_t> result;
        for (TImage* image : images)
            result.push_back(image->Tag);
        return result;
    }

    // The visible tabs from left to right.
    static std::vector<TImage*> shownTabs(TNEWTOPFORM_R& band)
    {
        std::vector<TImage*> found;
        // Asks isHidden and not isVisible: a child of a band that was never shown is not visible,
        // though its tab may well belong to the row.
        for (TImage* tab : band.SectionTabs) {
            if (tab != nullptr && !tab->isHidden())
                found.push_back(tab);
        }
        std::sort(found.begin(), found.end(), [](TImage* a, TImage* b) { return a->x() < b->x(); });
        return found;
    }

    // Defines one user button, the ninth of section 3 after the eight built-in ones. It is thus
    // the last in the row, where the glyph tests look for it. Call it before makeBand, as the
    // tests do.
    void userButtonWithIcon(const std::string& icon)
    {
        writeButtons("SectionID1=3\nIcon1=" + icon + "\n");
    }

    // Installs a fresh server in place of an earlier one and returns its data connection, so the
    // test can still add answers. Bands ask for the server through a call that reads the member
    // anew, so resetting it later leaves them with null.
    std::shared_ptr<FakeGlyphServerData> makeServer()
    {
        server = std::make_unique<QVIODServer>();
        server->controlConnection = std::make_shared<QVControlConnection>();
        auto data = std::make_shared<FakeGlyphServerData>();
        server->dataConnection = data;
        return data;
    }

    // Must stay declared ahead of configEnv, whose initialiser already uses the folder's path;
    // members are built in the order of declaration.
    devodirtest::TempFolder config;
    devodirtest::ScopedEnv configEnv;
    // The bands' viewer table: no viewer windows.
    ViewerTable viewers{};
    // Declared after viewers, which the bands' calls were made from, so the forms would go first
    // even without the explicit clear in the destructor.
    std::vector<std::unique_ptr<TNEWTOPFORM_R>> bands;
    bool navigatorExists = true;
    std::vector<int32_t> ran;
    std::vector<TNEWTOPFORM_R::Favourite> favourites;
    std::vector<std::pair<TNEWTOPFORM_R*, QPoint>> popups;
    std::unique_ptr<QVIODServer> server;
    // Starts away from zero, so a deadline has to be reckoned from the time at the start of the
    // fetch: from 1000, five seconds end at 6000.
    int64_t clockMs = 1000;
    int waits = 0;

private:
    int32_t savedNaviIconHeight;
    int32_t savedMenuButtonSize;
    int32_t savedMenuBandHeight;
    bool savedStartup;
    std::unique_ptr<MonitorRecord> savedRecord;
    std::unique_ptr<QVLanguage> savedTexts;
};

// The four glyphs fit the largest whole number below height / 1.3. 69 / 1.3 = 53.08 gives 53 and
// 80 / 1.3 = 61.5 gives 61, while 65 and 26 divide to exactly 50 and 20 and so give 49 and 19. The
// control is the glyph plus 4 pixels.
TEST(MenuBandMeasures, GlyphAndGapFollowTheButtonRowInIntegerSteps)
{
    struct Case
    {
        int32_t height;
        int32_t glyph;
        int32_t gap;
    };
    // 65 is a multiple of 13: the glyph is 49, not 50.
    const Case cases[] = {{65, 49, 14}, {69, 53, 15}, {26, 19, 5}, {80, 61, 17}};
    for (const Case& c : cases) {
        const MenuButtonMeasures m = MenuButtonMeasures::For(c.height);
        EXPECT_EQ(c.glyph, m.Glyph) << c.height;
        EXPECT_EQ(c.gap, m.Gap) << c.height;
        EXPECT_EQ(c.glyph + 4, m.Control) << c.height;
    }
}

// A section's button of a tool's command shows the tool table's text for it,
// as the side panel, the tool catalogue and the shortcut form do.
TEST(MenuBandSections, EveryToolButtonShowsItsToolsText)
{
    // Collects the tools that were really compared. Without the second loop the test would also
    // pass if no command were mapped to a tool, since such buttons are skipped.
    std::set<MouseTool> shown;
    for (const MenuBandSection& section : MenuBandSections()) {
        for (const MenuBandCommand& button : section.Buttons) {
            const std::optional<MouseTool> tool = ToolOfBandCommand(button.Command);
            if (!tool.has_value())
                continue;
            EXPECT_EQ(button.Hint, ToolHintText(*tool)) << "section " << section.Section << ", command "
                                                        << button.Command;
            shown.insert(*tool);
        }
    }
    // The band offers the pointer, the measurements and the mouse tools.
    for (const MouseTool tool : {MouseTool::Pointer, MouseTool::Distance, MouseTool::Angle,
                                 MouseTool::Density, MouseTool::Area, MouseTool::Window, MouseTool::Scroll,
                                 MouseTool::DragDrop})
        EXPECT_EQ(shown.count(tool), 1u) << tool;
}

// The name is joined to the configuration folder, so it must not lead out of it. Blanks inside a
// name are fine; an empty name, the two dot names, both kinds of slash and a drive colon are
// refused.
TEST(MenuBandNames, OnlyAPlainFileNameIsTaken)
{
    const std::pair<const char*, bool> cases[] = {
        {"knopf.bmp", true}, {"Mein Knopf 2.bmp", true}, {"", false},         {".", false},
        {"..", false},       {"../x.bmp", false},        {"..\\x.bmp", false}, {"/etc/x.bmp", false},
        {"sub/x.bmp", false}, {"C:x.bmp", false},
    };
    for (const auto& [name, plain] : cases)
        EXPECT_EQ(plain, IsPlainFileName(name)) << name;
}

// The row is 17 x 49 + 16 x 14 = 1057 wide, and (1280 - 1057) / 2 gives 111 in whole numbers.
// Buttons follow every 49 + 14 = 63 pixels; the control itself is 53 wide, so 10 pixels stay free
// between neighbours.
TEST_F(MenuBandTest, SectionFiveOnA1280MonitorCentresSeventeenButtons)
{
    TNEWTOPFORM_R& band = makeBand(1280);
    band.FillMenuSection(5);
    const std::vector<TImage*> row = buttons(band);
    ASSERT_EQ(17u, row.size());
    // Sections count from 1 and the table from 0, so section 5 is entry 4.
    const auto& table = MenuBandSections()[4].Buttons;
    for (size_t i = 0; i < row.size(); ++i) {
        EXPECT_EQ(QRect(111 + static_cast<int>(i) * 63, 40, 53, 53), row[i]->geometry()) << i;
        EXPECT_EQ(table[i].Command, row[i]->Tag) << i;
        EXPECT_EQ(TextTable->GetText(table[i].Hint), row[i]->Hint()) << i;
        EXPECT_TRUE(row[i]->ShowHint());
        EXPECT_TRUE(row[i]->Transparent());
        EXPECT_FALSE(row[i]->DoubleClicks);
        EXPECT_EQ(Qt::PointingHandCursor, row[i]->cursor().shape());
    }
    // Spelled out besides the comparison with the table above, so that a changed order or command
    // in the table itself is noticed too.
    EXPECT_EQ((std::vector<intptr_t>{320, 470, 410, 460, 520, 220, 300, 1550, 900, 930, 950, 960, 1200, 1060, 1050,
                                     510, 420}),
              tags(row));
    EXPECT_EQ(QSize(49, 49), row[0]->Picture().size());
    EXPECT_EQ(glyphOf(320, 49), row[0]->Picture());
}

// The band is not rebuilt between the heights, so FillMenuSection has to take up the changed
// NaviIconHeight by itself. The first and last of the seventeen buttons, commands 320 and 420,
// stand for the row.
TEST_F(MenuBandTest, EveryFillShowsTheGlyphsFittedToTheButtonHeightOfThatFill)
{
    TNEWTOPFORM_R& band = makeBand(1920);
    // Back to a height filled before: its glyphs again, not the last fill's.
    const int32_t heights[] = {65, 78, 65, 40};
    for (const int32_t height : heights) {
        NaviIconHeight = height;
        band.FillMenuSection(5);
        const std::vector<TImage*> row = buttons(band);
        ASSERT_EQ(17u, row.size()) << height;
        const int32_t size = MenuButtonMeasures::For(height).Glyph;
        EXPECT_EQ(glyphOf(320, size), row[0]->Picture()) << height;
        EXPECT_EQ(glyphOf(420, size), row[16]->Picture()) << height;
    }
}

// x0 is the left edge of the first tab and tabWidth the width expected in the row. captions holds
// text numbers from left to right, so a tab that is switched off is missing from the list.
struct TabCase
{
    int32_t monitorWidth;
    const char* keys;
    int32_t tabWidth;
    int32_t x0;
    std::vector<int32_t> captions;
};

// A row that fits left of the window buttons is centred on the monitor: (1920 - 8 x 150) / 2 =
// 360. At 1400 this would give 100 and end at 1300, beyond the strip's start at 1235, so the row
// is centred in the width less 170: (1400 - 170 - 1200) / 2 = 15. At 640 the narrowed tabs give
// (640 - 170 - 464) / 2 = 3.
TEST_F(MenuBandTest, TheTabRowFollowsTheSwitchesAndTheMonitorWidth)
{
    // Switching off the favourites drops 515, the second tab; switching off the reconstruction
    // drops 509, the last one. The row then closes up and is centred anew.
    const std::vector<int32_t> all = {6, 515, 7, 508, 10, 510, 11, 509};
    const TabCase cases[] = {
        {1920, "", 150, 360, all},
        {1920, "SectionReconstractionEnabled=0\nSectionFavoritesEnabled=0\n", 150, 510, {6, 7, 508, 10, 510, 11}},
        {1920, "SectionFavoritesEnabled=0\n", 150, 435, {6, 7, 508, 10, 510, 11, 509}},
        // Too narrow: (640 - 170) / 8 = 58, the row ending left of the window buttons.
        {640, "", 58, 3, all},
        // Room for the tabs, not for the strip beside them.
        {1400, "", 150, 15, all},
    };
    for (const TabCase& c : cases) {
        writeButtons(c.keys);
        TNEWTOPFORM_R& band = makeBand(c.monitorWidth);
        const std::vector<TImage*> row = shownTabs(band);
        ASSERT_EQ(c.captions.size(), row.size()) << c.monitorWidth << c.keys;
        for (size_t k = 0; k < row.size(); ++k) {
            EXPECT_EQ(QRect(c.x0 + static_cast<int>(k) * c.tabWidth, 0, c.tabWidth, 32), row[k]->geometry())
                << c.monitorWidth << c.keys << k;
            // A tab's tag stands for its caption, its selection and its end piece together. The
            // reconstruction switch is needed to read it, because it decides which tab is the last
            // and so carries the right end.
            const MenuTabLook look = TVistaOptik::MenuTabLookFor(row[k]->Tag, SectionReconstractionEnabled);
            EXPECT_EQ(c.captions[k], look.TextNumber) << c.keys << k;
            // Only the first tab is selected after a build.
            EXPECT_EQ(k == 0, look.Selected) << c.keys << k;
        }
        // The last tab carries the right end piece, the first the left one.
        EXPECT_EQ(0, TVistaOptik::MenuTabLookFor(row.front()->Tag, SectionReconstractionEnabled).Shape);
        EXPECT_EQ(2, TVistaOptik::MenuTabLookFor(row.back()->Tag, SectionReconstractionEnabled).Shape) << c.keys;
    }
}

// Every tab shows its caption whole in the font it is painted in, and the
// row ends left of the window buttons: at the normal text sizes the tabs
// grow with the text; at the largest one, where the monitor has no room for
// them, the captions are made smaller to fit.
TEST_F(MenuBandTest, EveryTabShowsItsCaptionWholeLeftOfTheWindowButtonsAtEveryTextSize)
{
    const std::filesystem::path shots = std::filesystem::current_path() / "screenshots";
    std::filesystem::create_directories(shots);
    for (int32_t points : {10, 14, 22}) {
        SCOPED_TRACE("text size " + std::to_string(points));
        uitest::ProgramFontSize size(points);
        // The tab height has to follow the text size before the band is built. The fixture's
        // destructor puts the old value back.
        MenuButtonSize = CalculateLayoutMetrics(points, TreeBigFontSizeDiff, TreeSmallFontSizeDiff).MenuButtonSize;
        TNEWTOPFORM_R& band = makeBand(1920);
        // makeBand has built the row with its fixed 150-pixel tabs. The real measuring is put in
        // afterwards and the row built again, so the widths checked below come from the actual
        // captions.
        band.Calls.TextWidth = TNEWTOPFORM_R::DefaultBandCalls().TextWidth;
        band.BuildMenuBand();
        const std::vector<TImage*> row = shownTabs(band);
        ASSERT_EQ(row.size(), 8u);
        const int32_t dpi = row.front()->logicalDpiY();
        for (TImage* tab : row) {
            const QString caption = QString::fromStdString(
                GetUiText(TVistaOptik::MenuTabLookFor(tab->Tag, SectionReconstractionEnabled).TextNumber));
            SCOPED_TRACE(caption.toStdString());
            const QFont font = TVistaOptik::MenuTabFont(caption, tab->size(), dpi);
            EXPECT_LE(QFontMetrics(font).horizontalAdvance(caption), tab->width()) << "the caption is cut";
            // At the two smaller sizes the caption must have its full size, converted from points
            // to pixels: a sum of 12 points at 96 dpi, for instance, is 16 pixels. At 22 points a
            // smaller font is allowed, so only the fit is checked.
            if (points < 22) {
                EXPECT_EQ(font.pixelSize(), std::lround((points + CaptionFontSizeDiff) * dpi / 72.0))
                    << "the caption is made smaller though the monitor has room for its tab";
            }
            // right() is the last pixel inside the tab, so less than the strip's x means that the
            // two share no column.
            EXPECT_LT(tab->geometry().right(), band.WindowButtonStrip->x()) << "the tab runs under the window buttons";
        }
        band.grab().save(QString::fromStdString((shots / ("menu-band-" + std::to_string(points) + ".png")).string()),
                         "PNG");
    }
}

// The strip is 165 wide and starts at 1755 on a 1920 monitor and at 1115 on a 1280 one. The tab
// row keeps 170 free for it, 5 pixels more. Its tag of -1000 keeps it out of the command buttons.
TEST_F(MenuBandTest, TheWindowButtonStripSitsAtTheMonitorsRightEdge)
{
    for (int32_t width : {1920, 1280}) {
        TNEWTOPFORM_R& band = makeBand(width);
        ASSERT_NE(nullptr, band.WindowButtonStrip);
        EXPECT_EQ(-1000, band.WindowButtonStrip->Tag);
        EXPECT_EQ(QRect(width - 165, 0, 165, 20), band.WindowButtonStrip->geometry());
        EXPECT_EQ(QSize(165, 20), band.WindowButtonStrip->Picture().size());
        EXPECT_FALSE(band.WindowButtonStrip->ShowHint());
        // A rebuild keeps the one strip.
        TImage* strip = band.WindowButtonStrip;
        band.BuildMenuBand();
        EXPECT_EQ(strip, band.WindowButtonStrip);
    }
}

// BuildMenuBand is not called here: the skin must be there as soon as the form is constructed.
TEST_F(MenuBandTest, TheMenuBandHasItsOwnSkin)
{
    TNEWTOPFORM_R band(nullptr, MenuBandCommandCalls(viewers, nullptr));
    TVistaOptik* skin = SkinOf(&band);
    ASSERT_NE(skin, nullptr);
    // No caption, and the band keeps pinned until told otherwise.
    EXPECT_EQ(skin->CaptionImage(), nullptr);
    EXPECT_TRUE(skin->DropShadow());
    EXPECT_TRUE(skin->Pinned());
}

// One set of keys and the last button it should leave in the section. lastGlyph is the command
// whose picture is expected, which differs from the tag for a user button without an icon.
struct UserButtonCase
{
    const char* keys;
    int32_t section;
    size_t count;
    intptr_t lastTag;
    const char* lastHint;   // null: the table's
    int32_t lastGlyph;
    int32_t lastX;          // on a 1920-px monitor
};

// A user button without an internal command gets the tag 8000 + n, the hint "---" if unnamed, and
// the glyph of 8000; with Internal1=170 it takes that command's tag and glyph. The x values follow
// the centring: nine buttons are 9 x 49 + 8 x 14 = 553 wide, start at 683, and the last stands at
// 683 + 8 x 63 = 1187.
TEST_F(MenuBandTest, UserButtonsOfRazuzoruvIniJoinTheirSection)
{
    const UserButtonCase cases[] = {
        // The list ends at the first -1, whatever follows.
        {"SectionID1=-1\nSectionID2=3\nInternal2=170\n", 3, 8, 340, nullptr, 340, 1156},
        {"SectionID1=3\n", 3, 9, 8001, "---", 8000, 1187},
        {"SectionID1=1\nInternal1=170\nName1=Linie nochmal\n", 1, 17, 170, "Linie nochmal", 170, 1439},
        // Two user buttons: n counts the keys, not the section's buttons.
        {"SectionID1=4\nSectionID2=3\nName2=Programm\n", 3, 9, 8002, "Programm", 8000, 1187},
    };
    for (const UserButtonCase& c : cases) {
        writeButtons(c.keys);
        TNEWTOPFORM_R& band = makeBand(1920);
        band.FillMenuSection(c.section);
        const std::vector<TImage*> row = buttons(band);
        ASSERT_EQ(c.count, row.size()) << c.keys;
        TImage* last = row.back();
        EXPECT_EQ(c.lastTag, last->Tag) << c.keys;
        if (c.lastHint != nullptr) {
            EXPECT_EQ(TQVString(c.lastHint), last->Hint()) << c.keys;
        }
        EXPECT_EQ(glyphOf(c.lastGlyph, 49), last->Picture()) << c.keys;
        EXPECT_EQ(c.lastX, last->x()) << c.keys;
        EXPECT_EQ(40, last->y());
    }
}

// Delivers the event directly, so the click handler has run by the time this returns. A release
// reports no button as held, as a real one does. The point (5, 5) lies inside both tabs and
// buttons.
void sendLeft(QWidget* widget, QEvent::Type type)
{
    const QPointF at(5, 5);
    QMouseEvent event(type, at, widget->mapToGlobal(at), Qt::LeftButton,
                      type == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(widget, &event);
}

// The index in SectionTabs is the section less one, but the tags run in a different order.
// Selecting a tab takes 100 off its tag, so -3 becomes -103, and the first tab, selected since the
// build, must be back at -1.
TEST_F(MenuBandTest, ATabClickSelectsItsSectionAndFillsItsButtons)
{
    TNEWTOPFORM_R& band = makeBand(1920);
    band.show();
    TImage* measuring = band.SectionTabs[3];
    sendLeft(measuring, QEvent::MouseButtonPress);
    sendLeft(measuring, QEvent::MouseButtonRelease);
    EXPECT_EQ(4, band.CurrentSection);
    EXPECT_EQ(measuring, band.LastClickedTab);
    EXPECT_EQ((std::vector<intptr_t>{-1, -8, -2, -103, -4, -7, -5, -6}),
              (std::vector<intptr_t>{band.SectionTabs[0]->Tag, band.SectionTabs[1]->Tag, band.SectionTabs[2]->Tag,
                                     band.SectionTabs[3]->Tag, band.SectionTabs[4]->Tag, band.SectionTabs[5]->Tag,
                                     band.SectionTabs[6]->Tag, band.SectionTabs[7]->Tag}));
    EXPECT_EQ(14u, buttons(band).size());
    // Not an image: nothing changes.
    band.MainMenuImageClick(&band);
    EXPECT_EQ(4, band.CurrentSection);
    EXPECT_EQ(-103, band.SectionTabs[3]->Tag);
}

// A double click arrives as press, release, double click, release. With DoubleClicks off the third
// event counts as another press, so the command runs a second time.
TEST_F(MenuBandTest, AClickRunsTheCommandOnceADoubleClickTwice)
{
    TNEWTOPFORM_R& band = makeBand(1920);
    band.show();
    std::vector<TImage*> row = buttons(band);
    ASSERT_EQ(16u, row.size());
    sendLeft(row[2], QEvent::MouseButtonPress);
    sendLeft(row[2], QEvent::MouseButtonRelease);
    EXPECT_EQ(std::vector<int32_t>{490}, ran);
    EXPECT_EQ(row[2], band.LastClickedButton);

    ran.clear();
    for (QEvent::Type type : {QEvent::MouseButtonPress, QEvent::MouseButtonRelease, QEvent::MouseButtonDblClick,
                              QEvent::MouseButtonRelease})
        sendLeft(row[3], type);
    EXPECT_EQ((std::vector<int32_t>{390, 390}), ran);

    // Without the navigation window nothing runs and nothing is recorded.
    ran.clear();
    navigatorExists = false;
    // Called directly with another button than the last one clicked, so a wrongly recorded click
    // would show in LastClickedButton.
    band.MenuBandButtonClick(row[0]);
    EXPECT_TRUE(ran.empty());
    EXPECT_EQ(row[3], band.LastClickedButton);
}

// The command replaces the row while the clicked button is still inside its own mouse handler. The
// refill must therefore put off deleting the old buttons, and must clear LastClickedButton so that
// it does not point at one of them.
TEST_F(MenuBandTest, ACommandThatRefillsTheBandDuringItsOwnClickIsSafe)
{
    TNEWTOPFORM_R& band = makeBand(1920);
    band.show();
    band.Calls.ExecuteTool = [&band, this](int32_t tool) {
        ran.push_back(tool);
        band.FillMenuSection(7);
    };
    const std::vector<TImage*> row = buttons(band);
    ASSERT_EQ(16u, row.size());
    // Becomes null by itself when the button is deleted, which shows the moment of deletion
    // without touching freed memory. The raw pointers in row must not be used after the click.
    const QPointer<TImage> clicked = row[0];
    sendLeft(row[0], QEvent::MouseButtonPress);
    sendLeft(row[0], QEvent::MouseButtonRelease);
    EXPECT_EQ(std::vector<int32_t>{250}, ran);
    EXPECT_EQ(8u, buttons(band).size());
    EXPECT_EQ(nullptr, band.LastClickedButton);
    // Freed once its click has returned.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(clicked.isNull());
}

TEST_F(MenuBandTest, ARightClickOpensTheFavouritesMenuAtTheButtonsScreenPoint)
{
    QWidget frame;
    frame.setGeometry(300, 200, 1920, 1080);
    TNEWTOPFORM_R& band = makeBand(1920);
    band.setParent(&frame, Qt::Widget);
    band.setGeometry(7, 3, 1920, 96);
    // The band leaves the frame before either is freed.
    struct Unparent
    {
        TNEWTOPFORM_R* band;
        ~Unparent() { band->setParent(nullptr); }
    } unparent{&band};
    band.FillMenuSection(1);
    TImage* button = buttons(band)[4];
    // The global position is left at zero on purpose: the expected point can only come from
    // mapping the local (11, 13) through button, band and frame. Horizontally that is 11 + button
    // x + 7 + 300.
    QContextMenuEvent event(QContextMenuEvent::Mouse, QPoint(11, 13), QPoint());
    QCoreApplication::sendEvent(button, &event);
    ASSERT_EQ(1u, popups.size());
    EXPECT_EQ(&band, popups[0].first);
    EXPECT_EQ(QPoint(7 + 300 + button->x() + 11, 3 + 200 + button->y() + 13), popups[0].second);
    EXPECT_EQ(button, band.LastClickedButton);
    EXPECT_TRUE(ran.empty());

    // Without the navigation window a right click opens no menu, so the count stays at the one
    // from before.
    navigatorExists = false;
    band.MenuBandButtonContextPopup(button, QPoint(1, 1));
    EXPECT_EQ(1u, popups.size());
}

TEST_F(MenuBandTest, TheFavouritesSectionShowsTheFavouritesInTheirOrder)
{
    favourites = {{170, "Linie"}, {8003, "Eigenes"}};
    TNEWTOPFORM_R& band = makeBand(1920);
    band.FillMenuSection(2);
    const std::vector<TImage*> row = buttons(band);
    ASSERT_EQ(2u, row.size());
    EXPECT_EQ((std::vector<intptr_t>{170, 8003}), tags(row));
    EXPECT_EQ(TQVString("Linie"), row[0]->Hint());
    EXPECT_EQ(TQVString("Eigenes"), row[1]->Hint());
    // Row of two: (1920 - (2 x 49 + 14)) / 2.
    EXPECT_EQ(904, row[0]->x());

    // The same band is filled again, so the list must be asked for at each fill. An empty list
    // gives an empty row, yet the section stays selected.
    favourites.clear();
    band.FillMenuSection(2);
    EXPECT_TRUE(buttons(band).empty());
    EXPECT_EQ(2, band.CurrentSection);
}

// section is the one expected after the reload. Each case starts from section 5, so 5 means the
// last tab was restored and 2 that the favourites took over.
struct ReloadCase
{
    const char* keys;
    bool startup;
    size_t favouriteCount;
    int32_t section;
};

// The favourites win only if three things hold together: the startup setting is on, the list is
// not empty, and the section is enabled. The last three cases show the full set and then one
// condition failing at a time; the first has the empty list.
TEST_F(MenuBandTest, ASettingsReloadRestoresTheLastTabOrShowsTheFavourites)
{
    const ReloadCase cases[] = {
        {"", true, 0, 5},
        {"", true, 2, 2},
        {"", false, 2, 5},
        {"SectionFavoritesEnabled=0\n", true, 2, 5},
    };
    for (const ReloadCase& c : cases) {
        writeButtons(c.keys);
        favourites.assign(c.favouriteCount, TNEWTOPFORM_R::Favourite{250, "Fensterung"});
        SectionFavoritesStartup = c.startup;
        TNEWTOPFORM_R& band = makeBand(1920);
        band.MainMenuImageClick(band.SectionTabs[4]);
        ASSERT_EQ(5, band.CurrentSection);
        RefreshMenuBandSections(&band);
        EXPECT_EQ(c.section, band.CurrentSection) << c.keys << c.startup << c.favouriteCount;
        // Index of the tab in SectionTabs: section 2 is entry 1 and section 5 is entry 4.
        const size_t selected = c.section == 2 ? 1 : 4;
        EXPECT_EQ(TVistaOptik::MenuTabLookFor(band.SectionTabs[selected]->Tag, true).Selected, true) << c.keys;
        EXPECT_EQ(c.section == 2 ? c.favouriteCount : 17u, buttons(band).size());
    }
    // A null band must be accepted; getting past this call is the whole check.
    RefreshMenuBandSections(nullptr);
}

// Covers the two sources in turn. No server exists during the first half, so that picture can only
// come from the folder; the second half offers the file through the server alone.
TEST_F(MenuBandTest, AUserGlyphComesFromTheConfigurationFolderOrTheServer)
{
    QImage picture(20, 20, QImage::Format_RGB32);
    picture.fill(QColor(200, 30, 30));
    // One pixel off the centre has another colour, so a picture that is flipped or shifted no
    // longer equals the expected one.
    picture.setPixelColor(3, 4, QColor(0, 255, 0));
    // FitBitmap changes the image in place. The copy keeps the 20 x 20 original, which is still to
    // be saved and encoded.
    QImage fitted = picture;
    QVIconImporter::FitBitmap(fitted, 49, 49);

    // Already in the folder: no server asked.
    userButtonWithIcon("lokal.bmp");
    ASSERT_TRUE(picture.save(QString::fromStdString(config.path() + "/lokal.bmp"), "BMP"));
    TNEWTOPFORM_R& local = makeBand(1920);
    local.FillMenuSection(3);
    EXPECT_EQ(fitted, buttons(local).back()->Picture());

    // Fetched: the file lands in the configuration folder and shows.
    const std::shared_ptr<FakeGlyphServerData> data = makeServer();
    data->answers["knopf.bmp"].bytes = encoded(picture, "BMP");
    userButtonWithIcon("knopf.bmp");
    TNEWTOPFORM_R& fetched = makeBand(1920);
    fetched.FillMenuSection(3);
    EXPECT_TRUE(std::filesystem::exists(config.path() + "/knopf.bmp"));
    EXPECT_EQ(fitted, buttons(fetched).back()->Picture());
    EXPECT_EQ(8001, buttons(fetched).back()->Tag);
}

// written tells whether the server's file should end up in the configuration folder, which is a
// separate question from whether its picture can be shown.
struct MissingGlyphCase
{
    const char* icon;
    std::optional<int> marker;
    const char* format;   // the server's file, null for none
    bool withServer;
    bool written;
};

// All cases end at the glyph of 8000, for different reasons: the server answers with a negative
// marker, the file is a PNG, there is no server, or the name is refused. The PNG is stored in the
// folder all the same, hence its written of true.
TEST_F(MenuBandTest, AGlyphThatCannotBeHadShows8002)
{
    QImage picture(20, 20, QImage::Format_RGB32);
    picture.fill(QColor(30, 30, 200));
    const MissingGlyphCase cases[] = {
        {"fehlt.bmp", -1, nullptr, true, false},
        {"fehlt.bmp", -4, nullptr, true, false},
        {"bild.png", std::nullopt, "PNG", true, true},
        {"fehlt.bmp", std::nullopt, nullptr, false, false},
        // Names that leave the configuration folder are refused outright.
        {"../draussen.bmp", std::nullopt, "BMP", true, false},
    };
    for (const MissingGlyphCase& c : cases) {
        // Each case gets a new server with an empty table, so no answer of an earlier case carries
        // over.
        const std::shared_ptr<FakeGlyphServerData> data = makeServer();
        if (c.marker)
            data->answers[c.icon].marker = c.marker;
        if (c.format != nullptr)
            data->answers[c.icon].bytes = encoded(picture, c.format);
        if (!c.withServer)
            server.reset();
        userButtonWithIcon(c.icon);
        TNEWTOPFORM_R& band = makeBand(1920);
        band.FillMenuSection(3);
        EXPECT_EQ(glyphOf(8000, 49), buttons(band).back()->Picture()) << c.icon;
        EXPECT_EQ(c.written, std::filesystem::exists(config.path() + "/" + c.icon)) << c.icon;
    }
    // The refused name would have landed one level above the configuration folder, so that place
    // is looked at as well.
    EXPECT_FALSE(std::filesystem::exists(std::filesystem::path(config.path()).parent_path() / "draussen.bmp"));
}

// The server has the file ready under the full path, so the missing picture is due to the refused
// name and not to a missing answer. The empty request list shows that the name is checked before
// the server is asked.
TEST_F(MenuBandTest, AnAbsoluteIconPathIsNeitherAskedForNorWritten)
{
    devodirtest::TempFolder elsewhere;
    const std::string target = elsewhere.path() + "/ueberschrieben.bmp";
    const std::shared_ptr<FakeGlyphServerData> data = makeServer();
    QImage picture(8, 8, QImage::Format_RGB32);
    picture.fill(Qt::red);
    data->answers[target].bytes = encoded(picture, "BMP");
    userButtonWithIcon(target);
    TNEWTOPFORM_R& band = makeBand(1920);
    band.FillMenuSection(3);
    EXPECT_EQ(glyphOf(8000, 49), buttons(band).back()->Picture());
    EXPECT_FALSE(std::filesystem::exists(target));
    EXPECT_TRUE(data->asked.empty());
}

TEST_F(MenuBandTest, AServerThatNeverAnswersIsGivenUpAfterFiveSeconds)
{
    const std::shared_ptr<FakeGlyphServerData> data = makeServer();
    userButtonWithIcon("stumm.bmp");
    TNEWTOPFORM_R& band = makeBand(1920);
    // Counts from here, so that waits during the build would not be mixed with those of this fill.
    waits = 0;
    band.FillMenuSection(3);
    EXPECT_EQ(glyphOf(8000, 49), buttons(band).back()->Picture());
    // 100 ms per wait on the fake clock: 50 waits, then it stops.
    EXPECT_EQ(50, waits);
    EXPECT_FALSE(data->asked.empty());
}

// The nested fill completes a whole row while the outer one is still waiting for its first glyph.
// The outer fill must then not add its own buttons on top: 8 built-in and 2 user buttons make 10,
// with each tag present once.
TEST_F(MenuBandTest, AFillDuringAGlyphFetchLeavesOneRowOfButtons)
{
    const std::shared_ptr<FakeGlyphServerData> data = makeServer();
    writeButtons("SectionID1=3\nIcon1=stumm.bmp\nSectionID2=3\nIcon2=stumm.bmp\n");
    TNEWTOPFORM_R& band = makeBand(1920);
    // A resize while the first fetch waits fills the band anew, once.
    bool refilled = false;
    band.Calls.WaitForResult = [&] {
        clockMs += 100;
        // The nested fill waits for the same silent server through this very call. Without the
        // flag it would start yet another fill at each wait, without end.
        if (!refilled) {
            refilled = true;
            band.FillMenuSection(3);
        }
    };
    band.FillMenuSection(3);
    ASSERT_TRUE(refilled);
    const std::vector<TImage*> row = buttons(band);
    ASSERT_EQ(10u, row.size());
    EXPECT_EQ((std::vector<intptr_t>{260, 500, 1440, 280, 380, 370, 430, 340, 8001, 8002}), tags(row));
    for (TImage* button : row)
        EXPECT_EQ(40, button->y());
}

// The source pictures are 100 x 6 and 40 x 30. The bottom piece takes the monitor's width and
// keeps its height of 6; the middle piece takes the tab's width and the tab height of 32. Both
// bands stay alive, so pieces shared between them would show the second band's sizes in the first.
TEST_F(MenuBandTest, EachBandDrawsABottomStripOfItsOwnWidth)
{
    SkinPictureSet& skin = SkinPictures();
    const QImage savedBottom = skin.MenuBottom;
    const QImage savedMiddle = skin.MenuMiddle;
    skin.MenuBottom = QImage(100, 6, QImage::Format_ARGB32);
    skin.MenuBottom.fill(QColor(75, 147, 167));
    skin.MenuMiddle = QImage(40, 30, QImage::Format_ARGB32);
    skin.MenuMiddle.fill(QColor(75, 175, 197));

    TNEWTOPFORM_R& wide = makeBand(1920, 150);
    TNEWTOPFORM_R& narrow = makeBand(1280, 120);
    // The band built last does not resize the first band's pieces.
    EXPECT_EQ(QSize(1920, 6), SkinOf(&wide)->MenuPieces().Bottom.size());
    EXPECT_EQ(QSize(1280, 6), SkinOf(&narrow)->MenuPieces().Bottom.size());
    EXPECT_EQ(QSize(150, 32), SkinOf(&wide)->MenuPieces().Middle.size());
    EXPECT_EQ(QSize(120, 32), SkinOf(&narrow)->MenuPieces().Middle.size());

    // The picture set is shared by the whole program, so it is put back for later tests. The
    // checks above are EXPECT and not ASSERT, so a failed one still gets here.
    skin.MenuBottom = savedBottom;
    skin.MenuMiddle = savedMiddle;
}

// Both timers are reached through one global pointer each, not one per band. Building a second
// band must leave them with that band as parent, even though the first still exists, and they must
// not be running before something enables them.
TEST_F(MenuBandTest, TheReconstructionTimersStartDisabledAndFollowTheNewestBand)
{
    TNEWTOPFORM_R& first = makeBand(1920);
    ASSERT_FALSE(ObliqueUpdateTimerInstance.isNull());
    ASSERT_FALSE(MprUpdateTimerInstance.isNull());
    EXPECT_EQ(&first, ObliqueUpdateTimerInstance->parent());
    TNEWTOPFORM_R& second = makeBand(1280);
    EXPECT_EQ(&second, ObliqueUpdateTimerInstance->parent());
    EXPECT_EQ(&second, MprUpdateTimerInstance->parent());
    for (TTimer* timer : {ObliqueUpdateTimerInstance.data(), MprUpdateTimerInstance.data()}) {
        EXPECT_FALSE(timer->Enabled());
        EXPECT_EQ(1u, timer->Interval());
    }
}

} // namespace menubandtest

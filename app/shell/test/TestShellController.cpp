// The controller form's construction, registry steps, palettes, shortcut hook,
// hide-menu setting and the close paths (with the process end replaced).

#include "TestShellSupport.h"

#include "BQVEventFactory.h"
#include "HubMessages.h"
#include "QVCallStudyEvent.h"
#include "ServerGlobals.h"
#include "SettingsGlobals.h"
#include "TIniFile.h"
#include "TRegistry.h"
#include "WinWindows.h"

#include <gmock/gmock.h>

#include <QKeyEvent>

#include <algorithm>
#include <vector>

using namespace shelltest;
using ::testing::ElementsAre;

namespace {

// Every test here opens or looks up this path with HKEY_LOCAL_MACHINE as the root, so the root has
// to be set before the key is used.
const char* WhitelistKey = "SOFTWARE\\Policies\\Google\\Chrome\\URLWhitelist";

// The test framework builds a new fixture object for each test, so the environment exists before a
// test's RecordingController and, as that is a local of the test body, outlives it.
class ControllerTest : public ::testing::Test
{
protected:
    IsolatedEnvironment environment;
};

TEST_F(ControllerTest, ConstructionSetsUpTheProcessState)
{
    // Both lists hold an entry before the form is made, so the checks below prove that
    // construction empties the queue and replaces the keywords instead of appending to them.
    PathCommandQueue.push_back("left over");
    MammographyKeywords.push_back("EXTRA");
    RecordingController controller;
    TNEWDATAFORM& form = *controller.form;

    EXPECT_EQ(NEWDATAFORM, &form);
    ASSERT_NE(DataFormHandle, nullptr);
    EXPECT_EQ(DataFormHandle, form.Handle());
    EXPECT_EQ(GetWindowClassName(DataFormHandle), "TNEWDATAFORM");
    EXPECT_EQ(FindWindowA("TNEWDATAFORM"), DataFormHandle);
    EXPECT_FALSE(form.isVisible());
    EXPECT_EQ(form.Caption(), "zivandb");
    EXPECT_TRUE(PathCommandQueue.empty());
    EXPECT_THAT(MammographyKeywords, ElementsAre("MAMMO", "MAMO", "BREAST", "BRUST", "SCREENING", "MAMMA"));
    EXPECT_THAT(MagnificationKeywords,
                ElementsAre("VERGRÖßERUNG", "VERGÖßERUNG", "VERGRÖSSERUNG", "VERGROESSERUNG", "VERGROEßERUNG"));
    EXPECT_GT(ScreenPixelsPerInchY, 0);

    // The three objects are dereferenced next or used as handles to shared state, so a missing one
    // has to stop the test here.
    ASSERT_TRUE(ResultEvent && QuerySlotEvent && ServerDataLock);
    EXPECT_EQ(ResultEvent->wait(0), WAIT_TIMEOUT);
    // A wait of 0 polls without blocking. The first poll takes the signal, the second finds it
    // gone, and set() then puts the event back into the state construction left it in.
    EXPECT_EQ(QuerySlotEvent->wait(0), WAIT_OBJECT_0); // one query may start
    EXPECT_EQ(QuerySlotEvent->wait(0), WAIT_TIMEOUT);  // auto-reset
    QuerySlotEvent->set();

    // Construction configures the interval of DevodirInstanceCheck but leaves it off, while
    // ZOrderTimer and ServerMessageTimer are already running.
    EXPECT_FALSE(form.DevodirInstanceCheck->Enabled());
    EXPECT_EQ(form.DevodirInstanceCheck->Interval(), 2000u);
    EXPECT_TRUE(form.ZOrderTimer->Enabled());
    EXPECT_EQ(form.ZOrderTimer->Interval(), 1000u);
    EXPECT_FALSE(form.MakeOfflineTimer->Enabled());
    EXPECT_FALSE(form.UpdateTimer->Enabled());
    EXPECT_TRUE(form.ServerMessageTimer->Enabled());
    EXPECT_EQ(form.ServerMessageTimer->Interval(), 1000u);

    // After this the reference form dangles, so only the two globals may be looked at. Both must
    // be null again, or later code would reach a destroyed form.
    controller.form.reset();
    EXPECT_EQ(DataFormHandle, nullptr);
    EXPECT_EQ(NEWDATAFORM, nullptr);
}

TEST_F(ControllerTest, ConstructionRegistersTheEventPrototypesOnce)
{
    // The factory is a single instance that outlives both forms, which is why the prototype
    // addresses noted under the first form can be compared under the second.
    BQVEventFactory& factory = BQVEventFactory::instance();
    std::vector<const IQVEvent*> first;
    {
        RecordingController controller;
        // A key without a prototype gives a null entry, so the position in the vector equals the
        // key and the nulls can be counted at the end.
        for (int key = 0; key < 128; ++key)
            first.push_back(factory.findEventPrototype(QVEventType(key)));
    }
    // No form exists at this point: the event is created from a prototype that must have survived
    // the form that registered it.
    const std::unique_ptr<IQVEvent> callStudy = factory.createEvent(QVEventType(60));
    ASSERT_NE(dynamic_cast<QVCallStudyEvent*>(callStudy.get()), nullptr);
    EXPECT_EQ(static_cast<uint8_t>(callStudy->getType()), 60);

    // A second form in the same process registers nothing again: every
    // prototype is still the one the first registration made.
    RecordingController second;
    for (int key = 0; key < 128; ++key)
        EXPECT_EQ(factory.findEventPrototype(QVEventType(key)), first[static_cast<size_t>(key)]) << key;
    // 128 keys less 35 prototypes leaves 93 null entries. Registering another event type changes
    // this count.
    EXPECT_EQ(std::count(first.begin(), first.end(), nullptr), 128 - 35); // 35 keys have a prototype
}

TEST_F(ControllerTest, ReadingTheClientSettingsEndsTheReuseOfDecodedFiles)
{
    RecordingController controller;
    TNEWDATAFORM& form = *controller.form;
    EXPECT_TRUE(form.ReuseIdenticalImages);
    form.ReadClientSettings();
    EXPECT_FALSE(form.ReuseIdenticalImages);
    // Setting the flag again shows that a later read clears it too, not just the first one after
    // construction.
    form.ReuseIdenticalImages = true;
    form.ReadClientSettings();
    EXPECT_FALSE(form.ReuseIdenticalImages);
}

TEST_F(ControllerTest, FreshRegistryGetsNoKeys)
{
    // Both steps are static and run without a form. Neither may create a key that is absent, and
    // the checks use KeyExists because opening with creation allowed would make the key itself.
    TNEWDATAFORM::WriteCdAutorunValues();
    TNEWDATAFORM::AddBrowserWhitelistEntry();
    TRegistry registry;
    registry.SetRootKey(HKEY_LOCAL_MACHINE);
    EXPECT_FALSE(registry.KeyExists(WhitelistKey));
    EXPECT_FALSE(registry.KeyExists("SYSTEM\\CurrentControlSet\\Services\\Cdrom"));
    registry.SetRootKey(HKEY_CURRENT_USER);
    EXPECT_FALSE(registry.KeyExists("Software\\Microsoft\\Windows\\CurrentVersion\\Policies\\Explorer"));
}

TEST_F(ControllerTest, AutorunValuesGoIntoExistingKeys)
{
    {
        TRegistry registry;
        registry.SetRootKey(HKEY_LOCAL_MACHINE);
        // The true lets OpenKey create the key, which WriteCdAutorunValues needs to find before it
        // writes anything.
        ASSERT_TRUE(registry.OpenKey("SYSTEM\\CurrentControlSet\\Services\\Cdrom", true));
        // Present beforehand so that its removal can be checked; the step both deletes this value
        // and writes AutoRun beside it.
        registry.WriteInteger("AutoRunAlwaysDisable", 1);
        registry.SetRootKey(HKEY_CURRENT_USER);
        ASSERT_TRUE(registry.OpenKey("Software\\Microsoft\\Windows\\CurrentVersion\\Policies\\Explorer", true));
        registry.WriteInteger("Other", 7);
    }
    TNEWDATAFORM::WriteCdAutorunValues();
    TRegistry registry;
    registry.SetRootKey(HKEY_LOCAL_MACHINE);
    ASSERT_TRUE(registry.OpenKeyReadOnly("SYSTEM\\CurrentControlSet\\Services\\Cdrom"));
    EXPECT_EQ(registry.ReadInteger("AutoRun"), 1);
    EXPECT_FALSE(registry.ValueExists("AutoRunAlwaysDisable"));
    registry.SetRootKey(HKEY_CURRENT_USER);
    ASSERT_TRUE(registry.OpenKeyReadOnly("Software\\Microsoft\\Windows\\CurrentVersion\\Policies\\Explorer"));
    EXPECT_EQ(registry.ReadInteger("NoDriveTypeAutoRun"), 181);
}

// One registry state before and after the step, as pairs of value name and data. A name left out
// of after is expected to read as an empty string. The name field becomes part of the test's name,
// so it must be unique and made of letters, digits or underscores.
struct WhitelistCase {
    const char* name;
    std::vector<std::pair<std::string, std::string>> before;
    std::vector<std::pair<std::string, std::string>> after;
};

class WhitelistTest : public ::testing::TestWithParam<WhitelistCase>
{
protected:
    IsolatedEnvironment environment;
};

TEST_P(WhitelistTest, EntryIsAddedOnce)
{
    {
        TRegistry registry;
        registry.SetRootKey(HKEY_LOCAL_MACHINE);
        // The key is created even when before is empty, which separates the case of an empty key,
        // which gets an entry, from an absent key, which stays absent.
        ASSERT_TRUE(registry.OpenKey(WhitelistKey, true));
        for (const auto& [name, value] : GetParam().before)
            registry.WriteString(name, value);
    }
    TNEWDATAFORM::AddBrowserWhitelistEntry();
    TRegistry registry;
    registry.SetRootKey(HKEY_LOCAL_MACHINE);
    ASSERT_TRUE(registry.OpenKeyReadOnly(WhitelistKey));
    // The loop goes one past the nineteen usable names, so a value 20 added to a full list would
    // be noticed.
    for (int i = 1; i <= 20; ++i) {
        const std::string name = std::to_string(i);
        // Stays empty unless after lists the name. In ThirdValueMissing, names 1 to 3 have an
        // expected text and 4 to 20 must read as empty; a missing value and an empty one count as
        // the same.
        std::string expected;
        for (const auto& [n, v] : GetParam().after) {
            if (n == name)
                expected = v;
        }
        EXPECT_EQ(registry.ReadString(name), expected) << "value " << name;
    }
}

// Fills names 1 to 19 with non-empty text that differs from the entry, so there is neither a free
// place nor a match.
std::vector<std::pair<std::string, std::string>> nineteenOthers()
{
    std::vector<std::pair<std::string, std::string>> values;
    for (int i = 1; i <= 19; ++i)
        values.emplace_back(std::to_string(i), "https://site" + std::to_string(i) + ".example/*");
    return values;
}

// The entry goes into the lowest name that is missing or empty: with 1 and 3 filled and 2 empty,
// it lands in 2, not 4. An existing entry is matched without regard to case and keeps its
// spelling, and a full list stays unchanged.
INSTANTIATE_TEST_SUITE_P(
    Cases, WhitelistTest,
    ::testing::Values(
        WhitelistCase{"ThirdValueMissing",
                      {{"1", "https://a.example/*"}, {"2", "https://b.example/*"}},
                      {{"1", "https://a.example/*"}, {"2", "https://b.example/*"}, {"3", "zuvor://*"}}},
        WhitelistCase{"EmptyValueIsFilled",
                      {{"1", "https://a.example/*"}, {"2", ""}, {"3", "https://c.example/*"}},
                      {{"1", "https://a.example/*"}, {"2", "zuvor://*"}, {"3", "https://c.example/*"}}},
        WhitelistCase{"PresentInOtherCaseIsLeftAlone",
                      {{"1", "https://a.example/*"}, {"2", "ZUVOR://*"}},
                      {{"1", "https://a.example/*"}, {"2", "ZUVOR://*"}}},
        WhitelistCase{"EmptyKeyGetsValueOne", {}, {{"1", "zuvor://*"}}},
        WhitelistCase{"AllNineteenTaken", nineteenOthers(), nineteenOthers()}),
    [](const ::testing::TestParamInfo<WhitelistCase>& info) { return std::string(info.param.name); });

TEST(ControllerPalette, GreyPaletteOf256)
{
    // These colours keep red in the lowest byte, while RGBQUAD lists blue first. So 0x00112233
    // must come out as {0x11, 0x22, 0x33, 0}, and 0x00808000 as blue and green 0x80 with red 0.
    colActiveControls = 0x00112233; // red 0x33, green 0x22, blue 0x11
    colAktiveScanline = 0x0000FF00;
    colScanline = 0x00808000;
    // The filler 9 differs from every expected component, so a checked entry that was not written,
    // or a reserved byte that was not zeroed, fails.
    std::vector<RGBQUAD> palette(256, RGBQUAD{9, 9, 9, 9});
    // The last five places are not grey steps: three hold the control and scanline colours, then
    // come black and white. The grey ramp stops at 250 but is still scaled over the full count, so
    // entry 250 is 250 and not 255.
    ASSERT_TRUE(TNEWDATAFORM::BuildGreyPalette(256, palette.data()));
    EXPECT_EQ(palette[0], (RGBQUAD{0, 0, 0, 0}));
    EXPECT_EQ(palette[1], (RGBQUAD{1, 1, 1, 0}));
    EXPECT_EQ(palette[127], (RGBQUAD{127, 127, 127, 0}));
    EXPECT_EQ(palette[250], (RGBQUAD{250, 250, 250, 0}));
    EXPECT_EQ(palette[251], (RGBQUAD{0x11, 0x22, 0x33, 0}));
    EXPECT_EQ(palette[252], (RGBQUAD{0x00, 0xFF, 0x00, 0}));
    EXPECT_EQ(palette[253], (RGBQUAD{0x80, 0x80, 0x00, 0}));
    EXPECT_EQ(palette[254], (RGBQUAD{0, 0, 0, 0}));
    EXPECT_EQ(palette[255], (RGBQUAD{255, 255, 255, 0}));
}

TEST(ControllerPalette, InverseRunsFromWhite)
{
    colActiveControls = colAktiveScanline = colScanline = 0;
    std::vector<RGBQUAD> palette(256);
    // With 256 entries each step is 255 less its index: 127 gives 128 and 250 gives 5.
    ASSERT_TRUE(TNEWDATAFORM::BuildInverseGreyPalette(256, palette.data()));
    EXPECT_EQ(palette[0], (RGBQUAD{255, 255, 255, 0}));
    EXPECT_EQ(palette[127], (RGBQUAD{128, 128, 128, 0}));
    EXPECT_EQ(palette[250], (RGBQUAD{5, 5, 5, 0}));
}

TEST(ControllerPalette, RoundsAsMulDiv)
{
    // 3 * 255 / 9 = 85 exactly; 1 * 255 / 9 = 28.33 -> 28; 2 * 255 / 9 = 56.67 -> 57.
    std::vector<RGBQUAD> palette(10);
    // The divisor is the count less one, here 9. With 256 entries it is 255, which makes each grey
    // equal its index and hides the rounding, hence the small palette.
    ASSERT_TRUE(TNEWDATAFORM::BuildGreyPalette(10, palette.data()));
    EXPECT_EQ(palette[1].rgbRed, 28);
    EXPECT_EQ(palette[2].rgbRed, 57);
    EXPECT_EQ(palette[3].rgbRed, 85);
}

TEST(ControllerPalette, FewerThanFiveEntriesAreRefused)
{
    for (int32_t n : {-1, 0, 1, 4}) {
        // The pointer passed in starts two entries inside the vector, leaving spare entries on
        // both sides, so a stray write just before or after the palette is caught as well.
        std::vector<RGBQUAD> palette(8, RGBQUAD{9, 9, 9, 9});
        EXPECT_FALSE(TNEWDATAFORM::BuildGreyPalette(n, palette.data() + 2)) << n;
        EXPECT_FALSE(TNEWDATAFORM::BuildInverseGreyPalette(n, palette.data() + 2)) << n;
        for (const RGBQUAD& entry : palette)
            EXPECT_EQ(entry, (RGBQUAD{9, 9, 9, 9})) << n;
    }
    EXPECT_FALSE(TNEWDATAFORM::BuildGreyPalette(256, nullptr));
    // Five is the smallest count accepted, since it just holds the fixed colours; the last entry
    // is white here as it is with 256.
    std::vector<RGBQUAD> five(5);
    EXPECT_TRUE(TNEWDATAFORM::BuildGreyPalette(5, five.data()));
    EXPECT_EQ(five[4], (RGBQUAD{255, 255, 255, 0}));
}

TEST_F(ControllerTest, ShortCutHookNeverHandlesModifiersOrArrows)
{
    RecordingController controller;
    controller.keyboardExists = true;
    // Nor a key without a code (an AltGr symbol), which would match every
    // function that holds no key.
    for (uint16_t key : {16, 17, 18, 91, 37, 38, 39, 40, 0}) {
        // Starts as true so that the hook has to clear it itself; an untouched flag would fail.
        bool handled = true;
        controller.form->ShortCutHook(key, TNEWDATAFORM::ShortCutShift, handled);
        EXPECT_FALSE(handled) << key;
    }
    EXPECT_TRUE(controller.calls.empty());

    bool handled = false;
    controller.form->ShortCutHook(0x41, TNEWDATAFORM::ShortCutCtrl, handled);
    EXPECT_TRUE(handled);
    // The Ctrl bit 0x4000 joined with key code 0x41 gives 0x4041, which is 16449 in decimal.
    EXPECT_THAT(controller.calls, ElementsAre("HandleShortCut(16449)")); // 0x4041

    controller.keyboardExists = false;
    handled = true;
    controller.form->ShortCutHook(0x41, 0, handled);
    EXPECT_TRUE(handled); // left as it was without the keyboard form
}

TEST_F(ControllerTest, AKeyPressGivesTheHookItsCodeAndShiftBits)
{
    // The first three fields describe the key press, the last two the key code and shift bits
    // expected from it.
    struct Case
    {
        int key;
        Qt::KeyboardModifiers modifiers;
        uint32_t scanCode;
        uint16_t code;
        uint16_t bits;
    };
    // 0xE000 is the Shift, Ctrl and Alt bits together: 0x2000, 0x4000 and 0x8000. The keypad and
    // group switch modifiers add no bit.
    const Case cases[] = {
        {Qt::Key_Q, Qt::ControlModifier, 24, 0x51, TNEWDATAFORM::ShortCutCtrl},
        {Qt::Key_D, Qt::AltModifier, 40, 0x44, TNEWDATAFORM::ShortCutAlt},
        {Qt::Key_A, Qt::ShiftModifier | Qt::ControlModifier | Qt::AltModifier, 38, 0x41, 0xE000},
        // The modifier keys by their generic codes, whichever side.
        {Qt::Key_Shift, Qt::ShiftModifier, 62, 0x10, TNEWDATAFORM::ShortCutShift},
        {Qt::Key_Control, Qt::ControlModifier, 105, 0x11, TNEWDATAFORM::ShortCutCtrl},
        {Qt::Key_Alt, Qt::AltModifier, 64, 0x12, TNEWDATAFORM::ShortCutAlt},
        // AltGr is neither Ctrl nor Alt; its symbol on Q has no code.
        {Qt::Key_At, Qt::GroupSwitchModifier, 24, 0, 0},
        {Qt::Key_Plus, Qt::KeypadModifier, 86, 0x6B, 0},
    };
    for (const Case& c : cases) {
        // The native virtual key and native modifiers are passed as 0, so the code can only come
        // from the Qt key, the modifiers and the scan code.
        const QKeyEvent key(QEvent::KeyPress, c.key, c.modifiers, c.scanCode, 0, 0);
        EXPECT_EQ(TNEWDATAFORM::ShortCutKeyOf(key), c.code) << std::hex << c.key;
        EXPECT_EQ(TNEWDATAFORM::ShortCutBitsOf(c.modifiers), c.bits) << std::hex << c.key;
    }
}

TEST_F(ControllerTest, HideTopMenuIsStoredAndApplied)
{
    RecordingController controller;
    DiscMode = false;
    HideTopMenu = false;
    controller.form->SetHideTopMenu(true);
    EXPECT_TRUE(HideTopMenu);
    // The default of -1 tells a value that was not stored from a stored 0.
    TIniFile ini(environment.config().file("zuvor.ini"));
    EXPECT_EQ(ini.ReadInteger("ViewerSettings", "HideTopMenu", -1), 1);

    // In disc mode the call must change neither the global nor the file, so both still show the
    // true set before. The mode is a global and is switched back before the checks.
    DiscMode = true;
    controller.form->SetHideTopMenu(false);
    DiscMode = false;
    EXPECT_TRUE(HideTopMenu);
    EXPECT_EQ(ini.ReadInteger("ViewerSettings", "HideTopMenu", -1), 1);
}

TEST_F(ControllerTest, HideTopMenuWalksTheMenuBands)
{
    RecordingController controller;
    std::vector<std::string> calls;
    // An invented address that only has to be non-null. The replaced calls ignore it, so nothing
    // may dereference it.
    auto* band = reinterpret_cast<TNEWTOPFORM_R*>(0x2000);
    controller.form->Calls.ShowMenuBandForm = [&](TNEWTOPFORM_R*) { calls.push_back("Show"); };
    controller.form->Calls.RelayoutMonitors = [&](TNEWTOPFORM_R*, TMonitorFormular*) { calls.push_back("Relayout"); };
    controller.form->Calls.ShowMenuBandSkin = [&](TNEWTOPFORM_R*, bool show) {
        calls.push_back(show ? "SkinShow" : "SkinHide");
    };
    MonitorCount = 7; // more than the table holds: only the five places are walked
    // The null in the second place must be skipped without ending the walk, which leaves four
    // bands.
    MenuBands = {band, nullptr, band, band, band};
    DiscMode = false;
    controller.form->SetHideTopMenu(false);
    controller.form->SetHideTopMenu(true);
    // Cleared before the controller goes, so that the invented pointers are not left in a global
    // table.
    MenuBands = {};
    MonitorCount = 0;
    // Showing makes three calls for each of the four bands and hiding makes two, 12 + 8 = 20 in
    // all. Hiding does not call ShowMenuBandForm.
    EXPECT_EQ(calls.size(), 4u * 3 + 4u * 2);
    EXPECT_THAT(std::vector<std::string>(calls.begin(), calls.begin() + 3), ElementsAre("Show", "Relayout", "SkinShow"));
    EXPECT_THAT(std::vector<std::string>(calls.end() - 2, calls.end()), ElementsAre("Relayout", "SkinHide"));
}

TEST_F(ControllerTest, CloseSetsTheStopFlagAndEndsWithMinus99)
{
    RecordingController controller;
    // The process end is only recorded, so Close returns and the flag can be checked afterwards.
    controller.form->Close();
    EXPECT_TRUE(StopFlag);
    EXPECT_THAT(controller.calls, ElementsAre("EndProcess(-99)"));
}

TEST_F(ControllerTest, SessionEndClosesTheForm)
{
    RecordingController controller;
    // The message goes straight to the window procedure and must lead to the same end code as
    // Close.
    controller.form->WndProc(WM_QUERYENDSESSION, 0, 0);
    EXPECT_THAT(controller.calls, ElementsAre("EndProcess(-99)"));
}

TEST_F(ControllerTest, ClosingAFrameWindowClosesTheProgramUnlessItIsClosing)
{
    RecordingController controller;
    TCloseAction action = caHide;
    controller.form->MonitorFrameClose(action);
    // MonitorFrameClose posts the close instead of running it, so messages must be pumped before
    // the call is recorded. Without that first close the second half would prove nothing, hence
    // the assertion.
    ASSERT_TRUE(pumpUntil([&] { return !controller.calls.empty(); }));
    EXPECT_THAT(controller.calls, ElementsAre("EndProcess(-99)"));

    // Now closing: nothing more is posted.
    controller.form->MonitorFrameClose(action);
    // There is nothing to wait for when no message is expected, so twenty rounds of both queues
    // give a second close the chance to show up.
    for (int i = 0; i < 20; ++i) {
        QCoreApplication::processEvents();
        ServeSentMessages();
    }
    EXPECT_THAT(controller.calls, ElementsAre("EndProcess(-99)"));
}

} // namespace

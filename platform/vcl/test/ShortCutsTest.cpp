// Shortcut values and their German key texts, the hot-key control and the
// application's shortcut filter.

#include "ShortCuts.h"
#include "TApplication.h"
#include "TElHotKey.h"
#include "VclTestSupport.h"

#include <gtest/gtest.h>

#include <QKeyEvent>
#include <QLineEdit>
#include <QVBoxLayout>
#include <QWidget>

#include <set>
#include <vector>

namespace {

// Checks shortcuts from text to value and back, then the two places that receive real key events.
// A value holds the key code in the low byte and modifiers above it: 0x2000 is Umsch, 0x4000 Strg,
// 0x8000 Alt, so Strg+Alt+Umsch+A is 0xE000 + 0x41 = 0xE041. The hot-key control turns a key press
// into such a value, while the application's filter sees the key event before the focused widget
// does. Events are sent straight to the widgets, so no window has to be shown or focused.
TEST(ShortCutText, ConversionTable)
{
    struct Case
    {
        const char* text;
        uint16_t value;
    };
    // Modifiers without a key, or with an unknown key name, give 0 and not a value made of
    // modifier bits. Case does not matter, "^" stands for Strg, and in "Umsch++" the last plus is
    // the key itself.
    const Case cases[] = {
        {"None", 0},
        {"", 0},
        {"Strg+", 0},
        {"Umsch+Alt+", 0},
        {"Strg+Nichts", 0},
        {"Strg+1", 0x4031},
        {"Strg+Alt+Umsch+A", 0xE041},
        {"ALT+D", 0x8044},
        {"alt+d", 0x8044},
        {"Alt+D", 0x8044},
        {"Strg+TAB", 0x4009},
        {"^Q", 0x4051},
        {"Strg+- (ZEHNERTASTATUR)", 0x406D},
        {"Strg++ (ZEHNERTASTATUR)", 0x406B},
        {"+ (ZEHNERTASTATUR)", 0x006B},
        {"Nach unten", 0x0028},
        {"Strg+Leertaste", 0x4020},
        {"Strg+Entf", 0x402E},
        {"BildAb", 0x0022},
        {"F10", 0x0079},
        {"F24", 0x0087},
        {"Umsch++", 0x20BB},
        {"Strg+ä", 0x40DE},
        {"ß", 0x00DB},
    };
    for (const Case& c : cases)
        EXPECT_EQ(TextToShortCut(c.text), c.value) << c.text;
}

TEST(ShortCutText, TextsOfValues)
{
    // The text puts the modifiers in a fixed order, Umsch, Strg, Alt, whatever order they were
    // typed in.
    EXPECT_EQ(ShortCutToText(0xE041), "Umsch+Strg+Alt+A");
    EXPECT_EQ(ShortCutToText(0x8044), "Alt+D");
    EXPECT_EQ(ShortCutToText(0x406D), "Strg+- (ZEHNERTASTATUR)");
    EXPECT_EQ(ShortCutToText(0x0028), "Nach unten");
    EXPECT_EQ(ShortCutToText(0), "");
    // A key without a name has no text at all, modifiers or not.
    EXPECT_EQ(ShortCutToText(0x40FF), "");
    // Ctrl with the keypad 1 shows as "Strg+1", which reads back as the
    // main-row key.
    EXPECT_EQ(ShortCutToText(0x4061), "Strg+1");
    EXPECT_EQ(TextToShortCut(ShortCutToText(0x4061)), 0x4031);
}

TEST(ShortCutText, EveryNamedKeyReadsBackAsItselfAndNoNameIsAPrefix)
{
    std::set<TQVString> names;
    // The counter is wider than a byte on purpose: an 8-bit one would wrap from 0xFF to 0 and the
    // loop would never end.
    for (uint16_t code = 0x08; code <= 0xFF; ++code) {
        const TQVString name = KeyNameOf(code);
        // Codes without a name cannot be written as text. The keypad digits 0x60 to 0x69 are left
        // out because they share their text with the main row and read back as those keys, as
        // 0x4061 does above.
        if (name.empty() || (code >= 0x60 && code <= 0x69))
            continue;
        SCOPED_TRACE(name);
        // insert() reports false for a name already present, so two codes with one name would fail
        // here.
        EXPECT_TRUE(names.insert(name).second);
        // The reader takes modifiers off the front of the text, so a key name starting like one
        // would be read as a modifier plus some other key.
        for (const char* prefix : {"umsch+", "strg+", "^", "alt+"})
            EXPECT_NE(QString::fromStdString(name).toLower().indexOf(prefix), 0);
        // No modifier, each one alone, and all three together.
        for (const uint16_t bits : {0, 0x2000, 0x4000, 0x8000, 0xE000}) {
            const auto value = static_cast<uint16_t>(code | bits);
            EXPECT_EQ(TextToShortCut(ShortCutToText(value)), value);
        }
    }
    for (const char* own : {"* (ZEHNERTASTATUR)", "/ (ZEHNERTASTATUR)", ", (ZEHNERTASTATUR)", "ZIRKUMFLEX", "Ü", "Ö",
                            "Ä", "ß", "#", "<", "RECHTE WINDOWS", "LINKE WINDOWS"})
        EXPECT_TRUE(names.count(own) == 1) << own;
}

// Builds a press with empty text and no native virtual key. A control that handles it has the Qt
// key, the modifiers and the scan code to go by, and a line edit has nothing to type.
QKeyEvent keyPress(int key, Qt::KeyboardModifiers modifiers, uint32_t scanCode, bool autoRepeat = false)
{
    return QKeyEvent(QEvent::KeyPress, key, modifiers, scanCode, 0, 0, QString(), autoRepeat);
}

TEST(ElHotKey, ATypedKeySetsValueAndTextModifiersAloneDoNothing)
{
    TElHotKey hotKey;
    std::vector<uint16_t> changes;
    // Reads the value back inside the handler, which shows that HotKey() is already the new one
    // when OnChange runs.
    hotKey.OnChange = [&] { changes.push_back(hotKey.HotKey()); };
    EXPECT_TRUE(hotKey.alignment() & Qt::AlignRight);

    auto ctrlQ = keyPress(Qt::Key_Q, Qt::ControlModifier, 32);
    QApplication::sendEvent(&hotKey, &ctrlQ);
    EXPECT_EQ(hotKey.HotKey(), 0x4051);
    EXPECT_EQ(hotKey.Text(), "Strg+Q");
    // Pressing a modifier on the way to a combination must not overwrite the value held so far; it
    // is still 0x4051 below.
    for (const int modifier : {Qt::Key_Control, Qt::Key_Shift, Qt::Key_Alt}) {
        auto alone = keyPress(modifier, Qt::ControlModifier | Qt::ShiftModifier, 37);
        QApplication::sendEvent(&hotKey, &alone);
    }
    // An AltGr symbol has no code.
    auto at = keyPress(Qt::Key_At, Qt::GroupSwitchModifier, 24);
    QApplication::sendEvent(&hotKey, &at);
    EXPECT_EQ(hotKey.HotKey(), 0x4051);
    // Tab is a key to hold, not a move of the focus.
    auto tab = keyPress(Qt::Key_Tab, Qt::ControlModifier, 23);
    QApplication::sendEvent(&hotKey, &tab);
    EXPECT_EQ(hotKey.Text(), "Strg+Tab");

    // Changes by code count as well; setting the same value is no change.
    hotKey.SetText("Alt+D");
    // Alt+D is 0x8044 already, so this call adds nothing to the recorded changes.
    hotKey.SetHotKey(0x8044);
    hotKey.SetText("None");
    EXPECT_EQ(hotKey.Text(), "");
    // Strg+Q, Strg+Tab, Alt+D and the cleared value. The modifier presses, the AltGr symbol and
    // the repeated value left no trace.
    EXPECT_EQ(changes, (std::vector<uint16_t>{0x4051, 0x4009, 0x8044, 0}));
}

// A form with a line edit inside a frame inside the window.
struct KeyStage
{
    KeyStage()
    {
        // The frame belongs to the window and the edit to the frame, so a key the edit ignores
        // travels up through two parents. A filter acting on each of those deliveries would offer
        // the same press several times.
        auto* frame = new QWidget(&window);
        auto* layout = new QVBoxLayout(frame);
        edit = new QLineEdit(frame);
        layout->addWidget(edit);
    }
    // Owns the frame, its layout and the edit through Qt's parent relation, so the raw pointer
    // below needs no delete.
    QWidget window;
    QLineEdit* edit = nullptr;
};

class ShortCutHandler : public ::testing::Test
{
protected:
    // Application outlives the single test, while the handlers capture locals of the test by
    // reference. Without this reset, a key event in a later test would call a handler whose
    // variables are gone.
    void TearDown() override { Application->SetOnShortCut(nullptr); }
};

TEST_F(ShortCutHandler, EachPressIsOfferedOnceBeforeTheFocusedWidgetAndAHandledOneGoesNoFurther)
{
    KeyStage stage;
    std::vector<std::pair<int, bool>> offered;
    Application->SetOnShortCut([&](const QKeyEvent& key, bool& handled) {
        offered.emplace_back(key.key(), key.isAutoRepeat());
        // Takes the plus key alone; X and F5 are seen but left to the edit.
        handled = key.key() == Qt::Key_Plus;
    });

    // Not taken: the edit types it, and its parents (which Qt offers it to
    // when the edit ignores it) do not see it offered again.
    auto x = keyPress(Qt::Key_X, Qt::NoModifier, 53);
    x.setAccepted(false);
    QApplication::sendEvent(stage.edit, &x);
    auto f5 = keyPress(Qt::Key_F5, Qt::NoModifier, 71);
    QApplication::sendEvent(stage.edit, &f5);
    // Taken: the edit never sees it, auto-repeats included.
    for (const bool repeat : {false, true, true}) {
        auto plus = QKeyEvent(QEvent::KeyPress, Qt::Key_Plus, Qt::KeypadModifier, 86, 0, 0, "+", repeat);
        QApplication::sendEvent(stage.edit, &plus);
    }
    // Five events and five entries. F5, which a line edit has no use for, is listed once although
    // it went on to the parents.
    EXPECT_EQ(offered, (std::vector<std::pair<int, bool>>{
                           {Qt::Key_X, false}, {Qt::Key_F5, false}, {Qt::Key_Plus, false}, {Qt::Key_Plus, true},
                           {Qt::Key_Plus, true}}));
    // The plus events are the ones that carry text, so an empty edit proves that none of them got
    // through.
    EXPECT_EQ(stage.edit->text(), "");
}

TEST_F(ShortCutHandler, AHandlerSetAgainReplacesTheOldOneAndNoneLeavesKeysAlone)
{
    KeyStage stage;
    int first = 0;
    int second = 0;
    // Setting a handler replaces the one before, so this one must never count.
    Application->SetOnShortCut([&](const QKeyEvent&, bool&) { ++first; });
    Application->SetOnShortCut([&](const QKeyEvent&, bool& handled) {
        ++second;
        handled = true;
    });
    auto a = QKeyEvent(QEvent::KeyPress, Qt::Key_A, Qt::NoModifier, 38, 0, 0, "a");
    QApplication::sendEvent(stage.edit, &a);
    Application->SetOnShortCut(nullptr);
    auto b = QKeyEvent(QEvent::KeyPress, Qt::Key_B, Qt::NoModifier, 56, 0, 0, "b");
    QApplication::sendEvent(stage.edit, &b);
    EXPECT_EQ(first, 0);
    EXPECT_EQ(second, 1);
    // "a" was taken by the second handler; "b" came after the handler was removed and was typed as
    // usual.
    EXPECT_EQ(stage.edit->text(), "b");
}

} // namespace

// The key-state tracker behind GetAsyncKeyState and the one mapping from Qt
// keys to virtual-key codes, fed through a real widget's event stream.

#include "WinKeyState.h"
#include "WinWindowTestSupport.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QKeyEvent>
#include <QWidget>

#include <memory>

namespace {

// X11/evdev key codes of the keys the tests press.
constexpr uint32_t ScanLeftAlt = 64;
// Qt reports Key_Alt for either side, so only the scan code tells right from left. X11 codes are
// the evdev codes plus 8: 100 becomes 108.
constexpr uint32_t ScanRightAlt = 108;
// The key's place on the keyboard, the same whether it types "1" or, with Shift, "!".
constexpr uint32_t ScanDigitOne = 10;

// The tracked states are shared by the whole process, not held by the fixture, so they are reset
// before and after each test. Otherwise a key left down by one test would still be down in the
// next.
class KeyState : public ::testing::Test
{
protected:
    KeyState()
    {
        // Qt needs the application object before the first widget is made.
        winapitest::testApplication();
        widget = std::make_unique<QWidget>();
        InstallKeyStateTracker();
        ResetKeyStates();
    }
    ~KeyState() override { ResetKeyStates(); }

    // The key event reaches a widget through the application, as a real
    // key press does.
    void send(QEvent::Type type, int key, Qt::KeyboardModifiers modifiers, uint32_t scanCode)
    {
        // The scan code goes in as the native one; native virtual key and native modifiers stay 0,
        // so the tracker has to manage with key, modifiers and scan code.
        QKeyEvent event(type, key, modifiers, scanCode, 0, 0);
        // Delivery is synchronous, so a query right after a press or release already sees its
        // effect.
        QCoreApplication::sendEvent(widget.get(), &event);
    }
    // The default scan code 0 stands for an event that names no physical key.
    void press(int key, Qt::KeyboardModifiers modifiers = Qt::NoModifier, uint32_t scanCode = 0)
    {
        send(QEvent::KeyPress, key, modifiers, scanCode);
    }
    void release(int key, Qt::KeyboardModifiers modifiers = Qt::NoModifier, uint32_t scanCode = 0)
    {
        send(QEvent::KeyRelease, key, modifiers, scanCode);
    }

    std::unique_ptr<QWidget> widget;
};

TEST_F(KeyState, LeftAltPressedSinceTheLastQueryThenHeld)
{
    press(Qt::Key_Alt, Qt::AltModifier, ScanLeftAlt);
    // The high bit 0x8000 means down now, the low bit 0x0001 means pressed since the last query.
    // Asking clears the low bit, so the second query gives 0x8000 alone.
    EXPECT_EQ(GetAsyncKeyState(VirtualKeyLeftAlt), 0x8001);
    EXPECT_EQ(GetAsyncKeyState(VirtualKeyLeftAlt), 0x8000);
    // The generic key keeps a press bit of its own: the two queries for the left key did not use
    // it up.
    EXPECT_EQ(GetAsyncKeyState(VirtualKeyAlt), 0x8001);
    EXPECT_EQ(GetAsyncKeyState(VirtualKeyRightAlt), 0);
    release(Qt::Key_Alt, Qt::NoModifier, ScanLeftAlt);
    // Up again, and the press bit was taken by the earlier query, so nothing is left.
    EXPECT_EQ(GetAsyncKeyState(VirtualKeyLeftAlt), 0);
    EXPECT_EQ(GetAsyncKeyState(VirtualKeyAlt), 0);
}

TEST_F(KeyState, RightAltIsNotLeftAlt)
{
    press(Qt::Key_Alt, Qt::AltModifier, ScanRightAlt);
    EXPECT_EQ(GetAsyncKeyState(VirtualKeyLeftAlt), 0);
    // One press sets the side's own code and the generic one, each with its press bit, while the
    // left side stays at 0.
    EXPECT_EQ(GetAsyncKeyState(VirtualKeyRightAlt), 0x8001);
    EXPECT_EQ(GetAsyncKeyState(VirtualKeyAlt), 0x8001);
    release(Qt::Key_Alt, Qt::NoModifier, ScanRightAlt);
}

TEST_F(KeyState, PressedAndReleasedBetweenQueriesLeavesThePressBit)
{
    press(Qt::Key_Control, Qt::ControlModifier, 37);
    release(Qt::Key_Control, Qt::NoModifier, 37);
    // Not down any more, but the press in between is still reported, once. Code that polls thus
    // does not miss a short tap.
    EXPECT_EQ(GetAsyncKeyState(VirtualKeyControl), 0x0001);
    EXPECT_EQ(GetAsyncKeyState(VirtualKeyControl), 0);
}

TEST_F(KeyState, BothSidesHeldKeepTheGenericKeyDown)
{
    press(Qt::Key_Shift, Qt::ShiftModifier, 50);
    press(Qt::Key_Shift, Qt::ShiftModifier, 62);
    // Shift stays in the modifiers because the right key, scan code 62, is still held. The sides
    // have to be tracked separately, as the generic key may go up only when both are released.
    release(Qt::Key_Shift, Qt::ShiftModifier, 50);
    // The mask leaves out the press bit, since only being held matters here.
    EXPECT_EQ(GetAsyncKeyState(VirtualKeyShift) & 0x8000, 0x8000);
    release(Qt::Key_Shift, Qt::NoModifier, 62);
    EXPECT_EQ(GetAsyncKeyState(VirtualKeyShift) & 0x8000, 0);
}

// The program's own key events carry no timestamp and the same helper sends
// them from the same address: after a reset (the application lost the
// keyboard) the next one is a new press, not the last one passed on again.
TEST_F(KeyState, APressAfterAResetCountsThoughItLooksLikeTheLastOne)
{
    press(Qt::Key_Shift, Qt::ShiftModifier, 50);
    EXPECT_EQ(GetAsyncKeyState(VirtualKeyShift), 0x8001);
    ResetKeyStates();
    // The reset clears the held bit and the press bit together, although no release event came.
    EXPECT_EQ(GetAsyncKeyState(VirtualKeyShift), 0);
    press(Qt::Key_Shift, Qt::ShiftModifier, 50);
    EXPECT_EQ(GetAsyncKeyState(VirtualKeyShift), 0x8001);
    EXPECT_EQ(GetAsyncKeyState(VirtualKeyLeftShift), 0x8001);
    release(Qt::Key_Shift, Qt::NoModifier, 50);
    EXPECT_EQ(GetAsyncKeyState(VirtualKeyShift), 0);
}

TEST_F(KeyState, AltGrIsNeitherControlNorAlt)
{
    // The scan code is that of the right Alt key, but the Qt key is AltGr, and this decides: no
    // Alt code is set, not even the right one.
    press(Qt::Key_AltGr, Qt::GroupSwitchModifier, ScanRightAlt);
    EXPECT_EQ(GetAsyncKeyState(VirtualKeyControl), 0);
    EXPECT_EQ(GetAsyncKeyState(VirtualKeyAlt), 0);
    EXPECT_EQ(GetAsyncKeyState(VirtualKeyRightAlt), 0);
    release(Qt::Key_AltGr, Qt::NoModifier, ScanRightAlt);
}

TEST_F(KeyState, ShiftedDigitIsTheDigitKeyWithShift)
{
    press(Qt::Key_Shift, Qt::ShiftModifier, 50);
    // Qt names the typed character, "!", whereas the virtual key is that of the physical digit
    // key, 0x31. The scan code makes the link.
    press(Qt::Key_Exclam, Qt::ShiftModifier, ScanDigitOne);
    EXPECT_EQ(GetAsyncKeyState(0x31), 0x8001);
    EXPECT_EQ(GetAsyncKeyState(VirtualKeyShift) & 0x8000, 0x8000);
    release(Qt::Key_Exclam, Qt::ShiftModifier, ScanDigitOne);
    release(Qt::Key_Shift, Qt::NoModifier, 50);
}

// Letters and digits map to their ASCII values. Keypad digits count from 0x60, so 5 gives 0x65,
// and function keys from 0x70, so F24 gives 0x70 + 23 = 0x87. "=" with Shift on scan code 19 is
// the 0 key of a German keyboard. An expected code of 0, as for AltGr, means that the key has
// none.
TEST(VirtualKeys, MappingOfQtKeys)
{
    struct Case
    {
        int key;
        Qt::KeyboardModifiers modifiers;
        uint32_t scanCode;
        uint16_t code;
    };
    const Case cases[] = {
        {Qt::Key_A, Qt::NoModifier, 38, 0x41},
        {Qt::Key_Z, Qt::ShiftModifier, 52, 0x5A},
        {Qt::Key_1, Qt::NoModifier, ScanDigitOne, 0x31},
        {Qt::Key_Exclam, Qt::ShiftModifier, ScanDigitOne, 0x31},
        {Qt::Key_Equal, Qt::ShiftModifier, 19, 0x30},
        {Qt::Key_5, Qt::KeypadModifier, 84, 0x65},
        {Qt::Key_0, Qt::KeypadModifier, 90, 0x60},
        {Qt::Key_Slash, Qt::KeypadModifier, 106, 0x6F},
        {Qt::Key_Asterisk, Qt::KeypadModifier, 63, 0x6A},
        {Qt::Key_F1, Qt::NoModifier, 67, 0x70},
        {Qt::Key_F24, Qt::NoModifier, 0, 0x87},
        {Qt::Key_Shift, Qt::ShiftModifier, 50, 0xA0},
        {Qt::Key_Shift, Qt::ShiftModifier, 62, 0xA1},
        {Qt::Key_Control, Qt::ControlModifier, 105, 0xA3},
        {Qt::Key_Super_L, Qt::NoModifier, 133, 0x5B},
        {Qt::Key_Super_R, Qt::NoModifier, 134, 0x5C},
        {Qt::Key_AltGr, Qt::NoModifier, ScanRightAlt, 0},
        {Qt::Key_PageDown, Qt::NoModifier, 117, 0x22},
        {Qt::Key_Escape, Qt::NoModifier, 9, 0x1B},
    };
    // The key is printed in hexadecimal, the way Qt's key values are usually written.
    for (const Case& c : cases)
        EXPECT_EQ(VirtualKeyFromQt(c.key, c.modifiers, c.scanCode), c.code) << std::hex << c.key;
}

// One physical key must give one code whatever it types: scan code 20 stays 0xDB for "ß", "?" and,
// with AltGr, the backslash. The keypad modifier separates equal symbols, so "+" is 0xBB on the
// main block and 0x6B on the keypad.
TEST(VirtualKeys, GermanOemKeysByThePhysicalKeyWithAndWithoutShift)
{
    struct Case
    {
        int key;
        Qt::KeyboardModifiers modifiers;
        uint32_t scanCode;
        uint16_t code;
    };
    const Case cases[] = {
        {Qt::Key_ssharp, Qt::NoModifier, 20, 0xDB},
        {Qt::Key_Question, Qt::ShiftModifier, 20, 0xDB},
        {Qt::Key_Backslash, Qt::GroupSwitchModifier, 20, 0xDB},
        {Qt::Key_Udiaeresis, Qt::NoModifier, 34, 0xBA},
        {Qt::Key_Udiaeresis, Qt::ShiftModifier, 34, 0xBA},
        {Qt::Key_NumberSign, Qt::NoModifier, 51, 0xBF},
        {Qt::Key_Apostrophe, Qt::ShiftModifier, 51, 0xBF},
        {Qt::Key_Less, Qt::NoModifier, 94, 0xE2},
        {Qt::Key_Greater, Qt::ShiftModifier, 94, 0xE2},
        {Qt::Key_Dead_Circumflex, Qt::NoModifier, 49, 0xDC},
        {Qt::Key_degree, Qt::ShiftModifier, 49, 0xDC},
        {Qt::Key_Odiaeresis, Qt::NoModifier, 47, 0xC0},
        {Qt::Key_Adiaeresis, Qt::NoModifier, 48, 0xDE},
        {Qt::Key_Dead_Acute, Qt::NoModifier, 21, 0xDD},
        {Qt::Key_Comma, Qt::NoModifier, 59, 0xBC},
        {Qt::Key_Semicolon, Qt::ShiftModifier, 59, 0xBC},
        {Qt::Key_Period, Qt::NoModifier, 60, 0xBE},
        {Qt::Key_Minus, Qt::NoModifier, 61, 0xBD},
        {Qt::Key_Underscore, Qt::ShiftModifier, 61, 0xBD},
        // The main "+" and the keypad's.
        {Qt::Key_Plus, Qt::NoModifier, 35, 0xBB},
        {Qt::Key_Asterisk, Qt::ShiftModifier, 35, 0xBB},
        {Qt::Key_Plus, Qt::KeypadModifier, 86, 0x6B},
        {Qt::Key_Minus, Qt::KeypadModifier, 82, 0x6D},
        {Qt::Key_Comma, Qt::KeypadModifier, 91, 0x6E},
        // Without a scan code (events made by code), by the unshifted symbol.
        {Qt::Key_ssharp, Qt::NoModifier, 0, 0xDB},
        {Qt::Key_Plus, Qt::NoModifier, 0, 0xBB},
        {Qt::Key_AsciiCircum, Qt::NoModifier, 0, 0xDC},
        // AltGr symbols on letter keys ("@" on Q) have no code.
        {Qt::Key_At, Qt::GroupSwitchModifier, 24, 0},
        {Qt::Key_currency, Qt::GroupSwitchModifier, 26, 0},
        {Qt::Key_Menu, Qt::NoModifier, 135, 0x5D},
    };
    // The stream goes back to decimal for the scan code, which is how the table writes it.
    for (const Case& c : cases)
        EXPECT_EQ(VirtualKeyFromQt(c.key, c.modifiers, c.scanCode), c.code) << std::hex << c.key << " " << std::dec
                                                                          << c.scanCode;
}

} // namespace

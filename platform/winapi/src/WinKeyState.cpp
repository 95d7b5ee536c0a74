#include "WinKeyState.h"

#include <QCoreApplication>
#include <QEvent>
#include <QKeyEvent>
#include <QObject>

#include <array>

namespace {

// X11/evdev key codes that tell the sides of the modifier keys and the
// digit row apart (Qt reports the symbol the layout gives, not the key).
constexpr uint32_t ScanRightShift = 62;
constexpr uint32_t ScanRightControl = 105;
constexpr uint32_t ScanRightAlt = 108;
constexpr uint32_t ScanRightSuper = 134;
constexpr uint32_t ScanDigitOne = 10;
constexpr uint32_t ScanDigitZero = 19;

uint16_t keypadCode(int key)
{
    if (key >= Qt::Key_0 && key <= Qt::Key_9)
        return static_cast<uint16_t>(0x60 + (key - Qt::Key_0));
    switch (key) {
    case Qt::Key_Asterisk: return 0x6A;
    case Qt::Key_Plus: return 0x6B;
    case Qt::Key_Minus: return 0x6D;
    case Qt::Key_Period:
    case Qt::Key_Comma: return 0x6E;
    case Qt::Key_Slash: return 0x6F;
    case Qt::Key_Enter:
    case Qt::Key_Return: return 0x0D;
    default: return 0;
    }
}

// The OEM keys of a German keyboard by the physical key (X11 key code =
// evdev code + 8), so that the Shift and AltGr meanings of a key give its one
// code, as on Windows.
struct OemKey
{
    uint32_t scanCode;
    int key;        // the key's unshifted meaning, for events without a scan code
    uint16_t code;
};
constexpr std::array<OemKey, 12> OemKeys{{
    {49, Qt::Key_Dead_Circumflex, 0xDC}, // ^ and °
    {20, Qt::Key_ssharp, 0xDB},          // ß ? and backslash
    {21, Qt::Key_Dead_Acute, 0xDD},      // ´ and `
    {34, Qt::Key_Udiaeresis, 0xBA},      // ü
    {35, Qt::Key_Plus, 0xBB},            // + * and ~
    {47, Qt::Key_Odiaeresis, 0xC0},      // ö
    {48, Qt::Key_Adiaeresis, 0xDE},      // ä
    {51, Qt::Key_NumberSign, 0xBF},      // # and '
    {94, Qt::Key_Less, 0xE2},            // < > and |
    {59, Qt::Key_Comma, 0xBC},           // , and ;
    {60, Qt::Key_Period, 0xBE},          // . and :
    {61, Qt::Key_Minus, 0xBD},           // - and _
}};

uint16_t oemCode(int key, uint32_t nativeScanCode)
{
    for (const OemKey& oem : OemKeys) {
        if (nativeScanCode != 0 ? oem.scanCode == nativeScanCode : oem.key == key)
            return oem.code;
    }
    if (nativeScanCode == 0 && key == Qt::Key_AsciiCircum)
        return 0xDC;
    return 0;
}

uint16_t plainCode(int key)
{
    switch (key) {
    case Qt::Key_Backspace: return 0x08;
    case Qt::Key_Tab:
    case Qt::Key_Backtab: return 0x09;
    case Qt::Key_Return:
    case Qt::Key_Enter: return 0x0D;
    case Qt::Key_Pause: return 0x13;
    case Qt::Key_CapsLock: return 0x14;
    case Qt::Key_Escape: return 0x1B;
    case Qt::Key_Space: return 0x20;
    case Qt::Key_PageUp: return 0x21;
    case Qt::Key_PageDown: return 0x22;
    case Qt::Key_End: return 0x23;
    case Qt::Key_Home: return 0x24;
    case Qt::Key_Left: return 0x25;
    case Qt::Key_Up: return 0x26;
    case Qt::Key_Right: return 0x27;
    case Qt::Key_Down: return 0x28;
    case Qt::Key_Print: return 0x2C;
    case Qt::Key_Insert: return 0x2D;
    case Qt::Key_Delete: return 0x2E;
    case Qt::Key_Super_L: return 0x5B;
    case Qt::Key_Super_R: return 0x5C;
    case Qt::Key_Menu: return 0x5D;
    case Qt::Key_NumLock: return 0x90;
    case Qt::Key_ScrollLock: return 0x91;
    default: return 0;
    }
}

// Down keys and keys pressed since their last query, by virtual-key code.
struct KeyTable
{
    std::array<bool, 256> down{};
    std::array<bool, 256> pressedSinceQuery{};
};

KeyTable& keys()
{
    static KeyTable table;
    return table;
}

// The generic code of a sided modifier, 0 for other codes.
int32_t genericOf(int32_t code)
{
    switch (code) {
    case VirtualKeyLeftShift:
    case VirtualKeyRightShift: return VirtualKeyShift;
    case VirtualKeyLeftControl:
    case VirtualKeyRightControl: return VirtualKeyControl;
    case VirtualKeyLeftAlt:
    case VirtualKeyRightAlt: return VirtualKeyAlt;
    default: return 0;
    }
}

// The last key event the filter counted. A key event reaches the filter once
// per receiver on its way up the widget chain; the copies have the same
// address and fields. Forgotten with the key states, so that a press after a
// reset counts even when it looks like the last one (events the program
// sends itself carry no timestamp and may reuse an address).
struct SeenKeyEvent
{
    const QEvent* event = nullptr;
    QEvent::Type type = QEvent::None;
    int key = 0;
    uint32_t scanCode = 0;
    uint64_t timestamp = 0;

    bool operator==(const SeenKeyEvent&) const = default;
};

SeenKeyEvent& lastSeenKeyEvent()
{
    static SeenKeyEvent seen;
    return seen;
}

// The same event passed on to a parent widget.
bool seenBefore(const QKeyEvent& event)
{
    const SeenKeyEvent now{&event, event.type(), event.key(), event.nativeScanCode(), event.timestamp()};
    const bool same = now == lastSeenKeyEvent();
    lastSeenKeyEvent() = now;
    return same;
}

class KeyStateFilter : public QObject
{
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        switch (event->type()) {
        case QEvent::KeyPress:
        case QEvent::KeyRelease:
            // The window's own copy is counted.
            if (watched != nullptr && watched->isWidgetType() && seenBefore(*static_cast<QKeyEvent*>(event)))
                break;
            RecordKeyEvent(*static_cast<QKeyEvent*>(event));
            break;
        case QEvent::ApplicationDeactivate:
            ResetKeyStates();
            break;
        default:
            break;
        }
        return false;
    }
};

KeyStateFilter* installedFilter = nullptr;

} // namespace

uint16_t VirtualKeyFromQt(int qtKey, Qt::KeyboardModifiers modifiers, uint32_t nativeScanCode)
{
    if (modifiers.testFlag(Qt::KeypadModifier)) {
        if (const uint16_t code = keypadCode(qtKey); code != 0)
            return code;
    }
    if (qtKey >= Qt::Key_A && qtKey <= Qt::Key_Z)
        return static_cast<uint16_t>(0x41 + (qtKey - Qt::Key_A));
    if (qtKey >= Qt::Key_0 && qtKey <= Qt::Key_9)
        return static_cast<uint16_t>(0x30 + (qtKey - Qt::Key_0));
    if (nativeScanCode >= ScanDigitOne && nativeScanCode <= ScanDigitZero)
        return static_cast<uint16_t>(nativeScanCode == ScanDigitZero ? 0x30 : 0x31 + (nativeScanCode - ScanDigitOne));
    if (qtKey >= Qt::Key_F1 && qtKey <= Qt::Key_F24)
        return static_cast<uint16_t>(0x70 + (qtKey - Qt::Key_F1));
    switch (qtKey) {
    case Qt::Key_Shift:
        return static_cast<uint16_t>(nativeScanCode == ScanRightShift ? VirtualKeyRightShift : VirtualKeyLeftShift);
    case Qt::Key_Control:
        return static_cast<uint16_t>(nativeScanCode == ScanRightControl ? VirtualKeyRightControl
                                                                        : VirtualKeyLeftControl);
    case Qt::Key_Alt:
        return static_cast<uint16_t>(nativeScanCode == ScanRightAlt ? VirtualKeyRightAlt : VirtualKeyLeftAlt);
    case Qt::Key_Meta:
        return static_cast<uint16_t>(nativeScanCode == ScanRightSuper ? 0x5C : 0x5B);
    case Qt::Key_AltGr:
        return 0;
    default:
        if (const uint16_t code = plainCode(qtKey); code != 0)
            return code;
        return oemCode(qtKey, nativeScanCode);
    }
}

uint16_t VirtualKeyOf(const QKeyEvent& event)
{
    return VirtualKeyFromQt(event.key(), event.modifiers(), event.nativeScanCode());
}

void InstallKeyStateTracker()
{
    QCoreApplication* application = QCoreApplication::instance();
    if (installedFilter != nullptr || application == nullptr)
        return;
    installedFilter = new KeyStateFilter(application);   // the application owns it
    application->installEventFilter(installedFilter);
}

uint16_t GetAsyncKeyState(int32_t virtualKey)
{
    InstallKeyStateTracker();
    if (virtualKey < 0 || virtualKey > 255)
        return 0;
    KeyTable& table = keys();
    const auto k = static_cast<size_t>(virtualKey);
    uint16_t state = table.down[k] ? 0x8000 : 0;
    if (table.pressedSinceQuery[k])
        state |= 0x0001;
    table.pressedSinceQuery[k] = false;
    return state;
}

void RecordKeyEvent(const QKeyEvent& event)
{
    const uint16_t code = VirtualKeyOf(event);
    if (code == 0 || code > 255)
        return;
    KeyTable& table = keys();
    const bool press = event.type() == QEvent::KeyPress;
    auto note = [&](int32_t c) {
        const auto k = static_cast<size_t>(c);
        if (press && !event.isAutoRepeat())
            table.pressedSinceQuery[k] = true;
        table.down[k] = press;
    };
    note(code);
    if (const int32_t generic = genericOf(code); generic != 0) {
        if (press) {
            note(generic);
        } else {
            // The generic key stays down while the other side is held.
            const int32_t other = code ^ 1;
            table.down[static_cast<size_t>(generic)] = table.down[static_cast<size_t>(other)];
        }
    }
}

void ResetKeyStates()
{
    KeyTable& table = keys();
    table.down.fill(false);
    table.pressedSinceQuery.fill(false);
    lastSeenKeyEvent() = SeenKeyEvent{};
}

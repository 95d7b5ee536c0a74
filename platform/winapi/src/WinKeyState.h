#pragma once
// The keyboard as the Windows key-state calls see it: one mapping from Qt
// keys to virtual-key codes, and one application-wide tracker behind
// GetAsyncKeyState. GUI thread only.

#include <cstdint>

#include <Qt>

class QKeyEvent;

// Virtual-key codes of the modifier keys (the generic one and its left and
// right key).
constexpr int32_t VirtualKeyShift = 0x10;
constexpr int32_t VirtualKeyControl = 0x11;
constexpr int32_t VirtualKeyAlt = 0x12;
constexpr int32_t VirtualKeyLeftShift = 0xA0;
constexpr int32_t VirtualKeyRightShift = 0xA1;
constexpr int32_t VirtualKeyLeftControl = 0xA2;
constexpr int32_t VirtualKeyRightControl = 0xA3;
constexpr int32_t VirtualKeyLeftAlt = 0xA4;
constexpr int32_t VirtualKeyRightAlt = 0xA5;

// The virtual-key code of a key: letters and digits by the physical key's
// unshifted meaning (Shift+1 is 0x31), keypad keys 0x60 to 0x6F, F1 to F24
// 0x70 to 0x87, the modifiers by side (the native scan code tells left from
// right; none counts as left), the Super keys 0x5B and 0x5C, the OEM keys of
// a German keyboard (0xBA to 0xC0, 0xDB to 0xDE, 0xE2) by the physical key
// (the native scan code; by the unshifted symbol without one). AltGr, AltGr
// symbols on letter keys ("@") and keys without a code give 0.
uint16_t VirtualKeyFromQt(int qtKey, Qt::KeyboardModifiers modifiers, uint32_t nativeScanCode);
uint16_t VirtualKeyOf(const QKeyEvent& event);

// Puts the tracker on the application (once; nothing without an
// application). Every key press and release passes it before the focused
// widget sees it.
void InstallKeyStateTracker();
// 0x8000 while the key is down, | 0x0001 when it was pressed since the
// previous query of that code. The generic Shift, Control and Alt codes
// answer for either side. Installs the tracker when it is not yet.
uint16_t GetAsyncKeyState(int32_t virtualKey);
// What the tracker does with a key event (press or release); also for keys
// a caller sees outside the application's event stream.
void RecordKeyEvent(const QKeyEvent& event);
// Every key up and no press noted (the application lost the keyboard).
void ResetKeyStates();

#pragma once
// The class library's shift set of a mouse or key event: the three modifier
// keys and the three mouse buttons held at that moment. Ctrl is the Control
// modifier (never the Meta key), so the set means the same on every desktop.

#include <Qt>

#include <cstdint>
#include <initializer_list>

enum TShiftFlag : uint8_t {
    ssShift = 0x01,
    ssAlt = 0x02,
    ssCtrl = 0x04,
    ssLeft = 0x08,
    ssRight = 0x10,
    ssMiddle = 0x20,
};

class TShiftState
{
public:
    constexpr TShiftState() = default;
    constexpr TShiftState(std::initializer_list<TShiftFlag> flags)
    {
        for (TShiftFlag flag : flags)
            m_bits = static_cast<uint8_t>(m_bits | flag);
    }

    constexpr bool Contains(TShiftFlag flag) const { return (m_bits & flag) != 0; }
    constexpr bool Empty() const { return m_bits == 0; }
    constexpr uint8_t Bits() const { return m_bits; }
    constexpr TShiftState& operator<<(TShiftFlag flag)
    {
        m_bits = static_cast<uint8_t>(m_bits | flag);
        return *this;
    }
    constexpr TShiftState& operator>>(TShiftFlag flag)
    {
        m_bits = static_cast<uint8_t>(m_bits & ~flag);
        return *this;
    }
    constexpr bool operator==(const TShiftState&) const = default;

    // The keys of Qt's modifiers and the buttons of Qt's button set (Qt's
    // Meta and keypad bits take no part).
    static TShiftState FromQt(Qt::KeyboardModifiers modifiers, Qt::MouseButtons buttons)
    {
        TShiftState s;
        if (modifiers.testFlag(Qt::ShiftModifier))
            s << ssShift;
        if (modifiers.testFlag(Qt::AltModifier))
            s << ssAlt;
        if (modifiers.testFlag(Qt::ControlModifier))
            s << ssCtrl;
        if (buttons.testFlag(Qt::LeftButton))
            s << ssLeft;
        if (buttons.testFlag(Qt::RightButton))
            s << ssRight;
        if (buttons.testFlag(Qt::MiddleButton))
            s << ssMiddle;
        return s;
    }

private:
    uint8_t m_bits = 0;
};

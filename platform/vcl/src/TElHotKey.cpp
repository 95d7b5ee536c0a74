/*
 * Shows a key combination and lets the user set it by pressing it. Key presses are caught in
 * event(), turned into a key code with modifier bits by keyPressEvent and stored by SetHotKey.
 * SetText ends there as well, so the value, the shown text and OnChange stay in step.
 */
#include "TElHotKey.h"

#include "ShortCuts.h"
#include "WinKeyState.h"

#include <QKeyEvent>

namespace {

bool isModifierKey(uint16_t code)
{
    return (code >= VirtualKeyShift && code <= VirtualKeyAlt) || (code >= VirtualKeyLeftShift && code <= VirtualKeyRightAlt);
}

} // namespace

TElHotKey::TElHotKey(QWidget* parent) : QLineEdit(parent)
{
    setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    // The text is the value's; nothing is typed, pasted or dropped into it.
    setContextMenuPolicy(Qt::NoContextMenu);
    setAcceptDrops(false);
    setReadOnly(true);
    // Flat, so that the key text has the control's whole height.
    setFrame(false);
    setTextMargins(2, 0, 2, 0);
    setAttribute(Qt::WA_InputMethodEnabled, false);
}

void TElHotKey::SetHotKey(uint16_t value)
{
    // Compared before the value is overwritten; setting the same value again refreshes the text
    // but does not run OnChange.
    const bool changed = value != m_value;
    m_value = value;
    setText(QString::fromStdString(ShortCutToText(value)));
    if (changed && OnChange)
        OnChange();
}

TQVString TElHotKey::Text() const
{
    return text().toStdString();
}

void TElHotKey::SetText(const TQVString& text)
{
    SetHotKey(TextToShortCut(text));
}

void TElHotKey::SetHint(const TQVString& hint)
{
    m_hint = hint;
    // The hint is kept while hints are off, so SetShowHint can bring it back.
    setToolTip(m_showHint ? QString::fromStdString(hint) : QString());
}

void TElHotKey::SetShowHint(bool show)
{
    m_showHint = show;
    setToolTip(show ? QString::fromStdString(m_hint) : QString());
}

bool TElHotKey::event(QEvent* event)
{
    // Tab and Backtab are keys to hold, not a move of the focus.
    if (event->type() == QEvent::KeyPress) {
        keyPressEvent(static_cast<QKeyEvent*>(event));
        return true;
    }
    if (event->type() == QEvent::ShortcutOverride) {
        // Accepting this makes Qt deliver the combination as a key press here instead of
        // triggering a shortcut that uses it.
        event->accept();
        return true;
    }
    return QLineEdit::event(event);
}

void TElHotKey::keyPressEvent(QKeyEvent* event)
{
    event->accept();
    const uint16_t code = VirtualKeyOf(*event);
    // A modifier held alone leaves the old value. The key code must fit the low byte, with the
    // modifier bits added to it: Ctrl+Shift+A is 0x41 with the Ctrl and Shift bits.
    if (code == 0 || code > 0xFF || isModifierKey(code))
        return;
    uint16_t value = code;
    const Qt::KeyboardModifiers modifiers = event->modifiers();
    if (modifiers.testFlag(Qt::ShiftModifier))
        value |= ShortCutShiftBit;
    if (modifiers.testFlag(Qt::ControlModifier))
        value |= ShortCutCtrlBit;
    if (modifiers.testFlag(Qt::AltModifier))
        value |= ShortCutAltBit;
    SetHotKey(value);
}

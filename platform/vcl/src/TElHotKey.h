#pragma once
// The hot-key control: an edit-like field, its text right-aligned, holding a
// shortcut value (ShortCuts.h) and showing its text. A key typed into it sets
// both, with the Shift, Ctrl and Alt held (the modifier keys alone, and keys
// without a virtual-key code, do nothing); the control types no text of its
// own. OnChange runs for every change of the value, by the user or by code,
// as an edit's does.

#include "TQVString.h"

#include <QLineEdit>

#include <cstdint>
#include <functional>

class TElHotKey : public QLineEdit
{
public:
    explicit TElHotKey(QWidget* parent = nullptr);

    uint16_t HotKey() const { return m_value; }
    void SetHotKey(uint16_t value);
    // The text it shows; setting a text sets the value it converts to (and
    // shows that value's text).
    TQVString Text() const;
    void SetText(const TQVString& text);
    // The function the control stands for (its hint text).
    TQVString Hint() const { return m_hint; }
    void SetHint(const TQVString& hint);
    // Whether the hint shows as a tooltip.
    bool ShowHint() const { return m_showHint; }
    void SetShowHint(bool show);

    std::function<void()> OnChange;
    intptr_t Tag = 0;

protected:
    bool event(QEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    uint16_t m_value = 0;
    TQVString m_hint;
    bool m_showHint = false;
};

#pragma once
// The class library's screen object, as far as the program asks it: the
// active form. It is the form whose window Qt has activated, unless a form
// was set as active (tests, and code that activates a form itself), which
// holds until it is cleared or goes away.

#include <QPointer>

class TForm;

class TScreen
{
public:
    TForm* ActiveForm() const;
    // Sets the active form; null returns to Qt's active window.
    void SetActiveForm(TForm* form) { m_active = form; m_set = form != nullptr; }

private:
    QPointer<TForm> m_active;
    bool m_set = false;
};

// The one screen object of the process.
extern TScreen* const Screen;

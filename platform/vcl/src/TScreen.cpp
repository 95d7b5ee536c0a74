/*
 * Answers ActiveForm from the form set by hand, else from Qt's active window.
 */
#include "TScreen.h"

#include "TForm.h"

#include <QApplication>

namespace {
TScreen ScreenObject;
}

TScreen* const Screen = &ScreenObject;

TForm* TScreen::ActiveForm() const
{
    if (m_set)
        return m_active.data();
    return dynamic_cast<TForm*>(QApplication::activeWindow());
}

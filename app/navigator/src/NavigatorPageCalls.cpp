/*
 * Passes the repaint request on to the navigation window, or drops it while there is none.
 */
#include "NavigatorPageCalls.h"

#include "TNavigationForm.h"

void RepaintActivePage()
{
    if (NavigationForm != nullptr)
        NavigationForm->RepaintActivePage();
}

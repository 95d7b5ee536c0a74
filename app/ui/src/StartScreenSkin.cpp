/*
 * Runs only the NOT_YET_BUILT marker; the form and widgets passed stay untouched.
 */
#include "StartScreenSkin.h"

#include "NotYetBuilt.h"

void ApplyStartScreenSkin(TForm*, QWidget*, QWidget*)
{
    NOT_YET_BUILT();
}

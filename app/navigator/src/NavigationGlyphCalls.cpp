/*
 * Reads the glyph from the button at each call, keeping no copy.
 */
#include "NavigationGlyphCalls.h"

#include "TNavigationForm.h"

QImage NavigationNoThumbGlyph()
{
    if (NavigationForm == nullptr)
        return QImage();
    return TNavigationForm::GlyphOf(NavigationForm->btnNoThumb);
}

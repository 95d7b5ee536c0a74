#include "NavigationGlyphCalls.h"

#include "NotYetBuilt.h"

QImage NavigationNoThumbGlyph()
{
    NOT_YET_BUILT();
    return QImage();
}

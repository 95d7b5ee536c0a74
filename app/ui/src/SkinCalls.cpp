#include "SkinCalls.h"

#include "NotYetBuilt.h"

QImage* SkinBackgroundPicture()
{
    NOT_YET_BUILT();
    return nullptr;
}

void SetSkinBitmapAlpha(QImage&)
{
    NOT_YET_BUILT();
}

// The controller form's viewer operations that are the viewer's own work:
// each one hands its arguments to the viewer folder.

#include "TNEWDATAFORM.h"

#include "ImageCentre.h"
#include "StoredTransforms.h"
#include "TDataMan.h"

void TNEWDATAFORM::GetImageCentre(int32_t series, int32_t image, float& x, float& y, float& z)
{
    ::GetImageCentre(Context.Store, series, image, x, y, z);
}

void TNEWDATAFORM::ApplyStoredTransforms(int32_t series, int32_t image, bool keepSize)
{
    ::ApplyStoredTransforms(Context.Store, series, image, keepSize);
}

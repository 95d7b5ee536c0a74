// Steps of the bitmap paint shared by the tile and the pictures inside it.

#include "PaintBitmapSteps.h"

namespace {

constexpr uint32_t BitmapStructSize = sizeof(BITMAPHANDLE);

} // namespace

void ConvertPaintCopyTo24(BITMAPHANDLE& bitmap, const BITMAPHANDLE& from)
{
    if (bitmap.BitsPerPixel == 24)
        return;
    const int32_t contrast = L_GetPaintContrast(&from);
    const int32_t intensity = L_GetPaintIntensity(&from);
    L_ColorResBitmap(&bitmap, &bitmap, BitmapStructSize, 24, 4);
    L_SetPaintContrast(&bitmap, contrast);
    L_SetPaintIntensity(&bitmap, intensity);
}

void PreparePaintCopyForSmoothing(BITMAPHANDLE& bitmap, const BITMAPHANDLE& from)
{
    if (L_GetPaintContrast(&from) == 0 && L_GetPaintIntensity(&from) == 0 && L_ToGreyLevels(&bitmap))
        return;
    ConvertPaintCopyTo24(bitmap, from);
}

void CopyPaintRect(BITMAPHANDLE& target, const BITMAPHANDLE& source, int32_t left, int32_t top, int32_t width,
                   int32_t height)
{
    if (L_CopyBitmapRect(&target, &source, BitmapStructSize, left, top, width, height) == LEAD_SUCCESS)
        return;
    L_InitBitmap(&target, BitmapStructSize, width, height, source.BitsPerPixel);
    L_AllocateBitmap(&target, 1);
    L_CopyBitmapProperties(&target, &source);
}

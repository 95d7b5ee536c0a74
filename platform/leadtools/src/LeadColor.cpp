// Colour depth conversion, inversion and the histogram of display bitmaps.

#include "LeadBitmap.h"
#include "LeadBitmapInternal.h"

#include <algorithm>
#include <new>

using namespace lead_detail;

int32_t L_ColorResBitmap(pBITMAPHANDLE target, const BITMAPHANDLE* source, uint32_t structSize,
                         int32_t bitsPerPixel, uint32_t /*flags*/)
{
    if (target == nullptr) {
        return LEAD_ERROR_NO_BITMAP;
    }
    if (CheckStructSize(structSize, "L_ColorResBitmap") != LEAD_SUCCESS) {
        return LEAD_ERROR_INV_STRUCT_SIZE;
    }
    const int32_t status = CheckBitmap(source);
    if (status != LEAD_SUCCESS) {
        return status;
    }
    if (target->DrawingContext) {
        return LEAD_ERROR_BITMAP_IN_USE;
    }
    if (!IsSupportedDepth(bitsPerPixel)) {
        return LEAD_ERROR_INV_BITS_PER_PIXEL;
    }
    BITMAPHANDLE result;
    const int32_t made = ResetPixels(result, source->Width, source->Height, bitsPerPixel);
    if (made != LEAD_SUCCESS) {
        return made;
    }
    result.PaintContrast = source->PaintContrast;
    result.PaintIntensity = source->PaintIntensity;
    std::copy(std::begin(source->Palette), std::end(source->Palette), std::begin(result.Palette));
    const int32_t w = source->Width;
    for (int32_t y = 0; y < source->Height; ++y) {
        const uint8_t* in = RowPtr(*source, y);
        uint8_t* out = RowPtr(result, y);
        if (source->BitsPerPixel == bitsPerPixel) {
            std::copy(in, in + size_t(w) * (bitsPerPixel / 8), out);
        } else if (bitsPerPixel == 24) {
            for (int32_t x = 0; x < w; ++x) {
                const RGBQUAD& e = source->Palette[in[x]];
                out[3 * x] = e.rgbBlue;
                out[3 * x + 1] = e.rgbGreen;
                out[3 * x + 2] = e.rgbRed;
            }
        } else {
            for (int32_t x = 0; x < w; ++x) {
                out[x] = LuminanceToGrey(in[3 * x + 2], in[3 * x + 1], in[3 * x]);
            }
        }
    }
    if (bitsPerPixel == 8 && source->BitsPerPixel == 24) {
        L_DefaultGreyPalette(result.Palette);
    }
    *target = std::move(result);
    return LEAD_SUCCESS;
}

int32_t L_InvertBitmap(pBITMAPHANDLE bitmap)
{
    const int32_t status = CheckWritable(bitmap);
    if (status != LEAD_SUCCESS) {
        return status;
    }
    const size_t bytes = size_t(bitmap->Width) * BytesPerPixel(*bitmap);
    for (int32_t y = 0; y < bitmap->Height; ++y) {
        uint8_t* row = RowPtr(*bitmap, y);
        if (bitmap->BitsPerPixel == 8) {
            for (size_t i = 0; i < bytes; ++i) {
                if (row[i] <= LEAD_GREY_MAX) {
                    row[i] = uint8_t(LEAD_GREY_MAX - row[i]);
                }
            }
        } else {
            for (size_t i = 0; i < bytes; ++i) {
                row[i] = uint8_t(255 - row[i]);
            }
        }
    }
    return LEAD_SUCCESS;
}

int32_t L_GetBitmapHistogram(const BITMAPHANDLE* bitmap, uint32_t* counts, uint32_t countEntries,
                             uint32_t channel)
{
    const int32_t status = CheckBitmap(bitmap);
    if (status != LEAD_SUCCESS) {
        return status;
    }
    if (counts == nullptr || countEntries != 256 || channel != 0) {
        return LEAD_ERROR_INV_PARAMETER;
    }
    for (int32_t y = 0; y < bitmap->Height; ++y) {
        const uint8_t* row = RowPtr(*bitmap, y);
        if (bitmap->BitsPerPixel == 8) {
            for (int32_t x = 0; x < bitmap->Width; ++x) {
                ++counts[row[x]];
            }
        } else {
            for (int32_t x = 0; x < bitmap->Width; ++x, row += 3) {
                ++counts[Luminance(row[2], row[1], row[0])];
            }
        }
    }
    return LEAD_SUCCESS;
}

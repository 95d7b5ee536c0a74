#pragma once
// Services of the viewer windows that the tile painter calls.

#include <cstdint>

struct _BITMAPHANDLE;
struct SerieBilder;
class TFORM_MAIN;

// Which slab picture the series shows instead of its images (1 maximum,
// 2 minimum, 3 mean, 4 blend; the first flag set wins), 0 for none.
int32_t SlabVariant(const SerieBilder* record);

// The slab picture of the rectangle (left, top counted from the bottom, width,
// height) of the image's display bitmap into target (8 bits, that size,
// `bitmap`'s palette and paint adjustments); the parts of the rectangle
// outside the bitmap are black, as the bitmap copy of a tile leaves them.
void CopySlabRect(TFORM_MAIN& viewer, int32_t variant, _BITMAPHANDLE& target, const _BITMAPHANDLE& bitmap,
                  int32_t series, int32_t image, int32_t left, int32_t top, int32_t width, int32_t height);

#pragma once
// Slab pictures: a tile shows, instead of its image's display bitmap, the
// maximum, minimum, mean or blend of the display bitmaps of the images
// around it.

#include "LeadBitmap.h"

#include <cstdint>

class IMprController;
class MprLoading;
class TFORM_MAIN;

enum class SlabKind { Maximum, Minimum, Mean, Blend };

// The 8-bit display bitmaps of the images lo..hi around the current image
// (w / 2 on each side, within the series) combined byte by byte over the
// painted area (left, top counted from the bottom, right and bottom
// exclusive) into destination, whose rows 0.. take the area's rows top...
// The maximum and the minimum use every step-th image only; the mean is the
// integer mean over the images used; the blend lays each image over the ones
// before as an opacity of its own bytes. Images whose bitmap is missing (and
// cannot be built), not 8 bits deep or smaller than the area are left out.
// The destination ends with the current image's palette and paint adjustments.
// form: the controller form (a missing bitmap's builder); below: the store,
// the window values and the imaging library.
void ProjectSlab(IMprController& form, MprLoading& below, SlabKind kind, TFORM_MAIN* viewer,
                 BITMAPHANDLE& destination, int32_t step, int32_t w, int32_t left, int32_t top, int32_t right,
                 int32_t bottom, int32_t current, int32_t series);
// The blend of one byte (new) over another (old).
uint8_t SlabBlendOf(uint8_t oldByte, uint8_t newByte);

#pragma once
// The display set-up of a series whose first image a viewer window was just
// given: display flags, mammography alignment, the scout image from the
// companion slot, Loading cleared, the scout-refresh flag set and a repaint.
// Shared by the viewport loader and the series branch of opening an item.

#include <cstdint>

class TFORM_MAIN;
class TNEWDATAFORM;

void SeriesDisplaySetUp(TNEWDATAFORM& form, TFORM_MAIN& viewer, int32_t series);

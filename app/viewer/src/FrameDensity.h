#pragma once
// The statistics of a region of an image's frame, as the imaging library
// measures them while it renders the frame: shared by the density probe and
// the density measurement.

#include "ImagingEntries.h"
#include "ImagingRecords.h"

#include <cstdint>

class TDataMan;

// Fills the request's four statistics for the frame (the image's current
// frame when frame is -1). The library renders while it measures: it renders
// into a scratch bitmap with copies of the image's control and window
// records, so that the shown frame and the records stay as they are. False,
// with no pixel counted, when nothing could be measured (no such image or
// frame, no store, no library, a failed render). store: the image store the
// image lies in; entries: the imaging library's.
bool MeasureFrameDensity(TDataMan* store, const TImagingEntries* entries, int32_t series, int32_t image,
                         int32_t frame, DensityRequest& request);

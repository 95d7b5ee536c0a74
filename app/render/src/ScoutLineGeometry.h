#pragma once
// Which images give a scout line on which, and the record the imaging library
// computes a line from. The target's study
// and frame of reference fall back to its series' image 1 (and image 2) when
// its own are empty.

#include "ImagingRecords.h"
#include "TQVString.h"
#include "ValueTextParsers.h"

#include <cstdint>

class TDataMan;

bool IsSameStudy(TDataMan& store, int32_t sourceSeries, int32_t sourceImage, int32_t targetImage,
                 int32_t targetSeries);
bool SharesFrameOfReference(TDataMan& store, int32_t sourceSeries, int32_t sourceImage, int32_t targetImage,
                            int32_t targetSeries);
// Study and frame of reference both agree.
bool IsSameFrameOfReference(TDataMan& store, int32_t sourceSeries, int32_t sourceImage, int32_t targetImage,
                            int32_t targetSeries);
// Whether the source image's plane gives a line on the target image (planes
// told apart by IsDifferentSlicePlane with the orientation classes of
// classOf).
bool IsScoutCandidate(TDataMan& store, int32_t sourceSeries, int32_t sourceImage, int32_t targetImage,
                      int32_t targetSeries, const SliceOrientationClass& classOf);
// The candidate of the source series with the lowest (highest) instance
// number, the lower index on equal numbers; -1 when none.
int32_t FindFirstCrossingImage(TDataMan& store, int32_t sourceSeries, int32_t targetSeries,
                               int32_t targetImage, const SliceOrientationClass& classOf);
int32_t FindLastCrossingImage(TDataMan& store, int32_t sourceSeries, int32_t targetSeries,
                              int32_t targetImage, const SliceOrientationClass& classOf);
// Fills both blocks of the record for one pair; nothing when either image is
// not loaded. withBitmapSize enters the target's frame-0 bitmap size.
void FillScanlineParams(TDataMan& store, ::ScanlineParams& params, bool withBitmapSize, int32_t sourceImage,
                        int32_t sourceSeries, int32_t targetImage, int32_t targetSeries);
// Every how many images of a source series of `imageCount` images the
// all-lines mode draws one (ReduceVisibleScanlines).
int32_t ScoutLineStep(int32_t imageCount);

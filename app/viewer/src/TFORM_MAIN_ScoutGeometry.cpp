// The viewer's scout-line choices and the scout inset's size: each member
// hands its images to the rendering folder's work (ScoutLineGeometry.h,
// ScoutInsetSize.h), planes told apart by their orientation classes.

#include "TFORM_MAIN.h"

#include "PatSliceOrient.h"
#include "ScoutInsetSize.h"
#include "ScoutLineGeometry.h"

// Passes the viewer's image store and the caller's arguments on to free functions of the same
// names, and holds no state or logic of its own. The leading :: is essential, because inside a
// member the bare name would find the member itself. Apart from the step, which needs no store,
// the members dereference Store(), so callers must make sure that it exists, as the scout-line
// painting does before its first call.
int32_t TFORM_MAIN::GetScoutInsetSize(const TQVString& axis, int32_t tileExtent, bool printFlag, int32_t scoutImage,
                                      int32_t scoutSeries, int32_t bitmapHeight, int32_t bitmapWidth,
                                      int32_t secondTileExtent)
{
    return ::GetScoutInsetSize(*Store(), axis, tileExtent, printFlag, scoutImage, scoutSeries, bitmapHeight,
                               bitmapWidth, secondTileExtent);
}

// The source is given as series then image, the target as image then series. All four are plain
// integers, so a swapped pair compiles without complaint.
bool TFORM_MAIN::IsSameStudy(int32_t sourceSeries, int32_t sourceImage, int32_t targetImage, int32_t targetSeries)
{
    return ::IsSameStudy(*Store(), sourceSeries, sourceImage, targetImage, targetSeries);
}

bool TFORM_MAIN::SharesFrameOfReference(int32_t sourceSeries, int32_t sourceImage, int32_t targetImage,
                                        int32_t targetSeries)
{
    return ::SharesFrameOfReference(*Store(), sourceSeries, sourceImage, targetImage, targetSeries);
}

bool TFORM_MAIN::IsSameFrameOfReference(int32_t sourceSeries, int32_t sourceImage, int32_t targetImage,
                                        int32_t targetSeries)
{
    return ::IsSameFrameOfReference(*Store(), sourceSeries, sourceImage, targetImage, targetSeries);
}

bool TFORM_MAIN::IsScoutCandidate(int32_t sourceSeries, int32_t sourceImage, int32_t targetImage,
                                  int32_t targetSeries)
{
    return ::IsScoutCandidate(*Store(), sourceSeries, sourceImage, targetImage, targetSeries,
                              ::GetPatSliceOrient);
}

// The scout-line painting takes -1 as no crossing image. Here the target's series comes before its
// image, unlike in the pair tests above.
int32_t TFORM_MAIN::FindFirstCrossingImage(int32_t sourceSeries, int32_t targetSeries, int32_t targetImage)
{
    return ::FindFirstCrossingImage(*Store(), sourceSeries, targetSeries, targetImage, ::GetPatSliceOrient);
}

int32_t TFORM_MAIN::FindLastCrossingImage(int32_t sourceSeries, int32_t targetSeries, int32_t targetImage)
{
    return ::FindLastCrossingImage(*Store(), sourceSeries, targetSeries, targetImage, ::GetPatSliceOrient);
}

// The unnamed string is ignored. Unlike in the tests above, the source image precedes its series.
void TFORM_MAIN::FillScanlineParams(::ScanlineParams& params, bool withBitmapSize, const TQVString&,
                                    int32_t sourceImage, int32_t sourceSeries, int32_t targetImage,
                                    int32_t targetSeries)
{
    ::FillScanlineParams(*Store(), params, withBitmapSize, sourceImage, sourceSeries, targetImage,
                         targetSeries);
}

// The painting keeps images whose number divides evenly by the step, so 4 over 10 images leaves 4
// and 8.
int32_t TFORM_MAIN::ScoutLineStep(int32_t imageCount)
{
    return ::ScoutLineStep(imageCount);
}

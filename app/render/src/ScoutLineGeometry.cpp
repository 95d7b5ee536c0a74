// Which images give a scout line on which, and the record the imaging
// library computes a line from. The library owns the plane geometry; the
// program only chooses the pairs and describes both images to it.

#include "ScoutLineGeometry.h"

#include "ImageStoreRecords.h"
#include "LoadedImages.h"
#include "SettingsGlobals.h"
#include "StoredOrientationImages.h"
#include "TDataMan.h"
#include "ValueTextParsers.h"
#include "WindowValues.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>

namespace {

const DataChange* scoutChange(const TDataMan& store, int32_t series, int32_t image)
{
    return store.HasDataChange(series, image);
}

// Empty when the image has no record, so a missing record and a missing UID look alike to the
// comparisons.
TQVString scoutStudyUid(const TDataMan& store, int32_t series, int32_t image)
{
    const DataChange* change = scoutChange(store, series, image);
    return change != nullptr ? change->StudyInstanceUID : TQVString();
}

TQVString scoutFrameUid(const TDataMan& store, int32_t series, int32_t image)
{
    const DataChange* change = scoutChange(store, series, image);
    return change != nullptr ? change->FrameOfReferenceUID : TQVString();
}

// 0 for an unknown series, which makes the search loops run zero times and return -1.
int32_t scoutImageCount(const TDataMan& store, int32_t series)
{
    const SerieBilder* record = store.HasSerieBilder(series);
    return record != nullptr ? record->ImageCount : 0;
}

// The image whose frame of reference stands for the target: the image
// itself, else image 1 of its series, else image 2 when the series has more.
int32_t frameUidImage(const TDataMan& store, int32_t series, int32_t image)
{
    if (!scoutFrameUid(store, series, image).empty())
        return image;
    // Image 1 is also the answer when there is no image 2 to try, and image 2 is returned without
    // a look at its UID; the caller may therefore still read an empty one.
    if (!scoutFrameUid(store, series, 1).empty() || scoutImageCount(store, series) <= 1)
        return 1;
    return 2;
}

// The last byte is out of strncpy's reach and keeps the zero of memset, so a text that is too long
// is cut but still terminated. size must be at least 1, as size - 1 would wrap at 0.
void scoutCopyText(char* target, size_t size, const char* text)
{
    std::memset(target, 0, size);
    std::strncpy(target, text, size - 1);
}

// The parts of a block both images share.
void fillScoutBlock(ScanlineBlock& block, const DataChange& change, int32_t seriesNumber, const char* imageText)
{
    block.PlaneCount = 1;
    block.Reserved28 = 0;
    block.Reserved32 = 0;
    scoutCopyText(block.Modality, sizeof(block.Modality), "MR");
    scoutCopyText(block.StudyText, sizeof(block.StudyText), "1");
    scoutCopyText(block.ImageText, sizeof(block.ImageText), imageText);
    block.SeriesNumber = seriesNumber;
    block.Reserved560 = 0;
    block.Reserved568 = 0;
    block.HeaderValue = change.ScanHeaderValue;
    block.Reserved578 = 1;
    block.InstanceNumber = change.ScanImageNumber;
    // DICOM order: the row direction in elements 0 to 2, the column direction in 3 to 5.
    std::copy(change.ImagePosition, change.ImagePosition + 3, block.ImagePosition);
    std::copy(change.RowCosines, change.RowCosines + 3, block.ImageOrientation);
    std::copy(change.ColumnCosines, change.ColumnCosines + 3, block.ImageOrientation + 3);
    // A spacing's sign means nothing: a negative one would mirror the line.
    block.RowSpacing = std::fabs(change.RowSpacing);
    block.ColumnSpacing = std::fabs(change.ColumnSpacing);
    block.Rows = change.ScanRows;
    block.Columns = change.ScanColumns;
    block.UseLine = 1;
    block.UsePoint = 0;
}

int32_t scoutSeriesNumber(const TDataMan& store, int32_t series)
{
    const SerieBilder* record = store.HasSerieBilder(series);
    return record != nullptr ? record->SeriesNumber : 0;
}

} // namespace

// Only the target falls back to image 1; the source is compared with its own study, even an empty
// one.
bool IsSameStudy(TDataMan& store, int32_t sourceSeries, int32_t sourceImage, int32_t targetImage,
                 int32_t targetSeries)
{
    TQVString target = scoutStudyUid(store, targetSeries, targetImage);
    if (target.empty())
        target = scoutStudyUid(store, targetSeries, 1);
    return scoutStudyUid(store, sourceSeries, sourceImage) == target;
}

// The fallback of frameUidImage applies to the target only. Two empty UIDs compare equal, so true
// does not prove that a frame of reference is present.
bool SharesFrameOfReference(TDataMan& store, int32_t sourceSeries, int32_t sourceImage, int32_t targetImage,
                            int32_t targetSeries)
{
    return scoutFrameUid(store, sourceSeries, sourceImage) ==
           scoutFrameUid(store, targetSeries, frameUidImage(store, targetSeries, targetImage));
}

bool IsSameFrameOfReference(TDataMan& store, int32_t sourceSeries, int32_t sourceImage, int32_t targetImage,
                            int32_t targetSeries)
{
    // The study comes from the image that gave the frame of reference, or
    // from image 1 when even image 2 had to stand in.
    const int32_t frameImage = frameUidImage(store, targetSeries, targetImage);
    // A target image 7 whose frame came from image 2 is judged by the study of image 1, while a
    // target image 2 in the same place keeps its own study.
    const int32_t studyImage = frameImage == targetImage ? targetImage : 1;
    return scoutFrameUid(store, sourceSeries, sourceImage) ==
               scoutFrameUid(store, targetSeries, frameImage) &&
           scoutStudyUid(store, sourceSeries, sourceImage) == scoutStudyUid(store, targetSeries, studyImage);
}

bool IsScoutCandidate(TDataMan& store, int32_t sourceSeries, int32_t sourceImage, int32_t targetImage,
                      int32_t targetSeries, const SliceOrientationClass& classOf)
{
    const DataChange* source = scoutChange(store, sourceSeries, sourceImage);
    const DataChange* target = scoutChange(store, targetSeries, targetImage);
    if (source == nullptr || target == nullptr)
        return false;
    const auto nine = [](const DataChange& c) {
        return std::array<float, 9>{c.ImagePosition[0], c.ImagePosition[1], c.ImagePosition[2],
                                    c.RowCosines[0],    c.RowCosines[1],    c.RowCosines[2],
                                    c.ColumnCosines[0], c.ColumnCosines[1], c.ColumnCosines[2]};
    };
    const std::array<float, 9> a = nine(*source);
    // All nine values zero means the source carries no plane. A slice at the origin still passes,
    // because its direction cosines are not zero.
    if (std::all_of(a.begin(), a.end(), [](float v) { return v == 0.0f; }))
        return false;
    // The same plane cannot cross itself; the comparison is exact, so planes that differ by
    // rounding go on to the next test.
    if (a == nine(*target))
        return false;
    return IsDifferentSlicePlane(store, sourceSeries, sourceImage, targetSeries, targetImage, classOf);
}

// Walks the source series by its 1-based index but ranks by ScanImageNumber, since the two orders
// may differ.
int32_t FindFirstCrossingImage(TDataMan& store, int32_t sourceSeries, int32_t targetSeries,
                               int32_t targetImage, const SliceOrientationClass& classOf)
{
    int32_t best = -1;
    int32_t bestNumber = 0;
    const int32_t count = scoutImageCount(store, sourceSeries);
    for (int32_t i = 1; i <= count; ++i) {
        const DataChange* change = scoutChange(store, sourceSeries, i);
        // The test for -1 admits the first candidate whatever its number. Images that could not
        // win skip the plane check, and >= keeps the lower index on a tie: candidates numbered 5,
        // 3, 3 give index 2.
        if (change == nullptr || (best != -1 && change->ScanImageNumber >= bestNumber))
            continue;
        if (!IsScoutCandidate(store, sourceSeries, i, targetImage, targetSeries, classOf))
            continue;
        best = i;
        bestNumber = change->ScanImageNumber;
    }
    return best;
}

int32_t FindLastCrossingImage(TDataMan& store, int32_t sourceSeries, int32_t targetSeries,
                              int32_t targetImage, const SliceOrientationClass& classOf)
{
    int32_t best = -1;
    int32_t bestNumber = 0;
    const int32_t count = scoutImageCount(store, sourceSeries);
    for (int32_t i = 1; i <= count; ++i) {
        const DataChange* change = scoutChange(store, sourceSeries, i);
        // Here <= keeps the lower index on a tie: candidates numbered 3, 5, 5 give index 2.
        if (change == nullptr || (best != -1 && change->ScanImageNumber <= bestNumber))
            continue;
        if (!IsScoutCandidate(store, sourceSeries, i, targetImage, targetSeries, classOf))
            continue;
        best = i;
        bestNumber = change->ScanImageNumber;
    }
    return best;
}

void FillScanlineParams(TDataMan& store, ::ScanlineParams& params, bool withBitmapSize, int32_t sourceImage,
                        int32_t sourceSeries, int32_t targetImage, int32_t targetSeries)
{
    // Must precede the dereferences below, which do not test for null; on this return params keeps
    // what it held.
    if (!IsStoredImageLoaded(store, sourceSeries, sourceImage) ||
        !IsStoredImageLoaded(store, targetSeries, targetImage))
        return;
    const DataChange& source = *store.HasDataChange(sourceSeries, sourceImage);
    const DataChange& target = *store.HasDataChange(targetSeries, targetImage);
    const BITMAPHANDLE* bitmap = store.GetLeadBitmap(targetSeries, targetImage, 0);
    const int32_t bitmapWidth = bitmap != nullptr ? bitmap->Width : 0;
    const int32_t bitmapHeight = bitmap != nullptr ? bitmap->Height : 0;

    ScanlineBlock& t = params.Target;
    // The fields from here to the bitmap size are set in the target block only; the source block
    // keeps whatever the caller left in them.
    t.RecordKind = 1;
    t.RecordVersion = 2;
    t.Dimensions = 2;
    std::fill(t.Reserved10, t.Reserved10 + 3, int16_t(0));
    t.BitmapWidth = withBitmapSize ? bitmapWidth : 0;
    t.BitmapHeight = withBitmapSize ? bitmapHeight : 0;
    fillScoutBlock(t, target, scoutSeriesNumber(store, targetSeries), "1");
    t.IsSource = 0;
    t.IsTarget = 1;
    t.Direction = 1;
    if (IsAsymPixelSpacing(store, targetSeries, targetImage)) {
        // The display bitmap is already stretched to square pixels: describe
        // it instead of the stored grid.
        t.RowSpacing = std::fabs(target.ColumnSpacing);
        // With a column spacing of 0.5 and a row spacing of 1.0, r is 0.5: an unturned 256 by 256
        // bitmap becomes 256 columns by 512 rows of 0.5 spacing and still spans 256 down. A zero
        // spacing gives r = 0 and no rows instead of a division by zero.
        const double r = target.RowSpacing != 0.0f
                             ? std::fabs(double(target.ColumnSpacing)) / std::fabs(double(target.RowSpacing))
                             : 0.0;
        const bool turned = IsQuarterTurned(store, targetSeries, targetImage);
        // A quarter turn has exchanged the bitmap's width and height, so they are swapped back
        // here.
        const int32_t along = turned ? bitmapHeight : bitmapWidth;
        const int32_t across = turned ? bitmapWidth : bitmapHeight;
        t.Columns = static_cast<int16_t>(along);
        t.Rows = static_cast<int16_t>(r != 0.0 ? std::trunc(across / r) : 0.0);
        // The library scales its drawing coordinates by the bitmap size over
        // the grid: the stored bitmap's height would stretch the square grid
        // once more, by r.
        if (withBitmapSize) {
            t.BitmapWidth = t.Columns;
            t.BitmapHeight = t.Rows;
        }
    }

    ScanlineBlock& s = params.Source;
    fillScoutBlock(s, source, scoutSeriesNumber(store, sourceSeries), "2");
    s.IsSource = 1;
    s.IsTarget = 0;
    s.Direction = -1;
    if (IsAsymPixelSpacing(store, sourceSeries, sourceImage))
        s.RowSpacing = std::fabs(source.ColumnSpacing);
    // Clears the line ends, so a record used again does not carry over those of an earlier pair.
    s.X1 = 0;
    s.Y1 = 0;
    s.X2 = 0;
    s.Y2 = 0;
}

// Thins the lines as a series grows: 29 images give step 1, 30 to 59 step 2, 60 to 199 step 5, and
// 200 or more step 8. At 60 images that leaves 12 lines. Step 1 also holds whenever
// ReduceVisibleScanlines is off.
int32_t ScoutLineStep(int32_t imageCount)
{
    if (!ReduceVisibleScanlines || imageCount < 30)
        return 1;
    if (imageCount < 60)
        return 2;
    if (imageCount < 200)
        return 5;
    return 8;
}

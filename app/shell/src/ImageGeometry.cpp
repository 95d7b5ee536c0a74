// Where an image lies in the patient (from its object or from the archive's
// image row), the choice of the scout image of a series, and the image
// checks the loaders share.

#include "TNEWDATAFORM.h"

#include "IQVDataElement.h"
#include "ImageReadingSupport.h"
#include "QVNumberText.h"
#include "QVTagAddress.h"
#include "QVTextHelpers.h"
#include "SettingsGlobals.h"
#include "TDataMan.h"
#include "ViewerTruncation.h"

#include <cmath>
#include <cstdlib>
#include <utility>

namespace {

// An odd group number is private in DICOM. Its elements 10A0 to 10B1 hold the geometry as single
// numbers, one value per element, so ReadGeometryTags parses no text.
constexpr uint16_t GeometryPrivateGroup = 0x9911;

// Runs one step; a failure leaves what it would have set as it was.
template <class Step>
void guarded(Step&& step)
{
    try {
        step();
    } catch (...) {
    }
}

// A missing element reads as 0, as in elementInt below, so a caller cannot tell an absent value
// from a stored zero.
float elementFloat(IQVDataset* dataset, uint16_t group, uint16_t element)
{
    const std::unique_ptr<IQVDataElement> found = dataset->getElement(QVTagAddress(group, element, 0));
    return found ? found->getFloat32() : 0.0f;
}

int32_t elementInt(IQVDataset* dataset, uint16_t group, uint16_t element)
{
    const std::unique_ptr<IQVDataElement> found = dataset->getElement(QVTagAddress(group, element, 0));
    return found ? found->getSint32() : 0;
}

// Gives empty text without a store or a record of the image. The upper case lets callers compare
// with literals such as "CT".
TQVString modalityOf(int32_t series, int32_t image)
{
    if (DataMan == nullptr || DataMan->HasDataChange(series, image) == nullptr)
        return {};
    return AnsiUpperCase(DataMan->GetDataStruct(series, image)->Modality);
}

// True when each of the slots 1 to 8 holds its own number; slot 0 is not looked at. With slots 1
// and 2 exchanged (2, 1, 3, ...) the first comparison already fails.
bool identityOrientation(const DataChange& change)
{
    for (int slot = 1; slot <= 8; ++slot)
        if (change.Orientation[slot] != slot)
            return false;
    return true;
}

} // namespace

void TNEWDATAFORM::ResetSliceValue(int32_t series, int32_t image)
{
    if (DataMan != nullptr)
        if (DataChange* change = DataMan->HasDataChange(series, image))
            change->SliceLocation = 0.0;
}

// Fills the image's geometry from a dataset that carries the private group. Every field is
// written, so an absent element replaces an earlier value with 0 instead of leaving it. Nothing
// changes when the dataset, the store or the image's record is missing.
void TNEWDATAFORM::ReadGeometryTags(IQVDataset* dataset, int32_t series, int32_t image)
{
    if (dataset == nullptr || DataMan == nullptr || DataMan->HasDataChange(series, image) == nullptr)
        return;
    DataChange* change = DataMan->HasDataChange(series, image);
    for (int k = 0; k < 3; ++k) {
        // k runs over x, y and z: the position is in 10A0 to 10A2, the row cosines in 10A3 to
        // 10A5, the column cosines in 10A6 to 10A8.
        change->ImagePosition[k] = elementFloat(dataset, GeometryPrivateGroup, static_cast<uint16_t>(0x10A0 + k));
    }
    for (int k = 0; k < 3; ++k)
        change->RowCosines[k] = elementFloat(dataset, GeometryPrivateGroup, static_cast<uint16_t>(0x10A3 + k));
    for (int k = 0; k < 3; ++k)
        change->ColumnCosines[k] = elementFloat(dataset, GeometryPrivateGroup, static_cast<uint16_t>(0x10A6 + k));
    change->RowSpacing = std::fabs(elementFloat(dataset, GeometryPrivateGroup, 0x10A9));
    change->ColumnSpacing = std::fabs(elementFloat(dataset, GeometryPrivateGroup, 0x10AA));
    const int16_t rows = static_cast<int16_t>(elementInt(dataset, GeometryPrivateGroup, 0x10AF));
    const int16_t columns = static_cast<int16_t>(elementInt(dataset, GeometryPrivateGroup, 0x10AE));
    change->ScanRows = rows;
    change->ScanColumns = columns;
    change->ScanImageNumber = elementInt(dataset, 0x0020, 0x0013);
    change->SliceLocation = elementFloat(dataset, GeometryPrivateGroup, 0x10B1);
    // Only the row spacing is taken over here; the column spacing stays in its own field.
    change->PixelSpacing = change->RowSpacing;
    tagData* header = DataMan->GetDataStruct(series, image);
    // Columns are the width and rows the height: 512 rows of 640 columns give a display of 640 by
    // 512.
    header->DisplayWidth = columns;
    header->DisplayHeight = rows;
    // Has to follow the reading of 10B1 above, which would otherwise put the slice location back
    // after it was set to 0.
    if (SyncImagePositionPatient)
        ResetSliceValue(series, image);
}

// The counterpart of ReadGeometryTags for an image whose object is open: the values come as DICOM
// text through the imaging library and are parsed afterwards. Without a handle or a library entry
// the buffers stay empty and rows and columns become 0; the parsing still runs.
void TNEWDATAFORM::AddScanlineInfoToStruct(int32_t series, int32_t image)
{
    if (DataMan == nullptr)
        return;
    DataChange* change = DataMan->HasDataChange(series, image);
    if (change == nullptr)
        return;
    const TImagingEntries& lib = ImagingEntries;
    HGLOBAL handle = imagereading::RealHandle(*DataMan, series, image);

    // Zeroed and one byte longer than the 128 passed as the limit, so the text stays terminated
    // even when all 128 are filled.
    char position[129] = {};
    char orientation[129] = {};
    char spacing[129] = {};
    int32_t rows = 0;
    int32_t columns = 0;
    if (handle != nullptr && lib.P_GetDOString != nullptr) {
        guarded([&] { lib.P_GetDOString(handle, 0x0020, 0x0032, position, 128); });
        // Starts as a failure: if the call throws, guarded swallows the exception, the status is
        // still -1 and the older tags are tried.
        int16_t orientationStatus = -1;
        guarded([&] { orientationStatus = lib.P_GetDOString(handle, 0x0020, 0x0037, orientation, 128); });
        // Falls back to the retired position (0020,0030) and orientation (0020,0035). The
        // orientation alone decides, and the position is asked for again with it, so that both
        // come from the same pair of tags.
        if (orientationStatus < 0) {
            guarded([&] { lib.P_GetDOString(handle, 0x0020, 0x0030, position, 128); });
            guarded([&] { lib.P_GetDOString(handle, 0x0020, 0x0035, orientation, 128); });
        }
        int16_t spacingStatus = -1;
        guarded([&] { spacingStatus = lib.P_GetDOString(handle, 0x0028, 0x0030, spacing, 128); });
        // Without a Pixel Spacing (0028,0030) the Imager Pixel Spacing (0018,1164) is taken, which
        // is measured at the detector and not in the patient.
        if (spacingStatus < 0)
            guarded([&] { lib.P_GetDOString(handle, 0x0018, 0x1164, spacing, 128); });
    }
    if (handle != nullptr && lib.P_GetDOInt != nullptr) {
        guarded([&] { lib.P_GetDOInt(handle, 0x0028, 0x0010, &rows); });
        guarded([&] { lib.P_GetDOInt(handle, 0x0028, 0x0011, &columns); });
    }

    guarded([&] {
        ParseThreeDecimals(position, change->ImagePosition[0], change->ImagePosition[1], change->ImagePosition[2]);
    });
    guarded([&] {
        ParseSixDecimals(orientation, change->RowCosines[0], change->RowCosines[1], change->RowCosines[2],
                         change->ColumnCosines[0], change->ColumnCosines[1], change->ColumnCosines[2]);
    });
    guarded([&] { ParseTwoDecimalsAbs(spacing, change->RowSpacing, change->ColumnSpacing); });

    // Ultrasound: the spacing of the first region, when given in centimetres.
    if (change->RowSpacing == 0.0f && change->ColumnSpacing == 0.0f && PhysicalDeltaEnabled && handle != nullptr &&
        lib.P_GetDOFloatSq != nullptr && lib.P_GetDOIntSq != nullptr) {
        double dx = 0.0;
        double dy = 0.0;
        int32_t ux = 0;
        int32_t uy = 0;
        // The paths lead into item 0 of the ultrasound region sequence: 602c and 602e are the
        // physical deltas in x and y, 6024 and 6026 their units. What cannot be read stays 0 and
        // fails the test below.
        guarded([&] { lib.P_GetDOFloatSq(handle, "0018,6011,0/0018,602c,-1", &dx); });
        guarded([&] { lib.P_GetDOFloatSq(handle, "0018,6011,0/0018,602e,-1", &dy); });
        guarded([&] { lib.P_GetDOIntSq(handle, "0018,6011,0/0018,6024,-1", &ux); });
        guarded([&] { lib.P_GetDOIntSq(handle, "0018,6011,0/0018,6026,-1", &uy); });
        // Unit code 3 means centimetres. Both directions must have it and a delta other than 0;
        // otherwise both spacings stay 0 rather than only one being set.
        if (dx != 0.0 && dy != 0.0 && ux == 3 && uy == 3) {
            // Centimetres to millimetres, the unit of the spacing tags tried before: a delta of
            // 0.05 becomes 0.5.
            change->RowSpacing = static_cast<float>(dx * 10.0);
            change->ColumnSpacing = static_cast<float>(dy * 10.0);
        }
    }

    change->ScanRows = static_cast<int16_t>(rows);
    change->ScanColumns = static_cast<int16_t>(columns);
    const tagData* header = DataMan->GetDataStruct(series, image);
    // The library gives the instance number as a float; a value beyond the
    // 32-bit range (or NaN) must not make the conversion undefined.
    change->ScanImageNumber = TruncateToInt(header->InstanceNumber);
    change->ScanHeaderValue = header->PlaneCode;
    if (SyncImagePositionPatient)
        ResetSliceValue(series, image);
}

// Picks the companion image on which the slices of the series can be drawn. The first image lying
// in another plane than image 1 of the series and having the same series number wins, then the
// first in another plane at all, then image 1. Example: image 1 is parallel, 2 crosses under
// another number, 3 crosses under the same one: 3 is chosen, and without it 2.
void TNEWDATAFORM::ChooseScoutImage(int32_t series, int32_t companion)
{
    if (DataMan == nullptr || !IsImageLoaded(series, 1))
        return;
    DataChange* first = DataMan->HasDataChange(series, 1);
    SerieBilder* record = DataMan->HasSerieBilder(series);
    // The list is made anew from the companion's images, so a second call
    // neither doubles it nor asks for images the companion does not have.
    first->ScoutCandidates.clear();
    // Stays 0 when the companion is not loaded: the loop below is skipped, the list is empty and
    // the record keeps the scout image it had.
    int32_t count = 0;
    if (IsSeriesLoaded(companion)) {
        count = DataMan->HasSerieBilder(companion)->ImageCount;
        for (int32_t k = 1; k <= count; ++k)
            first->ScoutCandidates.push_back(TQVString(k));
    }
    IQVDataset* firstRow = first->ServerDataset.get();
    int32_t firstCrossing = 0;
    for (int32_t k = 1; k <= count; ++k) {
        if (!IsImageLoaded(companion, k) || !IsDifferentSlicePlane(companion, k, series, 1))
            continue;
        if (firstCrossing == 0)
            firstCrossing = k;
        IQVDataset* scoutRow = DataMan->HasDataChange(companion, k)->ServerDataset.get();
        // Series Number (0020,0011) of both archive rows. Images without such a row can only be
        // chosen through firstCrossing.
        if (firstRow != nullptr && scoutRow != nullptr &&
            imagereading::DatasetText(firstRow, 0x0020, 0x0011) == imagereading::DatasetText(scoutRow, 0x0020, 0x0011)) {
            record->ScoutImage = k;
            return;
        }
    }
    if (firstCrossing != 0)
        record->ScoutImage = firstCrossing;
    else if (!first->ScoutCandidates.empty())
        record->ScoutImage = 1;
}

// Saves decoding a file again that is already in a slot. The file names are compared without
// regard to case. On success series and image name the place the bitmap came from; on false they
// are left as the caller set them.
bool TNEWDATAFORM::CopyIdenticalDecodedImage(const TQVString& fileName, int32_t& series, int32_t& image,
                                             int32_t frame, BITMAPHANDLE* destination)
{
    if (DataMan == nullptr || destination == nullptr)
        return false;
    const TQVString wanted = AnsiUpperCase(fileName);
    for (int32_t s = 0; s < MAX_SERIES; ++s) {
        // Image numbers start at 1, and the first one not loaded ends the series.
        for (int32_t i = 1; IsImageLoaded(s, i); ++i) {
            const DataChange* change = DataMan->HasDataChange(s, i);
            // Frames the image does not have are not looked up (that would make records).
            if (frame < 0 || frame >= change->FrameCount || !identityOrientation(*change))
                continue;
            if (AnsiUpperCase(DataMan->GetDATA(s, i)->Name()) != wanted)
                continue;
            // A bitmap without a size holds no picture yet, and the destination itself may turn up
            // in the search; neither can be a source.
            const BITMAPHANDLE* bitmap = DataMan->GetLeadBitmap(s, i, frame);
            if (bitmap->Width <= 0 || bitmap->Height <= 0 || bitmap == destination)
                continue;
            series = s;
            image = i;
            L_CopyBitmap(destination, bitmap, sizeof(BITMAPHANDLE));
            return true;
        }
    }
    return false;
}

// Flags a CT image that consists of practically two grey values, in a series of fewer than
// MaxPatProtocolImagesInSeries images. Only frame 0 is examined, and the flag is set here but not
// cleared.
void TNEWDATAFORM::MarkTwoToneImage(int32_t series, int32_t image)
{
    if (!UseHistogramForPatientProtocol || DataMan == nullptr)
        return;
    const SerieBilder* record = DataMan->HasSerieBilder(series);
    DataChange* change = DataMan->HasDataChange(series, image);
    if (record == nullptr || change == nullptr || record->ImageCount >= MaxPatProtocolImagesInSeries ||
        modalityOf(series, image) != "CT")
        return;
    uint32_t counts[256] = {};
    if (L_GetBitmapHistogram(DataMan->GetLeadBitmap(series, image, 0), counts, 256, 0) != LEAD_SUCCESS)
        return;
    int bins = 0;
    // A value held by one or two pixels does not count. Counts of 250000, 12000 and 2 give two
    // bins and the flag; if the last were 3, there would be three bins and no flag.
    for (const uint32_t count : counts)
        bins += count > 2 ? 1 : 0;
    if (bins == 2)
        change->DoseReport = true;
}

bool TNEWDATAFORM::IsMRCTorPT(int32_t series, int32_t image)
{
    // An image without a record has an empty modality and therefore gives false.
    const TQVString modality = modalityOf(series, image);
    return modality == "MR" || modality == "CT" || modality == "PT";
}

void TNEWDATAFORM::AfterSeriesLoad(int32_t)
{
}

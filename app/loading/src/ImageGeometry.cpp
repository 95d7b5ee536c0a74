// Where an image lies in the patient: position, direction cosines, spacings
// and size of an image from its own object or from the archive's image row.

#include "SeriesLoader.h"

#include "FrameGroups.h"
#include "IQVDataElement.h"
#include "IQVDataset.h"
#include "ImageReadingSupport.h"
#include "QVTagAddress.h"
#include "TDataMan.h"
#include "ValueTextParsers.h"
#include "ViewerTruncation.h"

#include <algorithm>
#include <cmath>
#include <memory>

namespace {

// Fills the geometry fields of an image's DataChange record by one of two routes. ReadGeometryTags
// copies them from the elements of a dataset, while AddScanlineInfoToStruct asks the imaging
// library for the object's header texts and parses them. ReadSerieImage takes the first route for
// a navigator load and the second once BildInSpeicher has run for the image. Both routes need the
// record to exist already and return without a change when it does not. Both finish with the
// optional reset of SliceLocation, which has to follow everything that may set it.
constexpr uint16_t GeometryPrivateGroup = 0x9911;

// Runs one step of the imaging library; a failure leaves what it would have
// set as it was.
template <class Step>
void guarded(Step&& step)
{
    try {
        step();
    } catch (...) {
        // Whatever the library's call throws counts as an absent value: the
        // record keeps what it had.
    }
}

// An absent element reads as 0, so callers cannot tell it from a stored zero. The dataset itself
// must not be null.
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

} // namespace

void SeriesLoader::ResetSliceValue(int32_t series, int32_t image)
{
    if (m_store != nullptr)
        if (DataChange* change = m_store->HasDataChange(series, image))
            change->SliceLocation = 0.0;
}

void SeriesLoader::ReadGeometryTags(IQVDataset* dataset, int32_t series, int32_t image)
{
    // ReadSerieImage passes the record's ServerDataset as it is, so a null dataset leaves the
    // record untouched.
    if (dataset == nullptr || m_store == nullptr || m_store->HasDataChange(series, image) == nullptr)
        return;
    DataChange* change = m_store->HasDataChange(series, image);
    for (int k = 0; k < 3; ++k) {
        // Nine consecutive elements hold the three vectors: 0x10A0 to 0x10A2 the position, 0x10A3
        // to 0x10A5 the row cosines, 0x10A6 to 0x10A8 the column cosines.
        change->ImagePosition[k] = elementFloat(dataset, GeometryPrivateGroup, static_cast<uint16_t>(0x10A0 + k));
    }
    for (int k = 0; k < 3; ++k)
        change->RowCosines[k] = elementFloat(dataset, GeometryPrivateGroup, static_cast<uint16_t>(0x10A3 + k));
    for (int k = 0; k < 3; ++k)
        change->ColumnCosines[k] = elementFloat(dataset, GeometryPrivateGroup, static_cast<uint16_t>(0x10A6 + k));
    change->RowSpacing = std::fabs(elementFloat(dataset, GeometryPrivateGroup, 0x10A9));
    change->ColumnSpacing = std::fabs(elementFloat(dataset, GeometryPrivateGroup, 0x10AA));
    // The columns have the lower element number, 0x10AE, and the rows the higher, 0x10AF.
    const int16_t rows = static_cast<int16_t>(elementInt(dataset, GeometryPrivateGroup, 0x10AF));
    const int16_t columns = static_cast<int16_t>(elementInt(dataset, GeometryPrivateGroup, 0x10AE));
    change->ScanRows = rows;
    change->ScanColumns = columns;
    change->ScanImageNumber = elementInt(dataset, 0x0020, 0x0013);
    change->SliceLocation = elementFloat(dataset, GeometryPrivateGroup, 0x10B1);
    change->PixelSpacing = change->RowSpacing;
    tagData* header = m_store->GetDataStruct(series, image);
    header->DisplayWidth = columns;
    header->DisplayHeight = rows;
    // Stays behind the assignment of SliceLocation above, which would otherwise overwrite the
    // zero.
    if (m_settings.SyncImagePositionPatient)
        ResetSliceValue(series, image);
}

// Collects texts and numbers in locals first, then parses them into the record. For an object with
// frame groups the frame's geometry comes last, with CurrentFrame clamped to the existing frames:
// 12 of 10 frames gives index 9, and a FrameCount of 0 gives index 0.
void SeriesLoader::AddScanlineInfoToStruct(int32_t series, int32_t image)
{
    TDataMan* dataMan = store("AddScanlineInfoToStruct");
    if (dataMan == nullptr)
        return;
    DataChange* change = dataMan->HasDataChange(series, image);
    if (change == nullptr)
        return;
    const TImagingEntries& lib = m_entries;
    HGLOBAL handle = imagereading::RealHandle(*dataMan, series, image);

    // One byte more than the 128 the library is told, so the final zero survives a completely
    // filled buffer. Without a handle or entry point the texts stay empty.
    char position[129] = {};
    char orientation[129] = {};
    char spacing[129] = {};
    int32_t rows = 0;
    int32_t columns = 0;
    if (handle != nullptr && lib.P_GetDOString != nullptr) {
        guarded([&] { lib.P_GetDOString(handle, 0x0020, 0x0032, position, 128); });
        // Starts as failed, so a call that throws leads to the fallback just like a negative
        // answer.
        int16_t orientationStatus = -1;
        guarded([&] { orientationStatus = lib.P_GetDOString(handle, 0x0020, 0x0037, orientation, 128); });
        if (orientationStatus < 0) {
            // The older ACR-NEMA elements are asked for as a pair: position is requested again
            // too, so that it matches the orientation it is used with.
            guarded([&] { lib.P_GetDOString(handle, 0x0020, 0x0030, position, 128); });
            guarded([&] { lib.P_GetDOString(handle, 0x0020, 0x0035, orientation, 128); });
        }
        int16_t spacingStatus = -1;
        guarded([&] { spacingStatus = lib.P_GetDOString(handle, 0x0028, 0x0030, spacing, 128); });
        // Imager Pixel Spacing, measured at the detector, stands in when the object has no Pixel
        // Spacing.
        if (spacingStatus < 0)
            guarded([&] { lib.P_GetDOString(handle, 0x0018, 0x1164, spacing, 128); });
    }
    if (handle != nullptr && lib.P_GetDOInt != nullptr) {
        guarded([&] { lib.P_GetDOInt(handle, 0x0028, 0x0010, &rows); });
        guarded([&] { lib.P_GetDOInt(handle, 0x0028, 0x0011, &columns); });
    }

    // Each text is parsed under a guard of its own, so a throw over the position still lets
    // orientation and spacing through.
    guarded([&] {
        ParseThreeDecimals(position, change->ImagePosition[0], change->ImagePosition[1], change->ImagePosition[2]);
    });
    guarded([&] {
        ParseSixDecimals(orientation, change->RowCosines[0], change->RowCosines[1], change->RowCosines[2],
                         change->ColumnCosines[0], change->ColumnCosines[1], change->ColumnCosines[2]);
    });
    guarded([&] { ParseTwoDecimalsAbs(spacing, change->RowSpacing, change->ColumnSpacing); });

    // Ultrasound: the spacing of the first region, when given in centimetres.
    if (change->RowSpacing == 0.0f && change->ColumnSpacing == 0.0f && m_settings.PhysicalDeltaEnabled && handle != nullptr &&
        lib.P_GetDOFloatSq != nullptr && lib.P_GetDOIntSq != nullptr) {
        // Zero doubles as "not read": if one of the four reads fails, the test below rejects the
        // region.
        double dx = 0.0;
        double dy = 0.0;
        int32_t ux = 0;
        int32_t uy = 0;
        guarded([&] { lib.P_GetDOFloatSq(handle, "0018,6011,0/0018,602c,-1", &dx); });
        guarded([&] { lib.P_GetDOFloatSq(handle, "0018,6011,0/0018,602e,-1", &dy); });
        guarded([&] { lib.P_GetDOIntSq(handle, "0018,6011,0/0018,6024,-1", &ux); });
        guarded([&] { lib.P_GetDOIntSq(handle, "0018,6011,0/0018,6026,-1", &uy); });
        // Unit code 3 is centimetres in DICOM; both axes must use it, as other codes include units
        // that are not lengths.
        if (dx != 0.0 && dy != 0.0 && ux == 3 && uy == 3) {
            // Centimetres to millimetres: a delta of 0.025 becomes a spacing of 0.25.
            change->RowSpacing = static_cast<float>(dx * 10.0);
            change->ColumnSpacing = static_cast<float>(dy * 10.0);
        }
    }

    // Written even when nothing was read: rows and columns start at 0, so a failed read replaces
    // the earlier size with 0.
    change->ScanRows = static_cast<int16_t>(rows);
    change->ScanColumns = static_cast<int16_t>(columns);
    const tagData* header = dataMan->GetDataStruct(series, image);
    // The library gives the instance number as a float; a value beyond the
    // 32-bit range (or NaN) must not make the conversion undefined.
    change->ScanImageNumber = TruncateToInt(header->InstanceNumber);
    change->ScanHeaderValue = header->PlaneCode;
    // An enhanced object has no plane at its top level: the shown frame's
    // functional groups give it.
    if (change->HasFrameGroups && handle != nullptr)
        TakeFrameGeometry(lib, handle, std::clamp(change->CurrentFrame.load(), 0, std::max(change->FrameCount - 1, 0)),
                          *change);
    if (m_settings.SyncImagePositionPatient)
        ResetSliceValue(series, image);
}

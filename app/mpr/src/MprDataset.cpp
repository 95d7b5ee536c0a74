// The datasets of a reconstructed image: the image dataset (copied from the
// source series' middle image, marked derived, with the new plane), the
// series dataset shaped like a server's image row, and the memory file that
// the pixel values follow in the image's object.

#include "Tmprf.h"

#include "FormatFloat.h"
#include "FrameGroups.h"
#include "ImageStoreRecords.h"
#include "IMprController.h"
#include "MprNumberText.h"
#include "NewUid.h"
#include "QVDicomDataElement.h"
#include "QVDicomDataset.h"
#include "QVLog.h"
#include "QVNumberText.h"
#include "QVTagAddress.h"
#include "SettingsGlobals.h"
#include "SlicePlaneKey.h"
#include "TDataMan.h"
#include "ValueTextParsers.h"
#include "WindowKinds.h"

#include <dcmtk/config/osconfig.h>
#include <dcmtk/dcmdata/dcfilefo.h>
#include <dcmtk/dcmdata/dcostrmb.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <memory>
#include <string>
#include <stdexcept>

namespace {

struct SourceTag
{
    uint16_t group;
    uint16_t element;
};

// Rows 5 to 30 of the image dataset: texts of the source image.
constexpr SourceTag SourceTextsBeforeUids[] = {
    {0x0008, 0x0060}, {0x0008, 0x0070}, {0x0008, 0x0080}, {0x0020, 0x000D}, {0x0008, 0x1030},
    {0x0008, 0x0020}, {0x0008, 0x0030}, {0x0018, 0x0010}, {0x0018, 0x0015}, {0x0018, 0x0020},
    {0x0018, 0x1120}, {0x0018, 0x0060}, {0x0018, 0x0050}, {0x0018, 0x0080}, {0x0018, 0x0081},
    {0x0018, 0x0086}, {0x0018, 0x1030}, {0x0018, 0x1151}, {0x0018, 0x1152}, {0x0020, 0x4000},
    {0x0010, 0x0010}, {0x0010, 0x0020}, {0x0010, 0x0030}, {0x0010, 0x0040}, {0x0020, 0x0052},
    {0x0028, 0x2110},
};

// Rows 38 to 41: integers of the source image.
constexpr SourceTag SourceIntegers[] = {{0x0028, 0x0100}, {0x0028, 0x0101}, {0x0028, 0x0102}, {0x0028, 0x0002}};

// A plane whose normal leaves every body axis by more than this is oblique:
// naming it after the nearest axis plane would put a cut at 45 degrees beside
// the real coronal or sagittal series under the same name.
constexpr double ObliqueLimitDegrees = 30.0;

float rowCosine(IQVDataset& dataset, uint16_t element)
{
    const std::unique_ptr<IQVDataElement> found = dataset.getElement(QVTagAddress(0x9911, element, 0));
    return found ? found->getFloat32() : 0.0f;
}

// The unit normal of the plane of six direction cosines (row, then column);
// false when they span no plane.
bool planeNormal(const double (&cosines)[6], double (&normal)[3])
{
    const double* row = cosines;
    const double* column = cosines + 3;
    normal[0] = row[1] * column[2] - row[2] * column[1];
    normal[1] = row[2] * column[0] - row[0] * column[2];
    normal[2] = row[0] * column[1] - row[1] * column[0];
    const double length = std::sqrt(normal[0] * normal[0] + normal[1] * normal[1] + normal[2] * normal[2]);
    if (length == 0.0)
        return false;
    for (double& value : normal)
        value /= length;
    return true;
}

// True when the row and column directions of the series dataset span a plane
// that lies clearly between the axis planes.
bool obliquePlane(IQVDataset& seriesDataset)
{
    double cosines[6];
    for (int n = 0; n < 6; ++n)
        cosines[n] = rowCosine(seriesDataset, static_cast<uint16_t>(0x10A3 + n));
    double normal[3];
    if (!planeNormal(cosines, normal))
        return false;
    const double largest = std::max({std::fabs(normal[0]), std::fabs(normal[1]), std::fabs(normal[2])});
    return largest < std::cos(ObliqueLimitDegrees * M_PI / 180.0);
}

// The position of a plane along its normal: what the overlay shows as the
// slice's position. Empty when the texts give no plane.
TQVString sliceLocationText(const TQVString& position, const TQVString& orientation)
{
    float p[3] = {};
    float o[6] = {};
    try {
        ::ParseThreeDecimals(position, p[0], p[1], p[2]);
        ::ParseSixDecimals(orientation, o[0], o[1], o[2], o[3], o[4], o[5]);
    } catch (...) {
        // Texts that are no numbers: the image has no position to show.
        return TQVString();
    }
    double cosines[6];
    std::copy(o, o + 6, cosines);
    double normal[3];
    if (!planeNormal(cosines, normal))
        return TQVString();
    return MprGeneralText(static_cast<float>(p[0] * normal[0] + p[1] * normal[1] + p[2] * normal[2]));
}

void putMprText(IQVDataset& dataset, uint16_t group, uint16_t element, const TQVString& value)
{
    const QVDicomDataElement item(QVTagAddress(group, element, 0), value);
    dataset.insertElement(&item);
}

// Leading and trailing blanks and control characters off.
TQVString trimmedWindowText(const TQVString& text)
{
    size_t begin = 0;
    size_t end = text.size();
    while (begin < end && static_cast<unsigned char>(text[begin]) <= 0x20)
        ++begin;
    while (end > begin && static_cast<unsigned char>(text[end - 1]) <= 0x20)
        --end;
    return text.substr(begin, end - begin);
}

// The automatic window the source series shows when its files give none:
// that of its image 1 (the one a series' images follow), the level in use
// there, else the first one computed. Its values exist once that image was
// rendered; false before.
bool sourceAutomaticWindow(TDataMan* store, int32_t source, double& centre, double& width)
{
    const DataChange* first = store != nullptr ? store->HasDataChange(source, 1) : nullptr;
    if (first == nullptr)
        return false;
    const VoiLutParam* chosen = nullptr;
    if (IsAutomaticWindow(first->CurrentVoiLut) && first->CurrentVoiLut->Width > 0.0)
        chosen = first->CurrentVoiLut;
    for (const VoiLutParam* entry : first->VoiLutParmList)
        if (chosen == nullptr && IsAutomaticWindow(entry) && entry->Width > 0.0)
            chosen = entry;
    if (chosen == nullptr)
        return false;
    centre = chosen->Centre;
    width = chosen->Width;
    return true;
}

TQVString elementText(IQVDataset& dataset, uint16_t group, uint16_t element)
{
    const std::unique_ptr<IQVDataElement> found = dataset.getElement(QVTagAddress(group, element, 0));
    return found ? found->getString() : TQVString();
}

// Writes the dataset as a DICOM file (preamble, meta information, explicit
// VR little endian, undefined lengths) into `buffer`; the number of bytes.
size_t writeFileFormat(DcmFileFormat& file, std::vector<uint8_t>& buffer, size_t reserve)
{
    file.transferInit();
    buffer.assign(reserve, 0);
    DcmOutputBufferStream stream(buffer.data(), static_cast<offile_off_t>(buffer.size()));
    const OFCondition status = file.write(stream, EXS_LittleEndianExplicit, EET_UndefinedLength, nullptr);
    file.transferEnd();
    if (status.bad())
        return 0;
    void* written = nullptr;
    offile_off_t length = 0;
    stream.flushBuffer(written, length);
    return static_cast<size_t>(length);
}

// The row the next free series number finds the study by: the source
// image's server row, which the image server may send without the study (its
// reduced image rows); then a copy of it that carries the study of the
// source's file, the study every image of the reconstruction carries, so
// that the reconstructions already shown count. Null when the row has the
// study, or there is no row or study to give.
std::unique_ptr<QVDicomDataset> rowWithStudy(IQVDataset* row, const TQVString& fileStudy)
{
    const TQVString study = trimmedWindowText(fileStudy);
    if (row == nullptr || study.empty() || !trimmedWindowText(elementText(*row, 0x0020, 0x000D)).empty())
        return nullptr;
    auto* dicom = dynamic_cast<QVDicomDataset*>(row);
    std::unique_ptr<QVDicomDataset> completed = dicom != nullptr ? dicom->shareCopy() : nullptr;
    if (completed == nullptr)
        completed = std::make_unique<QVDicomDataset>();
    putMprText(*completed, 0x0020, 0x000D, study);
    return completed;
}

} // namespace

TQVString Tmprf::GetSourceTagValue(int32_t series, int32_t image, uint16_t group, uint16_t element, bool asText)
{
    TDataMan* store = Store();
    const TImagingEntries* entries = store != nullptr ? store->ImagingEntries() : nullptr;
    HGLOBAL object =
        store != nullptr && store->IsImageLoaded(series, image) ? store->GetHDO(series, image) : nullptr;
    if (asText) {
        if (entries == nullptr || entries->P_GetDOString == nullptr || IsGlobalMarker(object))
            return " ";
        char buffer[255] = {};
        const int16_t status = entries->P_GetDOString(object, group, element, buffer, 200);
        if (status > 0) {
            buffer[sizeof buffer - 1] = '\0';
            return TQVString(buffer);
        }
        // An enhanced source keeps a plain image's values (its rescale, its
        // thickness) in the functional groups: the middle slice's frame tells.
        if (const DataChange* change = store->HasDataChange(series, image);
            change != nullptr && change->FrameCount > 1) {
            std::string text;
            if (frameGroupText(series, object, group, element, text))
                return TQVString(text);
        }
        return status < 0 ? TQVString(" ") : TQVString();
    }
    if (entries == nullptr || entries->P_GetDOInt == nullptr || IsGlobalMarker(object))
        return TQVString();
    int32_t value = 0;
    const int16_t status = entries->P_GetDOInt(object, group, element, &value);
    return status >= 0 ? TQVString(qvnum::intText(value)) : TQVString();
}

bool Tmprf::frameGroupText(int32_t series, HGLOBAL object, uint16_t group, uint16_t element, std::string& text)
{
    const TImagingEntries* entries = Store()->ImagingEntries();
    // Only the frames of one enhanced image are kept, with their texts.
    if (!SourceStack(series).Enhanced || m_frameStacks.count(series) == 0 || !HasFrameGroups(*entries, object))
        return false;
    // Every image of a reconstruction copies the same values: each is looked
    // up in the groups once while the source's frames stay as they were read.
    ReadFrames& read = m_frameStacks[series];
    const uint32_t key = static_cast<uint32_t>(group) << 16 | element;
    if (const auto found = read.Texts.find(key); found != read.Texts.end()) {
        text = found->second;
        return !text.empty();
    }
    const MprSourceSlice* middle = read.Stack.Slice(std::max(read.Stack.Count() / 2, 1));
    if (!FrameGroupText(*entries, object, middle != nullptr ? middle->Frame : 0, group, element, text))
        text.clear();
    read.Texts[key] = text;
    return !text.empty();
}

void Tmprf::WriteSeriesGeometry(IQVDataset* imageDataset, IQVDataset* seriesDataset)
{
    if (imageDataset == nullptr || seriesDataset == nullptr)
        return;
    const TQVString positionText = elementText(*imageDataset, 0x0020, 0x0032);
    const TQVString orientationText = elementText(*imageDataset, 0x0020, 0x0037);
    const TQVString spacingText = elementText(*imageDataset, 0x0028, 0x0030);
    int32_t instance = 0;
    uint16_t columns = 0;
    uint16_t rows = 0;
    float sliceLocation = 0.0f;
    if (auto e = imageDataset->getElement(QVTagAddress(0x0020, 0x0013, 0)))
        instance = e->getSint32();
    if (auto e = imageDataset->getElement(QVTagAddress(0x0028, 0x0011, 0)))
        columns = e->getUint16();
    if (auto e = imageDataset->getElement(QVTagAddress(0x0028, 0x0010, 0)))
        rows = e->getUint16();
    if (auto e = imageDataset->getElement(QVTagAddress(0x0020, 0x1041, 0)))
        sliceLocation = e->getFloat32();

    float position[3] = {};
    float orientation[6] = {};
    float spacing[2] = {};
    try {
        ::ParseThreeDecimals(positionText, position[0], position[1], position[2]);
    } catch (...) {
        position[0] = position[1] = position[2] = 0.0f;
    }
    try {
        ::ParseSixDecimals(orientationText, orientation[0], orientation[1], orientation[2], orientation[3],
                           orientation[4], orientation[5]);
    } catch (...) {
        for (float& value : orientation)
            value = 0.0f;
    }
    try {
        ::ParseTwoDecimalsAbs(spacingText, spacing[0], spacing[1]);
    } catch (...) {
        spacing[0] = spacing[1] = 0.0f;
    }

    for (int n = 0; n < 3; ++n)
        putMprText(*seriesDataset, 0x9911, static_cast<uint16_t>(0x10A0 + n), MprGeneralText(position[n]));
    for (int n = 0; n < 6; ++n)
        putMprText(*seriesDataset, 0x9911, static_cast<uint16_t>(0x10A3 + n), MprGeneralText(orientation[n]));
    putMprText(*seriesDataset, 0x9911, 0x10A9, MprGeneralText(spacing[0]));
    putMprText(*seriesDataset, 0x9911, 0x10AA, MprGeneralText(spacing[1]));
    putMprText(*seriesDataset, 0x9911, 0x10AE, qvnum::intText(columns));
    putMprText(*seriesDataset, 0x9911, 0x10AF, qvnum::intText(rows));
    putMprText(*seriesDataset, 0x9911, 0x10B1, MprGeneralText(sliceLocation));
    putMprText(*seriesDataset, 0x0020, 0x0013, qvnum::intText(instance));
}

TQVString Tmprf::MakeSeriesDescription(IQVDataset* seriesDataset)
{
    if (seriesDataset != nullptr && obliquePlane(*seriesDataset))
        return "mpr";
    const int32_t plane = seriesDataset != nullptr ? SlicePlaneKeyOf(seriesDataset) : 63;
    const char* prefix = plane == 61 ? "mpr cor " : plane == 62 ? "mpr sag " : plane == 60 ? "mpr tra " : nullptr;
    if (prefix == nullptr)
        return "mpr";
    return TQVString(prefix) + FormatFloat("#,##0.0", static_cast<double>(MPRSliceThickness)) + "mm";
}

TQVString Tmprf::MakeSeriesNumber(IQVDataset* serverDataset)
{
    IMprController* form = controller();
    const int32_t number = form != nullptr ? form->NextFreeSeriesNumber(serverDataset) : 8001;
    return qvnum::intText(number);
}

void Tmprf::BuildMprDataset(IQVDataset* imageDataset, IQVDataset* seriesDataset, float intercept, float slope,
                            int32_t& fileLength, std::vector<uint8_t>& fileBuffer, int32_t bitsAllocated,
                            int32_t rows, int32_t columns, int32_t source, int32_t image, int32_t target)
{
    TDataMan* store = Store();
    fileLength = 0;
    fileBuffer.clear();
    auto* dicom = dynamic_cast<QVDicomDataset*>(imageDataset);
    if (dicom == nullptr || seriesDataset == nullptr)
        throw std::invalid_argument("BuildMprDataset: no DICOM image dataset or no series dataset");
    IQVDataset& d = *imageDataset;
    const int32_t from = sourceImageOf(source);
    auto text = [&](uint16_t group, uint16_t element) { return GetSourceTagValue(source, from, group, element, true); };
    auto integer = [&](uint16_t group, uint16_t element) {
        return GetSourceTagValue(source, from, group, element, false);
    };

    // The three texts every image of the series shares; made by its first build.
    SerieBilder* targetRecord = store != nullptr ? store->HasSerieBilder(target) : nullptr;
    TQVString localTexts[3];
    TQVString* shared = targetRecord != nullptr ? targetRecord->ReconstructionTexts : localTexts;

    putMprText(d, 0x0008, 0x0005, "ISO_IR 100");
    putMprText(d, 0x0008, 0x0008, "DERIVED\\SECONDARY\\MPR");
    putMprText(d, 0x0008, 0x0016, text(0x0008, 0x0016));
    putMprText(d, 0x0008, 0x0018, NewUid());
    for (const SourceTag& tag : SourceTextsBeforeUids)
        putMprText(d, tag.group, tag.element, text(tag.group, tag.element));
    // The overlay shows the order's accession number on every image of the
    // study; a reconstruction belongs to the same order.
    putMprText(d, 0x0008, 0x0050, text(0x0008, 0x0050));
    putMprText(d, 0x0020, 0x0013, qvnum::intText(image));
    if (shared[0].empty())
        shared[0] = NewUid();
    putMprText(d, 0x0020, 0x000E, shared[0]);

    TQVString position = "0\\0\\0";
    TQVString orientation = "0\\0\\0\\0\\0\\0";
    if (columns != 2)
        ComputePlaneGeometry(position, orientation, columns, source, image, target);
    putMprText(d, 0x0020, 0x0032, position);
    putMprText(d, 0x0020, 0x0037, orientation);
    putMprText(d, 0x0018, 0x5100, text(0x0018, 0x5100));
    putMprText(d, 0x0028, 0x0010, qvnum::intText(rows));
    putMprText(d, 0x0028, 0x0011, qvnum::intText(columns));
    for (const SourceTag& tag : SourceIntegers)
        putMprText(d, tag.group, tag.element, integer(tag.group, tag.element));
    putMprText(d, 0x0028, 0x0004, text(0x0028, 0x0004));
    putMprText(d, 0x0028, 0x0030, text(0x0028, 0x0030));

    // The window only when the source gives both values; a value that cannot
    // be read arrives as a blank and so counts as absent. A source without
    // one shows its automatic window: the planes take that, one window for
    // the volume, rather than each a level of its own pixels.
    const TQVString centre = trimmedWindowText(text(0x0028, 0x1050));
    const TQVString width = trimmedWindowText(text(0x0028, 0x1051));
    double shownCentre = 0.0;
    double shownWidth = 0.0;
    if (!centre.empty() && !width.empty()) {
        putMprText(d, 0x0028, 0x1050, centre);
        putMprText(d, 0x0028, 0x1051, width);
        putMprText(d, 0x0028, 0x1055, text(0x0028, 0x1055));
    } else if (sourceAutomaticWindow(store, source, shownCentre, shownWidth)) {
        putMprText(d, 0x0028, 0x1050, MprGeneralText(shownCentre));
        putMprText(d, 0x0028, 0x1051, MprGeneralText(shownWidth));
    }
    putMprText(d, 0x0028, 0x1053, MprGeneralText(slope));
    putMprText(d, 0x0028, 0x1052, MprGeneralText(intercept));
    putMprText(d, 0x0028, 0x0103, integer(0x0028, 0x0103));
    putMprText(d, 0x0028, 0x1054, text(0x0028, 0x1054));

    WriteSeriesGeometry(imageDataset, seriesDataset);
    if (shared[1].empty())
        shared[1] = MakeSeriesDescription(seriesDataset);
    if (shared[2].empty()) {
        const DataChange* sourceImage = store != nullptr ? store->HasDataChange(source, from) : nullptr;
        IQVDataset* row = sourceImage != nullptr ? sourceImage->ServerDataset.get() : nullptr;
        const std::unique_ptr<QVDicomDataset> completed = rowWithStudy(row, text(0x0020, 0x000D));
        shared[2] = MakeSeriesNumber(completed != nullptr ? completed.get() : row);
    }
    putMprText(d, 0x0008, 0x103E, shared[1]);
    putMprText(d, 0x0020, 0x0011, shared[2]);
    putMprText(*seriesDataset, 0x0020, 0x000D, text(0x0020, 0x000D));
    putMprText(*seriesDataset, 0x0020, 0x0011, shared[2]);
    putMprText(*seriesDataset, 0x0008, 0x103E, shared[1]);
    // The slice's position for the overlay; the server row above keeps its
    // slice location 0 as the loading code expects of a reconstruction.
    if (columns != 2) {
        const TQVString location = sliceLocationText(position, orientation);
        if (!location.empty())
            putMprText(d, 0x0020, 0x1041, location);
    }

    // The memory file: the dataset as a file, then the pixel-data header.
    std::unique_ptr<DcmDataset> copy = dicom->copyDcmDataset();
    if (!copy)
        throw std::runtime_error("BuildMprDataset: the image dataset holds no DICOM data");
    DcmFileFormat file(copy.get(), false);
    copy.release();   // the file format object owns it now
    size_t spare = 1000;
    const size_t encoded = file.calcElementLength(EXS_LittleEndianExplicit, EET_UndefinedLength);
    size_t written = 0;
    // The meta information is filled while the file is written, so the
    // length asked before may fall short; a larger buffer then takes it.
    for (int attempt = 0; attempt < 4 && written == 0; ++attempt, spare *= 8)
        written = writeFileFormat(file, fileBuffer, encoded + spare);
    if (written == 0)
        throw std::runtime_error("BuildMprDataset: the dataset could not be written as a file");
    const uint64_t valueLength = static_cast<uint64_t>(columns > 0 ? columns : 0) * static_cast<uint64_t>(rows > 0 ? rows : 0)
                                 * static_cast<uint64_t>(bitsAllocated > 0 ? bitsAllocated / 8 : 0);
    if (valueLength > 0xFFFFFFFEull)
        throw std::runtime_error("BuildMprDataset: the image is too large for one pixel-data element");
    fileBuffer.resize(written + 12);
    uint8_t* header = fileBuffer.data() + written;
    const uint32_t length = static_cast<uint32_t>(valueLength);
    const uint8_t bytes[12] = {0xE0, 0x7F, 0x10, 0x00, 'O', 'W', 0, 0,
                               static_cast<uint8_t>(length), static_cast<uint8_t>(length >> 8),
                               static_cast<uint8_t>(length >> 16), static_cast<uint8_t>(length >> 24)};
    std::memcpy(header, bytes, sizeof bytes);
    fileLength = static_cast<int32_t>(fileBuffer.size());
}

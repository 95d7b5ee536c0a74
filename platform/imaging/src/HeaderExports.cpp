// Entry points that describe an image from its header: the header record,
// the orientation labels and the localizer test.

#include "DicomDateText.h"
#include "DicomValues.h"
#include "HdoRegistry.h"
#include "ExportGuard.h"
#include "ZirivavApi.h"

#include <dcmtk/dcmdata/dcdeftag.h>

#include <algorithm>
#include <array>
#include <cctype>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <vector>

namespace {

constexpr const char* kUnknown = "UNKNOWN";

template <size_t N>
void putText(char (&field)[N], const std::string& text)
{
    CopyText(text, field, static_cast<int32_t>(N));
}

// The component `index` of the alphabetic group of a person name.
std::string nameComponent(const std::string& name, size_t index)
{
    const std::string alphabetic = name.substr(0, name.find('='));
    size_t start = 0;
    for (size_t i = 0; i < index; ++i) {
        start = alphabetic.find('^', start);
        if (start == std::string::npos)
            return std::string();
        ++start;
    }
    const size_t end = alphabetic.find('^', start);
    std::string part = alphabetic.substr(start, end == std::string::npos ? std::string::npos : end - start);
    while (!part.empty() && part.back() == ' ')
        part.pop_back();
    return part;
}

// The first value of a 16-bit element of the top level; 0 when absent or unreadable.
Uint16 headerUint16(DicomObject& object, const DcmTagKey& key)
{
    Uint16 value = 0;
    DcmElement* element = object.Find(key.getGroup(), key.getElement());
    if (element == nullptr || element->getUint16(value, 0).bad())
        return 0;
    return value;
}

// The Image Orientation (Patient) of the object: at its top level, else, in
// an enhanced object, in the Plane Orientation Sequence of the first frame's
// functional groups or of the shared ones.
DcmElement* orientationElement(DicomObject& object)
{
    if (DcmElement* plain =
            object.Find(DCM_ImageOrientationPatient.getGroup(), DCM_ImageOrientationPatient.getElement()))
        return plain;
    for (const DcmTagKey& groups : {DCM_PerFrameFunctionalGroupsSequence, DCM_SharedFunctionalGroupsSequence}) {
        const std::vector<TagPathStep> path = {
            {groups.getGroup(), groups.getElement(), 0},
            {DCM_PlaneOrientationSequence.getGroup(), DCM_PlaneOrientationSequence.getElement(), 0},
            {DCM_ImageOrientationPatient.getGroup(), DCM_ImageOrientationPatient.getElement(), -1}};
        if (DcmElement* nested = FindElementByPath(object.Dataset(), path))
            return nested;
    }
    return nullptr;
}

bool orientationOf(DicomObject& object, std::array<double, 6>& cosines)
{
    // One look-up for the six values instead of one per value.
    DcmElement* element = orientationElement(object);
    if (element == nullptr)
        return false;
    for (unsigned long i = 0; i < 6; ++i) {
        Float64 value = 0;
        if (element->getFloat64(value, i).bad())
            return false;
        cosines[i] = value;
    }
    return true;
}

// 1 axial, 2 coronal, 3 sagittal, 0 otherwise: the axis the image's normal
// points along, when it does so within about 30 degrees.
int16_t planeCode(DicomObject& object)
{
    std::array<double, 6> c{};
    if (!orientationOf(object, c))
        return 0;
    const double n[3] = {c[1] * c[5] - c[2] * c[4], c[2] * c[3] - c[0] * c[5], c[0] * c[4] - c[1] * c[3]};
    const double ax = std::fabs(n[0]), ay = std::fabs(n[1]), az = std::fabs(n[2]);
    const double length = std::sqrt(ax * ax + ay * ay + az * az);
    if (length == 0.0)
        return 0;
    if (az / length > 0.866)
        return 1;
    if (ay / length > 0.866)
        return 2;
    if (ax / length > 0.866)
        return 3;
    return 0;
}

// Letters of a patient direction: x to the patient's left (L), y to the
// posterior (P), z to the head (H); components below 0.25 are left out, the
// others come strongest first, at most three.
std::string directionLetters(double x, double y, double z)
{
    struct Axis {
        double value;
        char positive;
        char negative;
    };
    std::array<Axis, 3> axes{{{x, 'L', 'R'}, {y, 'P', 'A'}, {z, 'H', 'F'}}};
    std::sort(axes.begin(), axes.end(), [](const Axis& a, const Axis& b) { return std::fabs(a.value) > std::fabs(b.value); });
    std::string letters;
    for (const Axis& axis : axes) {
        if (std::fabs(axis.value) >= 0.25)
            letters += axis.value > 0 ? axis.positive : axis.negative;
    }
    return letters;
}

char oppositeLetter(char c)
{
    switch (c) {
    case 'L': return 'R';
    case 'R': return 'L';
    case 'A': return 'P';
    case 'P': return 'A';
    case 'H': return 'F';
    case 'F': return 'H';
    default: return c;
    }
}

std::string opposite(const std::string& direction)
{
    std::string result;
    for (char c : direction)
        result += oppositeLetter(static_cast<char>(std::toupper(static_cast<unsigned char>(c))));
    return result;
}

void putLabel(char* labels, size_t slot, const std::string& text)
{
    char* field = labels + slot * 8;
    const size_t n = std::min<size_t>(text.size(), 7);
    std::memset(field, 0, 8);
    std::memcpy(field, text.data(), n);
}

} // namespace

extern "C" {

int16_t P_GetDOHeaderInfoEx(HGLOBAL hdo, tagData* header, int32_t /*reserved*/)
try {
    if (header == nullptr)
        return ZV_ERR_ARGUMENT;
    ObjectAccess access(hdo);
    if (!access.Ok())
        return access.Status();
    DicomObject& object = access.Object();
    const auto text = [&object](const DcmTagKey& key) {
        std::string value;
        if (DcmElement* element = object.Find(key.getGroup(), key.getElement()))
            ElementText(*element, value);
        return value;
    };

    const std::string name = text(DCM_PatientName);
    const std::string family = nameComponent(name, 0);
    const std::string id = text(DCM_PatientID);
    const std::string study = text(DCM_StudyInstanceUID);
    putText(header->PatientName, name);
    putText(header->FamilyName, family.empty() ? std::string(kUnknown) : family);
    putText(header->GivenName, nameComponent(name, 1));
    putText(header->PatientID, id.empty() ? std::string(kUnknown) : id);
    putText(header->StudyInstanceUID, study.empty() ? std::string(kUnknown) : study);
    putText(header->PatientSex, text(DCM_PatientSex));
    putText(header->PatientBirthDate, text(DCM_PatientBirthDate));
    putText(header->StudyDate, DayMonthYearOfDicomDate(text(DCM_StudyDate)));
    putText(header->Modality, text(DCM_Modality));

    header->PlaneCode = planeCode(object);
    DcmElement* instanceElement = object.Find(DCM_InstanceNumber.getGroup(), DCM_InstanceNumber.getElement());
    double instance = 0.0;
    if (instanceElement == nullptr || !ElementFloat(*instanceElement, instance))
        instance = 0.0;
    header->InstanceNumber = static_cast<float>(instance);
    const Uint16 rows = headerUint16(object, DCM_Rows);
    const Uint16 columns = headerUint16(object, DCM_Columns);
    Uint16 samples = headerUint16(object, DCM_SamplesPerPixel);
    const Uint16 bitsAllocated = headerUint16(object, DCM_BitsAllocated);
    const Uint16 bitsStored = headerUint16(object, DCM_BitsStored);
    if (samples == 0 && rows > 0)
        samples = 1;
    header->DisplayWidth = columns;
    header->DisplayHeight = rows;
    header->SamplesPerPixel = samples;
    header->BitsAllocated = bitsAllocated;
    // Both factors come from the file: damaged ones (65,288 bits stored of
    // 65,535 samples) give a product beyond 32 bits, so it is formed in 64
    // bits and a depth the record cannot hold is refused, the texts kept.
    const int64_t depth = int64_t(bitsStored) * samples;
    if (depth > std::numeric_limits<int32_t>::max()) {
        header->BitDepth = 0;
        return ZV_ERR_UNSUPPORTED;
    }
    header->BitDepth = static_cast<int32_t>(depth);
    return ZV_OK;
} catch (...) {
    return CurrentExceptionStatus();
}

int16_t P_GetPatOrientation(HGLOBAL hdo, char* labels, char* text)
try {
    if (labels == nullptr)
        return ZV_ERR_ARGUMENT;
    ObjectAccess access(hdo);
    if (!access.Ok())
        return access.Status();
    DcmDataset& ds = access.Dataset();

    std::string right, bottom;
    OFString rowDirection, columnDirection;
    if (ds.findAndGetOFString(DCM_PatientOrientation, rowDirection, 0).good() &&
        ds.findAndGetOFString(DCM_PatientOrientation, columnDirection, 1).good() && !rowDirection.empty() &&
        !columnDirection.empty()) {
        right = rowDirection.c_str();
        bottom = columnDirection.c_str();
    } else {
        std::array<double, 6> c{};
        if (!orientationOf(access.Object(), c))
            return ZV_ERR_ABSENT;
        right = directionLetters(c[0], c[1], c[2]);
        bottom = directionLetters(c[3], c[4], c[5]);
    }
    const std::string top = opposite(bottom);
    const std::string left = opposite(right);
    putLabel(labels, 0, top);
    putLabel(labels, 1, bottom);
    putLabel(labels, 2, left);
    putLabel(labels, 3, right);
    if (text != nullptr)
        CopyText(top + "\\" + bottom + "\\" + left + "\\" + right, text, 255);
    return ZV_OK;
} catch (...) {
    return CurrentExceptionStatus();
}

int16_t P_IsScout(HGLOBAL hdo)
try {
    ObjectAccess access(hdo);
    if (!access.Ok())
        return access.Status();
    std::string type = DatasetText(access.Dataset(), DCM_ImageType);
    std::transform(type.begin(), type.end(), type.begin(), [](unsigned char c) { return std::toupper(c); });
    return type.find("LOCALIZER") != std::string::npos ? 1 : 0;
} catch (...) {
    return CurrentExceptionStatus();
}

} // extern "C"

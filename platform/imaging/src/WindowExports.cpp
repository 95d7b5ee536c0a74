// The window entries of an image: its windows and VOI lookup tables, and the
// three automatic levels.

#include "DicomValues.h"
#include "HdoRegistry.h"
#include "ExportGuard.h"
#include "FrameRenderer.h"
#include "ZirivavApi.h"

#include <dcmtk/dcmdata/dcdeftag.h>
#include <dcmtk/dcmdata/dcsequen.h>

#include <cmath>
#include <limits>

namespace {

void setName(VoiLutParam& entry, const std::string& name)
{
    CopyText(name, entry.Name, static_cast<int32_t>(sizeof(entry.Name)));
}

// The item that holds the window values: the dataset itself, else the Frame
// VOI LUT of the frame's own functional groups, else that of the shared ones.
DcmItem* windowSource(DcmDataset& dataset, int32_t frame)
{
    if (dataset.tagExists(DCM_WindowCenter) || dataset.tagExists(DCM_VOILUTSequence))
        return &dataset;
    DcmItem* groups = nullptr;
    DcmItem* voi = nullptr;
    if (frame >= 0 &&
        dataset.findAndGetSequenceItem(DCM_PerFrameFunctionalGroupsSequence, groups, static_cast<signed long>(frame)).good() &&
        groups != nullptr && groups->findAndGetSequenceItem(DCM_FrameVOILUTSequence, voi, 0).good() && voi != nullptr)
        return voi;
    if (dataset.findAndGetSequenceItem(DCM_SharedFunctionalGroupsSequence, groups, 0).good() && groups != nullptr &&
        groups->findAndGetSequenceItem(DCM_FrameVOILUTSequence, voi, 0).good() && voi != nullptr)
        return voi;
    return nullptr;
}

void appendWindows(DicomObject& object, DcmItem& source, TVoiLutParamList& list, int16_t& added)
{
    // Each element is looked up once, not once per value.
    DcmElement* centres = object.FindIn(source, DCM_WindowCenter);
    DcmElement* widths = object.FindIn(source, DCM_WindowWidth);
    DcmElement* explanations = object.FindIn(source, DCM_WindowCenterWidthExplanation);
    const unsigned long count = centres != nullptr ? centres->getVM() : 0;
    int32_t number = 0;
    for (unsigned long i = 0; i < count; ++i) {
        Float64 centre = 0, width = 0;
        // A width below 1 is a window of real values (a dose image's
        // 0.2147), kept as the file gives it.
        if (centres->getFloat64(centre, i).bad() || widths == nullptr || widths->getFloat64(width, i).bad() ||
            !(width > 0.0) || !std::isfinite(width) || !std::isfinite(centre))
            continue;
        auto* entry = new VoiLutParam();
        entry->Kind = 0;
        entry->Centre = centre;
        entry->Width = width;
        entry->Number = ++number;
        OFString explanation;
        if (explanations != nullptr && explanations->getOFString(explanation, i).good())
            setName(*entry, explanation.c_str());
        list.push_back(entry);
        ++added;
    }
}

// Whether the image's modality values can be negative: signed pixels, or
// a negative intercept.
bool modalityValuesSigned(DcmDataset& dataset)
{
    Uint16 representation = 0;
    Float64 intercept = 0.0;
    dataset.findAndGetUint16(DCM_PixelRepresentation, representation);
    dataset.findAndGetFloat64(DCM_RescaleIntercept, intercept);
    return representation == 1 || intercept < 0.0;
}

// signedInput: the values the tables map (the modality values) can be
// negative, so a first value of 32768 or more in a US descriptor is its
// 16-bit two's complement.
void appendLookupTables(DcmItem& source, bool signedInput, TVoiLutParamList& list, int16_t& added)
{
    DcmSequenceOfItems* sequence = nullptr;
    if (source.findAndGetSequence(DCM_VOILUTSequence, sequence).bad() || sequence == nullptr)
        return;
    int32_t number = 0;
    for (unsigned long i = 0; i < sequence->card(); ++i) {
        DcmItem* item = sequence->getItem(i);
        if (item == nullptr)
            continue;
        LutDescriptor descriptor;
        if (!ReadLutDescriptor(*item, signedInput, descriptor))
            continue;
        std::vector<uint16_t> table = ReadLutData(*item, descriptor);
        if (table.empty())
            continue;
        auto* entry = new VoiLutParam();
        entry->Kind = 1;
        entry->Number = ++number;
        entry->LutFirstValue = descriptor.First;
        entry->LutBits = descriptor.Bits;
        entry->LutData = std::move(table);
        OFString explanation;
        if (item->findAndGetOFString(DCM_LUTExplanation, explanation).good())
            setName(*entry, explanation.c_str());
        list.push_back(entry);
        ++added;
    }
}

} // namespace

extern "C" {

int16_t P_ReadWindowParameter(HGLOBAL hdo, TVoiLutParamList* list, DcmFileFormat** fileObject, int32_t frame,
                              int32_t addAutoLevels, int32_t /*reserved*/)
try {
    if (list == nullptr)
        return ZV_ERR_ARGUMENT;
    ObjectAccess access(hdo);
    if (!access.Ok())
        return access.Status();
    DcmDataset& ds = access.Dataset();
    int16_t added = 0;
    if (DcmItem* source = windowSource(ds, frame)) {
        appendWindows(access.Object(), *source, *list, added);
        appendLookupTables(*source, modalityValuesSigned(ds), *list, added);
    }
    OFString photometric;
    ds.findAndGetOFString(DCM_PhotometricInterpretation, photometric);
    if (addAutoLevels != 0 && photometric.compare(0, 10, "MONOCHROME") == 0) {
        static const char* const kNames[] = {"AutoLevel Used Pixel", "AutoLevel Max Pixel", "AutoLevel Histogram"};
        for (int kind = 2; kind <= 4; ++kind) {
            auto* entry = new VoiLutParam();
            entry->Kind = static_cast<uint8_t>(kind);
            entry->Number = 1;
            setName(*entry, kNames[kind - 2]);
            list->push_back(entry);
            ++added;
        }
    }
    if (fileObject != nullptr)
        *fileObject = new DcmFileFormat(access.Object().File());
    return added;
} catch (...) {
    return CurrentExceptionStatus();
}

int16_t P_CreateVoiLutParam(VoiLutParam** entry)
try {
    if (entry == nullptr)
        return ZV_ERR_ARGUMENT;
    *entry = new VoiLutParam();
    return ZV_OK;
} catch (...) {
    return CurrentExceptionStatus();
}

int16_t P_DeleteVoiLutParam(VoiLutParam* entry)
try {
    delete entry;
    return ZV_OK;
} catch (...) {
    return CurrentExceptionStatus();
}

} // extern "C"

// The header's steps from a stored value to a grey besides the rescale: the
// Modality LUT, the VOI LUT Function, the Presentation LUT Shape and the
// pixel padding, read once per decoded frame.

#include "DecodedImage.h"
#include "DicomValues.h"

#include <dcmtk/dcmdata/dcdeftag.h>
#include <dcmtk/dcmdata/dcitem.h>

#include <algorithm>
#include <string>

namespace {

// A value of US or SS (the descriptor's first value, the padding): a US
// value of signed pixels is the 16-bit two's complement of the value.
bool eitherShort(DcmItem& item, const DcmTagKey& key, unsigned long position, bool signedPixels, double& value)
{
    DcmElement* element = nullptr;
    if (item.findAndGetElement(key, element).bad() || element == nullptr)
        return false;
    if (element->ident() == EVR_SS) {
        Sint16 v = 0;
        if (element->getSint16(v, position).bad())
            return false;
        value = v;
        return true;
    }
    Uint16 v = 0;
    if (element->getUint16(v, position).bad())
        return false;
    value = signedPixels ? double(static_cast<int16_t>(v)) : double(v);
    return true;
}

// The first item of the Modality LUT Sequence as a table; false (and the
// table empty) when there is none or it is not whole.
bool readModalityLut(DcmItem& header, bool signedPixels, GreyTransforms& transforms)
{
    DcmItem* item = nullptr;
    LutDescriptor descriptor;
    if (header.findAndGetSequenceItem(DCM_ModalityLUTSequence, item, 0).bad() || item == nullptr ||
        !ReadLutDescriptor(*item, signedPixels, descriptor))
        return false;
    std::vector<uint16_t> table = ReadLutData(*item, descriptor);
    if (table.empty())
        return false;
    transforms.ModalityLutFirst = descriptor.First;
    transforms.ModalityLut = std::move(table);
    return true;
}

VoiFunction functionOf(DcmItem& item)
{
    OFString text;
    if (item.findAndGetOFString(DCM_VOILUTFunction, text).bad())
        return VoiFunction::Linear;
    if (text == "SIGMOID")
        return VoiFunction::Sigmoid;
    if (text == "LINEAR_EXACT")
        return VoiFunction::LinearExact;
    return VoiFunction::Linear;
}

// The function of the image's windows: the dataset's, else that of the
// Frame VOI LUT the frames share.
VoiFunction voiFunction(DcmItem& header)
{
    if (header.tagExists(DCM_VOILUTFunction))
        return functionOf(header);
    DcmItem* groups = nullptr;
    DcmItem* voi = nullptr;
    if (header.findAndGetSequenceItem(DCM_SharedFunctionalGroupsSequence, groups, 0).good() && groups != nullptr &&
        groups->findAndGetSequenceItem(DCM_FrameVOILUTSequence, voi, 0).good() && voi != nullptr)
        return functionOf(*voi);
    return VoiFunction::Linear;
}

} // namespace

GreyTransforms ReadGreyTransforms(DcmItem& header, const ZvDecodedImage& image)
{
    GreyTransforms transforms;
    readModalityLut(header, image.Signed, transforms);
    transforms.Function = voiFunction(header);
    OFString shape;
    if (header.findAndGetOFString(DCM_PresentationLUTShape, shape).good()) {
        if (shape == "INVERSE")
            transforms.Shape = PresentationShape::Inverse;
        else if (shape == "IDENTITY")
            transforms.Shape = PresentationShape::Identity;
    }
    double padding = 0;
    if (eitherShort(header, DCM_PixelPaddingValue, 0, image.Signed, padding)) {
        double limit = padding;
        eitherShort(header, DCM_PixelPaddingRangeLimit, 0, image.Signed, limit);
        transforms.Padding = true;
        transforms.PaddingLow = std::min(padding, limit);
        transforms.PaddingHigh = std::max(padding, limit);
    }
    return transforms;
}

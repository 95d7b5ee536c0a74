#pragma once
// Whether two parses of the same header bytes came out alike: the same
// elements in the same order with the same class, VR, length and values,
// the same encoding, and the same bytes when written out again. Shared by
// the header reader's test and its fuzz target.

#include "FileBytes.h"
#include "PlainElementReader.h"

#include <dcmtk/config/osconfig.h>
#include <dcmtk/dcmdata/dcdatset.h>
#include <dcmtk/dcmdata/dcelem.h>

#include <cstdint>
#include <sstream>
#include <string>
#include <typeinfo>
#include <vector>

namespace parsecomparison {

// The toolkit's parse of the bytes; false when it refuses them.
inline bool ToolkitParse(DcmDataset& dataset, const uint8_t* data, size_t size, E_TransferSyntax xfer)
{
    return ReadWithToolkit(dataset, data, size, xfer).good();
}

// The dataset written as explicit little endian; `good` false when the
// toolkit could not write it.
inline std::vector<uint8_t> Written(DcmDataset& dataset, bool& good)
{
    std::vector<uint8_t> out;
    good = WriteDicomBytes(dataset, EXS_LittleEndianExplicit, out).good();
    return out;
}

// The first difference between the two parses, "" when there is none;
// without `encoding` the encoding each records is not compared.
inline std::string Difference(DcmDataset& expected, DcmDataset& actual, bool encoding = true)
{
    std::ostringstream text;
    if (expected.card() != actual.card()) {
        text << "element count " << expected.card() << " against " << actual.card();
        return text.str();
    }
    for (unsigned long i = 0; i < expected.card(); ++i) {
        DcmElement& e = *expected.getElement(i);
        DcmElement& a = *actual.getElement(i);
        text << e.getTag() << " " << DcmVR(e.ident()).getVRName() << ": ";
        if (e.getTag() != a.getTag() || e.ident() != a.ident() || e.getVR() != a.getVR() ||
            std::string(typeid(e).name()) != typeid(a).name())
            return text.str() + "tag, VR or class differ";
        if (e.getLength() != a.getLength())
            return text.str() + "length differs";
        if (e.ident() == EVR_SQ)
            continue;
        if (e.getVM() != a.getVM())
            return text.str() + "value count differs";
        OFString ev, av;
        const bool eText = e.getOFStringArray(ev).good();
        if (eText != a.getOFStringArray(av).good() || ev != av)
            return text.str() + "text differs";
        Float64 ef = 0, af = 0;
        const bool eNumber = e.getFloat64(ef).good();
        if (eNumber != a.getFloat64(af).good() || (eNumber && !(ef == af || (ef != ef && af != af))))
            return text.str() + "number differs";
        text.str("");
    }
    if (encoding && expected.getOriginalXfer() != actual.getOriginalXfer())
        return "encoding differs";
    bool expectedGood = false, actualGood = false;
    if (Written(expected, expectedGood) != Written(actual, actualGood) || expectedGood != actualGood)
        return "written bytes differ";
    return "";
}

} // namespace parsecomparison

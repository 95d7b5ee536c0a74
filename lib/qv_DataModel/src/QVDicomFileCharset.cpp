#include "QVDicomFileCharset.h"

#include <dcmtk/config/osconfig.h>
#include <dcmtk/dcmdata/dcdeftag.h>
#include <dcmtk/dcmdata/dcfilefo.h>

namespace {

// Values longer than this stay in the file: a character set is a few terms,
// while the pixel data and long texts need not be read at all.
constexpr Uint32 LongestValueRead = 1024;

} // namespace

std::string QVReadFileCharacterSet(const std::string& path)
{
    DcmFileFormat file;
    if (file.loadFile(path.c_str(), EXS_Unknown, EGL_noChange, LongestValueRead, ERM_autoDetect).bad())
        return {};
    OFString value;
    if (file.getDataset()->findAndGetOFStringArray(DCM_SpecificCharacterSet, value).bad())
        return {};
    return value.c_str();
}

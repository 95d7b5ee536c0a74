// Whether a mammogram is a magnification view: the configured search texts in
// three header fields, or in the whole header printed as text.

#include "MammoMagnification.h"

#include "GlobalMemory.h"
#include "OutputDebugString.h"
#include "QVTextHelpers.h"
#include "SettingsGlobals.h"
#include "TDataMan.h"

#include <dcmtk/config/osconfig.h>
#include <dcmtk/dcmdata/dcfilefo.h>
#include <dcmtk/dcmdata/dcistrmb.h>

#include <memory>
#include <sstream>

namespace {

// Values longer than this are not loaded for the dump.
constexpr Uint32 DumpValueLimit = 1024;
// The three fields are read into buffers of this many bytes.
constexpr int32_t FieldBuffer = 64;

// Without the entry point the zeroed buffer stays as it is and the field reads as empty.
TQVString fieldText(const TImagingEntries& entries, HGLOBAL object, uint16_t group, uint16_t element)
{
    char buffer[FieldBuffer] = {};
    if (entries.P_GetDOString != nullptr)
        entries.P_GetDOString(object, group, element, buffer, FieldBuffer);
    // The last byte is forced to zero so that the text always ends inside the buffer; at most 63
    // characters are kept.
    buffer[FieldBuffer - 1] = '\0';
    return TQVString(buffer);
}

} // namespace

bool IsMammoMagnification(const TImagingEntries& entries, HGLOBAL object)
{
    // Without search texts nothing can match, so the header is not read at all.
    if (MagnificationKeywords.empty())
        return false;
    // The dump replaces the three fields: when it holds no keyword, the answer is false without
    // trying them.
    if (CheckMammoEnlargementDump) {
        const TQVString dump = AnsiUpperCase(DumpObjectText(object));
        for (const TQVString& keyword : MagnificationKeywords)
            if (!keyword.empty() && dump.find(AnsiUpperCase(keyword)) != std::string::npos)
                return true;
        return false;
    }
    const TQVString fields[] = {
        AnsiUpperCase(fieldText(entries, object, 0x0018, 0x1400)),
        AnsiUpperCase(fieldText(entries, object, 0x0008, 0x103E)),
        AnsiUpperCase(fieldText(entries, object, 0x0020, 0x4000)),
    };
    for (const TQVString& keyword : MagnificationKeywords) {
        // An empty keyword would be found at position 0 of every text and make each image a
        // magnification view.
        if (keyword.empty())
            continue;
        // Both sides are upper-cased, so case does not matter, and a keyword also matches inside a
        // longer word.
        const TQVString upper = AnsiUpperCase(keyword);
        for (const TQVString& field : fields)
            if (field.find(upper) != std::string::npos)
                return true;
    }
    return false;
}

TQVString DumpObjectText(HGLOBAL object)
{
    if (!IsRealHdo(object))
        return {};
    auto file = std::make_unique<DcmFileFormat>();
    void* bytes = GlobalLock(object);
    if (bytes == nullptr)
        return {};
    {
        DcmInputBufferStream stream;
        stream.setBuffer(bytes, static_cast<offile_off_t>(GlobalSize(object)));
        // The block is all there is: without the end mark the parser would take running out of
        // bytes as a wait for more.
        stream.setEos();
        file->transferInit();
        // The status is not checked: a block holding only the start of a file still gives the
        // elements read up to there.
        file->read(stream, EXS_Unknown, EGL_noChange, DumpValueLimit);
        file->transferEnd();
        stream.releaseBuffer();
    }
    // The data set now belongs to this function and outlives the file object freed next.
    std::unique_ptr<DcmDataset> dataset(file->getAndRemoveDataset());
    file.reset();
    std::ostringstream text;
    if (dataset != nullptr)
        dataset->print(text, DCMTypes::PF_shortenLongTagValues);
    GlobalUnlock(object);
    const std::string result = text.str();
    OutputDebugStringA(result.c_str());
    return TQVString(result);
}

// libFuzzer target: arbitrary bytes as the contents of an object handle,
// through the library's parse, its readers and the render of frame 0.

#include "ZirivavApi.h"

#include <dcmtk/oflog/oflog.h>

#include <cstring>

namespace {

// Frames larger than this are not rendered here, to keep each run short;
// the parse and the readers still see them.
constexpr int32_t kMaxRenderedPixels = 1024 * 1024;

void exercise(HGLOBAL hdo)
{
    char text[260];
    int32_t number = 0;
    double real = 0.0;
    tagData header;
    P_GetDOHeaderInfoEx(hdo, &header, 0);
    P_GetDOString(hdo, 0x0008, 0x0016, text, sizeof(text));
    P_GetDOString(hdo, 0x0010, 0x0010, text, sizeof(text));
    P_GetDOStringSq(hdo, "5200,9229,0/0020,9071,0/0020,9072,-1", text, 60);
    P_GetDOFloatSq(hdo, "0018,6011,0/0018,602c,-1", &real);
    P_GetDOInt(hdo, 0x0028, 0x0008, &number);
    int32_t length = 0;
    P_GetDOOffsetEx(hdo, &length);
    P_GetDoBinary(hdo, 0x6000, 0x3000);
    P_GetDoBinaryLength(hdo, 0x6000, 0x3000);
    char labels[64];
    P_GetPatOrientation(hdo, labels, text);
    P_IsScout(hdo);

    TVoiLutParamList windows;
    DcmFileFormat* file = nullptr;
    P_ReadWindowParameter(hdo, &windows, &file, 0, 1, 0);
    TFrameTable lengths, offsets;
    P_GetFrameOffsets(hdo, "", &lengths, &offsets);

    int32_t rows = 0, columns = 0;
    P_GetDOInt(hdo, 0x0028, 0x0010, &rows);
    P_GetDOInt(hdo, 0x0028, 0x0011, &columns);
    if (int64_t(rows) * columns <= kMaxRenderedPixels) {
        BITMAPHANDLE bitmap;
        tagCtrl ctrl;
        tagCW cw;
        std::string state, detail;
        P_GenerateLeadBitmap(hdo, &bitmap, &ctrl, &cw, nullptr, windows.empty() ? nullptr : windows.back(), "",
                             &state, &detail, nullptr, nullptr, nullptr, 0, 0, nullptr);
    }
    for (VoiLutParam* entry : windows)
        P_DeleteVoiLutParam(entry);
    P_DeleteFileFormat(file);
    P_FreeOffisDataset(hdo);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static const bool quiet = [] {
        OFLog::configure(OFLogger::FATAL_LOG_LEVEL);
        return true;
    }();
    (void)quiet;
    HGLOBAL hdo = GlobalAlloc(GMEM_MOVEABLE, size);
    if (hdo == nullptr)
        return 0;
    if (size > 0)
        std::memcpy(GlobalLock(hdo), data, size);
    GlobalUnlock(hdo);
    exercise(hdo);
    GlobalFree(hdo);
    return 0;
}

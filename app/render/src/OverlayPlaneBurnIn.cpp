// Burning an image's DICOM overlay planes into a frame's display bitmap:
// every plane of the overlay groups 6000 to 601E is found through the imaging
// library and handed, with its own size and origin and bounded by the length
// of the value it comes from, to the bitmap-level drawing (OverlayPlane.h).
// A modality may burn its marks into any of the sixteen groups, and a plane
// smaller than the image lies where its origin puts it: the radiologist sees
// every mark the file carries, where the modality put it.

#include "OverlayPlaneBurnIn.h"

#include "OverlayPlane.h"
#include "QVLog.h"
#include "QVTextHelpers.h"
#include "SettingsGlobals.h"
#include "WinKeyState.h"

#include <exception>
#include <string>
#include <string_view>

namespace {

// The overlay groups a file may carry, 6000 to 601E, the even ones.
constexpr uint16_t FirstOverlayGroup = 0x6000;
constexpr uint16_t LastOverlayGroup = 0x601E;
constexpr uint16_t OverlayGroupStep = 2;

// An element of the object as the text the library gives (at most 32
// characters), read like atol; 0 when absent.
int32_t readNumberText(const TImagingEntries& entries, HGLOBAL hdo, uint16_t group, uint16_t element)
{
    if (entries.P_GetDOString == nullptr)
        return 0;
    char text[33] = {};
    if (entries.P_GetDOString(hdo, group, element, text, sizeof(text)) < 0)
        return 0;
    return QVAtoi(text);
}

// An integer element; 0 when absent.
int32_t readInt(const TImagingEntries& entries, HGLOBAL hdo, uint16_t group, uint16_t element)
{
    int32_t value = 0;
    if (entries.P_GetDOInt == nullptr || entries.P_GetDOInt(hdo, group, element, &value) <= 0)
        return 0;
    return value;
}

// The locked bytes of an object handle for the extent of a scope.
class LockedObject
{
public:
    explicit LockedObject(HGLOBAL handle) : m_handle(handle)
    {
        if (handle != nullptr && !IsGlobalMarker(handle)) {
            m_data = static_cast<const uint8_t*>(GlobalLock(handle));
            m_size = m_data != nullptr ? GlobalSize(handle) : 0;
        }
    }
    ~LockedObject()
    {
        if (m_data != nullptr)
            GlobalUnlock(m_handle);
    }
    LockedObject(const LockedObject&) = delete;
    LockedObject& operator=(const LockedObject&) = delete;

    const uint8_t* data() const { return m_data; }
    size_t size() const { return m_size; }

private:
    HGLOBAL m_handle;
    const uint8_t* m_data = nullptr;
    size_t m_size = 0;
};

// Overlay Origin (gggg,0050): "row\column", counted from 1; 1\1 when it is
// absent or unreadable.
void readOrigin(const TImagingEntries& entries, HGLOBAL hdo, uint16_t group, OverlayPlane& plane)
{
    if (entries.P_GetDOString == nullptr)
        return;
    char text[33] = {};
    if (entries.P_GetDOString(hdo, group, 0x0050, text, sizeof(text)) < 0)
        return;
    const std::string_view value(text);
    const size_t separator = value.find('\\');
    if (separator == std::string_view::npos)
        return;
    plane.OriginRow = QVAtoi(std::string(value.substr(0, separator)));
    plane.OriginColumn = QVAtoi(std::string(value.substr(separator + 1)));
}

// One group's plane: its Overlay Data, else the bits kept in the pixel
// values; `embedded` holds those bits while the plane is drawn.
OverlayPlane findPlane(const TImagingEntries& entries, HGLOBAL hdo, uint16_t group, const BITMAPHANDLE& bitmap,
                       std::vector<uint8_t>& embedded)
{
    OverlayPlane plane;
    const intptr_t bits = entries.P_GetDoBinary(hdo, group, 0x3000);
    if (bits > 0) {
        const int32_t length =
            entries.P_GetDoBinaryLength != nullptr ? entries.P_GetDoBinaryLength(hdo, group, 0x3000) : -1;
        if (length <= 0) {
            // Without the value's length the bits cannot be read safely.
            QV_LOG(QV_LOG_WARN, "AddOverlayData: the length of the overlay data is unknown, nothing drawn");
            return plane;
        }
        plane.Bits = reinterpret_cast<const uint8_t*>(bits);
        plane.Length = static_cast<size_t>(length);
        plane.Rows = readNumberText(entries, hdo, group, 0x0010);
        plane.Columns = readNumberText(entries, hdo, group, 0x0011);
    } else if (bits < 0) {
        embedded = ExtractEmbeddedOverlay(entries, hdo, group);
        if (embedded.empty())
            return plane;
        plane.Bits = embedded.data();
        plane.Length = embedded.size();
        plane.Rows = bitmap.Height;
        plane.Columns = bitmap.Width;
    }
    if (plane.Bits != nullptr)
        readOrigin(entries, hdo, group, plane);
    return plane;
}

} // namespace

bool AddOverlayData(const TImagingEntries& entries, const OverlayBurnInCalls& calls, HGLOBAL hdo,
                    BITMAPHANDLE* bitmap, bool testOnly)
{
    QV_LOG(QV_LOG_TRACE, "AddOverlayData (hdo:" << static_cast<const void*>(hdo) << ")");
    if (bitmap == nullptr || bitmap->Width <= 0 || bitmap->Height <= 0 || bitmap->BitsPerPixel / 8 == 0 ||
        !ShowBinaryOverlay)
        return false;
    // The key state the program tracks from its key events: asking the
    // window system would cost a round trip to the display on every paint.
    const bool shiftDown =
        calls.ShiftKeyDown ? calls.ShiftKeyDown() : (GetAsyncKeyState(VirtualKeyShift) & 0x8000) != 0;
    if (shiftDown)
        return false;

    if (entries.P_GetDoBinary == nullptr)
        return !testOnly;
    const COLORREF colour = testOnly ? COLORREF(0) : calls.MarkColour ? calls.MarkColour() : COLORREF(colTextAnnotation);
    for (uint32_t group = FirstOverlayGroup; group <= LastOverlayGroup; group += OverlayGroupStep) {
        std::vector<uint8_t> embedded;
        const OverlayPlane plane = findPlane(entries, hdo, static_cast<uint16_t>(group), *bitmap, embedded);
        if (plane.Bits == nullptr)
            continue;
        if (testOnly)
            return true;
        try {
            DrawOverlayPlane(bitmap, plane, colour, ShowBlackOverlayBorder);
        } catch (const std::exception& e) {
            QV_LOG(QV_LOG_ERROR, "AddOverlayData bo exception: " << e.what());
        } catch (...) {
            // Whatever the drawing met, the other planes are still drawn.
            QV_LOG(QV_LOG_ERROR, "AddOverlayData unknown exception");
        }
    }
    return !testOnly;
}

std::vector<uint8_t> ExtractEmbeddedOverlay(const TImagingEntries& entries, HGLOBAL hdo, uint16_t group)
{
    std::vector<uint8_t> bits;
    if (hdo == nullptr || IsGlobalMarker(hdo) || entries.P_GetDOOffsetEx == nullptr)
        return bits;
    int32_t bitPosition = 0;
    if (entries.P_GetDOInt == nullptr || entries.P_GetDOInt(hdo, group, 0x0102, &bitPosition) <= 0)
        return bits;
    int32_t length = 0;
    const int32_t offset = entries.P_GetDOOffsetEx(hdo, &length);
    if (offset < 0 || length <= 0)
        return bits;
    int32_t rows = readInt(entries, hdo, group, 0x0010);
    int32_t columns = readInt(entries, hdo, group, 0x0011);
    int32_t bitsAllocated = readInt(entries, hdo, group, 0x0100);
    if (rows <= 0)
        rows = readInt(entries, hdo, 0x0028, 0x0010);
    if (columns <= 0)
        columns = readInt(entries, hdo, 0x0028, 0x0011);
    if (bitsAllocated <= 0)
        bitsAllocated = readInt(entries, hdo, 0x0028, 0x0100);

    try {
        LockedObject object(hdo);
        if (object.data() == nullptr || static_cast<size_t>(offset) >= object.size())
            return bits;
        // Only the pixel bytes that are really in the object are read.
        const size_t available = std::min(static_cast<size_t>(length), object.size() - static_cast<size_t>(offset));
        bits = ExtractEmbeddedOverlayBits(object.data() + offset, available, rows, columns, bitsAllocated / 8,
                                          bitPosition);
    } catch (...) {
        // Whatever the object's bytes did to the reading, the image is shown
        // without the embedded overlay rather than with half of it.
        bits.clear();
    }
    return bits;
}

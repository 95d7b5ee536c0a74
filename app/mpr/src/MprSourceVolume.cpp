/*
 * Gathers what a reconstruction pass needs from a source series: geometry taken from image 1 and
 * the stack's end slices, and a pointer to the pixels of each readable slice. OpenSourceVolume
 * lists the slices first, then tests and locks their blocks one by one, handing each lock to the
 * volume. A slice that fails a test keeps its entry, marked as not in memory, so slice numbers
 * still match the geometry. The pixel pointers are good only while the volume lives, because its
 * destructor gives the locks back.
 */
#include "MprSourceVolume.h"

#include "Tmprf.h"

#include "QVLog.h"
#include "TDataMan.h"

#include <algorithm>
#include <cmath>
#include <map>

namespace {

// Explicit VR Big Endian stores the high byte of a sample first, so reading its 16-bit samples in
// place would swap their bytes.
constexpr const char* BigEndianSyntax = "1.2.840.10008.1.2.2";

int32_t interceptOf(float intercept)
{
    // Tested before the cast, since converting a float outside the int32_t range is undefined.
    // NaN, infinity and magnitudes from 2^31 up read 0; -1024.7 gives -1024.
    if (!std::isfinite(intercept) || std::fabs(intercept) >= 2147483647.0f)
        return 0;
    return static_cast<int32_t>(std::trunc(intercept));
}

} // namespace

MprSourceVolume::~MprSourceVolume()
{
    // HoldLock recorded one entry per lock taken, so one unlock per entry balances them.
    for (HGLOBAL handle : m_locked)
        GlobalUnlockForReading(handle);
}

const MprSourceImage* MprSourceVolume::Image(int32_t k) const
{
    if (k < 1 || k > static_cast<int32_t>(Images.size()))
        return nullptr;
    return &Images[static_cast<size_t>(k - 1)];
}

int32_t MprSourceVolume::MissingCount() const
{
    int32_t missing = 0;
    for (const MprSourceImage& image : Images)
        missing += image.InMemory ? 0 : 1;
    return missing;
}

double MprSourceVolume::RowSliceOffset(int64_t row, int64_t rows) const
{
    double squared = 0.0;
    for (int axis = 0; axis < 3; ++axis) {
        const double d = static_cast<double>(LastPosition[axis]) - static_cast<double>(FirstPosition[axis]);
        squared += d * d;
    }
    const double span = std::sqrt(squared);
    const double gaps = static_cast<double>(Count - 1);
    // With 101 slices over 200 mm and a spacing of 0.5 mm, row 40 lies 40 x 0.5 x 100 / 200 = 10
    // slices past the first. The test also keeps the division from a zero span.
    if (span > 0.0 && PixelSpacing > 0.0f && std::isfinite(span))
        return static_cast<double>(row) * static_cast<double>(PixelSpacing) * gaps / span;
    // Spreads the rows evenly over the stack instead: of 400 rows over 101 slices, row 200 lies 50
    // slices in.
    return rows > 0 ? static_cast<double>(row) * gaps / static_cast<double>(rows) : 0.0;
}

size_t MprSourceVolume::AllocatedBytes() const
{
    size_t bytes = sizeof(MprSourceVolume) + Images.capacity() * sizeof(MprSourceImage)
                   + m_locked.capacity() * sizeof(HGLOBAL);
    // A short text lives inside the string object itself.
    if (Modality.capacity() > 15)
        bytes += Modality.capacity() + 1;
    return bytes;
}

std::unique_ptr<MprSourceVolume> Tmprf::OpenSourceVolume(int32_t series)
{
    auto volume = std::make_unique<MprSourceVolume>();
    TDataMan* store = Store();
    const SerieBilder* record = store != nullptr ? store->HasSerieBilder(series) : nullptr;
    // An unreadable source gives an empty volume, not a null pointer, so callers test Count.
    if (record == nullptr || record->ImageCount <= 0)
        return volume;
    const MprSourceStack stack = SourceStack(series);
    const int32_t count = stack.Count();
    if (count <= 0)
        return volume;
    MprSourceVolume& v = *volume;
    v.Count = count;

    // Without this record the sizes stay 0, frameBytes becomes 0 and the loop below leaves all
    // slices out of memory.
    if (const tagCtrl* ctrl = store->HasControlStruct(series, 1)) {
        v.Columns = ctrl->Width;
        v.Rows = ctrl->Height;
        v.BytesPerSample = ctrl->BytesPerSample;
    }
    if (const DataChange* first = store->HasDataChange(series, 1)) {
        v.PixelSpacing = first->PixelSpacing;
        for (int axis = 0; axis < 3; ++axis) {
            v.FirstPosition[axis] = stack.Slices.front().Position[axis];
            v.RowDirection[axis] = first->RowCosines[axis];
            v.ColumnDirection[axis] = first->ColumnCosines[axis];
        }
    }
    if (stack.Enhanced || store->HasDataChange(series, stack.Slices.back().Image) != nullptr)
        for (int axis = 0; axis < 3; ++axis)
            v.LastPosition[axis] = stack.Slices.back().Position[axis];
    if (const tagData* header = store->HasDataStruct(series, 1))
        v.Modality = header->Modality;
    v.Height = HeightFromSource(series, 1, &v.Plane);

    const TImagingEntries* entries = store->ImagingEntries();
    // 512 x 512 samples of 2 bytes make 524288 bytes.
    const size_t frameBytes = v.Columns > 0 && v.Rows > 0 && v.BytesPerSample > 0
                                  ? static_cast<size_t>(v.Rows) * static_cast<size_t>(v.RowBytes())
                                  : 0;
    // PixelRepresentation of image 1 tells how every sample reads.
    v.SignedSamples = frameBytes > 0 && GetSourceTagValue(series, 1, 0x0028, 0x0103, false) == "1";

    // A block shared by several slices is locked once.
    std::map<HGLOBAL, const uint8_t*> locked;
    // Sized before the loop, so that a slice skipped by a continue keeps its place and its
    // InMemory of false.
    v.Images.resize(static_cast<size_t>(count));
    for (int32_t n = 1; n <= count; ++n) {
        const MprSourceSlice& slice = stack.Slices[static_cast<size_t>(n - 1)];
        const int32_t k = slice.Image;
        MprSourceImage& image = v.Images[static_cast<size_t>(n - 1)];
        // Set ahead of the tests, so a slice without pixels still carries its rescale values.
        image.Slope = slice.Slope;
        image.Intercept = interceptOf(slice.Intercept);
        if (frameBytes == 0 || !store->IsImageLoaded(series, k))
            continue;
        const DataChange* change = store->HasDataChange(series, k);
        const tagCtrl* ctrl = store->HasControlStruct(series, k);
        // Only the frames of an enhanced stack are read out of an image of several.
        if (change == nullptr || ctrl == nullptr || ctrl->Width != v.Columns || ctrl->Height != v.Rows
            || ctrl->BytesPerSample != v.BytesPerSample || (change->FrameCount > 1 && !stack.Enhanced)
            || slice.Frame >= std::max(change->FrameCount, 1) || change->Encapsulated
            || change->TransferSyntaxUID == BigEndianSyntax)
            continue;
        // A moved-out object comes back here.
        HGLOBAL handle = store->GetHDO(series, k);
        if (IsGlobalMarker(handle))
            continue;
        // An offset of 0 or less counts as unknown and is asked of the imaging library; if that
        // gives none either, the slice is left out.
        int64_t offset = change->PixelDataOffset;
        if (offset <= 0 && entries != nullptr && entries->P_GetDOOffsetEx != nullptr)
            offset = entries->P_GetDOOffsetEx(handle, nullptr);
        if (offset <= 0)
            continue;
        // Frames lie back to back, so frame 3 of 524288 bytes starts 1572864 bytes past frame 0.
        // The product is taken in 64 bits because a long stack can pass the int32_t range.
        offset += static_cast<int64_t>(slice.Frame) * static_cast<int64_t>(frameBytes);
        // The whole frame must end within the block. Checked before locking, so a short block
        // takes no lock.
        if (GlobalSize(handle) < static_cast<size_t>(offset) + frameBytes)
            continue;
        const uint8_t* base = nullptr;
        const auto held = locked.find(handle);
        if (held != locked.end()) {
            base = held->second;
        } else {
            base = static_cast<const uint8_t*>(GlobalLockForReading(handle));
            if (base == nullptr)
                continue;
            // From here the volume owns the lock, and the map only lends its address to later
            // slices with the same handle.
            v.HoldLock(handle);
            locked.emplace(handle, base);
        }
        image.InMemory = true;
        image.Pixels = base + offset;
    }
    // Missing slices are only logged; the caller still gets the volume and has to check InMemory
    // per slice.
    if (const int32_t missing = v.MissingCount(); missing > 0)
        QV_LOG(QV_LOG_WARN, "OpenSourceVolume: " << missing << " of " << count << " slices of series " << series
                                                  << " not in memory");
    return volume;
}

#pragma once
// What one reconstruction pass reads of a source series: its geometry and,
// per image, where its first pixel lies in its locked object. No pixel is
// copied. Every block the volume uses is locked once for reading (which
// leaves its write stamp as it is) when the volume is made
// and unlocked when it ends, exceptions included; a volume lives within one
// pass on the GUI thread, never across a message loop.

#include "GlobalMemory.h"
#include "TQVString.h"

#include <cstddef>
#include <cstdint>
#include <vector>

struct MprSourceImage
{
    // One slice of the source (MprSourceStack.h): an image, or a frame of an
    // enhanced one. False when its pixels cannot be read in place: no
    // object, a failed lock, no pixel data, a size or sample size unlike
    // image 1's, several frames outside an enhanced stack, encapsulated or
    // big-endian pixels, a short block.
    bool InMemory = false;
    const uint8_t* Pixels = nullptr;   // the first pixel, rows x columns samples
    float Slope = 1.0f;                // the slice's slope; 0 reads 1
    int32_t Intercept = 0;             // the slice's intercept, truncated toward zero
};

class MprSourceVolume
{
public:
    MprSourceVolume() = default;
    ~MprSourceVolume();
    MprSourceVolume(const MprSourceVolume&) = delete;
    MprSourceVolume& operator=(const MprSourceVolume&) = delete;

    int32_t Count = 0;              // slices 1..Count; 0 for an empty volume
    int32_t Columns = 0;            // of image 1
    int32_t Rows = 0;
    int32_t BytesPerSample = 0;
    bool SignedSamples = false;     // PixelRepresentation 1
    float PixelSpacing = 0.0f;      // the first pixel spacing value of image 1
    float FirstPosition[3] = {};    // P1, of slice 1
    float RowDirection[3] = {};     // R
    float ColumnDirection[3] = {};  // C
    float LastPosition[3] = {};     // PN, of slice Count
    TQVString Modality;             // of image 1
    int32_t Plane = 60;             // 60 axial, 61 coronal, 62 sagittal
    int32_t Height = 0;             // rows of a reconstructed image
    std::vector<MprSourceImage> Images;   // slice k at index k - 1

    const MprSourceImage* Image(int32_t k) const;
    int32_t RowBytes() const { return Columns * BytesPerSample; }
    int32_t MissingCount() const;
    // How far row `row` of a reconstructed image lies past image 1, counted
    // in source images: j x s x (n - 1) / |PN - P1|, so that the rows lie one
    // pixel spacing apart on the line from image 1 to image n, where the
    // image's unit column direction puts them. Without such a distance (one
    // image, no spacing) j x (n - 1) / rows.
    double RowSliceOffset(int64_t row, int64_t rows) const;
    // The bytes the volume itself took from the heap.
    size_t AllocatedBytes() const;

    // Takes over one reading lock of a block; given back when the volume ends.
    void HoldLock(HGLOBAL handle) { m_locked.push_back(handle); }

private:
    std::vector<HGLOBAL> m_locked;
};

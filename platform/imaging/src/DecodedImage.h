#pragma once
// One decoded frame: the stored values of a greyscale frame (windowed again
// without decoding when the program keeps it) or the RGB pixels of a colour
// frame. Handed to the program as ZvDecodedImage and given back with
// P_DeleteImage.

#include "DicomObject.h"

#include <cstdint>
#include <memory>
#include <new>
#include <string>
#include <utility>
#include <vector>

// An allocator whose resize leaves new values uninitialised: the stored
// values of a frame are written whole by the decoder, so zero-filling them
// first would only cost time.
template <typename T>
struct UninitialisedAllocator : std::allocator<T> {
    template <typename U>
    struct rebind {
        using other = UninitialisedAllocator<U>;
    };
    UninitialisedAllocator() noexcept = default;
    template <typename U>
    UninitialisedAllocator(const UninitialisedAllocator<U>&) noexcept
    {
    }
    template <typename U>
    void construct(U* p) noexcept
    {
        ::new (static_cast<void*>(p)) U;
    }
    template <typename U, typename... Args>
    void construct(U* p, Args&&... args)
    {
        ::new (static_cast<void*>(p)) U(std::forward<Args>(args)...);
    }
};

using StoredValues = std::vector<int32_t, UninitialisedAllocator<int32_t>>;

// The bias of unsigned 32-bit stored values that do not fit int32.
inline constexpr double kUnsignedBias = 2147483648.0;

// How a window maps a value onto the grey range: the file's VOI LUT Function.
enum class VoiFunction : uint8_t { Linear, LinearExact, Sigmoid };
// The file's Presentation LUT Shape, or none.
enum class PresentationShape : uint8_t { FromPhotometric, Identity, Inverse };

// What a greyscale frame's header says besides its rescale about turning a
// stored value into a grey: its Modality LUT, its VOI LUT Function, its
// Presentation LUT Shape and its padding.
struct GreyTransforms {
    // The Modality LUT: stored value ModalityLutFirst + i gives entry i,
    // values below and above the table its first and last entry. Empty:
    // the rescale applies.
    int32_t ModalityLutFirst = 0;
    std::vector<uint16_t> ModalityLut;
    VoiFunction Function = VoiFunction::Linear;
    // Presentation LUT Shape: INVERSE turns the grey scale round, IDENTITY
    // leaves it (a MONOCHROME1 frame too); without one MONOCHROME1 is
    // turned round.
    PresentationShape Shape = PresentationShape::FromPhotometric;
    // Stored values PaddingLow..PaddingHigh (the pixel's value, bias added)
    // are padding: background in the picture, left out of every statistic.
    bool Padding = false;
    double PaddingLow = 0.0;
    double PaddingHigh = 0.0;
};

struct ZvDecodedImage {
    // Where the frame came from: the block's address and the library's
    // generation of its bytes, and the frame number.
    const void* SourceBlock = nullptr;
    uint64_t Generation = 0;
    int32_t Frame = 0;

    int32_t Width = 0;
    int32_t Height = 0;
    bool Colour = false;

    // Greyscale: stored values row by row from the top, their range, whether
    // the frame is MONOCHROME1, the stored bits and the file's rescale.
    // Unsigned 32-bit values beyond the int32 range are held less
    // StoredBias (2^31): the pixel's value is Stored + StoredBias, and
    // MinStored and MaxStored are biased alike.
    StoredValues Stored;
    int32_t MinStored = 0;
    int32_t MaxStored = 0;
    double StoredBias = 0.0;
    bool Monochrome1 = false;
    int32_t BitsStored = 0;
    bool Signed = false;
    double FileSlope = 1.0;
    double FileIntercept = 0.0;
    // The rescale is the frame's own (its item of an enhanced object's
    // per-frame functional groups), which no record of the whole image holds.
    bool FrameOwnRescale = false;
    // Frames kept to be windowed again: every stored value less MinStored,
    // when the range fits 16 bits (else empty). A new window then reads half
    // the bytes the values take.
    std::vector<uint16_t> Offsets;
    GreyTransforms Transforms;

    // Colour: red, green, blue per pixel, rows from the top.
    std::vector<uint8_t> Rgb;
};

// Decodes the single frame of `frame` (taking its dataset's pixel data);
// null with a negative status and the detail in `error` on failure.
std::unique_ptr<ZvDecodedImage> DecodeFrame(FramePixels& frame, int16_t& status, std::string& error);

// Decodes a native greyscale frame of 8 or 16 allocated bits straight from
// its bytes in the caller's block into `image` (buffers it already holds are
// reused), its range from the same pass: the same values DecodeFrame gives.
// False, with `image` unspecified, for a frame only DecodeFrame decodes.
bool DecodeNativeGrey(DcmItem& header, const NativeFrameBytes& bytes, ZvDecodedImage& image);

// A greyscale frame of an enhanced object, whose header holds no rescale at
// its top level, takes the one of its Pixel Value Transformation: the frame's
// own item of the per-frame functional groups, else the shared item.
void TakeFrameRescale(DcmItem& header, int32_t frame, ZvDecodedImage& image);

// The frame's transforms from its header (ReadGreyTransforms.cpp), for a
// greyscale image whose Signed and StoredBias are set.
GreyTransforms ReadGreyTransforms(DcmItem& header, const ZvDecodedImage& image);

// A decoded image to fill, holding the buffers of one this thread gave back;
// and giving one back once it is no longer needed.
std::unique_ptr<ZvDecodedImage> NewDecodedImage();
void RecycleDecodedImage(std::unique_ptr<ZvDecodedImage> image);

// Removes the Icon Image Sequence when its pixel data are compressed. A
// compressed file may carry its icon in its own syntax; once the frame's
// pixel data are decoded the dataset holds that icon alone compressed, which
// neither an uncompressed object can hold nor the toolkit's image reader
// takes without an error. Nothing in the library reads the icon.
void DropCompressedIcon(DcmItem& dataset);

// Registers the toolkit's JPEG, JPEG-LS and RLE decoders once per process.
void RegisterDecoders();

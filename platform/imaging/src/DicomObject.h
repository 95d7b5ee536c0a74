#pragma once
// The library's parse of one object's bytes: the header (every element before
// Pixel Data) as a DCMTK file object, the byte scan that says where the pixel
// data lie, and the extraction of one frame as a small single-frame dataset
// for the decoder. The pixel bytes themselves stay in the caller's block until
// a frame is asked for.

#include "DicomByteScanner.h"
#include "FrameFragments.h"

#include <dcmtk/config/osconfig.h>
#include <dcmtk/dcmdata/dcfilefo.h>
#include <dcmtk/dcmdata/dcxfer.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

// One frame ready for decoding: a dataset with the image attributes, a
// Number of Frames of 1 and the frame's pixel data (native in the host's byte
// order, or the frame's fragments), and the transfer syntax of that data.
struct FramePixels {
    int16_t Status = 0;                    // ZV_OK or a negative status
    std::string Error;                     // the detail line of a failure
    std::unique_ptr<DcmDataset> Dataset;
    E_TransferSyntax Xfer = EXS_LittleEndianExplicit;
};

// The bytes of one native frame where they lie in the caller's block, and
// how its words are laid out there.
struct NativeFrameBytes {
    const uint8_t* Data = nullptr;
    size_t Count = 0;
    bool BigEndian = false;
    bool WordVR = false;   // OW: 16-bit words in the syntax's byte order
};

class DicomObject {
public:
    // Parses the header of the bytes; the object keeps no pointer to them.
    DicomObject(const uint8_t* data, size_t size);

    DicomObject(const DicomObject&) = delete;
    DicomObject& operator=(const DicomObject&) = delete;

    bool Readable() const { return readable_; }
    const std::string& Error() const { return error_; }
    const DicomByteScan& Scan() const { return scan_; }
    DcmFileFormat& File() { return file_; }
    DcmDataset& Dataset() { return *file_.getDataset(); }
    // The transfer syntax the dataset (and its pixel data) is encoded in.
    E_TransferSyntax Xfer() const { return xfer_; }
    // The dataset was deflated: the scan, and the pixel data, refer to the
    // library's inflated copy instead of the caller's bytes.
    bool Inflated() const { return !inflated_.empty(); }

    // The element of (group, element) at the top level, group 0002 from the
    // meta information: FindElement's answer through an index of the
    // dataset's elements made once per parse, since a header is asked for
    // dozens of values and the toolkit's list is walked one element at a time.
    DcmElement* Find(uint16_t group, uint16_t element);
    // FindTopLevelElement of the item, through the index when the item is
    // this object's dataset.
    DcmElement* FindIn(DcmItem& item, const DcmTagKey& key);

    // Number of Frames as far as the pixel data can hold them: a count the
    // pixel data's length cannot hold (a few kilobytes declaring two
    // thousand million frames) is cut to the frames that begin in it, before
    // anything is sized or looped by it. Native frames are counted from the
    // value's length (the bytes present once the value is complete, else the
    // length it declares; a frame cut short counts); encapsulated ones from
    // the fragments, each frame beginning one, once the delimiter was seen.
    // 1 at least.
    int32_t FrameCount();

    // Frame `frame` of the object whose bytes these are (the same bytes the
    // object was parsed from, or a later version with the same header); an
    // inflated object takes its own copy instead.
    FramePixels ExtractFrame(const uint8_t* data, size_t size, int32_t frame);
    // Which items of encapsulated pixel data make up each of its FrameCount()
    // frames, in the bytes the scan refers to (the inflated copy for an
    // inflated object). An offset table that does not fit the items is
    // logged once per object.
    FrameItemPlan FrameItems(const uint8_t* data);
    // Where frame `frame` lies in the bytes when it is native and complete;
    // false otherwise (ExtractFrame then says why or takes it apart).
    bool LocateNativeFrame(const uint8_t* data, size_t size, int32_t frame, NativeFrameBytes& bytes);

private:
    void indexDataset();
    // Frame `frame` of 1-bit pixel data at `value` whose frames of
    // `frameBits` bits do not start on byte boundaries.
    FramePixels bitFrame(const uint8_t* value, uint64_t frameBits, int32_t frame);

    DcmFileFormat file_;
    // The dataset's elements by tag (group << 16 | element), in tag order.
    // Nothing changes the parsed dataset; should an element be added or
    // removed all the same, the count differs and the index is made again.
    std::vector<std::pair<uint32_t, DcmElement*>> index_;
    DicomByteScan scan_;
    E_TransferSyntax xfer_ = EXS_Unknown;
    bool readable_ = false;
    std::vector<uint8_t> inflated_;
    std::string error_;
    bool tableProblemLogged_ = false;
};

// Frame block of a frame above 0: the frame's own bytes (native, in the byte
// order of `xfer`), its compressed fragment, or the run of items (with their
// headers) of a frame of several fragments, rendered with the header of
// the image's file object. A block that is itself a whole DICOM file gives
// frame `frame` of that file.
FramePixels FrameFromBlock(DcmDataset& header, E_TransferSyntax xfer, const uint8_t* block, size_t size, int32_t frame);

// The native frame block FrameFromBlock would render, located in place;
// false where FrameFromBlock is needed.
bool LocateNativeFrameBlock(DcmDataset& header, E_TransferSyntax xfer, const uint8_t* block, size_t size,
                            NativeFrameBytes& bytes);

// Number of Frames of a dataset (1 when absent or below 1).
int32_t FrameCountOf(DcmItem& dataset);

// Converts the dataset's texts to UTF-8 when it names a character set.
void ConvertTextsToUtf8(DcmFileFormat& file);

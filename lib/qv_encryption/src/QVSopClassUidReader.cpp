#include "QVSopClassUidReader.h"

#include "DicomFileStart.h"

#include <dcmtk/config/osconfig.h>
#include <dcmtk/dcmdata/dcdatset.h>
#include <dcmtk/dcmdata/dcdeftag.h>
#include <dcmtk/dcmdata/dcelem.h>
#include <dcmtk/dcmdata/dcfilefo.h>
#include <dcmtk/dcmdata/dcistrmb.h>

namespace {

// The longest UID value worth reading (a UID has at most 64 characters).
constexpr Uint32 kMaxUidLength = 1024;

// Opens the bytes again at a value's position: what DCMTK keeps instead of
// loading a value longer than its read limit.
class MemoryStreamFactory : public DcmInputStreamFactory
{
public:
    MemoryStreamFactory(const uint8_t* bytes, size_t length, offile_off_t offset)
        : m_bytes(bytes), m_length(length), m_offset(offset)
    {
    }
    DcmInputStream* create() const override
    {
        auto* stream = new DcmInputBufferStream();
        stream->setBuffer(m_bytes, static_cast<offile_off_t>(m_length));
        stream->setEos();
        stream->skip(m_offset);
        return stream;
    }
    DcmInputStreamFactory* clone() const override { return new MemoryStreamFactory(*this); }
    DcmInputStreamFactoryType ident() const override { return DFT_DcmInputFileStreamFactory; }

private:
    const uint8_t* m_bytes;
    size_t m_length;
    offile_off_t m_offset;
};

// A buffer stream that lets DCMTK skip long values instead of loading them,
// so a length field, whatever it claims, never makes it allocate.
class MemoryStream : public DcmInputBufferStream
{
public:
    MemoryStream(const uint8_t* bytes, size_t length) : m_bytes(bytes), m_length(length)
    {
        setBuffer(bytes, static_cast<offile_off_t>(length));
        setEos();
    }
    ~MemoryStream() override { releaseBuffer(); }
    MemoryStream(const MemoryStream&) = delete;
    MemoryStream& operator=(const MemoryStream&) = delete;

    DcmInputStreamFactory* newFactory() const override { return new MemoryStreamFactory(m_bytes, m_length, tell()); }

private:
    const uint8_t* m_bytes;
    size_t m_length;
};

} // namespace

int QVReadSopClassUid(const uint8_t* bytes, size_t length, TQVString& uid)
{
    uid.clear();
    if (bytes == nullptr || length == 0)
        return -1;
    // Bytes that do not start like DICOM (a file of zeros) are never walked
    // by the toolkit, which would warn for every eight of them.
    if (!StartsLikeDicom(bytes, length, length))
        return -1;
    try {
        MemoryStream stream(bytes, length);
        DcmFileFormat file;
        file.transferInit();
        // Parsing stops before the first element after (0008,0016), so large
        // values further on (the wrapped payload, pixel data) are never read.
        // A prefix that ends early gives an error status; the elements read
        // completely before that point are still there.
        file.readUntilTag(stream, EXS_Unknown, EGL_noChange, DCM_MaxReadLength, DcmTagKey(0x0008, 0x0017));

        // Only an element whose value was read completely counts (the
        // transfer state is reset by transferEnd, so ask before it).
        int status = -1;
        DcmDataset* dataset = file.getDataset();
        DcmElement* element = nullptr;
        if (dataset != nullptr && dataset->findAndGetElement(DCM_SOPClassUID, element).good() && element != nullptr &&
            element->transferState() == ERW_ready && element->getLengthField() <= kMaxUidLength &&
            element->valueLoaded()) {
            OFString value;
            if (element->getOFStringArray(value).good()) {
                uid = TQVString(std::string(value.c_str(), value.size()));
                status = 0;
            }
        }
        file.transferEnd();
        return status;
    } catch (...) {
        uid.clear();
        return -1;
    }
}

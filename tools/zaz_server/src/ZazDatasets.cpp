/*
 * Turns DICOM datasets into bytes for the wire and back. Incoming bytes go through StreamCheck
 * first and reach DCMTK only when that walk succeeds; DecodeDataset then checks what DCMTK made of
 * them. Outgoing datasets, whether small messages built here or files loaded from disc, all leave
 * through EncodeDataset. The private elements take their VR from DCMTK's global dictionary, so
 * LoadPrivateDictionary has to run before the functions that build messages.
 */
#include "ZazDatasets.h"

#include "Cp1252.h"

#include <dcmtk/config/osconfig.h>
#include <dcmtk/dcmdata/dctk.h>
#include <dcmtk/dcmdata/dcistrmb.h>
#include <dcmtk/dcmdata/dcostrmb.h>

#include <sstream>
#include <vector>

namespace zaz {

namespace {

constexpr Uint16 kPrivateGroup = 0x9913;

void putText(DcmDataset& dataset, const DcmTag& tag, const std::string& utf8)
{
    // DCMTK copies the value while inserting it, so the converted text need only live until this
    // function returns.
    const std::string wire = Utf8ToCp1252(utf8);
    dataset.putAndInsertString(tag, wire.c_str());
}

// Walks the stream form (explicit VR little endian) and checks that every
// length fits the bytes there are, before DCMTK sees them: DCMTK allocates
// an element's announced length before it reads the value.
// The VRs of the standard, two letters each.
constexpr std::string_view kKnownVrs = "AEASATCSDADSDTFDFLISLOLTOBODOFOLOVOWPNSHSLSQSSSTSVTMUCUIULUNURUSUTUV";

bool knownVr(std::string_view vr)
{
    // Steps by two so that only whole codes match: the table begins with "AEAS", and the "EA"
    // lying across its first two codes must not count as a VR.
    for (size_t i = 0; i < kKnownVrs.size(); i += 2) {
        if (kKnownVrs.substr(i, 2) == vr)
            return true;
    }
    return false;
}

// elements() and items() call each other to follow the nesting. Both compare with `end` before
// they read or skip, and the end handed to an inner level never lies beyond the outer one, so no
// level can read past its parent.
class StreamCheck
{
public:
    explicit StreamCheck(std::string_view bytes) : m_b(bytes) {}

    bool run(std::string& problem)
    {
        size_t pos = 0;
        if (!elements(pos, m_b.size(), false, 0)) {
            problem = m_problem;
            return false;
        }
        return true;
    }

private:
    // Returns false so that a caller can leave with one statement. Every caller returns at once,
    // so the message of the first failure is the one that stays.
    bool fail(const std::string& why, size_t at)
    {
        m_problem = why + " at byte " + std::to_string(at);
        return false;
    }
    // char may be signed: without the cast to uint8_t a byte such as 0x80 would widen to a
    // negative number and spoil the upper half. There is no range check here; the callers make
    // sure the bytes exist.
    uint16_t u16(size_t at) const { return uint16_t(uint8_t(m_b[at]) | uint8_t(m_b[at + 1]) << 8); }
    uint32_t u32(size_t at) const { return uint32_t(u16(at)) | uint32_t(u16(at + 2)) << 16; }

    // Elements from pos to end; inside an item of undefined length up to its
    // delimiter.
    bool elements(size_t& pos, size_t end, bool untilItemEnd, int depth)
    {
        while (pos < end) {
            // The shortest header has 8 bytes: 4 for the tag, 2 for the VR and 2 for the length.
            if (end - pos < 8)
                return fail("element cut short", pos);
            const uint16_t group = u16(pos), element = u16(pos + 2);
            // Item tags carry no VR, so they are sorted out before one is read. The item delimiter
            // is accepted only where an item of undefined length is open, and only with length 0.
            if (group == 0xFFFE) {
                if (untilItemEnd && element == 0xE00D && u32(pos + 4) == 0) {
                    pos += 8;
                    return true;
                }
                return fail("stray item tag", pos);
            }
            // DCMTK reads a VR it does not know with a 4-byte length, so such a
            // VR would let a value length past this check.
            const std::string_view vr = m_b.substr(pos + 4, 2);
            if (!knownVr(vr))
                return fail("no explicit VR", pos);
            // These VRs have two reserved bytes and then a 4-byte length, which makes a 12-byte
            // header; the others have a 2-byte length right after the VR.
            const bool longForm = vr == "OB" || vr == "OD" || vr == "OF" || vr == "OL" || vr == "OV" || vr == "OW" ||
                                  vr == "SQ" || vr == "UC" || vr == "UN" || vr == "UR" || vr == "UT" || vr == "SV" ||
                                  vr == "UV";
            uint32_t length = 0;
            if (longForm) {
                if (end - pos < 12)
                    return fail("element cut short", pos);
                length = u32(pos + 8);
                pos += 12;
            } else {
                length = u16(pos + 6);
                pos += 8;
            }
            // With undefined length the end is known only once items() has met the delimiter, so
            // `pos` itself is handed over and comes back behind it.
            if (length == 0xFFFFFFFF) {
                if (vr == "SQ" || vr == "UN") {
                    if (!items(pos, end, true, false, depth + 1))
                        return false;
                } else if (vr == "OB" || vr == "OW") {
                    if (!items(pos, end, true, true, depth + 1))
                        return false;
                } else {
                    return fail("undefined length of a " + std::string(vr), pos);
                }
                continue;
            }
            // Compared with what is left instead of adding to `pos`, which could wrap where size_t
            // has 32 bits. With 100 bytes left, a length of 101 fails and 100 passes.
            if (length > end - pos)
                return fail("value of " + std::to_string(length) + " bytes past the end", pos);
            if (vr == "SQ") {
                // A copy walks the items inside the announced length; `pos` then skips the whole
                // value in one step, as for any other VR.
                size_t inner = pos;
                if (!items(inner, pos + length, false, false, depth + 1))
                    return false;
            }
            pos += length;
        }
        // Running out of bytes is the normal end of a dataset or of an item with defined length,
        // but an error while a delimiter is still due.
        return untilItemEnd ? fail("item without its end", pos) : true;
    }

    // Items of a sequence (or fragments of encapsulated pixel data) up to the
    // sequence delimiter, or to `end` for a sequence of defined length.
    bool items(size_t& pos, size_t end, bool untilDelimiter, bool fragments, int depth)
    {
        // Bounds the recursion and with it the stack. Sequences of the dataset itself have depth
        // 1, so 64 levels pass and the 65th is refused.
        if (depth > 64)
            return fail("sequences nested too deep", pos);
        while (pos < end) {
            if (end - pos < 8)
                return fail("item cut short", pos);
            const uint16_t group = u16(pos), element = u16(pos + 2);
            const uint32_t length = u32(pos + 4);
            pos += 8;
            if (group == 0xFFFE && element == 0xE0DD && untilDelimiter)
                return true;
            if (group != 0xFFFE || element != 0xE000)
                return fail("no item", pos - 8);
            // Fragments have no undefined length, so for them 0xFFFFFFFF goes on to the length
            // check below like any other number.
            if (length == 0xFFFFFFFF && !fragments) {
                if (!elements(pos, end, true, depth))
                    return false;
                continue;
            }
            if (length > end - pos)
                return fail("item of " + std::to_string(length) + " bytes past the end", pos);
            // Fragments hold raw bytes without elements, so only their length is checked.
            if (!fragments) {
                size_t inner = pos;
                if (!elements(inner, pos + length, false, depth))
                    return false;
            }
            pos += length;
        }
        return untilDelimiter ? fail("sequence without its end", pos) : true;
    }

    // A view, not a copy: the caller's bytes must outlive the check.
    std::string_view m_b;
    std::string m_problem;
};

} // namespace

bool LoadPrivateDictionary(const std::string& fileName)
{
    // The write lock must be released on the way out, or later users of the dictionary would wait
    // for it forever.
    DcmDataDictionary& dictionary = dcmDataDict.wrlock();
    const bool loaded = dictionary.loadDictionary(fileName.c_str(), OFTrue);
    dcmDataDict.wrunlock();
    return loaded;
}

std::string EncodeDataset(DcmDataset& dataset)
{
    // Measured with the same transfer syntax and length encoding as the write below; otherwise the
    // buffer might not hold the result.
    const Uint32 size = dataset.getLength(EXS_LittleEndianExplicit, EET_UndefinedLength);
    std::vector<char> buffer(size + 1, 0);
    DcmOutputBufferStream out(buffer.data(), size + 1);
    dataset.transferInit();
    const OFCondition status = dataset.write(out, EXS_LittleEndianExplicit, EET_UndefinedLength, nullptr);
    dataset.transferEnd();
    void* written = nullptr;
    offile_off_t length = 0;
    out.flushBuffer(written, length);
    // Callers take the empty string as failure; a half-written buffer is never handed out.
    if (status.bad())
        return {};
    return std::string(buffer.data(), size_t(length));
}

std::unique_ptr<DcmDataset> DecodeDataset(std::string_view bytes, std::string* problem)
{
    if (bytes.empty()) {
        if (problem)
            *problem = "no dataset: empty block";
        return nullptr;
    }
    std::string check;
    if (!StreamCheck(bytes).run(check)) {
        if (problem)
            *problem = "no dataset: " + check;
        return nullptr;
    }
    std::vector<char> buffer(bytes.begin(), bytes.end());
    DcmInputBufferStream in;
    in.setBuffer(buffer.data(), offile_off_t(buffer.size()));
    // Tells DCMTK that no more bytes will follow, so that it does not wait for another buffer.
    in.setEos();
    auto dataset = std::make_unique<DcmDataset>();
    dataset->transferInit();
    const OFCondition status = dataset->read(in, EXS_Unknown, EGL_noChange, DCM_MaxReadLength);
    dataset->transferEnd();
    // Taken before the buffer is released, as it asks the stream about bytes left unread.
    const bool consumedAll = in.eos() && in.avail() == 0;
    in.releaseBuffer();
    // The stream form is explicit VR little endian; bytes DCMTK could only take
    // as something else are no dataset of this protocol.
    if (status.bad() || !consumedAll || dataset->card() == 0 ||
        dataset->getOriginalXfer() != EXS_LittleEndianExplicit) {
        if (problem)
            *problem = status.bad() ? std::string("no dataset: ") + status.text() : "no dataset";
        return nullptr;
    }
    return dataset;
}

std::string DumpDataset(DcmDataset& dataset)
{
    std::ostringstream text;
    dataset.print(text, DCMTypes::PF_shortenLongTagValues);
    OFString charset;
    // Only with this character set is the dump UTF-8 already; with none, or with another one, it
    // is read as Windows-1252.
    if (dataset.findAndGetOFString(DCM_SpecificCharacterSet, charset).good() && charset == "ISO_IR 192")
        return text.str();
    return Cp1252ToUtf8(text.str(), true);
}

std::string EncodeMarker(const char* text)
{
    DcmDataset dataset;
    dataset.putAndInsertString(DcmTag(kPrivateGroup, 0x1030), text);
    return EncodeDataset(dataset);
}

std::string EncodeServerMessage(int kind, const std::string& uid, const std::string& text, const std::string& details)
{
    DcmDataset dataset;
    dataset.putAndInsertString(DcmTag(kPrivateGroup, 0x1067), std::to_string(kind).c_str());
    putText(dataset, DcmTag(kPrivateGroup, 0x1068), text);
    putText(dataset, DcmTag(kPrivateGroup, 0x1069), details);
    dataset.putAndInsertString(DCM_StudyInstanceUID, uid.c_str());
    return EncodeDataset(dataset);
}

std::string EncodeDatasetFile(const std::string& fileName, std::string& problem)
{
    DcmFileFormat file;
    const OFCondition status = file.loadFile(fileName.c_str());
    if (status.bad()) {
        problem = status.text();
        return {};
    }
    DcmDataset* dataset = file.getDataset();
    // loadFile may leave long values in the file; they are brought in before the dataset is
    // encoded.
    dataset->loadAllDataIntoMemory();
    std::string bytes = EncodeDataset(*dataset);
    if (bytes.empty())
        problem = "cannot encode";
    return bytes;
}

} // namespace zaz

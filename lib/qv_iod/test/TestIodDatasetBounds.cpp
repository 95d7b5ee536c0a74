// Received datasets whose declared lengths run past the bytes that came are
// refused before DCMTK reads them, so a peer cannot make the client allocate
// what it announces; every dataset DCMTK writes still passes.

#include "IodDictionaryTestSupport.h"
#include "IodTestSupport.h"
#include "QVDicomDataset.h"
#include "QVIODDatasetBounds.h"
#include "QVIODFrame.h"
#include "QVIODHandlerFactory.h"
#include "QVIODReceive.h"
#include "QVIODReceiveHandlers.h"
#include "QVIODResultData.h"
#include "TQVGuard.h"

#include <dcmtk/dcmdata/dcistrmb.h>
#include <dcmtk/dcmdata/dcostrmb.h>
#include <dcmtk/dcmdata/dctk.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <filesystem>
#include <new>
#include <sstream>

// The largest single request to the global operator new since the last
// reset, across this test program and DCMTK's library.
namespace {
// Relaxed ordering is enough for it, because the number is read on its own and no other memory is
// published through it.
std::atomic<size_t> largestRequest{0};

// Shared by the replaced operators below: raises the maximum first, then allocates, so a request
// counts even when malloc cannot meet it.
void* tracked(size_t bytes)
{
    size_t seen = largestRequest.load(std::memory_order_relaxed);
    // A failed exchange reloads `seen` with the stored value, so the loop ends either when this
    // size is in place or when another thread has stored one at least as large.
    while (bytes > seen && !largestRequest.compare_exchange_weak(seen, bytes, std::memory_order_relaxed)) {
    }
    // malloc(0) may return null, which the throwing operators would take for lack of memory; one
    // byte avoids that.
    return std::malloc(bytes == 0 ? 1 : bytes);
}
} // namespace

// Replaces the global operator for the whole program. The throwing forms must turn a null from
// malloc into bad_alloc, since callers do not test the result.
void* operator new(size_t bytes)
{
    if (void* p = tracked(bytes))
        return p;
    throw std::bad_alloc();
}
void* operator new[](size_t bytes)
{
    if (void* p = tracked(bytes))
        return p;
    throw std::bad_alloc();
}
// The nothrow forms pass the null on instead of throwing.
void* operator new(size_t bytes, const std::nothrow_t&) noexcept { return tracked(bytes); }
void* operator new[](size_t bytes, const std::nothrow_t&) noexcept { return tracked(bytes); }
// Memory now comes from malloc, so the sized, array and nothrow deletes are replaced along with
// the plain one; a form left to the library might not match malloc.
void operator delete(void* p) noexcept { std::free(p); }
void operator delete[](void* p) noexcept { std::free(p); }
void operator delete(void* p, size_t) noexcept { std::free(p); }
void operator delete[](void* p, size_t) noexcept { std::free(p); }
void operator delete(void* p, const std::nothrow_t&) noexcept { std::free(p); }
void operator delete[](void* p, const std::nothrow_t&) noexcept { std::free(p); }

using namespace iodtest;

namespace {

// In DICOM this length means that a delimiter, not a byte count, ends the value.
constexpr uint32_t Undefined = 0xFFFFFFFFu;

// High byte first, the reverse of u16; needed for the big endian case, where 0x0008 becomes 00 08.
std::string be16(uint16_t v)
{
    return std::string{char(v >> 8), char(v & 0xFF)};
}

std::string be32(uint32_t v)
{
    return be16(uint16_t(v >> 16)) + be16(uint16_t(v & 0xFFFF));
}

// Group and element are two separate little endian halves, so (0010,0020) becomes 10 00 20 00 and
// not one swapped 32-bit number.
std::string tag(uint16_t group, uint16_t element)
{
    return u16(group) + u16(element);
}

// Picks the explicit VR header form: these VRs have two reserved bytes and a 32-bit length, 12
// bytes in all, the others a 16-bit length and 8 bytes. A VR not listed gets the short form, so a
// case that uses another long one has to add it here.
bool longHeader(const std::string& vr)
{
    return vr == "OB" || vr == "OW" || vr == "SQ" || vr == "UN" || vr == "UT" || vr == "UC";
}

// An explicit VR little endian element whose length field says `declared`.
std::string explicitElement(uint16_t group, uint16_t element, const std::string& vr, uint32_t declared,
                            const std::string& value = {})
{
    if (longHeader(vr))
        return tag(group, element) + vr + u16(0) + u32(declared) + value;
    // The short form keeps the low 16 bits of `declared`, so 0xFFFF is the largest length a case
    // can announce with it.
    return tag(group, element) + vr + u16(uint16_t(declared)) + value;
}

// The honest form: declares the value's real size and adds no padding, so "abc" gives an odd
// length of 3.
std::string explicitElement(uint16_t group, uint16_t element, const std::string& vr, const std::string& value)
{
    return explicitElement(group, element, vr, uint32_t(value.size()), value);
}

// Has no VR in its 8-byte header, so a reader must look the tag up in the dictionary to know
// whether a value or a sequence follows.
std::string implicitElement(uint16_t group, uint16_t element, uint32_t declared, const std::string& value = {})
{
    return tag(group, element) + u32(declared) + value;
}

// An item of defined length, ended by its count and without a delimiter. With empty content it is
// 8 bytes long and serves as the empty first item of encapsulated pixel data.
std::string item(const std::string& content)
{
    return tag(0xFFFE, 0xE000) + u32(uint32_t(content.size())) + content;
}

// Opens with the undefined length and closes with the item delimiter (FFFE,E00D), whose own length
// is zero.
std::string undefinedItem(const std::string& content)
{
    return tag(0xFFFE, 0xE000) + u32(Undefined) + content + tag(0xFFFE, 0xE00D) + u32(0);
}

const std::string SequenceEnd = tag(0xFFFE, 0xE0DD) + u32(0);

// A sequence of undefined length (explicit VR little endian) holding `items`.
std::string sequence(uint16_t group, uint16_t element, const std::string& items)
{
    return explicitElement(group, element, "SQ", Undefined) + items + SequenceEnd;
}

// Eight header bytes and eight value bytes, 16 in all. The expected texts below count on it: an
// element placed right after Name is reported at byte 16.
const std::string Name = explicitElement(0x0010, 0x0010, "PN", "DOE^JOHN");
const std::string Marker = explicitElement(0x9913, 0x1030, "CS", "IOD_STOP");

// The implicit VR cases need the dictionaries, and receiveFrame needs the registered handlers, so
// both are set up before each test; repeating either does no harm.
class DatasetBounds : public ::testing::Test
{
protected:
    void SetUp() override
    {
        loadDictionaries();
        registerClientClassHandlers();
        store.setClientId(7);
    }
    QVIODResultData store;
};

// `problem` is a part of the expected text, not the whole, so a case can pin just the number, tag
// or offset that matters to it.
struct Refused {
    const char* name;
    std::string bytes;
    const char* problem;
};

// Each entry is well formed up to one broken length, delimiter, VR or header. In the first, Name
// fills bytes 0 to 15, the next element declares 0x80000000 bytes and 4 follow, hence "2147483648
// bytes declared, 4 there" at byte 16. In the big endian case the character set element takes 8 +
// 10 bytes, hence byte 18.
std::vector<Refused> refusedDatasets()
{
    const std::string lie = "abcd";
    // The bound is the innermost enclosing item, not the end of the data: in the case with a
    // 12-byte LO, the item holds 8 value bytes and is refused although the DA element after it
    // would supply the missing 4.
    return {
        {"top-level long value past the end", Name + explicitElement(0x0009, 0x1001, "OB", 0x80000000u, lie),
         "element value past the end: 2147483648 bytes declared, 4 there, in (0009,1001) at byte 16"},
        {"top-level short value past the end", Name + explicitElement(0x0010, 0x0020, "LO", 0xFFFF, lie),
         "past the end: 65535 bytes declared, 4 there, in (0010,0020)"},
        {"meta group element past the end", explicitElement(0x0002, 0x0001, "OB", 0xFFFFFFF0u, lie) + Name,
         "past the end: 4294967280 bytes declared"},
        {"meta group short element past the end", explicitElement(0x0002, 0x0010, "UI", 0x0101, "1.2"),
         "(0002,0010) at byte 0"},
        {"odd huge length", Name + explicitElement(0x0009, 0x1001, "UT", 0x7FFFFFFFu, lie),
         "2147483647 bytes declared"},
        {"odd huge length near the top", Name + explicitElement(0x0009, 0x1001, "OB", 0xFFFFFFFDu, lie),
         "4294967293 bytes declared"},
        {"undefined length on text", Name + explicitElement(0x0009, 0x1001, "UT", Undefined, lie),
         "undefined length of element (0009,1001)"},
        {"undefined length on bytes other than pixel data",
         Name + explicitElement(0x0009, 0x1001, "OB", Undefined) + undefinedItem(Marker) + SequenceEnd,
         "undefined length of element (0009,1001)"},
        {"undefined length on overlay data", explicitElement(0x6000, 0x3000, "OW", Undefined, lie),
         "undefined length of element (6000,3000)"},
        {"undefined length on pixel data of a text VR", explicitElement(0x7FE0, 0x0010, "UT", Undefined, lie),
         "undefined length of element (7FE0,0010)"},
        {"value past the end in an undefined-length item",
         sequence(0x0008, 0x1140, undefinedItem(explicitElement(0x0009, 0x1001, "OB", 0x40000000u, lie))),
         "element value past the end: 1073741824 bytes declared"},
        {"value past its defined-length item",
         explicitElement(0x0008, 0x1140, "SQ", Undefined) +
             item(explicitElement(0x0010, 0x0020, "LO", 12, "12345678")) + explicitElement(0x0010, 0x0030, "DA", "20200101") +
             SequenceEnd,
         "element value past the end: 12 bytes declared, 8 there"},
        {"undefined length inside an item",
         sequence(0x0008, 0x1140, undefinedItem(explicitElement(0x0008, 0x1150, "UT", Undefined, lie))),
         "undefined length of element (0008,1150)"},
        {"item past the end", explicitElement(0x0008, 0x1140, "SQ", Undefined) + tag(0xFFFE, 0xE000) +
                                  u32(0x7FFFFFF0u) + Marker,
         "item past the end (FFFE,E000)"},
        {"defined-length sequence past the end", explicitElement(0x0008, 0x1140, "SQ", 0xFFFFFFF0u, item(Marker)),
         "element value past the end: 4294967280 bytes declared"},
        {"sequence without its delimiter", explicitElement(0x0008, 0x1140, "SQ", Undefined) + undefinedItem(Marker),
         "without its delimiter"},
        {"item without its delimiter", explicitElement(0x0008, 0x1140, "SQ", Undefined) + tag(0xFFFE, 0xE000) +
                                           u32(Undefined) + Marker,
         "without its delimiter"},
        {"pixel fragment past the end",
         Name + explicitElement(0x7FE0, 0x0010, "OB", Undefined) + item("") + tag(0xFFFE, 0xE000) + u32(0x10000000u) +
             lie,
         "pixel data fragment past the end"},
        {"pixel fragment of undefined length",
         Name + explicitElement(0x7FE0, 0x0010, "OB", Undefined) + item("") + tag(0xFFFE, 0xE000) + u32(Undefined) +
             lie + SequenceEnd,
         "pixel data fragment of undefined length"},
        {"value past the end in an undefined-length UN",
         Name + explicitElement(0x0009, 0x1002, "UN", Undefined) +
             undefinedItem(implicitElement(0x0010, 0x0020, 0x20000000u, lie)) + SequenceEnd,
         "536870912 bytes declared"},
        {"element where an item belongs", sequence(0x0008, 0x1140, Name), "element where an item belongs"},
        {"item outside a sequence", Name + item(Marker), "item outside a sequence"},
        {"stray item delimiter", Name + tag(0xFFFE, 0xE00D) + u32(0), "item delimiter without an open item"},
        {"unknown VR", Name + tag(0x0010, 0x0020) + "zz" + u16(4) + lie, "unknown VR of element (0010,0020)"},
        {"cut element header", Name + tag(0x0010, 0x0020), "incomplete element header at byte 16"},
        {"implicit VR value past the end", implicitElement(0x0010, 0x0010, 0x80180000u, lie),
         "2149056512 bytes declared, 4 there, in (0010,0010) at byte 0"},
        {"implicit VR group length past the end",
         std::string("\0\0\0\0\0\0\x18\x80\0\x02\0\x18\0\0\0\0\x04", 17),
         "bytes declared"},
        {"implicit VR undefined length on a name", implicitElement(0x0010, 0x0010, Undefined, lie),
         "undefined length of element (0010,0010)"},
        {"implicit VR value past the end in a dictionary sequence",
         implicitElement(0x0008, 0x1140, Undefined) +
             undefinedItem(implicitElement(0x0008, 0x1150, 0x7FFFFFFFu, lie)) + SequenceEnd,
         "2147483647 bytes declared"},
        {"big endian explicit value past the end",
         be16(0x0008) + be16(0x0005) + "CS" + be16(10) + "ISO_IR 100" + be16(0x0009) + be16(0x1001) + "OB" +
             be16(0) + be32(0x7FFFFFF0u) + lie,
         "2147483632 bytes declared, 4 there, in (0009,1001) at byte 18"},
    };
}

// What DCMTK writes of a dataset in a transfer syntax.
std::string written(DcmDataset& dataset, E_TransferSyntax syntax)
{
    // DCMTK keeps its progress through a transfer inside the dataset, so each write has to be
    // bracketed by transferInit and transferEnd; without that, writing the same dataset in the
    // next syntax would resume from old state.
    dataset.transferInit();
    // The length depends on the syntax and on the undefined-length encoding, so it is computed
    // with the same two arguments the write uses. The buffer has 16 bytes to spare.
    const Uint32 size = dataset.calcElementLength(syntax, EET_UndefinedLength);
    std::string bytes(size + 16, '\0');
    DcmOutputBufferStream out(bytes.data(), bytes.size());
    const OFCondition status = dataset.write(out, syntax, EET_UndefinedLength, nullptr);
    dataset.transferEnd();
    void* start = nullptr;
    offile_off_t length = 0;
    // flushBuffer reports how many bytes the stream holds; `start` only fills the signature, since
    // the bytes already lie in `bytes`, which is then cut to that length.
    out.flushBuffer(start, length);
    EXPECT_TRUE(status.good()) << status.text();
    bytes.resize(size_t(length));
    return bytes;
}

// The yardstick for the check: tells whether DCMTK itself can parse the bytes, with the transfer
// syntax left unknown so that it is detected from the data, as no meta header comes along.
bool dcmtkReads(const std::string& bytes)
{
    DcmInputBufferStream in;
    in.setBuffer(bytes.data(), offile_off_t(bytes.size()));
    // Says that no further buffer follows, so running out of bytes counts as the end of the data
    // and not as a pause in it.
    in.setEos();
    DcmDataset dataset;
    dataset.transferInit();
    const OFCondition status = dataset.read(in, EXS_Unknown, EGL_noChange, 1u << 20);
    dataset.transferEnd();
    in.releaseBuffer();
    return status.good();
}

} // namespace

// Tests each case twice, by calling the check directly and by receiving the same bytes as block 1
// of a class 19 frame, and demands that the frame error quotes the check's text unchanged.
TEST_F(DatasetBounds, LengthsPastTheDataAreRefusedBeforeDcmtkAllocates)
{
    for (const Refused& c : refusedDatasets()) {
        SCOPED_TRACE(c.name);
        const std::string problem = qviod::datasetBoundsProblem(c.bytes);
        EXPECT_NE(problem.find(c.problem), std::string::npos) << problem;

        MemoryStream memory(frame(1, 7, 19, c.bytes, ""));
        // Reset after the test's own input and stream exist, so that what counts is requested
        // while the frame is received.
        largestRequest = 0;
        try {
            qviod::receiveFrame(memory.stream, &store);
            ADD_FAILURE() << "no error";
        } catch (const qviod::QVIODFrameError& e) {
            const std::string text = e.what();
            EXPECT_NE(text.find("block is no dataset (" + problem + "): class 19 block 1 length " +
                                std::to_string(c.bytes.size())),
                      std::string::npos)
                << text;
        }
        // 1 MiB is far above what these short frames need and far below the huge lengths, the
        // smallest of which is 256 MiB. Cases declaring little, such as 65535 or 12 bytes, would
        // stay under it anyway; for them the error text decides.
        EXPECT_LT(largestRequest.load(), size_t(1) << 20) << "declared length allocated";
    }
    QVGuard guard(&store.lock(), false, true);
    // The store is shared by the whole loop, so this one look shows that no refused case left a
    // result behind.
    EXPECT_TRUE(store.results().empty());
}

// The fault itself: handed straight to the dataset reader, a 64 MiB length
// in a 20-byte dataset is allocated before the read fails.
TEST_F(DatasetBounds, WithoutTheCheckDcmtkAllocatesWhatIsDeclared)
{
    // Name takes 16 bytes, the element header 12 and the value 4, so 32 bytes announce 67108864.
    const std::string bytes = Name + explicitElement(0x0009, 0x1001, "OB", 64u << 20, "abcd");
    QVDicomDataset dataset;
    std::istringstream in(bytes, std::ios::binary);
    largestRequest = 0;
    EXPECT_ANY_THROW(dataset.readDatasetFromStream(in));
    // Also proves that the tracker sees DCMTK's allocations; otherwise the upper bound in the test
    // above could hold without meaning anything.
    EXPECT_GE(largestRequest.load(), size_t(64u << 20));
    EXPECT_FALSE(qviod::datasetBoundsProblem(bytes).empty());
}

// The counterpart to the refused cases: the same constructs with truthful lengths. The check must
// accept them, and DCMTK must read them too, which shows that the hand-made bytes are valid.
TEST_F(DatasetBounds, NestedSequencesFragmentsAndUnknownSequencesPass)
{
    // Name comes before group 0008 in some entries, so ascending tag order is not demanded. The
    // content of the undefined-length UN is in implicit VR although the dataset around it is
    // explicit, so the check has to switch forms inside it.
    const std::vector<std::pair<const char*, std::string>> accepted = {
        {"one element", Marker},
        {"odd length in bounds", Name + explicitElement(0x0009, 0x1001, "OB", "abc")},
        {"nested undefined lengths",
         Name + sequence(0x0008, 0x1140,
                         undefinedItem(explicitElement(0x0008, 0x1150, "UI", "1.2.3.4") +
                                       sequence(0x0008, 0x1199, undefinedItem(Marker) + item(Name))) +
                             item(Marker))},
        {"defined-length sequence and items",
         explicitElement(0x0008, 0x1140, "SQ", item(Name) + item(Marker + Name)) + Marker},
        {"empty sequence and item", sequence(0x0008, 0x1140, "") + sequence(0x0008, 0x1199, undefinedItem(""))},
        {"encapsulated pixel data",
         Name + explicitElement(0x7FE0, 0x0010, "OB", Undefined) + item("") + item("jpegdata") + SequenceEnd},
        {"undefined-length UN in implicit VR",
         Name + explicitElement(0x0009, 0x1002, "UN", Undefined) +
             undefinedItem(implicitElement(0x0010, 0x0020, 4, "ab12")) + SequenceEnd},
        {"implicit VR with a dictionary sequence",
         implicitElement(0x0008, 0x0005, 10, "ISO_IR 100") +
             implicitElement(0x0008, 0x1140, Undefined) +
             undefinedItem(implicitElement(0x0008, 0x1150, 8, std::string("1.2.3.4\0", 8))) + SequenceEnd +
             implicitElement(0x0010, 0x0010, 8, "DOE^JOHN")},
    };
    for (const auto& [name, bytes] : accepted) {
        SCOPED_TRACE(name);
        EXPECT_EQ(qviod::datasetBoundsProblem(bytes), "");
        EXPECT_TRUE(dcmtkReads(bytes));
    }
    // Index 2 is the nested case, so new entries belong after it. The read-back then shows that a
    // nested dataset passes the whole receive path and keeps its top-level name.
    MemoryStream memory(frame(1, 7, 19, accepted[2].second, ""));
    qviod::receiveFrame(memory.stream, &store);
    QVGuard guard(&store.lock(), false, true);
    ASSERT_EQ(store.results().size(), 1u);
    EXPECT_EQ(store.results().front()->getElementValue(QVTagAddress(0x0010, 0x0010, 0)), "DOE^JOHN");
}

// Real files, written by DCMTK in their own transfer syntax and in the
// uncompressed ones it can write them in: every stream DCMTK reads back
// passes the check.
TEST_F(DatasetBounds, EveryRealFileDcmtkWritesPasses)
{
    size_t checked = 0;
    for (const auto& entry : std::filesystem::directory_iterator(devodirtest::kPydicomTestFiles)) {
        if (entry.path().extension() != ".dcm")
            continue;
        DcmFileFormat file;
        // A file DCMTK cannot load gives no stream to compare, so it is skipped and not failed.
        if (file.loadFile(entry.path().c_str()).bad())
            continue;
        DcmDataset& dataset = *file.getDataset();
        // When a file's own syntax is one of the three listed below, that stream is checked and
        // counted twice.
        const E_TransferSyntax own = dataset.getOriginalXfer();
        for (const E_TransferSyntax syntax :
             {own, EXS_LittleEndianExplicit, EXS_LittleEndianImplicit, EXS_BigEndianExplicit}) {
            // A deflated dataset is compressed as a whole, so its bytes show no element headers to
            // walk.
            if (syntax == EXS_DeflatedLittleEndianExplicit || syntax == EXS_Unknown)
                continue;
            // Leaves out conversions DCMTK cannot make from what it holds, such as compressed
            // pixel data without a decoded form.
            if (!dataset.canWriteXfer(syntax, own))
                continue;
            SCOPED_TRACE(entry.path().filename().string() + " in " + DcmXfer(syntax).getXferName());
            const std::string bytes = written(dataset, syntax);
            // A stream DCMTK cannot read back says nothing about the check, which must accept only
            // what DCMTK accepts.
            if (bytes.empty() || !dcmtkReads(bytes))
                continue;
            EXPECT_EQ(qviod::datasetBoundsProblem(bytes), "");
            ++checked;
        }
    }
    // Guards against an empty pass: with so many skips above, the loop could end without having
    // compared anything. It counts streams, not files.
    EXPECT_GT(checked, 100u);
}

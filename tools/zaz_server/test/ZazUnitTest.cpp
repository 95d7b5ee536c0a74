// The server's own parts without a socket: statements as SQLite takes them,
// file requests and their spans, the frame reader on bytes in memory and the
// pixel items of a DICOM file.

#include "DevodirTestSupport.h"
#include "ZazDatabase.h"
#include "ZazDatasets.h"
#include "ZazFiles.h"
#include "ZazRawClient.h"
#include "ZazWire.h"
#include "ZirivavApi.h"

#include <dcmtk/config/osconfig.h>
#include <dcmtk/dcmdata/dcostrmb.h>
#include <dcmtk/dcmdata/dctk.h>

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

namespace {

using namespace zaz;


// AdaptInsertSelect is compared character by character, so blanks count too. In the first case
// exactly two characters go, the outer parentheses: the two blanks before the select and the one
// after it stay where they were.
TEST(ZazSql, OnlyAnInsertWhoseWholeSourceIsAParenthesisedSelectLosesItsParentheses)
{
    struct Case {
        std::string sent;
        std::string run;
    };
    // Parentheses inside quotes must not be counted: 'WS(1)' holds a pair and ')' a lone closing
    // one. Of the statements that stay as sent, the union goes on after the closing parenthesis,
    // so the select is not the whole source. The one with a missing parenthesis has no pair to
    // remove, and the delete is no insert at all.
    const Case cases[] = {
        {" insert into StatusTypes (StatusID, StatusName, CategoryID)  (select COALESCE(MAX(StatusID),0)+1, 'A', 2 "
         "from StatusTypes) ",
         " insert into StatusTypes (StatusID, StatusName, CategoryID)  select COALESCE(MAX(StatusID),0)+1, 'A', 2 "
         "from StatusTypes "},
        {"insert into StudystatusInfo (Object, Category, Status, UserID)  (select 5, 2, 7, 'WS(1)')",
         "insert into StudystatusInfo (Object, Category, Status, UserID)  select 5, 2, 7, 'WS(1)'"},
        // A quoted parenthesis does not end the select early.
        {"INSERT INTO T (a) (SELECT ')' )", "INSERT INTO T (a) SELECT ')' "},
        // Everything else runs as sent.
        {"delete from StatusTypes where StatusID = (select MAX(StatusID) from StatusTypes)",
         "delete from StatusTypes where StatusID = (select MAX(StatusID) from StatusTypes)"},
        {"insert into ViewerRisUser (RisUserID, RisUserName) select COALESCE(MAX(RisUserID),0)+1,'X' from "
         "ViewerRisUser",
         "insert into ViewerRisUser (RisUserID, RisUserName) select COALESCE(MAX(RisUserID),0)+1,'X' from "
         "ViewerRisUser"},
        {"insert into T (a) values ((select 1))", "insert into T (a) values ((select 1))"},
        {"insert into T (a) (select 1) union select 2", "insert into T (a) (select 1) union select 2"},
        {"insert into T (a) (select 1", "insert into T (a) (select 1"},
        {"update T set a = 1", "update T set a = 1"},
        {"", ""},
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.run, AdaptInsertSelect(c.sent)) << c.sent;
}

// A request is a name, then optionally a count, then optionally an offset, parted by '|'; the word
// OFFSETS in place of the count asks for something else. ParseFileRequest judges the form without
// a file, and RequestedSpan then fits the numbers to the real size.
TEST(ZazFiles, RequestFormsAndTheirSpans)
{
    struct Case {
        std::string text;
        bool valid;
        uint64_t offset, count; // for a file of 100 bytes
    };
    // The count comes before the offset in the text but after it in this table. "a.dcm|20|90" asks
    // for 20 bytes from 90; a file of 100 has 10 left, so the span is (90, 10). An offset past the
    // end is pulled back to it: "a.dcm|5|500" gives (100, 0), an empty span and no error. A
    // missing name, an empty count, a sign or a third number makes the request invalid.
    const Case cases[] = {
        {"a.dcm", true, 0, 100},       {"a.dcm|10", true, 0, 10},       {"a.dcm|1000", true, 0, 100},
        {"a.dcm|0", true, 0, 0},       {"a.dcm|20|90", true, 90, 10},   {"a.dcm|20|10", true, 10, 20},
        {"a.dcm|5|100", true, 100, 0}, {"a.dcm|5|500", true, 100, 0},  {"a.dcm|OFFSETS", true, 0, 100},
        {"a.dcm|x", false, 0, 0},      {"a.dcm|-1", false, 0, 0},      {"a.dcm|1|2|3", false, 0, 0},
        {"|10", false, 0, 0},          {"a.dcm|", false, 0, 0},
    };
    for (const Case& c : cases) {
        const auto request = ParseFileRequest(c.text);
        // Compared before the request is used: a wrongly accepted or refused text ends the test
        // here with its text in the message.
        ASSERT_EQ(c.valid, request.has_value()) << c.text;
        if (!request)
            continue;
        EXPECT_EQ("a.dcm", request->name);
        // An OFFSETS request has no span to check, so the 0 and 100 in its table row are not
        // compared.
        if (request->kind == ZazFileRequest::Kind::Offsets)
            continue;
        EXPECT_EQ(std::make_pair(c.offset, c.count), RequestedSpan(*request, 100)) << c.text;
    }
}

// Two folders may be served from, root and config, and secret.txt lies beside them in neither. One
// link in root leads out to that file, the other stays inside root, so the test tells links apart
// by where they end.
TEST(ZazFiles, NamesOutsideTheirFolderFindNothing)
{
    devodirtest::TempFolder folder;
    const std::filesystem::path base(folder.path());
    std::filesystem::create_directories(base / "root/sub");
    std::filesystem::create_directories(base / "config");
    devodirtest::writeFile((base / "root/sub/a.txt").string(), "a");
    devodirtest::writeFile((base / "root/b.txt").string(), "root b");
    devodirtest::writeFile((base / "config/b.txt").string(), "config b");
    devodirtest::writeFile((base / "secret.txt").string(), "s");
    std::filesystem::create_symlink(base / "secret.txt", base / "root/out.txt");
    std::filesystem::create_symlink(base / "root/sub/a.txt", base / "root/in.txt");

    // The root folder is passed first, but the settings folder is searched first: b.txt exists in
    // both and the config one must win.
    const auto resolve = [&](const std::string& name) {
        return ResolveRequestedFile(name, base / "root", base / "config");
    };
    // A backslash parts folders just as a slash does, so both spellings must reach the same file.
    EXPECT_EQ(std::filesystem::canonical(base / "root/sub/a.txt"), resolve("sub\\a.txt"));
    EXPECT_EQ(std::filesystem::canonical(base / "root/sub/a.txt"), resolve("sub/a.txt"));
    EXPECT_EQ(std::filesystem::canonical(base / "config/b.txt"), resolve("b.txt")); // settings folder first
    // The result is the link's target, not the link's own path; a caller sees the place the bytes
    // really come from.
    EXPECT_EQ(std::filesystem::canonical(base / "root/sub/a.txt"), resolve("in.txt"));
    // "sub\..\b.txt" would lead back to root/b.txt, which exists, and still has to be refused: a
    // step upwards is not accepted even when it ends inside the folder. "sub" exists too but is a
    // folder, not a file.
    for (const std::string refused : {"../secret.txt", "sub/../../secret.txt", "sub\\..\\b.txt", "/etc/passwd",
                                      "out.txt", "missing.txt", "sub", ""})
        EXPECT_FALSE(resolve(refused).has_value()) << refused;
}

// P_GetFrameOffsets serves as the reference: for compressed and plain files alike, FrameByteRanges
// must give the same number of ranges with the same lengths and offsets, in the same order.
TEST(ZazFiles, FrameRangesMatchTheImagingLibrary)
{
    for (const std::string name : {"SC_rgb_rle_2frame.dcm", "MR_small_RLE.dcm", "MR_small_jp2klossless.dcm",
                                   "JPEG2000.dcm", "CT_small.dcm", "MR_small_implicit.dcm"}) {
        const std::string file = devodirtest::pydicomFile(name).string();
        TFrameTable lengths, offsets;
        P_GetFrameOffsets(nullptr, file.c_str(), &lengths, &offsets);
        const std::vector<ZazByteRange> ranges = FrameByteRanges(file);
        // Must hold before the loop, which uses one index for all three lists.
        ASSERT_EQ(lengths.size(), ranges.size()) << name;
        for (size_t i = 0; i < ranges.size(); ++i) {
            EXPECT_EQ(uint32_t(lengths[i]), ranges[i].length) << name << " range " << i;
            EXPECT_EQ(uint64_t(offsets[i]), ranges[i].offset) << name << " range " << i;
        }
    }
    const std::string rle = devodirtest::readFile(devodirtest::pydicomFile("SC_rgb_rle_2frame.dcm").string());
    const auto ranges = FrameByteRanges(devodirtest::pydicomFile("SC_rgb_rle_2frame.dcm"));
    // Two frames give three ranges because encapsulated pixel data begins with the basic offset
    // table. It holds 4 bytes for each frame, here 2 * 4 = 8, and the two frames of 664 bytes
    // follow.
    ASSERT_EQ(3u, ranges.size());
    EXPECT_EQ(8u, ranges[0].length);
    EXPECT_EQ(664u, ranges[1].length);
    EXPECT_EQ(664u, ranges[2].length);
    // Cut anywhere inside the pixel data, the file gives no ranges rather than some.
    devodirtest::TempFolder folder;
    const std::string cut = folder.file("cut.dcm");
    devodirtest::writeFile(cut, rle.substr(0, rle.size() - 10));
    EXPECT_TRUE(FrameByteRanges(cut).empty());
    // Content that is not DICOM and a path without a file give the same empty list as a damaged
    // file. An exception from either would fail the test, so callers need to check just for
    // emptiness.
    const std::string text = folder.file("text.dcm");
    devodirtest::writeFile(text, "not a dicom file");
    EXPECT_TRUE(FrameByteRanges(text).empty());
    EXPECT_TRUE(FrameByteRanges(folder.file("missing.dcm")).empty());
}

// readFrame has three outcomes, all covered here: true for a whole frame, false when the bytes end
// between frames, and ZazProtocolError when they end inside one or announce too long a block.
TEST(ZazFrames, ReaderTakesWholeFramesAndRefusesBrokenOnes)
{
    using zaztest::RawFrameBytes;
    using zaztest::RawU32;
    // The first 6 bytes of a frame, up to the length of block 1. The cases below append lengths of
    // their own, which need not match the bytes that follow.
    const std::string header = RawFrameBytes(1, 7, 3, {}, {}).substr(0, 6);
    struct Case {
        const char* what;
        std::string bytes;
        const char* error; // null: one frame, then the clean end
    };
    // The oversized blocks come without their bytes, yet the error has to name the length and not
    // say "cut short": the length is refused before the block is read. The limit itself is 16 *
    // 1024 * 1024 = 16777216, so 16777217 is the smallest refused length. The shorter case
    // announces 5 bytes and brings 2.
    const Case cases[] = {
        {"a frame", RawFrameBytes(1, 7, 3, "abc", "de"), nullptr},
        {"an empty frame", RawFrameBytes(0, 0, 256, {}, {}), nullptr},
        {"header cut short", header.substr(0, 3), "cut short"},
        {"block cut short", header + RawU32(5) + "ab", "cut short"},
        {"block 1 of 0xFFFFFFFF", header + RawU32(0xFFFFFFFF), "block 1 length 4294967295"},
        {"block 1 of 16 MiB + 1", header + RawU32(kMaxBlockLength + 1), "block 1 length 16777217"},
        {"block 2 of 16 MiB + 1", header + RawU32(0) + RawU32(kMaxBlockLength + 1), "block 2 length 16777217"},
    };
    for (const Case& c : cases) {
        ZazMemorySource source(c.bytes);
        ZazFrameReader reader(source);
        ZazFrame frame;
        if (c.error == nullptr) {
            ASSERT_TRUE(reader.readFrame(frame)) << c.what;
            // Encoding the frame again and comparing all bytes checks the header fields and both
            // blocks at once.
            EXPECT_EQ(c.bytes, EncodeFrame(frame.header.version, frame.header.clientId, frame.header.frameClass,
                                           frame.block1, frame.block2))
                << c.what;
            // With the frame used up, the end of the bytes is a normal end, reported by false and
            // not by an exception.
            EXPECT_FALSE(reader.readFrame(frame)) << c.what;
            continue;
        }
        try {
            reader.readFrame(frame);
            // Reached when readFrame returns at all: false would be as wrong as true here, since a
            // broken frame must not look like a clean end.
            ADD_FAILURE() << c.what << " was taken";
        } catch (const ZazProtocolError& error) {
            EXPECT_NE(std::string::npos, std::string(error.what()).find(c.error)) << c.what << ": " << error.what();
        }
    }
}

// Both handshakes are ordinary frames with fixed demands: the client hello has class 0 and brings
// features and an identification, the data handshake has class 32, empty blocks and the client's
// id in the header.
TEST(ZazFrames, HandshakesAreCheckedBeforeAnythingElse)
{
    using zaztest::RawFrameBytes;
    {
        const std::string bytes = RawFrameBytes(1, 0, 0, zaztest::ClientFeatureBlock(), "KV: 1.0 WS");
        ZazMemorySource source(bytes);
        const ZazClientHello hello = ZazFrameReader(source).readClientHello();
        // Checked with ASSERT because front() and back() below need a list that is not empty.
        ASSERT_EQ(17u, hello.features.size());
        EXPECT_EQ(std::make_pair(uint16_t(0), uint16_t(256)), hello.features.front());
        EXPECT_EQ(std::make_pair(uint16_t(1), uint16_t(5)), hello.features.back());
        EXPECT_EQ("KV: 1.0 WS", hello.identification);
    }
    // The first has 6 bytes of features, which is no whole number of pairs of two 16-bit values (4
    // bytes). The second has class 3. The last has no bytes at all: a clean end for readFrame, but
    // an error where a hello is due.
    const std::string refusedHellos[] = {RawFrameBytes(1, 0, 0, "123456", "x"), RawFrameBytes(1, 0, 3, "", ""), ""};
    for (const std::string& bytes : refusedHellos) {
        ZazMemorySource source(bytes);
        EXPECT_THROW(ZazFrameReader(source).readClientHello(), ZazProtocolError);
    }
    {
        const std::string bytes = RawFrameBytes(1, 42, 32, {}, {});
        ZazMemorySource source(bytes);
        EXPECT_EQ(42, ZazFrameReader(source).readDataHandshake());
    }
    // Wrong class, a block that should be empty, and a frame one byte short: 6 bytes of header and
    // two lengths of 4 make 14, and 13 are kept.
    const std::string refusedData[] = {RawFrameBytes(1, 42, 33, {}, {}), RawFrameBytes(1, 42, 32, "x", {}),
                                       RawFrameBytes(1, 42, 32, {}, {}).substr(0, 13)};
    for (const std::string& bytes : refusedData) {
        ZazMemorySource source(bytes);
        EXPECT_THROW(ZazFrameReader(source).readDataHandshake(), ZazProtocolError);
    }
}

} // namespace

namespace {

// Encodes a dataset as explicit VR little endian with sequences of undefined length, the form
// DecodeDataset accepts.
std::string streamForm(DcmDataset& dataset)
{
    // The size must be asked for with the same transfer syntax and length encoding as the write
    // below, or the buffer would not fit the output.
    const Uint32 size = dataset.getLength(EXS_LittleEndianExplicit, EET_UndefinedLength);
    std::string buffer(size, '\0');
    DcmOutputBufferStream out(buffer.data(), size);
    // DCMTK keeps the progress of a write in the dataset itself; transferInit resets it and
    // transferEnd closes it, so both must enclose the write.
    dataset.transferInit();
    dataset.write(out, EXS_LittleEndianExplicit, EET_UndefinedLength, nullptr);
    dataset.transferEnd();
    return buffer;
}

TEST(ZazDatasets, OnlyWholeStreamFormDatasetsAreTaken)
{
    DcmDataset query;
    query.putAndInsertString(DCM_PatientName, "DOE^JOHN");
    DcmItem* item = nullptr;
    // Item number -2 tells DCMTK to append a new item. The sequence owns it, so the pointer is not
    // deleted here.
    ASSERT_TRUE(query.findOrCreateSequenceItem(DCM_ReferencedSeriesSequence, item, -2).good());
    item->putAndInsertString(DCM_SeriesInstanceUID, "1.2.3");
    query.putAndInsertString(DCM_StudyInstanceUID, "1.2.840.5");
    const std::string good = streamForm(query);
    // The undamaged bytes must decode first; otherwise the refusals below would prove nothing
    // about the damage done to them.
    ASSERT_NE(nullptr, zaz::DecodeDataset(good));

    std::string pastEnd = good;
    const size_t name = pastEnd.find("PN");
    ASSERT_NE(std::string::npos, name);
    // In explicit VR the two letters are followed by the length, low byte first, so +3 is its high
    // byte. "DOE^JOHN" has length 0x0008, which becomes 0x7F08 = 32520.
    pastEnd[name + 3] = '\x7F'; // the patient name's u16 length: far past the end
    std::string implicitVr;
    {
        DcmDataset plain;
        plain.putAndInsertString(DCM_PatientName, "DOE");
        const Uint32 size = plain.getLength(EXS_LittleEndianImplicit);
        implicitVr.assign(size, '\0');
        DcmOutputBufferStream out(implicitVr.data(), size);
        plain.transferInit();
        plain.write(out, EXS_LittleEndianImplicit, EET_UndefinedLength, nullptr);
        plain.transferEnd();
    }
    // An OB value announcing about 2 GB in a block of a few bytes: refused before
    // DCMTK would allocate it.
    const std::string hugeValue = std::string("\xE0\x7F\x10\x00OB\x00\x00", 8) + zaztest::RawU32(0x81818181) + "abc";
    struct Case {
        const char* what;
        std::string bytes;
    };
    // Byte strings that contain zeros are built with an explicit size (8 or 18), since a plain
    // literal would end at its first zero and test something shorter.
    const Case refused[] = {
        {"empty", ""},
        {"text", "hello world, no DICOM"},
        {"length past the end", pastEnd},
        {"cut inside the sequence", good.substr(0, good.size() - 30)},
        {"implicit VR", implicitVr},
        {"huge value", hugeValue},
        {"stray item", std::string("\xFE\xFF\x00\xE0\x00\x00\x00\x00", 8)},
        // DCMTK would read an unknown VR with a 4-byte length: here 0x5F444F49.
        {"unknown VR", std::string("\x13\x99\x30\x10KS\x0a\x00IOD_START ", 18)},
    };
    for (const Case& c : refused) {
        // Fresh for each case, so a message left by the case before cannot satisfy the check
        // below.
        std::string problem;
        EXPECT_EQ(nullptr, zaz::DecodeDataset(c.bytes, &problem)) << c.what;
        EXPECT_NE(std::string::npos, problem.find("no dataset")) << c.what << ": " << problem;
    }
}

} // namespace

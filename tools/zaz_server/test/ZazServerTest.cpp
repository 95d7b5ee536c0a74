// The server as its own process, spoken to by a client of raw bytes.

#include "Cp1252.h"
#include "DevodirTestSupport.h"
#include "ZazRawClient.h"
#include "ZazTestServer.h"
#include "ZirivavApi.h"

#include <dcmtk/config/osconfig.h>
#include <dcmtk/dcmdata/dcistrmb.h>
#include <dcmtk/dcmdata/dcostrmb.h>
#include <dcmtk/dcmdata/dctk.h>

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

namespace {

using namespace zaztest;
namespace fs = std::filesystem;

// Frame class numbers, passed as the third argument of RawFrameBytes. The tests send kQuery, kSql,
// kVersionQuery and kShownStudy on the control connection, and expect kFileAnswer, kQueryAnswer,
// kMessage and kVersionAnswer on the data connection.
constexpr uint16_t kQuery = 3, kSql = 4, kVersionQuery = 8, kFileAnswer = 17, kQueryAnswer = 19,
                   kMessage = 23, kVersionAnswer = 24, kShownStudy = 34;
// Private element whose text tells the marker frames of a query answer apart: marker() reads
// IOD_START or IOD_STOP from it.
const DcmTagKey kDatasetType(0x9913, 0x1030);

// Writes the bare dataset, without preamble or meta header, as explicit VR little endian, the form
// in which datasets travel inside a frame block. decode() reads the same syntax back.
std::string encode(DcmDataset& dataset)
{
    // The length must be computed with the same transfer syntax and length encoding as the write
    // below, because the output stream fills this fixed buffer and cannot grow it.
    const Uint32 size = dataset.getLength(EXS_LittleEndianExplicit, EET_UndefinedLength);
    std::string buffer(size, '\0');
    DcmOutputBufferStream out(buffer.data(), size);
    // DCMTK keeps the write progress inside the dataset, so a transfer has to be opened before
    // write() and closed after it.
    dataset.transferInit();
    EXPECT_TRUE(dataset.write(out, EXS_LittleEndianExplicit, EET_UndefinedLength, nullptr).good());
    dataset.transferEnd();
    return buffer;
}

// Reverse of encode(). A block that does not parse is recorded as a test failure, yet the dataset
// read so far is still returned, so callers can dereference the result without a null check.
std::unique_ptr<DcmDataset> decode(const std::string& bytes)
{
    // setBuffer() takes a pointer to non-const memory, hence the local copy, which has to live
    // until the read is over.
    std::string buffer = bytes;
    DcmInputBufferStream in;
    in.setBuffer(buffer.data(), offile_off_t(buffer.size()));
    // Tells the parser that no more bytes will follow. Without it, running out of buffer counts as
    // a pause to wait for more input and not as the end of the dataset.
    in.setEos();
    auto dataset = std::make_unique<DcmDataset>();
    dataset->transferInit();
    const OFCondition status = dataset->read(in, EXS_LittleEndianExplicit);
    dataset->transferEnd();
    in.releaseBuffer();
    EXPECT_TRUE(status.good()) << status.text();
    return dataset;
}

// Text of the element's first value. A missing element gives an empty string, just as an empty one
// does, so a comparison with non-empty text also proves that the element is there.
std::string textOf(DcmDataset& dataset, const DcmTagKey& key)
{
    OFString value;
    dataset.findAndGetOFString(key, value);
    return value.c_str();
}

// Dataset block for a query frame: the patient name as the search key and an empty study UID.
// Tests pass a recognisable name such as X* or HL^SEVEN to find it again in the journal's dataset
// text.
std::string queryBlock(const std::string& patientName = "")
{
    DcmDataset query;
    query.putAndInsertString(DCM_PatientName, patientName.c_str());
    query.putAndInsertString(DCM_StudyInstanceUID, "");
    return encode(query);
}

// A small DICOM file for "rows".
std::string writeRowFile(const fs::path& folder, const std::string& name, const std::string& patient)
{
    DcmFileFormat file;
    file.getDataset()->putAndInsertString(DCM_PatientName, patient.c_str());
    // The last UID component is the byte length of the name, so DOE^JOHN gets 1.2.3.8. Names of
    // equal length would share a study UID.
    file.getDataset()->putAndInsertString(DCM_StudyInstanceUID, ("1.2.3." + std::to_string(patient.size())).c_str());
    const std::string path = (folder / name).string();
    EXPECT_TRUE(file.saveFile(path.c_str(), EXS_LittleEndianExplicit).good());
    return path;
}


// Peak resident memory of a process in kB, from the Linux proc file system, or -1 if the file or
// its line is absent. Being a high-water mark, it still shows a large buffer that was freed before
// the reading.
int64_t peakResidentKb(pid_t pid)
{
    std::ifstream in("/proc/" + std::to_string(pid) + "/status");
    for (std::string line; std::getline(in, line);) {
        // The prefix is six characters long; stoll then skips the blanks after it and stops at the
        // unit behind the number.
        if (line.rfind("VmHWM:", 0) == 0)
            return std::stoll(line.substr(6));
    }
    return -1;
}

// The two connections that make up one client. The id comes from the control handshake and is
// presented on the data connection, which is how the server pairs them.
struct Client {
    ZazRawClient control;
    ZazRawClient data;
    uint16_t id = 0;
};

// Gives each test its own server process, and helpers that drive it through raw frames on its two
// ports. Server behaviour is steered by server.command() and checked through the frames received,
// the journal and SQL queries.
class ZazServerTest : public ::testing::Test
{
protected:
    // Starts with default arguments. A test that needs other ones stops this server and starts it
    // again.
    void SetUp() override { server.start(); }

    // The control side must come first, since its handshake yields the id that the data handshake
    // presents. With pairData false the client stays unpaired and the test opens the data
    // connection itself. Failures are EXPECTs because gtest's ASSERT macros cannot be used in a
    // function that returns a value.
    Client connect(bool pairData = true)
    {
        Client client;
        EXPECT_TRUE(client.control.connect(server.controlPort()));
        client.id = client.control.handshake();
        if (pairData) {
            EXPECT_TRUE(client.data.connect(server.dataPort()));
            client.data.dataHandshake(client.id);
        }
        return client;
    }

    // Sends a version query and waits for its answer: everything the client
    // sent before has been handled.
    void barrier(Client& client)
    {
        // Works because a client's requests are answered in order. The loop throws away the frames
        // that come before the version answer, so read the answers you want to check before
        // calling this. The client must be paired, as the answer arrives on its data connection.
        client.control.send(RawFrameBytes(1, client.id, kVersionQuery, {}, {}));
        while (client.data.readFrame().frameClass != kVersionAnswer) {
        }
    }

    // Checks that the frame is a query answer with an empty second block and returns its marker
    // text. An answer is a start marker, one frame per row, then a stop marker, all of the same
    // frame class, so only the text tells them apart.
    std::string marker(const RawFrame& frame)
    {
        EXPECT_EQ(kQueryAnswer, frame.frameClass);
        EXPECT_TRUE(frame.block2.empty());
        auto dataset = decode(frame.block1);
        return textOf(*dataset, kDatasetType);
    }

    // Requests a file with a class 1 frame. The answer repeats the request in block 1 and carries
    // the content in block 2, which is empty when the file is refused. Forms used here are name,
    // name|length, name|length|offset and name|OFFSETS.
    RawFrame fileAnswer(Client& client, const std::string& request)
    {
        client.control.send(RawFrameBytes(1, client.id, 1, request, {}));
        RawFrame frame = client.data.readFrame();
        EXPECT_EQ(kFileAnswer, frame.frameClass);
        EXPECT_EQ(request, frame.block1);
        return frame;
    }

    ZazTestServer server;
};

TEST_F(ZazServerTest, ClientsGetIdsAndAnUnknownIdIsClosed)
{
    Client first = connect();
    ZazRawClient second;
    ASSERT_TRUE(second.connect(server.controlPort()));
    // A feature takes four bytes, so the first eight bytes of the block are two features, the
    // 0.256 and 1.256 expected in the journal below.
    const uint16_t secondId = second.handshake("KV: 2.0.0.1 ZWEITER Platz ÄÖ", ClientFeatureBlock().substr(0, 8));
    EXPECT_EQ(1, first.id);
    EXPECT_EQ(2, secondId);

    ZazRawClient stranger;
    ASSERT_TRUE(stranger.connect(server.dataPort()));
    // No handshake has handed out id 77, so the server has nothing to pair this connection with
    // and closes it.
    stranger.dataHandshake(77);
    EXPECT_TRUE(stranger.waitClosed());
    barrier(first);
    // The second client never opened a data connection and is therefore still waiting, while the
    // first one is untouched by the stranger's rejection.
    EXPECT_EQ("ok 1:paired 2:waiting", server.command("clients"));

    const auto journal = server.journal();
    std::vector<ZazJournalRow> hellos;
    for (const auto& row : journal) {
        // Class 0 is the handshake on the control connection.
        if (row.frameClass == 0)
            hellos.push_back(row);
    }
    ASSERT_EQ(2u, hellos.size());
    EXPECT_EQ("KV: 1.0.0.0 TESTSTATION", hellos[0].text);
    EXPECT_EQ("0.256 1.256 1.32 1.16 0.16 1.16 1.3 1.17 1.19 1.4 1.21 1.23 1.8 1.24 1.9 1.34 1.5", hellos[0].features);
    // Seventeen features of four bytes each make 68.
    EXPECT_EQ(68, hellos[0].length1);
    // The text went as sent (UTF-8 bytes here) and is kept as their Windows-1252 reading.
    EXPECT_EQ(std::string(Cp1252ToUtf8("KV: 2.0.0.1 ZWEITER Platz ÄÖ")), hellos[1].text);
    EXPECT_EQ("0.256 1.256", hellos[1].features);
    bool strangerJournaled = false;
    // The rejected connection is journaled under the id it claimed, with an error text.
    for (const auto& row : journal)
        strangerJournaled |= row.client == 77 && row.channel == "data" && !row.error.empty();
    EXPECT_TRUE(strangerJournaled);
}

// Covers the request forms for files, the places they are looked up in, and the paths that must
// not be served.
TEST_F(ZazServerTest, FilesWholeInPartsAndAsPixelItems)
{
    for (const std::string name : {"CT_small.dcm", "SC_rgb_rle_2frame.dcm"})
        fs::copy_file(devodirtest::pydicomFile(name), server.root() / name);
    fs::create_directories(server.root() / "sub");
    fs::copy_file(devodirtest::pydicomFile("CT_small.dcm"), server.root() / "sub" / "ct.dcm");
    // This file lies beside the served root. It is asked for below through a parent path and
    // through a symbolic link inside the root, and neither may deliver it.
    devodirtest::writeFile((server.root().parent_path() / "secret.txt").string(), "secret");
    fs::create_symlink(server.root().parent_path() / "secret.txt", server.root() / "link.txt");
    // Exists in the configuration folder and not in the root, so a good answer for it shows that
    // the server looks there too.
    devodirtest::writeFile((server.config() / "vwMain.ini").string(), "[Main]\n");
    Client client = connect();

    const std::string ct = devodirtest::readFile(devodirtest::pydicomFile("CT_small.dcm").string());
    EXPECT_EQ(ct, fileAnswer(client, "CT_small.dcm").block2);
    // Requests separate folders with a backslash, which the server has to map to the local
    // separator.
    EXPECT_EQ(ct, fileAnswer(client, "sub\\ct.dcm").block2);
    // 132 bytes are the 128-byte preamble and the four letters DICM. The request for 4 bytes at
    // offset 128 further down fetches just those letters.
    EXPECT_EQ(ct.substr(0, 132), fileAnswer(client, "CT_small.dcm|132").block2);
    // A length beyond the end of the file is no error: the answer holds what there is.
    EXPECT_EQ(ct, fileAnswer(client, "CT_small.dcm|99999999").block2);
    // The same clipping with an offset: 100 bytes are asked for ten bytes before the end, and ten
    // arrive.
    EXPECT_EQ(ct.substr(ct.size() - 10), fileAnswer(client, "CT_small.dcm|100|" + std::to_string(ct.size() - 10)).block2);
    EXPECT_EQ(ct.substr(128, 4), fileAnswer(client, "CT_small.dcm|4|128").block2);
    EXPECT_EQ("[Main]\n", fileAnswer(client, "vwMain.ini").block2);

    const std::string offsets = fileAnswer(client, "SC_rgb_rle_2frame.dcm|OFFSETS").block2;
    TFrameTable lengths, starts;
    // The library's own frame table serves as the reference. It has three entries for two frames
    // because the first item is the Basic Offset Table, with four bytes per frame, hence the
    // expected length of 8.
    ASSERT_EQ(3, P_GetFrameOffsets(nullptr, devodirtest::pydicomFile("SC_rgb_rle_2frame.dcm").c_str(), &lengths,
                                   &starts));
    // Three items, each as a 32-bit length followed by a 32-bit offset. This has to be an ASSERT,
    // since the loop copies from all 24 bytes.
    ASSERT_EQ(24u, offsets.size());
    const std::string rle = devodirtest::readFile(devodirtest::pydicomFile("SC_rgb_rle_2frame.dcm").string());
    const uint32_t expectedLengths[] = {8, 664, 664};
    for (size_t i = 0; i < 3; ++i) {
        uint32_t length = 0, offset = 0;
        std::memcpy(&length, offsets.data() + 8 * i, 4);
        std::memcpy(&offset, offsets.data() + 8 * i + 4, 4);
        EXPECT_EQ(expectedLengths[i], length);
        EXPECT_EQ(uint32_t(lengths[i]), length);
        // Offsets count from the start of the file to the item's value, behind its eight-byte
        // header.
        EXPECT_EQ(uint32_t(starts[i]), offset);
        // The item header (FFFE,E000) and its length lie right before the value.
        EXPECT_EQ(std::string("\xFE\xFF\x00\xE0", 4), rle.substr(offset - 8, 4));
    }
    EXPECT_EQ("", fileAnswer(client, "CT_small.dcm|OFFSETS").block2); // native pixel data

    // Each refusal is an ordinary answer with an empty block 2, so the connection stays usable and
    // the next request in the loop can follow on it.
    for (const std::string refused : {"../secret.txt", "/etc/passwd", "missing.dcm", "link.txt", "sub/../../x"})
        EXPECT_EQ("", fileAnswer(client, refused).block2) << refused;
}

TEST_F(ZazServerTest, QueriesGetTheScriptedRowsBetweenTheMarkers)
{
    const std::string rowA = writeRowFile(server.root(), "a.dcm", "DOE^JOHN");
    const std::string rowB = writeRowFile(server.root(), "b.dcm", "MÜLLER^ÄNNE");
    // Asked before the data connection pairs: answered once it does.
    Client client = connect(false);
    ASSERT_EQ("ok rows 2", server.command("rows " + rowA + " " + rowB));
    // The header carries 0xFFFF and not the id from the handshake. The row frames below must still
    // bear the client's real id, so the server goes by the connection.
    client.control.send(RawFrameBytes(1, 0xFFFF, kQuery, queryBlock(), {}));
    // A barrier is impossible without a data connection, so the journal is what proves the query
    // was handled before pairing.
    ASSERT_TRUE(server.waitForJournal([](const std::vector<ZazJournalRow>& rows) {
        return !rows.empty() && rows.back().frameClass == kQuery;
    }));
    ASSERT_TRUE(client.data.connect(server.dataPort()));
    client.data.dataHandshake(client.id);
    EXPECT_EQ("IOD_START", marker(client.data.readFrame()));
    for (const char* patient : {"DOE^JOHN", "MÜLLER^ÄNNE"}) {
        const RawFrame row = client.data.readFrame();
        EXPECT_EQ(kQueryAnswer, row.frameClass);
        EXPECT_EQ(client.id, row.clientId);
        EXPECT_EQ(patient, textOf(*decode(row.block1), DCM_PatientName));
    }
    EXPECT_EQ("IOD_STOP", marker(client.data.readFrame()));

    // The rows were for that answer only.
    client.control.send(RawFrameBytes(1, client.id, 21, queryBlock("X*"), {}));
    // Class 21 is answered like a query. With no rows left, the stop marker follows the start
    // marker directly.
    EXPECT_EQ("IOD_START", marker(client.data.readFrame()));
    EXPECT_EQ("IOD_STOP", marker(client.data.readFrame()));
    const auto journal = server.journal();
    ASSERT_FALSE(journal.empty());
    EXPECT_EQ(21, journal.back().frameClass);
    EXPECT_NE(std::string::npos, journal.back().dataset.find("X*")) << journal.back().dataset;
}

// While hold is on, a query answer stays open after its start marker, and later answers to the
// same client queue up behind it.
TEST_F(ZazServerTest, HoldKeepsTheStopMarkerBackUntilReleased)
{
    Client client = connect();
    ASSERT_EQ("ok hold on", server.command("hold on"));
    client.control.send(RawFrameBytes(1, client.id, kQuery, queryBlock(), {}));
    // Sent while the answer is held. Its reply must come after the stop marker, which the last two
    // reads check. A barrier on this client would block here until the hold is released.
    client.control.send(RawFrameBytes(1, client.id, kVersionQuery, {}, {}));
    EXPECT_EQ("IOD_START", marker(client.data.readFrame()));
    // A second client is not held up by the first one's answer.
    Client other = connect();
    barrier(other);
    ASSERT_EQ("ok hold off", server.command("hold off"));
    EXPECT_EQ("IOD_STOP", marker(client.data.readFrame()));
    EXPECT_EQ(kVersionAnswer, client.data.readFrame().frameClass);
}

TEST_F(ZazServerTest, HoldGreetingAnswersTheHandshakesReadMeanwhileOnceReleased)
{
    ASSERT_EQ("ok hold greeting on", server.command("hold greeting on"));
    ZazRawClient held;
    ASSERT_TRUE(held.connect(server.controlPort()));
    // The handshake is sent by hand because handshake() returns the id from the answer and so
    // could not finish while greetings are held.
    held.send(RawFrameBytes(1, 0, 0, ClientFeatureBlock(), "KV: 1.0.0.0 TESTSTATION"));
    ASSERT_TRUE(server.waitForJournal([](const std::vector<ZazJournalRow>& rows) {
        for (const auto& row : rows)
            if (row.channel == "control" && row.frameClass == 0)
                return true;
        return false;
    }));
    // The client already has its id and is listed although its greeting has not gone out yet.
    EXPECT_EQ("ok 1:waiting", server.command("clients"));
    // An unknown argument is refused with the usage text.
    EXPECT_EQ(0u, server.command("hold greeting sometimes").rfind("error hold greeting on|off", 0));

    ASSERT_EQ("ok hold greeting off", server.command("hold greeting off"));
    const RawFrame answer = held.readFrame();
    EXPECT_EQ(0, answer.frameClass);
    EXPECT_EQ(1, answer.clientId);
    // Later clients are answered at once.
    Client client = connect();
    barrier(client);
}

// Sends one statement per frame, then compares the tables and the journal. The last statement is
// invalid on purpose and must not disturb the others or the connection.
TEST_F(ZazServerTest, StatementsOfTheProgramChangeTheirTables)
{
    Client client = connect();
    const std::string statements[] = {
        "insert into DcmStudy (ID, PreventDelete) values (5, '0')",
        " insert into StatusTypes (StatusID, StatusName, CategoryID)  (select COALESCE(MAX(StatusID),0)+1, "
        "'Befund ''dringend''', 2 from StatusTypes) ",
        " insert into StatusTypes (StatusID, StatusName, CategoryID)  (select COALESCE(MAX(StatusID),0)+1, "
        "'Rückruf', 2 from StatusTypes) ",
        "Update DcmStudy set PreventDelete = '1' where DcmStudy.ID = 5",
        "insert into StudystatusInfo (Object, Category, Status, UserID)  (select 5, 2, 1, 'WS01')",
        "insert into StudystatusInfo (Object, Category, Status, UserID)  (select 5, 2, 2, 'WS01')",
        "delete from StudystatusInfo where Object = 5 and Category = 2 and Status = 1",
        "insert into ViewerStudyHangings (UserID, Modality, StudyDescription, Device, Layout, UseDesc, UseNumber, S1, "
        "S1_VP1, S1_VP2, S1_VP3, S1_VP4, S1_VP5, S1_VP6, S1_VP7, S1_VP8, S1_VP9, S1_VP1_Options, S1_VP2_Options, "
        "S1_VP3_Options, S1_VP4_Options, S1_VP5_Options, S1_VP6_Options, S1_VP7_Options, S1_VP8_Options, "
        "S1_VP9_Options, S1_VP1_Value, S1_VP2_Value, S1_VP3_Value, S1_VP4_Value, S1_VP5_Value, S1_VP6_Value, "
        "S1_VP7_Value, S1_VP8_Value, S1_VP9_Value) values (-1, 'CT', 'Thorax', 'Alle Geräte', 1, 1, 0, 4, 'a', '', "
        "'', '', '', '', '', '', '', 'o', '', '', '', '', '', '', '', '', 'v', '', '', '', '', '', '', '', '')",
        "insert into ViewerStudyHangings (UserID, Modality, StudyDescription, Device, Layout, UseDesc, UseNumber) "
        "values (-1, 'MR', 'Knie', 'Alle Geräte', 1, 0, 1)",
        "delete from ViewerStudyHangings where UserID = -1 and Modality = 'MR' and StudyDescription = 'Knie' and "
        "Device = 'Alle Geräte'",
        "insert into ViewerRisUser (RisUserID, RisUserName) select COALESCE(MAX(RisUserID),0)+1,'Dr. Weiß' from "
        "ViewerRisUser",
        "delete from ViewerShortcuts where RisUserID = 7 and ShortcutName = 'M_MOUSE_LEFT'",
        "insert into ViewerShortcuts (RisUserID, ShortcutName, ShortcutValue)  values (7, 'M_MOUSE_LEFT', '3')",
        "delete from ViewerCWPresets where RisUserID = 7 and Description = 'Lunge'",
        "insert into ViewerCWPresets (RisUserID, Description, WindowWidth, WindowCenter)  values (7, 'Lunge', "
        "1500, -600)",
        "delete from ViewerTools where RisUserID = 7",
        "insert into ViewerTools (RisUserID, ToolID, SortPosition, SectionID, ToolDescription) values (7, 570,0, 0, "
        "'Zoom')",
        // A select in parentheses inside a WHERE runs as sent.
        "delete from StatusTypes where StatusID = (select MIN(StatusID) from StatusTypes)",
        "this is no statement",
    };
    // Statements travel as Windows-1252. The queries and the journal below give the text back as
    // UTF-8, so umlauts are checked in both directions.
    for (const std::string& statement : statements)
        client.control.send(RawFrameBytes(1, client.id, kSql, Utf8ToCp1252(statement), {}));
    // Since the answer comes after all statements have run, the queries below see the final
    // tables. It also shows that the invalid statement did not close the connection.
    barrier(client);

    // On the empty table COALESCE(MAX(StatusID),0)+1 gives 1 for the first insert and 2 for the
    // second. The delete with MIN(StatusID) then removes 1, so the row with 2 remains.
    EXPECT_EQ(std::vector<std::string>{"2|Rückruf|2"}, server.query("select * from StatusTypes"));
    EXPECT_EQ(std::vector<std::string>{"5|1"}, server.query("select ID, PreventDelete from DcmStudy"));
    EXPECT_EQ(std::vector<std::string>{"5|2|2|WS01"}, server.query("select * from StudystatusInfo"));
    // The insert names no ID, so the table assigned the 1. The MR row was inserted and deleted
    // again and must not show up.
    EXPECT_EQ(std::vector<std::string>{"1|-1|CT|Thorax|Alle Geräte|4|a|o|v"},
              server.query("select ID, UserID, Modality, StudyDescription, Device, S1, S1_VP1, S1_VP1_Options, "
                           "S1_VP1_Value from ViewerStudyHangings"));
    EXPECT_EQ(std::vector<std::string>{"1|Dr. Weiß"}, server.query("select * from ViewerRisUser"));
    EXPECT_EQ(std::vector<std::string>{"7|M_MOUSE_LEFT|3"}, server.query("select * from ViewerShortcuts"));
    // Sent as 1500 and -600; the table hands both back as floating-point values.
    EXPECT_EQ(std::vector<std::string>{"7|Lunge|1500.0|-600.0"}, server.query("select * from ViewerCWPresets"));
    EXPECT_EQ(std::vector<std::string>{"7|570|0|0|Zoom"}, server.query("select * from ViewerTools"));

    std::vector<ZazJournalRow> sqlRows;
    for (const auto& row : server.journal()) {
        if (row.frameClass == kSql)
            sqlRows.push_back(row);
    }
    // Every statement gets one journal row, in the order sent, including the one that fails.
    ASSERT_EQ(std::size(statements), sqlRows.size());
    // Stops before the last row, which is the invalid statement and has its own check below.
    for (size_t i = 0; i + 1 < sqlRows.size(); ++i) {
        EXPECT_EQ(statements[i], sqlRows[i].text);
        EXPECT_EQ("", sqlRows[i].error) << statements[i];
    }
    EXPECT_NE(std::string::npos, sqlRows.back().error.find("syntax error")) << sqlRows.back().error;
}

TEST_F(ZazServerTest, VersionsAndNoticesAreAnsweredOrJournaled)
{
    server.stop();
    // The two zeros stand where the restart test passes its control and data ports. The real ports
    // are read from the server afterwards.
    server.start(0, 0, {"--versions", "2.1.0.4;2.2.0.0"});
    Client client = connect();
    client.control.send(RawFrameBytes(1, client.id, kVersionQuery, {}, {}));
    const RawFrame versions = client.data.readFrame();
    EXPECT_EQ(kVersionAnswer, versions.frameClass);
    EXPECT_EQ("2.1.0.4;2.2.0.0", versions.block1);
    EXPECT_EQ("ok versions", server.command("versions 3.0 Größe;"));
    // The explicit length of 4 takes in the terminating zero byte. The journal counts it in the
    // block lengths but leaves it out of the text, where the two blocks are joined by a newline.
    client.control.send(RawFrameBytes(1, client.id, kShownStudy, std::string("ABC", 4), std::string("DOE", 4)));
    client.control.send(RawFrameBytes(1, client.id, 25, "PATH:x\nMSH|^~\\&|", queryBlock("HL^SEVEN")));
    // A class none of the other tests use. It must be journaled like the rest without closing the
    // connection, as the version query after it is still answered.
    client.control.send(RawFrameBytes(1, client.id, 77, "odd", "class"));
    // Reads back the versions set by the command and doubles as a barrier: the notices before it
    // are in the journal once its answer arrives.
    client.control.send(RawFrameBytes(1, client.id, kVersionQuery, {}, {}));
    EXPECT_EQ(Utf8ToCp1252("3.0 Größe;"), client.data.readFrame().block1);

    const auto journal = server.journal();
    // Returns the first row of the class, or a default row if there is none, so a missing entry
    // shows up as a failed comparison.
    const auto find = [&](int frameClass) {
        for (const auto& row : journal) {
            if (row.frameClass == frameClass)
                return row;
        }
        return ZazJournalRow{};
    };
    EXPECT_EQ(4, find(kShownStudy).length1);
    EXPECT_EQ(4, find(kShownStudy).length2);
    EXPECT_EQ("ABC\nDOE", find(kShownStudy).text);
    EXPECT_EQ("PATH:x\nMSH|^~\\&|", find(25).text);
    EXPECT_NE(std::string::npos, find(25).dataset.find("HL^SEVEN"));
    EXPECT_EQ("odd", find(77).text);
    EXPECT_EQ(5, find(77).length2);
}

TEST_F(ZazServerTest, MessagesRawFramesAndBytesReachTheDataConnection)
{
    Client client = connect();
    Client other = connect();
    // Commands reach only paired clients.
    barrier(client);
    barrier(other);
    // Tab-separated fields: target client, kind, study UID, text, details. The checks below find
    // each in its own element, with the texts converted to Windows-1252.
    ASSERT_EQ("ok message to 1", server.command("message 1\t3\t1.2.840.99.7\tStudie wieder verfügbar\tÄrger im Archiv"));
    const RawFrame message = client.data.readFrame();
    EXPECT_EQ(kMessage, message.frameClass);
    EXPECT_EQ(1, message.version);
    EXPECT_TRUE(message.block2.empty());
    auto dataset = decode(message.block1);
    EXPECT_EQ("3", textOf(*dataset, DcmTagKey(0x9913, 0x1067)));
    EXPECT_EQ(Utf8ToCp1252("Studie wieder verfügbar"), textOf(*dataset, DcmTagKey(0x9913, 0x1068)));
    EXPECT_EQ(Utf8ToCp1252("Ärger im Archiv"), textOf(*dataset, DcmTagKey(0x9913, 0x1069)));
    EXPECT_EQ("1.2.840.99.7", textOf(*dataset, DCM_StudyInstanceUID));
    // The kind goes out with its dictionary VR.
    DcmElement* kind = nullptr;
    ASSERT_TRUE(dataset->findAndGetElement(DcmTagKey(0x9913, 0x1067), kind).good());
    EXPECT_EQ(EVR_IS, kind->getVR());

    // The star addresses all paired clients and the reply gives their number, here 2. The details
    // field may be empty.
    ASSERT_EQ("ok message to 2", server.command("message *\t0\t1.2\tan alle\t"));
    EXPECT_EQ(kMessage, client.data.readFrame().frameClass);
    EXPECT_EQ(kMessage, other.data.readFrame().frameClass);

    ASSERT_EQ("ok raw", server.command("raw 1 1 7 0102ff -"));
    // A six-byte header, a four-byte length with three bytes of content, and a four-byte length
    // for the empty block given as a dash: 6 + 4 + 3 + 4 = 17.
    EXPECT_EQ(RawFrameBytes(1, client.id, 7, "\x01\x02\xff", {}), client.data.readExactly(17));
    ASSERT_EQ("ok bytes 3", server.command("bytes 2 01 00 05"));
    // Here the bytes go out as given, without a frame around them. The length is explicit because
    // the middle byte is zero and would end a plain literal.
    EXPECT_EQ(std::string("\x01\x00\x05", 3), other.data.readExactly(3));

    // Refused in turn: an unknown client, a digit that is not hexadecimal, a kind that is not a
    // number, and a file that does not exist.
    EXPECT_EQ(0u, server.command("raw 9 1 7 00 00").rfind("error", 0));
    EXPECT_EQ(0u, server.command("bytes 1 0g").rfind("error", 0));
    EXPECT_EQ(0u, server.command("message 1\tkind\tuid\ttext\tdetails").rfind("error", 0));
    EXPECT_EQ(0u, server.command("rows /no/such/file.dcm").rfind("error", 0));
}

TEST_F(ZazServerTest, GreetingDropAndListenControlTheConnections)
{
    ASSERT_EQ("ok greeting of 4 bytes", server.command("greeting 01 00 09 00"));
    ZazRawClient greeted;
    ASSERT_TRUE(greeted.connect(server.controlPort()));
    // Sent by hand, since the four bytes that come back in place of the greeting are too few for a
    // frame header. The connect() further down succeeds again, so the replacement served one
    // handshake.
    greeted.send(RawFrameBytes(1, 0, 0, ClientFeatureBlock(), "KV: x"));
    EXPECT_EQ(std::string("\x01\x00\x09\x00", 4), greeted.readExactly(4));
    greeted.close();

    Client client = connect();
    barrier(client);
    ASSERT_EQ(0u, server.command("drop " + std::to_string(client.id) + " data").rfind("ok", 0));
    EXPECT_TRUE(client.data.waitClosed());
    // The control side stays; a new data connection pairs again.
    ASSERT_TRUE(client.data.connect(server.dataPort()));
    client.data.dataHandshake(client.id);
    barrier(client);
    ASSERT_EQ(0u, server.command("drop * both").rfind("ok", 0));
    EXPECT_TRUE(client.control.waitClosed());
    EXPECT_TRUE(client.data.waitClosed());

    // Kept so that the refused attempt goes to the port just closed and the reply to listen on can
    // be checked for the same port.
    const uint16_t port = server.controlPort();
    ASSERT_EQ(0u, server.command("listen off").rfind("ok listen off", 0));
    ZazRawClient refused;
    EXPECT_FALSE(refused.connect(port));
    ASSERT_EQ("ok listen on control=" + std::to_string(port) + " data=" + std::to_string(server.dataPort()),
              server.command("listen on"));
    Client again = connect();
    EXPECT_NE(0, again.id);
    barrier(again);
}

// The next file answer stops after the bytes asked for, once: its data
// connection closes (the client pairs again and the same file comes whole)
// or stays open and silent; a bad command is refused.
TEST_F(ZazServerTest, CutNextStopsOneFileAnswerAfterItsBytes)
{
    fs::copy_file(devodirtest::pydicomFile("CT_small.dcm"), server.root() / "CT_small.dcm");
    const std::string ct = devodirtest::readFile(devodirtest::pydicomFile("CT_small.dcm").string());
    // Both bad forms get the usage text: a count with a letter in it and an unknown mode.
    EXPECT_EQ("error cut next BYTES stall|close", server.command("cut next 12x close"));
    EXPECT_EQ("error cut next BYTES stall|close", server.command("cut next 100 later"));

    Client client = connect();
    ASSERT_EQ("ok cut next after 1000 bytes, then close", server.command("cut next 1000 close"));
    client.control.send(RawFrameBytes(1, client.id, 1, "CT_small.dcm", {}));
    // Header, the request, the whole length announced, then 1000 bytes.
    const std::string head = client.data.readExactly(6 + 4 + 12 + 4);
    uint32_t announced = 0;
    // The last four of the 26 bytes are the length of block 2. It announces the full file although
    // only 1000 bytes follow, so the client sees a broken transfer and not a short file.
    std::memcpy(&announced, head.data() + head.size() - 4, 4);
    EXPECT_EQ(ct.size(), announced);
    EXPECT_EQ(ct.substr(0, 1000), client.data.readExactly(1000));
    EXPECT_TRUE(client.data.waitClosed());
    ZazRawClient again;
    ASSERT_TRUE(again.connect(server.dataPort()));
    again.dataHandshake(client.id);
    // The control connection outlived the cut. It is joined with the new data connection under the
    // same id, and the file request on it then succeeds in full.
    Client rejoined{std::move(client.control), std::move(again), client.id};
    EXPECT_EQ(ct, fileAnswer(rejoined, "CT_small.dcm").block2);

    ASSERT_EQ("ok cut next after 10 bytes, then stall", server.command("cut next 10 stall"));
    rejoined.control.send(RawFrameBytes(1, rejoined.id, 1, "CT_small.dcm", {}));
    // 26 bytes of header, lengths and request name come before the content, so 36 bytes are read
    // and the last ten compared.
    EXPECT_EQ(ct.substr(0, 10), rejoined.data.readExactly(6 + 4 + 12 + 4 + 10).substr(26));
    // The connection stays paired, carrying nothing more.
    EXPECT_EQ("ok 1:paired", server.command("clients"));
}

// Closing standard input is the orderly way to end the server: it exits by itself with status 0
// and its connections close.
TEST_F(ZazServerTest, TheEndOfStandardInputEndsTheServer)
{
    Client client = connect();
    server.process().closeInput();
    int status = -1;
    ASSERT_TRUE(server.process().waitForExit(devodirtest::WaitBound, &status));
    EXPECT_TRUE(WIFEXITED(status));
    EXPECT_EQ(0, WEXITSTATUS(status));
    EXPECT_TRUE(client.control.waitClosed());
}

// Kills the server with an answer open and a burst of writes under way, then starts it on the same
// ports and checks that tables and journal agree.
TEST_F(ZazServerTest, AKilledServerStartsAgainOnItsPortsWithItsTables)
{
    const std::string row = writeRowFile(server.root(), "row.dcm", "KILL^ME");
    Client client = connect();
    client.control.send(RawFrameBytes(1, client.id, kSql,
                                      "insert into ViewerTools (RisUserID, ToolID, SortPosition, SectionID, "
                                      "ToolDescription) values (3, 1, 0, 0, 'A')",
                                      {}));
    // Makes sure the first insert has run before the kill, because the last query of this test
    // expects its row.
    barrier(client);
    // Keeps the answer open after its row, so that the kill hits it in the middle.
    ASSERT_EQ("ok hold on", server.command("hold on"));
    ASSERT_EQ("ok rows 1", server.command("rows " + row));
    client.control.send(RawFrameBytes(1, client.id, kQuery, queryBlock(), {}));
    EXPECT_EQ("IOD_START", marker(client.data.readFrame()));
    EXPECT_EQ(kQueryAnswer, client.data.readFrame().frameClass);
    // Another client's burst of statements is cut off somewhere by the kill.
    Client writer = connect();
    std::string burst;
    for (int i = 0; i < 2000; ++i)
        burst += RawFrameBytes(1, writer.id, kSql,
                               "insert into ViewerShortcuts (RisUserID, ShortcutName, ShortcutValue)  values (9, 'K" +
                                   std::to_string(i) + "', '1')",
                               {});
    writer.control.send(burst);
    // Waits until at least one statement of the burst has been journaled, so the comparison after
    // the restart has something to compare.
    ASSERT_TRUE(server.waitForJournal([](const std::vector<ZazJournalRow>& rows) {
        return std::any_of(rows.begin(), rows.end(), [](const ZazJournalRow& row) {
            return row.frameClass == kSql && row.text.find("'K") != std::string::npos;
        });
    }));
    const uint16_t controlPort = server.controlPort(), dataPort = server.dataPort();
    server.kill();
    // No stop marker: the connection ends with nothing more.
    EXPECT_THROW(client.data.readFrame(), std::runtime_error);

    server.start(controlPort, dataPort);
    EXPECT_EQ(controlPort, server.controlPort());
    // Every statement journaled as run is in its table.
    std::set<std::string> journaled;
    // The journal still holds the rows from before the kill. The name is cut out between the
    // quotes: in a statement with 'K17', the text from behind the first quote up to the next quote
    // and comma is K17.
    for (const auto& entry : server.journal()) {
        if (entry.frameClass == kSql && entry.error.empty() && entry.text.find("'K") != std::string::npos)
            journaled.insert(entry.text.substr(entry.text.find("'K") + 1, entry.text.find("',") - entry.text.find("'K") - 1));
    }
    const auto stored = server.query("select ShortcutName from ViewerShortcuts where RisUserID = 9");
    // Checked in one direction: each journaled name must be stored. A stored name without a
    // journal row is not counted as a failure, as the kill may fall between the two.
    for (const std::string& name : journaled)
        EXPECT_NE(stored.end(), std::find(stored.begin(), stored.end(), name)) << name;
    Client again = connect();
    // Client ids start again at 1 in the new process. The hold is gone as well, since the stop
    // markers below arrive without a hold off.
    EXPECT_EQ(1, again.id);
    ASSERT_EQ("ok rows 1", server.command("rows " + row));
    // Three requests in one burst: query, statement, query.
    again.control.send(RawFrameBytes(1, again.id, kQuery, queryBlock(), {}) +
                       RawFrameBytes(1, again.id, kSql,
                                     "insert into ViewerTools (RisUserID, ToolID, SortPosition, SectionID, "
                                     "ToolDescription) values (3, 2, 1, 0, 'B')",
                                     {}) +
                       RawFrameBytes(1, again.id, kQuery, queryBlock(), {}));
    EXPECT_EQ("IOD_START", marker(again.data.readFrame()));
    EXPECT_EQ("KILL^ME", textOf(*decode(again.data.readFrame().block1), DCM_PatientName));
    EXPECT_EQ("IOD_STOP", marker(again.data.readFrame()));
    // The single row went into the first answer, so the second has only its two markers.
    EXPECT_EQ("IOD_START", marker(again.data.readFrame()));
    // The statement between the queries ran before the second answer began.
    EXPECT_EQ((std::vector<std::string>{"1|A", "2|B"}),
              server.query("select ToolID, ToolDescription from ViewerTools order by ToolID"));
    EXPECT_EQ("IOD_STOP", marker(again.data.readFrame()));
}

// One kind of malformed input and what the server should say about it. The text in what labels
// failures and also forms the test name, so it must differ between cases.
struct BadInput {
    const char* what;
    bool dataPort;
    // Performs a proper control handshake before the bytes, for cases where the fault lies in a
    // later frame.
    bool handshakeFirst;
    std::string bytes;
    // Zero where no large length is involved; the memory check is then skipped.
    int64_t announced; // bytes a length field promised
    // Part of the message expected both in the journal's error and in the line on standard error.
    const char* reason;
};

class ZazBadInputTest : public ZazServerTest, public ::testing::WithParamInterface<BadInput>
{
};

// Sends one bad input from its own connection while another client stays connected, then checks
// that the offender alone is closed, that memory did not grow by the announced length, and that
// the event is reported once in each place.
TEST_P(ZazBadInputTest, ClosesOnlyThatClientWithOneJournalRowAndOneLine)
{
    const BadInput& bad = GetParam();
    Client bystander = connect();
    barrier(bystander);
    // Taken once the bystander is served, so that start-up and a normal exchange are already part
    // of the peak.
    const int64_t peakBefore = peakResidentKb(server.process().pid());
    // A connection that ends without a byte (a port probe) is no bad input.
    for (uint16_t port : {server.controlPort(), server.dataPort()}) {
        ZazRawClient probe;
        ASSERT_TRUE(probe.connect(port));
        probe.shutdownWrite();
        EXPECT_TRUE(probe.waitClosed());
    }

    ZazRawClient offender;
    ASSERT_TRUE(offender.connect(bad.dataPort ? server.dataPort() : server.controlPort()));
    uint16_t id = 0;
    if (bad.handshakeFirst)
        id = offender.handshake();
    offender.send(bad.bytes);
    // Ends the sending side, so that a frame cut short is seen as ended and the server does not go
    // on waiting for the rest.
    offender.shutdownWrite();
    EXPECT_TRUE(offender.waitClosed());

    // The bystander still gets its answers.
    barrier(bystander);
    const int64_t peakAfter = peakResidentKb(server.process().pid());
    if (bad.announced > 0) {
        // The server must not reserve memory on the word of a length field. For 16 MiB + 1 the
        // bound is 8388608 bytes, so the peak may grow by less than 8192 kB.
        EXPECT_LT((peakAfter - peakBefore) * 1024, bad.announced / 2) << bad.what;
    }

    std::vector<ZazJournalRow> errors;
    for (const auto& row : server.journal()) {
        if (!row.error.empty())
            errors.push_back(row);
    }
    // Exactly one row with an error, which also proves that the two silent probes left none.
    ASSERT_EQ(1u, errors.size()) << bad.what;
    EXPECT_EQ(bad.dataPort ? "data" : "control", errors[0].channel);
    EXPECT_NE(std::string::npos, errors[0].error.find(bad.reason)) << errors[0].error;
    if (bad.handshakeFirst) {
        // The frames in the table carry client id 1, the one the bystander got as the first to
        // shake hands. The row must name the offender's own id instead.
        EXPECT_EQ(id, errors[0].client);
    }
    std::vector<std::string> closing;
    for (const auto& line : devodirtest::splitLines(server.stderrText())) {
        if (line.find("connection closed") != std::string::npos)
            closing.push_back(line);
    }
    ASSERT_EQ(1u, closing.size()) << server.stderrText();
    EXPECT_NE(std::string::npos, closing[0].find(std::string("channel ") + (bad.dataPort ? "data" : "control")));
    EXPECT_NE(std::string::npos, closing[0].find("client " + std::to_string(errors[0].client)));
    // The class is optional, as a header that ends early may not have delivered one. The closing
    // line is checked for it only where the journal has it.
    if (errors[0].frameClass) {
        EXPECT_NE(std::string::npos, closing[0].find("class " + std::to_string(*errors[0].frameClass)));
    }
    EXPECT_NE(std::string::npos, closing[0].find(bad.reason));
}

// The first six bytes of a frame: version, client id and class, 16 bits each. Cases append length
// fields of their own to it, which RawFrameBytes would otherwise fill in correctly.
std::string header(uint16_t version, uint16_t id, uint16_t frameClass)
{
    return RawFrameBytes(version, id, frameClass, {}, {}).substr(0, 6);
}

// 16777217, one byte more than 16 MiB, which the cases expect to be refused by its announced
// length alone.
constexpr int64_t kOverLimit = 16 * 1024 * 1024 + 1;

// The oversized cases send a length field and none of the content it promises. The 2 GB case
// differs: its frame is well formed, but the Pixel Data element in its dataset announces
// 0x81818181 bytes and three follow. The handshake cut at 40 bytes ends inside the feature block,
// 30 bytes into its 68.
INSTANTIATE_TEST_SUITE_P(
    Cases, ZazBadInputTest,
    ::testing::Values(
        BadInput{"control header cut short", false, true, header(1, 1, 3).substr(0, 4), 0, "cut short"},
        BadInput{"control block of 0xFFFFFFFF", false, true, header(1, 1, 3) + RawU32(0xFFFFFFFF), 0xFFFFFFFFll,
                 "length 4294967295"},
        BadInput{"control block of 16 MiB + 1", false, true, header(1, 1, 4) + RawU32(uint32_t(kOverLimit)),
                 kOverLimit, "length 16777217"},
        BadInput{"control block 2 of 16 MiB + 1", false, true,
                 header(1, 1, 25) + RawU32(2) + "hl" + RawU32(uint32_t(kOverLimit)), kOverLimit,
                 "block 2 length 16777217"},
        BadInput{"feature count not a multiple of 4", false, false,
                 RawFrameBytes(1, 0, 0, ClientFeatureBlock().substr(0, 6), "KV: x"), 0, "multiple of 4"},
        BadInput{"handshake cut short", false, false, RawFrameBytes(1, 0, 0, ClientFeatureBlock(), "KV").substr(0, 40),
                 0, "cut short"},
        BadInput{"class 3 block that is no dataset", false, true, RawFrameBytes(1, 1, 3, "hello world, no DICOM", {}),
                 0, "no dataset"},
        BadInput{"class 3 dataset announcing a value of 2 GB", false, true,
                 RawFrameBytes(1, 1, 3, std::string("\xE0\x7F\x10\x00OB\x00\x00", 8) + RawU32(0x81818181) + "abc", {}),
                 0x81818181ll, "past the end"},
        BadInput{"data header cut short", true, false, header(1, 1, 32).substr(0, 3), 0, "cut short"},
        BadInput{"data handshake block of 0xFFFFFFFF", true, false, header(1, 1, 32) + RawU32(0xFFFFFFFF),
                 0xFFFFFFFFll, "length 4294967295"},
        BadInput{"data handshake block of 16 MiB + 1", true, false,
                 header(1, 1, 32) + RawU32(0) + RawU32(uint32_t(kOverLimit)), kOverLimit, "length 16777217"},
        BadInput{"data handshake of another class", true, false, RawFrameBytes(1, 1, 33, {}, {}), 0, "class 33"}),
    [](const ::testing::TestParamInfo<BadInput>& info) {
        // Test names may hold only letters, digits and underscores, so other characters become
        // underscores: "control header cut short" runs as control_header_cut_short. The cast is
        // needed because isalnum is undefined for negative char values.
        std::string name;
        for (const char* c = info.param.what; *c != '\0'; ++c)
            name += std::isalnum(static_cast<unsigned char>(*c)) ? *c : '_';
        return name;
    });

} // namespace

// The server's index of its folder and the answers of its query engine, over
// real DICOM files and a generated series of known geometry.

#include "Cp1252.h"
#include "ZazQuery.h"
#include "ZazRawClient.h"
#include "ZazThumbnails.h"
#include "ZazTestServer.h"

#include <dcmtk/config/osconfig.h>
#include <dcmtk/dcmdata/dcistrmb.h>
#include <dcmtk/dcmdata/dcostrmb.h>
#include <dcmtk/dcmdata/dctk.h>

#include <gtest/gtest.h>

#include <QImage>

#include <fstream>
#include <map>
#include <set>
#include <sstream>

namespace {

using namespace zaztest;
namespace fs = std::filesystem;

// Runs a real server over a temporary folder of DICOM files and checks what its index and query
// engine answer. A test puts files under the server's root, starts it, and opens two connections:
// requests go out on the control connection, answers come back on the data connection. Requests
// are key lists encoded as DICOM datasets, and answer rows are decoded the same way and compared
// by tag. Effects that send no answer are read from the server's journal or by SQL. Since the
// index is built at start, files added later need a restart. The last test calls the pattern
// matcher directly, without a server.
constexpr uint16_t kFileRequest = 1, kQueryFrame = 3, kFileAnswerFrame = 17, kQueryAnswerFrame = 19;
// The tests need the pydicom sample files installed at this path. A missing file makes copy_file
// throw in SetUp, so the tests of the fixture fail before their own first line.
const fs::path kPydicom = "/usr/lib/python3/dist-packages/pydicom/data";
// The series UID is the study UID plus ".1". The tests below that generate more files take the
// sibling numbers .2 to .5 under the same root, so they do not collide with this study.
const char* const kGeneratedStudy = "1.2.826.0.1.3680043.9.7777.1";
const char* const kGeneratedSeries = "1.2.826.0.1.3680043.9.7777.1.1";

// A request key: tag, VR and value (Windows-1252 bytes; empty asks for the key).
struct Key {
    uint16_t group;
    uint16_t element;
    DcmEVR vr;
    std::string value;
};

// Gives the bare dataset in explicit little endian, without a file header. The dataset sorts its
// elements by tag, so the order of the keys in the list does not reach the server, and a repeated
// tag keeps its last key.
std::string encodeRequest(const std::vector<Key>& keys)
{
    DcmDataset dataset;
    for (const Key& key : keys) {
        DcmElement* element = nullptr;
        EXPECT_TRUE(DcmItem::newDicomElementWithVR(element, DcmTag(key.group, key.element, key.vr)).good());
        // The dataset owns an element only after a successful insert. Until then this pointer
        // holds it, and the release after the insert prevents a double delete.
        std::unique_ptr<DcmElement> owned(element);
        // An empty value leaves the element with length zero, which asks for the key without
        // restricting the rows.
        if (!key.value.empty())
            owned->putString(key.value.c_str());
        EXPECT_TRUE(dataset.insert(owned.get(), true).good());
        owned.release();
    }
    // The length must be computed with the same transfer syntax and length encoding as the write
    // below, because the buffer has exactly this size and cannot grow.
    const Uint32 size = dataset.getLength(EXS_LittleEndianExplicit, EET_UndefinedLength);
    std::string buffer(size, '\0');
    DcmOutputBufferStream out(buffer.data(), size);
    dataset.transferInit();
    EXPECT_TRUE(dataset.write(out, EXS_LittleEndianExplicit, EET_UndefinedLength, nullptr).good());
    dataset.transferEnd();
    return buffer;
}

// The inverse of encodeRequest, for one answer frame. A decoding error is recorded as a test
// failure, but the dataset is returned all the same, so callers go on with whatever was read.
std::unique_ptr<DcmDataset> decodeRow(const std::string& bytes)
{
    // The stream wants a writable pointer, so it gets a copy that lives until the dataset has been
    // read.
    std::string buffer = bytes;
    DcmInputBufferStream in;
    in.setBuffer(buffer.data(), offile_off_t(buffer.size()));
    // Marks the buffer as the whole input. Without it the parser would report at the end of the
    // buffer that it waits for more data, and the check of the read would fail.
    in.setEos();
    auto dataset = std::make_unique<DcmDataset>();
    dataset->transferInit();
    EXPECT_TRUE(dataset->read(in, EXS_LittleEndianExplicit).good());
    dataset->transferEnd();
    in.releaseBuffer();
    return dataset;
}

// Gives all values of an element as one string, joined by backslashes. An absent element and an
// empty one both give "", so tests that care about the difference also call tagExists.
std::string valueOf(DcmDataset& dataset, uint16_t group, uint16_t element)
{
    OFString value;
    dataset.findAndGetOFStringArray(DcmTagKey(group, element), value);
    return value.c_str();
}

// Reads in binary, since the result is compared byte for byte with a file answer. A file that
// cannot be opened gives an empty string.
std::string readAll(const fs::path& file)
{
    std::ifstream in(file, std::ios::binary);
    std::ostringstream bytes;
    bytes << in.rdbuf();
    return bytes.str();
}

// One slice of the generated series: 4 x 3 pixels, axial, 2.5 mm apart.
void writeSlice(const fs::path& file, int instance, const char* studyUid = kGeneratedStudy,
                const char* seriesUid = kGeneratedSeries)
{
    DcmFileFormat format;
    DcmDataset& d = *format.getDataset();
    // Instance 1 lies at -7.5, 2 at -5 and 3 at -2.5. std::to_string writes six decimals, such as
    // "-7.500000", so the image test compares this coordinate as a number and not as text.
    const std::string z = std::to_string(-10.0 + 2.5 * instance);
    d.putAndInsertString(DCM_SOPClassUID, UID_CTImageStorage);
    d.putAndInsertString(DCM_SOPInstanceUID,
                         (std::string(seriesUid) + "." + std::to_string(instance)).c_str());
    d.putAndInsertString(DCM_StudyInstanceUID, studyUid);
    d.putAndInsertString(DCM_SeriesInstanceUID, seriesUid);
    d.putAndInsertString(DCM_PatientName, "GENERATED^SLICES");
    d.putAndInsertString(DCM_PatientID, "GEN1");
    d.putAndInsertString(DCM_Modality, "CT");
    d.putAndInsertString(DCM_SeriesNumber, "9999");
    d.putAndInsertString(DCM_InstanceNumber, std::to_string(instance).c_str());
    d.putAndInsertString(DCM_ImagePositionPatient, ("-12.5\\7.25\\" + z).c_str());
    // The column direction (0, 0.8, -0.6) has length 1, as 0.64 + 0.36 = 1. Its uneven parts, like
    // the unequal pixel spacings and the unequal row and column counts below, make a swap of two
    // values show up in the image test.
    d.putAndInsertString(DCM_ImageOrientationPatient, "1\\0\\0\\0\\0.8\\-0.6");
    d.putAndInsertString(DCM_PixelSpacing, "0.5\\0.75");
    d.putAndInsertString(DCM_SliceLocation, z.c_str());
    d.putAndInsertUint16(DCM_Rows, 3);
    d.putAndInsertUint16(DCM_Columns, 4);
    d.putAndInsertUint16(DCM_BitsAllocated, 16);
    d.putAndInsertUint16(DCM_BitsStored, 12);
    d.putAndInsertUint16(DCM_HighBit, 11);
    d.putAndInsertUint16(DCM_PixelRepresentation, 0);
    d.putAndInsertUint16(DCM_SamplesPerPixel, 1);
    d.putAndInsertString(DCM_PhotometricInterpretation, "MONOCHROME2");
    // Twelve pixels are 3 rows of 4 columns and must follow those two values. Each slice has one
    // grey value, 100 times its instance number, which fits the 12 stored bits up to instance 40.
    std::vector<Uint16> pixels(12, Uint16(instance * 100));
    d.putAndInsertUint16Array(DCM_PixelData, pixels.data(), 12);
    // A failed assertion here leaves only this function; the calling test goes on without the
    // file.
    ASSERT_TRUE(format.saveFile(file.c_str(), EXS_LittleEndianExplicit).good());
}

// The full series key set of a series request.
std::vector<Key> seriesKeys()
{
    return {{0x0008, 0x0020, EVR_DA, ""}, {0x0008, 0x0060, EVR_CS, ""}, {0x0010, 0x0010, EVR_PN, ""},
            {0x0010, 0x0020, EVR_LO, ""}, {0x0020, 0x000D, EVR_UI, ""}, {0x0020, 0x000E, EVR_UI, ""},
            {0x0020, 0x0011, EVR_IS, ""}, {0x9911, 0x10AD, EVR_IS, ""}, {0x9911, 0x10B0, EVR_LO, ""},
            {0x9911, 0x10B2, EVR_IS, ""}, {0x9911, 0x10B5, EVR_LO, ""}, {0x9911, 0x10B6, EVR_LO, ""},
            {0x9911, 0x10DD, EVR_IS, ""}, {0x9913, 0x1031, EVR_LO, ""}, {0x9913, 0x1032, EVR_LO, ""},
            {0x9913, 0x1033, EVR_LO, ""}, {0x9913, 0x10E9, EVR_UI, ""}};
}

// Replaces the key of the same tag, including its VR, or appends it if there is none. The list is
// taken by value, so the caller's list stays as it was and calls can be nested.
std::vector<Key> with(std::vector<Key> keys, const Key& key)
{
    for (Key& present : keys) {
        if (present.group == key.group && present.element == key.element) {
            present = key;
            return keys;
        }
    }
    keys.push_back(key);
    return keys;
}

// Fixture with one server and its two client connections. SetUp only fills the folder; a test
// calls startAndConnect itself, so that it can add files before the index is built.
class ZazIndexTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The folder ends up with six files in four series: one CT, one MR, one with a German
        // patient name, and the generated series of three slices. The row counts in the tests rest
        // on these numbers.
        fs::copy_file(kPydicom / "test_files/CT_small.dcm", server.root() / "CT_small.dcm");
        fs::copy_file(kPydicom / "test_files/MR_small.dcm", server.root() / "MR_small.dcm");
        fs::create_directories(server.root() / "charset");
        fs::copy_file(kPydicom / "charset_files/chrGerm.dcm", server.root() / "charset/chrGerm.dcm");
        fs::create_directories(server.root() / "gen");
        for (int instance = 1; instance <= 3; ++instance)
            writeSlice(server.root() / "gen" / ("slice" + std::to_string(instance) + ".dcm"), instance);
    }

    // The order is fixed: the control handshake yields the client id, and the data handshake needs
    // that id to join the two connections. A failed assertion returns from this helper only, not
    // from the test that called it.
    void startAndConnect()
    {
        server.start();
        ASSERT_TRUE(control.connect(server.controlPort()));
        id = control.handshake();
        ASSERT_TRUE(data.connect(server.dataPort()));
        data.dataHandshake(id);
    }

    // The rows of one answer, between its two markers.
    std::vector<std::unique_ptr<DcmDataset>> ask(const std::vector<Key>& keys)
    {
        // The request goes out on the control connection, but its answer arrives on the data
        // connection as a start marker, one frame per row and a stop marker.
        control.send(RawFrameBytes(1, id, kQueryFrame, encodeRequest(keys), {}));
        std::vector<std::unique_ptr<DcmDataset>> rows;
        RawFrame frame = data.readFrame();
        EXPECT_EQ(kQueryAnswerFrame, frame.frameClass);
        EXPECT_EQ("IOD_START", valueOf(*decodeRow(frame.block1), 0x9913, 0x1030));
        while (true) {
            frame = data.readFrame();
            EXPECT_EQ(kQueryAnswerFrame, frame.frameClass);
            auto row = decodeRow(frame.block1);
            // Tag (9913,1030) tells a marker from a row, so a row must never carry it. The loop
            // reads up to and including the stop marker; a frame left unread would be taken for
            // the start of the next answer.
            if (row->tagExists(DcmTagKey(0x9913, 0x1030))) {
                EXPECT_EQ("IOD_STOP", valueOf(*row, 0x9913, 0x1030));
                return rows;
            }
            rows.push_back(std::move(row));
        }
    }

    // Series UID -> (patient, study, series) numbers of every series.
    std::map<std::string, std::vector<std::string>> numbers()
    {
        // These are the numbers the server assigned, not values from the files. They are kept as
        // text, in the order patient, study, series, so index 0, 1 or 2 can go straight into a
        // request key.
        std::map<std::string, std::vector<std::string>> found;
        for (auto& row : ask(seriesKeys()))
            found[valueOf(*row, 0x0020, 0x000E)] = {valueOf(*row, 0x9913, 0x1031), valueOf(*row, 0x9913, 0x1032),
                                                    valueOf(*row, 0x9913, 0x1033)};
        return found;
    }

    // Both clients are closed before the server stops, and the new handshake replaces the old
    // client id. The root folder stays, so the new start indexes whatever the test changed in it.
    void reconnectAfterRestart()
    {
        control.close();
        data.close();
        server.stop();
        startAndConnect();
    }

    // Declared before the clients and therefore destroyed after them, so the connections go away
    // before the server does.
    ZazTestServer server;
    ZazRawClient control;
    ZazRawClient data;
    // Client id from the last control handshake, sent with each request; 0 until startAndConnect
    // has run.
    uint16_t id = 0;
};

// Asks for the series of one patient by the server's patient number and checks that the row holds
// all requested tags, with the VR they were asked with, even where the request left the value
// empty.
TEST_F(ZazIndexTest, SeriesOfOnePatientCarryEveryRequestedKeyWithItsVr)
{
    startAndConnect();
    const auto all = numbers();
    ASSERT_EQ(4u, all.size());
    const std::string ctSeries = "1.3.6.1.4.1.5962.1.3.1.1.20040119072730.12322";
    ASSERT_EQ(1u, all.count(ctSeries));

    const auto keys = with(seriesKeys(), {0x9913, 0x1031, EVR_LO, all.at(ctSeries)[0]});
    const auto rows = ask(keys);
    ASSERT_EQ(1u, rows.size());
    DcmDataset& row = *rows[0];
    for (const Key& key : keys) {
        DcmElement* element = nullptr;
        ASSERT_TRUE(row.findAndGetElement(DcmTagKey(key.group, key.element), element).good())
            << std::hex << key.group << "," << key.element;
        EXPECT_EQ(key.vr, element->getTag().getEVR()) << std::hex << key.group << "," << key.element;
    }
    EXPECT_FALSE(row.tagExists(DcmTagKey(0x9913, 0x1030)));
    EXPECT_EQ("CT", valueOf(row, 0x0008, 0x0060));
    EXPECT_EQ("CompressedSamples^CT1", valueOf(row, 0x0010, 0x0010));
    EXPECT_EQ("1.3.6.1.4.1.5962.1.2.1.20040119072730.12322", valueOf(row, 0x0020, 0x000D));
    EXPECT_EQ(ctSeries, valueOf(row, 0x0020, 0x000E));
    EXPECT_EQ("1", valueOf(row, 0x9911, 0x10AD));
    EXPECT_EQ("0", valueOf(row, 0x9911, 0x10B2));
    EXPECT_EQ("0", valueOf(row, 0x9911, 0x10DD));
    EXPECT_EQ(UID_CTImageStorage, valueOf(row, 0x9913, 0x10E9));
    EXPECT_EQ(all.at(ctSeries)[2], valueOf(row, 0x9913, 0x1033));
    // The thumbnail reference comes in three forms that must agree: folder, file name, and both
    // joined by a backslash. The file name is the server's series number, so series number 12
    // would give ".zaz_thumbs\12.bmp".
    EXPECT_EQ(".zaz_thumbs", valueOf(row, 0x9911, 0x10B6));
    EXPECT_EQ(all.at(ctSeries)[2] + ".bmp", valueOf(row, 0x9911, 0x10B5));
    EXPECT_EQ(".zaz_thumbs\\" + all.at(ctSeries)[2] + ".bmp", valueOf(row, 0x9911, 0x10B0));

    // The series numbers of the server differ where the files' do not.
    std::set<std::string> seriesNumbers;
    for (const auto& [uid, numbers] : all)
        seriesNumbers.insert(numbers[2]);
    EXPECT_EQ(4u, seriesNumbers.size());
}

// Adds one restricting key at a time to the full series request and compares the set of series
// that come back.
TEST_F(ZazIndexTest, ValuesRestrictTheRows)
{
    startAndConnect();
    const auto all = numbers();
    const std::string ct = "1.3.6.1.4.1.5962.1.3.1.1.20040119072730.12322";
    const std::string mr = "1.3.6.1.4.1.5962.1.3.4.1.20040826185059.5457";
    const std::string germ = "1.3.6.1.4.1.5962.1.3.0.1.1175775772.5723.0";
    struct Case {
        const char* what;
        Key key;
        std::set<std::string> series;
    };
    // The byte A6 separates alternatives. In "compressed?amples^*1" the question mark takes the
    // "S" and the star takes "CT" or "MR", so two patients match. A pattern must cover the whole
    // value, hence "GEN" does not find "GEN1". A key that the series view does not have restricts
    // nothing, so all four series come back.
    const Case cases[] = {
        {"two study numbers", {0x9913, 0x1032, EVR_LO, all.at(ct)[1] + "\xA6" + all.at(mr)[1]}, {ct, mr}},
        {"family name part in another case", {0x9911, 0x10C1, EVR_LO, Utf8ToCp1252("äneas")}, {germ}},
        {"patient name with wildcards in another case", {0x0010, 0x0010, EVR_PN, "compressed?amples^*1"}, {ct, mr}},
        {"modality with a star", {0x0008, 0x0060, EVR_CS, "M*"}, {mr}},
        {"modality of one character", {0x0008, 0x0060, EVR_CS, "?T"}, {ct, germ, kGeneratedSeries}},
        {"exact patient ID", {0x0010, 0x0020, EVR_LO, "GEN1"}, {kGeneratedSeries}},
        {"value matching nothing", {0x0010, 0x0020, EVR_LO, "GEN"}, {}},
        {"key the view lacks", {0x0008, 0x0070, EVR_LO, "NOBODY"}, {ct, mr, germ, kGeneratedSeries}},
    };
    for (const Case& c : cases) {
        std::set<std::string> found;
        for (auto& row : ask(with(seriesKeys(), c.key)))
            found.insert(valueOf(*row, 0x0020, 0x000E));
        EXPECT_EQ(c.series, found) << c.what;
    }
    // The German patient arrives in Windows-1252.
    const auto rows = ask(with(seriesKeys(), {0x9911, 0x10C1, EVR_LO, Utf8ToCp1252("ÄNEAS")}));
    // The search value is in capitals, yet the name comes back in the spelling of the file,
    // converted to Windows-1252 bytes.
    ASSERT_EQ(1u, rows.size());
    EXPECT_EQ(Utf8ToCp1252("Äneas^Rüdiger"), valueOf(*rows[0], 0x0010, 0x0010));
}

TEST_F(ZazIndexTest, ImageRowsOfTheGeneratedSeriesNameTheirFilesAndGeometry)
{
    startAndConnect();
    // The image request of a series row, reduced to its series and image keys.
    std::vector<Key> request{{0x0008, 0x0016, EVR_UI, ""}, {0x0008, 0x0018, EVR_UI, ""},
                             {0x0020, 0x000E, EVR_UI, kGeneratedSeries}, {0x0020, 0x0011, EVR_IS, ""},
                             {0x0020, 0x0013, EVR_IS, ""}, {0x3333, 0x1003, EVR_LT, ""},
                             {0x3333, 0x1004, EVR_LT, ""}, {0x9911, 0x10AB, EVR_IS, "0"},
                             {0x9911, 0x10AC, EVR_IS, ""}, {0x9911, 0x10AD, EVR_IS, ""},
                             {0x9911, 0x10AE, EVR_IS, ""}, {0x9911, 0x10AF, EVR_IS, ""},
                             {0x9911, 0x10B1, EVR_DS, ""}, {0x9911, 0x10A9, EVR_DS, ""},
                             {0x9911, 0x10AA, EVR_DS, ""}, {0x9911, 0x10BA, EVR_IS, ""},
                             {0x9911, 0x10B8, EVR_IS, ""}, {0x9911, 0x10BB, EVR_LO, ""},
                             {0x9913, 0x1070, EVR_LO, ""}, {0x9913, 0x1071, EVR_LO, ""},
                             {0x9913, 0x1072, EVR_LO, ""}};
    // Adds nine keys: 10A0 to 10A2 for the three position coordinates and 10A3 to 10A8 for the six
    // orientation values, which the file holds as two multi-valued elements.
    for (uint16_t element = 0x10A0; element <= 0x10A8; ++element)
        request.push_back({0x9911, element, EVR_DS, ""});
    const auto rows = ask(request);
    ASSERT_EQ(3u, rows.size());
    // The rows must come in order of instance number; row 0 is taken to be slice1.dcm without a
    // search.
    for (size_t i = 0; i < rows.size(); ++i) {
        DcmDataset& row = *rows[i];
        const int instance = int(i) + 1;
        const std::string name = "slice" + std::to_string(instance) + ".dcm";
        EXPECT_EQ(std::to_string(instance), valueOf(row, 0x0020, 0x0013));
        EXPECT_EQ("gen/", valueOf(row, 0x3333, 0x1003));
        EXPECT_EQ(name, valueOf(row, 0x3333, 0x1004));
        EXPECT_EQ(std::string(kGeneratedSeries) + "." + std::to_string(instance), valueOf(row, 0x0008, 0x0018));
        // The number is compared by value because its text form may differ from the file's. The
        // same text must then appear again as the slice location.
        const std::string z = valueOf(row, 0x9911, 0x10A2);
        EXPECT_DOUBLE_EQ(-10.0 + 2.5 * instance, std::stod(z));
        EXPECT_EQ(z, valueOf(row, 0x9911, 0x10B1));
        EXPECT_EQ("-12.5", valueOf(row, 0x9911, 0x10A0));
        EXPECT_EQ("7.25", valueOf(row, 0x9911, 0x10A1));
        EXPECT_EQ("1", valueOf(row, 0x9911, 0x10A3));
        EXPECT_EQ("0.8", valueOf(row, 0x9911, 0x10A7));
        EXPECT_EQ("-0.6", valueOf(row, 0x9911, 0x10A8));
        EXPECT_EQ("0.5", valueOf(row, 0x9911, 0x10A9));
        EXPECT_EQ("0.75", valueOf(row, 0x9911, 0x10AA));
        EXPECT_EQ("4", valueOf(row, 0x9911, 0x10AE));
        EXPECT_EQ("3", valueOf(row, 0x9911, 0x10AF));
        EXPECT_EQ("16", valueOf(row, 0x9911, 0x10BA));
        EXPECT_EQ("1", valueOf(row, 0x9911, 0x10B8));
        EXPECT_EQ("0", valueOf(row, 0x9911, 0x10AB));
        EXPECT_EQ("9999", valueOf(row, 0x0020, 0x0011));
        EXPECT_EQ(UID_CTImageStorage, valueOf(row, 0x0008, 0x0016));
        EXPECT_EQ("", valueOf(row, 0x9913, 0x1071));
        EXPECT_TRUE(row.tagExists(DcmTagKey(0x9913, 0x1070)));

        // The row's file reference, asked for as a file, is that file.
        const std::string reference = valueOf(row, 0x3333, 0x1003) + valueOf(row, 0x3333, 0x1004);
        // A file request carries the plain reference text, such as "gen/slice1.dcm", instead of an
        // encoded dataset. The answer is one frame with the file's bytes in its second block, with
        // no markers around it.
        control.send(RawFrameBytes(1, id, kFileRequest, reference, {}));
        const RawFrame file = data.readFrame();
        EXPECT_EQ(kFileAnswerFrame, file.frameClass);
        EXPECT_EQ(readAll(server.root() / "gen" / name), file.block2);
    }

    // The instance numbers of series "9999" of the study.
    std::vector<std::string> instances;
    // Here "9999" is the series number written in the files, which together with the study UID
    // selects the series. The server's own series number has a different tag, (9913,1033).
    for (auto& row : ask({{0x0020, 0x000D, EVR_UI, kGeneratedStudy},
                          {0x0020, 0x0011, EVR_IS, "9999"},
                          {0x0020, 0x0013, EVR_IS, ""}}))
        instances.push_back(valueOf(*row, 0x0020, 0x0013));
    EXPECT_EQ((std::vector<std::string>{"1", "2", "3"}), instances);

    // One row per image on the series level.
    const auto perImage = ask(with(with(seriesKeys(), {0x0008, 0x0018, EVR_UI, ""}),
                                   {0x0020, 0x000E, EVR_UI, kGeneratedSeries}));
    EXPECT_EQ(3u, perImage.size());
}

// Checks that the server's numbers and the client-written tables outlast a restart, first with a
// file added to the folder and then with one removed.
TEST_F(ZazIndexTest, ARestartKeepsEveryNumberAndTheTablesClientsWrite)
{
    startAndConnect();
    const auto before = numbers();
    ASSERT_EQ(4u, before.size());
    const std::string ct = "1.3.6.1.4.1.5962.1.3.1.1.20040119072730.12322";
    const std::string study = before.at(ct)[1];
    // Frames of class 4 carry an SQL statement as text. No answer is read for them, so the test
    // waits for their journal rows before it goes on; a restart before that could come ahead of
    // the writes.
    control.send(RawFrameBytes(1, id, 4, "Update DcmStudy set PreventDelete = '1' where DcmStudy.ID = " + study, {}));
    control.send(RawFrameBytes(1, id, 4, "Insert into ViewerStudyHangings (UserID, Modality) values (7, 'CT')", {}));
    ASSERT_TRUE(server.waitForJournal([](const std::vector<ZazJournalRow>& rows) {
        return std::count_if(rows.begin(), rows.end(), [](const ZazJournalRow& row) {
                   return row.frameClass == 4 && row.error.empty();
               }) == 2;
    }));

    // A file added before the restart sorts first and still renumbers nothing.
    fs::create_directories(server.root() / "aaa");
    // A new study and series of the known patient GEN1, so its patient number must be reused while
    // its study and series numbers must be new.
    writeSlice(server.root() / "aaa" / "new.dcm", 1, "1.2.826.0.1.3680043.9.7777.2", "1.2.826.0.1.3680043.9.7777.2.1");
    reconnectAfterRestart();
    const auto after = numbers();
    ASSERT_EQ(5u, after.size());
    for (const auto& [uid, numbers] : before)
        EXPECT_EQ(numbers, after.at(uid)) << uid;
    const auto& added = after.at("1.2.826.0.1.3680043.9.7777.2.1");
    EXPECT_EQ(before.at(kGeneratedSeries)[0], added[0]) << "same patient, same number";
    // The patient number at index 0 is left out of this loop because the added series shares it
    // with the generated one.
    for (const auto& [uid, numbers] : before) {
        EXPECT_NE(numbers[1], added[1]);
        EXPECT_NE(numbers[2], added[2]);
    }
    EXPECT_EQ((std::vector<std::string>{"1"}),
              server.query("SELECT PreventDelete FROM DcmStudy WHERE ID = " + study));
    EXPECT_EQ((std::vector<std::string>{"7|CT"}), server.query("SELECT UserID, Modality FROM ViewerStudyHangings"));

    // A study taken out of the folder leaves the index; the others keep theirs.
    fs::remove(server.root() / "CT_small.dcm");
    // Five series less the removed CT make four. The study's row must leave the table too,
    // although a client had written to it.
    reconnectAfterRestart();
    const auto without = numbers();
    EXPECT_EQ(4u, without.size());
    EXPECT_EQ(0u, without.count(ct));
    EXPECT_EQ(after.at(kGeneratedSeries), without.at(kGeneratedSeries));
    EXPECT_TRUE(server.query("SELECT ID FROM DcmStudy WHERE ID = " + study).empty());
}

TEST_F(ZazIndexTest, UnreadableFilesAndRequestsWithoutRouteAreJournaled)
{
    {
        // The unnamed stream is closed at the end of the statement, so the text is on disk before
        // the server starts and reads the folder.
        std::ofstream(server.root() / "notes.txt") << "no DICOM here";
    }
    startAndConnect();
    const auto journal = server.journal();
    // The bad file gives exactly one journal row that names it, and the four good series are
    // indexed all the same.
    EXPECT_EQ(1, std::count_if(journal.begin(), journal.end(), [](const ZazJournalRow& row) {
                  return row.channel == "index" && row.error.find("notes.txt") != std::string::npos;
              }));
    EXPECT_EQ(4u, numbers().size());

    // Patient name and study UID alone select no route. The server still sends both markers, so
    // ask returns an empty list instead of waiting, and the reason is found in the journal.
    EXPECT_TRUE(ask({{0x0010, 0x0010, EVR_PN, ""}, {0x0020, 0x000D, EVR_UI, ""}}).empty());
    ASSERT_TRUE(server.waitForJournal([](const std::vector<ZazJournalRow>& rows) {
        return std::any_of(rows.begin(), rows.end(), [](const ZazJournalRow& row) {
            return row.channel == "query" && row.error.find("no route") != std::string::npos;
        });
    }));

    // Values of 64 KiB with runs of stars are answered, and the server goes on.
    std::string stars;
    // Stops at exactly 65000 bytes after 16250 rounds of four. That stays below 65536, the limit
    // of the 16-bit length field that a PN value has in explicit VR. Each round demands an "a" and
    // one more character, so no name in the folder is long enough to match.
    while (stars.size() < 65000)
        stars += "**a?";
    const auto queries = [&] {
        const auto journal = server.journal();
        return std::count_if(journal.begin(), journal.end(),
                             [](const ZazJournalRow& row) { return row.frameClass == kQueryFrame; });
    };
    // Earlier requests of this test have already left rows of this class, so only the difference
    // counts.
    const auto before = queries();
    const auto rows = ask(with(seriesKeys(), {0x0010, 0x0010, EVR_PN, stars}));
    EXPECT_TRUE(rows.empty());
    EXPECT_EQ(before + 1, queries()) << "one journal row for the long request";
    EXPECT_EQ(4u, numbers().size());
}

TEST_F(ZazIndexTest, OfflineStudiesAnswerNoFileUntilTheyComeOnline)
{
    startAndConnect();
    const std::string seriesNumber = numbers().at(kGeneratedSeries)[2];
    const std::vector<Key> images{{0x9913, 0x1033, EVR_LO, seriesNumber},
                                  {0x0020, 0x0013, EVR_IS, ""},
                                  {0x3333, 0x1003, EVR_LT, ""},
                                  {0x3333, 0x1004, EVR_LT, ""},
                                  {0x9913, 0x1071, EVR_LO, ""},
                                  {0x9913, 0x1072, EVR_LO, ""}};
    // Gives the availability value (9911,10DD) of the generated series as a series request reports
    // it: "2" while its study is offline and "0" once it is online again.
    const auto seriesRow = [&] {
        auto rows = ask(with(seriesKeys(), {0x0020, 0x000E, EVR_UI, kGeneratedSeries}));
        EXPECT_EQ(1u, rows.size());
        return rows.empty() ? std::string() : valueOf(*rows[0], 0x9911, 0x10DD);
    };

    EXPECT_EQ("error no study 1.2.3", server.command("offline 1.2.3 D1 1"));
    // The command takes the study UID, a medium label and a number, and the image rows return the
    // last two as (9913,1071) and (9913,1072). The rows themselves stay in the answer and keep
    // their folder, but their file name is empty.
    ASSERT_EQ(std::string("ok offline ") + kGeneratedStudy,
              server.command(std::string("offline ") + kGeneratedStudy + " DISC-7 3"));
    auto rows = ask(images);
    ASSERT_EQ(3u, rows.size());
    for (auto& row : rows) {
        EXPECT_EQ("gen/", valueOf(*row, 0x3333, 0x1003));
        EXPECT_EQ("", valueOf(*row, 0x3333, 0x1004));
        EXPECT_EQ("DISC-7", valueOf(*row, 0x9913, 0x1071));
        EXPECT_EQ("3", valueOf(*row, 0x9913, 0x1072));
    }
    EXPECT_EQ("2", seriesRow());

    ASSERT_EQ(std::string("ok online ") + kGeneratedStudy + " message to 1",
              server.command(std::string("online ") + kGeneratedStudy));
    // Going online sends the client a frame it did not ask for. It has to be read here, or the
    // next ask would take it for its start marker.
    const RawFrame message = data.readFrame();
    EXPECT_EQ(23, message.frameClass);
    auto notice = decodeRow(message.block1);
    EXPECT_EQ(kGeneratedStudy, valueOf(*notice, 0x0020, 0x000D));
    EXPECT_EQ("0", valueOf(*notice, 0x9913, 0x1067));
    rows = ask(images);
    ASSERT_EQ(3u, rows.size());
    EXPECT_EQ("slice1.dcm", valueOf(*rows[0], 0x3333, 0x1004));
    EXPECT_EQ("", valueOf(*rows[0], 0x9913, 0x1071));
    EXPECT_EQ("0", seriesRow());
}

TEST_F(ZazIndexTest, EachSeriesHasItsOwnThumbnailMadeFromItsFirstImage)
{
    // Puts a real file where the reference of series number 1 would point. Its text is no bitmap,
    // so handing it out would fail the image check below; thumbnails must come from the series'
    // first image.
    fs::create_directories(server.root() / ".zaz_thumbs");
    {
        std::ofstream(server.root() / ".zaz_thumbs" / "1.bmp") << "not served";
    }
    startAndConnect();
    // Only series with pixels are listed. The one with the German name is missing here and is
    // skipped in the loop, after its reference has been counted among the four ids.
    const std::map<std::string, fs::path> firstFiles{
        {"1.3.6.1.4.1.5962.1.3.1.1.20040119072730.12322", server.root() / "CT_small.dcm"},
        {"1.3.6.1.4.1.5962.1.3.4.1.20040826185059.5457", server.root() / "MR_small.dcm"},
        {kGeneratedSeries, server.root() / "gen" / "slice1.dcm"}};
    std::set<std::string> ids;
    for (auto& row : ask(seriesKeys())) {
        const std::string thumbnail = valueOf(*row, 0x9911, 0x10B0);
        ids.insert(thumbnail);
        const auto first = firstFiles.find(valueOf(*row, 0x0020, 0x000E));
        if (first == firstFiles.end())
            continue; // a file without pixels
        control.send(RawFrameBytes(1, id, kFileRequest, thumbnail, {}));
        const RawFrame answer = data.readFrame();
        ASSERT_EQ(kFileAnswerFrame, answer.frameClass);
        QImage image;
        ASSERT_TRUE(image.loadFromData(reinterpret_cast<const uchar*>(answer.block2.data()),
                                       int(answer.block2.size()), "BMP"))
            << thumbnail;
        EXPECT_LE(image.width(), 128);
        EXPECT_LE(image.height(), 128);
        // The longer side must be exactly 128, so small images are enlarged as well: the generated
        // slices are only 4 x 3 pixels.
        EXPECT_EQ(128, std::max(image.width(), image.height()));
        std::string problem;
        // Rendering the same source file in the test process must give the same bytes, which ties
        // each reference to the right series and not merely to some valid image.
        EXPECT_EQ(zaz::RenderThumbnail(first->second, problem), answer.block2) << thumbnail << " " << problem;
    }
    EXPECT_EQ(4u, ids.size());
}

TEST_F(ZazIndexTest, AServerKilledMidAnswerAnswersInFullWithTheSameNumbersAfterItsRestart)
{
    // 200 series of one patient in 20 studies, header only.
    fs::create_directories(server.root() / "many");
    for (int series = 0; series < 200; ++series) {
        DcmFileFormat format;
        DcmDataset& d = *format.getDataset();
        const std::string uid = "1.2.826.0.1.3680043.9.7777.3." + std::to_string(series);
        // Integer division puts ten series in each study: series 50 to 59 go to study 5, and 0 to
        // 199 give studies 0 to 19.
        const std::string study = "1.2.826.0.1.3680043.9.7777.4." + std::to_string(series / 10);
        d.putAndInsertString(DCM_SOPClassUID, UID_CTImageStorage);
        d.putAndInsertString(DCM_SOPInstanceUID, (uid + ".1").c_str());
        d.putAndInsertString(DCM_StudyInstanceUID, study.c_str());
        d.putAndInsertString(DCM_SeriesInstanceUID, uid.c_str());
        d.putAndInsertString(DCM_PatientName, "MANY^SERIES");
        d.putAndInsertString(DCM_PatientID, "MANY");
        const fs::path file = server.root() / "many" / (std::to_string(series) + ".dcm");
        ASSERT_TRUE(format.saveFile(file.c_str(), EXS_LittleEndianExplicit).good());
    }
    startAndConnect();
    const std::string request = encodeRequest(with(seriesKeys(), {0x0010, 0x0020, EVR_LO, "MANY"}));
    // Series UID -> "study number/series number" of the 200 rows.
    const auto readRows = [&](std::map<std::string, std::string>& numbersOf, bool untilStop) {
        EXPECT_EQ("IOD_START", valueOf(*decodeRow(data.readFrame().block1), 0x9913, 0x1030));
        for (int i = 0; i < 200; ++i) {
            auto row = decodeRow(data.readFrame().block1);
            numbersOf[valueOf(*row, 0x0020, 0x000E)] =
                valueOf(*row, 0x9913, 0x1032) + "/" + valueOf(*row, 0x9913, 0x1033);
        }
        if (untilStop) {
            EXPECT_EQ("IOD_STOP", valueOf(*decodeRow(data.readFrame().block1), 0x9913, 0x1030));
        }
    };
    // With the hold on, the server sends the rows but not the stop marker, so the kill falls
    // inside an unfinished answer. The readFrame after the kill must throw; a stop marker already
    // sent would make it succeed.
    ASSERT_EQ("ok hold on", server.command("hold on"));
    control.send(RawFrameBytes(1, id, kQueryFrame, request, {}));
    std::map<std::string, std::string> before;
    readRows(before, false);
    ASSERT_EQ(200u, before.size());
    // Both ports are noted before the kill, since the new server is started on the same ones. That
    // is why the steps of startAndConnect, which passes no ports, are written out below.
    const uint16_t controlPort = server.controlPort(), dataPort = server.dataPort();
    server.kill();
    EXPECT_THROW(data.readFrame(), std::runtime_error);

    control.close();
    data.close();
    server.start(controlPort, dataPort);
    ASSERT_TRUE(control.connect(controlPort));
    id = control.handshake();
    ASSERT_TRUE(data.connect(dataPort));
    data.dataHandshake(id);
    // The encoded request is the same as before, but the frame carries the new client id.
    control.send(RawFrameBytes(1, id, kQueryFrame, request, {}));
    std::map<std::string, std::string> after;
    readRows(after, true);
    EXPECT_EQ(before, after);
}

TEST_F(ZazIndexTest, EachQueryKindTakesItsRoute)
{
    // A file without Specific Character Set: its bytes are Windows-1252.
    {
        DcmFileFormat format;
        DcmDataset& d = *format.getDataset();
        d.putAndInsertString(DCM_SOPClassUID, UID_SecondaryCaptureImageStorage);
        d.putAndInsertString(DCM_SOPInstanceUID, "1.2.826.0.1.3680043.9.7777.5.1.1");
        d.putAndInsertString(DCM_StudyInstanceUID, "1.2.826.0.1.3680043.9.7777.5");
        d.putAndInsertString(DCM_SeriesInstanceUID, "1.2.826.0.1.3680043.9.7777.5.1");
        d.putAndInsertString(DCM_PatientName, "M\xFCLLER^J\xF6RG");
        const fs::path file = server.root() / "plain.dcm";
        ASSERT_TRUE(format.saveFile(file.c_str(), EXS_LittleEndianExplicit).good());
    }
    startAndConnect();
    // The reports do not come from files in the folder, so their rows are written straight into
    // the server's table.
    server.query("INSERT INTO ZazReport (Accession, Text) VALUES ('A1', 'CT'), ('A2', 'MR'), ('A3', 'US')");
    // Five series with seven images in all; three reports.
    struct Case {
        const char* what;
        std::vector<Key> keys;
        size_t rows;
    };
    const Key multiPart{0x9911, 0x10B2, EVR_IS, ""};
    const Key instance{0x0020, 0x0013, EVR_IS, ""};
    const Key sopInstance{0x0008, 0x0018, EVR_UI, ""};
    const Key name{0x0010, 0x0010, EVR_PN, ""};
    // The counts tell the routes apart: 5 is one row per series and 7 one per image. The key
    // multiPart leads to series rows and instance to image rows, which win when both are present;
    // series rows in turn win over reports. Adding sopInstance to a series request splits it by
    // image, but it opens no route by itself. "A1\xA6" and "A3" are separate literals because the
    // A would otherwise extend the hex escape.
    const Case cases[] = {
        {"series rows", {multiPart, name}, 5},
        {"series rows per image", {multiPart, sopInstance}, 7},
        {"image rows", {instance, name}, 7},
        {"image rows before series rows", {instance, multiPart}, 7},
        {"no route", {name, sopInstance}, 0},
        {"report rows", {{0x9913, 0x1020, EVR_LO, "A1\xA6" "A3"}, {0x9913, 0x1024, EVR_LO, ""}}, 2},
        {"series rows before report rows", {multiPart, {0x9913, 0x1020, EVR_LO, ""}}, 5},
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.rows, ask(c.keys).size()) << c.what;

    // The given name is searched as a part of its own and in small letters, with the o-umlaut as
    // the single byte F6. The full name must come back with its original bytes.
    const auto rows = ask({multiPart, name, {0x9911, 0x10C2, EVR_LO, "j\xF6rg"}});
    ASSERT_EQ(1u, rows.size());
    EXPECT_EQ("M\xFCLLER^J\xF6RG", valueOf(*rows[0], 0x0010, 0x0010));
}

TEST_F(ZazIndexTest, HangingRequestsTakeTheirRoutesAndTheirKeysIgnoreLetterCase)
{
    startAndConnect();
    // The count covers all successful statements since the server started, so it goes from 4 to 5
    // at the later delete. The comparison is exact, not "at least".
    auto statements = [this](size_t count) {
        return server.waitForJournal([count](const std::vector<ZazJournalRow>& rows) {
            return size_t(std::count_if(rows.begin(), rows.end(), [](const ZazJournalRow& row) {
                       return row.frameClass == 4 && row.error.empty();
                   })) == count;
        });
    };
    // The first two rows differ in the letter case of modality and description but also in device
    // and S1, so they fall together at the upper levels and part at the device level. The last row
    // belongs to user 7 and must not appear for user -1.
    for (const char* values : {"(-1, 'CT', 'Thorax', 'Alle Ger\xE4te', 3)", "(-1, 'ct', 'THORAX', 'Ger\xE4t A', 6)",
                               "(-1, 'MR', 'Knie', 'Alle Ger\xE4te', 0)", "(7, 'US', 'Hals', '', 0)"})
        control.send(RawFrameBytes(1, id, 4,
                                   std::string("insert into ViewerStudyHangings (UserID, Modality, "
                                               "StudyDescription, Device, S1) values ") + values,
                                   {}));
    ASSERT_TRUE(statements(4));

    const Key user{0x9913, 0x1081, EVR_LO, "-1"};
    const Key ct{0x9913, 0x1082, EVR_LO, "CT"};
    const Key thorax{0x9913, 0x1083, EVR_LO, "thorax"};
    // The filled keys are conditions and the empty key names the column to list. "CT" and "ct"
    // count as one value, shown in the spelling of the first row, so the three rows of user -1
    // give two modalities. The next requests narrow this: one description, then two devices.
    const auto modalities = ask({user, {0x9913, 0x1082, EVR_LO, ""}});
    ASSERT_EQ(2u, modalities.size());
    EXPECT_EQ("CT", valueOf(*modalities[0], 0x9913, 0x1082));
    EXPECT_EQ("MR", valueOf(*modalities[1], 0x9913, 0x1082));
    EXPECT_EQ(1u, ask({user, ct, {0x9913, 0x1083, EVR_LO, ""}}).size());
    EXPECT_EQ(2u, ask({user, ct, thorax, {0x9913, 0x1084, EVR_LO, ""}}).size());
    // The row query: every row of the key with its id and layout, in id
    // order; the id alone asks for one row's record.
    const auto rows = ask({{0x9913, 0x1080, EVR_LO, ""}, user, ct, thorax, {0x9913, 0x1084, EVR_LO, "ALLE GER\xC4TE"},
                           {0x9913, 0x1085, EVR_LO, ""}});
    ASSERT_EQ(1u, rows.size());
    const std::string rowId = valueOf(*rows[0], 0x9913, 0x1080);
    // With its id as the only condition, the row gives its stored values. S1 is 3, which proves
    // that the device in capitals found the first row and not the second, whose S1 is 6.
    const auto record = ask({{0x9913, 0x1080, EVR_LO, rowId}, {0x9913, 0x1093, EVR_LO, ""}});
    ASSERT_EQ(1u, record.size());
    EXPECT_EQ("3", valueOf(*record[0], 0x9913, 0x1093));

    // A statement naming the description in other letters reaches the rows.
    control.send(RawFrameBytes(1, id, 4, "delete from ViewerStudyHangings where StudyDescription = 'THORAX'", {}));
    // The delete says 'THORAX' but must remove the row spelled 'Thorax' as well, so of the four
    // rows only the two with other descriptions remain.
    ASSERT_TRUE(statements(5));
    EXPECT_EQ((std::vector<std::string>{"Knie", "Hals"}),
              server.query("SELECT StudyDescription FROM ViewerStudyHangings ORDER BY ID"));
}

TEST(ZazQueryMatch, WildcardsAlternativesAndCase)
{
    struct Case {
        const char* pattern;
        const char* value;
        bool ignoreCase;
        bool matches;
    };
    // In "**a?**a?" against "xaybaz" the first stars take "x", "a?" takes "ay", the next stars
    // take "b" and the last "a?" takes "az". A star may match nothing, a question mark needs one
    // character, and the end of the value must be reached: "a*b*c" fails on "aXXbYY". Ignoring
    // case also pairs the Windows-1252 bytes E4 and C4.
    const Case cases[] = {
        {"CT", "CT", false, true},
        {"CT", "ct", false, false},
        {"CT", "ct", true, true},
        {"CT", "CTX", false, false},
        {"", "", false, true},
        {"*", "", false, true},
        {"M*", "MR", false, true},
        {"M*", "CT", false, false},
        {"?R", "MR", false, true},
        {"?R", "R", false, false},
        {"*^*", "A^B", false, true},
        {"a*b*c", "aXXbYYc", false, true},
        {"a*b*c", "aXXbYY", false, false},
        {"CT\xA6MR", "MR", false, true},
        {"CT\xA6MR", "OT", false, false},
        {"\xE4neas*", "\xC4NEAS^R\xDC" "DIGER", true, true},
        {"\xE4neas*", "\xC4NEAS", false, false},
        {"**a?**a?", "xaybaz", false, true},
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.matches, zaz::MatchQueryValue(c.pattern, c.value, c.ignoreCase)) << c.pattern << " / " << c.value;
}

} // namespace

// Store jobs with the built-in store tool against real storescp peers, with
// the corpus of files from elsewhere (every transfer syntax, compressed ones
// too): what arrives keeps its SOP Instance UID and its pixel data, in its own
// syntax where the peer takes it and decompressed where not; a file that
// reaches no peer makes the job fail.

#include "TransferTestSupport.h"

#include "DicomTestPeers.h"
#include "QVDicomDataset.h"
#include "RefusingStorePeer.h"
#include "TestCorpus.h"

#include <dcmtk/config/osconfig.h>
#include <dcmtk/dcmdata/dcpixel.h>
#include <dcmtk/dcmdata/dcpixseq.h>
#include <dcmtk/dcmdata/dcpxitem.h>
#include <dcmtk/dcmdata/dcrledrg.h>
#include <dcmtk/dcmdata/dctk.h>
#include <dcmtk/dcmjpeg/djdecode.h>
#include <dcmtk/dcmjpls/djdecode.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <mutex>

namespace {

using transfertest::StoreScpPeer;
using transfertest::StoreScpSyntaxes;
using transfertest::TransferJobs;

void registerDecoders()
{
    static std::once_flag once;
    std::call_once(once, [] {
        DJDecoderRegistration::registerCodecs();
        DJLSDecoderRegistration::registerCodecs();
        DcmRLEDecoderRegistration::registerCodecs();
    });
}

struct StoredImage {
    std::string Uid;
    E_TransferSyntax Xfer = EXS_Unknown;
    std::string Pixels;   // the fragments in a row, or the native value
    std::string Decoded;  // the native value in little endian, when the toolkit decodes it
};

StoredImage readImage(const std::string& path)
{
    StoredImage image;
    DcmFileFormat file;
    if (file.loadFile(path.c_str()).bad()) {
        ADD_FAILURE() << path << " cannot be read";
        return image;
    }
    DcmDataset& dataset = *file.getDataset();
    OFString uid;
    dataset.findAndGetOFString(DCM_SOPInstanceUID, uid);
    image.Uid = uid.c_str();
    image.Xfer = dataset.getOriginalXfer();
    DcmElement* element = nullptr;
    if (dataset.findAndGetElement(DCM_PixelData, element).bad())
        return image;
    auto* pixels = static_cast<DcmPixelData*>(element);
    DcmPixelSequence* fragments = nullptr;
    if (DcmXfer(image.Xfer).isEncapsulated() &&
        pixels->getEncapsulatedRepresentation(image.Xfer, nullptr, fragments).good() && fragments != nullptr) {
        for (unsigned long i = 1; i < fragments->card(); ++i) {
            DcmPixelItem* item = nullptr;
            Uint8* bytes = nullptr;
            if (fragments->getItem(item, i).good() && item->getUint8Array(bytes).good() && bytes != nullptr)
                image.Pixels.append(reinterpret_cast<const char*>(bytes), item->getLength());
        }
    } else {
        Uint8* bytes = nullptr;
        if (pixels->getUint8Array(bytes).good() && bytes != nullptr)
            image.Pixels.assign(reinterpret_cast<const char*>(bytes), pixels->getLength());
    }
    Uint8* decoded = nullptr;
    if (dataset.chooseRepresentation(EXS_LittleEndianExplicit, nullptr).good() &&
        pixels->getUint8Array(decoded).good() && decoded != nullptr)
        image.Decoded.assign(reinterpret_cast<const char*>(decoded), pixels->getLength());
    return image;
}

// The list file of a store job, as the send dialog writes it.
std::string listOf(const std::vector<std::string>& paths)
{
    std::string list;
    for (const std::string& path : paths)
        list += "\"" + path + "\"\r\n";
    return list;
}

// The received images by SOP Instance UID.
std::map<std::string, StoredImage> receivedImages(const StoreScpPeer& peer)
{
    std::map<std::string, StoredImage> images;
    for (const std::string& path : peer.received()) {
        StoredImage image = readImage(path);
        images[image.Uid] = std::move(image);
    }
    return images;
}

class CorpusStore : public TransferJobs
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(devodirtest::SetupProgram("storescp", "dcmtk"));
        ASSERT_TRUE(devodirtest::SetupProgram("dcmsend", "dcmtk"));
        registerDecoders();
        std::string error;
        files = testcorpus::Files(error);
        ASSERT_FALSE(files.empty()) << error;
    }

    std::vector<testcorpus::CorpusFile> files;
};

} // namespace

// One job, one association: every file arrives in its own transfer syntax
// (an uncompressed one may arrive in another uncompressed one, a lossless one
// the peer does not take decompressed) with its pixel data as sent, and the
// monitor reads "Fertig".
TEST_F(CorpusStore, EveryFileArrivesWithItsPixelDataAtAPeerThatTakesEverySyntax)
{
    StoreScpPeer peer("STORESCP", false, StoreScpSyntaxes::All);
    std::vector<std::string> paths;
    for (const testcorpus::CorpusFile& file : files)
        paths.push_back(file.Path);
    const std::string list = File("Corpus.txt", listOf(paths));
    QVSingleMoveHandler* job = Enter(1, list, "PATIENT^ONE", peer.port());
    RunToEnd(job);
    EXPECT_EQ("Fertig", job->GetRecord().GetStatus()) << job->GetOutput();
    EXPECT_EQ("Fertig", Row(0)->ColumnText(3));

    const std::map<std::string, StoredImage> received = receivedImages(peer);
    EXPECT_EQ(files.size(), received.size()) << peer.log();
    size_t identical = 0;
    for (const testcorpus::CorpusFile& file : files) {
        SCOPED_TRACE(file.Name);
        const StoredImage sent = readImage(file.Path);
        const auto got = received.find(sent.Uid);
        ASSERT_NE(received.end(), got) << "not received";
        ASSERT_FALSE(sent.Pixels.empty());
        if (sent.Xfer == got->second.Xfer && DcmXfer(sent.Xfer).isEncapsulated()) {
            EXPECT_TRUE(sent.Pixels == got->second.Pixels) << "the fragments differ";
        } else if (DcmXfer(sent.Xfer).isEncapsulated()) {
            // storescp takes no JPEG process 14: decompressed, losslessly.
            EXPECT_TRUE(DcmXfer(sent.Xfer).isLossless()) << std::string(DcmXfer(sent.Xfer).getXferName());
            EXPECT_FALSE(DcmXfer(got->second.Xfer).isEncapsulated());
            EXPECT_TRUE(sent.Decoded == got->second.Decoded) << "the pixel data differ";
        } else {
            EXPECT_FALSE(DcmXfer(got->second.Xfer).isEncapsulated());
            EXPECT_TRUE(sent.Decoded == got->second.Decoded) << "the pixel data differ";
        }
        identical += sent.Pixels == got->second.Pixels || sent.Decoded == got->second.Decoded ? 1 : 0;
    }
    EXPECT_EQ(files.size(), identical);
}

// A peer that takes uncompressed syntaxes only gets each lossless file the
// toolkit decodes decompressed, value for value; a JPEG 2000 file, which it
// cannot decompress, reaches it not, and the job says "Fehler".
TEST_F(CorpusStore, APeerOfUncompressedSyntaxesGetsDecompressedFilesAndAFileItCannotTakeFailsTheJob)
{
    StoreScpPeer peer("STORESCP");
    std::vector<std::string> paths;
    std::vector<StoredImage> decodable;
    std::string jpeg2000;
    for (const testcorpus::CorpusFile& file : files) {
        StoredImage image = readImage(file.Path);
        const DcmXfer xfer(image.Xfer);
        if (!xfer.isEncapsulated() || xfer.isLossy())
            continue;
        if (image.Decoded.empty()) {
            if (jpeg2000.empty())
                jpeg2000 = file.Path;
            continue;
        }
        paths.push_back(file.Path);
        decodable.push_back(std::move(image));
    }
    ASSERT_GE(decodable.size(), 10u);
    ASSERT_FALSE(jpeg2000.empty());
    paths.push_back(jpeg2000);
    const std::string list = File("Mixed.txt", listOf(paths));
    QVSingleMoveHandler* job = Enter(1, list, "PATIENT^ONE", peer.port());
    RunToEnd(job);
    EXPECT_EQ("Fehler", job->GetRecord().GetStatus()) << job->GetOutput();
    EXPECT_EQ("Fehler: " + job->GetRecord().GetReason(), Row(0)->ColumnText(3));
    EXPECT_NE(std::string::npos, job->GetOutput().find("Exit Code returned: 0x09    (   FAILED   )"))
        << job->GetOutput();

    const std::map<std::string, StoredImage> received = receivedImages(peer);
    EXPECT_EQ(decodable.size(), received.size()) << peer.log();
    for (const StoredImage& sent : decodable) {
        SCOPED_TRACE(sent.Uid);
        const auto got = received.find(sent.Uid);
        ASSERT_NE(received.end(), got) << "not received";
        EXPECT_FALSE(DcmXfer(got->second.Xfer).isEncapsulated());
        EXPECT_TRUE(sent.Decoded == got->second.Decoded) << "the pixel data differ";
    }
}

// A peer that refuses every second file: the row counts the files stored
// against those listed and says how many were refused, and the job fails.
TEST_F(CorpusStore, APeerThatRefusesEverySecondFileGetsHalfAndTheRowSaysSo)
{
    transfertest::RefusingStorePeer peer("IODSERVER");
    const testcorpus::CorpusFile* source = nullptr;
    for (const testcorpus::CorpusFile& file : files)
        if (file.Name == "ct16-le.dcm")
            source = &file;
    ASSERT_NE(source, nullptr);
    constexpr int32_t Sent = 10;
    std::vector<std::string> paths;
    for (int32_t i = 1; i <= Sent; ++i) {
        DcmFileFormat copy;
        ASSERT_TRUE(copy.loadFile(source->Path.c_str()).good());
        copy.getDataset()->putAndInsertString(DCM_SOPInstanceUID, ("2.25.153.4." + std::to_string(i)).c_str());
        copy.getMetaInfo()->putAndInsertString(DCM_MediaStorageSOPInstanceUID,
                                               ("2.25.153.4." + std::to_string(i)).c_str());
        paths.push_back(File("copy" + std::to_string(i) + ".dcm", ""));
        ASSERT_TRUE(copy.saveFile(paths.back().c_str(), EXS_LittleEndianExplicit).good());
    }
    const std::string list = File("Refused.txt", listOf(paths));
    QVSingleMoveHandler* job = Enter(1, list, "PATIENT^ONE", peer.port());
    RunToEnd(job);

    EXPECT_EQ(Sent / 2, static_cast<int32_t>(peer.stored().size()));
    EXPECT_EQ(Sent / 2, peer.refused());
    EXPECT_EQ("5 von 10 Bildern, 5 abgelehnt", Row(0)->ColumnText(1)) << job->GetOutput();
    EXPECT_EQ("Fehler: Refused: OutOfResources", Row(0)->ColumnText(3));
}

// A refusing peer that has come and gone leaves the program reading what
// it is sent as before: an image row of the server whose instance number is
// padded to an even length ("1 ") reads "1". Read as "1 ", the rows of a
// later test of the same run came in the order 1, 10, 2, ... and its volume
// could not be reconstructed.
TEST(RefusingStorePeer, AfterItHasGoneARowsPaddedInstanceNumberReadsWithoutItsPadding)
{
    {
        transfertest::RefusingStorePeer peer("IODSERVER");
    }
    devodirtest::TempFolder work("devodir-padded-row");
    const std::string path = (std::filesystem::path(work.path()) / "row.dcm").string();
    DcmDataset row;
    ASSERT_TRUE(row.putAndInsertString(DCM_InstanceNumber, "1").good());
    ASSERT_TRUE(row.saveFile(path.c_str(), EXS_LittleEndianExplicit).good());
    std::ifstream in(path, std::ios::binary);
    QVDicomDataset read;
    read.readDatasetFromStream(in);
    EXPECT_EQ("1", std::string(read.elementText(0x0020, 0x0013)));
}

// dcmsend's summary lines that count files not stored are failures; the
// counts of stored ones and zero counts are not.
TEST(StoreToolOutput, SummaryLinesCountingUnstoredFilesAreFailures)
{
    struct Case {
        const char* line;
        bool failure;
    };
    for (const Case& c : {Case{"I: - NOT sent to the peer   : 1\n", true},
                          Case{"I:   * with status ERROR    : 2\n", true},
                          Case{"I:   * with status REFUSED  : 1\n", true},
                          Case{"I: - NOT sent to the peer   : 0\n", false},
                          Case{"I: - sent to the peer       : 57\nI:   * with status SUCCESS  : 57\n", false},
                          Case{"I:   * with status WARNING  : 3\n", false}}) {
        SCOPED_TRACE(c.line);
        EXPECT_EQ(c.failure, ToolOutputTellsFailure(c.line, true));
        EXPECT_EQ(c.failure, ToolOutputTellsFailure(c.line, false));
    }
}

// A site's own store tool and parameters stay in use: storescu with the
// parameters it was once shipped with still stores the uncompressed files.
TEST_F(CorpusStore, ASitesOwnStorescuStillSendsTheUncompressedFiles)
{
    transfertest::ScopedValue<TQVString> tool(StoreTool, "storescu");
    transfertest::ScopedValue<TQVString> params(StoreParams, "+f -nh -to 3 -v +v");
    StoreScpPeer peer("STORESCP");
    std::vector<std::string> paths;
    for (const testcorpus::CorpusFile& file : files) {
        const StoredImage image = readImage(file.Path);
        if (!DcmXfer(image.Xfer).isEncapsulated() && DcmXfer(image.Xfer).getStreamCompression() == ESC_none)
            paths.push_back(file.Path);
    }
    ASSERT_GE(paths.size(), 20u);
    const std::string list = File("Own.txt", listOf(paths));
    QVSingleMoveHandler* job = Enter(1, list, "PATIENT^ONE", peer.port());
    RunToEnd(job);
    EXPECT_EQ("Fertig", job->GetRecord().GetStatus()) << job->GetOutput();
    EXPECT_EQ("storescu", job->BuildCommand().Arguments.at(0));
    EXPECT_EQ(paths.size(), peer.received().size()) << peer.log();
}

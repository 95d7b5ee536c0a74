// The copy window over the archive: files fetched in pieces from the real
// image server of the tests through real connections, an exact number of
// pieces, an unknown reference, an export to JPEG, and an archive that never
// answers (the wait's limit and "Abbrechen").

#include "../../shell/test/loading/ReadingTestSupport.h"
#include "../../server/test/IODConnectionSupport.h"

#include "ImageStoreRecords.h"
#include "QVIODServer.h"
#include "TDataMan.h"
#include "TFileCopy.h"
#include "TNEWDATAFORM.h"
#include "TzGauge.h"

#include <QTimer>

#include <filesystem>
#include <random>
#include <set>

namespace {

constexpr int64_t ArchivePiece = TFileCopy::PieceSize;

// Fixture for a window that reads from the archive. The constructor names a server record but does
// not register it; Connect does that with live connections, and SilentArchive with idle ones. A
// test then fills fileList, calls Run and checks the target folder, the log and the server's
// journal.
class CopyWindowArchive : public readingtest::ReadingForm
{
protected:
    CopyWindowArchive() : target("devodir-archive-target")
    {
        iodlive::resetGlobals();
        window = std::make_unique<TFileCopy>(nullptr, form->Context);
        window->targetFolder = target.path() + "/";
        window->archiveSource = true;
        record.name = "Default";
        record.reconnect = false;
        // The name is a global, so the previous value is kept and put back by the destructor. It
        // has to match record.name for the window to find the record.
        savedName = CurrentDataServerName;
        CurrentDataServerName = "Default";
    }
    ~CopyWindowArchive() override
    {
        // The window is destroyed before the server it uses. The record was registered by address,
        // so it is removed here while the member still exists, and only then are the connections
        // stopped. The pair is null in tests that never call Connect.
        window.reset();
        RemoveIODServer("Default");
        CurrentDataServerName = savedName;
        if (pair)
            pair->stop();
    }

    // The real server and a connected pair, as the "DATA" server.
    bool Connect()
    {
        zaz.start();
        pair = std::make_unique<iodlive::Pair>(zaz.controlPort(), zaz.dataPort());
        // On failure nothing has been registered, and ASSERT_TRUE around Connect ends the test
        // before the window runs.
        if (!pair->start())
            return false;
        record.controlConnection = pair->control;
        record.dataConnection = pair->data;
        AddIODServer(&record);
        return true;
    }

    // A file of `size` bytes in the server's root; its bytes.
    std::string ArchiveFile(const std::string& name, size_t size)
    {
        std::string bytes(size, '\0');
        // Seeding with the size makes the contents the same on every run and different for files
        // of different size, so mixed-up files would be noticed.
        std::mt19937 random(static_cast<unsigned>(size));
        for (char& c : bytes)
            c = static_cast<char>(random());
        devodirtest::writeFile((zaz.root() / name).string(), bytes);
        return bytes;
    }

    // The file requests the server received for the name, in order.
    std::vector<std::string> Requests(const std::string& name)
    {
        std::vector<std::string> requests;
        for (const auto& row : zaz.journal()) {
            // rfind with position 0 tests only the start of the text. The bar belongs to the
            // prefix, so a longer name that begins the same way does not match.
            if (row.text.rfind(name + "|", 0) == 0)
                requests.push_back(row.text);
        }
        return requests;
    }

    void Run(const std::function<void()>& eachRound = {})
    {
        QTimer sampler;
        QObject::connect(&sampler, &QTimer::timeout, [&] {
            ++rounds;
            seen.insert(window->GAU_COMPL->Caption());
            if (eachRound)
                eachRound();
        });
        sampler.start(0);
        window->ShowModal();
    }

    devodirtest::TempFolder target;
    zaztest::ZazTestServer zaz;
    std::unique_ptr<iodlive::Pair> pair;
    QVIODServer record;
    TQVString savedName;
    std::unique_ptr<TFileCopy> window;
    std::set<std::string> seen;
    int rounds = 0;
};

TEST_F(CopyWindowArchive, AFileArrivesInPiecesByteForByteAndAnExactNumberOfPiecesEndsOnTheEmptyAnswer)
{
    ASSERT_TRUE(Connect());
    const std::string big = ArchiveFile("big.bin", ArchivePiece + 10);
    const std::string exact = ArchiveFile("exact.bin", ArchivePiece);
    TQVString names;
    window->copiedNames = &names;
    // The contents are random bytes, not images, so there is nothing an index could list.
    window->createIndex = false;
    window->fileList = "big.bin\nexact.bin\n";
    Run();
    const std::string t = target.path() + "/";
    EXPECT_EQ((std::vector<std::string>{"big.bin|31457281|0", "big.bin|31457281|31457281"}), Requests("big.bin"));
    // A request reads name, length and offset. The first answer for exact.bin is a full piece and
    // cannot tell whether more follows, so a second request starts where the first ended and its
    // empty answer ends the file. For big.bin the second request brings the remaining bytes.
    EXPECT_EQ((std::vector<std::string>{"exact.bin|31457281|0", "exact.bin|31457281|31457281"}),
              Requests("exact.bin"));
    // Compared inside EXPECT_TRUE so that a failure does not print two texts of some 30 MB.
    EXPECT_TRUE(big == devodirtest::readFile(t + "big.bin.dcm"));
    EXPECT_TRUE(exact == devodirtest::readFile(t + "exact.bin.dcm"));
    EXPECT_EQ(t + "big.bin.dcm " + t + "exact.bin.dcm ", names);
    EXPECT_TRUE(seen.count("Übertrage 1 von 2")) << ::testing::PrintToString(seen);
    EXPECT_TRUE(seen.count("Konvertiere 2 von 2 fertig")) << ::testing::PrintToString(seen);
}

TEST_F(CopyWindowArchive, AnUnknownReferenceLeavesNoFileAndIsCounted)
{
    ASSERT_TRUE(Connect());
    TQVString names;
    window->copiedNames = &names;
    window->createIndex = false;
    window->fileList = "missing/none.dcm";
    devodirtest::LogCapture log;
    Run();
    EXPECT_TRUE(devodirtest::fileNamesIn(target.path()).empty());
    EXPECT_EQ("", names);
    // The log quotes the whole request, so the line also shows that the fetch failed on its first
    // piece, at offset 0.
    EXPECT_EQ(1u, log.count("the archive refused missing/none.dcm|31457281|0")) << log.text();
    EXPECT_EQ(1u, log.count("1 of 1 files failed"));
}

TEST_F(CopyWindowArchive, AnExportToJpegLeavesOnlyTheJpegFilesAndNoImageKeepsItsRequestedFlag)
{
    ASSERT_TRUE(useRealLibrary());
    ASSERT_TRUE(Connect());
    std::filesystem::create_directories(zaz.root() / "s");
    std::filesystem::copy_file(devodirtest::pydicomFile("CT_small.dcm"), zaz.root() / "s" / "CT.dcm");
    std::filesystem::copy_file(devodirtest::pydicomFile("MR_small.dcm"), zaz.root() / "s" / "MR.dcm");
    // Two images in another slot that have nothing to do with the export are marked as requested.
    // The run must leave neither of them with the flag set.
    allocate(20, 2);
    store.GetDataChange(20, 1)->Requested = true;
    store.GetDataChange(20, 2)->Requested = true;
    window->outputFormat = 2;
    window->fileList = "s/CT.dcm\ns/MR.dcm\n";
    Run();
    // The folder part of the reference is dropped, the fetched copy adds .dcm and the conversion
    // adds .jpg, so s/CT.dcm becomes CT.dcm.dcm.jpg. The fetched copies themselves must not remain
    // in the target folder.
    EXPECT_EQ((std::vector<std::string>{"CT.dcm.dcm.jpg", "MR.dcm.dcm.jpg"}), devodirtest::fileNamesIn(target.path()));
    EXPECT_TRUE(seen.count("Übertrage 2 von 2")) << ::testing::PrintToString(seen);
    EXPECT_TRUE(seen.count("Konvertiere 1 von 2 fertig")) << ::testing::PrintToString(seen);
    EXPECT_FALSE(store.GetDataChange(20, 1)->Requested);
    EXPECT_FALSE(store.GetDataChange(20, 2)->Requested);
}

// A control connection that counts the file requests queued on it.
class CountingControl : public QVControlConnection
{
public:
    using QVControlConnection::QVControlConnection;
    void addFile(const TQVString& fileId) override
    {
        // Counted before it is passed on, so a test can tell that the window has reached the wait
        // for an answer.
        ++requests;
        QVControlConnection::addFile(fileId);
    }
    int requests = 0;
};

// Connections that were never started: requests are queued, no answer comes.
class SilentArchive : public CopyWindowArchive
{
protected:
    SilentArchive()
    {
        control = std::make_shared<CountingControl>("127.0.0.1", 1, nullptr);
        data = std::make_shared<QVDataConnection>("127.0.0.1", 1, nullptr, control);
        record.controlConnection = control;
        record.dataConnection = data;
        AddIODServer(&record);
        window->createIndex = false;
        window->fileList = "s/CT.dcm";
    }
    std::shared_ptr<CountingControl> control;
    std::shared_ptr<QVDataConnection> data;
};

TEST_F(SilentArchive, TheWaitEndsAtItsLimitWhileMessagesAreProcessed)
{
    form->Loader->ArchiveWaitLimitMs = 300;
    devodirtest::LogCapture log;
    Run();
    EXPECT_EQ(1u, log.count("no answer for s/CT.dcm|31457281|0 within 300 ms")) << log.text();
    // More than one timer round shows that the event loop kept running, so the window can still
    // react while it waits.
    EXPECT_GT(rounds, 1);
    EXPECT_TRUE(devodirtest::fileNamesIn(target.path()).empty());
}

TEST_F(SilentArchive, AbbrechenEndsTheWaitAtOnce)
{
    // Ten minutes, so that the limit cannot be what ends the wait; the check for "within" below
    // confirms that its message was not logged.
    form->Loader->ArchiveWaitLimitMs = 600000;
    devodirtest::LogCapture log;
    // Once the request is out, the rounds of messages come from the wait.
    int waiting = 0;
    Run([&] {
        // Rounds count only once a request is queued, since the left side is tested first.
        // Comparing with 3 instead of using "at least" makes the click happen exactly once, on the
        // third such round.
        if (control->requests > 0 && ++waiting == 3)
            window->btnCancelClick();
    });
    EXPECT_GE(control->requests, 1);
    EXPECT_EQ(1u, log.count("the fetch of s/CT.dcm was stopped")) << log.text();
    EXPECT_EQ(0u, log.count("within"));
    EXPECT_TRUE(devodirtest::fileNamesIn(target.path()).empty());
}

} // namespace

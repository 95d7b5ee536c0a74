// A scanned folder's rows go into the trees before the workers have drawn
// every thumbnail; the index and the pictures follow. What is left is what
// the import leaves when it waits for each picture before its row: the same
// content.inv bytes and picture files; series rows drawn before their
// pictures were there are drawn again. A program closed meanwhile keeps no
// index and no half-written picture.

#include "FolderImportTestSupport.h"

#include "ContentInv.h"
#include "DemoStudy.h"
#include "ImportFolderEntries.h"
#include "TElPageControl.h"
#include "TNavigationForm.h"

#include <QImage>

#include <gtest/gtest.h>

#include <algorithm>
#include <condition_variable>
#include <fstream>
#include <functional>
#include <map>
#include <mutex>
#include <string>
#include <thread>
#include <utility>
#include <vector>

namespace {

namespace fs = std::filesystem;

std::map<std::string, std::string> AheadThumbFiles(const std::string& folder)
{
    std::map<std::string, std::string> files;
    std::error_code ec;
    for (const auto& entry : fs::directory_iterator(folder + "/Thumb", ec))
        files[entry.path().filename().string()] = devodirtest::readFile(entry.path().string());
    return files;
}

// Holds the thumbnail workers' renders (every file but `exempt`) until
// opened; the importer's own thread is never held.
struct AheadRenderGate
{
    std::mutex lock;
    std::condition_variable changed;
    bool open = false;
    int held = 0;
    std::thread::id importer = std::this_thread::get_id();
    std::string exempt;
    TP_GenerateLeadBitmap render = nullptr;

    // Whether a worker holds a picture within the tests' bound.
    bool waitForHeld()
    {
        std::unique_lock<std::mutex> guard(lock);
        return changed.wait_for(guard, devodirtest::WaitBound, [this] { return held > 0; });
    }
    void release()
    {
        {
            std::lock_guard<std::mutex> guard(lock);
            open = true;
        }
        changed.notify_all();
    }
};

AheadRenderGate* g_aheadGate = nullptr;

int16_t GatedAheadRender(HGLOBAL hdo, pBITMAPHANDLE bitmap, tagCtrl* ctrl, tagCW* cw, tagFrameData* frameData,
                         VoiLutParam* voi, const char* fileName, std::string* stateText, std::string* stateTextMore,
                         DcmFileFormat** laterFile, DcmFileFormat** keptFile, ZvDecodedImage** keptImage,
                         int32_t keepFile, int32_t keepImage, DensityRequest* density)
{
    AheadRenderGate& gate = *g_aheadGate;
    const std::string name = fileName != nullptr ? fs::path(fileName).filename().string() : std::string();
    if (std::this_thread::get_id() != gate.importer && name != gate.exempt) {
        std::unique_lock<std::mutex> guard(gate.lock);
        ++gate.held;
        gate.changed.notify_all();
        // A test that fails before it opens the gate still ends.
        if (!gate.changed.wait_for(guard, devodirtest::WaitBound, [&gate] { return gate.open; }))
            ADD_FAILURE() << "the picture of " << name << " was held and the test never let it be drawn";
    }
    return gate.render(hdo, bitmap, ctrl, cw, frameData, voi, fileName, stateText, stateTextMore, laterFile, keptFile,
                       keptImage, keepFile, keepImage, density);
}

void WriteAheadDemo(const std::string& folder, int32_t files)
{
    std::string error;
    ASSERT_TRUE(ctstudy::WriteDemoStudy(folder, error)) << error;
    for (int32_t n = files + 1; n <= ctstudy::DemoFileCount; ++n)
        fs::remove(fs::path(folder) / ctstudy::DemoFileName(n));
}

class ScanAheadTest : public folderimport::FolderImportForms
{
protected:
    ScanAheadTest()
    {
        window = std::make_unique<TNavigationForm>(nullptr);
        NavigationForm = window.get();
        form->TerminateApplicationCall = [] {};
    }
    ~ScanAheadTest() override
    {
        g_aheadGate = nullptr;
        NavigationForm = nullptr;
        window.reset();
    }
    void SetUp() override { ASSERT_NE(importtest::imagingModule(), nullptr) << "libZirivavV.so not beside the program"; }

    std::string folder(const std::string& name) const
    {
        const std::string path = media.path() + "/" + name;
        fs::create_directories(path);
        return path;
    }
    TElTree& downloadsTree() { return *window->ElTree4; }
    TOpticalDriveData* downloads() const { return reinterpret_cast<TOpticalDriveData*>(window->_Page3->Tag); }

    // The index and the rows of the folder as the import makes them when it
    // draws each picture before the row: every file added one after the
    // other, from an unset window.
    std::string sequentialIndex(const std::string& path)
    {
        *store.GetCWStruct(0, 0) = tagCW{};
        std::vector<TQVString> names;
        EXPECT_TRUE(ListImportEntries(path, FolderImportEntry::File, false, names));
        const std::shared_ptr<TListView> rows = TNEWDATAFORM::MakeImportList();
        for (const TQVString& name : names) {
            uint32_t size = 0;
            form->AddImportFile(path + "/" + name, size, rows.get(), 1, nullptr);
        }
        const std::shared_ptr<TListView> reports = TNEWDATAFORM::MakeImportList();
        return ContentInvText(rows.get(), reports.get());
    }

    // Marks every series row of the downloads tree as the row drawing does
    // when the picture file is missing: drawn once, with the mark for good.
    void drawSeriesRowsWithoutPictures()
    {
        for (TElTreeItem* item : SeriesItems(downloadsTree()))
            if (item->StylesCount() > 0)
                item->Styles(0)->Tag = 1;
    }
    // Every series row is drawn again from its picture file, which is there.
    void expectSeriesPicturesDrawnAgain()
    {
        size_t series = 0;
        for (TElTreeItem* item : SeriesItems(downloadsTree())) {
            ++series;
            ASSERT_GT(item->StylesCount(), 0);
            const std::string path = form->GetThumbnailPathText(Record(item));
            EXPECT_TRUE(fs::is_regular_file(path)) << path;
            EXPECT_EQ(item->Styles(0)->Tag, 0) << path;
        }
        EXPECT_GT(series, 0u);
    }

    std::unique_ptr<TNavigationForm> window;
};

struct AheadFolder
{
    const char* name;
    std::function<void(const std::string& folder)> fill;
};

std::ostream& operator<<(std::ostream& out, const AheadFolder& c) { return out << c.name; }

class ScanAheadFolders : public ScanAheadTest, public ::testing::WithParamInterface<AheadFolder>
{
};

TEST_P(ScanAheadFolders, LeaveTheIndexAndPicturesOfTheImportThatWaitsForEachPicture)
{
    const std::string scanned = folder("scanned");
    const std::string reference = folder("reference");
    GetParam().fill(scanned);
    GetParam().fill(reference);

    ImportFolder = scanned;
    ASSERT_EQ(form->ScanImportFolder(), 0);

    const std::string expected = sequentialIndex(reference);
    ASSERT_TRUE(fs::exists(scanned + "/content.inv"));
    EXPECT_EQ(folderimport::WithoutModifiedTimes(devodirtest::readFile(scanned + "/content.inv")),
              folderimport::WithoutModifiedTimes(expected));
    const std::map<std::string, std::string> pictures = AheadThumbFiles(scanned);
    EXPECT_FALSE(pictures.empty());
    EXPECT_TRUE(pictures == AheadThumbFiles(reference)) << "the pictures differ";
    EXPECT_EQ(downloads()->ScanList->Items().Count(), 0);
}

INSTANTIATE_TEST_SUITE_P(
    Folders, ScanAheadFolders,
    ::testing::Values(AheadFolder{"DemoStudy", [](const std::string& f) { WriteAheadDemo(f, 24); }},
                      AheadFolder{"Pydicom",
                                  [](const std::string& f) {
                                      for (const char* name : {"CT_small.dcm", "MR_small.dcm", "MR_small_RLE.dcm",
                                                               "JPEG2000.dcm", "SC_rgb_rle.dcm",
                                                               "SC_rgb_rle_2frame.dcm", "MR_small_bigendian.dcm"})
                                          fs::copy_file(devodirtest::pydicomFile(name), fs::path(f) / name);
                                  }},
                      // Pixels that end early, a file that is no DICOM, an empty one.
                      AheadFolder{"BrokenFiles",
                                  [](const std::string& f) {
                                      WriteAheadDemo(f, 6);
                                      fs::copy_file(devodirtest::pydicomFile("MR_truncated.dcm"),
                                                    fs::path(f) / "MR_truncated.dcm");
                                      std::ofstream(f + "/IM0003a") << "no DICOM here";
                                      std::ofstream(f + "/IM0004a");
                                  }}),
    [](const ::testing::TestParamInfo<AheadFolder>& info) { return std::string(info.param.name); });

// Passes the log on and calls `seen` when a line with the marker is written
// (on the thread that writes it): the moment the import opens the series.
class AheadLogWatch : public std::streambuf
{
public:
    AheadLogWatch(std::ostream& out, std::string marker, std::function<void()> seen)
        : m_out(out), m_marker(std::move(marker)), m_seen(std::move(seen))
    {
    }

protected:
    int_type overflow(int_type c) override
    {
        if (c != traits_type::eof()) {
            const char ch = traits_type::to_char_type(c);
            xsputn(&ch, 1);
        }
        return traits_type::not_eof(c);
    }
    std::streamsize xsputn(const char* s, std::streamsize n) override
    {
        m_out.write(s, n);
        m_text.append(s, static_cast<size_t>(n));
        if (!m_done && m_text.find(m_marker) != std::string::npos) {
            m_done = true;
            m_seen();
        }
        return n;
    }

private:
    std::ostream& m_out;
    std::string m_marker;
    std::function<void()> m_seen;
    std::string m_text;
    bool m_done = false;
};

// The workers' pictures are held until the import opens the series: it
// opens while pictures are still drawn and before the index is written; both
// follow before the import returns. With `closing`, the program is closed at
// that moment.
struct HeldImport
{
    bool indexAtOpening = true;
    size_t picturesAtOpening = 0;
    size_t seriesAtOpening = 0;
    bool opened = false;
};

class ScanAheadHeld : public ScanAheadTest
{
protected:
    static constexpr int32_t Files = 8;

    // A log capture runs meanwhile: the import's lines go through the watch to it.
    HeldImport importHeld(const std::string& path, bool closing)
    {
        WriteAheadDemo(path, Files);
        AheadRenderGate gate;
        gate.exempt = ctstudy::DemoFileName(2);   // the first picture the workers draw is waited for
        gate.render = form->ImagingEntries.P_GenerateLeadBitmap;
        g_aheadGate = &gate;
        form->ImagingEntries.P_GenerateLeadBitmap = GatedAheadRender;

        HeldImport seen;
        bool waited = false;
        form->ProcessMessagesCall = [&] {
            // Once the rows are in the trees, every picture has been handed
            // to the workers: one of them holds a picture. (Counting the
            // calls instead waited, on a busy machine, before the pictures
            // were handed over, for ever.)
            if (waited || Count(downloadsTree(), 2) == 0)
                return;
            waited = true;
            EXPECT_TRUE(gate.waitForHeld()) << "no thumbnail worker took a picture of the folder within "
                                            << devodirtest::WaitBound.count() << " s of its rows going in";
        };
        AheadLogWatch watch(*::LogStream, "Start-up phase import opening the series", [&] {
            seen.opened = true;
            seen.indexAtOpening = fs::exists(path + "/content.inv");
            seen.picturesAtOpening = AheadThumbFiles(path).size();
            seen.seriesAtOpening = Count(downloadsTree(), 2);
            drawSeriesRowsWithoutPictures();
            if (closing)
                StopFlag = true;
            gate.release();
        });
        // The log is a file stream: one whose buffer is the watch.
        std::ofstream watched;
        static_cast<std::ostream&>(watched).rdbuf(&watch);
        std::ofstream* const captured = ::LogStream;
        {
            QVGuard guard(::LogLock, false, true);
            ::LogStream = &watched;
        }
        ImportFolder = path;
        EXPECT_EQ(form->ScanImportFolder(), 0);
        {
            QVGuard guard(::LogLock, false, true);
            ::LogStream = captured;
        }
        form->ImagingEntries.P_GenerateLeadBitmap = gate.render;
        form->ProcessMessagesCall = [] {};
        g_aheadGate = nullptr;
        EXPECT_TRUE(seen.opened);
        EXPECT_TRUE(waited) << "the rows never went into the downloads tree while messages were processed";
        return seen;
    }
};

TEST_F(ScanAheadHeld, TheSeriesOpensBeforeThePicturesAndTheIndexAreWritten)
{
    const std::string path = folder("held");
    devodirtest::LogCapture log(QV_LOG_DEBUG);
    const HeldImport seen = importHeld(path, false);

    EXPECT_FALSE(seen.indexAtOpening);
    EXPECT_LT(seen.picturesAtOpening, size_t(Files));
    EXPECT_GE(seen.seriesAtOpening, 1u);
    // Once the import returns, everything is there.
    EXPECT_EQ(AheadThumbFiles(path).size(), size_t(Files));
    const std::string reference = folder("reference");
    WriteAheadDemo(reference, Files);
    EXPECT_EQ(folderimport::WithoutModifiedTimes(devodirtest::readFile(path + "/content.inv")),
              folderimport::WithoutModifiedTimes(sequentialIndex(reference)));
    expectSeriesPicturesDrawnAgain();
    EXPECT_EQ(log.count("Start-up phase import pictures and index made"), 1u);
}

TEST_F(ScanAheadHeld, AProgramClosedWhilePicturesAreDrawnKeepsNoIndexAndNoHalfPicture)
{
    const std::string path = folder("closed");
    devodirtest::LogCapture log(QV_LOG_DEBUG);
    const HeldImport seen = importHeld(path, true);

    EXPECT_FALSE(seen.indexAtOpening);
    EXPECT_FALSE(fs::exists(path + "/content.inv"));
    for (const auto& [name, bytes] : AheadThumbFiles(path)) {
        EXPECT_EQ(fs::path(name).extension(), ".bmp") << name;
        QImage picture;
        EXPECT_TRUE(picture.loadFromData(reinterpret_cast<const uchar*>(bytes.data()), int(bytes.size()))) << name;
    }
    // The next import of the folder scans it again.
    StopFlag = false;
    ImportFolder = path;
    EXPECT_EQ(form->ScanImportFolder(), 0);
    EXPECT_EQ(devodirtest::readFile(path + "/content.inv").substr(0, 3), "8\r\n");
}

} // namespace

// The thumbnails of a folder import made on worker threads: the rows and the
// picture files are the bytes the import makes when it draws each picture
// itself before its row, failures included; a cancelled batch adds only the
// rows before its first dropped picture and leaves no file half written.

#include "AddImportFile.h"
#include "ConvertedDicom.h"
#include "ControllerGlobals.h"
#include "DemoStudy.h"
#include "DevodirTestSupport.h"
#include "ImagingEntries.h"
#include "ImportTestSupport.h"
#include "ImportThumbnailBatch.h"
#include "OfflineThumbnailQueue.h"
#include "OfflineThumbnails.h"
#include "QVLog.h"
#include "ScanListRows.h"
#include "SettingsGlobals.h"
#include "TDataMan.h"
#include "TListView.h"
#include "TNEWDATAFORM.h"

#include <QImage>
#include <QString>

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <memory>
#include <set>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

namespace {

namespace fs = std::filesystem;

std::string FileBytes(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::ostringstream bytes;
    bytes << in.rdbuf();
    return bytes.str();
}

// What one import of a folder left: its rows (the row number as its distance
// from the first row's), the bytes of every picture a row names, and the
// patient later reports would belong to.
struct ImportResult
{
    std::vector<std::vector<std::string>> rows;
    std::map<std::string, std::string> pictures;
    int32_t rowNumbersUsed = 0;
    std::string reportPatient;
    // The import's warnings and errors, without their time and source line.
    std::vector<std::string> warnings;
    // Its INFO lines, the same way.
    std::vector<std::string> notes;
};

class ImportThumbnailBatchTest : public importtest::ImportStoreForm
{
protected:
    // The files of the folder in the import's order.
    std::vector<std::string> files(const std::string& folder) const
    {
        std::vector<std::string> names;
        for (const auto& entry : fs::directory_iterator(folder))
            if (entry.is_regular_file())
                names.push_back(entry.path().string());
        std::sort(names.begin(), names.end());
        return names;
    }

    // Imports the folder's files as the folder import does: with a batch of
    // `threads` workers, or (threads 0) each picture drawn before its row.
    // Starts from an unset window and no pictures, as a fresh import does.
    // With `wentAhead` the batch is asked to add its rows ahead of their
    // pictures (and says whether it did); the rows whose pictures then
    // failed are left out of the result, as the import leaves them out of
    // the index.
    ImportResult import(const std::string& folder, int32_t threads, size_t* deferred = nullptr,
                        bool* wentAhead = nullptr)
    {
        std::error_code ec;
        if (fs::is_directory(folder + "/Thumb"))
            fs::remove_all(folder + "/Thumb", ec);
        fs::remove_all(temp.path() + "/Devodir", ec);
        if (afterCleanup)
            afterCleanup();
        *store.GetCWStruct(0, 0) = tagCW{};
        LastImportPatientName.clear();
        const std::shared_ptr<TListView> list = TNEWDATAFORM::MakeImportList();
        const int32_t firstNumber = ImportRowNumber;
        devodirtest::LogCapture log(QV_LOG_INFO);
        std::unique_ptr<ImportThumbnailBatch> batch;
        if (threads > 0)
            batch = std::make_unique<ImportThumbnailBatch>(form->ImagingEntries, threads);
        size_t mostWaiting = 0;
        for (const std::string& file : files(folder)) {
            uint32_t size = 0;
            form->AddImportFile(file, size, list.get(), 1, batch.get());
            if (batch)
                mostWaiting = std::max(mostWaiting, batch->Pending());
        }
        const int32_t before = list->Items().Count();
        if (batch && wentAhead != nullptr)
            *wentAhead = batch->AddRowsAhead();
        if (batch)
            batch->Finish();
        if (deferred != nullptr)
            *deferred = mostWaiting;
        std::vector<size_t> unmade = batch ? batch->UnmadeAhead() : std::vector<size_t>();

        ImportResult result;
        for (int32_t i = 0; i < list->Items().Count(); ++i) {
            if (i >= before && std::count(unmade.begin(), unmade.end(), size_t(i - before)) != 0)
                continue;
            const TListItem* item = list->Items().Item(i);
            std::vector<std::string> row{item->Caption};
            for (size_t c = 0; c < item->SubItems.size(); ++c)
                row.push_back(c == 9 ? std::to_string(std::stoi(item->SubItem(c)) - firstNumber) : item->SubItem(c));
            result.rows.push_back(row);
            result.pictures[ScanValue(*item, ScanColumn::Thumbnail)] =
                FileBytes(ScanValue(*item, ScanColumn::Thumbnail));
        }
        result.rowNumbersUsed = ImportRowNumber - firstNumber;
        result.reportPatient = LastImportPatientName;
        for (const std::string& line : log.lines())
            for (const char* source : {"AddImportFile:", "ScanImportFolder:"})
                if (const size_t at = line.find(source); at != std::string::npos)
                    (line.find("[INFO ]") != std::string::npos ? result.notes : result.warnings)
                        .push_back(line.substr(at, line.find("\t\t\t\t[ FILE:", at) - at));
        return result;
    }

    // Run after the import's cleanup, before its files are read.
    std::function<void()> afterCleanup;
};

// ---- the same rows and pictures as one picture after the other

struct FolderCase
{
    const char* name;
    std::function<void(const std::string& folder)> fill;
    size_t madeUnderTemp = 0;   // pictures that could not go beside their image
    bool rowsGoAhead = true;    // the rows may be added before their pictures are made
};

std::ostream& operator<<(std::ostream& out, const FolderCase& c) { return out << c.name; }

void CopyPydicom(const std::string& folder, const std::vector<std::string>& names)
{
    for (const std::string& name : names) {
        const fs::path source = devodirtest::pydicomFile(name);
        ASSERT_TRUE(fs::exists(source)) << source;
        fs::copy_file(source, fs::path(folder) / name);
    }
}

void WriteDemo(const std::string& folder, int32_t files)
{
    std::string error;
    ASSERT_TRUE(ctstudy::WriteDemoStudy(folder, error)) << error;
    for (int32_t n = files + 1; n <= ctstudy::DemoFileCount; ++n)
        fs::remove(fs::path(folder) / ctstudy::DemoFileName(n));
}

class ThumbnailBatchFolders : public ImportThumbnailBatchTest, public ::testing::WithParamInterface<FolderCase>
{
};

TEST_P(ThumbnailBatchFolders, GiveTheRowsAndPicturesOfOnePictureAfterTheOther)
{
    const std::string folder = images.path() + "/study";
    fs::create_directories(folder);
    GetParam().fill(folder);
    const ImportResult sequential = import(folder, 0);
    size_t deferred = 0;
    const ImportResult batched = import(folder, 3, &deferred);

    ASSERT_FALSE(sequential.rows.empty());
    EXPECT_GT(deferred, 0u) << "no picture was left to the workers";
    EXPECT_EQ(batched.rows, sequential.rows);
    EXPECT_EQ(batched.rowNumbersUsed, sequential.rowNumbersUsed);
    EXPECT_EQ(batched.reportPatient, sequential.reportPatient);
    EXPECT_EQ(batched.warnings, sequential.warnings);
    // Pictures that go under TEMP (a read-only folder, a disc) are a normal
    // case: no warning, and one INFO line of the folder import however many
    // pictures went there.
    const auto underTemp = [](const std::vector<std::string>& lines) {
        return std::count_if(lines.begin(), lines.end(), [](const std::string& line) {
            return line.find("made under TEMP") != std::string::npos;
        });
    };
    EXPECT_EQ(underTemp(sequential.warnings), 0);
    EXPECT_EQ(underTemp(batched.warnings), 0);
    EXPECT_EQ(underTemp(batched.notes), GetParam().madeUnderTemp > 0 ? 1 : 0)
        << ::testing::PrintToString(batched.notes);
    EXPECT_EQ(std::count_if(batched.pictures.begin(), batched.pictures.end(),
                            [](const auto& picture) {
                                return picture.first.find("/OfflineThumbs/") != std::string::npos;
                            }),
              static_cast<std::ptrdiff_t>(GetParam().madeUnderTemp));
    ASSERT_EQ(batched.pictures.size(), sequential.pictures.size());
    for (const auto& [path, bytes] : sequential.pictures) {
        EXPECT_FALSE(bytes.empty()) << path;
        EXPECT_TRUE(batched.pictures.at(path) == bytes) << path << " differs";
    }

    // The rows added before their pictures are made: once the pictures are
    // waited for, the same rows, pictures and log lines.
    bool wentAhead = false;
    const ImportResult ahead = import(folder, 3, nullptr, &wentAhead);
    EXPECT_EQ(wentAhead, GetParam().rowsGoAhead);
    EXPECT_EQ(ahead.rows, sequential.rows);
    EXPECT_EQ(ahead.rowNumbersUsed, sequential.rowNumbersUsed);
    EXPECT_EQ(ahead.reportPatient, sequential.reportPatient);
    EXPECT_EQ(ahead.warnings, sequential.warnings);
    ASSERT_EQ(ahead.pictures.size(), sequential.pictures.size());
    for (const auto& [path, bytes] : sequential.pictures)
        EXPECT_TRUE(ahead.pictures.at(path) == bytes) << path << " differs";
}

INSTANTIATE_TEST_SUITE_P(
    Folders, ThumbnailBatchFolders,
    ::testing::Values(
        FolderCase{"DemoStudy", [](const std::string& folder) { WriteDemo(folder, ctstudy::DemoFileCount); }},
        // Grey and colour, compressed and plain, a multi-frame image, big
        // endian: the pictures the workers take and those the import keeps.
        FolderCase{"Pydicom",
                   [](const std::string& folder) {
                       CopyPydicom(folder, {"CT_small.dcm", "MR_small.dcm", "MR_small_RLE.dcm", "JPEG2000.dcm",
                                            "JPGExtended.dcm", "MR_small_bigendian.dcm", "SC_rgb_rle.dcm",
                                            "SC_rgb_rle_2frame.dcm", "liver_1frame.dcm", "image_dfl.dcm",
                                            "MR_small_jpeg_ls_lossless.dcm"});
                   }},
        // A file whose pixels end early (its picture is drawn black), one
        // that is no DICOM, an empty one: rows only for what reads.
        FolderCase{"BrokenFiles",
                   [](const std::string& folder) {
                       WriteDemo(folder, 6);
                       CopyPydicom(folder, {"MR_truncated.dcm"});
                       std::ofstream(folder + "/IM0003a") << "no DICOM here";
                       std::ofstream(folder + "/IM0004a");
                   }},
        // No thumbnail folder can be made beside the images: every picture
        // goes below TEMP, which the import says once.
        FolderCase{"ThumbFolderBlocked",
                   [](const std::string& folder) {
                       WriteDemo(folder, 8);
                       std::ofstream(folder + "/Thumb") << "a file where the folder would be";
                   },
                   8, false}),
    [](const ::testing::TestParamInfo<FolderCase>& info) { return std::string(info.param.name); });

// ---- pictures that cannot be stored anywhere

// Neither beside the images (a CD, another user's folder) nor under TEMP (a
// temporary folder that is not the user's, a full disk) can a picture be
// stored: every image is still listed, without its picture, whether the
// import draws the pictures itself, hands them to the workers or adds the
// rows ahead of them.
TEST_F(ImportThumbnailBatchTest, ImagesWhosePicturesCannotBeStoredAreListedWithoutThem)
{
    const std::string folder = images.path() + "/study";
    fs::create_directories(folder);
    WriteDemo(folder, 5);
    std::ofstream(folder + "/Thumb") << "a file where the folder would be";
    afterCleanup = [this] { std::ofstream(temp.path() + "/Devodir") << "a file where the folder would be"; };
    for (const int32_t threads : {0, 3}) {
        for (const bool ahead : {false, true}) {
            if (threads == 0 && ahead)
                continue;
            SCOPED_TRACE(std::to_string(threads) + " workers" + (ahead ? ", rows ahead" : ""));
            bool wentAhead = false;
            const ImportResult result = import(folder, threads, nullptr, ahead ? &wentAhead : nullptr);
            ASSERT_EQ(result.rows.size(), 5u) << ::testing::PrintToString(result.warnings);
            for (const std::vector<std::string>& row : result.rows)
                EXPECT_EQ(row.at(15), "") << row.at(5) << " names a picture that was not stored";
            EXPECT_EQ(result.rowNumbersUsed, 5);
            // Each failed picture is named in the log.
            EXPECT_EQ(std::count_if(result.warnings.begin(), result.warnings.end(),
                                    [](const std::string& line) { return line.find("thumbnail of") != std::string::npos; }),
                      5);
            EXPECT_FALSE(wentAhead);
        }
    }
}

// ---- the window of each picture

// A CT and a phantom of values 0..6 (made by DCMTK's img2dcm) in one folder:
// each picture is windowed by its own file's pixels, as when the file is
// imported alone, whichever comes first and whether the workers draw it or
// the import itself.
TEST_F(ImportThumbnailBatchTest, EachPictureHasTheWindowOfItsOwnFile)
{
    const std::string ct = devodirtest::pydicomFile("CT_small.dcm").string();
    ASSERT_TRUE(devodirtest::SetupPydicomFile(ct));
    const std::string phantom = images.path() + "/phantom.dcm";
    devodirtest::BmpPicture values{7, 7, false, {}};
    for (int32_t y = 0; y < values.height; ++y)
        for (int32_t x = 0; x < values.width; ++x)
            values.pixels.push_back(static_cast<uint8_t>((x + y) % 7));
    ASSERT_TRUE(devodirtest::ConvertWithImg2dcm(values, phantom));

    // The picture a file gets imported alone.
    const auto alone = [this](const std::string& source) {
        const std::string folder = images.path() + "/alone-" + fs::path(source).stem().string();
        fs::create_directories(folder);
        fs::copy_file(source, folder + "/IM1");
        const ImportResult result = import(folder, 0);
        EXPECT_EQ(result.pictures.size(), 1u) << source;
        return result.pictures.empty() ? std::string() : result.pictures.begin()->second;
    };
    const std::map<std::string, std::string> picture{{ct, alone(ct)}, {phantom, alone(phantom)}};
    // Alone, the phantom shows its seven values as greys.
    const QImage shown = QImage::fromData(
        reinterpret_cast<const uchar*>(picture.at(phantom).data()), static_cast<int>(picture.at(phantom).size()), "BMP");
    ASSERT_FALSE(shown.isNull());
    std::set<QRgb> greys;
    for (int32_t y = 0; y < shown.height(); ++y)
        for (int32_t x = 0; x < shown.width(); ++x)
            greys.insert(shown.pixel(x, y));
    EXPECT_GE(greys.size(), 7u);

    for (const bool ctFirst : {true, false}) {
        for (const int32_t threads : {0, 3}) {
            SCOPED_TRACE(std::string(ctFirst ? "CT first" : "phantom first") + ", " + std::to_string(threads) +
                         " workers");
            const std::string folder = images.path() + "/pair-" + (ctFirst ? "ct" : "phantom") + "-first-" +
                                       std::to_string(threads);
            fs::create_directories(folder);
            const std::map<std::string, std::string> source{{folder + "/IM1", ctFirst ? ct : phantom},
                                                            {folder + "/IM2", ctFirst ? phantom : ct}};
            for (const auto& [file, original] : source)
                fs::copy_file(original, file);
            const ImportResult result = import(folder, threads);
            ASSERT_EQ(result.rows.size(), 2u);
            for (const std::vector<std::string>& row : result.rows) {
                // The caption, then column 4 (the file) and column 14 (its picture).
                const std::string& file = row.at(5);
                EXPECT_TRUE(result.pictures.at(row.at(15)) == picture.at(source.at(file)))
                    << file << " (" << source.at(file) << ") is drawn with another file's window";
            }
        }
    }
}

// ---- cancelling

// A named pipe as an image file: a worker that opens it to read waits until
// someone opens its other end, so the test knows which job runs.
class BlockingImage
{
public:
    explicit BlockingImage(const std::string& path) : m_path(path) { ::mkfifo(path.c_str(), 0600); }
    // Lets the reader on: opens the writing end (waiting for a reader) on a
    // thread of its own and closes it again; the reader sees an empty file.
    void release()
    {
        m_writer = std::thread([this] {
            const int fd = ::open(m_path.c_str(), O_WRONLY | O_CLOEXEC);
            if (fd >= 0)
                ::close(fd);
        });
    }
    // Ends a writer still waiting for a reader that never came.
    ~BlockingImage()
    {
        if (!m_writer.joinable())
            return;
        const int fd = ::open(m_path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
        m_writer.join();
        if (fd >= 0)
            ::close(fd);
    }

private:
    std::string m_path;
    std::thread m_writer;
};

OfflineThumbnailRecipe RecipeOf(const std::string& file, const std::string& folder)
{
    OfflineThumbnailRecipe recipe;
    recipe.FileName = file;
    recipe.Path = folder + "/Thumb/" + fs::path(file).filename().string() + ".bmp";
    recipe.DisplayWidth = ctstudy::DemoImageSize;
    recipe.DisplayHeight = ctstudy::DemoImageSize;
    return recipe;
}

std::vector<std::string> TemporaryFiles(const std::string& folder)
{
    std::vector<std::string> left;
    std::error_code ec;
    for (const auto& entry : fs::directory_iterator(folder + "/Thumb", ec))
        if (entry.path().extension() == ".tmp")
            left.push_back(entry.path().string());
    return left;
}

TEST_F(ImportThumbnailBatchTest, CancelDropsThePicturesNotBegunAndFinishesTheOneUnderWay)
{
    const std::string folder = images.path() + "/study";
    WriteDemo(folder, 5);
    const std::string pipe = folder + "/IM0000";
    BlockingImage blocking(pipe);
    tagCW cw;
    cw.Centre = 40;
    cw.Width = 400;
    {
        OfflineThumbnailQueue queue(form->ImagingEntries, 1);
        queue.Add(RecipeOf(pipe, folder), std::nullopt, tagCtrl{}, cw);
        for (int32_t n = 1; n <= 5; ++n)
            queue.Add(RecipeOf(folder + "/" + ctstudy::DemoFileName(n), folder), std::nullopt, tagCtrl{}, cw);
        // The one worker has begun the pipe's picture and waits in it.
        EXPECT_TRUE(devodirtest::WaitUntil([&queue] { return queue.Begun() != 0; }))
            << "the worker did not begin the pipe's picture";
        queue.Cancel();
        blocking.release();

        const OfflineThumbnailQueue::Outcome first = queue.Wait(0);
        EXPECT_TRUE(first.Made);
        EXPECT_FALSE(first.Cancelled);
        QImage picture;
        EXPECT_TRUE(picture.load(QString::fromStdString(first.Path))) << "the picture under way is whole";
        for (size_t job = 1; job <= 5; ++job) {
            EXPECT_TRUE(queue.Wait(job).Cancelled) << job;
            EXPECT_FALSE(fs::exists(RecipeOf(folder + "/" + ctstudy::DemoFileName(int32_t(job)), folder).Path)) << job;
        }
        // Jobs added after a cancel run as usual.
        const size_t later = queue.Add(RecipeOf(folder + "/IM0001", folder), std::nullopt, tagCtrl{}, cw);
        EXPECT_TRUE(queue.Wait(later).Made);
    }
    EXPECT_TRUE(TemporaryFiles(folder).empty());
}

TEST_F(ImportThumbnailBatchTest, ACancelledBatchAddsTheRowsBeforeItsFirstDroppedPicture)
{
    const std::string folder = images.path() + "/study";
    WriteDemo(folder, 12);
    const ImportResult sequential = import(folder, 0);
    ASSERT_EQ(sequential.rows.size(), 12u);

    std::error_code ec;
    fs::remove_all(folder + "/Thumb", ec);
    const std::shared_ptr<TListView> list = TNEWDATAFORM::MakeImportList();
    const int32_t firstNumber = ImportRowNumber;
    {
        ImportThumbnailBatch batch(form->ImagingEntries, 2);
        for (const std::string& file : files(folder)) {
            uint32_t size = 0;
            form->AddImportFile(file, size, list.get(), 1, &batch);
        }
        batch.Cancel();
        EXPECT_EQ(batch.Pending(), 0u);
    }
    // Whatever the workers had begun: the rows are the first ones of the
    // whole import, numbered without gaps, each with its whole picture.
    const int32_t added = list->Items().Count();
    ASSERT_LE(added, 12);
    EXPECT_EQ(ImportRowNumber - firstNumber, added);
    for (int32_t i = 0; i < added; ++i) {
        const TListItem* item = list->Items().Item(i);
        EXPECT_EQ(ScanValue(*item, ScanColumn::File), sequential.rows[size_t(i)][5]);
        EXPECT_EQ(std::stoi(ScanValue(*item, ScanColumn::RowNumber)) - firstNumber, i);
        EXPECT_TRUE(FileBytes(ScanValue(*item, ScanColumn::Thumbnail)) ==
                    sequential.pictures.at(ScanValue(*item, ScanColumn::Thumbnail)))
            << ScanValue(*item, ScanColumn::Thumbnail);
    }
    EXPECT_TRUE(TemporaryFiles(folder).empty());
}

} // namespace

// The datasets of reconstructed images, read back from their memory files
// with DCMTK and through the imaging library.

#include "MprTestSupport.h"

#include "MprNumberText.h"
#include "QVDicomDataset.h"
#include "QVTagAddress.h"

#include <dcmtk/dcmdata/dcdeftag.h>
#include <dcmtk/dcmdata/dcistrmb.h>
#include <dcmtk/dcmdata/dcmetinf.h>
#include <dcmtk/oflog/oflog.h>

#include <fcntl.h>
#include <unistd.h>

#include <array>
#include <cmath>
#include <cstring>

namespace {

using mprtest::MprForm;

using mprtest::Source;
using mprtest::Target;

// Catches what DCMTK writes to standard error while it lives.
class StderrCapture
{
public:
    // Points the process's standard error at a file in a temporary folder. The redirection works
    // on the file descriptor, so it also catches output that does not go through the `stderr`
    // stream.
    StderrCapture() : m_folder("devodir-stderr"), m_path(m_folder.file("stderr.txt"))
    {
        // Text still buffered from before the capture has to reach the real standard error now, or
        // it would end up in the file.
        std::fflush(stderr);
        // The duplicate keeps the original target open while descriptor 2 points at the file;
        // restore() needs it to switch back.
        m_saved = ::dup(STDERR_FILENO);
        const int file = ::open(m_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        ::dup2(file, STDERR_FILENO);
        ::close(file);
    }
    ~StderrCapture() { restore(); }
    // Ends the capture before reading, so the file is complete. Whatever is written afterwards
    // goes to the real standard error and is missing from the result.
    std::string text()
    {
        restore();
        return devodirtest::readFile(m_path);
    }

private:
    void restore()
    {
        // Makes a second call harmless: text() restores first, and the destructor then finds -1
        // and does nothing.
        if (m_saved < 0)
            return;
        // Flushed while descriptor 2 still points at the file, so the last buffered text is
        // captured rather than printed.
        std::fflush(stderr);
        ::dup2(m_saved, STDERR_FILENO);
        ::close(m_saved);
        m_saved = -1;
    }
    // Must stay declared before m_path, which is initialised from it.
    devodirtest::TempFolder m_folder;
    std::string m_path;
    int m_saved = -1;
};

// Holds everything one BuildMprDataset call fills in: the dataset of the image, the dataset of its
// series row, and the memory file with its length. The memory file ends with the pixel-data
// header, so the pixels themselves are not part of it.
struct Built
{
    QVDicomDataset image;
    QVDicomDataset series;
    int32_t fileLength = 0;
    std::vector<uint8_t> file;
};

class MprDataset : public MprForm
{
protected:
    // Warnings must be logged for the tests that search the captured text for "W:". At the ERROR
    // level, which the destructor sets for the tests that follow, those searches would find
    // nothing whatever happened.
    MprDataset() { OFLog::configure(OFLogger::WARN_LOG_LEVEL); }
    ~MprDataset() override { OFLog::configure(OFLogger::ERROR_LOG_LEVEL); }

    // An axial source of `count` 8 x 8 images whose ImageComments name them.
    bool loadSource(int32_t count, std::function<void(int32_t k, DcmDataset&)> edit = nullptr,
                    std::vector<double> orientation = {1, 0, 0, 0, 1, 0})
    {
        ctstudy::VolumeSpec spec;
        spec.Count = count;
        spec.Rows = 8;
        spec.Columns = 8;
        spec.Orientation = std::move(orientation);
        // Runs for each source image with k counted from 1. The callback is captured by value and
        // runs last, so a test can delete or overwrite what was set before it. The comment and the
        // echo time both carry k, which lets a test see from a built value which source image it
        // came from.
        spec.Edit = [edit](int32_t k, DcmDataset& d) {
            d.putAndInsertString(DCM_ImageComments, ("image " + std::to_string(k)).c_str());
            d.putAndInsertString(DCM_EchoTime, (std::to_string(k) + ".5").c_str());
            d.putAndInsertString(DCM_WindowCenterWidthExplanation, "WINDOW1");
            if (edit)
                edit(k, d);
        };
        return loadVolume(spec, Source);
    }
    // All target images get the same position 4, so they differ in number but not in place. A test
    // that needs different places calls makeTarget itself.
    void target(int32_t kind, int32_t count) { makeTarget(kind, std::vector<int32_t>(static_cast<size_t>(count), 4)); }
    // Builds target image `image`, counted from 1, with 16 rows and 8 columns unless told
    // otherwise. The source must be loaded and the target made beforehand.
    std::unique_ptr<Built> build(int32_t image, int32_t rows = 16, int32_t columns = 8, float slope = 1.0f,
                                 float intercept = -1024.0f)
    {
        auto built = std::make_unique<Built>();
        // BuildMprDataset takes the intercept before the slope, the reverse of this helper's own
        // parameters. Both are floats, so a mix-up would compile without a word.
        engine->BuildMprDataset(&built->image, &built->series, intercept, slope, built->fileLength, built->file, 16,
                                rows, columns, Source, image, Target);
        return built;
    }
    static std::string value(IQVDataset& d, uint16_t group, uint16_t element)
    {
        return d.getElementValue(QVTagAddress(group, element, 0));
    }
    // DICOM pads text to an even length, so the five characters of "ACC-7" may come back with a
    // blank behind them. Only trailing blanks are removed.
    static std::string trimmedValue(IQVDataset& d, uint16_t group, uint16_t element)
    {
        std::string text = value(d, group, element);
        while (!text.empty() && text.back() == ' ')
            text.pop_back();
        return text;
    }
    // Gives -999 for a missing element, a value no test expects, so the comparison fails instead
    // of a null pointer being followed.
    static float real(IQVDataset& d, uint16_t group, uint16_t element)
    {
        const std::unique_ptr<IQVDataElement> found = d.getElement(QVTagAddress(group, element, 0));
        return found ? found->getFloat32() : -999.0f;
    }
    // Asks for the element itself, because an attribute can be present and still hold empty text.
    static bool has(IQVDataset& d, uint16_t group, uint16_t element)
    {
        return d.getElement(QVTagAddress(group, element, 0)) != nullptr;
    }
    // The memory file followed by zero pixels, as the object block holds it.
    static std::vector<uint8_t> block(const Built& built, size_t pixelBytes)
    {
        std::vector<uint8_t> bytes(built.file);
        // The pixel-data header at the end of the file announces a length, so a reader needs that
        // many bytes behind it. For 300 rows of 512 columns at 2 bytes each, pixelBytes is 307200.
        bytes.resize(bytes.size() + pixelBytes, 0);
        return bytes;
    }
    // Parses the bytes as a complete DICOM file. The stream reads straight from the caller's
    // buffer, so the vector must live until the read is over.
    static OFCondition readBack(const std::vector<uint8_t>& bytes, DcmFileFormat& file)
    {
        DcmInputBufferStream stream;
        stream.setBuffer(bytes.data(), static_cast<offile_off_t>(bytes.size()));
        // Without the end mark DCMTK would treat the end of the buffer as a pause and wait for
        // more data.
        stream.setEos();
        file.transferInit();
        const OFCondition status = file.read(stream);
        file.transferEnd();
        return status;
    }
    // A navigator study of the source's UID with series rows of these numbers.
    void studyInTree(const std::vector<std::string>& numbers)
    {
        rows.push_back(std::make_unique<QVDicomDataset>());
        // The UID must equal the study UID of the source, since that is what ties this tree node
        // to the source images.
        seriestest::putText(*rows.back(), 0x0020, 0x000D, "2.25.1001");
        items.push_back(std::make_unique<TItemData>(rows.back().get()));
        items.back()->SetStudy(1);
        TElTreeItem* study = tree.Items().AddChild(nullptr, "Studie");
        study->Data = items.back().get();
        for (const std::string& number : numbers) {
            rows.push_back(std::make_unique<QVDicomDataset>());
            seriestest::putText(*rows.back(), 0x0020, 0x0011, number);
            items.push_back(std::make_unique<TItemData>(rows.back().get()));
            items.back()->SetSeries(1);
            tree.Items().AddChild(study, number)->Data = items.back().get();
        }
    }
    // Gives one source image a server dataset with the study UID of the tree made by studyInTree.
    // Ownership passes to the store.
    void serverDatasetOfSourceImage(int32_t image)
    {
        auto row = std::make_unique<QVDicomDataset>();
        seriestest::putText(*row, 0x0020, 0x000D, "2.25.1001");
        store.GetDataChange(Source, image)->ServerDataset = std::move(row);
    }

    // Owns the datasets that the tree's items point to. Each one lies on the heap, so its address
    // stays the same when the vector grows.
    std::vector<std::unique_ptr<QVDicomDataset>> rows;
};

TEST_F(MprDataset, ValuesComeFromTheMiddleSourceImage)
{
    // Pairs of source size and expected image: half the count, rounded down, but at least 1. So 1
    // gives 1, 4 gives 2 and 5 gives 2.
    for (const auto& [count, from] : {std::pair{1, 1}, std::pair{4, 2}, std::pair{5, 2}}) {
        SCOPED_TRACE("source of " + std::to_string(count));
        // Empties the slots so that neither source nor target of the previous round is left over
        // when the next volume is loaded.
        for (int32_t slot = 0; slot < 999; ++slot)
            store.UnloadSeries(slot);
        ASSERT_TRUE(loadSource(count));
        target(10, 2);
        std::unique_ptr<Built> built = build(1);
        EXPECT_EQ(value(built->image, 0x0020, 0x4000), "image " + std::to_string(from));
        EXPECT_EQ(value(built->image, 0x0018, 0x0081), std::to_string(from) + ".5");
    }
}

TEST_F(MprDataset, ImageDatasetReadsBackFromTheMemoryFile)
{
    ASSERT_TRUE(loadSource(4));
    target(10, 2);
    // Starts before the build, so that warnings from writing the file are caught as well as those
    // from reading it back.
    StderrCapture errors;
    std::unique_ptr<Built> built = build(1, 300, 512);
    // The 12-byte pixel-data header closes the file: OW, 512 x 300 x 2 bytes.
    ASSERT_GE(built->file.size(), 12u);
    ASSERT_EQ(built->fileLength, static_cast<int32_t>(built->file.size()));
    const uint8_t* header = built->file.data() + built->file.size() - 12;
    // The tag (7FE0,0010) in little-endian order, the value representation OW and two reserved
    // bytes. The text contains zero bytes, so it is compared by length and not as a C string.
    EXPECT_EQ(std::memcmp(header, "\xE0\x7F\x10\x00OW\x00\x00", 8), 0);
    uint32_t length = 0;
    std::memcpy(&length, header + 8, 4);
    EXPECT_EQ(length, 307200u);
    // A DICOM file starts with a 128-byte preamble, followed by these four letters.
    EXPECT_EQ(std::memcmp(built->file.data() + 128, "DICM", 4), 0);

    DcmFileFormat file;
    ASSERT_TRUE(readBack(block(*built, 307200), file).good());
    DcmDataset& d = *file.getDataset();
    OFString text;
    Uint16 number = 0;
    EXPECT_TRUE(d.findAndGetOFStringArray(DCM_ImageType, text).good());
    EXPECT_EQ(text, "DERIVED\\SECONDARY\\MPR");
    EXPECT_TRUE(d.findAndGetOFString(DCM_SOPClassUID, text).good());
    EXPECT_EQ(text, UID_CTImageStorage);
    EXPECT_TRUE(d.findAndGetUint16(DCM_Rows, number).good());
    EXPECT_EQ(number, 300);
    EXPECT_TRUE(d.findAndGetUint16(DCM_Columns, number).good());
    EXPECT_EQ(number, 512);
    EXPECT_TRUE(d.findAndGetOFString(DCM_SliceThickness, text).good());
    EXPECT_EQ(text, "2");
    EXPECT_TRUE(d.findAndGetOFString(DCM_EchoTime, text).good());
    // The source has four images and the second is the middle one, hence 2.5.
    EXPECT_EQ(text, "2.5");
    EXPECT_TRUE(d.findAndGetOFString(DCM_WindowCenter, text).good());
    EXPECT_EQ(text, "40");
    EXPECT_TRUE(d.findAndGetOFString(DCM_WindowCenterWidthExplanation, text).good());
    EXPECT_EQ(text, "WINDOW1");
    EXPECT_TRUE(d.findAndGetOFString(DCM_RescaleSlope, text).good());
    EXPECT_EQ(text, "1");
    EXPECT_TRUE(d.findAndGetOFString(DCM_RescaleIntercept, text).good());
    EXPECT_EQ(text, "-1024");
    EXPECT_TRUE(d.findAndGetUint16(DCM_BitsStored, number).good());
    EXPECT_EQ(number, 16);
    EXPECT_TRUE(d.findAndGetOFString(DCM_SOPInstanceUID, text).good());
    EXPECT_EQ(text.substr(0, 5), "2.25.");
    Uint16* pixels = nullptr;
    EXPECT_TRUE(d.findAndGetUint16Array(DCM_PixelData, const_cast<const Uint16*&>(pixels)).good());
    // The meta information as DCMTK fills it.
    DcmMetaInfo& meta = *file.getMetaInfo();
    EXPECT_TRUE(meta.findAndGetOFString(DCM_TransferSyntaxUID, text).good());
    EXPECT_EQ(text, UID_LittleEndianExplicitTransferSyntax);
    OFString sop;
    // The instance UID in the meta information has to repeat the one in the dataset, so both are
    // read and compared.
    d.findAndGetOFString(DCM_SOPInstanceUID, sop);
    EXPECT_TRUE(meta.findAndGetOFString(DCM_MediaStorageSOPInstanceUID, text).good());
    EXPECT_EQ(text, sop);
    EXPECT_TRUE(meta.findAndGetOFString(DCM_ImplementationClassUID, text).good());
    EXPECT_EQ(text, OFFIS_IMPLEMENTATION_CLASS_UID);
    const std::string warnings = errors.text();
    EXPECT_EQ(warnings.find("W:"), std::string::npos) << warnings;
}

TEST_F(MprDataset, TheBlockLoadsThroughTheImagingLibrary)
{
    ASSERT_TRUE(loadSource(4));
    target(10, 2);
    std::unique_ptr<Built> built = build(1, 300, 512);
    const std::vector<uint8_t> bytes = block(*built, 307200);
    // GHND gives a movable block filled with zeros. Its handle is no pointer, so it must be locked
    // for the copy and unlocked again.
    HGLOBAL object = GlobalAlloc(GHND, bytes.size());
    std::memcpy(GlobalLock(object), bytes.data(), bytes.size());
    GlobalUnlock(object);
    // Starts after the build, so only what the imaging library's calls write is examined.
    StderrCapture errors;
    tagData header{};
    EXPECT_GE(form->ImagingEntries.P_GetDOHeaderInfoEx(object, &header, 0), 0);
    EXPECT_EQ(header.DisplayWidth, 512);
    EXPECT_EQ(header.DisplayHeight, 300);
    EXPECT_EQ(header.BitsAllocated, 16);
    EXPECT_STREQ(header.Modality, "CT");
    // The pixels follow the memory file directly, so the offset the library finds must equal the
    // file's length.
    EXPECT_EQ(form->ImagingEntries.P_GetDOOffsetEx(object, nullptr), built->fileLength);
    // The library reads every object's meta elements as part of its dataset
    // and says so for any file; beyond that, nothing is found wrong.
    for (const std::string& line : devodirtest::splitLines(errors.text()))
        EXPECT_TRUE(line.find("W:") == std::string::npos || line.find("Invalid Element (0002,") != std::string::npos)
            << line;
    // The checks above are EXPECTs, which do not leave the test when they fail, so the block is
    // freed in that case too.
    GlobalFree(object);
}

TEST_F(MprDataset, ImagesOfOneSeriesShareItsTexts)
{
    ASSERT_TRUE(loadSource(4));
    target(10, 2);
    // 8001 and 8002 are taken in the source's study, so the new series must get 8003.
    studyInTree({"8001", "8002"});
    serverDatasetOfSourceImage(2);
    std::unique_ptr<Built> first = build(1);
    std::unique_ptr<Built> second = build(2);
    for (Built* built : {first.get(), second.get()}) {
        EXPECT_EQ(value(built->image, 0x0020, 0x0011), "8003");
        EXPECT_EQ(value(built->series, 0x0020, 0x0011), "8003");
        EXPECT_EQ(value(built->image, 0x0008, 0x103E), "mpr cor 5.0mm");
        EXPECT_EQ(value(built->image, 0x0020, 0x000E).substr(0, 5), "2.25.");
    }
    EXPECT_EQ(value(first->image, 0x0020, 0x000E), value(second->image, 0x0020, 0x000E));
    // The series UID is shared, but each image needs an instance UID of its own.
    EXPECT_NE(value(first->image, 0x0008, 0x0018), value(second->image, 0x0008, 0x0018));
    EXPECT_EQ(value(first->image, 0x0020, 0x0013), "1");
    EXPECT_EQ(value(second->image, 0x0020, 0x0013), "2");
    EXPECT_EQ(value(second->series, 0x0020, 0x0013), "2");
    // The target's record keeps the shared texts by index: 0 the series UID, 1 the description, 2
    // the series number.
    const SerieBilder& record = *store.HasSerieBilder(Target);
    EXPECT_EQ(record.ReconstructionTexts[0], value(first->image, 0x0020, 0x000E));
    EXPECT_EQ(record.ReconstructionTexts[1], "mpr cor 5.0mm");
    EXPECT_EQ(record.ReconstructionTexts[2], "8003");
}

TEST_F(MprDataset, WithoutServerDatasetTheSeriesNumberIs8001)
{
    ASSERT_TRUE(loadSource(4));
    target(10, 1);
    // The tree already has a series 8001, yet 8001 is expected again: without the server dataset
    // the numbers in the tree have no effect.
    studyInTree({"8001"});
    // Image 2 is the middle one of the four.
    store.GetDataChange(Source, 2)->ServerDataset.reset();
    EXPECT_EQ(value(build(1)->image, 0x0020, 0x0011), "8001");
}

TEST_F(MprDataset, WindowOnlyWhenCentreAndWidthAreThere)
{
    // One edit removes the centre, the other leaves a width of blanks only. Both must count as
    // missing.
    const std::function<void(int32_t, DcmDataset&)> edits[] = {
        [](int32_t, DcmDataset& d) { d.findAndDeleteElement(DCM_WindowCenter); },
        [](int32_t, DcmDataset& d) { d.putAndInsertString(DCM_WindowWidth, "   "); },
    };
    for (const auto& edit : edits) {
        for (int32_t slot = 0; slot < 999; ++slot)
            store.UnloadSeries(slot);
        ASSERT_TRUE(loadSource(2, edit));
        target(10, 1);
        std::unique_ptr<Built> built = build(1);
        EXPECT_FALSE(has(built->image, 0x0028, 0x1050));
        EXPECT_FALSE(has(built->image, 0x0028, 0x1051));
        // loadSource writes the explanation into every source image, so its absence here shows
        // that it is dropped together with the window.
        EXPECT_FALSE(has(built->image, 0x0028, 0x1055));
    }
}

TEST_F(MprDataset, MissingAndEmptySourceValues)
{
    ASSERT_TRUE(loadSource(2, [](int32_t, DcmDataset& d) {
        d.findAndDeleteElement(DCM_Modality);
        d.putAndInsertString(DCM_InstitutionName, "");
        d.findAndDeleteElement(DCM_BitsStored);
    }));
    target(10, 1);
    std::unique_ptr<Built> built = build(1);
    // Absent: a single blank; present and empty: empty. The data model
    // keeps no trailing blank of a code string, so both attributes are
    // present and hold no text.
    EXPECT_EQ(engine->GetSourceTagValue(Source, 1, 0x0008, 0x0060, true), " ");
    EXPECT_EQ(engine->GetSourceTagValue(Source, 1, 0x0008, 0x0080, true), "");
    // The last argument decides what a missing attribute gives: a blank with true, empty text with
    // false, as here for the deleted BitsStored.
    EXPECT_EQ(engine->GetSourceTagValue(Source, 1, 0x0028, 0x0101, false), "");
    EXPECT_EQ(engine->GetSourceTagValue(Source, 1, 0x0028, 0x0100, false), "16");
    EXPECT_TRUE(has(built->image, 0x0008, 0x0060));
    EXPECT_EQ(trimmedValue(built->image, 0x0008, 0x0060), "");
    EXPECT_TRUE(has(built->image, 0x0008, 0x0080));
    EXPECT_EQ(value(built->image, 0x0008, 0x0080), "");
    EXPECT_TRUE(has(built->image, 0x0028, 0x0101));
    EXPECT_EQ(value(built->image, 0x0028, 0x0101), "");
}

TEST_F(MprDataset, RescaleTexts)
{
    ASSERT_TRUE(loadSource(2));
    target(10, 1);
    std::unique_ptr<Built> built = build(1, 16, 8, 0.000123456789f, 0.0f);
    // The slope is written in plain decimals, rounded to six significant digits, and the zero
    // intercept without any decimals.
    EXPECT_EQ(value(built->image, 0x0028, 0x1053), "0.000123457");
    EXPECT_EQ(value(built->image, 0x0028, 0x1052), "0");
}

TEST_F(MprDataset, TwoColumnsGiveZeroGeometry)
{
    ASSERT_TRUE(loadSource(2));
    target(12, 1);
    // With only two columns no plane is worked out: position and orientation are written as zeros,
    // and the description has neither plane name nor thickness.
    std::unique_ptr<Built> built = build(1, 16, 2);
    EXPECT_EQ(value(built->image, 0x0020, 0x0032), "0\\0\\0");
    EXPECT_EQ(value(built->image, 0x0020, 0x0037), "0\\0\\0\\0\\0\\0");
    EXPECT_EQ(value(built->image, 0x0008, 0x103E), "mpr");
}

TEST_F(MprDataset, RowsOfASagittalSourceAreTransversal)
{
    // The source's rows run along y and its stack along x. A cut along the rows therefore spans x
    // and y, which is the transversal plane.
    ASSERT_TRUE(loadSource(4, nullptr, {0, 1, 0, 0, 0, -1}));
    target(10, 1);
    EXPECT_EQ(value(build(1)->image, 0x0008, 0x103E).substr(0, 8), "mpr tra ");
}

TEST_F(MprDataset, TheOverlaysAccessionNumberAndSlicePositionAreCarried)
{
    ASSERT_TRUE(loadSource(4, [](int32_t, DcmDataset& d) { d.putAndInsertString(DCM_AccessionNumber, "ACC-7"); }));
    // The two images at rows 2 and 6 of the source.
    makeTarget(10, {2, 6});
    for (int32_t image : {1, 2}) {
        SCOPED_TRACE("image " + std::to_string(image));
        std::unique_ptr<Built> built = build(image, 16, 8);
        EXPECT_EQ(trimmedValue(built->image, 0x0008, 0x0050), "ACC-7");
        // Rows of an axial source: the normal of (1,0,0) and (0,0,1) points
        // to -y, so the slice lies at minus its y.
        float x = 0, y = 0, z = 0;
        // The expected slice location is derived from the image's own position text instead of a
        // fixed number. Both values have passed through text, hence the tolerance below.
        TNEWDATAFORM::ParseThreeDecimals(value(built->image, 0x0020, 0x0032), x, y, z);
        ASSERT_TRUE(has(built->image, 0x0020, 0x1041));
        EXPECT_NEAR(std::stof(value(built->image, 0x0020, 0x1041)), -y, 0.01f);
        // The server row keeps its slice location 0.
        EXPECT_FLOAT_EQ(real(built->series, 0x9911, 0x10B1), 0.0f);
    }
    // The two images lie at different places.
    EXPECT_NE(value(build(1)->image, 0x0020, 0x1041), value(build(2)->image, 0x0020, 0x1041));
    // Without a plane there is no position to show.
    EXPECT_FALSE(has(build(1, 16, 2)->image, 0x0020, 0x1041));
}

struct PlaneNameCase
{
    const char* name;
    std::array<float, 6> orientation;
    const char* description;
};

TEST_F(MprDataset, TheDescriptionNamesTheAxisPlaneOnlyWhenThePlaneIsOne)
{
    // The tilted case has the normal (0, 0.94, 0.34) and still counts as coronal. The cut at 40
    // degrees has (-0.64, 0.77, 0) and gets no plane name, so the largest component needed for a
    // name lies somewhere between 0.77 and 0.94.
    const float c20 = std::cos(20.0f * 3.14159265f / 180.0f);
    const float s20 = std::sin(20.0f * 3.14159265f / 180.0f);
    const PlaneNameCase cases[] = {
        {"axial", {1, 0, 0, 0, 1, 0}, "mpr tra 5.0mm"},
        {"coronal", {1, 0, 0, 0, 0, -1}, "mpr cor 5.0mm"},
        {"sagittal", {0, 1, 0, 0, 0, -1}, "mpr sag 5.0mm"},
        {"coronal tilted by 20 degrees", {1, 0, 0, 0, s20, -c20}, "mpr cor 5.0mm"},
        // The oblique view's cut at 45 degrees through an axial stack.
        {"oblique at 45 degrees", {0.70710678f, 0.70710678f, 0, 0, 0, -1}, "mpr"},
        {"oblique at 40 degrees", {0.76604444f, 0.64278761f, 0, 0, 0, -1}, "mpr"},
    };
    for (const PlaneNameCase& c : cases) {
        SCOPED_TRACE(c.name);
        QVDicomDataset series;
        // The six direction cosines go to the consecutive elements 10A3 to 10A8, the row direction
        // first. No volume is loaded, as the orientation is read from this dataset alone.
        for (int n = 0; n < 6; ++n)
            seriestest::putText(series, 0x9911, static_cast<uint16_t>(0x10A3 + n),
                                MprGeneralText(c.orientation[static_cast<size_t>(n)]));
        EXPECT_EQ(engine->MakeSeriesDescription(&series), c.description);
    }
}

TEST_F(MprDataset, CoronalDescriptionUnderThePointLocale)
{
    ASSERT_TRUE(loadSource(4));
    target(10, 1);
    // Must be set before the build. The description shows this thickness, not the image's
    // SliceThickness, which reads 2 in a set-up where the description says 5.0mm.
    MPRSliceThickness = 12.5f;
    EXPECT_EQ(value(build(1)->image, 0x0008, 0x103E), "mpr cor 12.5mm");
}

// The DISABLED_ prefix keeps the test out of ordinary runs, and the environment variable guards it
// when disabled tests are run as well. It needs a process started under German settings.
TEST_F(MprDataset, DISABLED_GermanChild)
{
    if (std::getenv("DEVODIR_MPR_LOCALE_CHILD") == nullptr)
        GTEST_SKIP() << "runs as the child of MprLocale.TextsUnderGermanSettings";
    // Without a decimal comma in force the checks below would prove nothing, so the test stops
    // here.
    ASSERT_EQ(Application->UserDecimalSeparator(), ",");
    ASSERT_TRUE(loadSource(4));
    target(10, 1);
    std::unique_ptr<Built> built = build(1);
    EXPECT_EQ(value(built->image, 0x0008, 0x103E), "mpr cor 5,0mm");
    // The description is meant for people and follows the locale, but DICOM decimal strings must
    // use a point whatever the locale.
    EXPECT_EQ(value(built->image, 0x0020, 0x0032).find(','), std::string::npos);
}

TEST_F(MprDataset, SeriesDatasetCarriesTheServerRowGeometry)
{
    ASSERT_TRUE(loadSource(4));
    target(10, 2);
    std::unique_ptr<Built> built = build(2, 16, 8);
    IQVDataset& s = built->series;
    float x = 0, y = 0, z = 0;
    TNEWDATAFORM::ParseThreeDecimals(value(built->image, 0x0020, 0x0032), x, y, z);
    // The series row holds the position as three single numbers in 10A0 to 10A2, while the image
    // holds it as one text with backslashes.
    EXPECT_FLOAT_EQ(real(s, 0x9911, 0x10A0), x);
    EXPECT_FLOAT_EQ(real(s, 0x9911, 0x10A1), y);
    EXPECT_FLOAT_EQ(real(s, 0x9911, 0x10A2), z);
    // 10A3 is the x part of the row direction and 10A8 the z part of the column direction, so the
    // cut through the axial source spans x and z.
    EXPECT_FLOAT_EQ(real(s, 0x9911, 0x10A3), 1.0f);
    EXPECT_FLOAT_EQ(real(s, 0x9911, 0x10A4), 0.0f);
    EXPECT_FLOAT_EQ(real(s, 0x9911, 0x10A8), 1.0f);
    EXPECT_FLOAT_EQ(real(s, 0x9911, 0x10A9), 0.5f);
    EXPECT_FLOAT_EQ(real(s, 0x9911, 0x10AA), 0.5f);
    // Columns come before rows here: 8 columns, 16 rows.
    EXPECT_EQ(value(s, 0x9911, 0x10AE), "8");
    EXPECT_EQ(value(s, 0x9911, 0x10AF), "16");
    EXPECT_FLOAT_EQ(real(s, 0x9911, 0x10B1), 0.0f);
    EXPECT_EQ(value(s, 0x0020, 0x0013), "2");
    EXPECT_EQ(value(s, 0x0020, 0x000D), "2.25.1001");
    // No study tree was set up in this test, so the number is the starting value 8001.
    EXPECT_EQ(value(s, 0x0020, 0x0011), "8001");
    EXPECT_EQ(value(s, 0x0008, 0x103E), "mpr cor 5.0mm");
    // The loading code's geometry reader finds what it finds for a server image.
    form->Loader->ReadGeometryTags(&s, Target, 2);
    // ReadGeometryTags stores its result in the store's entry for this target image, so the values
    // are checked there.
    const DataChange& change = *store.HasDataChange(Target, 2);
    EXPECT_FLOAT_EQ(change.ImagePosition[0], x);
    EXPECT_FLOAT_EQ(change.RowCosines[0], 1.0f);
    EXPECT_FLOAT_EQ(change.ColumnCosines[2], 1.0f);
    EXPECT_FLOAT_EQ(change.PixelSpacing, 0.5f);
    EXPECT_EQ(change.ScanColumns, 8);
    EXPECT_EQ(change.ScanRows, 16);
    EXPECT_EQ(change.ScanImageNumber, 2);
}

} // namespace

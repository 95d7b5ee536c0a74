// Adding single files to an import list: DICOM fixtures written with DCMTK
// give the list's row columns; read limits, thumbnails, refused files and
// report files.

#include "AddImportFile.h"
#include "ControllerGlobals.h"
#include "DcmtkLogRoute.h"
#include "DevodirTestSupport.h"
#include "ImagingEntries.h"
#include "OfflineThumbnails.h"
#include "QVFileEncryptor.h"
#include "ScanListRows.h"
#include "SettingsGlobals.h"
#include "TApplication.h"
#include "TDataMan.h"
#include "TListView.h"
#include "TNEWDATAFORM.h"
#include "ImportTestSupport.h"
#include "WinGuiThread.h"

#include <dcmtk/dcmdata/dcdeftag.h>
#include <dcmtk/dcmdata/dcfilefo.h>
#include <dcmtk/dcmdata/dcuid.h>

#include <QImage>
#include <QString>

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <memory>
#include <sstream>
#include <string>

namespace {

using importtest::application;
using importtest::imagingModule;

using Elements = std::map<DcmTagKey, std::string>;

// A small uncompressed DICOM image (4 x 4, 8 bits) with the given elements;
// an empty value leaves the element out. Pixels: a ramp in every frame, all
// 0 when dark, or a ramp in `brightFrame` only; `pixelBytes` > 0 cuts the
// pixel data to that many bytes (a header that reads, a picture that cannot
// be rendered).
void WriteDicom(const std::string& path, const Elements& elements, int frames = 1, bool dark = false,
                int brightFrame = -1, size_t pixelBytes = 0)
{
    DcmFileFormat file;
    DcmDataset* data = file.getDataset();
    data->putAndInsertString(DCM_SOPClassUID, UID_SecondaryCaptureImageStorage);
    data->putAndInsertUint16(DCM_SamplesPerPixel, 1);
    data->putAndInsertString(DCM_PhotometricInterpretation, "MONOCHROME2");
    data->putAndInsertUint16(DCM_Rows, 4);
    data->putAndInsertUint16(DCM_Columns, 4);
    data->putAndInsertUint16(DCM_BitsAllocated, 8);
    data->putAndInsertUint16(DCM_BitsStored, 8);
    data->putAndInsertUint16(DCM_HighBit, 7);
    data->putAndInsertUint16(DCM_PixelRepresentation, 0);
    if (frames > 1)
        data->putAndInsertString(DCM_NumberOfFrames, std::to_string(frames).c_str());
    for (const auto& [tag, value] : elements)
        if (!value.empty())
            data->putAndInsertString(tag, value.c_str());
    std::string pixels(pixelBytes > 0 ? pixelBytes : static_cast<size_t>(16 * frames), '\0');
    for (size_t i = 0; i < pixels.size(); ++i) {
        const bool lit = brightFrame < 0 ? !dark : static_cast<int>(i / 16) == brightFrame;
        pixels[i] = lit ? static_cast<char>(i * 16) : '\0';
    }
    data->putAndInsertUint8Array(DCM_PixelData, reinterpret_cast<const Uint8*>(pixels.data()), pixels.size());
    ASSERT_TRUE(file.saveFile(path.c_str(), EXS_LittleEndianExplicit).good()) << path;
}

Elements Patient()
{
    return {{DCM_PatientName, "Doe^John"},
            {DCM_PatientID, "P1"},
            {DCM_StudyInstanceUID, "1.2.3"},
            {DCM_StudyDate, "20240131"},
            {DCM_Modality, "CT"},
            {DCM_SOPInstanceUID, "1.2.3.9.1"},
            {DCM_InstanceNumber, "5"}};
}

class AddImportFileTest : public importtest::ImportStoreForm
{
protected:
    AddImportFileTest() { list = TNEWDATAFORM::MakeImportList(); }

    int32_t add(const std::string& path, uint32_t size = 0, uint8_t offline = 1)
    {
        uint32_t inOut = size;
        const int32_t result = form->AddImportFile(path, inOut, list.get(), offline);
        lastSize = inOut;
        return result;
    }
    const TListItem* lastRow() const
    {
        const int32_t count = list->Items().Count();
        return count == 0 ? nullptr : list->Items().Item(count - 1);
    }
    std::string image(const std::string& name) const { return images.file(name); }

    std::shared_ptr<TListView> list;
    uint32_t lastSize = 0;
};

// ---- a table of fixtures and the columns they give

struct RowCase
{
    const char* name;
    Elements extra;
    int frames;
    std::map<int, std::string> columns; // -1 the caption
};

std::ostream& operator<<(std::ostream& out, const RowCase& c) { return out << c.name; }

class AddImportFileRows : public AddImportFileTest, public ::testing::WithParamInterface<RowCase>
{
};

TEST_P(AddImportFileRows, GivesTheColumns)
{
    Elements elements = Patient();
    for (const auto& [tag, value] : GetParam().extra)
        elements[tag] = value;
    const std::string path = image("IMG0001");
    WriteDicom(path, elements, GetParam().frames);
    const int32_t before = ImportRowNumber;
    ASSERT_EQ(add(path), 0);
    const TListItem* row = lastRow();
    ASSERT_NE(row, nullptr);
    ASSERT_EQ(row->SubItems.size(), static_cast<size_t>(ScanListColumns));
    for (const auto& [column, expected] : GetParam().columns)
        EXPECT_EQ(column < 0 ? row->Caption : row->SubItem(static_cast<size_t>(column)), expected) << "column " << column;
    EXPECT_EQ(ScanValue(*row, ScanColumn::File), path);
    EXPECT_EQ(ScanValue(*row, ScanColumn::RowNumber), std::to_string(before));
    EXPECT_EQ(ImportRowNumber, before + 1);
    EXPECT_EQ(lastSize, std::filesystem::file_size(path));
}

INSTANTIATE_TEST_SUITE_P(
    Fixtures, AddImportFileRows,
    ::testing::Values(
        RowCase{"Plain",
                {{DCM_SeriesNumber, "7"},
                 {DCM_SeriesInstanceUID, "1.2.3.4"},
                 {DCM_StudyDescription, "Thorax"},
                 {DCM_StudyTime, "093015"},
                 {DCM_AccessionNumber, "A4711"}},
                1,
                {{-1, "Doe John"},
                 {0, "P1"},
                 {1, "31.01.2024§1.2.3"},
                 {2, "7"},
                 {3, "5"},
                 {6, "CT"},
                 {8, "Thorax"},
                 {10, "1.2.3.9.1"},
                 {12, "0"},
                 {13, "1.2.3.4"},
                 {15, "0"},
                 {16, "8"},
                 {17, "4"},
                 {18, "4"},
                 {19, "093015"},
                 {20, "A4711"}}},
        RowCase{"SeriesNumberFromUid", {{DCM_SeriesNumber, "0"}, {DCM_SeriesInstanceUID, "1.2.3.44"}}, 1, {{2, "44"}}},
        RowCase{"UidWithoutPointGives999", {{DCM_SeriesInstanceUID, "123"}}, 1, {{2, "999"}}},
        RowCase{"NegativeSeriesNumber", {{DCM_SeriesNumber, "-5"}, {DCM_InstanceNumber, "-3"}}, 1, {{2, "5"}, {3, "3"}}},
        RowCase{"MultiFrame", {{DCM_SeriesInstanceUID, "1.2.3.4"}}, 3, {{13, "1.2.3.9.1"}, {15, "3"}}},
        RowCase{"ShortDescriptionJoinsBodyPart",
                {{DCM_SeriesDescription, "Thorax"}, {DCM_BodyPartExamined, "CHEST"}},
                1,
                {{11, "Thorax CHEST"}, {8, "CHEST"}}},
        RowCase{"LongDescriptionUnchanged",
                {{DCM_SeriesDescription, "Thorax pa 2 Eb"}, {DCM_BodyPartExamined, "CHEST"}},
                1,
                {{11, "Thorax pa 2 Eb"}}},
        RowCase{"OverlongElementIsBounded",
                {{DCM_StudyDescription, std::string(200, 'x')}, {DCM_SeriesDescription, std::string(64, 'y')}},
                1,
                {{8, std::string(119, 'x')}, {11, std::string(64, 'y')}}}),
    [](const ::testing::TestParamInfo<RowCase>& info) { return std::string(info.param.name); });

// ---- the identity test

TEST_F(AddImportFileTest, AllThreeIdentityTextsMissingIsADicomFileWithoutPatientAndStudy)
{
    Elements elements = Patient();
    elements.erase(DCM_PatientName);
    elements.erase(DCM_PatientID);
    elements.erase(DCM_StudyInstanceUID);
    // What the file lacks is told whole: its series too, when it has none.
    elements[DCM_SeriesInstanceUID] = "2.25.4711";
    WriteDicom(image("anon"), elements);
    EXPECT_EQ(add(image("anon")), ImportFileWithoutIdentity);
    elements.erase(DCM_SeriesInstanceUID);
    WriteDicom(image("anon"), elements);
    EXPECT_EQ(add(image("anon")), ImportFileWithoutIdentityAndSeries);
    EXPECT_EQ(list->Items().Count(), 0);
    // The scratch image is left empty.
    EXPECT_EQ(store.PeekHDO(0, 0), nullptr);
}

TEST_F(AddImportFileTest, OneIdentityTextIsEnough)
{
    Elements elements = Patient();
    elements.erase(DCM_PatientName);
    elements.erase(DCM_PatientID);
    WriteDicom(image("study-only"), elements);
    ASSERT_EQ(add(image("study-only")), 0);
    EXPECT_EQ(ScanValue(*lastRow(), ScanColumn::PatientId), "UNKNOWN");
}

// ---- refused files

TEST_F(AddImportFileTest, RefusedFiles)
{
    devodirtest::writeFile(image("notes.txt"), "this is not a DICOM file\n");
    EXPECT_EQ(add(image("notes.txt")), -1);
    EXPECT_EQ(add(image("missing")), ImportFileNotOpened);
    devodirtest::writeFile(image("empty"), "");
    EXPECT_EQ(add(image("empty")), -1);
    EXPECT_EQ(list->Items().Count(), 0);
    EXPECT_EQ(store.PeekHDO(0, 0), nullptr);
}

// A file of zeros is refused from its first bytes, unparsed; one with a
// preamble and "DICM" before its zeros is parsed beside the window, whose
// messages go on meanwhile, and the toolkit's complaints about it (one for
// every eight bytes) are one log line with their count.
TEST_F(AddImportFileTest, ZerosAreRefusedOrParsedBesideTheWindowWithOneLogLine)
{
    devodirtest::OpenedLog log("WARN");
    RouteDcmtkLogToProgramLog();
    constexpr size_t ZeroBytes = size_t{2} << 20;
    int messages = 0;
    const std::function<void()> kept = form->ProcessMessagesCall;
    form->ProcessMessagesCall = [&messages] { ++messages; };
    devodirtest::writeFile(image("zeros"), std::string(ZeroBytes, '\0'));
    EXPECT_EQ(add(image("zeros")), -1);
    EXPECT_EQ(messages, 0) << "a file refused from its first bytes is never parsed";
    devodirtest::writeFile(image("preamble"), std::string(128, '\0') + "DICM" + std::string(ZeroBytes, '\0'));
    EXPECT_LT(add(image("preamble")), 0);
    form->ProcessMessagesCall = kept;
    EXPECT_GT(messages, 0) << "the window's messages went on while the file was parsed";
    EXPECT_EQ(list->Items().Count(), 0);
    EXPECT_EQ(store.PeekHDO(0, 0), nullptr);
    const std::string text = log.content();
    size_t warned = 0;
    for (size_t at = text.find("found twice"); at != std::string::npos; at = text.find("found twice", at + 1))
        ++warned;
    EXPECT_LE(warned, 1u) << text.substr(0, 4000);
    EXPECT_NE(text.find("problems reading " + image("preamble")), std::string::npos) << text.substr(0, 4000);
}

TEST_F(AddImportFileTest, WrappedFileIsNotReadAsDicom)
{
    WriteDicom(image("plain"), Patient());
    std::ifstream plain(image("plain"), std::ios::binary);
    std::ofstream container(image("wrapped"), std::ios::binary);
    QVFileEncryptor encryptor("00112233445566778899AABBCCDDEEFF");
    ASSERT_TRUE(encryptor.encrypt(plain, container));
    container.close();
    EXPECT_EQ(add(image("wrapped")), -1);
    EXPECT_EQ(list->Items().Count(), 0);
}

// ---- read limits

// SeriesInstanceUID lies behind a long Patient Comments value, so a cut
// first block holds the patient but not the series.
void WriteLongFile(const std::string& path, int frames)
{
    Elements elements = Patient();
    elements[DCM_PatientComments] = std::string(3000, 'c');
    elements[DCM_SeriesInstanceUID] = "1.2.3.77";
    WriteDicom(path, elements, frames);
}

TEST_F(AddImportFileTest, CutHeaderOfASingleFrameIsReadAgainWhole)
{
    WriteLongFile(image("long"), 1);
    DICOMHeaderReadSize = 1024;
    ASSERT_EQ(add(image("long")), 0);
    EXPECT_EQ(lastSize, std::filesystem::file_size(image("long")));
    EXPECT_EQ(ScanValue(*lastRow(), ScanColumn::SeriesUid), "1.2.3.77");
    EXPECT_EQ(ScanValue(*lastRow(), ScanColumn::SeriesNumber), "77");
}

TEST_F(AddImportFileTest, CallersSizeBoundsTheRead)
{
    WriteLongFile(image("long"), 1);
    ASSERT_EQ(add(image("long"), 1024), 0);
    EXPECT_EQ(lastSize, 1024u);
    // Complete as far as the caller asked: no second read.
    EXPECT_EQ(ScanValue(*lastRow(), ScanColumn::SeriesUid), "");
    EXPECT_EQ(ScanValue(*lastRow(), ScanColumn::SeriesNumber), "999");
}

// ---- thumbnails

TEST_F(AddImportFileTest, ThumbnailBesideTheImage)
{
    WriteDicom(image("IMG0001"), Patient());
    ASSERT_EQ(add(image("IMG0001")), 0);
    const std::string expected = images.path() + "/Thumb/IMG0001.bmp";
    EXPECT_EQ(ScanValue(*lastRow(), ScanColumn::Thumbnail), expected);
    QImage picture(QString::fromStdString(expected));
    ASSERT_FALSE(picture.isNull());
    EXPECT_EQ(picture.width(), 50);
    EXPECT_EQ(picture.height(), 50);
    EXPECT_EQ(picture.depth(), 8);
    // The image is drawn into the picture, not left black.
    int bright = 0;
    for (int y = 0; y < 50; ++y)
        for (int x = 0; x < 50; ++x)
            bright += qGray(picture.pixel(x, y)) > 100 ? 1 : 0;
    EXPECT_GT(bright, 100);
}

TEST_F(AddImportFileTest, ThumbnailOfAMultiFrameShowsTheFrameCount)
{
    WriteDicom(image("MULTI"), Patient(), 3, true);
    ASSERT_EQ(add(image("MULTI")), 0);
    QImage picture(QString::fromStdString(ScanValue(*lastRow(), ScanColumn::Thumbnail)));
    ASSERT_FALSE(picture.isNull());
    // White digits at the top right.
    int white = 0;
    for (int y = 2; y < 14; ++y)
        for (int x = 38; x < 49; ++x)
            white += qGray(picture.pixel(x, y)) > 240 ? 1 : 0;
    EXPECT_GT(white, 3);
}

// Pixels brighter than grey 100 in the picture below the frame count.
int BrightPixels(const std::string& path)
{
    QImage picture(QString::fromStdString(path));
    EXPECT_FALSE(picture.isNull()) << path;
    int bright = 0;
    for (int y = 16; y < picture.height(); ++y)
        for (int x = 0; x < picture.width(); ++x)
            bright += qGray(picture.pixel(x, y)) > 100 ? 1 : 0;
    return bright;
}

TEST_F(AddImportFileTest, ThumbnailShowsTheMiddleFrameWhenSoSet)
{
    // Nine frames, only frame 4 (counted from 0) lit.
    WriteDicom(image("NINE"), Patient(), 9, false, 4);
    ASSERT_EQ(add(image("NINE")), 0);
    EXPECT_EQ(BrightPixels(ScanValue(*lastRow(), ScanColumn::Thumbnail)), 0); // frame 0
    ThumbMultiFrameCenter = true;
    ASSERT_EQ(add(image("NINE")), 0);
    EXPECT_GT(BrightPixels(ScanValue(*lastRow(), ScanColumn::Thumbnail)), 100); // frame 4
}

// The scratch slot serves one file after the other: a picture that cannot
// be rendered comes out black, never as the file before.
TEST_F(AddImportFileTest, AFailedRenderNeverShowsTheFileBefore)
{
    ThumbMultiFrameCenter = true;
    WriteDicom(image("NINE"), Patient(), 9, false, 4);
    ASSERT_EQ(add(image("NINE")), 0);
    ASSERT_GT(BrightPixels(ScanValue(*lastRow(), ScanColumn::Thumbnail)), 100);
    WriteDicom(image("BROKEN"), Patient(), 1, false, -1, 4);
    ASSERT_EQ(add(image("BROKEN")), 0);
    EXPECT_EQ(BrightPixels(ScanValue(*lastRow(), ScanColumn::Thumbnail)), 0);
    WriteDicom(image("SINGLE"), Patient());
    ASSERT_EQ(add(image("SINGLE")), 0);
    EXPECT_GT(BrightPixels(ScanValue(*lastRow(), ScanColumn::Thumbnail)), 100);
}

// A JPEG 2000 file that carries its icon in the same compressed syntax, as
// GDCM's converter writes it, imports as any other: its row with its size
// and a thumbnail, and no ERROR line in the log (the icon once went into the
// uncompressed copy as it was, and broke it for every reader after).
TEST_F(AddImportFileTest, AJpeg2000FileImportsWithoutAnErrorLineWithOrWithoutACompressedIcon)
{
    const std::filesystem::path source = devodirtest::pydicomFile("CT_small.dcm");
    ASSERT_TRUE(devodirtest::SetupPydicomFile(source));
    ASSERT_TRUE(devodirtest::SetupProgram("gdcmconv", "libgdcm-tools"));
    struct Case {
        const char* name;
        std::vector<std::string> options;
    };
    const Case cases[] = {
        {"J2KICON", {"--j2k", "--generate-icon", "--compress-icon"}},
        {"J2KPLAIN", {"--j2k"}},
        {"J2KLOSSY", {"--j2k", "--lossy", "-q", "30"}},
    };
    devodirtest::OpenedLog log("WARN");
    RouteDcmtkLogToProgramLog();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string path = image(c.name);
        const std::string output = temp.path() + "/gdcmconv.log";
        std::vector<std::string> command{"gdcmconv"};
        command.insert(command.end(), c.options.begin(), c.options.end());
        command.push_back(source.string());
        command.push_back(path);
        ASSERT_EQ(devodirtest::SpawnAndWait(command, devodirtest::EnvironmentReplacing({}, {}), output), 0)
            << devodirtest::readFile(output);

        ASSERT_EQ(add(path), 0);
        const TListItem* row = lastRow();
        ASSERT_NE(row, nullptr);
        EXPECT_EQ(ScanValue(*row, ScanColumn::File), path);
        EXPECT_EQ(ScanValue(*row, ScanColumn::BitsAllocated), "16");
        EXPECT_EQ(ScanValue(*row, ScanColumn::ImageColumns), "128");
        EXPECT_EQ(ScanValue(*row, ScanColumn::ImageRows), "128");
        EXPECT_GT(BrightPixels(ScanValue(*row, ScanColumn::Thumbnail)), 100);
    }
    EXPECT_TRUE(log.messages("[ERROR]").empty()) << log.content();
}

TEST_F(AddImportFileTest, ThumbnailToTempWhenOfflineWithDatabase)
{
    UseDatabase = true;
    WriteDicom(image("IMG0002"), Patient());
    ASSERT_EQ(add(image("IMG0002"), 0, 1), 0);
    const std::string expected =
        temp.path() + "/Devodir/OfflineThumbs/IMG0002-" + FolderMark(TQVString(images.path())) + ".bmp";
    EXPECT_EQ(ScanValue(*lastRow(), ScanColumn::Thumbnail), expected);
    EXPECT_TRUE(std::filesystem::exists(expected));
}

TEST_F(AddImportFileTest, LinkedTempFolderIsRefused)
{
    UseDatabase = true;
    devodirtest::TempFolder elsewhere("devodir-elsewhere");
    std::filesystem::create_directory_symlink(elsewhere.path(), temp.path() + "/Devodir");
    WriteDicom(image("IMG0004"), Patient());
    // Nothing goes where the link leads; the image keeps its row, without
    // a picture.
    EXPECT_EQ(add(image("IMG0004"), 0, 1), 0);
    EXPECT_TRUE(std::filesystem::is_empty(elsewhere.path()));
    ASSERT_NE(lastRow(), nullptr);
    EXPECT_EQ(ScanValue(*lastRow(), ScanColumn::Thumbnail), "");
}

// A folder that cannot take the "Thumb" folder (a disc, a read-only share)
// keeps its images: the picture goes under TEMP.
TEST_F(AddImportFileTest, ThumbnailBesideAnUnwritableFolderGoesUnderTemp)
{
    WriteDicom(image("IMG0005"), Patient());
    devodirtest::writeFile(image("Thumb"), "a file where the folder would go");
    ASSERT_EQ(add(image("IMG0005")), 0);
    const std::string expected =
        temp.path() + "/Devodir/OfflineThumbs/IMG0005-" + FolderMark(TQVString(images.path())) + ".bmp";
    EXPECT_EQ(ScanValue(*lastRow(), ScanColumn::Thumbnail), expected);
    EXPECT_TRUE(std::filesystem::exists(expected));
}

// A picture that can be stored neither beside the image nor under TEMP (a
// link there leads elsewhere) costs the image its picture, not its row.
TEST_F(AddImportFileTest, AThumbnailThatCannotBeStoredLeavesTheRowWithoutOne)
{
    WriteDicom(image("IMG0003"), Patient());
    devodirtest::writeFile(image("Thumb"), "a file where the folder would go");
    devodirtest::TempFolder elsewhere("devodir-elsewhere");
    std::filesystem::create_directory_symlink(elsewhere.path(), temp.path() + "/Devodir");
    devodirtest::LogCapture log(QV_LOG_ERROR);
    EXPECT_EQ(add(image("IMG0003")), 0);
    ASSERT_EQ(list->Items().Count(), 1);
    EXPECT_EQ(ScanValue(*list->Items().Item(0), ScanColumn::File), image("IMG0003"));
    EXPECT_EQ(ScanValue(*list->Items().Item(0), ScanColumn::Thumbnail), "");
    EXPECT_EQ(log.count("AddImportFile: thumbnail of " + image("IMG0003") + " failed"), 1u) << log.text();
    EXPECT_EQ(store.PeekHDO(0, 0), nullptr);
    EXPECT_TRUE(std::filesystem::is_empty(elsewhere.path()));
}

// ---- report files

TEST_F(AddImportFileTest, BdtReportWithAReportFieldJoinsTheLastPatient)
{
    LastImportPatientName.clear();
    devodirtest::writeFile(image("report.BDT"), "0178000Befund\r\n");
    devodirtest::writeFile(image("other.bdt"), "0133101Mann\r\n");
    EXPECT_EQ(add(image("report.BDT")), 0); // before any image: no row
    EXPECT_EQ(form->lvBDTListTemp->Items().Count(), 0);
    Elements elements = Patient();
    elements[DCM_PatientName] = "DOE^JOHN";
    WriteDicom(image("IMG"), elements);
    ASSERT_EQ(add(image("IMG")), 0);
    EXPECT_EQ(add(image("other.bdt")), 0); // no report field: no row
    EXPECT_EQ(add(image("report.BDT")), 0);
    ASSERT_EQ(form->lvBDTListTemp->Items().Count(), 1);
    EXPECT_EQ(form->lvBDTListTemp->Items().Item(0)->Caption, "DOE JOHN");
    EXPECT_EQ(ScanValue(*form->lvBDTListTemp->Items().Item(0), ScanColumn::File), image("report.BDT"));
}

TEST_F(AddImportFileTest, ReportFilesJoinTheLastPatient)
{
    LastImportPatientName.clear();
    LastImportBirthDate.clear();
    devodirtest::writeFile(image("x.rtf"), "{\\rtf1}");
    EXPECT_EQ(add(image("x.rtf")), 0);
    EXPECT_EQ(form->lvBDTListTemp->Items().Count(), 0);

    Elements elements = Patient();
    elements[DCM_PatientName] = "DOE^JOHN";
    elements[DCM_PatientBirthDate] = "19700102";
    WriteDicom(image("IMG"), elements);
    ASSERT_EQ(add(image("IMG")), 0);
    EXPECT_EQ(add(image("missing.RTF")), 0); // never opened
    ASSERT_EQ(form->lvBDTListTemp->Items().Count(), 1);
    const TListItem* report = form->lvBDTListTemp->Items().Item(0);
    EXPECT_EQ(report->Caption, "DOE JOHN");
    EXPECT_EQ(ScanValue(*report, ScanColumn::File), image("missing.RTF"));
    EXPECT_EQ(ScanValue(*report, ScanColumn::BirthDate), ScanValue(*lastRow(), ScanColumn::BirthDate));
    EXPECT_EQ(ScanValue(*report, ScanColumn::PatientId), "UN");
    EXPECT_EQ(ScanValue(*report, ScanColumn::RowNumber), std::to_string(ListRowNumber));
    EXPECT_EQ(list->Items().Count(), 1); // reports never go to the scan list
}

// ---- the name helpers

TEST_F(AddImportFileTest, GivenNameFromPersonName)
{
    char given[8] = {};
    form->GivenNameFromPersonName("Doe^John^^^", given, sizeof(given));
    EXPECT_STREQ(given, "John");
    char untouched[8] = "keep";
    form->GivenNameFromPersonName("Doe^John", untouched, sizeof(untouched));
    EXPECT_STREQ(untouched, "keep");
    char small[4] = {};
    form->GivenNameFromPersonName("Doe^ Johannes ^x", small, sizeof(small));
    EXPECT_STREQ(small, "Joh");
}

TEST_F(AddImportFileTest, SeriesNumberFromUid)
{
    EXPECT_EQ(form->SeriesNumberFromUid(" 1.2.3.44 "), 44);
    EXPECT_EQ(form->SeriesNumberFromUid("123"), 0);
    EXPECT_EQ(form->SeriesNumberFromUid("1.2."), 2); // the last character is never looked at
    EXPECT_EQ(form->SeriesNumberFromUid(""), 0);
    EXPECT_EQ(form->SeriesNumberFromUid("1.99999999999999999999"), 0);
}

} // namespace

/*
 * Checks how the DICOMDIR of a medium becomes rows of the scan list. A test puts an index into the
 * temporary media folder, copied from pydicom's test files, built record by record with DCMTK, or
 * made by the hostile helpers. It then reads the index through ReadDicomDir, which fills and sorts
 * the form's list, or through ReadDicomDirRows, which hands the rows to a callback, and compares
 * return value, rows, log or message boxes. ListRowNumber is shared state that runs on from one
 * read to the next, so tests note it before reading and expect row numbers relative to it.
 */
#include "HostileIndexes.h"
#include "ImportTestSupport.h"

#include "DicomDirRows.h"

#include <dcmtk/dcmdata/dcdeftag.h>
#include <dcmtk/dcmdata/dcdicdir.h>
#include <dcmtk/dcmdata/dcdirrec.h>

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <set>

#include <sys/resource.h>

namespace {

using importtest::Column;
namespace fs = std::filesystem;

const fs::path DicomDirTests = fs::path(devodirtest::kPydicomTestFiles) / "dicomdirtests";

// One index and what reading it must give. The path is relative to DicomDirTests and also yields
// the test's name.
struct DicomDirCase
{
    std::string file;
    // Expected both as the return value of ReadDicomDir and as the length of the list.
    int32_t rows;
    // Counted as distinct captions, so two patients of the same name would count as one.
    int32_t patients;
};

// Joins the forms and media folder of ScanForms with a parameter, so that one test body runs for
// each index.
class DicomDirTrees : public importtest::ScanForms, public ::testing::WithParamInterface<DicomDirCase>
{
};

// Every encoding of the same tree gives the same rows, sorted, and the
// DICOMDIR is left as it was.
TEST_P(DicomDirTrees, GiveOneSortedRowPerImageRecord)
{
    // The test reads a copy, so the shared test files stay untouched and the bytes can be compared
    // afterwards.
    const fs::path source = DicomDirTests / GetParam().file;
    ASSERT_TRUE(fs::exists(source)) << source;
    const std::string copy = media.file("DICOMDIR");
    fs::copy_file(source, copy);
    const std::string before = devodirtest::readFile(copy);
    // Must be taken before the read, which moves the counter on by one for each row.
    const int32_t firstRow = ListRowNumber;

    EXPECT_EQ(scan->ReadDicomDir(drive.get(), TQVString(media.path()) + "/"), GetParam().rows);

    ASSERT_EQ(scanList().Items().Count(), GetParam().rows);
    EXPECT_EQ(ListRowNumber, firstRow + GetParam().rows);
    // Column -1 stands for the caption, the patient's name; 0 and up are the sub items.
    const auto captions = Column(scanList(), -1);
    EXPECT_EQ(std::set<std::string>(captions.begin(), captions.end()).size(),
              static_cast<size_t>(GetParam().patients));
    // Comparing neighbours is enough to show the order of the whole list. Rows that compare equal
    // may stand side by side, hence "not greater" instead of "less". The bound i + 1 keeps an
    // empty or one-row list from being read past its end.
    for (int32_t i = 0; i + 1 < scanList().Items().Count(); ++i)
        EXPECT_LE(CompareScanItems(scanList().Items()[i], scanList().Items()[i + 1], 0), 0) << i;
    std::set<std::string> numbers;
    // The list is read by count and index, so the lambda gathers its row pointers into a vector
    // for the range loop. The loop keeps that vector alive until its end; the rows still belong to
    // the list.
    for (const TListItem* row : [&] {
             std::vector<TListItem*> rows;
             for (int32_t i = 0; i < scanList().Items().Count(); ++i)
                 rows.push_back(scanList().Items()[i]);
             return rows;
         }()) {
        EXPECT_EQ(row->SubItems.size(), static_cast<size_t>(ScanListColumns));
        EXPECT_EQ(ScanValue(*row, ScanColumn::Scout), "0");
        EXPECT_FALSE(ScanValue(*row, ScanColumn::SopInstanceUid).empty());
        // rfind with position 0 only looks at the start, so a result of 0 means the path begins
        // with the media folder.
        EXPECT_EQ(ScanValue(*row, ScanColumn::File).rfind(media.path() + "/", 0), 0u)
            << ScanValue(*row, ScanColumn::File);
        // DICOM separates the parts of a file ID with backslashes; the row must hold a path with
        // slashes.
        EXPECT_EQ(ScanValue(*row, ScanColumn::File).find('\\'), std::string::npos);
        // The date, "§" and the study's UID.
        EXPECT_EQ(ScanValue(*row, ScanColumn::StudyDate).substr(10, 2), "\xC2\xA7")
            << ScanValue(*row, ScanColumn::StudyDate);
        // Ten bytes of date and the two UTF-8 bytes of "§" make 12, so a longer text proves that a
        // UID follows.
        EXPECT_GT(ScanValue(*row, ScanColumn::StudyDate).size(), 12u);
        // Thumbnail, frames, bits allocated, image columns and image rows, which stay empty for
        // rows from a DICOMDIR.
        for (size_t column = 14; column < 19; ++column)
            EXPECT_EQ(row->SubItem(column), "");
        numbers.insert(ScanValue(*row, ScanColumn::RowNumber));
    }
    // A set drops duplicates, so reaching the full row count shows that no two rows share a
    // number.
    EXPECT_EQ(numbers.size(), static_cast<size_t>(GetParam().rows));
    EXPECT_EQ(devodirtest::readFile(copy), before);
}

// The first five hold the same tree in different encodings or record orders and so expect the same
// 31 rows of 2 patients; the last is a tree of its own.
INSTANTIATE_TEST_SUITE_P(Pydicom, DicomDirTrees,
                         ::testing::Values(DicomDirCase{"DICOMDIR", 31, 2}, DicomDirCase{"DICOMDIR-bigEnd", 31, 2},
                                           DicomDirCase{"DICOMDIR-implicit", 31, 2},
                                           DicomDirCase{"DICOMDIR-reordered", 31, 2},
                                           DicomDirCase{"DICOMDIR-nooffset", 31, 2},
                                           DicomDirCase{"TINY_ALPHA/DICOMDIR", 50, 1}),
                         [](const ::testing::TestParamInfo<DicomDirCase>& info) {
                             // GoogleTest allows only letters, digits and underscores in these
                             // names, so "TINY_ALPHA/DICOMDIR" becomes "TINY_ALPHA_DICOMDIR". The
                             // cast to unsigned char is needed because isalnum is undefined for
                             // negative char values.
                             std::string name;
                             for (const char c : info.param.file)
                                 name += std::isalnum(static_cast<unsigned char>(c)) ? c : '_';
                             return name;
                         });

using DicomDirReader = importtest::ScanForms;

// Finds the first row whose path ends in the given tail, or gives nullptr. Callers start the tail
// with a slash so that it matches whole path parts: "/IM1" does not match "XIM1". The row stays
// owned by the list.
const TListItem* RowOfFile(TListView& list, const std::string& tail)
{
    for (int32_t i = 0; i < list.Items().Count(); ++i) {
        const std::string& path = ScanValue(*list.Items()[i], ScanColumn::File);
        // The length is checked first, since the unsigned subtraction would wrap around for a path
        // shorter than the tail.
        if (path.size() >= tail.size() && path.compare(path.size() - tail.size(), tail.size(), tail) == 0)
            return list.Items()[i];
    }
    return nullptr;
}

// The study of Doe^Peter without a description follows a study with one: it
// keeps its own (empty) description, and the two studies of 5 May 2003 keep
// their UIDs apart.
TEST_F(DicomDirReader, NoRecordInheritsTheValuesOfTheOneBefore)
{
    // Here the folder is passed without a closing slash, in the test above with one; both forms
    // must work.
    fs::copy_file(DicomDirTests / "DICOMDIR", media.file("DICOMDIR"));
    scan->ReadDicomDir(drive.get(), TQVString(media.path()));

    const TListItem* first = RowOfFile(scanList(), "/77654033/CR1/6154");
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(first->Caption, "Doe^Archibald");
    EXPECT_EQ(ScanValue(*first, ScanColumn::PatientId), "77654033");
    EXPECT_EQ(ScanValue(*first, ScanColumn::StudyDate), "01.01.2001\xC2\xA7"
                                                        "1.3.6.1.4.1.5962.1.1.0.0.0.1196527414.5534.0.1");
    EXPECT_EQ(ScanValue(*first, ScanColumn::StudyDescription), "XR C Spine Comp Min 4 Views");
    EXPECT_EQ(ScanValue(*first, ScanColumn::Modality), "CR");
    EXPECT_EQ(ScanValue(*first, ScanColumn::SeriesNumber), "1");
    EXPECT_EQ(ScanValue(*first, ScanColumn::SeriesDescription), "1"); // no description: the series number
    EXPECT_EQ(ScanValue(*first, ScanColumn::SeriesUid), "1.3.6.1.4.1.5962.1.1.0.0.0.1196527414.5534.0.10");
    EXPECT_EQ(ScanValue(*first, ScanColumn::SopInstanceUid),
              "1.3.6.1.4.1.5962.1.1.0.0.0.1196527414.5534.0.11");

    const TListItem* peter = RowOfFile(scanList(), "/98892001/CT2N/6293");
    ASSERT_NE(peter, nullptr);
    EXPECT_EQ(peter->Caption, "Doe^Peter");
    // A value left over from an earlier study would show here.
    EXPECT_EQ(ScanValue(*peter, ScanColumn::StudyDescription), "");
    EXPECT_EQ(ScanValue(*peter, ScanColumn::StudyDate), "01.01.2001\xC2\xA7"
                                                        "1.3.6.1.4.1.5962.1.1.0.0.0.1194734704.16302.0.1");

    const TListItem* carotids = RowOfFile(scanList(), "/98892003/MR1/15820");
    const TListItem* brain = RowOfFile(scanList(), "/98892003/MR1/4919");
    ASSERT_NE(carotids, nullptr);
    ASSERT_NE(brain, nullptr);
    // The first ten characters are the date alone. Equal dates with unequal whole texts mean that
    // only the UID after "§" tells the two studies apart.
    EXPECT_EQ(ScanValue(*carotids, ScanColumn::StudyDate).substr(0, 10),
              ScanValue(*brain, ScanColumn::StudyDate).substr(0, 10));
    EXPECT_NE(ScanValue(*carotids, ScanColumn::StudyDate), ScanValue(*brain, ScanColumn::StudyDate));

    // Sorted: Archibald first, his 2001 study before the 1995 one.
    EXPECT_EQ(scanList().Items()[0]->Caption, "Doe^Archibald");
    EXPECT_EQ(ScanValue(*scanList().Items()[0], ScanColumn::StudyDate).substr(0, 10), "01.01.2001");
    // The last of the 31 rows.
    EXPECT_EQ(scanList().Items()[30]->Caption, "Doe^Peter");
}

// Makes a record with just the given values. No referenced file is named to DCMTK; an image's
// DCM_ReferencedFileID comes in as a plain value, so the file need not exist. The caller owns the
// record until insertSub hands it to a parent, which then deletes it.
DcmDirectoryRecord* Record(E_DirRecType type, std::initializer_list<std::pair<DcmTagKey, const char*>> values)
{
    auto* record = new DcmDirectoryRecord(type, nullptr, OFFilename());
    for (const auto& [tag, value] : values)
        record->putAndInsertString(tag, value);
    return record;
}

// Two patients; the first has a presentation state beside its images, the
// second lacks sex, study description, study date and series number.
void WriteFixture(const std::string& path)
{
    // Nothing reaches the disk as a finished index until write() below; the records are first
    // linked into a tree in memory.
    DcmDicomDir dir(OFFilename(path.c_str()), "FIXTURE");
    DcmDirectoryRecord& root = dir.getRootRecord();
    DcmDirectoryRecord* a = Record(ERT_Patient, {{DCM_PatientName, "Alpha^Anna"}, {DCM_PatientID, "A1"},
                                                 {DCM_PatientSex, "F"}, {DCM_PatientBirthDate, "19600101"}});
    DcmDirectoryRecord* study = Record(ERT_Study, {{DCM_StudyDate, "20200304"}, {DCM_StudyTime, "10:11:12"},
                                                   {DCM_StudyDescription, "Knie"}, {DCM_StudyInstanceUID, "1.2.1"}});
    DcmDirectoryRecord* series = Record(ERT_Series, {{DCM_Modality, "MR"}, {DCM_SeriesNumber, "3"},
                                                     {DCM_SeriesInstanceUID, "1.2.1.3"}});
    series->insertSub(Record(ERT_Image, {{DCM_ReferencedFileID, "IMG\\IM1"}, {DCM_InstanceNumber, "1"},
                                         {DCM_ReferencedSOPInstanceUIDInFile, "1.2.1.3.1"}}));
    // Stands between the two images on purpose: a reader that stopped at the first record of
    // another type would lose IM2, and one that took it for an image would give a fourth row.
    series->insertSub(Record(ERT_Presentation, {{DCM_ReferencedFileID, "IMG\\PR1"}, {DCM_InstanceNumber, "9"},
                                                {DCM_ReferencedSOPInstanceUIDInFile, "1.2.1.3.9"}}));
    series->insertSub(Record(ERT_Image, {{DCM_ReferencedFileID, "IMG\\IM2"}, {DCM_InstanceNumber, "2"},
                                         {DCM_ReferencedSOPInstanceUIDInFile, "1.2.1.3.2"}}));
    study->insertSub(series);
    a->insertSub(study);
    root.insertSub(a);

    // Comes after a patient with all values set, so that anything carried over, such as "F",
    // "Knie" or "3", becomes visible in its row.
    DcmDirectoryRecord* b = Record(ERT_Patient, {{DCM_PatientName, "Beta^Bernd"}, {DCM_PatientID, "B1"}});
    DcmDirectoryRecord* bStudy = Record(ERT_Study, {{DCM_StudyInstanceUID, "1.2.2"}});
    DcmDirectoryRecord* bSeries = Record(ERT_Series, {{DCM_Modality, "CT"}, {DCM_SeriesInstanceUID, "1.2.2.7"}});
    bSeries->insertSub(Record(ERT_Image, {{DCM_ReferencedFileID, "IMG\\IM3"}, {DCM_InstanceNumber, "1"},
                                          {DCM_ReferencedSOPInstanceUIDInFile, "1.2.2.7.1"}}));
    bStudy->insertSub(bSeries);
    b->insertSub(bStudy);
    root.insertSub(b);
    // ASSERT_TRUE leaves only this function, which must return void for it. The calling test goes
    // on after a failure here and then fails at its own row count.
    ASSERT_TRUE(dir.write().good());
}

TEST_F(DicomDirReader, SkipsRecordsThatAreNoImagesAndClearsEachLevel)
{
    WriteFixture(media.file("DICOMDIR"));
    // The files lie in a folder whose case differs from the index's.
    fs::create_directories(media.path() + "/img");
    // Only im1 exists; IM2 and IM3 stay missing to show what becomes of a path that cannot be
    // found whole.
    devodirtest::writeFile(media.path() + "/img/im1", "x");
    // Four records lie below the series, but only the three images count.
    ASSERT_EQ(scan->ReadDicomDir(drive.get(), TQVString(media.path()) + "/"), 3);

    ASSERT_EQ(scanList().Items().Count(), 3);
    // The index names IMG\IM1. The folder and im1 take the spelling found on disk, while the names
    // of the missing files stay as the index writes them.
    EXPECT_EQ(Column(scanList(), 4),
              (std::vector<std::string>{media.path() + "/img/im1", media.path() + "/img/IM2",
                                        media.path() + "/img/IM3"}));
    EXPECT_EQ(Column(scanList(), 3), (std::vector<std::string>{"1", "2", "1"}));
    EXPECT_EQ(Column(scanList(), 10), (std::vector<std::string>{"1.2.1.3.1", "1.2.1.3.2", "1.2.2.7.1"}));
    // In this and the following columns the empty third value belongs to Beta^Bernd, whose records
    // lack it.
    EXPECT_EQ(Column(scanList(), 7), (std::vector<std::string>{"F", "F", ""}));
    EXPECT_EQ(Column(scanList(), 5), (std::vector<std::string>{"19600101", "19600101", ""}));
    EXPECT_EQ(Column(scanList(), 8), (std::vector<std::string>{"Knie", "Knie", ""}));
    EXPECT_EQ(Column(scanList(), 2), (std::vector<std::string>{"3", "3", ""}));
    // Without description and number the series UID describes the series.
    EXPECT_EQ(Column(scanList(), 11), (std::vector<std::string>{"3", "3", "1.2.2.7"}));
    // The date of day.month.year with the study UID; no date: ten blanks.
    EXPECT_EQ(Column(scanList(), 1), (std::vector<std::string>{"04.03.2020\xC2\xA7" "1.2.1", "04.03.2020\xC2\xA7" "1.2.1",
                                                               "          \xC2\xA7" "1.2.2"}));
}

// Texts follow the Specific Character Set of their record, else the
// DICOMDIR's: Latin-1 names become UTF-8; a Japanese name whose kanji the
// conversion library here lacks keeps its katakana and marks the kanji,
// without its escape sequences, and the log says so.
TEST_F(DicomDirReader, NamesFollowTheirCharacterSet)
{
    {
        // The inner block ends the life of the DcmDicomDir before the reader opens the same file.
        DcmDicomDir dir(OFFilename(media.file("DICOMDIR").c_str()), "FIXTURE");
        // The character set of the whole index, which applies to the second patient, the one
        // without a set of its own.
        dir.getDirFileFormat().getDataset()->putAndInsertString(DCM_SpecificCharacterSet, "ISO_IR 100");
        DcmDirectoryRecord& root = dir.getRootRecord();
        // The names are raw bytes in the named character sets. "Stra\xDF" and "e^Ute" are separate
        // literals because the hex escape would otherwise take the "e" as another digit. In the
        // third name "=" separates the katakana group from the kanji group.
        const std::pair<const char*, const char*> patients[] = {
            {"M\xFCller^J\xF6rg", "ISO_IR 100"},
            {"Stra\xDF" "e^Ute", nullptr},
            {"\xD4\xCF\xC0\xDE^\xC0\xDB\xB3=\x1B$B;3ED\x1B(J^\x1B$BB@O:\x1B(J", "ISO 2022 IR 13\\ISO 2022 IR 87"}};
        int n = 0;
        for (const auto& [name, charset] : patients) {
            // Kept in a variable so that the pointer from c_str() is valid while Record puts the
            // value.
            const std::string id = "P" + std::to_string(++n);
            DcmDirectoryRecord* patient = Record(ERT_Patient, {{DCM_PatientName, name}, {DCM_PatientID, id.c_str()}});
            // Left out altogether for the second patient, which makes the reader fall back on the
            // set of the index.
            if (charset != nullptr)
                patient->putAndInsertString(DCM_SpecificCharacterSet, charset);
            DcmDirectoryRecord* study = Record(ERT_Study, {{DCM_StudyInstanceUID, "1.2"}});
            DcmDirectoryRecord* series = Record(ERT_Series, {{DCM_Modality, "CT"}, {DCM_SeriesInstanceUID, "1.2.3"}});
            series->insertSub(Record(ERT_Image, {{DCM_ReferencedFileID, "IM1"}}));
            study->insertSub(series);
            patient->insertSub(study);
            root.insertSub(patient);
        }
        ASSERT_TRUE(dir.write().good());
    }
    // Started after the index is written, so that it captures what the reading logs.
    devodirtest::LogCapture log(QV_LOG_WARN);
    ASSERT_EQ(scan->ReadDicomDir(drive.get(), TQVString(media.path()) + "/"), 3);
    const std::vector<std::string> captions = Column(scanList(), -1);
    // Compared as sets, because the place of each name in the sorted list does not matter here.
    // The third name is expected with its katakana and its kanji both converted.
    EXPECT_EQ(std::set<std::string>(captions.begin(), captions.end()),
              (std::set<std::string>{"M\xC3\xBCller^J\xC3\xB6rg", "Stra\xC3\x9F" "e^Ute",
                                     "ﾔﾏﾀﾞ^ﾀﾛｳ=山田^太郎"}));
    // Converted whole: no record is told as converted in part.
    EXPECT_EQ(log.count("converted to UTF-8 only in part"), 0u) << log.text();
}

TEST_F(DicomDirReader, MissingOrDamagedIndexesGiveNoRows)
{
    // No drive gives -5, a folder without an index -1.
    EXPECT_EQ(scan->ReadDicomDir(nullptr, TQVString(media.path())), -5);
    EXPECT_EQ(scan->ReadDicomDir(drive.get(), TQVString(media.path())), -1);
    devodirtest::writeFile(media.file("dicomdir"), "not a DICOMDIR at all");
    // Any negative code or 0 will do, as long as no row is reported.
    EXPECT_LE(scan->ReadDicomDir(drive.get(), TQVString(media.path())), 0);
    EXPECT_EQ(scanList().Items().Count(), 0);
    EXPECT_EQ(devodirtest::readFile(media.file("dicomdir")), "not a DICOMDIR at all");
}

// DICOMDIRs made to be hostile: records nested far deeper than a medium
// nests them, linked into a loop, or offsets that name no record, are
// refused as damaged (the user is told, nothing listed, no crash); the
// same maker's sound trees are read.
struct HostileDicomDirCase
{
    // Becomes the test's name as it stands, so it may hold only letters, digits and underscores.
    const char* name;
    // A function instead of the finished bytes: the index is made when its test runs, not when the
    // cases are registered. Only lambdas without captures convert to this pointer.
    std::string (*bytes)();
    // The number of rows, or the negative code of a refusal.
    int32_t result;
    // How many message boxes the user gets: one for a damaged index, none for a readable one.
    size_t messages;
};

// Catches the message boxes of the application in a list, so that a test can count and read them.
class HostileDicomDirs : public importtest::ScanForms, public ::testing::WithParamInterface<HostileDicomDirCase>
{
protected:
    // The hook answers IDOK at once, so no test waits for a click.
    HostileDicomDirs()
    {
        Application->MessageBoxHook = [this](const TQVString& text, const TQVString& caption, uint32_t) {
            messages.push_back(caption + ": " + text);
            return IDOK;
        };
    }
    // Application outlives the test and the hook holds this object's pointer, so the hook has to
    // go before the object does.
    ~HostileDicomDirs() override { Application->MessageBoxHook = nullptr; }

    std::vector<std::string> messages;
};

TEST_P(HostileDicomDirs, AreRefusedAsDamagedOrReadAsTheyAre)
{
    devodirtest::writeFile(media.file("DICOMDIR"), GetParam().bytes());
    EXPECT_EQ(scan->ReadDicomDir(drive.get(), TQVString(media.path()) + "/"), GetParam().result);
    // A refusal has a negative result but an empty list, hence the lower bound of 0.
    EXPECT_EQ(scanList().Items().Count(), std::max(GetParam().result, 0));
    ASSERT_EQ(messages.size(), GetParam().messages);
    if (!messages.empty()) {
        // The folder was passed with a closing slash; the message must show it without one,
        // directly before " ist".
        EXPECT_NE(messages[0].find("DICOMDIR in " + media.path() + " ist beschädigt"), std::string::npos)
            << messages[0];
    }
}

// MaxDicomDirDepth and MaxDicomDirDepth + 1 pin the limit from both sides: the first is read
// without a message and gives 0 rows, as it lists no image, the second is refused.
INSTANTIATE_TEST_SUITE_P(
    Made, HostileDicomDirs,
    ::testing::Values(
        HostileDicomDirCase{"Nested30000Deep", [] { return hostile::NestedDicomDir(30000); }, DicomDirDamaged, 1},
        HostileDicomDirCase{"NestedOneLevelTooDeep", [] { return hostile::NestedDicomDir(MaxDicomDirDepth + 1); },
                            DicomDirDamaged, 1},
        HostileDicomDirCase{"NestedAsDeepAsAllowed", [] { return hostile::NestedDicomDir(MaxDicomDirDepth); }, 0, 0},
        HostileDicomDirCase{"ALoop", [] { return hostile::LoopingDicomDir(); }, DicomDirDamaged, 1},
        HostileDicomDirCase{"ThreePatients", [] { return hostile::WideDicomDir(3); }, 3, 0},
        HostileDicomDirCase{"RootOffsetPastTheEnd",
                            [] { return hostile::DicomDirWithRootOffset(hostile::RootOffset::PastTheEnd); },
                            DicomDirDamaged, 1},
        HostileDicomDirCase{"RootOffsetIntoThePreamble",
                            [] { return hostile::DicomDirWithRootOffset(hostile::RootOffset::IntoThePreamble); },
                            DicomDirDamaged, 1},
        HostileDicomDirCase{"RootOffsetIntoARecord",
                            [] { return hostile::DicomDirWithRootOffset(hostile::RootOffset::IntoARecord); },
                            DicomDirDamaged, 1},
        HostileDicomDirCase{"RootOffsetAtTheSequence",
                            [] { return hostile::DicomDirWithRootOffset(hostile::RootOffset::AtTheSequence); },
                            DicomDirDamaged, 1}),
    [](const ::testing::TestParamInfo<HostileDicomDirCase>& info) { return std::string(info.param.name); });

namespace {

// The most memory the process has held so far, in KiB.
long PeakResidentKiB()
{
    rusage usage{};
    // ru_maxrss is a high-water mark that never falls, and Linux gives it in KiB. The difference
    // of two calls tells how far the peak rose in between.
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_maxrss;
}

} // namespace

// An index of 11 KB whose patient ID claims 900 MB (the file ends first; an
// input the fuzzer found) is read with the memory its size needs: the value
// is left out and said so, instead of 2.7 GB made for it.
TEST_F(DicomDirReader, AValueLongerThanTheFileIsLeftOut)
{
    const std::string seed = std::string(DEVODIR_IMPORT_FUZZ_CORPUS) + "/dicomdir/value_longer_than_file";
    devodirtest::writeFile(media.file("DICOMDIR"), devodirtest::readFile(seed));
    devodirtest::LogCapture log;
    // Taken after the index is copied, so that the copying does not count.
    const long peakBefore = PeakResidentKiB();
    // The callback drops each row, which leaves the reader's own memory as the thing measured.
    ReadDicomDirRows(media.file("DICOMDIR"), media.path(), [](const TQVString&, ScanRowColumns&) {});
    // The limit is 100 MiB, far below the 900 MB the value claims, with room for ordinary
    // allocations.
    EXPECT_LT(PeakResidentKiB() - peakBefore, 100L * 1024) << "KiB more at the peak";
    EXPECT_EQ(log.count("values longer than the file left out"), 1u) << log.text();
}

// A DICOMDIR of 50,000 records gives its 12,500 images, each once, in order.
TEST_F(DicomDirReader, ManyRecordsGiveEachImageOnce)
{
    devodirtest::writeFile(media.file("DICOMDIR"), hostile::WideDicomDir(12500));
    // The callback appends the rows in the order they arrive and nothing sorts them afterwards, so
    // the row at index 12499 has to be patient P12499.
    ASSERT_EQ(ReadDicomDirRows(media.file("DICOMDIR"), media.path(),
                               [&](const TQVString& caption, ScanRowColumns& columns) {
                                   AddScanRow(scanList(), caption, columns);
                               }),
              12500);
    EXPECT_EQ(scanList().Items()[0]->Caption, "HOSTILE^P0");
    EXPECT_EQ(scanList().Items()[12499]->Caption, "HOSTILE^P12499");
    EXPECT_EQ(ScanValue(*scanList().Items()[12499], ScanColumn::PatientId), "ID12499");
}

// A DICOMDIR of thousands of records is listed while the windows go on
// answering: messages are processed between its rows, not only while the
// file is read, and the list ends up in order as before.
TEST_F(DicomDirReader, TheWindowsAnswerWhileThousandsOfRowsAreListed)
{
    constexpr int32_t Patients = 2000;
    devodirtest::writeFile(media.file("DICOMDIR"), hostile::WideDicomDir(Patients));
    std::vector<int32_t> listedAtMessages;
    // Notes how many rows the list holds each time the form would process messages.
    scan->ProcessMessagesCall = [&] { listedAtMessages.push_back(scanList().Items().Count()); };

    ASSERT_EQ(scan->ReadDicomDir(drive.get(), TQVString(media.path())), Patients);

    ASSERT_EQ(scanList().Items().Count(), Patients);
    // Counts of 0, while the file is read, and of all 2000, after the last row, prove nothing; one
    // strictly in between is needed.
    EXPECT_TRUE(std::any_of(listedAtMessages.begin(), listedAtMessages.end(),
                            [](int32_t listed) { return listed > 0 && listed < Patients; }))
        << "no message was processed between the first and the last row (" << listedAtMessages.size()
        << " times in all)";
    // ASSERT stops at the first wrong pair instead of reporting thousands.
    for (int32_t i = 0; i + 1 < scanList().Items().Count(); ++i)
        ASSERT_LE(CompareScanItems(scanList().Items()[i], scanList().Items()[i + 1], 0), 0) << i;
}

// Rows a list holds already are put in order with the DICOMDIR's; the row
// numbers follow the file, whatever place the order gives a row.
TEST_F(DicomDirReader, RowsJoinTheListsRowsInOrderNumberedInFileOrder)
{
    constexpr int32_t Patients = 30;
    devodirtest::writeFile(media.file("DICOMDIR"), hostile::WideDicomDir(Patients));
    // One caption equals that of a DICOMDIR row, one sorts before all of them and one after. Their
    // columns are empty, so they carry no patient ID.
    for (const char* caption : {"HOSTILE^P15", "AAA^FIRST", "ZZZ^LAST"})
        AddScanRow(scanList(), caption, ScanRowColumns{});
    // Taken after the rows added by hand, so that it is the number the first row of the DICOMDIR
    // gets.
    const int32_t firstRow = ListRowNumber;

    // The result counts the 30 rows read, not the 33 then in the list.
    ASSERT_EQ(scan->ReadDicomDir(drive.get(), TQVString(media.path())), Patients);

    ASSERT_EQ(scanList().Items().Count(), Patients + 3);
    EXPECT_EQ(scanList().Items()[0]->Caption, "AAA^FIRST");
    EXPECT_EQ(scanList().Items()[Patients + 2]->Caption, "ZZZ^LAST");
    for (int32_t i = 0; i + 1 < scanList().Items().Count(); ++i)
        EXPECT_LE(CompareScanItems(scanList().Items()[i], scanList().Items()[i + 1], 0), 0) << i;
    std::set<int32_t> patients;
    for (int32_t i = 0; i < scanList().Items().Count(); ++i) {
        const TListItem* row = scanList().Items()[i];
        const std::string& id = ScanValue(*row, ScanColumn::PatientId);
        // Passes over the three rows added by hand.
        if (id.rfind("ID", 0) != 0)
            continue;
        // "ID12" gives 12, the patient's place in the file counted from 0, so that row must have
        // the number firstRow + 12 wherever it was sorted to.
        const int32_t patient = std::stoi(id.substr(2));
        patients.insert(patient);
        EXPECT_EQ(ScanValue(*row, ScanColumn::RowNumber), std::to_string(firstRow + patient)) << row->Caption;
    }
    // 30 different patients show that none was lost or doubled when the rows were merged.
    EXPECT_EQ(patients.size(), static_cast<size_t>(Patients));
    // The counter moves by the rows read alone, ready for the next read.
    EXPECT_EQ(ListRowNumber, firstRow + Patients);
}

} // namespace

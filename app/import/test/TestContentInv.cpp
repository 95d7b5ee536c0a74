#include "HostileIndexes.h"
#include "ImportTestSupport.h"
#include "IndexWithItsFiles.h"

#include "ContentInv.h"
#include "TBDTParser.h"
#include "WriteFileSafely.h"

#include <atomic>
#include <chrono>
#include <filesystem>
#include <thread>

#include <sys/stat.h>
#include <unistd.h>

namespace {

using importtest::Column;

class ContentInvIndex : public importtest::ScanForms
{
protected:
    // Two image rows and one report row, with an umlaut, "§", blanks, empty
    // columns and the characters the format cannot hold.
    void fillLists(TListView& images, TListView& reports)
    {
        ScanRowColumns a;
        a[ScanColumn::PatientId] = " 4711 ";
        a[ScanColumn::StudyDate] = "01.02.2019§1.2.3";
        a[ScanColumn::SeriesNumber] = "2";
        a[ScanColumn::InstanceNumber] = "1";
        a[ScanColumn::File] = "/x/y/IM1";
        a[ScanColumn::BirthDate] = "19500101";
        a[ScanColumn::Modality] = "CT";
        a[ScanColumn::StudyDescription] = "Thorax";
        a[ScanColumn::RowNumber] = "5";
        a[ScanColumn::SopInstanceUid] = "1.2.3.4";
        a[ScanColumn::Scout] = "0";
        a[ScanColumn::SeriesUid] = "1.2.3.9";
        a[ScanColumn::Thumbnail] = "/x/y/Thumb/IM1.bmp";
        a[ScanColumn::Frames] = "1";
        a[ScanColumn::BitsAllocated] = "16";
        a[ScanColumn::ImageColumns] = "512";
        a[ScanColumn::ImageRows] = "512";
        AddScanRow(images, "Müller Hans", a);
        ScanRowColumns b;
        b[ScanColumn::PatientId] = "X";
        b[ScanColumn::SeriesNumber] = "7";
        b[ScanColumn::InstanceNumber] = "3";
        b[ScanColumn::File] = "C:\\media\\IM2";
        b[ScanColumn::Modality] = "MR";
        b[ScanColumn::Sex] = "F";
        b[ScanColumn::RowNumber] = "6";
        b[ScanColumn::SopInstanceUid] = "1.2.3.5";
        b[ScanColumn::SeriesDescription] = "Line\nTwo";
        b[ScanColumn::Scout] = "1";
        b[ScanColumn::SeriesUid] = "1.2.3.8";
        AddScanRow(images, "  Doe;;;John;", b);
        ScanRowColumns report;
        for (TQVString& text : report)
            text = "UN";
        report[ScanColumn::File] = "/x/y/report.bdt";
        report[ScanColumn::BirthDate] = "19500101";
        report[ScanColumn::RowNumber] = "3";
        AddScanRow(reports, "Müller Hans", report);
    }

    static std::string expectedBytes()
    {
        return "3"
               "\r\nM\xFCller Hans;;;4711;;;01.02.2019\xA7" "1.2.3;;;2;;;1;;;IM1;;;19500101;;;CT;;;0;;;Thorax;;;"
               "1.2.3.4;;;0;;;0;;;1.2.3.9;;;1;;;16;;;512;;;512"
               "\r\n  Doe,,,John,;;;X;;;0;;;7;;;3;;;IM2;;;0;;;MR;;;F;;;0;;;1.2.3.5;;;Line Two;;;1;;;1.2.3.8;;;"
               "0;;;0;;;0;;;0"
               "\r\nM\xFCller Hans;;;1;;;UN;;;0;;;0;;;report.bdt;;;19500101;;;UN;;;U;;;BEFUND_BDT;;;0;;;0;;;0";
    }
};

TEST_F(ContentInvIndex, BothWritersWriteTheSameWindows1252Bytes)
{
    fillLists(scanList(), *form->lvBDTListTemp);
    EXPECT_EQ(scan->WriteContentInv(drive.get(), TQVString(media.path())), 0);
    EXPECT_EQ(devodirtest::readFile(media.file("content.inv")), expectedBytes());

    devodirtest::TempFolder other("devodir-import");
    fillLists(*form->lvTempList, *std::make_unique<TListView>());
    EXPECT_EQ(form->WriteContentInv(TQVString(other.path()) + "/"), 0);
    const std::string written = devodirtest::readFile(other.file("content.inv"));
    EXPECT_EQ(written.substr(0, 1), "3");
    EXPECT_EQ(written.substr(1), expectedBytes().substr(1));
}

// A write that takes its time, as on a slow or busy disk, and tells which
// thread wrote.
std::atomic<std::thread::id> slowWriter;
ssize_t SlowWrite(int fd, const void* data, size_t size)
{
    slowWriter = std::this_thread::get_id();
    std::this_thread::sleep_for(std::chrono::milliseconds(60));
    return ::write(fd, data, size);
}

// The import makes and writes the index of tens of thousands of rows with
// its windows answering: the messages are processed between the rows and
// while another thread writes the file. A second import writing the same
// index meanwhile leaves one whole index.
TEST_F(ContentInvIndex, TheMessagesAreProcessedWhileTheIndexIsMadeAndWritten)
{
    TListView images;
    TListView reports;
    fillLists(images, reports);
    const FileWriteCall system = SetFileWriteCall(&SlowWrite);
    int calls = 0;
    int32_t nested = 1;
    const auto meanwhile = [&] {
        if (++calls == 1)
            nested = WriteContentInvFile(TQVString(media.path()), &images, &reports);
    };
    const int32_t written = WriteContentInvFile(TQVString(media.path()), &images, &reports, meanwhile);
    SetFileWriteCall(system);

    EXPECT_EQ(written, 0);
    EXPECT_EQ(nested, 0);
    EXPECT_NE(slowWriter.load(), std::this_thread::get_id());
    // Both rows, and more than one wait for the writing thread.
    EXPECT_GE(calls, 2 + 2);
    EXPECT_EQ(devodirtest::readFile(media.file("content.inv")), expectedBytes());
    size_t files = 0;
    for (const auto& entry : std::filesystem::directory_iterator(media.path()))
        files += entry.path().filename() == "content.inv" ? 0 : 1;
    EXPECT_EQ(files, 0u) << "a temporary file was left";
}

// Other users of the folder read the index too: the umask decides, not the
// writer.
TEST_F(ContentInvIndex, TheIndexIsReadableAsTheUmaskAllows)
{
    const mode_t previous = ::umask(022);
    fillLists(scanList(), *form->lvBDTListTemp);
    const int32_t result = scan->WriteContentInv(drive.get(), TQVString(media.path()));
    ::umask(previous);
    ASSERT_EQ(result, 0);
    struct stat info {};
    ASSERT_EQ(::stat(media.file("content.inv").c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0644u);
}

TEST_F(ContentInvIndex, ReadsBackTheSameRowsUpToTheDocumentedDifferences)
{
    devodirtest::writeFile(media.file("im1"), "x"); // the name resolves without regard to case
    devodirtest::WriteIndexWithItsFiles(media.file("content.inv"), expectedBytes());
    const int32_t firstRow = ListRowNumber;
    EXPECT_EQ(scan->ReadContentInv(drive.get(), TQVString(media.path()) + "/"), 0);

    ASSERT_EQ(scanList().Items().Count(), 2);
    const TListItem* a = scanList().Items()[0];
    EXPECT_EQ(a->Caption, "Müller Hans");
    EXPECT_EQ(a->SubItems, (std::vector<TQVString>{"4711", "01.02.2019§1.2.3", "2", "1", media.file("im1"),
                                                   "19500101", "CT", "", "Thorax", TQVString(firstRow), "1.2.3.4",
                                                   "", "0", "1.2.3.9", "", "1", "16", "512", "512",
                                                   // the index holds no study time and accession number
                                                   "", ""}));
    const TListItem* b = scanList().Items()[1];
    EXPECT_EQ(b->Caption, "  Doe,,,John,");
    EXPECT_EQ(ScanValue(*b, ScanColumn::File), media.file("IM2"));
    EXPECT_EQ(ScanValue(*b, ScanColumn::RowNumber), TQVString(firstRow + 1));
    // Texts the writer put as "0" for empty are empty again; numbers keep "0".
    EXPECT_EQ(ScanValue(*b, ScanColumn::BirthDate), "");
    EXPECT_EQ(ScanValue(*b, ScanColumn::StudyDescription), "");
    EXPECT_EQ(ScanValue(*b, ScanColumn::Frames), "0");
    EXPECT_EQ(ListRowNumber, firstRow + 2);

    // The report row goes to the report list, in the report-row layout.
    ASSERT_EQ(form->lvBDTListTemp->Items().Count(), 1);
    const TListItem* report = form->lvBDTListTemp->Items()[0];
    EXPECT_EQ(report->Caption, "Müller Hans");
    EXPECT_EQ(ScanValue(*report, ScanColumn::File), media.file("report.bdt"));
    EXPECT_EQ(ScanValue(*report, ScanColumn::BirthDate), "19500101");
    EXPECT_EQ(ScanValue(*report, ScanColumn::SeriesNumber), "UN");
    EXPECT_EQ(ScanValue(*report, ScanColumn::Modality), "UN");
}

// The study time and accession number, for which a row has no field, follow
// the counted rows (where every reader stops); they are written where an
// image row has any and go only to the row whose file their line names.
TEST_F(ContentInvIndex, TheStudyValuesAfterTheRowsGoToTheRowsTheyName)
{
    TListView images;
    TListView reports;
    fillLists(images, reports);
    SetScanValue(*images.Items()[0], ScanColumn::StudyTime, "093000");
    SetScanValue(*images.Items()[0], ScanColumn::AccessionNumber, " A-1 ");
    const std::string written = ContentInvText(&images, &reports);
    // The files' size and time stay empty: the rows name no file there.
    const std::string tail = "\r\n#Devodir;;;File;;;StudyTime;;;AccessionNumber;;;Size;;;Modified\r\n"
                             "IM1;;;093000;;;A-1;;;;;;\r\nIM2;;;;;;;;;;;;";
    EXPECT_EQ(written, expectedBytes() + tail);

    struct Case
    {
        const char* label;
        std::string after;
        // Study time and accession number of the rows of IM1 and IM2.
        std::vector<TQVString> values;
    };
    const std::vector<Case> cases = {
        {"as written", tail, {"093000", "A-1", "", ""}},
        {"as an earlier version wrote them",
         "\r\n#Devodir;;;File;;;StudyTime;;;AccessionNumber\r\nIM1;;;093000;;;A-1\r\nIM2;;;;;;",
         {"093000", "A-1", "", ""}},
        {"fields found by their names",
         "\r\n#Devodir;;;AccessionNumber;;;Later;;;File;;;StudyTime\r\nA-1;;;x;;;im1;;;093000\r\nB-2;;;y;;;IM2",
         {"093000", "A-1", "", "B-2"}},
        {"lines naming other files",
         "\r\n#Devodir;;;File;;;StudyTime;;;AccessionNumber\r\nIM2;;;093000;;;A-1\r\nIM1;;;1;;;2",
         {"", "", "", ""}},
        {"no header", "\r\nIM1;;;093000;;;A-1", {"", "", "", ""}},
        {"more lines than rows",
         "\r\n#Devodir;;;File;;;StudyTime;;;AccessionNumber\r\nIM1;;;1;;;2\r\nIM2;;;3;;;4\r\nr;;;5;;;6\r\nIM1;;;7;;;8",
         {"1", "2", "3", "4"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        scanList().Items().Clear();
        std::filesystem::remove(media.file("content.inv"));
        devodirtest::WriteIndexWithItsFiles(media.file("content.inv"), expectedBytes() + c.after);
        EXPECT_EQ(scan->ReadContentInv(drive.get(), TQVString(media.path())), 0);
        ASSERT_EQ(scanList().Items().Count(), 2);
        std::vector<TQVString> values;
        for (int32_t i = 0; i < 2; ++i)
            for (ScanColumn column : {ScanColumn::StudyTime, ScanColumn::AccessionNumber})
                values.push_back(ScanValue(*scanList().Items()[i], column));
        EXPECT_EQ(values, c.values);
    }
}

TEST_F(ContentInvIndex, ShortAndLongLinesAndACountBeyondTheRows)
{
    // 13 fields; 20 fields; the count promises five rows.
    devodirtest::WriteIndexWithItsFiles(media.file("CONTENT.INV"),
                           "5\r\nA;;;1;;;d;;;44;;;2;;;f1;;;b;;;CT;;;M;;;s;;;sop;;;desc;;;1"
                           "\nB;;;2;;;d;;;5;;;1;;;f2;;;b;;;CT;;;M;;;s;;;sop;;;desc;;;0;;;uid;;;1;;;8;;;10;;;x;;;y;;;z\r\n");
    EXPECT_EQ(scan->ReadContentInv(drive.get(), TQVString(media.path())), 0);
    ASSERT_EQ(scanList().Items().Count(), 2);
    const TListItem* shortRow = scanList().Items()[0];
    EXPECT_EQ(ScanValue(*shortRow, ScanColumn::SeriesUid), "44");
    EXPECT_EQ(ScanValue(*shortRow, ScanColumn::Scout), "1");
    for (size_t column = 14; column < 19; ++column)
        EXPECT_EQ(shortRow->SubItem(column), "");
    EXPECT_EQ(ScanValue(*scanList().Items()[1], ScanColumn::ImageRows), "x;;;y;;;z");
    EXPECT_EQ(ScanValue(*scanList().Items()[1], ScanColumn::ImageColumns), "10");
}

TEST_F(ContentInvIndex, FailuresOfTheReaderAndTheWriter)
{
    EXPECT_EQ(scan->ReadContentInv(nullptr, TQVString(media.path())), -5);
    EXPECT_EQ(scan->ReadContentInv(drive.get(), TQVString(media.path())), -1);
    devodirtest::writeFile(media.file("content.inv"), "drei\r\nA;;;1");
    EXPECT_THROW(scan->ReadContentInv(drive.get(), TQVString(media.path())), EConvertError);
    EXPECT_EQ(scanList().Items().Count(), 0);

    EXPECT_EQ(scan->WriteContentInv(nullptr, TQVString(media.path())), -1);
    const TQVString missing = TQVString(media.path()) + "/no/such/folder";
    EXPECT_EQ(scan->WriteContentInv(drive.get(), missing), -2);
    EXPECT_FALSE(std::filesystem::exists(std::string(missing) + "/content.inv"));
}

TEST(ContentInvValues, FieldsAreTrimmedAndMadeSafe)
{
    EXPECT_EQ(ContentInvField("  \t"), "0");
    EXPECT_EQ(ContentInvField(" a b \r\n"), "a b");
    EXPECT_EQ(ContentInvField("a;b"), "a;b");
    EXPECT_EQ(ContentInvField("a;;b;;;c"), "a,,b,,,c");
    EXPECT_EQ(ContentInvField(";a;"), ",a,");
    EXPECT_EQ(ContentInvSafeValue("x\r\ny"), "x  y");
}

TEST(ContentInvValues, AnEmptyListGivesJustTheCount)
{
    TListView images;
    EXPECT_EQ(ContentInvText(&images, nullptr), "0");
}

// The lines as they come in chunks: a CR LF split between two chunks is one
// line end; a line longer than the limit stops the splitter without being
// held whole.
TEST(ContentInvValues, TheSplitterTakesChunksAndRefusesALineLongerThanAnyRow)
{
    struct Case
    {
        std::vector<std::string> chunks;
        std::vector<TQVString> lines;
        bool damaged;
    };
    const std::string longLine(MaxContentInvLine + 1, 'A');
    const std::vector<Case> cases = {
        {{"2\r", "\nA;;;1\r", "\n", "B"}, {"2", "A;;;1", "B"}, false},
        {{"1\r\n\r\nA\r"}, {"1", "", "A"}, false},
        {{"1\rA\nB\r\n"}, {"1", "A", "B"}, false},
        {{"1\r\n", longLine.substr(0, 1000), longLine.substr(1000), "\r\nB"}, {"1"}, true},
        {{"1\r\n" + std::string(MaxContentInvLine, 'A')}, {"1", TQVString(std::string(MaxContentInvLine, 'A'))}, false},
    };
    for (const Case& c : cases) {
        ContentInvLineSplitter splitter;
        std::vector<TQVString> lines;
        const auto take = [&lines](TQVString&& line) { lines.push_back(std::move(line)); };
        for (const std::string& chunk : c.chunks)
            splitter.Add(chunk, take);
        splitter.Finish(take);
        EXPECT_EQ(lines, c.lines) << c.chunks[0];
        EXPECT_EQ(splitter.Damaged(), c.damaged) << c.chunks[0];
    }
}

// An index with a line longer than any row (made as a damaged medium may
// carry it) is refused as damaged: none of its rows is listed.
TEST_F(ContentInvIndex, ALineLongerThanAnyRowRefusesTheIndex)
{
    devodirtest::writeFile(media.file("content.inv"),
                           "2\r\n" + hostile::ContentInvRowText(1, 1, "Gut") + "\r\n" +
                               hostile::ContentInvLongLine().substr(3));
    EXPECT_EQ(scan->ReadContentInv(drive.get(), TQVString(media.path())), ContentInvDamaged);
    EXPECT_EQ(scanList().Items().Count(), 0);
    // The same index without the long line gives its row.
    devodirtest::WriteIndexWithItsFiles(media.file("content.inv"), "1\r\n" + hostile::ContentInvRowText(1, 1, "Gut"));
    EXPECT_EQ(scan->ReadContentInv(drive.get(), TQVString(media.path())), 0);
    EXPECT_EQ(scanList().Items().Count(), 1);
}

// Thousands of rows are all read, each once, in the file's order.
TEST_F(ContentInvIndex, ManyRowsAreReadInOrder)
{
    devodirtest::WriteIndexWithItsFiles(media.file("content.inv"), hostile::ContentInvText(5000, 2));
    EXPECT_EQ(scan->ReadContentInv(drive.get(), TQVString(media.path())), 0);
    ASSERT_EQ(scanList().Items().Count(), 10000);
    EXPECT_EQ(scanList().Items()[9999]->Caption, "Hostile^4999");
    EXPECT_EQ(ScanValue(*scanList().Items()[9999], ScanColumn::SeriesNumber), "2");
}

// A row's texts beyond any name's length are cut to the bound of a row's
// texts, the file's path is kept, and the log names the row once.
TEST_F(ContentInvIndex, TextsLongerThanAnyNameAreCutAndLogged)
{
    const std::string name(50000, 'N');
    const std::string description(3000, 'D');
    devodirtest::WriteIndexWithItsFiles(media.file("content.inv"),
                                        "1\r\n" + name + ";;;1;;;d;;;4;;;2;;;f1;;;b;;;CT;;;M;;;" + description +
                                            ";;;sop;;;desc;;;0;;;uid;;;1;;;8;;;10;;;10");
    devodirtest::LogCapture log(QV_LOG_WARN);
    EXPECT_EQ(scan->ReadContentInv(drive.get(), TQVString(media.path())), 0);
    ASSERT_EQ(scanList().Items().Count(), 1);
    EXPECT_EQ(scanList().Items()[0]->Caption.size(), MaxScanRowText);
    EXPECT_EQ(ScanValue(*scanList().Items()[0], ScanColumn::StudyDescription).size(), MaxScanRowText);
    EXPECT_EQ(ScanValue(*scanList().Items()[0], ScanColumn::File), media.path() + "/f1");
    EXPECT_EQ(log.count("2 texts longer than 1024 characters (up to 50000) cut"), 1u) << log.text();
}

} // namespace

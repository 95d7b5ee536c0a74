// The print window's printers: DICOM printer records and their entries, the
// paper printers of the print system (or the PDF file), choosing a printer,
// each page's orientation, the DICOM page's resolution, the spool folder and
// the print button.

#include "PrintWindowTestSupport.h"
#include "PrinterRecordTestSupport.h"

#include "../../skin/test/ProgramSkinSupport.h"

#include "DicomPrinterLookup.h"
#include "NavigationPending.h"
#include "PaperPrinterSource.h"
#include "QVDataDictionary.h"
#include "QVDicomDataElement.h"
#include "QVDicomDataset.h"
#include "TPrintStat.h"
#include "TRegistry.h"
#include "TzGauge.h"

#include <QGuiApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPrinter>
#include <QPrinterInfo>

#include <array>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <mutex>
#include <regex>
#include <sys/stat.h>

using printtest::PrintWindowFixture;

namespace {

using printtest::ListedPrinters;
using printtest::PrinterRecord;

// Each test starts with an empty DicomPrinterList: the constructor swaps the global list into
// savedPrinters and the destructor swaps it back, so the records a test adds are freed with the
// fixture and later tests do not meet them. The tests call Initialize themselves, which lets them
// fill paperNames first and has the folders below in place by then.
class PrinterChoice : public PrintWindowFixture
{
protected:
    PrinterChoice()
    {
        printtest::LoadPrinterDictionary();
        DicomPrinterList.swap(savedPrinters);
        // The source and the fixture share one vector, so a test can change *paperNames after
        // Initialize and play a printer that has disappeared since.
        printer->SetPaperPrinterSource(std::make_unique<ListedPrinters>(paperNames));
    }
    ~PrinterChoice() override { DicomPrinterList.swap(savedPrinters); }

    static std::unique_ptr<IQVDataset> makeRecord(const PrinterRecord& r) { return printtest::MakePrinterRecord(r); }
    // The record is handed over with its ownership, and AddDicomPrinterRow both adjusts its page
    // sizes and adds its entry to the window's list. A test that needs the stored form has to read
    // it back from DicomPrinterList.
    static void addRecord(const PrinterRecord& r) { TNEWDATAFORM::AddDicomPrinterRow(makeRecord(r)); }
    static PrinterRecord namedRecord(const std::string& number, const std::string& name, const std::string& remark)
    {
        PrinterRecord r;
        r.number = number;
        r.name = name;
        r.remark = remark;
        return r;
    }

    std::vector<std::string> entries()
    {
        std::vector<std::string> result;
        for (int32_t i = 0; i < printer->PrinterList->count(); ++i)
            result.push_back(printer->PrinterList->itemText(i).toStdString());
        return result;
    }
    // The index is set first because PrinterListChange takes no argument and works on the entry
    // chosen at that moment.
    void choose(int32_t entry)
    {
        printer->PrinterList->SetItemIndex(entry);
        printer->PrinterListChange();
    }
    // Without a target, or with one that has no bitmap, the result is the default QSize of -1 x
    // -1, which equals no real page size, so a comparison with an expected page fails instead of
    // crashing.
    QSize pageSize() const
    {
        return printer->PrinterDC != nullptr && printer->PrinterDC->Bitmap() != nullptr
                   ? printer->PrinterDC->Bitmap()->size()
                   : QSize();
    }

    // The folder is declared before the variables that use its path. Members are destroyed in
    // reverse order, so the environment is restored before the folder object goes.
    devodirtest::TempFolder temp{"devodir-printers"};
    devodirtest::ScopedEnv tmpdir{"TMPDIR", temp.path()};
    devodirtest::ScopedEnv home{"HOME", temp.path()};
    devodirtest::ScopedEnv xdgConfig{"XDG_CONFIG_HOME", temp.path() + "/xdg"};
    // Initialize writes the global SpoolPath, so its value is guarded for the length of each test.
    viewertest::ScopedGlobal<TQVString> spool{SpoolPath, TQVString()};
    std::shared_ptr<std::vector<TQVString>> paperNames = std::make_shared<std::vector<TQVString>>();
    std::vector<std::unique_ptr<IQVDataset>> savedPrinters;
};

// The printer records keep their values in group 0x9913, so the tests name just the element.
std::string RecordValue(IQVDataset& record, uint16_t element)
{
    return record.getElementValue(QVTagAddress(0x9913, element, 0));
}

// ---- records and entries ---------------------------------------------------

// With the print support mapped ahead on a worker (asked for twice, done
// once), the system source lists the print system's printers as before, each
// time it is asked.
TEST(SystemPrinterNames, WithThePrintSupportLoadedAheadTheNamesAreThePrintSystems)
{
    LoadPrintSupportAhead();
    LoadPrintSupportAhead();
    const std::unique_ptr<PaperPrinterSource> source = MakeSystemPrinterSource();
    const std::vector<TQVString> first = source->Names();
    // The expected names come straight from Qt in Qt's order, so a changed order fails too. On a
    // machine without printers both lists are empty and the comparisons still hold.
    std::vector<TQVString> listed;
    for (const QString& name : QPrinterInfo::availablePrinterNames())
        listed.push_back(name.toStdString());
    EXPECT_EQ(first, listed);
    EXPECT_EQ(source->Names(), listed);
    EXPECT_EQ(MakeSystemPrinterSource()->Names(), listed);
}

TEST_F(PrinterChoice, PageSizesBecomeMultiplesOfFourAndSmallOrUnreadableOnesSixHundred)
{
    devodirtest::LogCapture log(QV_LOG_DEBUG);
    // A size is cut down to a multiple of four: 4099 becomes 1024 * 4 = 4096, and 4 stays as it
    // is. For 3 the same step leaves 0, and like the empty, non-numeric and negative texts it ends
    // as 600.
    const std::array<std::pair<std::string, std::string>, 6> cases{
        {{"4099", "4096"}, {"4", "4"}, {"3", "600"}, {"", "600"}, {"abc", "600"}, {"-7", "600"}}};
    for (size_t i = 0; i < cases.size(); ++i) {
        PrinterRecord r;
        // Each record needs its own number, because a repeated one would replace the record before
        // it and back() would no longer be the new one.
        r.number = std::to_string(i);
        // The tested text goes into the first and the last size, read back as 0x101A and 0x101D.
        // The second size, 8, is already a multiple of four and must come through unchanged as
        // 0x101B.
        r.sizes = {cases[i].first, "8", "12", cases[i].first};
        addRecord(r);
        IQVDataset& kept = *DicomPrinterList.back();
        EXPECT_EQ(RecordValue(kept, 0x101A), cases[i].second) << cases[i].first;
        EXPECT_EQ(RecordValue(kept, 0x101D), cases[i].second) << cases[i].first;
        EXPECT_EQ(RecordValue(kept, 0x101B), "8");
    }
    EXPECT_EQ(log.count("after adjusting printable area: "), cases.size());
    // The dump is the record's print form: it shows the adjusted value.
    EXPECT_NE(log.text().find("4096"), std::string::npos);
}

TEST_F(PrinterChoice, TheLocalFileListsItsPrintersAfterThePaperPrintersInFileOrder)
{
    *paperNames = {"Alpha", "Beta"};
    printer->Initialize();
    // The three sections cover the defaults: the second has no Description and is listed as "DP:
    // _", and without a LocalAET it gets DEVODIR. The first and third share a Description, which
    // must not merge them.
    devodirtest::writeFile(config.file("vwDcomPrint.ini"), "[Eins]\nDescription=Film\nLocalAET=CALLER\n"
                                                           "[Zwei]\nRemark=Keller\n"
                                                           "[Drei]\nDescription=Film\n");
    ReadLocalDicomPrinters();
    EXPECT_EQ(entries(), (std::vector<std::string>{"Alpha", "Beta", "DP: Film", "DP: _", "DP: Film"}));
    ASSERT_EQ(DicomPrinterList.size(), 3u);
    // The records are numbered by their place in the file, 0 to 2, and these numbers keep two
    // printers of the same description apart.
    for (size_t i = 0; i < 3; ++i)
        EXPECT_EQ(RecordValue(*DicomPrinterList[i], 0x1001), std::to_string(i));
    EXPECT_EQ(RecordValue(*DicomPrinterList[0], 0x1003), "CALLER");
    EXPECT_EQ(RecordValue(*DicomPrinterList[1], 0x1003), "DEVODIR");
    // Two entries bear this name, and the search returns the first of them, record 0 and not
    // record 2.
    EXPECT_EQ(FindDicomPrinter("DP: Film"), DicomPrinterList[0].get());
}

TEST_F(PrinterChoice, ARepeatedServerRecordReplacesTheKeptOneWithoutASecondEntry)
{
    printer->Initialize();
    PrinterRecord first;
    first.remark = "Film";
    addRecord(first);
    // The copy has the same number and differs in the remark alone, so it takes the first record's
    // place. The third record has the same name but number 1, so it is a printer of its own with a
    // second, equal entry.
    PrinterRecord again = first;
    again.remark = "Color Paper";
    addRecord(again);
    PrinterRecord other = first;
    other.number = "1";
    addRecord(other);
    EXPECT_EQ(entries(), (std::vector<std::string>{"PDF-Datei", "DP: Laser", "DP: Laser"}));
    ASSERT_EQ(DicomPrinterList.size(), 2u);
    EXPECT_EQ(RecordValue(*FindDicomPrinter("DP: Laser"), 0x101E), "Color Paper");
}

// ---- the list and the choice -------------------------------------------------

TEST_F(PrinterChoice, PaperPrintersComeFirstAndTheDicomEntryGivesAPortraitPage)
{
    devodirtest::LogCapture log(QV_LOG_TRACE);
    *paperNames = {"Alpha", "Beta"};
    printer->Initialize();
    addRecord(PrinterRecord{});
    EXPECT_EQ(entries(), (std::vector<std::string>{"Alpha", "Beta", "DP: Laser"}));
    EXPECT_EQ(printer->PrinterNames, (std::vector<TQVString>{"Alpha", "Beta"}));
    // Entries 0 and 1 are the paper printers, so the DICOM printer is entry 2. Its page is an
    // image in memory whose clip box covers the whole page.
    choose(2);
    EXPECT_EQ(pageSize(), QSize(400, 560));
    EXPECT_FALSE(printer->IsWindowsPrinter);
    EXPECT_EQ(printer->PrinterDC->ClipBox(), QRect(0, 0, 400, 560));
    EXPECT_EQ(log.count("Look for printer"), 1u);
    EXPECT_EQ(log.count(" - Found printer: Alpha"), 1u);
    EXPECT_EQ(log.count(" - Found printer: Beta"), 1u);
    EXPECT_EQ(log.count("SelectPrinter: 2"), 1u);
}

TEST_F(PrinterChoice, WithoutPaperPrintersThePdfFileIsListedFirst)
{
    printer->Initialize();
    addRecord(PrinterRecord{});
    EXPECT_EQ(entries(), (std::vector<std::string>{"PDF-Datei", "DP: Laser"}));
    EXPECT_EQ(printer->PrinterList->ItemIndex(), 0);
}

TEST_F(PrinterChoice, APrinterGoneSinceStartUpIsReportedAndLeavesBothLists)
{
    devodirtest::LogCapture log(QV_LOG_TRACE);
    *paperNames = {"Alpha", "Beta"};
    printer->Initialize();
    addRecord(PrinterRecord{});
    *paperNames = {"Beta"};
    choose(0);
    EXPECT_EQ(log.count("OpenPrinter failed"), 1u);
    ASSERT_EQ(questions.size(), 1u);
    EXPECT_EQ(questions[0], "Der Drucker kann nicht geöffnet werden.");
    EXPECT_EQ(questionCaption, "Devodir");
    EXPECT_EQ(questionFlags, static_cast<uint32_t>(MB_OK | MB_ICONERROR));
    // The failed choice reads the paper printers anew: Beta moves up to index 0, the DICOM entry
    // stays behind it, and no target is left to print on.
    EXPECT_EQ(printer->PrinterNames, (std::vector<TQVString>{"Beta"}));
    EXPECT_EQ(entries(), (std::vector<std::string>{"Beta", "DP: Laser"}));
    EXPECT_EQ(printer->PrinterDC, nullptr);
}

TEST_F(PrinterChoice, ARecordWithoutPageSizesGivesNoPage)
{
    devodirtest::LogCapture log(QV_LOG_WARN);
    printer->Initialize();
    auto record = makeRecord(PrinterRecord{});
    // One missing size of the four is enough to give no page, even though the portrait pair is
    // still complete.
    record->removeElement(QVTagAddress(0x9913, 0x101C, 0));
    TNEWDATAFORM::AddDicomPrinterRow(std::move(record));
    choose(1);
    EXPECT_EQ(printer->PrinterDC, nullptr);
    EXPECT_EQ(log.count("has no page sizes"), 1u);
}

// ---- orientation -------------------------------------------------------------

struct PdfOrientationCase
{
    int32_t width, height;
    bool wider;
};

TEST_F(PrinterChoice, OnThePdfFileEachPageTakesThePapersOrientation)
{
    printer->Initialize();
    const PdfOrientationCase cases[] = {{694, 498, true}, {498, 694, false}, {600, 600, true}};
    std::vector<std::string> files;
    for (const PdfOrientationCase& c : cases) {
        // The printer is chosen anew for each page, since the target is finished and released at
        // the end of every round.
        choose(0);
        ASSERT_NE(printer->PrinterDC, nullptr);
        printer->SendOrientationToPrinter(0, c.width, c.height);
        QPrinter* pdf = printer->PrinterDC->Printer();
        ASSERT_NE(pdf, nullptr);
        EXPECT_EQ(pdf->resolution(), 300);
        {
            // The block ends the painter before FinishPdf is called: a QPrinter completes its file
            // only once painting on it has ended.
            QPainter painter(pdf);
            painter.fillRect(QRect(0, 0, 100, 100), Qt::black);
        }
        TQVString error;
        ASSERT_TRUE(printer->PrinterDC->FinishPdf(error)) << error;
        files.push_back(printer->PrinterDC->OutputFile());
        printer->PrinterDC.reset();
    }
    // Fresh names in the documents folder, never one overwritten; private.
    const std::regex name(".*/Documents/Devodir-Druck-[0-9]{8}-[0-9]{6}(-[23])?\\.pdf");
    for (const std::string& file : files) {
        EXPECT_TRUE(std::regex_match(file, name)) << file;
        struct stat info{};
        ASSERT_EQ(::stat(file.c_str(), &info), 0) << file;
        // Mode 0600 lets the owner alone read and write the file, as a print can show patient
        // data.
        EXPECT_EQ(info.st_mode & 0777, 0600u);
        EXPECT_GT(info.st_size, 0);
    }
    EXPECT_NE(files[0], files[1]);
    EXPECT_NE(files[1], files[2]);
    // A job that printed nothing leaves no file.
    const size_t before = devodirtest::fileNamesIn(files[0].substr(0, files[0].rfind('/'))).size();
    choose(0);
    EXPECT_EQ(printer->PrinterDC->OutputFile(), "");
    printer->PrinterDC.reset();
    EXPECT_EQ(devodirtest::fileNamesIn(files[0].substr(0, files[0].rfind('/'))).size(), before);

    ASSERT_TRUE(devodirtest::SetupProgram("pdfinfo", "poppler-utils"));
    for (size_t i = 0; i < files.size(); ++i) {
        devodirtest::TempFolder out("devodir-pdfinfo");
        const std::string info = out.file("info.txt");
        // The page size is read by a separate program from the finished file, so the check covers
        // what was written and not just the layout QPrinter reports. The quotes keep a path with
        // blanks in one piece.
        ASSERT_EQ(std::system(("pdfinfo '" + files[i] + "' > '" + info + "'").c_str()), 0);
        std::smatch size;
        const std::string text = devodirtest::readFile(info);
        ASSERT_TRUE(std::regex_search(text, size, std::regex("Page size:\\s+([0-9.]+) x ([0-9.]+)"))) << text;
        EXPECT_EQ(std::stod(size[1]) > std::stod(size[2]), cases[i].wider) << text;
    }
}

TEST_F(PrinterChoice, OrientationIsWrittenOnlyToTheChosenPrintersOwnTarget)
{
    devodirtest::LogCapture log(QV_LOG_TRACE);
    printer->Initialize();
    choose(0);
    ASSERT_NE(printer->PrinterDC, nullptr);
    EXPECT_EQ(log.count("Using WINNT struct pprintinfo4"), 1u);
    EXPECT_EQ(log.count("Printer resolution 300x300"), 1u);
    // Another paper printer's entry: the chosen one's layout stays.
    *paperNames = {"Zweiter"};
    // With a second name in PrinterNames, index 1 counts as a paper printer, while the open target
    // belongs to index 0. The landscape size 694 x 498 would turn the layout if it were applied,
    // so Portrait shows that it was not.
    printer->PrinterNames.push_back("Zweiter");
    printer->SendOrientationToPrinter(1, 694, 498);
    EXPECT_EQ(printer->PrinterDC->Printer()->pageLayout().orientation(), QPageLayout::Portrait);
    EXPECT_EQ(log.count("GetPrinter 2 failed"), 1u);
    // No target at all: nothing to change, nothing shown.
    printer->PrinterDC.reset();
    printer->SendOrientationToPrinter(0, 694, 498);
    // The count runs over the whole test, so 2 means one new entry for the call without a target.
    // The failure is logged and opens no message box.
    EXPECT_EQ(log.count("GetPrinter 2 failed"), 2u);
    EXPECT_TRUE(questions.empty());
}

TEST_F(PrinterChoice, ADicomPageTurnsToTheLandscapeSizeEvenWithoutPaperPrinters)
{
    printer->Initialize();
    addRecord(PrinterRecord{});
    choose(1);
    // 694 is wider than 498, so the 400 x 560 page is replaced by the record's landscape size; the
    // next call turns it back.
    printer->SendOrientationToPrinter(1, 694, 498);
    EXPECT_EQ(pageSize(), QSize(560, 400));
    printer->SendOrientationToPrinter(1, 498, 694);
    EXPECT_EQ(pageSize(), QSize(400, 560));
    // No paper printer at all: the DICOM page turns all the same.
    printer->PrinterNames.clear();
    printer->SendOrientationToPrinter(1, 694, 498);
    EXPECT_EQ(pageSize(), QSize(560, 400));
    EXPECT_EQ(printer->DicomPageWidth, 560);
    EXPECT_EQ(printer->DicomPageHeight, 400);
}

TEST_F(PrinterChoice, AFailedPageIsTriedOnceAtHalfSize)
{
    devodirtest::LogCapture log(QV_LOG_ERROR);
    printer->Initialize();
    addRecord(PrinterRecord{});
    int32_t failures = 1;
    std::vector<QSize> asked;
    // The page maker is replaced so that a failed allocation can be played. With failures at 1 the
    // call for 400 x 560 returns a null image and the retry at 200 x 280 succeeds.
    printer->MakeDicomPage = [&](int32_t w, int32_t h) {
        asked.emplace_back(w, h);
        if (failures-- > 0)
            return QImage();
        return QImage(w, h, QImage::Format_RGB888);
    };
    choose(1);
    EXPECT_EQ(asked, (std::vector<QSize>{{400, 560}, {200, 280}}));
    EXPECT_EQ(pageSize(), QSize(200, 280));
    EXPECT_EQ(printer->PrinterDC->Bitmap()->format(), QImage::Format_RGB888);

    // Now the full and the half size both fail. There is no third, smaller try: the choice ends
    // without a target.
    failures = 2;
    choose(1);
    EXPECT_EQ(printer->PrinterDC, nullptr);
    EXPECT_EQ(log.count("GetDicomPrintDC"), 1u);
}

// ---- resolution and colour -----------------------------------------------------

struct DpiCase
{
    const char* film;
    bool landscape;
    int32_t dpi;
};

TEST_F(PrinterChoice, TheResolutionComesFromTheFilmDimensionAcrossThePage)
{
    *paperNames = {"Alpha"};
    printer->Initialize();
    // A one-pixel image saves allocating the large pages. The expected values then can only come
    // from the record's sizes, not from the bitmap.
    printer->MakeDicomPage = [](int32_t, int32_t) { return QImage(1, 1, QImage::Format_RGB888); };
    // Portrait takes 4096 pixels: 4096 / 14 = 292.57 gives 292, 35 cm are 13.78 inches and give
    // 297, and 8_5INX11IN gives 4096 / 8 = 512. In landscape 5120 pixels run along the 17 inches:
    // 301.18 gives 301. A4 and the lower-case name are not recognised.
    const DpiCase cases[] = {{"14INX17IN", false, 292}, {"35CMX43CM", false, 297}, {"A4", false, 600},
                             {"8_5INX11IN", false, 512}, {"14INX17IN", true, 301}, {"14inx17in", false, 600}};
    for (size_t i = 0; i < std::size(cases); ++i) {
        PrinterRecord r;
        // Number and name both differ from record to record: an equal number would replace the
        // record before, and a search by an equal name would find the first one.
        r.number = std::to_string(i);
        r.name = "Film " + std::to_string(i);
        r.sizes = {"4096", "5120", "5120", "4096"};
        r.film = cases[i].film;
        addRecord(r);
        // Entry 0 is the paper printer Alpha, so record i stands at i + 1.
        choose(static_cast<int32_t>(i) + 1);
        if (cases[i].landscape)
            printer->SendOrientationToPrinter(printer->PrinterList->ItemIndex(), 694, 498);
        EXPECT_EQ(printer->GetRealDPI(), cases[i].dpi) << cases[i].film << " " << cases[i].landscape;
    }
    choose(0);
    EXPECT_EQ(printer->GetRealDPI(), 600);
}

TEST_F(PrinterChoice, ColourPrintingFollowsTheRemark)
{
    *paperNames = {"Alpha"};
    printer->Initialize();
    addRecord(namedRecord("0", "Bunt", "Color Paper"));
    addRecord(namedRecord("1", "Grau", "Film"));
    // Setting the index is enough here, without the change handler: the answer follows the entry
    // chosen in the list and needs no open page.
    printer->PrinterList->SetItemIndex(1);
    EXPECT_TRUE(printer->DicomRGBPrint());
    printer->PrinterList->SetItemIndex(2);
    EXPECT_FALSE(printer->DicomRGBPrint());
    printer->PrinterList->SetItemIndex(0);
    EXPECT_FALSE(printer->DicomRGBPrint());
}

// ---- spool folder ------------------------------------------------------------------

TEST_F(PrinterChoice, TheSpoolFolderIsTheRegistrysQueueElseTheTemporarySpool)
{
    {
        // Without a Queue value in the registry the folder is "spool" below TMPDIR. Initialize
        // creates it and also the registry key, which a new installation does not have yet.
        devodirtest::LogCapture log(QV_LOG_DEBUG);
        printer->Initialize();
        EXPECT_EQ(SpoolPath, temp.path() + "/spool/");
        EXPECT_TRUE(std::filesystem::is_directory(temp.path() + "/spool"));
        EXPECT_EQ(log.count("Spool Path: " + temp.path() + "/spool/"), 1u);
        TRegistry registry;
        registry.SetRootKey(HKEY_LOCAL_MACHINE);
        EXPECT_TRUE(registry.KeyExists("SOFTWARE\\Quorvel GmbH\\Tessory\\Paths"));
    }
    // Neither "queue" nor "in" exists, so the test also shows that missing parent folders are
    // made. The path is used exactly as stored, with no slash added.
    const std::string queue = temp.path() + "/queue/in";
    {
        TRegistry registry;
        registry.SetRootKey(HKEY_LOCAL_MACHINE);
        ASSERT_TRUE(registry.OpenKey("SOFTWARE\\Quorvel GmbH\\Tessory\\Paths", true));
        registry.WriteString("Queue", queue);
    }
    // A new window reads the registry afresh. The assignment destroys the old one, so ImagePrinter
    // must be pointed at the new window before anything uses it, and the paper source has to be
    // set again.
    printer = std::make_unique<TImagePrinter>(nullptr);
    ImagePrinter = printer.get();
    printer->SetPaperPrinterSource(std::make_unique<ListedPrinters>(paperNames));
    printer->Initialize();
    EXPECT_EQ(SpoolPath, queue);
    EXPECT_TRUE(std::filesystem::is_directory(queue));
}

// ---- the print button ---------------------------------------------------------------

struct CopyCountCase
{
    const char* text;
    int32_t runs;
};

TEST_F(PrinterChoice, ThePrintButtonPrintsTheCopiesAndRebuildsThePages)
{
    auto status = std::make_unique<TPrintStat>(nullptr);
    viewertest::ScopedGlobal<TPrintStat*> statusSlot(PrintStat, status.get());
    printer->PrintStatusWaitMs = 0;
    printer->Initialize();
    addRecord(PrinterRecord{});
    printer->move(40, 30);
    printer->show();

    struct Seen
    {
        std::string label, caption;
        int32_t position;
        bool shown;
        QPoint place;
    };
    std::vector<Seen> seen;
    // This call takes the place of the print run and notes what the status window shows as each
    // copy begins.
    printer->PaperPrintCall = [&] {
        seen.push_back({PrintStat->lbPrintStatus->text().toStdString(), PrintStat->GAU_COMPL->ShownCaption(),
                        PrintStat->GAU_COMPL->Position(), PrintStat->isVisible(), PrintStat->pos()});
        // What a print run leaves behind is reset before the next copy.
        PrintStat->lbPrintStatus->setText("Seite 1");
        PrintStat->GAU_COMPL->SetPosition(50);
    };
    // The status window is centred across the page control but, in height, over the whole print
    // window, which stands at 40, 30.
    const QPoint centred(40 + printer->ElPageControl1->x() + (printer->ElPageControl1->width() - status->width()) / 2,
                         30 + (printer->height() - status->height()) / 2);
    const CopyCountCase cases[] = {{"3", 3}, {"0", 0}, {"", 0}, {"x", 0}, {"2 Kopien", 2}};
    for (const CopyCountCase& c : cases) {
        // The file of the round before is removed, so finding it afterwards proves that this click
        // saved the settings, even with no copies to print.
        std::filesystem::remove(config.file("zuvor.ini"));
        seen.clear();
        chooseGrid("2 x 2");
        // The added pages make the rebuild visible: the one page counted after the click cannot be
        // the pages left as they were.
        printer->addSymPage();
        printer->addSymPage();
        // The click lets the printer go, so each round has to choose it again.
        choose(1);
        ASSERT_NE(printer->PrinterDC, nullptr);
        printer->edCopyCount->setText(QString::fromUtf8(c.text));
        printer->ElPopupButton4Click();

        ASSERT_EQ(static_cast<int32_t>(seen.size()), c.runs) << c.text;
        for (const Seen& s : seen) {
            EXPECT_EQ(s.label, "Druckvorbereitung...");
            EXPECT_EQ(s.caption, "0 %");
            EXPECT_EQ(s.position, 0);
            EXPECT_TRUE(s.shown);
            EXPECT_EQ(s.place, centred);
        }
        // Saved and rebuilt from the saved settings; the printer let go.
        EXPECT_TRUE(std::filesystem::exists(config.file("zuvor.ini"))) << c.text;
        EXPECT_EQ(printer->PageCount(), 1) << c.text;
        EXPECT_EQ(printer->zcComboBox3->Text(), "Orientierung  2 x 2");
        EXPECT_EQ(printer->PrinterDC, nullptr);
        EXPECT_FALSE(status->isVisible());
    }
    printer->hide();
}

// ---- screenshot ---------------------------------------------------------------------

constexpr const char* PrinterShotVariable = "DEVODIR_PRINT_PRINTERS_SHOT";
// The window is moved here and the picture is taken from the same point, so the two must stay
// equal.
const QPoint PrinterShotPlace(10, 10);

// The disabled test is run by PrinterListShot, which starts it as a child process with the
// variable set to the picture's path.
TEST_F(PrinterChoice, DISABLED_ShotChildThePrinterListOpen)
{
    const char* out = std::getenv(PrinterShotVariable);
    ASSERT_NE(out, nullptr) << "runs as the child of PrinterListShot.KeepsAPictureUnderXvfb";
    ASSERT_EQ(QGuiApplication::platformName(), QString("xcb"));
    uitest::ProgramSkin skin;
    viewertest::ScopedGlobal<int32_t> fontSize(DefaultFontSize, 10);
    // The window is built again after the skin and the font size are set, as the fixture's own
    // window was made before them.
    printer = std::make_unique<TImagePrinter>(nullptr);
    ImagePrinter = printer.get();
    printer->SetPaperPrinterSource(std::make_unique<ListedPrinters>(paperNames));
    printer->Initialize();
    addRecord(namedRecord("0", "Film 14x17", "Film"));
    addRecord(namedRecord("1", "Farblaser A4", "Color Paper"));

    printer->move(PrinterShotPlace);
    printer->show();
    chooseGrid("2 x 2");
    ASSERT_TRUE(devodirtest::WaitUntilOnScreen());
    printer->PrinterList->showPopup();
    ASSERT_TRUE(devodirtest::WaitUntilOnScreen());
    // The picture is taken from the screen and not from the widget, because the open list is a
    // window of its own that a picture of the print window alone would not contain.
    ASSERT_TRUE(viewertest::saveScreenArea(QRect(PrinterShotPlace, printer->frameGeometry().size()), out));
    printer->PrinterList->hidePopup();
    printer->hide();
}

TEST(PrinterListShot, KeepsAPictureUnderXvfb)
{
    ASSERT_TRUE(devodirtest::SetupXvfb());
    // The 1280 x 1024 screen leaves room for the window at 10, 10: with the smallest size accepted
    // below it reaches to 1091 x 794.
    const viewertest::ShotRun run = viewertest::runShotChild(
        PrinterShotVariable, "print-printers.png", "PrinterChoice.DISABLED_ShotChild*", "1280x1024");
    ASSERT_EQ(run.status, 0) << run.log;
    QImage picture;
    ASSERT_TRUE(picture.load(QString::fromStdString(run.shot.string()))) << run.shot;
    EXPECT_GE(picture.width(), 1081);
    EXPECT_GE(picture.height(), 784);
}

} // namespace

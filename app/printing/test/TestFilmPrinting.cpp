// Film printing: DICOM printer pages become page images and job files in the
// print queue's spool folder (names, the job file, the grey copy, colour and
// grey page images, the pairs of a whole print job, the pages that must not
// reach the film), and a pair carried to DCMTK's print SCP by the queue's
// test stand-in.

#include "PaperPrintTestSupport.h"

#include "DicomTestPeers.h"
#include "GlobalMemory.h"
#include "ZirivavApi.h"

#include <QCoreApplication>
#include <QEvent>
#include <QPointer>

#include <dcmtk/dcmdata/dcdeftag.h>
#include <dcmtk/dcmdata/dcfilefo.h>

#include <sys/inotify.h>
#include <unistd.h>

#include <chrono>
#include <deque>
#include <sstream>
#include <thread>

namespace {

using printtest::FilmRecord;
using printtest::PaperPrintLoop;
using printtest::PrinterRecord;
using viewertest::ScopedGlobal;

// What DCMTK reads from a page image.
struct PageImage
{
    // Stays false when the file cannot be loaded. It says nothing about single elements: a missing
    // one leaves its field at zero or empty.
    bool read = false;
    uint16_t rows = 0, columns = 0, samples = 0;
    std::string photometric, patientName;
    std::vector<uint8_t> pixels;
};

PageImage ReadPageImage(const std::string& path)
{
    PageImage page;
    DcmFileFormat file;
    if (file.loadFile(path.c_str()).bad())
        return page;
    DcmDataset& ds = *file.getDataset();
    OFString text;
    ds.findAndGetUint16(DCM_Rows, page.rows);
    ds.findAndGetUint16(DCM_Columns, page.columns);
    ds.findAndGetUint16(DCM_SamplesPerPixel, page.samples);
    if (ds.findAndGetOFString(DCM_PhotometricInterpretation, text).good())
        page.photometric = text.c_str();
    if (ds.findAndGetOFString(DCM_PatientName, text).good())
        page.patientName = text.c_str();
    const Uint8* pixels = nullptr;
    unsigned long count = 0;
    // The pointer belongs to the dataset, so the bytes are copied before the file object goes out
    // of scope.
    if (ds.findAndGetUint8Array(DCM_PixelData, pixels, &count).good() && pixels != nullptr)
        page.pixels.assign(pixels, pixels + count);
    page.read = true;
    return page;
}

// Also searches inside sequences. An unreadable file and a missing element both give an empty
// string, so a test that expects a value fails on either.
std::string PageDatasetText(const std::string& path, const DcmTagKey& key)
{
    DcmFileFormat file;
    OFString text;
    if (file.loadFile(path.c_str()).bad() || file.getDataset()->findAndGetOFString(key, text, 0, true).bad())
        return std::string();
    return text.c_str();
}

// The grey level of every page pixel, top row first.
std::vector<uint8_t> GreyOf(const QImage& page)
{
    const QImage rgb = page.convertToFormat(QImage::Format_RGB888);
    std::vector<uint8_t> grey;
    for (int32_t y = 0; y < rgb.height(); ++y)
        for (int32_t x = 0; x < rgb.width(); ++x) {
            // Qt pads scan lines to a multiple of four bytes, so each row is addressed on its own.
            // The level is the whole-number mean: (10, 20, 30) gives 20 and pure red gives 85.
            const uint8_t* p = rgb.constScanLine(y) + 3 * x;
            grey.push_back(static_cast<uint8_t>((p[0] + p[1] + p[2]) / 3));
        }
    return grey;
}

// The names in the spool folder, sorted.
std::vector<std::string> SpoolFiles(const std::string& folder)
{
    // Subfolders are listed too, such as the done folder the queue leaves behind. The folder
    // itself must exist, or the iterator throws.
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(folder))
        names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

// Returns names without their extension, so the lists for .dcm and .dpj can be compared directly
// to show that each image has its job. The extension is given with its dot.
std::vector<std::string> WithExtension(const std::vector<std::string>& names, const std::string& extension)
{
    std::vector<std::string> found;
    for (const std::string& name : names)
        if (std::filesystem::path(name).extension() == extension)
            found.push_back(std::filesystem::path(name).stem().string());
    return found;
}

// A print job's records for the job file: every element of the job with a
// value of its own, so that a key given another element's value shows.
PrinterRecord JobRecord(const std::string& name, std::array<std::string, 4> sizes, const std::string& remark)
{
    PrinterRecord r = FilmRecord(name, std::move(sizes), "14INX17IN", remark);
    // These are written after the record's standard fields, all of which start empty. 0x1014 to
    // 0x1017 show the point of distinct values: they must come out as the border, empty image,
    // minimum and maximum densities 150, 20, 10 and 320.
    r.more = {{0x1003, "DEVODIRTEST"}, {0x1004, "FILMSCP"},  {0x1005, "10.1.2.3"}, {0x1006, "104"},
              {0x1007, "HIGH"},        {0x1009, "CFG1"},     {0x100D, "BLUE FILM"}, {0x100E, "MAGAZINE"},
              {0x1012, "REPLICATE"},   {0x1013, "SMOOTH"},   {0x1014, "150"},       {0x1015, "20"},
              {0x1016, "10"},          {0x1017, "320"},      {0x1018, "NORMAL"},    {0x1019, "LUT7"}};
    return r;
}

// Adds a spool folder and a tick count under the test's control. Spool names derive from the tick,
// so a test that fills ticks knows in advance what its files will be called.
class FilmPrinting : public PaperPrintLoop
{
protected:
    FilmPrinting()
    {
        // Ends in a separator, which shows up again in the job file's path. The base class holds
        // this global, so it is put back after the test.
        SpoolPath = spoolFolder.path() + "/";
        // Hands out the queued ticks first and then counts on from the last one: after 1234 comes
        // 1235, and with nothing queued the first is 5001. As the count keeps rising, a wait for a
        // free name always ends.
        printer->TickCountCall = [this] {
            if (ticks.empty())
                return ++lastTick;
            lastTick = ticks.front();
            ticks.pop_front();
            return lastTick;
        };
    }

    std::string spool() const { return spoolFolder.path(); }
    void emptySpool()
    {
        // The names are collected before anything is removed, so the folder does not change under
        // the iterator. remove_all also takes the done subfolder with its contents.
        for (const std::string& name : SpoolFiles(spool()))
            std::filesystem::remove_all(spoolFile(name));
    }
    static std::string CtSmall() { return devodirtest::pydicomFile("CT_small.dcm").string(); }
    // python3-pydicom's CT_small as image 1 of slot 0.
    void readCtSmall()
    {
        ASSERT_TRUE(useRealLibrary());
        allocate(0, 1);
        ASSERT_EQ(form->Loader->BildInSpeicher(CtSmall(), false, 0, 1, false), 0);
    }
    std::string spoolFile(const std::string& name) const { return spoolFolder.path() + "/" + name; }

    // A one-viewport page showing `count` generated images of slot 0.
    TFORM_MAIN* filledPage(bool portrait, int32_t count = 1)
    {
        // A fatal failure in readSeries does not stop this method, so tests wrap the call in
        // ASSERT_NO_FATAL_FAILURE where they must not go on without images.
        readSeries(0, count);
        TFORM_MAIN* viewport = gridPage("1 x 1", portrait).at(0);
        show(viewport, 0, 1);
        return viewport;
    }

    devodirtest::ScopedEnv tmpdir{"TMPDIR", folder.path()};
    devodirtest::TempFolder spoolFolder{"devodir-spool"};
    std::deque<uint32_t> ticks;
    uint32_t lastTick = 5000;
};

// ---- spool names -------------------------------------------------------------

TEST(SpoolNames, TheTickCountInBaseThirtyTwo)
{
    // The digits run from 0 to 9 and then a to v. 1234 is 1 * 1024 + 6 * 32 + 18, and 18 is i,
    // hence 16i. The largest tick needs seven digits.
    const std::pair<uint32_t, const char*> cases[] = {
        {0, "0"}, {31, "v"}, {32, "10"}, {1234, "16i"}, {123456789, "3lnj8l"}, {4294967295u, "3vvvvvv"}};
    for (const auto& [tick, name] : cases)
        EXPECT_EQ(SpoolBaseName(tick), name) << tick;
}

TEST_F(FilmPrinting, ATakenNameWaitsForTheNextTickAndTheFreeOneIsReserved)
{
    for (const char* extension : {".dcm", ".dpj", ".tmp"}) {
        SCOPED_TRACE(extension);
        // Each round leaves its 16j.tmp reservation behind, which would block the name 16j in the
        // next round.
        emptySpool();
        devodirtest::writeFile(spoolFile(std::string("16i") + extension), "x");
        // Three draws of 1234 meet the taken 16i and the fourth gives 16j. The empty queue
        // afterwards proves that every tick was tried and none was skipped.
        ticks = {1234, 1234, 1234, 1235};
        EXPECT_EQ(printer->GetFreeFilenameInSpoolDirectory(), "16j");
        EXPECT_TRUE(ticks.empty());
        EXPECT_EQ(SpoolFiles(spool()), (std::vector<std::string>{std::string("16i") + extension, "16j.tmp"}));
    }
    // A second instance in the same millisecond finds the reservation.
    ticks = {1235, 1236};
    EXPECT_EQ(printer->GetFreeFilenameInSpoolDirectory(), "16k");
}

// ---- the job file ------------------------------------------------------------

struct JobCase
{
    bool portrait;
    QSize paper;   // empty: the grid page's own
    const char* orientation;
};

TEST_F(FilmPrinting, TheJobFileHoldsThePrintersValuesInOrderAndReplacesItsTemporaryName)
{
    // The last case keeps the portrait button on but makes the paper square. It expects LANDSCAPE,
    // so the orientation comes from the paper's size and only a paper taller than wide counts as
    // portrait.
    const JobCase cases[] = {
        {true, {}, "PORTRAIT"}, {false, {}, "LANDSCAPE"}, {true, {600, 600}, "LANDSCAPE"}};
    int32_t n = 0;
    for (const JobCase& c : cases) {
        SCOPED_TRACE(c.orientation + std::string(" ") + std::to_string(c.paper.width()));
        gridPage("1 x 1", c.portrait);
        // A default QSize is empty, so the first two cases keep the paper the grid laid out and
        // check its size instead.
        if (!c.paper.isEmpty())
            paper(0)->setGeometry(QRect(QPoint(0, 0), c.paper));
        else
            ASSERT_EQ(paper(0)->size(), c.portrait ? QSize(498, 694) : QSize(694, 498));
        chooseDicom(JobRecord("Job" + std::to_string(++n), {"400", "560", "560", "400"}, "Film"));
        // Ticks 1235, 1236 and 1237 give each case its own base name, so files left from the
        // earlier cases do not get in the way.
        ticks = {static_cast<uint32_t>(1234 + n)};
        const TQVString base = printer->GetFreeFilenameInSpoolDirectory();
        devodirtest::writeFile(spoolFile(base + ".dcm"), "page");

        ASSERT_TRUE(printer->CreatePrintJob(SpoolPath, base));
        // The reservation has to be gone once the job stands under its final name.
        EXPECT_FALSE(std::filesystem::exists(spoolFile(base + ".tmp")));
        const std::string expected =
            "[DPJ]\r\nFile1=" + SpoolPath + "/" + base +
            ".dcm\r\nTimeout=120\r\nNumOfCopies=1\r\nNumOfFiles=1\r\nDocument=Devodir - Quorvel\r\n"
            "Layout=STANDARD\r\nSTDNumOfColumns=1\r\nSTDNumOfRows=1\r\nNumOfColumns=1\r\nNumOfRows=1\r\n"
            "BorderOD=1.5\r\nEmptyImageOD=1.5\r\nLocalAE=DEVODIRTEST\r\nRemoteAE=FILMSCP\r\nIP=10.1.2.3\r\n"
            "Port=104\r\nConfiguration=CFG1\r\nPriority=HIGH\r\nDestination=MAGAZINE\r\nMedium=BLUE FILM\r\n"
            "PageSize=14INX17IN\r\nMagnificationType=REPLICATE\r\nBorderDensity=150\r\nEmptyImageDensity=20\r\n"
            "SmoothingType=SMOOTH\r\nMaxDensity=320\r\nMinDensity=10\r\nPolarity=NORMAL\r\nLUT=LUT7\r\n"
            "Orientation=" +
            c.orientation + "\r\n";
        // The whole text is compared, so the order of the keys and the CRLF line ends count as
        // well as the values.
        EXPECT_EQ(devodirtest::readFile(spoolFile(base + ".dpj")), expected);
        // The two separators of a spool folder ending in one.
        EXPECT_NE(expected.find("//" + base + ".dcm"), std::string::npos);

        // The record's own printout is expected word for word in PrinterSet.txt, in the folder
        // that HOME and TMPDIR both name here.
        std::ostringstream dump;
        FindDicomPrinter(printer->PrinterList->Text())->print(dump);
        EXPECT_EQ(devodirtest::readFile(folder.path() + "/PrinterSet.txt"), dump.str());
    }
}

TEST_F(FilmPrinting, WithoutAPrinterRecordOrAPaperNoJobIsWrittenAndThePageImageGoes)
{
    devodirtest::LogCapture log(QV_LOG_ERROR);
    gridPage("1 x 1", true);
    // No record behind the entry.
    printer->PrinterList->AddItem("DP: Verschwunden");
    printer->PrinterList->SetItemIndex(printer->PrinterList->IndexOf("DP: Verschwunden"));
    ticks = {100};
    TQVString base = printer->GetFreeFilenameInSpoolDirectory();
    devodirtest::writeFile(spoolFile(base + ".dcm"), "page");
    EXPECT_FALSE(printer->CreatePrintJob(SpoolPath, base));
    // Empty means that the page image and the .tmp reservation are both gone, not just that no job
    // was written.
    EXPECT_TRUE(SpoolFiles(spool()).empty());

    // A page without its paper.
    chooseDicom(JobRecord("Papierlos", {"400", "560", "560", "400"}, "Film"));
    // Deleting a Qt child takes it out of its parent, so a later search by name finds nothing.
    delete printer->ElPageControl1->Pages(0)->findChild<TPanel*>("PAPER_BACK");
    ticks = {200};
    base = printer->GetFreeFilenameInSpoolDirectory();
    devodirtest::writeFile(spoolFile(base + ".dcm"), "page");
    EXPECT_FALSE(printer->CreatePrintJob(SpoolPath, base));
    EXPECT_TRUE(SpoolFiles(spool()).empty());
    // One log capture spans both halves, so this expects exactly one message for each.
    EXPECT_EQ(log.count("not printed"), 2u);
}

// ---- the grey copy -----------------------------------------------------------

TEST_F(FilmPrinting, TheGreyCopyIsAnEightBitBitmapWithAGreyPaletteRowsBottomUp)
{
    QImage page(4, 2, QImage::Format_RGB888);
    const QRgb colours[2][4] = {{qRgb(10, 20, 30), qRgb(255, 0, 0), qRgb(0, 255, 0), qRgb(0, 0, 255)},
                                {qRgb(255, 255, 255), qRgb(1, 2, 3), qRgb(100, 150, 200), qRgb(0, 0, 0)}};
    for (int32_t y = 0; y < 2; ++y)
        for (int32_t x = 0; x < 4; ++x)
            page.setPixel(x, y, colours[y][x]);
    PrintDib dib;
    ASSERT_TRUE(printer->DIB8BitFromMemoryDC(&page, dib));

    // 1068 bytes are a 40-byte bitmap header, 256 palette entries of 4 bytes (1024) and 4 more
    // bytes, which stay zero.
    std::vector<uint8_t> header(1068, 0);
    // Writes the value with its lowest byte first, so 256 becomes 0, 1, 0, 0.
    const auto le32 = [&](size_t at, uint32_t v) {
        for (int32_t i = 0; i < 4; ++i)
            header[at + i] = static_cast<uint8_t>(v >> (8 * i));
    };
    le32(0, 40);
    le32(4, 4);
    le32(8, 2);
    header[12] = 1;
    header[14] = 8;
    le32(20, 8);
    le32(32, 256);
    le32(36, 256);
    // Palette entry i is the grey (i, i, i) with a zero fourth byte, so a pixel's byte is its grey
    // level.
    for (size_t i = 0; i < 256; ++i)
        header[40 + 4 * i] = header[41 + 4 * i] = header[42 + 4 * i] = static_cast<uint8_t>(i);
    ASSERT_EQ(GlobalSize(dib.Header), 1068u);
    const auto* h = static_cast<const uint8_t*>(GlobalLock(dib.Header));
    EXPECT_EQ(std::vector<uint8_t>(h, h + 1068), header);
    GlobalUnlock(dib.Header);

    ASSERT_EQ(GlobalSize(dib.GreyBits), 8u);
    const auto* bits = static_cast<const uint8_t*>(GlobalLock(dib.GreyBits));
    // The bottom row comes first: white, (1, 2, 3), (100, 150, 200) and black give 255, 2, 150, 0.
    // The top row follows with 20 and three times 85, as 255 / 3 counts the same for each pure
    // colour.
    EXPECT_EQ(std::vector<uint8_t>(bits, bits + 8), (std::vector<uint8_t>{255, 2, 150, 0, 20, 85, 85, 85}));
    GlobalUnlock(dib.GreyBits);

    // A film page of 4096 x 5120: a byte per pixel, 4096 a row.
    QImage large(4096, 5120, QImage::Format_RGB888);
    large.fill(Qt::black);
    PrintDib big;
    ASSERT_TRUE(printer->DIB8BitFromMemoryDC(&large, big));
    EXPECT_EQ(GlobalSize(big.GreyBits), 20971520u);
    EXPECT_EQ(GlobalSize(big.Header), 1068u);
}

TEST_F(FilmPrinting, AScanLineThatCannotBeReadIsReportedAndTheRestStaysWhite)
{
    QImage page(4, 3, QImage::Format_RGB888);
    page.fill(Qt::black);
    printer->ReadScanLineCall = [](int32_t line) { return line != 1; };
    PrintDib dib;
    EXPECT_FALSE(printer->DIB8BitFromMemoryDC(&page, dib));
    ASSERT_EQ(questions.size(), 1u);
    EXPECT_EQ(questions[0], "GetLastError: Input/output error");
    EXPECT_EQ(questionCaption, "Druck Fehler - Speicheranforderung für GetDiBits");
    const auto* bits = static_cast<const uint8_t*>(GlobalLock(dib.GreyBits));
    EXPECT_EQ(std::vector<uint8_t>(bits, bits + 12),
              (std::vector<uint8_t>{0, 0, 0, 0, 255, 255, 255, 255, 255, 255, 255, 255}));
    GlobalUnlock(dib.GreyBits);

    // A page without pixels: the first box.
    const QImage empty;
    // The null image fails before any line is read and brings up a box with a different caption.
    EXPECT_FALSE(printer->DIB8BitFromMemoryDC(&empty, dib));
    ASSERT_EQ(questions.size(), 2u);
    EXPECT_EQ(questionCaption, "Druck Fehler - GetDiBits");
}

// ---- page images ---------------------------------------------------------------

TEST_F(FilmPrinting, BothBuildersWriteTheGreyPageTopRowFirst)
{
    // The page content is passed in below; this grid page supplies the paper that writing the job
    // needs.
    ASSERT_NO_FATAL_FAILURE(filledPage(true));
    chooseDicom(JobRecord("Grau", {"64", "48", "48", "64"}, "Film"));
    QImage page(64, 48, QImage::Format_RGB888);
    // Red follows the column, green the row and blue both, so a mirrored, flipped or shifted image
    // cannot match. The largest values, 252, 235 and 110, all fit a byte.
    for (int32_t y = 0; y < page.height(); ++y)
        for (int32_t x = 0; x < page.width(); ++x)
            page.setPixel(x, y, qRgb(x * 4, y * 5, (x + y) % 256));
    const std::vector<uint8_t> expected = GreyOf(page);

    for (bool smart : {true, false}) {
        SCOPED_TRACE(smart ? "smart" : "packed");
        // Without this entry point the output has to go through the other builder, which must give
        // the same pixels.
        if (!smart)
            form->ImagingEntries.P_BuildDCMObjectFromBMPSmart = nullptr;
        // One known tick per round fixes the base name, so the files can be looked up directly.
        ticks = {smart ? 7000u : 8000u};
        printer->FilmPageOutput(&page, nullptr);
        const std::string base = SpoolBaseName(smart ? 7000 : 8000);
        EXPECT_FALSE(std::filesystem::exists(spoolFile(base + ".tmp")));
        EXPECT_TRUE(std::filesystem::exists(spoolFile(base + ".dpj")));
        const PageImage image = ReadPageImage(spoolFile(base + ".dcm"));
        ASSERT_TRUE(image.read);
        EXPECT_EQ(image.photometric, "MONOCHROME2");
        EXPECT_EQ(image.columns, 64);
        EXPECT_EQ(image.rows, 48);
        EXPECT_EQ(image.pixels, expected);
    }
}

// The printer's remark decides between a colour and a grey page image; the other fields are what
// that choice must lead to.
struct StyleImageCase
{
    const char* remark;
    const char* photometric;
    uint16_t samples;
    uint8_t empty;   // an empty viewport
};

TEST_F(FilmPrinting, AColourPaperPrinterGetsAnRgbCaptureOfThePatientAndAFilmPrinterAGreyFilm)
{
    const StyleImageCase cases[] = {{"Color Paper", "RGB", 3, 255}, {"Film", "MONOCHROME2", 1, 0}};
    PrintRemoveEmptyPages = false;
    ASSERT_NO_FATAL_FAILURE(readCtSmall());
    int32_t n = 0;
    for (const StyleImageCase& c : cases) {
        SCOPED_TRACE(c.remark);
        emptySpool();
        // The capture takes its patient from the page's last viewport; the
        // first stays empty.
        const std::vector<TFORM_MAIN*> viewports = gridPage("2 x 1", true);
        // Slot 999 holds no images, so this viewport stays empty and shows the background its
        // printer style asks for.
        show(viewports.at(0), 999, 1);
        show(viewports.at(1), 0, 1);
        chooseDicom(JobRecord("Stil" + std::to_string(++n), {"200", "280", "280", "200"}, c.remark));
        printer->PaperPrint_Vorlage();
        const std::vector<std::string> names = SpoolFiles(spool());
        ASSERT_EQ(WithExtension(names, ".dpj").size(), 1u);
        // Equal stems mean that the single job has an image of the same name.
        ASSERT_EQ(WithExtension(names, ".dcm"), WithExtension(names, ".dpj"));
        const PageImage image = ReadPageImage(spoolFile(WithExtension(names, ".dcm")[0] + ".dcm"));
        ASSERT_TRUE(image.read);
        EXPECT_EQ(image.photometric, c.photometric);
        EXPECT_EQ(image.samples, c.samples);
        EXPECT_EQ(image.columns, 200);
        EXPECT_EQ(image.rows, 280);
        ASSERT_FALSE(image.pixels.empty());
        // The empty left viewport: white on paper, black on film.
        const size_t right = (140u * 200u + 50u) * c.samples;
        // The sample is row 140, column 50 of a 200 x 280 page, in the middle of the left half.
        // That is pixel 28050, so byte 28050 in grey and 84150 in RGB.
        ASSERT_GT(image.pixels.size(), right + c.samples - 1);
        for (size_t k = 0; k < c.samples; ++k)
            EXPECT_EQ(image.pixels[right + k], c.empty);
        if (c.samples == 3) {
            // The capture's patient name has to be the one in the file that was loaded.
            EXPECT_EQ(image.patientName, PageDatasetText(CtSmall(), DCM_PatientName));
        }
    }
}

// ---- whole print jobs ------------------------------------------------------------

// The file events of the spool folder, in order: (name, kind).
class SpoolWatch
{
public:
    // Non-blocking, so reading stops when no event is left instead of waiting for the next one. A
    // file counts as complete when a writer closes it or when it is renamed into place, which
    // covers both ways of finishing a spool file.
    explicit SpoolWatch(const std::string& folder) : m_fd(::inotify_init1(IN_NONBLOCK | IN_CLOEXEC))
    {
        ::inotify_add_watch(m_fd, folder.c_str(), IN_CLOSE_WRITE | IN_MOVED_TO);
    }
    ~SpoolWatch() { ::close(m_fd); }
    // The object owns its descriptor, and a copy would close it a second time.
    SpoolWatch(const SpoolWatch&) = delete;
    SpoolWatch& operator=(const SpoolWatch&) = delete;

    // Names in the order their content was completed.
    std::vector<std::string> completed()
    {
        // Takes the events out of the queue, so a second call returns only what happened since. A
        // name appears once for each time it was completed.
        std::vector<std::string> names;
        // Aligned for the event structure, because the bytes are read in place through a cast.
        alignas(inotify_event) char buffer[65536];
        for (;;) {
            const ssize_t n = ::read(m_fd, buffer, sizeof buffer);
            if (n <= 0)
                break;
            for (ssize_t at = 0; at < n;) {
                const auto* event = reinterpret_cast<const inotify_event*>(buffer + at);
                if (event->len > 0)
                    names.emplace_back(event->name);
                // Events vary in length: the fixed part is followed by len bytes of name including
                // its padding, so both are needed to reach the next event.
                at += static_cast<ssize_t>(sizeof(inotify_event) + event->len);
            }
        }
        return names;
    }

private:
    int m_fd;
};

TEST_F(FilmPrinting, EveryPageBecomesAPairWhoseImageIsCompleteBeforeItsJob)
{
    chooseDicom(JobRecord("Paare", {"200", "280", "300", "220"}, "Film"));
    printer->PrintStatusWaitMs = 0;
    // The print button rebuilds the pages afterwards, releasing their series.
    const auto twoPages = [this](bool portrait) {
        // Runs again before every print, since the button releases the series. The pages use slots
        // 0 and 2, so each has a series of its own.
        readSeries(0, 1);
        readSeries(2, 1);
        show(gridPage("1 x 1", portrait).at(0), 0, 1);
        printer->addSymPage();
        show(printer->PagePrintViewports(1).value().at(0), 2, 1);
    };

    for (int32_t copies : {1, 2}) {
        SCOPED_TRACE(copies);
        ASSERT_NO_FATAL_FAILURE(twoPages(true));
        emptySpool();
        // Created after the spool folder is emptied and before the click, so it sees the files of
        // this print alone.
        SpoolWatch watch(spool());
        printer->edCopyCount->setText(QString::number(copies));
        printer->ElPopupButton4Click();
        const std::vector<std::string> names = SpoolFiles(spool());
        const std::vector<std::string> jobs = WithExtension(names, ".dpj");
        // Two pages give 2 jobs for one copy and 4 for two: each copy gets its own pair instead of
        // a copy count in the job.
        EXPECT_EQ(jobs.size(), static_cast<size_t>(2 * copies));
        EXPECT_EQ(WithExtension(names, ".dcm"), jobs);
        EXPECT_TRUE(WithExtension(names, ".tmp").empty());
        const std::vector<std::string> events = watch.completed();
        for (const std::string& base : jobs) {
            // Takes the last time the image was completed and the first time the job was. Even the
            // tightest pairing must then show the image first, so the queue never meets a job with
            // an unfinished image.
            const auto image = std::find(events.rbegin(), events.rend(), base + ".dcm");
            const auto job = std::find(events.begin(), events.end(), base + ".dpj");
            ASSERT_TRUE(image != events.rend() && job != events.end()) << base;
            // Turns the reverse iterator into an index from the front. With four events and the
            // image at index 1, rend - image is 2, and less 1 gives 1.
            EXPECT_LT(events.rend() - image - 1, job - events.begin()) << base;
            const PageImage page = ReadPageImage(spoolFile(base + ".dcm"));
            EXPECT_EQ(page.columns, 200);
            EXPECT_EQ(page.rows, 280);
            EXPECT_NE(devodirtest::readFile(spoolFile(base + ".dpj")).find("Orientation=PORTRAIT\r\n"),
                      std::string::npos);
        }
    }

    // A landscape page uses the landscape size of the record.
    emptySpool();
    ASSERT_NO_FATAL_FAILURE(twoPages(false));
    printer->PaperPrint_Vorlage();
    const std::vector<std::string> dcm = WithExtension(SpoolFiles(spool()), ".dcm");
    ASSERT_EQ(dcm.size(), 2u);
    const PageImage page = ReadPageImage(spoolFile(dcm[0] + ".dcm"));
    EXPECT_EQ(page.columns, 300);
    EXPECT_EQ(page.rows, 220);
    EXPECT_NE(devodirtest::readFile(spoolFile(dcm[0] + ".dpj")).find("Orientation=LANDSCAPE\r\n"), std::string::npos);
}

// Fails without creating a file, so the page image is missing altogether.
int16_t RefusingBuilder(HGLOBAL, HGLOBAL, const char*, const char*)
{
    return ZV_ERR_MEMORY;
}

// Reports success but leaves a file of zero bytes, so the caller has to look at the file and not
// just at the return code.
int16_t EmptyFileBuilder(HGLOBAL, HGLOBAL, const char* path, const char*)
{
    devodirtest::writeFile(path, "");
    return ZV_OK;
}

// Gives an error and a negative size and leaves the other outputs untouched, so nothing in them
// may be used or freed on this path.
int16_t RefusingCapture(HDC, HGLOBAL, int32_t, const uint8_t**, int32_t* size, HGLOBAL*)
{
    *size = -1;
    return ZV_ERR_MEMORY;
}

struct LostPageCase
{
    const char* what;
    // Null stands for the library's real builder, which the row case needs so that the failing
    // scan line is the only fault.
    TP_BuildDCMObjectFromBMPSmart builder;
    bool rowFails;
};

TEST_F(FilmPrinting, APageWhoseImageIsMissingEmptyOrHalfMadeGetsNoJobAndLeavesNothing)
{
    const LostPageCase cases[] = {
        {"refused", &RefusingBuilder, false}, {"empty", &EmptyFileBuilder, false}, {"row", nullptr, true}};
    ASSERT_NO_FATAL_FAILURE(filledPage(true));
    chooseDicom(JobRecord("Verloren", {"200", "280", "280", "200"}, "Film"));
    // Kept because each round overwrites the entry.
    const TP_BuildDCMObjectFromBMPSmart real = form->ImagingEntries.P_BuildDCMObjectFromBMPSmart;
    for (const LostPageCase& c : cases) {
        SCOPED_TRACE(c.what);
        devodirtest::LogCapture log(QV_LOG_ERROR);
        form->ImagingEntries.P_BuildDCMObjectFromBMPSmart = c.builder != nullptr ? c.builder : real;
        printer->ReadScanLineCall = [&](int32_t line) { return !c.rowFails || line < 10; };
        printer->PaperPrint_Vorlage();
        // Covers the .tmp reservation too, so a lost page does not keep a name taken.
        EXPECT_TRUE(SpoolFiles(spool()).empty());
        EXPECT_EQ(log.count("FilmPageOutput: "), 1u);
        // A failed page must still end the print, or the window would go on counting as busy.
        EXPECT_FALSE(printer->Printing);
    }

    // A colour page the library cannot capture.
    printer->ReadScanLineCall = nullptr;
    form->ImagingEntries.P_MakeSecondaryCapture = &RefusingCapture;
    chooseDicom(JobRecord("Verloren farbig", {"200", "280", "280", "200"}, "Color Paper"));
    devodirtest::LogCapture log(QV_LOG_ERROR);
    printer->PaperPrint_Vorlage();
    EXPECT_TRUE(SpoolFiles(spool()).empty());
    EXPECT_EQ(log.count("FilmPageOutput: no page image"), 1u);
}

// A spool folder the job cannot be written into (another user's, a full or
// missing one): the print button tells the user and keeps the pages, which a
// print that reached the queue clears.
TEST_F(FilmPrinting, AJobThatCannotBeWrittenIsToldAndThePagesStay)
{
    chooseDicom(JobRecord("Blockiert", {"200", "280", "300", "220"}, "Film"));
    printer->PrintStatusWaitMs = 0;
    // A path below a regular file cannot be created or written by any user, so this fails even
    // when the tests run as root, where missing permissions would not.
    const std::string blocked = folder.path() + "/a-file";
    devodirtest::writeFile(blocked, "not a folder");
    // The blocked round comes first, so the second also shows that PrintFailed is reset by a print
    // that works.
    for (const bool writable : {false, true}) {
        SCOPED_TRACE(writable ? "writable" : "blocked");
        SpoolPath = writable ? spoolFolder.path() + "/" : blocked + "/spool/";
        // The QPointer turns null when the viewport is destroyed, which tells a kept page from a
        // rebuilt one.
        const QPointer<TFORM_MAIN> shown = filledPage(true);
        questions.clear();
        devodirtest::LogCapture log(QV_LOG_ERROR);
        printer->edCopyCount->setText(QStringLiteral("2"));
        printer->ElPopupButton4Click();
        // Carries out pending deleteLater calls now; otherwise a viewport already given up could
        // still look alive.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        const std::optional<std::vector<TFORM_MAIN*>> viewports = printer->PagePrintViewports(0);
        // Kept means the very same viewport object still on page 0 and still showing slot 0, not
        // merely a page with some viewport.
        const bool pageKept = shown != nullptr && viewports && !viewports->empty() &&
                              viewports->at(0) == shown.data() && shown->SeriesSlot == 0;
        EXPECT_EQ(printer->PrintFailed, !writable);
        EXPECT_EQ(pageKept, !writable) << "the page is cleared only after a print";
        // One page in two copies gives 2 jobs, and the blocked folder gives none. The real spool
        // folder is looked at in both rounds, so it must also stay empty while the path is
        // blocked.
        EXPECT_EQ(WithExtension(SpoolFiles(spool()), ".dpj").size(), writable ? 2u : 0u);
        if (writable) {
            EXPECT_TRUE(questions.empty()) << ::testing::PrintToString(questions);
        } else {
            // Told once, though two copies were asked for.
            ASSERT_EQ(questions.size(), 1u) << ::testing::PrintToString(questions);
            EXPECT_NE(questions[0].find("wurde nicht geschrieben"), std::string::npos) << questions[0];
            EXPECT_NE(questions[0].find(blocked), std::string::npos) << questions[0];
            EXPECT_EQ(log.count("Print job failed: no film job written"), 1u);
        }
        emptySpool();
    }
}

// ---- to the print SCP --------------------------------------------------------------

struct ScpCase
{
    bool portrait;
    const char* orientation;
    uint16_t rows, columns;
};

TEST_F(FilmPrinting, TheQueueStandInCarriesAPairToTheFilmPrinter)
{
    // The record below gives 1024 x 1280 for portrait and 1280 x 1024 for landscape; rows come
    // before columns here, so the numbers appear the other way round.
    const ScpCase cases[] = {{true, "PORTRAIT", 1280, 1024}, {false, "LANDSCAPE", 1024, 1280}};
    transfertest::PrintScpPeer scp("FILMSCP", {"14INX17IN", "8INX10IN"}, {"BLUE FILM", "PAPER"});
    ASSERT_NO_FATAL_FAILURE(readCtSmall());
    int32_t n = 0;
    for (const ScpCase& c : cases) {
        SCOPED_TRACE(c.orientation);
        emptySpool();
        show(gridPage("1 x 1", c.portrait).at(0), 0, 1);
        PrinterRecord record = FilmRecord("Film" + std::to_string(++n), {"1024", "1280", "1280", "1024"}, "14INX17IN",
                                          "Film");
        // The called title, film size and medium match what the SCP was started with, and the port
        // is the one it reports. Elements not listed stay empty in the record.
        record.more = {{0x1003, "DEVODIR"},   {0x1004, "FILMSCP"},  {0x1005, "127.0.0.1"},
                       {0x1006, std::to_string(scp.port())}, {0x100D, "BLUE FILM"}, {0x100E, "MAGAZINE"},
                       {0x1014, "150"}};
        chooseDicom(record);
        printer->PaperPrint_Vorlage();
        const std::vector<std::string> jobs = WithExtension(SpoolFiles(spool()), ".dpj");
        ASSERT_EQ(jobs.size(), 1u);

        // The SCP keeps what it stored in the earlier round, so success is measured as exactly one
        // more of each.
        const size_t before = scp.stored("SP_").size();
        std::vector<std::string> environment;
        // The child gets a full copy of the current environment, including the variables this
        // fixture has replaced.
        for (char** entry = environ; *entry != nullptr; ++entry)
            environment.emplace_back(*entry);
        const std::string output = folder.file("dpj_print.log");
        ASSERT_EQ(devodirtest::SpawnAndWait({DPJ_PRINT, spoolFile(jobs[0] + ".dpj")}, environment, output), 0)
            << devodirtest::readFile(output);
        // The printed job leaves the spool folder with its page image, so a
        // loop over the folder prints it once.
        EXPECT_TRUE(WithExtension(SpoolFiles(spool()), ".dpj").empty());
        EXPECT_TRUE(WithExtension(SpoolFiles(spool()), ".dcm").empty());
        // Exactly this pair is expected in done, which holds in the second round only because
        // emptySpool removed the folder before it.
        EXPECT_EQ(SpoolFiles(spool() + "/done"), (std::vector<std::string>{jobs[0] + ".dcm", jobs[0] + ".dpj"}));

        const auto end = std::chrono::steady_clock::now() + devodirtest::WaitBound;
        // Waits for both the print and the image, as they may be stored after the command has
        // ended, and gives up at the time limit. The counts are then checked on fresh lists.
        while ((scp.stored("SP_").size() == before || scp.stored("HG_").size() == before) &&
               std::chrono::steady_clock::now() < end)
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
        const std::vector<std::string> prints = scp.stored("SP_");
        const std::vector<std::string> images = scp.stored("HG_");
        ASSERT_EQ(prints.size(), before + 1) << scp.log();
        ASSERT_EQ(images.size(), before + 1) << scp.log();
        // The newest of each: the one not there before.
        std::string print, image;
        // The two rounds differ in orientation, so this picks the current round's print although
        // the earlier one is still in the list.
        for (const std::string& p : prints)
            if (PageDatasetText(p, DCM_FilmOrientation) == c.orientation)
                print = p;
        ASSERT_FALSE(print.empty());
        EXPECT_EQ(PageDatasetText(print, DCM_ImageDisplayFormat), "STANDARD\\1,1");
        EXPECT_EQ(PageDatasetText(print, DCM_FilmSizeID), "14INX17IN");
        EXPECT_EQ(PageDatasetText(print, DCM_BorderDensity), "150");
        EXPECT_EQ(PageDatasetText(print, DCM_Originator), "DEVODIR");
        bool found = false;
        for (const std::string& i : images) {
            const PageImage page = ReadPageImage(i);
            // The rounds swap rows and columns, so an image left from the earlier round cannot
            // satisfy this check.
            found = found || (page.rows == c.rows && page.columns == c.columns);
        }
        EXPECT_TRUE(found);
    }
}

} // namespace

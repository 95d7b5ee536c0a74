/*
 * Puts a print window over the reading form, with the globals it uses swapped for test values, and
 * offers helpers that fill pages and measure what came out. The helpers form a chain: readSeries
 * loads images, gridPage returns empty viewports, show puts a series into one, and a page from
 * rasterise or dicomPage can be held against printRender with tileOf, tileRect and difference.
 * Message boxes are answered by a hook that collects their texts. The replaced globals are held by
 * the fixture's members, so they outlast the window, which the destructor body takes down first.
 */
#pragma once
// What the print job tests share: the print window over a controller form
// and an image store of their own with the program's texts, generated CT
// series, grid pages, DICOM printer records of a few fields, the viewer's own
// print render of an image, and PDF output rasterised for comparison.

#include "../../shell/test/loading/SeriesTestSupport.h"
#include "../../viewer/test/ViewerTestSupport.h"
#include "PrinterRecordTestSupport.h"

#include "DeviceContext.h"
#include "DicomPrinterLookup.h"
#include "ImageStoreRecords.h"
#include "QVLanguage.h"
#include "SettingsGlobals.h"
#include "TApplication.h"
#include "TElPageControl.h"
#include "TElScrollBar.h"
#include "TImage.h"
#include "TImagePrinter.h"
#include "TPanel.h"
#include "TPrintStat.h"
#include "TzComboBox.h"
#include "TzGauge.h"

#include <QLabel>
#include <QLineEdit>
#include <QPrinter>
#include <QRadioButton>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <functional>

namespace printtest {


using viewertest::ScopedGlobal;

inline constexpr int32_t SliceSide = 64;
inline constexpr int32_t TwoByTwo = 5;

// Tile width and height in page pixels, and how many page pixels one pixel of the on-screen paper
// takes up in each direction.
struct TileRender
{
    int32_t tw = 0, th = 0;
    double sx = 1, sy = 1;
};

class PaperPrintLoop : public readingtest::ReadingForm
{
protected:
    // Members are initialised before this body runs, so the window is built with the print
    // settings of the ScopedGlobal members already in force.
    PaperPrintLoop() : savedTexts(std::move(TextTable))
    {
        TextTable = std::make_unique<QVLanguage>(
            "Deutsch", (devodirtest::dataFolder() / "program" / "qvlanguage.dat").string());
        printtest::LoadPrinterDictionary();
        // savedPrinters is still empty here, so the swap leaves the test with no DICOM printers.
        // The same swap in the destructor brings the earlier list back and leaves the test's
        // records to die with the fixture.
        DicomPrinterList.swap(savedPrinters);
        NEWDATAFORM = form.get();
        printer = std::make_unique<TImagePrinter>(nullptr);
        ImagePrinter = printer.get();
        // The list is shared with the fixture and read again at each Names call, so a test can
        // change paperNames after the window exists.
        printer->SetPaperPrinterSource(std::make_unique<ListedPrinters>(paperNames));
        printer->Initialize();
        // Each text is kept, but caption and flags are those of the latest box only.
        Application->MessageBoxHook = [this](const TQVString& text, const TQVString& caption, uint32_t flags) {
            questions.push_back(text);
            questionCaption = caption;
            questionFlags = flags;
            return IDOK;
        };
    }
    ~PaperPrintLoop() override
    {
        // The hook captures this fixture, so it goes first. The window is destroyed while the form
        // and the German texts still exist.
        Application->MessageBoxHook = nullptr;
        ImagePrinter = nullptr;
        printer.reset();
        NEWDATAFORM = nullptr;
        TextTable = std::move(savedTexts);
        DicomPrinterList.swap(savedPrinters);
    }

    // `count` CT images in `slot`; image k carries a bright bar k/(count+1)
    // of the width, so that every image looks different.  All series are of
    // one patient; `adjust` may change each slice before it is written.
    void readSeries(int32_t slot, int32_t count, const std::string& description = std::string(),
                    const std::function<void(ctstudy::CtSlice&)>& adjust = {})
    {
        // A failed assertion leaves only this method, so a caller that must not go on wraps the
        // call in ASSERT_NO_FATAL_FAILURE.
        ASSERT_TRUE(useRealLibrary());
        allocate(slot, count);
        const std::string uid = "1.2.826.0.1.3680043.2.1143.78." + std::to_string(slot);
        for (int32_t k = 1; k <= count; ++k) {
            ctstudy::CtSlice slice = ctstudy::TestCtSlice(k, SliceSide, SliceSide, uid, uid + ".0");
            slice.SeriesDescription = description;
            // With one image the bar covers columns 0 to 31 (1 * 64 / 2); with three, image 2 also
            // gets 32 (2 * 64 / 4) and image 3 gets 48. The rest rises by 4 per row, from 0 to
            // 252, well below the bar's 2000.
            for (int32_t r = 0; r < SliceSide; ++r)
                for (int32_t c = 0; c < SliceSide; ++c)
                    slice.Pixels[static_cast<size_t>(r * SliceSide + c)] =
                        c < k * SliceSide / (count + 1) ? 2000 : static_cast<uint16_t>(r * 4);
            // Runs after the pixels are set, so adjust may replace them as well as the header
            // fields.
            if (adjust)
                adjust(slice);
            const std::string path = folder.file("p" + std::to_string(slot) + "-" + std::to_string(k) + ".dcm");
            std::string error;
            ASSERT_TRUE(ctstudy::WriteCtSliceFile(path, slice, error)) << error;
            ASSERT_EQ(form->Loader->BildInSpeicher(path, false, slot, k, false), 0) << path;
            form->SetImageWindowValues(slot, k, 400, 40);
        }
    }

    // The shown window with one page of the grid on portrait or landscape
    // paper; its print viewports.
    std::vector<TFORM_MAIN*> gridPage(const std::string& grid, bool portrait)
    {
        printer->show();
        (portrait ? printer->rbVorPor : printer->rbVorLan)->setChecked(true);
        // The entry text has two spaces after the word, and the grid is written as in \"1 x 1\".
        // The change handler is called by hand after the index is set.
        printer->zcComboBox3->SetItemIndex(printer->zcComboBox3->IndexOf("Orientierung  " + grid));
        printer->zcComboBox3Change();
        // value() throws if the page has no viewport list, so a wrong page number ends the test
        // here.
        return printer->PagePrintViewports(printer->ActivePageIndex()).value();
    }
    static void show(TFORM_MAIN* viewport, int32_t slot, int32_t tileCode)
    {
        // Layout and slot are both in place before the scroll range and the repaint are worked
        // out. A slot without images gives an empty viewport.
        viewport->TileLayoutCode = tileCode;
        viewport->LayoutTiles(tileCode);
        viewport->SeriesSlot = slot;
        viewport->UpdateScrollRange();
        viewport->RepaintTiles(0, true);
    }
    TPanel* paper(int32_t page)
    {
        // Both panels are found by object name; the page must still have its PAPER_BACK.
        auto* back = printer->ElPageControl1->Pages(page)->findChild<TPanel*>("PAPER_BACK");
        return back->findChild<TPanel*>("VP_Back");
    }
    void chooseDicom(const PrinterRecord& record)
    {
        TNEWDATAFORM::AddDicomPrinterRow(printtest::MakePrinterRecord(record));
        // The entry is found by the record's name, so a test that chooses several printers gives
        // each one its own name.
        printer->PrinterList->SetItemIndex(printer->PrinterList->IndexOf("DP: " + record.name));
    }

    // The tile size on a page of cw x ch pixels.
    TileRender tileOf(TFORM_MAIN* viewport, int32_t page, QSize clip)
    {
        TileRender t;
        // For a clip 1000 wide on a paper 498 wide, sx is about 2.008; a viewport 300 wide with
        // two columns then has tiles of trunc(301.2) = 301 pixels.
        t.sx = static_cast<double>(clip.width()) / paper(page)->width();
        t.sy = static_cast<double>(clip.height()) / paper(page)->height();
        t.tw = static_cast<int32_t>(std::trunc(viewport->width() * t.sx / viewport->TileCols()));
        t.th = static_cast<int32_t>(std::trunc(viewport->height() * t.sy / viewport->TileRows()));
        return t;
    }
    static QRect tileRect(TFORM_MAIN* viewport, const TileRender& t, int32_t column, int32_t row)
    {
        // Columns and rows count from 1. With x = 10, sx = 2 and tw = 300, column 2 starts at 10 *
        // 2 + 300 = 320.
        return QRect(static_cast<int32_t>(std::trunc(viewport->x() * t.sx + t.tw * (column - 1))),
                     static_cast<int32_t>(std::trunc(viewport->y() * t.sy + t.th * (row - 1))), t.tw, t.th);
    }
    // The viewer's own print render of the image at that size and resolution.
    static QImage printRender(TFORM_MAIN* viewport, int32_t image, QSize size, int32_t dpi)
    {
        // ScaleOn gets its earlier value back at the end, while PrintViewport ends false whatever
        // it was before.
        const bool scale = viewport->ScaleOn;
        viewport->ScaleOn = true;
        viewport->PrintViewport = true;
        DataMan->GetDataChange(viewport->SeriesSlot, image)->PrintValue = dpi;
        // Pen widths are given for 300 dpi and shrink with the resolution. At 150 dpi the
        // fixture's 7 and 4 become trunc(3.5) = 3 and 2. The fixture holds both target globals, so
        // these writes do not outlive the test.
        PrintAnnoPenWidth = static_cast<int32_t>(std::trunc(AnnoPenSizePrint / (300.0f / dpi)));
        PrintLineWidth = static_cast<int32_t>(std::trunc(SmallPrintLine / (300.0f / dpi)));
        QImage picture(size, QImage::Format_RGB888);
        picture.fill(Qt::black);
        {
            // The inner block ends the device context before the picture is returned.
            DeviceContext dc(&picture);
            viewport->ShowLeadREP(&dc, image, 1, 0);
        }
        viewport->ScaleOn = scale;
        viewport->PrintViewport = false;
        return picture;
    }
    // Mean difference per channel between the page's area and the picture
    // (of the area's size), 3 pixels in from the edges.
    static double difference(const QImage& page, const QRect& area, const QImage& picture)
    {
        const QImage a = page.copy(area).convertToFormat(QImage::Format_RGB888);
        const QImage b = picture.convertToFormat(QImage::Format_RGB888);
        double sum = 0;
        int64_t n = 0;
        for (int32_t y = 3; y < std::min(a.height(), b.height()) - 3; ++y)
            for (int32_t x = 3; x < std::min(a.width(), b.width()) - 3; ++x) {
                const QRgb p = a.pixel(x, y);
                const QRgb q = b.pixel(x, y);
                // All three channels are summed and counted, so a picture off by 30 in red alone
                // scores 10.
                sum += std::abs(qRed(p) - qRed(q)) + std::abs(qGreen(p) - qGreen(q)) + std::abs(qBlue(p) - qBlue(q));
                n += 3;
            }
        // Sides of 6 pixels or fewer leave nothing inside the margin. The huge result then keeps
        // an empty comparison from passing as a match.
        return n > 0 ? sum / static_cast<double>(n) : 1e9;
    }
    // The fraction of the area's pixels with exactly this colour, alpha ignored; an empty area
    // gives 0. The area must lie within the page.
    static double share(const QImage& page, const QRect& area, QRgb colour)
    {
        int64_t hits = 0;
        for (int32_t y = area.top(); y <= area.bottom(); ++y)
            for (int32_t x = area.left(); x <= area.right(); ++x)
                hits += (page.pixel(x, y) & 0xFFFFFF) == (colour & 0xFFFFFF) ? 1 : 0;
        return static_cast<double>(hits) / std::max<int64_t>(1, static_cast<int64_t>(area.width()) * area.height());
    }

    std::vector<std::string> pdfFiles()
    {
        std::vector<std::string> files;
        const std::filesystem::path documents = folder.path() + "/Documents";
        // HOME points to the test's folder, so Documents is looked for there. A missing folder
        // means no files; the sort is needed because directory order is unspecified.
        if (std::filesystem::exists(documents))
            for (const auto& entry : std::filesystem::directory_iterator(documents))
                files.push_back(entry.path().string());
        std::sort(files.begin(), files.end());
        return files;
    }
    // The PDF's pages at 300 dpi.
    std::vector<QImage> rasterise(const std::string& pdf)
    {
        EXPECT_TRUE(devodirtest::SetupProgram("pdftoppm", "poppler-utils"));
        devodirtest::TempFolder out("devodir-pdfpages");
        EXPECT_EQ(std::system(("pdftoppm -r 300 -png '" + pdf + "' '" + out.file("page") + "'").c_str()), 0);
        std::vector<QImage> pages;
        for (int32_t n = 1;; ++n) {
            // Pages are read from number 1 up until an image cannot be loaded, so no page count is
            // needed.
            QImage page(QString::fromStdString(out.file("page-" + std::to_string(n) + ".png")));
            if (page.isNull())
                break;
            pages.push_back(page.convertToFormat(QImage::Format_RGB32));
        }
        return pages;
    }
    // The printable area of the PDF printer's page at 300 dpi.
    static QRect pdfPaintRect(bool landscape)
    {
        // Uses the same 300 dpi as rasterise, so the rectangle applies to its pages without
        // scaling.
        QPrinter reference(QPrinter::HighResolution);
        reference.setOutputFormat(QPrinter::PdfFormat);
        reference.setResolution(300);
        reference.setPageOrientation(landscape ? QPageLayout::Landscape : QPageLayout::Portrait);
        return reference.pageLayout().paintRectPixels(300);
    }
    QImage dicomPage() { return printer->PrinterDC->Bitmap()->convertToFormat(QImage::Format_RGB32); }

    std::unique_ptr<QVLanguage> savedTexts;
    devodirtest::ScopedEnv home{"HOME", folder.path()};
    devodirtest::ScopedEnv xdgConfig{"XDG_CONFIG_HOME", folder.path() + "/xdg"};
    ScopedGlobal<TQVString> spool{SpoolPath, TQVString()};
    ScopedGlobal<bool> logo{PrintLogo, false};
    ScopedGlobal<bool> removeEmpty{PrintRemoveEmptyPages, true};
    ScopedGlobal<uint32_t> background{PrintPaperBackgroundColor, 0xFFFFFF};
    ScopedGlobal<uint32_t> emptyColour{PrintPaperEmptyViewportColor, 0xFFFFFF};
    ScopedGlobal<int32_t> largest{PrintMaxImageSize, 8000};
    ScopedGlobal<int32_t> annoPen{AnnoPenSizePrint, 7};
    ScopedGlobal<int32_t> smallLine{SmallPrintLine, 4};
    // These two are held because printRender overwrites them.
    ScopedGlobal<int32_t> printAnnoPen{PrintAnnoPenWidth, 1};
    ScopedGlobal<int32_t> printLine{PrintLineWidth, 1};
    std::shared_ptr<std::vector<TQVString>> paperNames = std::make_shared<std::vector<TQVString>>();
    std::vector<std::unique_ptr<IQVDataset>> savedPrinters;
    std::unique_ptr<TImagePrinter> printer;
    std::vector<TQVString> questions;
    TQVString questionCaption;
    uint32_t questionFlags = 0;
};

inline PrinterRecord FilmRecord(const std::string& name, std::array<std::string, 4> sizes, const std::string& film,
                         const std::string& remark)
{
    // Records of one number replace each other.
    static int32_t numbers = 100;
    // The sizes are width and height for portrait, then for landscape: 200, 280, 300, 220 means
    // 200 x 280 and 300 x 220 pixels. The counter is raised before use, so the first record is
    // number 101.
    PrinterRecord r;
    r.number = std::to_string(++numbers);
    r.name = name;
    r.sizes = std::move(sizes);
    r.film = film;
    r.remark = remark;
    return r;
}

} // namespace printtest

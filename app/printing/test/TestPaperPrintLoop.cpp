// The print job: images rendered at the printer's resolution into their
// tiles on a PDF page or a DICOM printer's page picture, paper and film
// style, the scale-down of large tiles, the logo strip, progress and copies,
// and the ways a job stops.

#include "PaperPrintTestSupport.h"
#include "DiskConditions.h"
#include "ReviewPictures.h"

#include <regex>

namespace {

using printtest::FilmRecord;
using printtest::PaperPrintLoop;
using printtest::PrinterRecord;
using printtest::TileRender;
using printtest::TwoByTwo;
using viewertest::ScopedGlobal;

} // namespace

// ---- what lands on the page ------------------------------------------------

TEST_F(PaperPrintLoop, APdfGridPagePrintsTheImagesInTheirTilesAndLeavesTheFourthEmpty)
{
    // The macro stops the test when the helper records a fatal failure. Without it an assertion
    // inside the helper would only leave the helper, and the test would go on with a series that
    // was not read.
    ASSERT_NO_FATAL_FAILURE(readSeries(0, 3));
    TFORM_MAIN* viewport = gridPage("1 x 1", false).at(0);
    show(viewport, 0, TwoByTwo);
    // Switched off before the job and checked again after it, so a print that changes the setting
    // while rendering and does not put it back is noticed.
    viewport->ScaleOn = false;
    ASSERT_EQ(printer->PrinterList->Text(), "PDF-Datei");
    ASSERT_EQ(printer->GetAllImagesCount(), 3);

    devodirtest::LogCapture log(QV_LOG_INFO);
    printer->PaperPrint_Vorlage();
    EXPECT_FALSE(printer->Printing);
    EXPECT_FALSE(viewport->ScaleOn);
    EXPECT_FALSE(viewport->PrintViewport);
    const std::vector<std::string> files = pdfFiles();
    ASSERT_EQ(files.size(), 1u);
    // One INFO line for the job, the technical ones below it.
    EXPECT_EQ(log.count("Print job done: 3 images on 1 pages to the file " + files[0]), 1u) << log.text();
    // The same line is expected once per job where the log is captured at debug level. At INFO it
    // must not appear, which keeps the technical lines out of the normal log.
    EXPECT_EQ(log.count("Printer clip rect"), 0u) << log.text();
    // The user learns where the pages went.
    ASSERT_EQ(questions.size(), 1u);
    EXPECT_NE(questions[0].find(files[0]), std::string::npos) << questions[0];
    EXPECT_EQ(questionCaption, "Devodir");
    const std::vector<QImage> pages = rasterise(files[0]);
    ASSERT_EQ(pages.size(), 1u);
    const QImage& page = pages[0];
    EXPECT_GT(page.width(), page.height());

    const QRect clip = pdfPaintRect(true);
    // The tiles are laid out within the printable area and not the whole page, so every tile
    // rectangle below is moved by the area's top left corner before it is looked up in the
    // rasterised page.
    const TileRender t = tileOf(viewport, 0, clip.size());
    std::vector<QImage> renders;
    for (int32_t k = 1; k <= 3; ++k)
        renders.push_back(printRender(viewport, k, QSize(t.tw, t.th), 300));
    for (int32_t k = 1; k <= 3; ++k) {
        // Column first, then row, both counted from one: image 1 lies at (1, 1), image 2 at (2, 1)
        // and image 3 at (1, 2). That leaves (2, 2) for the empty tile.
        const QRect tile = tileRect(viewport, t, (k - 1) % 2 + 1, (k - 1) / 2 + 1).translated(clip.topLeft());
        SCOPED_TRACE("image " + std::to_string(k));
        // The limit leaves room for what drawing into a PDF and rasterising it again does to the
        // pixels. The tests that read the DICOM page picture directly allow only 0.5.
        EXPECT_LT(difference(page, tile, renders[static_cast<size_t>(k - 1)]), 6.0);
        // The images differ enough for a misplaced one to show.
        EXPECT_GT(difference(page, tile, renders[static_cast<size_t>(k % 3)]), 12.0);
    }
    // Three pixels are taken off each side so that soft edges of the neighbouring tiles and the
    // page border do not count as content of the empty tile.
    const QRect fourth = tileRect(viewport, t, 2, 2).translated(clip.topLeft()).adjusted(3, 3, -3, -3);
    EXPECT_GT(share(page, fourth, qRgb(255, 255, 255)), 0.99);
}

TEST_F(PaperPrintLoop, OnlyTheFirstTilesImagesPrintFromImageOneWhateverTheScroll)
{
    ASSERT_NO_FATAL_FAILURE(readSeries(0, 6));
    TFORM_MAIN* viewport = gridPage("1 x 1", false).at(0);
    show(viewport, 0, TwoByTwo);
    // Six images in four tiles leave something to scroll to. With the position at one, a print
    // that started from what the screen shows would put a later image into the first tile and miss
    // the comparison below.
    viewport->ScrollBar1->SetPosition(1);
    ASSERT_EQ(viewport->ScrollPosition(), 1);
    chooseDicom(FilmRecord("Kamera", {"800", "1120", "1120", "800"}, "8INX10IN", "Film"));
    // The count is that of the tiles, four, and not of the six images in the series.
    EXPECT_EQ(printer->GetAllImagesCount(), 4);

    printer->PaperPrint_Vorlage();
    ASSERT_NE(printer->PrinterDC, nullptr);
    const QImage page = dicomPage();
    ASSERT_EQ(page.size(), QSize(1120, 800));
    // 1120 pixels across 10 inches.
    const int32_t dpi = 112;
    const TileRender t = tileOf(viewport, 0, page.size());
    for (int32_t k = 1; k <= 4; ++k) {
        SCOPED_TRACE("tile " + std::to_string(k));
        const QRect tile = tileRect(viewport, t, (k - 1) % 2 + 1, (k - 1) / 2 + 1);
        EXPECT_LT(difference(page, tile, printRender(viewport, k, tile.size(), dpi)), 0.5);
    }
    // Film style: the page around the viewport is black.
    EXPECT_EQ(page.pixel(0, 0) & 0xFFFFFF, 0u);
}

// The colour set for empty viewports, and the colours then expected inside the tiles and at the
// page's corner.
struct EmptyViewportCase
{
    const char* remark;
    uint32_t emptyColour;
    QRgb viewport;
    QRgb page;
};

TEST_F(PaperPrintLoop, AnEmptyViewportIsFilledWhollyOnPaperAndStaysBlackOnFilm)
{
    // The middle case shows that an empty-viewport colour of zero is not printed as black: the
    // tiles take the paper background, 0x808080, which is 128 in each channel. On film neither
    // setting has an effect, so both tiles and page stay black.
    const EmptyViewportCase cases[] = {
        {"Papier", 0xFFFFFF, qRgb(255, 255, 255), qRgb(128, 128, 128)},
        {"Papier", 0, qRgb(128, 128, 128), qRgb(128, 128, 128)},
        {"Film", 0xFFFFFF, qRgb(0, 0, 0), qRgb(0, 0, 0)},
    };
    // No image is shown on this page, so it has to be kept in the job for there to be a page
    // picture to look at.
    PrintRemoveEmptyPages = false;
    PrintPaperBackgroundColor = 0x808080;
    int32_t n = 0;
    for (const EmptyViewportCase& c : cases) {
        SCOPED_TRACE(std::string(c.remark) + " " + std::to_string(c.emptyColour));
        PrintPaperEmptyViewportColor = c.emptyColour;
        TFORM_MAIN* viewport = gridPage("1 x 1", false).at(0);
        // The test reads no series at all, so the viewport has a slot number and a two by two
        // layout but nothing to draw.
        show(viewport, 999, TwoByTwo);
        chooseDicom(FilmRecord("Seite" + std::to_string(++n), {"800", "1120", "1120", "800"}, "8INX10IN", c.remark));
        printer->PaperPrint_Vorlage();
        ASSERT_NE(printer->PrinterDC, nullptr);
        const QImage page = dicomPage();
        const TileRender t = tileOf(viewport, 0, page.size());
        // All four tiles, not only one.
        for (int32_t k = 1; k <= 4; ++k) {
            // One pixel is taken off each side because the share checked next has to be exactly
            // 1.0, and a single border pixel of another colour would fail it.
            const QRect tile = tileRect(viewport, t, (k - 1) % 2 + 1, (k - 1) / 2 + 1).adjusted(1, 1, -1, -1);
            EXPECT_EQ(share(page, tile, c.viewport), 1.0) << "tile " << k;
        }
        EXPECT_EQ(page.pixel(0, 0) & 0xFFFFFF, c.page & 0xFFFFFF);
    }
}

struct StyleCase
{
    const char* name;
    const char* remark;
    bool paper;
};

TEST_F(PaperPrintLoop, ThePageStyleFollowsTheRemarkThenThePaperSizeInTheName)
{
    // A remark naming film or paper decides, in capitals or not, even against the name: "Kamera
    // A4" with "FILM hell" is film. A remark with neither word, or none, leaves it to the name,
    // where A4 or a5 means paper. With no hint in either, as for plain "Kamera", the page is film.
    const StyleCase cases[] = {
        {"Kamera A4", "FILM hell", false}, {"Laser A4", "Abteilung", true}, {"Kamera P", "Papier", true},
        {"Kamera Q", "paper", true},       {"Kamera", "", false},           {"Laser a5", "", true},
    };
    for (const StyleCase& c : cases) {
        chooseDicom(FilmRecord(c.name, {"400", "560", "560", "400"}, "A4", c.remark));
        printer->IsWindowsPrinter = false;
        EXPECT_EQ(printer->PaperStyle(), c.paper) << c.name << " / " << c.remark;
    }
    // No record behind the entry: film.
    printer->PrinterList->AddItem("DP: Verschwunden");
    // The entry was added to the list by hand, so it can be selected although no film record
    // belongs to it. The style has to fall back instead of relying on a record being found.
    printer->PrinterList->SetItemIndex(printer->PrinterList->IndexOf("DP: Verschwunden"));
    EXPECT_FALSE(printer->PaperStyle());
    // A paper printer: paper.
    printer->PrinterList->SetItemIndex(0);
    printer->SelectPrinter(0);
    ASSERT_TRUE(printer->IsWindowsPrinter);
    EXPECT_TRUE(printer->PaperStyle());
}

// The sizes are written as the log prints them, width by height. The last three numbers are the
// resolution, annotation pen and line width expected to be in force after the job.
struct ScaleCase
{
    QSize paper;
    std::array<std::string, 4> sizes;
    const char* film;
    const char* original;
    const char* scaled;
    int32_t printDpi, annoPen, line;
};

TEST_F(PaperPrintLoop, LargeTilesAreRenderedSmallerAtALowerResolutionAndStretchedBack)
{
    // In both scaled cases the longer side ends at 8000 pixels and the resolution shrinks by the
    // same factor: 12000 / 1.5 = 8000 with 705 / 1.5 = 470, and 10000 / 1.25 = 8000 with 588 /
    // 1.25 = 470.4, cut to 470. The last case is small enough to keep its size, so original and
    // scaled are the same.
    const ScaleCase cases[] = {
        // 12000 / 17 inches = 705 dpi; m = 1.5.
        {{600, 450}, {"9000", "12000", "12000", "9000"}, "14INX17IN", "12000x9000", "8000x6000", 470, 10, 6},
        // A square page is landscape; 10000 / 17 = 588 dpi; m = 1.25.
        {{600, 600}, {"10000", "10000", "10000", "10000"}, "14INX17IN", "10000x10000", "8000x8000", 470, 10, 6},
        {{600, 450}, {"900", "1200", "1200", "900"}, "A4", "1200x900", "1200x900", 600, 14, 8},
    };
    ASSERT_NO_FATAL_FAILURE(readSeries(0, 1));
    // Pages of one bit per pixel keep the large cases small.
    printer->MakeDicomPage = [](int32_t w, int32_t h) { return QImage(w, h, QImage::Format_Mono); };
    int32_t n = 0;
    for (const ScaleCase& c : cases) {
        SCOPED_TRACE(c.original);
        // Made anew in each round, so that the counts of exactly one below cover this case's job
        // and not the earlier ones.
        devodirtest::LogCapture log(QV_LOG_DEBUG);
        TFORM_MAIN* viewport = gridPage("1 x 1", false).at(0);
        show(viewport, 0, 1);
        // Paper and viewport get the same rectangle, so the single tile covers the whole page and
        // the tile size in the log equals the page size. For the first case 600 x 450 has the same
        // shape as 12000 x 9000, twenty page pixels to one on screen.
        paper(0)->setGeometry(QRect(QPoint(0, 0), c.paper));
        viewport->setGeometry(QRect(QPoint(0, 0), c.paper));
        chooseDicom(FilmRecord("Gross" + std::to_string(++n), c.sizes, c.film, "Papier"));
        printer->PaperPrint_Vorlage();

        EXPECT_EQ(log.count(std::string("Image Original ") + c.original), 1u);
        EXPECT_EQ(log.count(std::string("Image Scale ") + c.scaled), 1u);
        EXPECT_EQ(log.count(std::string("Draw Area: ") + c.scaled), 1u);
        EXPECT_EQ(log.count("DPI scale down: " + std::to_string(c.printDpi)), 1u);
        EXPECT_EQ(log.count(std::string("Printer clip rect ") + c.original), 1u);
        EXPECT_EQ(DataMan->GetDataChange(0, 1)->PrintValue, c.printDpi);
        EXPECT_EQ(PrintAnnoPenWidth, c.annoPen);
        EXPECT_EQ(PrintLineWidth, c.line);
        // The image's black ground reaches the page's far corner.
        ASSERT_NE(printer->PrinterDC, nullptr);
        const QImage* page = printer->PrinterDC->Bitmap();
        // A square 30 pixels wide, starting 40 pixels before the far corner. On the first page
        // that is at (11960, 8960), which a picture left at its scaled 8000 x 6000 would never
        // reach; the paper there would still be white and the share near one.
        const QRect corner(page->width() - 40, page->height() - 40, 30, 30);
        EXPECT_LT(share(page->convertToFormat(QImage::Format_RGB32).copy(corner), QRect(0, 0, 30, 30),
                        qRgb(255, 255, 255)),
                  0.5);
    }
}

TEST_F(PaperPrintLoop, TheCopyOfABitmapIsItsTwentyFourBitTwinAndAnEmptyOneIsReported)
{
    devodirtest::LogCapture log(QV_LOG_ERROR);
    QImage bitmap(5, 3, QImage::Format_RGB32);
    bitmap.fill(qRgb(10, 20, 30));
    // One odd pixel in the last corner shows a copy that is mirrored or shifted. The width matters
    // too: five pixels of three bytes make 15, which is no multiple of four, so rows need padding
    // that a careless copy would get wrong.
    bitmap.setPixel(4, 2, qRgb(200, 100, 50));
    PrintDib dib;
    ASSERT_TRUE(printer->DIBFromMemoryDC(&bitmap, dib));
    EXPECT_EQ(dib.Bitmap, &bitmap);
    EXPECT_EQ(dib.Bits.format(), QImage::Format_RGB888);
    EXPECT_EQ(dib.Bits.convertToFormat(QImage::Format_RGB32), bitmap);

    const QImage empty;
    // The same structure is passed again on purpose. It still holds the picture from the first
    // call, so the null check after this shows that a failed copy clears it and does not leave
    // stale pixels behind.
    EXPECT_FALSE(printer->DIBFromMemoryDC(&empty, dib));
    EXPECT_TRUE(dib.Bits.isNull());
    EXPECT_EQ(log.count("GetDIBits 1 error: "), 1u);
}

namespace {

// Compares channel by channel and takes the largest gap, so a strong change in one colour is
// enough. The limit is exclusive: grey 100 against 160 is not apart, against 161 it is. Small
// differences from smoothing stay below it.
bool ClearlyApart(QRgb p, QRgb q)
{
    return std::max({std::abs(qRed(p) - qRed(q)), std::abs(qGreen(p) - qGreen(q)), std::abs(qBlue(p) - qBlue(q))}) >
           60;
}

// Of the pixels where the two renders `with` and `without` differ clearly
// (where one text is drawn), how many of the page's area differ clearly
// from `expected`; and how many such pixels there are.
std::pair<int64_t, int64_t> TextPixelsUnlike(const QImage& page, const QRect& area, const QImage& expected,
                                             const QImage& with, const QImage& without)
{
    // The area is cut out of the page first, so that pixel (0, 0) of the copy and of the three
    // renders is the same corner of the tile. The loops stop at the smaller size, as the sizes
    // need not agree exactly.
    const QImage a = page.copy(area).convertToFormat(QImage::Format_RGB32);
    const QImage e = expected.convertToFormat(QImage::Format_RGB32);
    const QImage w = with.convertToFormat(QImage::Format_RGB32);
    const QImage o = without.convertToFormat(QImage::Format_RGB32);
    std::pair<int64_t, int64_t> counts{0, 0};
    for (int32_t y = 0; y < std::min(a.height(), e.height()); ++y)
        for (int32_t x = 0; x < std::min(a.width(), e.width()); ++x) {
            // This is the mask: only pixels that change when the text is taken away are looked at,
            // so differences elsewhere in the tile have no influence on either count.
            if (!ClearlyApart(w.pixel(x, y), o.pixel(x, y)))
                continue;
            ++counts.second;
            if (ClearlyApart(a.pixel(x, y), e.pixel(x, y)))
                ++counts.first;
        }
    return counts;
}

} // namespace

TEST_F(PaperPrintLoop, WithOnlyDifferentTextTheSecondViewportLeavesOutThePatientItRepeats)
{
    ScopedGlobal<bool> different(PrintOnlyDifferentText, true);
    // The program's text colour (the settings' default); black would not
    // show on the image's black ground. The generated images have two grey
    // levels, which the histogram rule takes for a patient protocol, whose
    // tiles show no header texts.
    ScopedGlobal<uint32_t> textColour(colTextAnnotation, 15128749);
    ScopedGlobal<bool> protocols(UseHistogramForPatientProtocol, false);
    ASSERT_EQ(form->ReadOverlayLayouts((devodirtest::dataFolder() / "program" / "IODOverlay.ini").string()), 0);
    // Both series belong to the same patient and differ in their description. In the second
    // viewport the name is therefore a repetition to be left out, while the description is new and
    // has to be printed.
    ASSERT_NO_FATAL_FAILURE(readSeries(0, 1, "Abdomen"));
    ASSERT_NO_FATAL_FAILURE(readSeries(2, 1, "Thorax"));
    for (int32_t slot : {0, 2}) {
        form->AddOverlayInfoToStruct(slot, 1, false);
        form->AddOverlayInfoToStruct(slot, 1, true);
    }
    const std::vector<TFORM_MAIN*> viewports = gridPage("2 x 1", false);
    ASSERT_EQ(viewports.size(), 2u);
    show(viewports[0], 0, 1);
    show(viewports[1], 2, 1);
    chooseDicom(FilmRecord("Text", {"800", "1120", "1120", "800"}, "8INX10IN", "Film"));
    printer->PaperPrint_Vorlage();
    ASSERT_NE(printer->PrinterDC, nullptr);
    const QImage page = dicomPage();

    // Renders without the blanking: all texts, and each without one entry
    // (the CT print layout's patient name 0 and series description 6).
    PrintOnlyDifferentText = false;
    // A reference to the live layout, not a copy: emptying an entry through it changes what the
    // next render draws. The page was printed before this point and is not affected.
    OverlayLayout& second = *DataMan->GetDataChange(2, 1)->PrintOverlay;
    // The test empties entries by their index. Should the layout file order them differently,
    // these checks stop it here, before it takes away the wrong text and compares meaningless
    // renders.
    ASSERT_EQ(second.Entries[0].Element, 0x0010);
    ASSERT_EQ(second.Entries[6].Element, 0x103E);
    ASSERT_STREQ(second.Entries[6].ValueText, "Thorax");
    const QRect tile = tileRect(viewports[1], tileOf(viewports[1], 0, page.size()), 1, 1);
    const QImage full = printRender(viewports[1], 1, tile.size(), 112);
    // Renders the tile with one text missing by making that entry an empty string for the duration
    // of the render. The entry is put back afterwards, since the next call must differ from the
    // full render by its own entry only.
    const auto without = [&](int32_t entry) {
        const OverlayLayoutEntry kept = second.Entries[entry];
        second.Entries[entry].ValueText[0] = '\0';
        QImage render = printRender(viewports[1], 1, tile.size(), 112);
        second.Entries[entry] = kept;
        return render;
    };
    const QImage noName = without(0);
    const QImage noDescription = without(6);

    // Where the name would be the page shows none; the description is there.
    const auto name = TextPixelsUnlike(page, tile, noName, full, noName);
    // Guards the check that follows. If the text were not drawn in the reference renders either,
    // the mask would be empty and zero unlike pixels would prove nothing.
    EXPECT_GT(name.second, 20);
    EXPECT_EQ(name.first, 0);
    // Here the full render is the expectation, the reverse of the name: where the description
    // would be, the page must look like the render that has it.
    const auto description = TextPixelsUnlike(page, tile, full, full, noDescription);
    EXPECT_GT(description.second, 20);
    EXPECT_EQ(description.first, 0);
    // The first viewport keeps its name.
    const QRect first = tileRect(viewports[0], tileOf(viewports[0], 0, page.size()), 1, 1);
    // The same procedure for the first viewport, done by hand on its own layout. Its expectation
    // is the full render, because the first appearance of the name is no repetition.
    OverlayLayout& one = *DataMan->GetDataChange(0, 1)->PrintOverlay;
    const QImage firstFull = printRender(viewports[0], 1, first.size(), 112);
    const OverlayLayoutEntry kept = one.Entries[0];
    one.Entries[0].ValueText[0] = '\0';
    const QImage firstNoName = printRender(viewports[0], 1, first.size(), 112);
    one.Entries[0] = kept;
    const auto firstName = TextPixelsUnlike(page, first, firstFull, firstFull, firstNoName);
    EXPECT_GT(firstName.second, 20);
    EXPECT_EQ(firstName.first, 0);
}

// ---- the logo strip ----------------------------------------------------------

TEST(PrintLogoFont, TheHeightIsTheSizeAtThePrintersResolution)
{
    ScopedGlobal<int32_t> size(PrintLogoFontSize, 14);
    // The three expected values agree with size times resolution divided by 120, cut to a whole
    // number: 14 * 600 / 120 = 70, and 10 * 292 / 120 = 24.3 gives 24. A resolution of zero yields
    // 35, the height that 300 dpi would give.
    EXPECT_EQ(PrintLogoFontHeight(600), 70);
    EXPECT_EQ(PrintLogoFontHeight(0), 35);
    PrintLogoFontSize = 10;
    EXPECT_EQ(PrintLogoFontHeight(292), 24);
}

struct LogoCase
{
    bool portrait;
    const char* remark;
    QRgb ground;
};

TEST_F(PaperPrintLoop, TheLogoStripLiesAlongTheShortSideInThePagesStyle)
{
    const LogoCase cases[] = {{true, "Papier", qRgb(255, 255, 255)}, {false, "Film", qRgb(0, 0, 0)}};
    PrintLogo = true;
    // Neither of the two pages gets an image, so they must not be dropped as empty. It also means
    // that whatever differs from the ground colour below can only come from the strip.
    PrintRemoveEmptyPages = false;
    ScopedGlobal<bool> shortSide(PrintLogoShortSide, true);
    ScopedGlobal<bool> number(PrintSideNumber, true);
    ScopedGlobal<int32_t> size(PrintLogoFontSize, 14);
    ScopedGlobal<TQVString> text(PrintLogoText, TQVString("Praxis"));
    int32_t n = 0;
    for (const LogoCase& c : cases) {
        SCOPED_TRACE(c.remark);
        gridPage("1 x 1", c.portrait);
        printer->addSymPage();
        ASSERT_EQ(printer->PageCount(), 2);
        chooseDicom(FilmRecord("Logo" + std::to_string(++n), {"1240", "1754", "1754", "1240"}, "A4", c.remark));
        printer->PaperPrint_Vorlage();
        ASSERT_NE(printer->PrinterDC, nullptr);
        const QImage page = dicomPage();
        const TPanel* strip = paper(1)->findChild<TPanel*>("Logo");
        ASSERT_NE(strip, nullptr);
        // The strip is measured on screen and scaled by the ratio of page to paper, then cut and
        // not rounded. With a page of 1240 pixels on a paper 400 wide the ratio is 3.1, and a
        // strip 33 wide becomes 102.
        const int32_t lw = static_cast<int32_t>(std::trunc(strip->width() * (double(page.width()) / paper(1)->width())));
        const int32_t lh =
            static_cast<int32_t>(std::trunc(strip->height() * (double(page.height()) / paper(1)->height())));
        // The short side is the bottom edge in portrait and the right edge in landscape. In both
        // cases the strip starts four pixels in from the page's edge along its length.
        const QRect expected = c.portrait ? QRect(4, page.height() - lh, lw, lh) : QRect(page.width() - lw, 4, lw, lh);
        // Ink (text and line) only within the strip, and plenty of it.
        int32_t inside = 0;
        // The whole page is scanned, so text or a line drawn even one pixel beyond the strip makes
        // this count differ from zero.
        int32_t outside = 0;
        for (int32_t y = 0; y < page.height(); ++y)
            for (int32_t x = 0; x < page.width(); ++x)
                if ((page.pixel(x, y) & 0xFFFFFF) != (c.ground & 0xFFFFFF))
                    (expected.contains(x, y) ? inside : outside) += 1;
        EXPECT_GT(inside, 500);
        EXPECT_EQ(outside, 0);
        // Text in the contrary colour: black on a paper ground, white on film.
        const QRgb ink = c.ground == qRgb(255, 255, 255) ? qRgb(0, 0, 0) : qRgb(255, 255, 255);
        EXPECT_GT(share(page, expected, ink), 0.01);
    }
}

// ---- texts apart on paper ----------------------------------------------------

namespace {

bool Bright(const QImage& page, int32_t x, int32_t y)
{
    return qGray(page.pixel(x, y)) > 128;
}

// The columns of `area` holding ink in some but not all of its rows (text,
// not a line drawn along the whole area), ink being what `inked` says.
template <typename Ink>
std::vector<int32_t> TextColumns(const QRect& area, Ink inked)
{
    // The columns come out in rising order, so a caller can take the first and last as the left
    // and right end of the text. Nothing is returned for an area without ink, and callers have to
    // check for that before they use either end.
    std::vector<int32_t> columns;
    for (int32_t x = area.left(); x <= area.right(); ++x) {
        int32_t hits = 0;
        for (int32_t y = area.top(); y <= area.bottom(); ++y)
            hits += inked(x, y) ? 1 : 0;
        // In an area 80 rows high a column with 12 inked rows is text. One with all 80 is taken
        // for a vertical line and skipped, as is one with none.
        if (hits > 0 && hits < area.height())
            columns.push_back(x);
    }
    return columns;
}

} // namespace

TEST_F(PaperPrintLoop, OnAFourImagePageEachTilesTextsStayClearOfTheNextTilesAndOfThePageNumber)
{
    PrintLogo = true;
    ScopedGlobal<bool> shortSide(PrintLogoShortSide, true);
    ScopedGlobal<bool> number(PrintSideNumber, true);
    ScopedGlobal<int32_t> logoSize(PrintLogoFontSize, 14);
    ScopedGlobal<TQVString> practice(PrintLogoText, TQVString());
    ScopedGlobal<bool> different(PrintOnlyDifferentText, false);
    ScopedGlobal<uint32_t> textColour(colTextAnnotation, 15128749);
    ScopedGlobal<bool> protocols(UseHistogramForPatientProtocol, false);
    ASSERT_EQ(form->ReadOverlayLayouts((devodirtest::dataFolder() / "program" / "IODOverlay.ini").string()), 0);
    // Black images: on the page only the texts are bright.
    ASSERT_NO_FATAL_FAILURE(readSeries(0, 4, "Abdomen", [](ctstudy::CtSlice& slice) {
        slice.PatientName = "PHANTOM^UEBUNG";
        slice.PatientId = "DEMO-0001";
        slice.StudyDate = "20240315";
        std::fill(slice.Pixels.begin(), slice.Pixels.end(), uint16_t{0});
    }));
    for (int32_t k = 1; k <= 4; ++k) {
        form->AddOverlayInfoToStruct(0, k, false);
        form->AddOverlayInfoToStruct(0, k, true);
    }
    TFORM_MAIN* viewport = gridPage("1 x 1", false).at(0);
    show(viewport, 0, TwoByTwo);
    printer->PaperPrint_Vorlage();
    const std::vector<std::string> files = pdfFiles();
    ASSERT_EQ(files.size(), 1u);
    const std::vector<QImage> pages = rasterise(files[0]);
    ASSERT_EQ(pages.size(), 1u);
    const QImage& page = pages[0];
    // Saved before the measurements, so the picture is there to look at when one of them fails.
    // Nothing in the test depends on the saving.
    page.save(QString::fromStdString(devodirtest::ReviewPicturePath("print-four-image-page.png")));

    // The CT print layout's line at the PDF's 300 dpi; the texts of the top
    // corners stand in its first eight lines.
    const int32_t line = TFORM_MAIN::PrintTextHeightFor(DataMan->GetDataChange(0, 1)->PrintOverlay->FontSize, 300);
    ASSERT_GT(line, 10);
    // The gap demanded is three quarters of a line height in whole pixels: a line of 41 needs 41 *
    // 3 / 4 = 30. Tying it to the line keeps the check valid when the layout's font size changes.
    const int32_t apart = line * 3 / 4;
    const QRect clip = pdfPaintRect(true);
    const TileRender t = tileOf(viewport, 0, clip.size());
    const QRect left = tileRect(viewport, t, 1, 1).translated(clip.topLeft());
    const QRect right = tileRect(viewport, t, 2, 1).translated(clip.topLeft());
    const auto band = [&](const QRect& tile) { return QRect(tile.left(), tile.top(), tile.width(), 8 * line); };
    const auto bright = [&](int32_t x, int32_t y) { return Bright(page, x, y); };

    // "Datum: 15.03.2024" ends the left tile's fourth line, "ID: DEMO-0001"
    // begins the right tile's: a word's space between them reads as one line.
    const std::vector<int32_t> leftText = TextColumns(band(left), bright);
    const std::vector<int32_t> rightText = TextColumns(band(right), bright);
    ASSERT_FALSE(leftText.empty());
    ASSERT_FALSE(rightText.empty());
    // Makes sure the gap is measured between the right texts. If the left tile had none in its
    // right half, the distance to the next tile would be large and the check would pass without
    // testing anything.
    EXPECT_GT(leftText.back(), left.center().x()) << "the left tile has no texts at its right";
    EXPECT_LT(rightText.front(), right.center().x()) << "the right tile has no texts at its left";
    // Counts the free columns strictly between the two texts. If one ends at x 1200 and the next
    // begins at 1240, the gap is 1240 - 1200 - 1 = 39.
    EXPECT_GE(rightText.front() - leftText.back() - 1, apart)
        << "between the tiles' texts at x " << leftText.back() << " and " << rightText.front();

    // The page number runs up the strip at the right, black on the paper,
    // beside the right tile's texts.
    const TPanel* strip = paper(0)->findChild<TPanel*>("Logo");
    ASSERT_NE(strip, nullptr);
    const int32_t lw = static_cast<int32_t>(std::trunc(strip->width() * t.sx));
    // Only the part of the strip beside the band of the tile texts is searched, with the same
    // height of eight lines, because only there could the number run into them.
    const QRect printedStrip(clip.left() + clip.width() - lw, clip.top() + 4, lw, 8 * line);
    const std::vector<int32_t> numberText =
        TextColumns(printedStrip, [&](int32_t x, int32_t y) { return qGray(page.pixel(x, y)) < 128; });
    ASSERT_FALSE(numberText.empty()) << "no page number on the strip";
    EXPECT_GE(numberText.front() - rightText.back() - 1, apart)
        << "between the right tile's texts at x " << rightText.back() << " and the page number at x "
        << numberText.front();
}

// ---- failures ------------------------------------------------------------------

TEST_F(PaperPrintLoop, WithoutAnyFilledPageTheSavedLayoutIsRebuiltAndNothingPrinted)
{
    gridPage("2 x 2", true);
    printer->addSymPage();
    printer->PaperPrint_Vorlage();
    EXPECT_FALSE(printer->Printing);
    // Two empty pages went in and one is left, which shows that the layout was built again and not
    // just kept.
    EXPECT_EQ(printer->PageCount(), 1);
    EXPECT_TRUE(pdfFiles().empty());
    EXPECT_TRUE(questions.empty());
}

TEST_F(PaperPrintLoop, WithoutAPrinterTheUserIsToldAndPrintingEnds)
{
    ASSERT_NO_FATAL_FAILURE(readSeries(0, 1));
    show(gridPage("1 x 1", true).at(0), 0, 1);
    printer->PrinterList->SetItemIndex(-1);
    printer->PaperPrint_Vorlage();
    EXPECT_FALSE(printer->Printing);
    ASSERT_EQ(questions.size(), 1u);
    EXPECT_EQ(questions[0], "Es ist kein Drucker verfügbar.");
    EXPECT_EQ(questionCaption, "Devodir");
    EXPECT_EQ(questionFlags, static_cast<uint32_t>(MB_OK | MB_ICONINFORMATION));
    EXPECT_TRUE(pdfFiles().empty());
}

TEST_F(PaperPrintLoop, AFailedPageStartAbortsTheJobAndLeavesNoHalfWrittenPdf)
{
    devodirtest::LogCapture log(QV_LOG_ERROR);
    ASSERT_NO_FATAL_FAILURE(readSeries(0, 1));
    ASSERT_NO_FATAL_FAILURE(readSeries(2, 1));
    show(gridPage("1 x 1", true).at(0), 0, 1);
    printer->addSymPage();
    show(printer->PagePrintViewports(1).value().at(0), 2, 1);
    // Only the start of page number 1 is refused, so the job is stopped by a single failing page
    // and not by a printer that accepts nothing.
    printer->StartPageCall = [](int32_t page) { return page != 1; };
    printer->PaperPrint_Vorlage();
    EXPECT_FALSE(printer->Printing);
    EXPECT_EQ(log.count("StartPage failed, aborting print."), 1u);
    // The printer context is let go before the folder is checked, so a PDF that only appears when
    // the context is closed would be found as well.
    printer->PrinterDC.reset();
    EXPECT_TRUE(pdfFiles().empty());
}

TEST_F(PaperPrintLoop, APdfIntoAFullDocumentsFolderIsToldAsNotSavedAndLeavesNoFile)
{
    ASSERT_NO_FATAL_FAILURE(readSeries(0, 3));
    show(gridPage("1 x 1", true).at(0), 0, TwoByTwo);
    const std::string documents = folder.path() + "/Documents";
    // Lists the folder anew on each call, so it can be used during and after the job. It gives
    // bare file names, to which the folder has to be added before a file can be opened.
    const auto jobFiles = [&documents] {
        std::vector<std::string> pdfs;
        for (const std::string& name : devodirtest::fileNamesIn(documents))
            if (name.ends_with(".pdf"))
                pdfs.push_back(name);
        return pdfs;
    };
    devodirtest::LogCapture log(QV_LOG_ERROR);
    {
        devodirtest::FullDisk disk(documents);
        std::cout << "[ full disk ] " << disk.How() << std::endl;
        disk.Fill();
        // While the pages are drawn, the folder holds nothing of the job: a
        // program killed meanwhile leaves no broken file behind.
        std::vector<size_t> filesWhileDrawing;
        // This hook runs once for each image while the job is drawing, which makes it the place to
        // look into the folder in the middle of a job.
        printer->MakePrintBitmap = [&](int32_t w, int32_t h) {
            filesWhileDrawing.push_back(jobFiles().size());
            return QImage(w, h, QImage::Format_RGB888);
        };
        printer->PrintStatusWaitMs = 0;
        printer->ElPopupButton4Click();

        // Checks two things at once: the hook ran for all three images, so drawing was not cut
        // short by the full disk, and no PDF was in the folder at any of those moments.
        EXPECT_EQ(filesWhileDrawing, (std::vector<size_t>{0, 0, 0}));
        EXPECT_TRUE(jobFiles().empty());
        EXPECT_TRUE(printer->PrintFailed);
        ASSERT_EQ(questions.size(), 1u);
        // A search from the end that may only match at position zero is a test for the beginning
        // of the text. The rest of the file name is left open.
        EXPECT_EQ(questions[0].rfind("Der Ausdruck wurde nicht gespeichert: die PDF-Datei kann nicht geschrieben "
                                     "werden.\n" + disk.Path() + "/Devodir-Druck-", 0),
                  0u)
            << questions[0];
        EXPECT_NE(questions[0].find(".pdf: kein Speicherplatz auf dem Datenträger"), std::string::npos)
            << questions[0];
        EXPECT_EQ(questionFlags, static_cast<uint32_t>(MB_OK | MB_ICONERROR));
        EXPECT_EQ(log.count("Print job failed: 3 images on 1 pages, no PDF file"), 1u) << log.text();
        // The pages stay for another try.
        EXPECT_EQ(printer->GetAllImagesCount(), 3);
    }
    // With room again the same pages give the whole document.
    questions.clear();
    // The hook has to go before the next print. It refers to the list of counts in the block
    // above, which no longer exists here.
    printer->MakePrintBitmap = nullptr;
    printer->ElPopupButton4Click();
    const std::vector<std::string> written = jobFiles();
    ASSERT_EQ(written.size(), 1u);
    ASSERT_EQ(questions.size(), 1u);
    EXPECT_EQ(questions[0], "Der Ausdruck wurde als PDF-Datei gespeichert:\n" + documents + "/" + written[0]);
    ASSERT_TRUE(devodirtest::SetupProgram("pdfinfo", "poppler-utils"));
    devodirtest::TempFolder out("devodir-pdfinfo");
    const std::string info = out.file("info.txt");
    ASSERT_EQ(std::system(("pdfinfo '" + documents + "/" + written[0] + "' > '" + info + "'").c_str()), 0);
    // The word boundary keeps a count such as 12 from passing as 1.
    EXPECT_TRUE(std::regex_search(devodirtest::readFile(info), std::regex("Pages:\\s+1\\b")));
}

TEST_F(PaperPrintLoop, APageDeletedDuringTheJobEndsItWithoutTouchingItsViewports)
{
    ASSERT_NO_FATAL_FAILURE(readSeries(0, 3));
    TFORM_MAIN* viewport = gridPage("1 x 1", true).at(0);
    show(viewport, 0, TwoByTwo);
    printer->addSymPage();
    show(printer->PagePrintViewports(1).value().at(0), 0, 1);
    PrintRemoveEmptyPages = false;
    // The status window lets the queue run after each image.
    auto status = std::make_unique<TPrintStat>(nullptr);
    // Declared after the status window and therefore destroyed before it, so the global pointer is
    // dealt with while the window still exists.
    ScopedGlobal<TPrintStat*> statusSlot(PrintStat, status.get());
    int32_t bitmaps = 0;
    // The user deletes the first page while the queue runs after its first
    // image.
    printer->MakePrintBitmap = [&](int32_t w, int32_t h) {
        // The deletion is queued, not carried out here: the hook first returns its bitmap, and the
        // page disappears only when the job next lets the event queue run. That is the moment at
        // which a user's click would take effect.
        if (++bitmaps == 1)
            QMetaObject::invokeMethod(
                printer.get(),
                [this] {
                    printer->SetActivePageIndex(0);
                    printer->deletePage(false);
                },
                Qt::QueuedConnection);
        return QImage(w, h, QImage::Format_RGB888);
    };
    printer->PaperPrint_Vorlage();
    // Three images on the first page and one on the second would make four. Only the first was
    // drawn, so the job ended at once and did not go on to the remaining page.
    EXPECT_EQ(bitmaps, 1);
    EXPECT_FALSE(printer->Printing);
    EXPECT_EQ(printer->PageCount(), 1);
    printer->PrinterDC.reset();
    EXPECT_TRUE(pdfFiles().empty());
}

TEST_F(PaperPrintLoop, ABitmapThatCannotBeMadeIsReportedAndTheOtherImagesPrint)
{
    ASSERT_NO_FATAL_FAILURE(readSeries(0, 3));
    TFORM_MAIN* viewport = gridPage("1 x 1", false).at(0);
    show(viewport, 0, TwoByTwo);
    chooseDicom(FilmRecord("Knapp", {"800", "1120", "1120", "800"}, "8INX10IN", "Papier"));
    int32_t bitmaps = 0;
    // The second call returns a null image, as when memory runs out. Calls one and three succeed,
    // so the test can tell skipping one image from giving up the job.
    printer->MakePrintBitmap = [&](int32_t w, int32_t h) {
        return ++bitmaps == 2 ? QImage() : QImage(w, h, QImage::Format_RGB888);
    };
    printer->PaperPrint_Vorlage();
    EXPECT_FALSE(printer->Printing);
    ASSERT_EQ(questions.size(), 1u);
    EXPECT_EQ(questions[0], GetUiText(773) + "\nGetLastError: Cannot allocate memory\n\n" + GetUiText(772));
    EXPECT_EQ(questionCaption, "Devodir.");
    EXPECT_EQ(questionFlags, static_cast<uint32_t>(MB_OK));
    const QImage page = dicomPage();
    const TileRender t = tileOf(viewport, 0, page.size());
    for (int32_t k : {1, 3}) {
        const QRect tile = tileRect(viewport, t, (k - 1) % 2 + 1, (k - 1) / 2 + 1);
        EXPECT_LT(difference(page, tile, printRender(viewport, k, tile.size(), 112)), 0.5) << "image " << k;
    }
    // Image 2 belongs at column two of the first row. Its tile has to be untouched paper, with
    // nothing left from a failed drawing.
    EXPECT_EQ(share(page, tileRect(viewport, t, 2, 1), qRgb(255, 255, 255)), 1.0);
    // The flag must be cleared on this path too, although one image was not printed.
    EXPECT_FALSE(viewport->PrintViewport);
}

// ---- progress and copies -----------------------------------------------------

TEST_F(PaperPrintLoop, ThreeCopiesGiveThreePdfsOfAllPagesWithTheirProgress)
{
    auto status = std::make_unique<TPrintStat>(nullptr);
    ScopedGlobal<TPrintStat*> statusSlot(PrintStat, status.get());
    printer->PrintStatusWaitMs = 0;
    ASSERT_NO_FATAL_FAILURE(readSeries(0, 1));
    ASSERT_NO_FATAL_FAILURE(readSeries(2, 1));
    show(gridPage("1 x 1", true).at(0), 0, 1);
    printer->addSymPage();
    show(printer->PagePrintViewports(1).value().at(0), 2, 1);

    struct Seen
    {
        std::string label, caption;
    };
    std::vector<Seen> seen;
    printer->MakePrintBitmap = [&](int32_t w, int32_t h) {
        // Notes what the user sees at the moment an image is about to be drawn, that is, before
        // the page it belongs to is counted as done.
        seen.push_back({PrintStat->lbPrintStatus->text().toStdString(), PrintStat->GAU_COMPL->ShownCaption()});
        return QImage(w, h, QImage::Format_RGB888);
    };
    printer->edCopyCount->setText("3");
    printer->ElPopupButton4Click();

    // Each page holds one image, so three copies of two pages call the hook six times. Copy number
    // one, counted from zero, has entries 2 and 3.
    ASSERT_EQ(seen.size(), 6u);
    for (size_t copy = 0; copy < 3; ++copy) {
        // The first entry of each copy shows the preparation text again, so the label is reset
        // between copies and does not keep the last page of the previous one.
        EXPECT_EQ(seen[2 * copy].label, "Druckvorbereitung...");
        EXPECT_EQ(seen[2 * copy + 1].label, "Drucke Seite 1 von 2");
        EXPECT_EQ(seen[2 * copy + 1].caption, "50%");
    }
    // The state after the last page can only be read once the job is over, because no further
    // image follows at which the hook could note it.
    EXPECT_EQ(status->lbPrintStatus->text().toStdString(), "Drucke Seite 2 von 2");
    EXPECT_EQ(status->GAU_COMPL->ShownCaption(), "100%");
    EXPECT_EQ(status->GAU_COMPL->Position(), 100);

    const std::vector<std::string> files = pdfFiles();
    ASSERT_EQ(files.size(), 3u);
    ASSERT_TRUE(devodirtest::SetupProgram("pdfinfo", "poppler-utils"));
    for (const std::string& file : files) {
        devodirtest::TempFolder out("devodir-pdfinfo");
        const std::string info = out.file("info.txt");
        ASSERT_EQ(std::system(("pdfinfo '" + file + "' > '" + info + "'").c_str()), 0);
        const std::string text = devodirtest::readFile(info);
        EXPECT_TRUE(std::regex_search(text, std::regex("Pages:\\s+2\\b"))) << text;
        EXPECT_TRUE(std::regex_search(text, std::regex("Title:\\s+Devodir - PaperPrint"))) << text;
    }
}

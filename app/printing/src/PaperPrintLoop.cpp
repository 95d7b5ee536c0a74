// The print job: every page of the print window rendered at the printer's
// resolution, image by image, onto a paper printer's document or a DICOM
// printer's page picture, with the logo strip and the job's progress.

#include "TImagePrinter.h"

#include "DeviceContext.h"
#include "DicomPrinterLookup.h"
#include "IQVDataset.h"
#include "ImageStoreRecords.h"
#include "PopupControls.h"
#include "PrintControllerCalls.h"
#include "PrintGrid.h"
#include "PrintPageParts.h"
#include "QVLanguage.h"
#include "QVLog.h"
#include "QVTagAddress.h"
#include "SettingsGlobals.h"
#include "TApplication.h"
#include "TDataMan.h"
#include "TElPageControl.h"
#include "TFORM_MAIN.h"
#include "TImage.h"
#include "TPanel.h"
#include "TPrintStat.h"
#include "TzComboBox.h"
#include "TzGauge.h"

#include <QLabel>
#include <QPainter>
#include <QPointer>
#include <QPrinter>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstring>

namespace {

constexpr int32_t NoPrinterText = 771;
constexpr int32_t MemoryAdviceText = 772;
constexpr int32_t MemoryFailureText = 773;
// A viewport whose slot holds this value shows no series. The helpers below test for it first, so
// it is not used to look up a series.
constexpr int32_t NoSeries = 999;
// Serves twice in AddImageToCanvas: as the resolution at which the line widths apply unchanged,
// and as the stand-by when the computed resolution is not positive.
constexpr int32_t UnscaledPrintDpi = 300;
constexpr const char* PrintDocumentName = "Devodir - PaperPrint";

bool PrintSeriesLoaded(int32_t slot)
{
    return slot != NoSeries && PrintingSeriesLoaded(slot);
}

// The store is the viewport's, the slot the one the caller read.
int32_t SeriesImageCount(const TFORM_MAIN& viewport, int32_t slot)
{
    TDataMan* store = viewport.Store();
    if (slot == NoSeries || store == nullptr)
        return 0;
    // A slot the store has no record for counts as 0 images, the same as a viewport without a
    // series.
    const SerieBilder* series = store->GetSerieBilder(slot);
    return series != nullptr ? series->ImageCount : 0;
}

// The viewport's flags for the print render, given back on every way out.
class PrintRenderFlags
{
public:
    // The member initialisers read the old ScaleOn before the body overwrites it, so the
    // destructor can put it back. PrintViewport is not remembered: it is false after the render
    // whatever it was before.
    explicit PrintRenderFlags(TFORM_MAIN& viewport) : m_viewport(&viewport), m_scaleOn(viewport.ScaleOn)
    {
        viewport.ScaleOn = true;
        viewport.PrintViewport = true;
    }
    // The viewport may be destroyed while it renders. The QPointer is then null and there is
    // nothing to give back.
    ~PrintRenderFlags()
    {
        if (m_viewport != nullptr) {
            m_viewport->ScaleOn = m_scaleOn;
            m_viewport->PrintViewport = false;
        }
    }
    PrintRenderFlags(const PrintRenderFlags&) = delete;
    PrintRenderFlags& operator=(const PrintRenderFlags&) = delete;

private:
    QPointer<TFORM_MAIN> m_viewport;
    bool m_scaleOn;
};

// Draws the copy without smoothing, the way a plain stretch copies pixels.
void StretchOntoPage(QPainter& canvas, const QRect& destination, const PrintDib& dib)
{
    // This is also where a failed DIBFromMemoryDC ends up: its null picture is logged here and the
    // place on the page keeps its background.
    if (dib.Bits.isNull() || destination.isEmpty()) {
        QV_LOG(QV_LOG_ERROR, "StretchDIBits return 0 lines copied...");
        return;
    }
    // The canvas serves the whole page, so the changed hint must not outlive this one picture.
    canvas.save();
    canvas.setRenderHint(QPainter::SmoothPixmapTransform, false);
    canvas.drawImage(destination, dib.Bits, dib.Bits.rect());
    canvas.restore();
}

} // namespace

// The resolution of the selected Windows printer, or GetRealDPI when the output is a film job or
// no QPrinter is at hand.
int32_t TImagePrinter::printerDpi()
{
    if (IsWindowsPrinter && PrinterDC != nullptr && PrinterDC->Printer() != nullptr)
        return PrinterDC->DpiX();
    return GetRealDPI();
}

// Decides whether the page gets the paper background colour or the black of film. Windows printers
// count as paper. For a DICOM printer the remark is asked first and "film" outranks everything: a
// remark "Film" with a name "Lab A4" gives false. Without a hint in the remark, a name containing
// a3, a4 or a5 means paper. A printer that is not found counts as film.
bool TImagePrinter::PaperStyle()
{
    if (IsWindowsPrinter)
        return true;
    IQVDataset* record = FindDicomPrinter(PrinterList->Text());
    if (record == nullptr)
        return false;
    // Both texts are lowered before the search, so the words below must be written in lower case.
    const TQVString remark = TQVString(record->getElementValue(QVTagAddress(0x9913, 0x101E, 0))).toLower();
    if (remark.find("film") != TQVString::npos)
        return false;
    if (remark.find("paper") != TQVString::npos || remark.find("papier") != TQVString::npos)
        return true;
    const TQVString name = TQVString(record->getElementValue(QVTagAddress(0x9913, 0x1002, 0))).toLower();
    for (const char* size : {"a3", "a4", "a5"}) {
        if (name.find(size) != TQVString::npos)
            return true;
    }
    return false;
}

// Deletes the pages on which no viewport has a loaded series. It goes from the last page to the
// first, so that a deletion does not shift the numbers of the pages still to be looked at.
void TImagePrinter::RemoveEmptyPages()
{
    QV_LOG(QV_LOG_TRACE, "RemoveEmptyPages");
    for (int32_t page = PageCount() - 1; page >= 0; --page) {
        const auto viewports = PagePrintViewports(page);
        // No list at all leaves the page alone, whereas an empty list has no viewport that shows
        // something and the page is deleted.
        if (!viewports)
            continue;
        const bool shows = std::any_of(viewports->begin(), viewports->end(),
                                       [](const TFORM_MAIN* v) { return PrintSeriesLoaded(v->SeriesSlot); });
        if (shows)
            continue;
        // deletePage is given no page number, so the page to go is made the active one beforehand.
        ElPageControl1->SetActivePage(ElPageControl1->Pages(page));
        deletePage(true);
    }
}

// Adds up the images the job will draw, limited by the tiles of each viewport: with 2 x 2 tiles a
// series of 10 images counts 4 and one of 3 images counts 3. The loop in PaperPrint_Vorlage has
// the same limits, so its progress reaches this total. Change both together.
int32_t TImagePrinter::GetAllImagesCount()
{
    QV_LOG(QV_LOG_TRACE, "GetAllImagesCount");
    int32_t count = 0;
    for (int32_t page = 0; page < PageCount(); ++page) {
        const auto viewports = PagePrintViewports(page);
        if (!viewports)
            continue;
        for (TFORM_MAIN* viewport : *viewports)
            count += std::min(viewport->TileRows() * viewport->TileCols(),
                              SeriesImageCount(*viewport, viewport->SeriesSlot));
    }
    return count;
}

// Shows the progress and then lets waiting events run. During that call the user can cancel the
// job or close pages, so a caller must check its viewports and pages again afterwards.
void TImagePrinter::SetDialogStatusInfos(int32_t total, int32_t done, int32_t page, int32_t pages)
{
    QV_LOG(QV_LOG_TRACE, "SetDialogStatusInfos");
    if (PrintStat == nullptr)
        return;
    // The gauge shows a percentage of the total.
    const int32_t percent = total > 0 ? static_cast<int32_t>(std::trunc(100.0 * done / total)) : 0;
    PrintStat->GAU_COMPL->SetPosition(percent);
    PrintStat->lbPrintStatus->setText(
        QString::fromStdString("Drucke Seite " + std::to_string(page) + " von " + std::to_string(pages)));
    PrintStat->GAU_COMPL->SetCaption(std::to_string(PrintStat->GAU_COMPL->Position()) + "%%");
    if (Application != nullptr)
        Application->ProcessMessages();
}

// Makes a 24 bit RGB copy of the bitmap for the page. On failure Bits stays null, which
// StretchOntoPage recognises, so the callers here need not look at the result. dib.Bitmap only
// points to the caller's image and must not be used after that image is gone.
bool TImagePrinter::DIBFromMemoryDC(const QImage* bitmap, PrintDib& dib)
{
    QV_LOG(QV_LOG_TRACE, "DIBFromMemoryDC");
    dib.Bitmap = bitmap;
    dib.Bits = QImage();
    if (bitmap == nullptr || bitmap->isNull()) {
        QV_LOG(QV_LOG_ERROR, "GetDIBits 1 error: " << std::strerror(EINVAL));
        return false;
    }
    dib.Bits = bitmap->convertToFormat(QImage::Format_RGB888);
    if (dib.Bits.isNull()) {
        QV_LOG(QV_LOG_ERROR, "GetDIBits 2 error: " << std::strerror(ENOMEM));
        return false;
    }
    return true;
}

// Begins the next page on the printer. The first call opens the painter and with it the document;
// later calls ask the printer for a new page and go on with the same painter. StartPageCall, when
// set, can refuse the page before anything is opened.
bool TImagePrinter::startPaperPage(int32_t page)
{
    if (StartPageCall && !StartPageCall(page))
        return false;
    QPrinter* printer = PrinterDC != nullptr ? PrinterDC->Printer() : nullptr;
    if (printer == nullptr)
        return false;
    if (m_canvas == nullptr) {
        // The document and its first page begin with the painter, after the
        // first page's orientation has been set.
        m_canvas = std::make_unique<QPainter>();
        // A painter that could not begin is dropped, because a canvas that is not null means an
        // open document to this method and to endPaperDocument.
        if (!m_canvas->begin(printer)) {
            m_canvas.reset();
            return false;
        }
        return true;
    }
    return printer->newPage();
}

// Closes the document and reports whether the painter ended properly. Without a canvas nothing was
// opened, and that counts as success.
bool TImagePrinter::endPaperDocument()
{
    if (m_canvas == nullptr)
        return true;
    const bool ended = m_canvas->end();
    m_canvas.reset();
    return ended;
}

// Ends the job from any point of it. Clearing Printing also stops the image loop and further
// drawing by AddImageToCanvas. It can be called again after the job has already been stopped.
void TImagePrinter::abortPrintJob()
{
    Printing = false;
    QPrinter* printer = PrinterDC != nullptr ? PrinterDC->Printer() : nullptr;
    // A film job has no document to cancel; only the painter on the page picture has to go.
    if (printer == nullptr || !IsWindowsPrinter) {
        m_canvas.reset();
        return;
    }
    // The printer is aborted while the painter still exists: destroying an active painter ends its
    // document in the regular way, which would let the pages out.
    printer->abort();
    m_canvas.reset();
    // A PDF job's document lies in memory until it is complete: nothing of
    // it has reached the documents folder.
    if (PrinterDC->IsPdf())
        QV_LOG(QV_LOG_WARN, "Print job aborted, no PDF file written");
}

// Runs the whole job. The printer is selected, then each page gets its orientation, background,
// images and logo strip; a film page is handed over at once, while a paper document is closed
// after the last page. Printing is true from here until the job ends or is aborted. In this method
// PrintFailed is set when a film job or the PDF file could not be written, the two cases in which
// the user is told that the pages remain.
void TImagePrinter::PaperPrint_Vorlage()
{
    QV_LOG(QV_LOG_TRACE, "PaperPrint_Vorlage");
    PrintFailed = false;
    Printing = true;
    if (PrintRemoveEmptyPages)
        RemoveEmptyPages();
    if (PageCount() == 0) {
        Printing = false;
        RestoreDefault();
        return;
    }
    // Has to come before PaperStyle and the document name, since both depend on IsWindowsPrinter
    // and the latter also on PrinterDC.
    SelectPrinter(PrinterList->ItemIndex());
    if (PrinterDC == nullptr) {
        Printing = false;
        if (Application != nullptr)
            Application->MessageBox(GetUiText(NoPrinterText), "Devodir", MB_OK | MB_ICONINFORMATION);
        return;
    }
    const bool paper = PaperStyle();
    if (IsWindowsPrinter)
        PrinterDC->Printer()->setDocName(QString::fromLatin1(PrintDocumentName));

    // Counted after the empty pages are gone. The page number is fixed here too, and the loop
    // compares it with PageCount() to notice pages added or removed on the way.
    const int32_t total = GetAllImagesCount();
    int32_t done = 0;
    const int32_t pages = PageCount();
    for (int32_t page = 0; page < pages; ++page) {
        // The user may change the pages while the queue runs: each page, its
        // paper and its viewports are looked up again afterwards, and a page
        // gone ends the job.
        QPointer<TElTabSheet> sheet = ElPageControl1->Pages(page);
        SetActivePageIndex(page);
        if (sheet == nullptr || PageCount() != pages || !Printing) {
            QV_LOG(QV_LOG_ERROR, "The print pages changed during printing, aborting print.");
            abortPrintJob();
            return;
        }
        QPointer<TPanel> paperPanel = PaperOfPage(sheet);
        const int32_t W = paperPanel != nullptr ? paperPanel->width() : 0;
        const int32_t H = paperPanel != nullptr ? paperPanel->height() : 0;
        // The orientation applies to the page that is begun next, so this must stay ahead of
        // startPaperPage. A page without a paper panel passes 0 x 0. PrinterDC is tested afresh
        // because this call may leave none.
        SendOrientationToPrinter(PrinterList->ItemIndex(), W, H);
        if (PrinterDC == nullptr) {
            QV_LOG(QV_LOG_ERROR, "No printer page for page " << page + 1 << ", aborting print.");
            abortPrintJob();
            return;
        }
        if (IsWindowsPrinter) {
            if (!startPaperPage(page)) {
                QV_LOG(QV_LOG_ERROR, "StartPage failed, aborting print.");
                abortPrintJob();
                return;
            }
        } else {
            // Each film page has its own painter on the page picture. The previous one was dropped
            // before its page was handed over, so the pointer is empty here.
            m_canvas = std::make_unique<QPainter>(PrinterDC->Bitmap());
        }
        // The fill starts at 0,0 and takes only the size of the clip box, matching the coordinates
        // used for images and logo. A DICOM printer that PaperStyle takes for paper gets the paper
        // colour as well.
        m_canvas->fillRect(QRect(QPoint(0, 0), PrinterDC->ClipBox().size()),
                           paper ? ColourOfRef(PrintPaperBackgroundColor) : QColor(Qt::black));

        // Handed to FilmPageOutput with the page picture; it stays null when the page has no
        // viewport.
        QPointer<TFORM_MAIN> lastViewport;
        std::vector<QPointer<TFORM_MAIN>> viewports;
        if (paperPanel != nullptr) {
            // The plain pointers are turned into QPointers because events run between the images
            // and may destroy a viewport that is still waiting its turn.
            for (TFORM_MAIN* viewport : PagePrintViewports(page).value_or(std::vector<TFORM_MAIN*>{}))
                viewports.emplace_back(viewport);
        }
        for (const QPointer<TFORM_MAIN>& viewport : viewports) {
            // A viewport destroyed before its turn ends the drawing of images on this page.
            // Whether the job goes on is decided below by Printing and the sheet.
            if (viewport == nullptr || sheet == nullptr)
                break;
            const int32_t tiles = viewport->TileRows() * viewport->TileCols();
            const int32_t slot = viewport->SeriesSlot;
            // Images count from 1. With 2 x 2 tiles and 10 images, j runs from 1 to 4. The image
            // count is read anew on each pass, since the series may be unloaded while events run;
            // the slot stays the one read at the start.
            for (int32_t j = 1; Printing && j <= SeriesImageCount(*viewport, slot) && j <= tiles; ++j) {
                AddImageToCanvas(viewport, j, H, W);
                ++done;
                SetDialogStatusInfos(total, done, page + 1, pages);
                // SetDialogStatusInfos has just let events run, so the cancel request and every
                // pointer the next pass would use are checked here, before anything touches them.
                if (!AbortProc(PrinterDC.get(), 0) || sheet == nullptr || viewport == nullptr ||
                    paperPanel == nullptr) {
                    QV_LOG(QV_LOG_ERROR, "Printing stopped during page " << page + 1 << ", aborting print.");
                    abortPrintJob();
                    return;
                }
            }
            // Image number 0 asks AddImageToCanvas to fill the whole viewport with the colour for
            // empty ones. On film, or with colour 0, an empty viewport just keeps the page
            // background.
            if (SeriesImageCount(*viewport, slot) == 0 && paper && PrintPaperEmptyViewportColor != 0)
                AddImageToCanvas(viewport, 0, H, W);
            lastViewport = viewport;
        }
        // Catches a job stopped inside AddImageToCanvas or a sheet that vanished, before the page
        // is completed or handed over.
        if (!Printing || sheet == nullptr) {
            abortPrintJob();
            return;
        }
        // Comes after the images, so the strip covers whatever lies beneath it. AddLogoToCanvas
        // ignores a null picture, which leaves a page without a logo strip as it is.
        if (PrintLogo && paperPanel != nullptr)
            AddLogoToCanvas(DirectChild<TImage>(DirectChild<TPanel>(paperPanel, "Logo"), "Image"), W, paper, H);
        if (!IsWindowsPrinter) {
            // The painter must have finished before FilmPageOutput reads the picture. Film pages
            // leave one by one, so when this page fails the earlier ones have already been handed
            // over.
            m_canvas.reset();
            if (!FilmPageOutput(PrinterDC->Bitmap(), lastViewport)) {
                // A job the queue never gets must not look printed: the
                // user learns it and keeps the pages.
                abortPrintJob();
                PrintFailed = true;
                QV_LOG(QV_LOG_ERROR, "Print job failed: no film job written for page " << page + 1 << " into "
                                                                                      << SpoolPath);
                if (Application != nullptr)
                    Application->MessageBox("Der Filmauftrag der Seite " + TQVString(std::to_string(page + 1)) +
                                                " wurde nicht geschrieben: der Druckordner " + SpoolPath +
                                                " nimmt ihn nicht an.\n\nDie Seiten bleiben erhalten; "
                                                "Einzelheiten stehen im Protokoll.",
                                            "Devodir - Druck Fehler", MB_OK | MB_ICONERROR);
                return;
            }
        }
    }
    // Sets the gauge to its end before the document is closed; a job without images stays at 0
    // percent.
    SetDialogStatusInfos(total, total, pages, pages);
    // Has to precede FinishPdf, because a PDF is complete only after its painter has ended. For
    // film there is no document left to close.
    if (IsWindowsPrinter && !endPaperDocument()) {
        QV_LOG(QV_LOG_ERROR, "EndDoc failed, aborting print.");
        abortPrintJob();
        return;
    }
    Printing = false;
    TQVString notWritten;
    // Called for paper jobs of each kind, not just for PDF output. A result of false is reported
    // as a PDF file that was not written, with the text from notWritten.
    if (IsWindowsPrinter && PrinterDC != nullptr && !PrinterDC->FinishPdf(notWritten)) {
        // The pages stay for another try once there is room.
        PrintFailed = true;
        QV_LOG(QV_LOG_ERROR, "Print job failed: " << total << " images on " << pages << " pages, no PDF file: "
                                                  << notWritten);
        if (Application != nullptr)
            Application->MessageBox("Der Ausdruck wurde nicht gespeichert: die PDF-Datei kann nicht geschrieben "
                                    "werden.\n" + notWritten + "\n\nDie Seiten bleiben erhalten.",
                                    "Devodir - Druck Fehler", MB_OK | MB_ICONERROR);
        return;
    }
    // One line for the job: what was printed and where it went.
    TQVString target = "the film printer";
    if (IsWindowsPrinter && PrinterDC != nullptr) {
        // An output file is named in preference to the printer, so a PDF job logs its path and not
        // a printer name.
        if (!PrinterDC->OutputFile().empty())
            target = "the file " + PrinterDC->OutputFile();
        else if (PrinterDC->Printer() != nullptr)
            target = "the printer " + PrinterDC->Printer()->printerName().toStdString();
    }
    QV_LOG(QV_LOG_INFO, "Print job done: " << total << " images on " << pages << " pages to " << target);
    // A print into a file leaves nothing on paper: the user is told where
    // the pages went.
    if (IsWindowsPrinter && PrinterDC != nullptr && PrinterDC->IsPdf()) {
        if (Application != nullptr)
            Application->MessageBox("Der Ausdruck wurde als PDF-Datei gespeichert:\n" + PrinterDC->OutputFile(),
                                    "Devodir", MB_OK | MB_ICONINFORMATION);
    }
}

// Renders one image of a viewport into a bitmap and stretches it onto its tile of the page; image
// 0 fills the viewport with the empty colour. The viewport's place in the print window is scaled
// to the printer's clip box. Note the order of the last two parameters: height comes before width,
// unlike AddLogoToCanvas, and the compiler would not notice a swap.
void TImagePrinter::AddImageToCanvas(TFORM_MAIN* viewport, int32_t image, int32_t pageHeight, int32_t pageWidth)
{
    QV_LOG(QV_LOG_TRACE, "AddImageToCanvas");
    if (!Printing) {
        abortPrintJob();
        return;
    }
    if (viewport == nullptr || m_canvas == nullptr || PrinterDC == nullptr || pageWidth <= 0 || pageHeight <= 0)
        return;
    const QRect clip = PrinterDC->ClipBox();
    const int32_t cw = clip.width();
    const int32_t ch = clip.height();
    QV_LOG(QV_LOG_DEBUG, "Printer clip rect " << cw << "x" << ch);
    // Printer pixels per window pixel, separately for each axis. With a clip box 2000 wide and a
    // panel 500 wide, sx is 4, and a viewport at 100 begins at 400 on the page.
    const double sx = static_cast<double>(cw) / pageWidth;
    const double sy = static_cast<double>(ch) / pageHeight;
    const QRect place = viewport->geometry();

    if (image < 1) {
        // The whole viewport, whatever its tile layout.
        QV_LOG(QV_LOG_WARN, "Painting empty Viewport");
        const QRect whole(static_cast<int32_t>(std::trunc(place.left() * sx)),
                          static_cast<int32_t>(std::trunc(place.top() * sy)),
                          static_cast<int32_t>(std::trunc(place.width() * sx)),
                          static_cast<int32_t>(std::trunc(place.height() * sy)));
        m_canvas->fillRect(whole, ColourOfRef(PrintPaperEmptyViewportColor));
        return;
    }

    const int32_t columns = std::max(viewport->TileCols(), 1);
    const int32_t rows = std::max(viewport->TileRows(), 1);
    int32_t tw = static_cast<int32_t>(std::trunc(place.width() * sx / columns));
    int32_t th = static_cast<int32_t>(std::trunc(place.height() * sy / rows));
    const float largest = static_cast<float>(std::max(PrintMaxImageSize, 1));
    // Limits the longer side of the bitmap to PrintMaxImageSize. A tile of 3000 x 2000 with a
    // limit of 1500 gives m = 2 and a bitmap of 1500 x 1000, which is stretched back at the end.
    // Smaller tiles keep m = 1 and are not enlarged. The lower bound of 1 for the limit avoids a
    // division by zero.
    const float ratio = std::max(static_cast<float>(tw) / largest, static_cast<float>(th) / largest);
    const double m = ratio > 1.0f ? static_cast<double>(ratio) : 1.0;
    QV_LOG(QV_LOG_DEBUG, "Image Original " << tw << "x" << th);
    tw = static_cast<int32_t>(std::trunc(tw / m));
    th = static_cast<int32_t>(std::trunc(th / m));
    QV_LOG(QV_LOG_DEBUG, "Image Scale " << tw << "x" << th);
    // A very narrow tile can lose its short side through the reduction: 3000 x 1 with m = 2 leaves
    // a height of 0.
    if (tw < 1 || th < 1) {
        QV_LOG(QV_LOG_WARN, "AddImageToCanvas: the tile of image " << image << " has no area on the page");
        return;
    }

    QImage bitmap = MakePrintBitmap ? MakePrintBitmap(tw, th) : QImage(tw, th, QImage::Format_RGB888);
    QV_LOG(QV_LOG_DEBUG, "Draw Area: " << bitmap.width() << "x" << bitmap.height());
    // The size is compared as well, because MakePrintBitmap may return a bitmap other than the one
    // asked for. Only this image is left out then; the job itself goes on.
    if (bitmap.isNull() || bitmap.size() != QSize(tw, th)) {
        QV_LOG(QV_LOG_ERROR, "Nicht genügend Speicher für Bitmap verfügbar");
        const TQVString message = GetUiText(MemoryFailureText) + "\nGetLastError: " + std::strerror(ENOMEM) +
                                  "\n\n" + GetUiText(MemoryAdviceText);
        QV_LOG(QV_LOG_ERROR, message);
        if (Application != nullptr)
            Application->MessageBox(message, "Devodir.", MB_OK);
        return;
    }
    // A new QImage holds undefined pixels, so what the viewport does not paint would otherwise
    // print as noise.
    bitmap.fill(Qt::black);

    {
        // The inner block ends the drawing context first and then gives the viewport its flags
        // back, both before the bitmap is copied for the page.
        const PrintRenderFlags flags(*viewport);
        int32_t dpi = 0;
        if (IsWindowsPrinter) {
            dpi = printerDpi();
            QV_LOG(QV_LOG_DEBUG, "Printer DPI: " << dpi);
        } else {
            dpi = GetRealDPI();
            QV_LOG(QV_LOG_DEBUG, "Printer DPI (real): " << dpi);
        }
        // The reduced bitmap covers the same area with fewer pixels, so its resolution falls by
        // the same factor: 600 dpi with m = 2 is treated as 300.
        int32_t printDpi = static_cast<int32_t>(std::trunc(dpi / m));
        QV_LOG(QV_LOG_DEBUG, "DPI scale down: " << printDpi);
        if (TDataMan* store = viewport->Store(); store != nullptr) {
            if (DataChange* change = store->GetDataChange(viewport->SeriesSlot, image))
                change->PrintValue = printDpi;
        }
        if (printDpi <= 0)
            printDpi = UnscaledPrintDpi;
        // Scales the line widths to the bitmap's resolution. At 600 dpi f is 0.5 and a width of 2
        // becomes 4; at 150 dpi f is 2 and it becomes 1. They are set again for each image because
        // m depends on the size of the tile, and must be in place before ShowLeadREP draws.
        const float f = static_cast<float>(UnscaledPrintDpi) / static_cast<float>(printDpi);
        PrintAnnoPenWidth = static_cast<int32_t>(std::trunc(AnnoPenSizePrint / f));
        PrintLineWidth = static_cast<int32_t>(std::trunc(SmallPrintLine / f));

        QV_LOG(QV_LOG_DEBUG, "Call ShowLeadREP");
        DeviceContext dc(&bitmap);
        try {
            viewport->ShowLeadREP(&dc, image, 1, 0);
        } catch (...) {
            // An image that cannot be drawn does not stop the job: what was painted up to then, or
            // plain black, goes onto the page.
            QV_LOG(QV_LOG_ERROR, "Exception in ShowLeadREP");
        }
    }

    PrintDib dib;
    DIBFromMemoryDC(&bitmap, dib);
    int32_t column = 1;
    int32_t row = 1;
    SplitGridForCount(columns, image, column, row);
    // Column and row count from 1, hence the minus 1. Multiplying by m brings the reduced size
    // back to that of the tile: with tw = 500 and m = 2, column 2 begins 1000 pixels right of the
    // viewport's edge. Truncating twice can cost a pixel: 1001 with m = 1.5 becomes 667 and then
    // 1000.
    const QRect destination(static_cast<int32_t>(std::trunc(place.left() * sx + tw * m * (column - 1))),
                            static_cast<int32_t>(std::trunc(place.top() * sy + th * m * (row - 1))),
                            static_cast<int32_t>(std::trunc(tw * m)), static_cast<int32_t>(std::trunc(th * m)));
    StretchOntoPage(*m_canvas, destination, dib);
}

// Paints the logo strip afresh at printer resolution instead of enlarging the one on the screen,
// and puts it at the right or lower edge of the page. A strip smaller than one printer pixel is
// skipped.
void TImagePrinter::AddLogoToCanvas(TImage* image, int32_t pageWidth, bool paperStyle, int32_t pageHeight)
{
    QV_LOG(QV_LOG_TRACE, "AddLogoToCanvas");
    if (image == nullptr || m_canvas == nullptr || PrinterDC == nullptr || pageWidth <= 0 || pageHeight <= 0)
        return;
    const QRect clip = PrinterDC->ClipBox();
    const int32_t cw = clip.width();
    const int32_t ch = clip.height();
    const double sx = static_cast<double>(cw) / pageWidth;
    const double sy = static_cast<double>(ch) / pageHeight;
    // The strip's size is the logo panel's, which the picture fills.
    const QWidget* strip = image->parentWidget() != nullptr ? image->parentWidget() : image;
    const int32_t lw = static_cast<int32_t>(std::trunc(strip->width() * sx));
    const int32_t lh = static_cast<int32_t>(std::trunc(strip->height() * sy));
    if (lw < 1 || lh < 1)
        return;
    QImage bitmap(lw, lh, QImage::Format_RGB888);
    if (bitmap.isNull()) {
        QV_LOG(QV_LOG_ERROR, "Nicht genügend Speicher für Bitmap verfügbar");
        return;
    }
    paintTextToLogohDC(bitmap, true, paperStyle);
    PrintDib dib;
    DIBFromMemoryDC(&bitmap, dib);
    const bool landscape = pageWidth > pageHeight;
    // The short sides of a landscape page are left and right, those of a portrait page top and
    // bottom. PrintLogoShortSide therefore puts the strip at the right edge in landscape and at
    // the bottom in portrait; without it the two are exchanged. A square page counts as portrait.
    const bool rightEdge = PrintLogoShortSide ? landscape : !landscape;
    // At the right edge the strip starts 4 pixels below the top, at the lower edge 4 pixels from
    // the left. These are printer pixels and do not grow with the resolution.
    const QPoint at = rightEdge ? QPoint(cw - lw, 4) : QPoint(4, ch - lh);
    StretchOntoPage(*m_canvas, QRect(at, QSize(lw, lh)), dib);
}

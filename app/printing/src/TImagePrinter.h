#pragma once
// The print window: the pages of the print job as tabs, each a sheet of
// paper ("PAPER_BACK", on it the paper "VP_Back", on that the print
// viewports and, with PrintLogo, the logo strip "Logo" holding "Image").
// A page follows either a grid of equal viewports (the grid list) or a print
// template (the template list); the choice holds for the whole window. The
// start-up sequence makes the one instance, hidden, and calls Initialize
// once. GUI thread only.

#include "PaperPrinterSource.h"
#include "PrintDib.h"
#include "PrintTarget.h"
#include "TForm.h"
#include "TQVString.h"
#include "WinWindows.h"

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

class IQVDataset;
class ITemplateList;
class QLabel;
class QLineEdit;
class QPainter;
class QRadioButton;
class TElPageControl;
class TElTabSheet;
class TFORM_MAIN;
class TImage;
class TPanel;
class TVistaOptik;
class TzColorBtn;
class TzComboBox;
struct OverlayLayout;

class TImagePrinter : public TForm
{
public:
    explicit TImagePrinter(QWidget* owner);
    ~TImagePrinter() override;

    TImagePrinter(const TImagePrinter&) = delete;
    TImagePrinter& operator=(const TImagePrinter&) = delete;

    // Size of the loaded-series list; -1 marks a free entry and ends the list.
    static constexpr int32_t LoadedSeriesSize = 4096;
    using SeriesList = std::array<int32_t, LoadedSeriesSize>;

    // Reads the print-queue spool folder and lists the printers, once.
    void Initialize();

    // True when a print template decides where the images go, false for a
    // plain grid.
    bool IsTemplateLayout();
    // Adds a page laid out as an even grid, all viewports still empty.
    void addSymPage();
    // Adds an empty page (paper, and the logo strip with PrintLogo) and makes
    // it the current page.
    void addBlankPage();
    // Adds a page and builds it from the chosen template.
    void addTemplatePage();
    // Builds the current page from template `index` of the template table;
    // a negative index leaves it blank.
    void CreateTemplate(int32_t index);
    // Builds the current page as the grid of the grid list's text (the index
    // is only logged).
    void CreateSymVPs(int32_t index);
    // Columns and rows of the grid list's text; unchanged for a text that is
    // not one of its layouts.
    void getSymVPOrientation(int32_t& rows, int32_t& columns);
    // 1 portrait, 2 landscape paper on the current page; other kinds change
    // nothing.
    void SetPaperOrientation(uint8_t kind);
    // Frees the print viewports of the current page (with release, their
    // loaded series and companion slots too).
    void deleteVPs(bool release);
    // Frees the current page and numbers the remaining tabs again.
    void deletePage(bool release);
    // Whether a print viewport of any page shows a series.
    bool checkIfImagesAreLoaded();
    // The loaded series of all pages into the first free entries of `list`
    // (size entries at most); a full list takes no more.
    void SaveLoadedSeries(int32_t* list, int32_t size);
    // Puts the listed series back into print viewports, up to the first -1.
    void RestoreLoadedSeries(const int32_t* list, int32_t size);
    // Gives the series to the first empty print viewport, adding grid pages
    // while none is empty.
    void InsertLoadedSeries(int32_t series);

    // The pages of the page control, in order.
    int32_t PageCount();
    // The viewer windows among the children of the page's "VP_Back" (under
    // its "PAPER_BACK"), in child order; nullopt when either is missing.
    std::optional<std::vector<TFORM_MAIN*>> PagePrintViewports(int32_t page);
    // The active page, -1 for none; making one active processes pending
    // messages.
    int32_t ActivePageIndex();
    void SetActivePageIndex(int32_t page);
    // Blanks the entries of a viewport's layout copy whose texts repeat those
    // of the last loaded viewport before it on the current page.
    void RemoveSameOverlayTags(TFORM_MAIN& viewport, OverlayLayout& layout);
    // The template list (zcComboBox2).
    ITemplateList* TemplateList();

    // The logo strip's picture: a 32-bit image of the control's size painted
    // by paintTextToLogohDC (screen form).
    void paintTextToLogo(TImage* image, bool paperStyle);
    // Paints the logo strip's content into `target`: practice text, and with
    // PrintSideNumber the page text (screen: text 766).
    void paintTextToLogohDC(QImage& target, bool forPrint, bool paperStyle);

    // The print settings of zuvor.ini [PrintSettings].
    void SaveDefault();
    // Deletes every page (releasing its series) and builds the first page of
    // the saved layout, orientation and printer.
    void RestoreDefault();

    // Handlers.
    void FormShow();
    void FormResize();
    void btnResetClick(QObject* sender);
    void rbVorPorClick();
    void rbVorLanClick();
    void zcComboBox3Change();
    void zcComboBox2Change();
    void ElPopupButton1Click();
    void ElPopupButton2Click();
    void ElPopupButton3Click();

    // ---- printers and the print start ----
    // The print queue's spool folder: registry.ini's Queue value under
    // HKEY_LOCAL_MACHINE "SOFTWARE\Quorvel GmbH\Tessory\Paths" (the key made
    // when missing), else $TMPDIR/spool/.
    TQVString GetSpoolDirectory();
    // Lists the paper printers first in PrinterList (PdfPrinterEntry when
    // the source names none) and keeps their names in PrinterNames.
    void LookForPrinters();
    // Makes the entry's printer the target of the next print: a paper
    // printer's QPrinter, or a DICOM printer's page of its portrait size.
    void SelectPrinter(int32_t index);
    // The paper printer PrinterNames[index] as a print target; null when the
    // source no longer lists it or no printer can be made.
    std::unique_ptr<PrintTarget> GetPrinter_HDC_WIN32(int32_t index);
    // Turns the chosen printer's next page to the paper's orientation
    // (landscape unless height > width).
    void SendOrientationToPrinter(int32_t index, int32_t width, int32_t height);
    // Whether a running print job goes on (the window's Printing flag).
    bool AbortProc(PrintTarget* target, int32_t error);
    void PrinterListChange();
    // The print button: saves the settings, prints the copies, rebuilds the
    // pages.
    void ElPopupButton4Click();
    // Prints every page on the chosen printer: one document "Devodir -
    // PaperPrint" of one page per window page on a paper printer, one page
    // picture per window page handed to the film page output on a DICOM
    // printer. Printing is set while it runs and cleared on every way out.
    // A film job that cannot be written ends the run, is told, and sets
    // PrintFailed.
    void PaperPrint_Vorlage();
    // Frees the pages (with both panels) none of whose print viewports shows
    // a loaded series.
    void RemoveEmptyPages();
    // The images the job prints: per print viewport the smaller of its tile
    // count and its series' image count.
    int32_t GetAllImagesCount();
    // Shows the job's progress in the print status window, when there is
    // one, and lets the message queue run once.
    void SetDialogStatusInfos(int32_t total, int32_t done, int32_t page, int32_t pages);
    // Renders image `image` of the viewport at the printer's resolution and
    // places it on the page where its tile lies on the paper (W x H screen
    // pixels); image 0 fills the whole viewport with
    // PrintPaperEmptyViewportColor.
    void AddImageToCanvas(TFORM_MAIN* viewport, int32_t image, int32_t pageHeight, int32_t pageWidth);
    // Renders the logo strip at the printer's resolution into the page's
    // corner the strip takes (along the short or long side).
    void AddLogoToCanvas(TImage* image, int32_t pageWidth, bool paperStyle, int32_t pageHeight);
    // The 24-bit copy of a memory bitmap; false (and an error in the log)
    // when there is nothing to copy.
    bool DIBFromMemoryDC(const QImage* bitmap, PrintDib& dib);
    // Whether the chosen printer prints in paper style (page background,
    // empty viewports filled); film style otherwise.
    bool PaperStyle();
    // The film page output of a DICOM printer's page picture: the page image
    // (an RGB secondary capture with the patient of the last viewport's first
    // image for a colour printer, else the grey page) and its job file in the
    // spool folder. A page whose image or job cannot be made leaves no file
    // there and gives false.
    bool FilmPageOutput(QImage* page, TFORM_MAIN* lastViewport);
    // A free base name in the spool folder: the tick count in base 32, not
    // yet taken by a ".dcm", ".dpj" or ".tmp"; it is reserved by creating its
    // ".tmp". "" (and an error in the log) when none can be reserved.
    TQVString GetFreeFilenameInSpoolDirectory();
    // The 8-bit grey copy of the page into dib.Header and dib.GreyBits
    // (grey = (b + g + r) div 3, rows bottom-up, rows not converted white);
    // false, after a message box, when the page or a row cannot be read.
    bool DIB8BitFromMemoryDC(const QImage* bitmap, PrintDib& dib);
    // Writes the job file of the page image folder/base.dcm for the chosen
    // DICOM printer as base.tmp and renames it to base.dpj; without a printer
    // record or a paper on the current page no job is written and the page's
    // ".dcm" and ".tmp" are removed (false).
    bool CreatePrintJob(const TQVString& folder, const TQVString& base);
    // A DICOM printer's page of W x H pixels (24-bit); half the size when
    // that cannot be made; null when neither can.
    std::unique_ptr<PrintTarget> GetDicomPrintDC(int32_t width, int32_t height);
    // Pixels per inch of the DICOM page: its width over the film size's
    // dimension across the page; 600 without a DICOM printer or film size.
    int32_t GetRealDPI();
    // The chosen DICOM printer prints in colour (its remark says "color").
    bool DicomRGBPrint();
    // The print source of the paper printers (the print system's until a
    // test puts another).
    void SetPaperPrinterSource(std::unique_ptr<PaperPrinterSource> source);

    // The paper printers' names: index i is entry i of PrinterList.
    std::vector<TQVString> PrinterNames;
    // The chosen printer's target, null while none is chosen.
    std::unique_ptr<PrintTarget> PrinterDC;
    bool IsWindowsPrinter = false;
    // The DICOM page in the current orientation, in pixels.
    int32_t DicomPageWidth = 0;
    int32_t DicomPageHeight = 0;
    // Seams for tests: the page picture of a DICOM printer (a null image is a
    // failure), the print run of the print button, the status window's pause.
    std::function<QImage(int32_t width, int32_t height)> MakeDicomPage;
    std::function<void()> PaperPrintCall;
    int32_t PrintStatusWaitMs = 1000;
    // Seams for tests of the print loop: the off-screen bitmap of one image
    // (a null image is an allocation failure) and a paper printer's page
    // start (false is a failed start).
    std::function<QImage(int32_t width, int32_t height)> MakePrintBitmap;
    std::function<bool(int32_t page)> StartPageCall;
    // Seams for tests of film printing: the tick count of the spool names,
    // and whether scan line `line` of a page can be read for its grey copy.
    std::function<uint32_t()> TickCountCall;
    std::function<bool(int32_t line)> ReadScanLineCall;

    // The window of the form in the window table (class "TImagePrinter").
    HWND Handle() const { return m_handle; }

    bool TemplateLayout = true;
    bool Printing = false;
    // The last print run wrote no job for a page: the pages are kept, not
    // cleared as after a print.
    bool PrintFailed = false;
    bool BuildingTemplate = false;
    SeriesList LoadedSeriesList{};

    QLabel* Label1 = nullptr;
    QLabel* Label2 = nullptr;
    QLabel* Label26 = nullptr;
    TzComboBox* zcComboBox3 = nullptr;
    TzComboBox* zcComboBox2 = nullptr;
    TzComboBox* PrinterList = nullptr;
    QRadioButton* rbVorPor = nullptr;
    QRadioButton* rbVorLan = nullptr;
    TzColorBtn* btnVorEdit = nullptr;
    TzColorBtn* btnNeueSeite = nullptr;
    TzColorBtn* btnSeiteL = nullptr;
    TzColorBtn* btnReset = nullptr;
    TzColorBtn* BtnPrint = nullptr;
    QLineEdit* edCopyCount = nullptr;
    TElPageControl* ElPageControl1 = nullptr;
    TVistaOptik* Skin = nullptr;

private:
    // Where the design does not hold the texts in the program's font: the
    // buttons as wide as their longest caption, the orientation buttons side
    // by side, the lists, buttons and the copy count as high as their texts,
    // the captions above their controls; the left column, its groups and the
    // window grow with them, the pages move right. At the sizes the design
    // holds nothing moves.
    void fitToTexts();
    // The current page's paper, null when a part is missing.
    TPanel* currentPaper();
    // Places the logo strip on the paper and shrinks width or height by it.
    void placeLogoStrip(TPanel* paper, int32_t& width, int32_t& height);
    void numberPages();
    // Deletes all pages from the last, each made current first.
    void deleteAllPages(bool release);
    // The two layout lists' common handler.
    void layoutListChange(bool toTemplate);
    // Every page's paper to the orientation, then the grid built again.
    void reorientGridPages(uint8_t kind);

    // The chosen DICOM printer's record with its four page sizes (portrait
    // width, height, landscape width, height); null when none is chosen or
    // a size is missing.
    IQVDataset* chosenDicomPrinter(std::array<int32_t, 4>* sizes);
    bool paperPrinterListed(const TQVString& name);
    // The printer's pixels per inch: a paper printer's own, a DICOM page's
    // from its film size.
    int32_t printerDpi();

    // The print job (PaperPrintLoop.cpp).
    // Starts page `page` of a paper printer's document (the first begins
    // the painter); false when it failed.
    bool startPaperPage(int32_t page);
    // Ends a paper printer's document normally; false when it failed.
    bool endPaperDocument();
    // Abandons the running job: a paper printer's document is aborted and a
    // PDF file it began is removed. Printing is cleared.
    void abortPrintJob();
    // Film printing (DicomPrintPage.cpp): the tick count of spool names, and
    // the removal of a page's ".dcm" and ".tmp" that gets no job.
    uint32_t spoolTick();
    void discardSpoolPair(const TQVString& folder, const TQVString& base);
    // The painter on the page being printed, null between pages.
    QPainter* canvas() { return m_canvas.get(); }

    std::unique_ptr<ITemplateList> m_templateList;
    std::unique_ptr<PaperPrinterSource> m_paperPrinters;
    bool m_dicomLandscape = false;
    std::unique_ptr<QPainter> m_canvas;
    HWND m_handle = nullptr;
    bool m_initialized = false;
};

// The instance; null until the start-up sequence makes it.
extern TImagePrinter* ImagePrinter;

// The print queue's spool folder (set by Initialize).
extern TQVString SpoolPath;

// Paper bounds on the page.
inline constexpr int32_t PortraitPaperRect[4] = {96, 3, 498, 694};
inline constexpr int32_t LandscapePaperRect[4] = {3, 96, 694, 498};

// The logo strip's font on paper: the cell height in pixels of
// PrintLogoFontSize at `dpi` (0 counts as 300).
int32_t PrintLogoFontHeight(int32_t dpi);

// A spool folder's base name of a tick count: base 32, digits "0"-"9", "a"-"v".
TQVString SpoolBaseName(uint32_t tick);

// The grid list's entries, in order.
const std::vector<TQVString>& PrintGridLayouts();
